// The entry points of the version-5 tables built here; each applies its data.
#include "tables/version5_tables.h"

#include "tables/table_engine.h"

namespace vestoq {

void ApplyVersion5Defaults_178A75BF(IquvObject* object) {
  tables::ApplyDefaultTable(object, tables::Version5Table_178A75BF);
}
void ApplyVersion5Defaults_DC0987F5(IquvObject* object) {
  tables::ApplyDefaultTable(object, tables::Version5Table_DC0987F5);
}
void ApplyVersion5Defaults_6A50E97E(IquvObject* object) {
  tables::ApplyDefaultTable(object, tables::Version5Table_6A50E97E);
}
void ApplyVersion5Defaults_D2CBE151(IquvObject* object) {
  tables::ApplyDefaultTable(object, tables::Version5Table_D2CBE151);
}
void ApplyVersion5Defaults_E4FB42BC(IquvObject* object) {
  tables::ApplyDefaultTable(object, tables::Version5Table_E4FB42BC);
}

}  // namespace vestoq
