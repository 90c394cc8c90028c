// Applies a class table to a motion object, row by row.
#include "tables/preamble.h"
#include "tables/table_engine.h"

namespace vestoq {
namespace tables {

void ApplyDefaultTable(IquvObject* object, const ClassTable& table) {
  RowGenerator rows(table);
  if (table.form == TableForm::Full) {
    const ReferenceLayout& layout = *table.layout;
    // A CquvException from here ends the table before its first row.
    AddSynchronizationSettings(object, layout[Role::SynchronizationSettings], table.syncVariant);
    if (rows.Next()) ApplyAttributePath(object, rows.records(), rows.count());  // the name row
    RescaleElementValues(object, table.elementCount, layout[Role::SubObjectBlock81],
                         layout[Role::SubObjectBlock31]);
  }
  // A row that fails sets nothing; the next one follows regardless.
  while (rows.Next()) ApplyAttributePath(object, rows.records(), rows.count());
}

}  // namespace tables
}  // namespace vestoq
