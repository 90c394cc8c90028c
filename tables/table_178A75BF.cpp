// The version-5 table of MotionClass_178A75BF: full, ReferenceLayoutA, four
// elements, AddSynchronizationSettings variant 2.
#include "tables/table_engine.h"
#include "tables/values_178A75BF.h"
#include "tables/version5_tables.h"

namespace vestoq {
namespace tables {

namespace v = values_178A75BF;

extern constexpr ClassTable Version5Table_178A75BF = {
    TableForm::Full,
    &ReferenceLayoutA,
    4,
    2,
    {
        Values(v::Root),
        Values(v::SubObjectBlock31),
        Values(v::SubObjectBlock81, v::SubObjectBlock81Elements),
        Values(v::FindReferenceSettings),
        Values(v::SubObjectBlock15),
        Values(v::SynchronizationSettings),
    },
};

static_assert(IsWellFormed(Version5Table_178A75BF));
static_assert(RowCount(Version5Table_178A75BF) == 1483);

}  // namespace tables
}  // namespace vestoq
