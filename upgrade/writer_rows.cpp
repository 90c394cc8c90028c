/*
 * Applies a writer's rows from first to last, each path starting again at the object.
 */
#include "upgrade/writer_rows.h"

namespace vestoq {
namespace upgrade {

void ApplyWriter(IquvObject* object, const WriterTable& table) {
  for (uint32_t i = 0; i < table.count; ++i)
    ApplyAttributePath(object, table.rows[i].records, WriterRowRecords);
}

}  // namespace upgrade
}  // namespace vestoq
