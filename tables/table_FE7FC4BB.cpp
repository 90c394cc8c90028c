// The version-5 table of MotionClass_FE7FC4BB: full, ReferenceLayoutB, two
// elements, AddSynchronizationSettings variant 7. Its SubObjectBlock81 is the
// list it shares with the eight-element class (sections_two_eight.h); its
// other roles are the common lists (common_values.h).
#include "tables/common_values.h"
#include "tables/sections_two_eight.h"
#include "tables/table_engine.h"
#include "tables/version5_tables.h"

namespace vestoq {
namespace tables {
namespace {

// Both elements alike.
constexpr RunList<18> SubObjectBlock81 =
    two_eight::SubObjectBlock81With("0, 0, 255, 0",                           // 0x68C00601 .. 0x68C00604
                                    "0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0",  // 0x58C00128 .. 0x58C00134
                                    "0, 0, 0, 0",                             // 0x68C00135 .. 0x68C00138
                                    "0, 0, 0, 0, 1, 0, 1, 2");                // 0x58C00139 .. 0x58C00140

// Element 0 writes "20" where element 1 writes "2". It looks like a slip, but
// it is the value this class has always been given: keep it.
constexpr ValueOverride SubObjectBlock81Elements[] = {
    {0, PositionOf(Role::SubObjectBlock81, 0x58C00103), "20"},
};

}  // namespace

// ReferenceLayoutB, two elements, AddSynchronizationSettings variant 7.
extern constexpr ClassTable Version5Table_FE7FC4BB =
    common::FullTableWith(ReferenceLayoutB, 2, 7, Values(SubObjectBlock81, SubObjectBlock81Elements));

namespace {
constexpr const ClassTable& T = Version5Table_FE7FC4BB;
static_assert(IsWellFormed(T));
static_assert(RowCount(T) == 781);
// Rows per role, counting the name row as row 1.
static_assert(FirstRowOf(T, Role::RootBlock) == 2 && LastRowOf(T, Role::RootBlock) == 70);
static_assert(FirstRowOf(T, Role::SubObjectBlock31) == 71 && RowsOf(T, Role::SubObjectBlock31) == 62);
static_assert(FirstRowOf(T, Role::SubObjectBlock81) == 133 && RowsOf(T, Role::SubObjectBlock81) == 162);
static_assert(FirstRowOf(T, Role::FindReferenceSettings) == 295 &&
              RowsOf(T, Role::FindReferenceSettings) == 448);
static_assert(FirstRowOf(T, Role::SubObjectBlock15) == 743 && RowsOf(T, Role::SubObjectBlock15) == 30);
static_assert(FirstRowOf(T, Role::SynchronizationSettings) == 773 &&
              LastRowOf(T, Role::SynchronizationSettings) == 781);
}  // namespace

}  // namespace tables
}  // namespace vestoq
