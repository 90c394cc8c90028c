// The version-5 table of MotionClass_2CDE2B24: full, ReferenceLayoutB, eight
// elements, AddSynchronizationSettings variant 8. Its SubObjectBlock81 is the
// list it shares with the two-element class (sections_two_eight.h); its root,
// SubObjectBlock15 and SynchronizationSettings are the common lists, and its
// FindReferenceSettings the common one with five runs of its own
// (common_values.h).
#include "tables/common_values.h"
#include "tables/sections_two_eight.h"
#include "tables/table_engine.h"
#include "tables/version5_tables.h"

namespace vestoq {
namespace tables {
namespace {

// The texts of elements 0 to 3; elements 4 to 7 differ in six leaves (below).
constexpr ValueRun SubObjectBlock31[] = {
    {0x58C00050, 5, "2, 0, 3, 1, 2"},          // 0x58C00050 .. 0x58C00054
    {0x68C00055, 3, "1, 0, 10"},               // 0x68C00055 .. 0x68C00057
    {0x58C00058, 1, "1"},                      // 0x58C00058
    {0x68C00059, 4, "1, 600, 1, 10000"},       // 0x68C00059 .. 0x68C0005C
    {0x58C0005D, 1, "1"},                      // 0x58C0005D
    {0x68C0005E, 4, "600, 0, 0, 359"},         // 0x68C0005E .. 0x68C00061
    {0x58C00062, 1, "1"},                      // 0x58C00062
    {0x68C00063, 4, "0, 2000, 2, 268435000"},  // 0x68C00063 .. 0x68C00066
    {0x58C00067, 1, "1"},                      // 0x58C00067
    {0x68C00068, 1, "2000"},                   // 0x68C00068
    {0x58C00089, 1, "1"},                      // 0x58C00089
    {0x58C0008D, 5, "0, 1, 1, 1, 2"},          // 0x58C0008D .. 0x58C00091
};

// Elements 4 to 7 write "0" where elements 0 to 3 write "1".
constexpr uint16_t P31(uint32_t leafId) { return PositionOf(Role::SubObjectBlock31, leafId); }
constexpr ValueOverride SubObjectBlock31Elements[] = {
    {4, P31(0x58C00053), "0"}, {4, P31(0x58C00058), "0"}, {4, P31(0x58C0005D), "0"},
    {4, P31(0x58C00062), "0"}, {4, P31(0x58C00067), "0"}, {4, P31(0x58C0008F), "0"},
    {5, P31(0x58C00053), "0"}, {5, P31(0x58C00058), "0"}, {5, P31(0x58C0005D), "0"},
    {5, P31(0x58C00062), "0"}, {5, P31(0x58C00067), "0"}, {5, P31(0x58C0008F), "0"},
    {6, P31(0x58C00053), "0"}, {6, P31(0x58C00058), "0"}, {6, P31(0x58C0005D), "0"},
    {6, P31(0x58C00062), "0"}, {6, P31(0x58C00067), "0"}, {6, P31(0x58C0008F), "0"},
    {7, P31(0x58C00053), "0"}, {7, P31(0x58C00058), "0"}, {7, P31(0x58C0005D), "0"},
    {7, P31(0x58C00062), "0"}, {7, P31(0x58C00067), "0"}, {7, P31(0x58C0008F), "0"},
};

constexpr RunList<18> SubObjectBlock81 =
    two_eight::SubObjectBlock81With("1, 1, 255, 1",                           // 0x68C00601 .. 0x68C00604
                                    "0, 1, 0, 1, 1, 1, 2, 0, 0, 1, 0, 1, 2",  // 0x58C00128 .. 0x58C00134
                                    "10000, 25, 12775, 10000",                // 0x68C00135 .. 0x68C00138
                                    "0, 2, 1, 0, 1, 1, 1, 2");                // 0x58C00139 .. 0x58C00140

// Element 4's group at 0x68C00105 reads 0, 5, 32767, 5, so its first value is
// not its second. It looks like a slip, but it is the value this class has
// always been given: keep it.
constexpr uint16_t P81(uint32_t leafId) { return PositionOf(Role::SubObjectBlock81, leafId); }
constexpr ValueOverride SubObjectBlock81Elements[] = {
    {4, P81(0x68C00105), "0"},
    {4, P81(0x68C00106), "5"},
    {6, P81(0x58C00128), "2"},
    {7, P81(0x58C00128), "2"},
};

// The common FindReferenceSettings, but for the first leaf of these five runs:
// "0" here, "1" in the other classes.
constexpr RunList<24> FindReferenceSettings =
    common::FindReferenceSettingsWith("0 0 1 1 1",              //   7-11
                                      "0 0 1 1 1; 0 0 1 0 1",   //  12-21
                                      "0 0 1 1 1",              //  50-54
                                      "0 0 1 1 1",              //  78-82
                                      "0 0 1 1 1; 0 0 1 0 1");  // 116-125

}  // namespace

extern constexpr ClassTable Version5Table_2CDE2B24 = {
    TableForm::Full,
    &ReferenceLayoutB,
    8,
    8,
    {
        Values(common::Root),
        Values(SubObjectBlock31, SubObjectBlock31Elements),
        Values(SubObjectBlock81, SubObjectBlock81Elements),
        Values(FindReferenceSettings),
        Values(common::SubObjectBlock15),
        Values(common::SynchronizationSettings),
    },
};

namespace {
constexpr const ClassTable& T = Version5Table_2CDE2B24;
static_assert(IsWellFormed(T));
static_assert(RowCount(T) == 2887);
// Rows per role, counting the name row as row 1.
static_assert(FirstRowOf(T, Role::RootBlock) == 2 && LastRowOf(T, Role::RootBlock) == 70);
static_assert(FirstRowOf(T, Role::SubObjectBlock31) == 71 && RowsOf(T, Role::SubObjectBlock31) == 248);
static_assert(FirstRowOf(T, Role::SubObjectBlock81) == 319 && RowsOf(T, Role::SubObjectBlock81) == 648);
static_assert(FirstRowOf(T, Role::FindReferenceSettings) == 967 &&
              RowsOf(T, Role::FindReferenceSettings) == 1792);
static_assert(FirstRowOf(T, Role::SubObjectBlock15) == 2759 && RowsOf(T, Role::SubObjectBlock15) == 120);
static_assert(FirstRowOf(T, Role::SynchronizationSettings) == 2879 &&
              LastRowOf(T, Role::SynchronizationSettings) == 2887);
}  // namespace

}  // namespace tables
}  // namespace vestoq
