// The cleared version-5 table of MotionClass_6A50E97E: ReferenceLayoutB, four
// elements, no preamble; the motion object's 0x58C00052 is "1".
#include "tables/cleared_values.h"
#include "tables/table_engine.h"
#include "tables/version5_tables.h"

namespace vestoq {
namespace tables {
namespace {

constexpr ValueRun Root[] = {
    cleared::RootHead,           //  1-50
    {0x58C00050, 4, "1 5 1 1"},  // 51-54
    cleared::RootTail,           // 55-69
};

}  // namespace

extern constexpr ClassTable Version5Table_6A50E97E = {
    TableForm::Cleared,
    &ReferenceLayoutB,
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

static_assert(IsWellFormed(Version5Table_6A50E97E));
static_assert(RowCount(Version5Table_6A50E97E) == 1413);

}  // namespace tables
}  // namespace vestoq
