// The entry points of the version-5 tables of the two- and eight-element
// classes. The data lives in table_FE7FC4BB.cpp and table_2CDE2B24.cpp, which
// make no host call; these apply it to a motion object.
#include "tables/table_engine.h"
#include "tables/version5_tables.h"

namespace vestoq {

void ApplyVersion5Defaults_FE7FC4BB(IquvObject* object) {
  tables::ApplyDefaultTable(object, tables::Version5Table_FE7FC4BB);
}

void ApplyVersion5Defaults_2CDE2B24(IquvObject* object) {
  tables::ApplyDefaultTable(object, tables::Version5Table_2CDE2B24);
}

}  // namespace vestoq
