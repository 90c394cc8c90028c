// The version-5 table of MotionClass_DC0987F5: full, ReferenceLayoutB, four
// elements, AddSynchronizationSettings variant 6. Row for row the table of
// MotionClass_178A75BF, but for 108 rows that are "0" here: 10 root rows, 24
// leaves of every SubObjectBlock81 element plus 0x58C00128 of element 2, and
// 0x58C00051 of FindReferenceSettings element 0.
#include "tables/common_values.h"
#include "tables/table_engine.h"
#include "tables/version5_tables.h"

namespace vestoq {
namespace tables {
namespace {

// 0 here at 26, 29, 30, 45 and 62, 64, 65, 67, 68, 69.
constexpr ValueRun Root[] = {
    {0x58C0001E, 25, "1 0 1 1 1"},                        //  1-25
    {0x58C00037, 10, "0 0 1 0 0; 1 0 1 1 1"},             // 26-35
    {0x58C00041, 15, "0 0 1 0 1; 0 0 1 0 0; 0 0 1 0 1"},  // 36-50
    {0x58C00050, 4, "1 5 3 1"},                           // 51-54
    {0x58C00059, 15, "1 0 1 1 1; 0 0 0 0 0; 0 0 0 0 0"},  // 55-69
};

// The same in every element; five of the six groups are all 0.
constexpr ValueRun SubObjectBlock81[] = {
    {0x68C00300, 6, "0, 0, 0, 0, 0, 0"},         //  1-6
    {0x58C00306, 4, "0 0 0 0"},                  //  7-10
    {0x58C00600, 1, "1"},                        // 11
    {0x68C00601, 4, "0 0 255 0"},                // 12-15
    {0x58C00605, 1, "4"},                        // 16
    {0x58C00123, 6, "0 0 0 0 0 0"},              // 17-22
    {0x58C00129, 12, "0"},                       // 23-34
    {0x68C00135, 6, "0, 0, 0, 0, 0, 0"},         // 35-40
    {0x58C0013B, 6, "0 0 1 0 1 2"},              // 41-46
    {0x68C00069, 2, "0 0"},                      // 47-48
    {0x68C00101, 2, "0 0"},                      // 49-50
    {0x58C00103, 2, "0 0"},                      // 51-52
    {0x68C00105, 6, "0, 0, 0, 0, 0, 0"},         // 53-58
    {0x68C0010B, 6, "0, 0, 0, 0, 0, 0"},         // 59-64
    {0x68C00111, 6, "0, 0, 0, 0, 0, 0"},         // 65-70
    {0x58C00117, 5, "1 0 1 1 1"},                // 71-75
    {0x68C0011C, 6, "100, 0, 1000, 100, 1, 2"},  // 76-81
};

constexpr ValueOverride FindReferenceSettingsElements[] = {
    {0, 10, "0"},  // 0x58C00051
};

}  // namespace

extern constexpr ClassTable Version5Table_DC0987F5 = {
    TableForm::Full,
    &ReferenceLayoutB,
    4,
    6,
    {
        Values(Root),
        Values(common::SubObjectBlock31),
        Values(SubObjectBlock81),
        Values(common::FindReferenceSettings, FindReferenceSettingsElements),
        Values(common::SubObjectBlock15),
        Values(common::SynchronizationSettings),
    },
};

static_assert(IsWellFormed(Version5Table_DC0987F5));
static_assert(RowCount(Version5Table_DC0987F5) == 1483);

}  // namespace tables
}  // namespace vestoq
