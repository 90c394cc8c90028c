// The cleared version-5 table of MotionClass_E4FB42BC: ReferenceLayoutA, four
// elements, no preamble; the motion object's 0x58C00052 is "3".
#include "tables/cleared_values.h"
#include "tables/table_engine.h"
#include "tables/version5_tables.h"

namespace vestoq {
namespace tables {
namespace {

constexpr ValueRun Root[] = {
    cleared::RootHead,           //  1-50
    {0x58C00050, 4, "1 5 3 1"},  // 51-54
    cleared::RootTail,           // 55-69
};

}  // namespace

extern constexpr ClassTable Version5Table_E4FB42BC = {
    TableForm::Cleared,
    &ReferenceLayoutA,
    4,
    0,
    {
        Values(Root),
        Values(cleared::SubObjectBlock31),
        Values(cleared::SubObjectBlock81),
        Values(cleared::FindReferenceSettings),
        {},
        {},
    },
};

static_assert(IsWellFormed(Version5Table_E4FB42BC));
static_assert(RowCount(Version5Table_E4FB42BC) == 1413);

}  // namespace tables
}  // namespace vestoq
