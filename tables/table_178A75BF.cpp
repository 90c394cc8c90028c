// The version-5 table of MotionClass_178A75BF: full, ReferenceLayoutA, four
// elements, AddSynchronizationSettings variant 2. Its SubObjectBlock81 is its
// own; its other roles are the common lists (common_values.h).
#include "tables/common_values.h"
#include "tables/table_engine.h"
#include "tables/version5_tables.h"

namespace vestoq {
namespace tables {
namespace {

constexpr ValueRun SubObjectBlock81[] = {
    {0x68C00300, 6, "0.5, 0, 1, 0.5, 1, 0"},     //  1-6
    {0x58C00306, 4, "1 0 0 1"},                  //  7-10
    {0x58C00600, 1, "1"},                        // 11
    {0x68C00601, 4, "0 0 255 0"},                // 12-15
    {0x58C00605, 1, "4"},                        // 16
    {0x58C00123, 6, "0 0 1 0 1 0"},              // 17-22; but 0x58C00128 is 2 on element 2
    {0x58C00129, 12, "0"},                       // 23-34, all 0
    {0x68C00135, 6, "0, 0, 0, 0, 0, 0"},         // 35-40
    {0x58C0013B, 6, "0 0 1 0 1 2"},              // 41-46
    {0x68C00069, 2, "10 0"},                     // 47-48
    {0x68C00101, 2, "32767 10"},                 // 49-50
    {0x58C00103, 2, "2 1"},                      // 51-52; but 1 2 on element 1
    {0x68C00105, 6, "5, 0, 32767, 5, 1, 2"},     // 53-58
    {0x68C0010B, 6, "0, -10, 0, 0, 1, 6"},       // 59-64
    {0x68C00111, 6, "0, 0, 10, 0, 1, 6"},        // 65-70
    {0x58C00117, 5, "1 0 1 1 1"},                // 71-75
    {0x68C0011C, 6, "100, 0, 1000, 100, 1, 2"},  // 76-81
};

constexpr ValueOverride SubObjectBlock81Elements[] = {
    {2, 22, "2"},  // 0x58C00128
    {1, 51, "1"},  // 0x58C00103
    {1, 52, "2"},  // 0x58C00104
};

}  // namespace

// ReferenceLayoutA, four elements, AddSynchronizationSettings variant 2.
extern constexpr ClassTable Version5Table_178A75BF =
    common::FullTableWith(ReferenceLayoutA, 4, 2, Values(SubObjectBlock81, SubObjectBlock81Elements));

static_assert(IsWellFormed(Version5Table_178A75BF));
static_assert(RowCount(Version5Table_178A75BF) == 1483);

}  // namespace tables
}  // namespace vestoq
