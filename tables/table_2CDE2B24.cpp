// The version-5 table of MotionClass_2CDE2B24: full, ReferenceLayoutB, eight
// elements, AddSynchronizationSettings variant 8. The lines that the
// two-element class writes alike come from sections_two_eight.h.
#include "tables/sections_two_eight.h"
#include "tables/table_engine.h"
#include "tables/version5_tables.h"

namespace vestoq {
namespace tables {
namespace {

namespace s = two_eight;

// The texts of elements 0 to 3; elements 4 to 7 differ in six leaves (below).
constexpr ValueRun SubObjectBlock31[] = {
    {0x58C00050, 5, "2, 0, 3, 1, 2"},          // 0x58C00050 .. 0x58C00054
    s::sob31::Leaves055,                       // 0x68C00055 .. 0x68C00057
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
constexpr uint16_t P31(uint32_t leafId) { return s::PositionOf(Role::SubObjectBlock31, leafId); }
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

constexpr ValueRun SubObjectBlock81[] = {
    s::sob81::Group300,                                         // 0x68C00300 .. 0x58C00305
    s::sob81::Leaves306,                                        // 0x58C00306 .. 0x58C00309
    s::sob81::Leaf600,                                          // 0x58C00600
    {0x68C00601, 4, "1, 1, 255, 1"},                            // 0x68C00601 .. 0x68C00604
    s::sob81::Leaf605,                                          // 0x58C00605
    s::sob81::Leaves123,                                        // 0x58C00123 .. 0x58C00127
    {0x58C00128, 13, "0, 1, 0, 1, 1, 1, 2, 0, 0, 1, 0, 1, 2"},  // 0x58C00128 .. 0x58C00134
    {0x68C00135, 4, "10000, 25, 12775, 10000"},                 // 0x68C00135 .. 0x68C00138
    {0x58C00139, 8, "0, 2, 1, 0, 1, 1, 1, 2"},                  // 0x58C00139 .. 0x58C00140
    s::sob81::Leaf069,                                          // 0x68C00069
    s::sob81::Leaf0C8,                                          // 0x68C000C8
    s::sob81::Leaves101,                                        // 0x68C00101 .. 0x68C00102
    s::sob81::Leaves103,                                        // 0x58C00103 .. 0x58C00104
    s::sob81::Group105,                                         // 0x68C00105 .. 0x58C0010A
    s::sob81::Group10B,                                         // 0x68C0010B .. 0x58C00110
    s::sob81::Group111,                                         // 0x68C00111 .. 0x58C00116
    s::sob81::Leaves117,                                        // 0x58C00117 .. 0x58C0011B
    s::sob81::Group11C,                                         // 0x68C0011C .. 0x58C00121
};

// Element 4's group at 0x68C00105 reads 0, 5, 32767, 5, so its first value is
// not its second. It looks like a slip, but it is the value this class has
// always been given: keep it.
constexpr uint16_t P81(uint32_t leafId) { return s::PositionOf(Role::SubObjectBlock81, leafId); }
constexpr ValueOverride SubObjectBlock81Elements[] = {
    {4, P81(0x68C00105), "0"},
    {4, P81(0x68C00106), "5"},
    {6, P81(0x58C00128), "2"},
    {7, P81(0x58C00128), "2"},
};

constexpr ValueRun FindReferenceSettings[] = {
    // First block, 0x48 .. 0xFC.
    s::frs::Group048,                  // 0x68C00048 .. 0x58C0004D
    {0x58C0004E, 5, "0, 0, 1, 1, 1"},  // 0x58C0004E .. 0x58C00052
    {0x58C00059, 5, "0, 0, 1, 1, 1"},  // 0x58C00059 .. 0x58C0005D
    s::frs::Leaves05E,                 // 0x58C0005E .. 0x58C00062
    s::frs::Group063,                  // 0x68C00063 .. 0x58C00068
    s::frs::Group069,                  // 0x68C00069 .. 0x58C0006E
    s::frs::Leaves06F,                 // 0x58C0006F .. 0x58C00073
    s::frs::Group080,                  // 0x68C00080 .. 0x58C00085
    s::frs::Leaves08B,                 // 0x58C0008B .. 0x58C0008F
    {0x58C00086, 5, "0, 0, 1, 1, 1"},  // 0x58C00086 .. 0x58C0008A
    s::frs::Group090,                  // 0x68C00090 .. 0x58C00095
    s::frs::Group096,                  // 0x68C00096 .. 0x58C0009B
    s::frs::Leaves09C,                 // 0x58C0009C .. 0x58C000A0
    s::frs::Group0AD,                  // 0x68C000AD .. 0x58C000B2
    {0x58C000B3, 5, "0, 0, 1, 1, 1"},  // 0x58C000B3 .. 0x58C000B7
    s::frs::Leaves0B9,                 // 0x58C000B9 .. 0x58C000BD
    s::frs::Group0BF,                  // 0x68C000BF .. 0x58C000C4
    s::frs::Group0C5,                  // 0x68C000C5 .. 0x58C000CA
    s::frs::Leaves0CB,                 // 0x58C000CB .. 0x58C000CF
    s::frs::Leaves0D0,                 // 0x58C000D0 .. 0x58C000D4
    s::frs::Group0E1,                  // 0x68C000E1 .. 0x58C000E6
    {0x58C000E7, 5, "0, 0, 1, 1, 1"},  // 0x58C000E7 .. 0x58C000EB
    s::frs::Leaves0EC,                 // 0x58C000EC .. 0x58C000F0
    s::frs::Group0F1,                  // 0x68C000F1 .. 0x58C000F6
    s::frs::Group0F7,                  // 0x68C000F7 .. 0x58C000FC
    // Second block, 0x13D .. 0x193.
    s::frs::Group13D,
    s::frs::Group143,
    s::frs::Group149,
    s::frs::Group14F,
    s::frs::Group155,
    s::frs::Group15B,
    s::frs::Group161,
    s::frs::Group167,
    s::frs::Group16D,
    s::frs::Group173,
    s::frs::Group179,
    s::frs::Leaves17F,
    s::frs::Group184,
    s::frs::Leaves18A,
};

}  // namespace

extern constexpr ClassTable Version5Table_2CDE2B24 = {
    TableForm::Full,
    &ReferenceLayoutB,
    8,
    8,
    {
        Values(s::Root),
        Values(SubObjectBlock31, SubObjectBlock31Elements),
        Values(SubObjectBlock81, SubObjectBlock81Elements),
        Values(FindReferenceSettings),
        Values(s::SubObjectBlock15),
        Values(s::SynchronizationSettings),
    },
};

namespace {
constexpr const ClassTable& T = Version5Table_2CDE2B24;
static_assert(IsWellFormed(T));
static_assert(RowCount(T) == 2887);
// Rows per role, counting the name row as row 1.
static_assert(s::FirstRowOf(T, Role::RootBlock) == 2 && s::LastRowOf(T, Role::RootBlock) == 70);
static_assert(s::FirstRowOf(T, Role::SubObjectBlock31) == 71 && s::RowsOf(T, Role::SubObjectBlock31) == 248);
static_assert(s::FirstRowOf(T, Role::SubObjectBlock81) == 319 && s::RowsOf(T, Role::SubObjectBlock81) == 648);
static_assert(s::FirstRowOf(T, Role::FindReferenceSettings) == 967 &&
              s::RowsOf(T, Role::FindReferenceSettings) == 1792);
static_assert(s::FirstRowOf(T, Role::SubObjectBlock15) == 2759 &&
              s::RowsOf(T, Role::SubObjectBlock15) == 120);
static_assert(s::FirstRowOf(T, Role::SynchronizationSettings) == 2879 &&
              s::LastRowOf(T, Role::SynchronizationSettings) == 2887);
}  // namespace

}  // namespace tables
}  // namespace vestoq
