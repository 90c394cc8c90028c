// The version-5 default tables of the seven motion classes that have one. Each
// takes a motion object of its class and reports nothing: a row that fails
// sets nothing and the next row follows. The full tables (178A75BF, DC0987F5,
// FE7FC4BB, 2CDE2B24) let a CquvException from their preamble pass to the
// caller; the cleared tables (6A50E97E, D2CBE151, E4FB42BC) raise nothing.
#pragma once

struct IquvObject;

namespace vestoq {

void ApplyVersion5Defaults_178A75BF(IquvObject* object);
void ApplyVersion5Defaults_DC0987F5(IquvObject* object);
void ApplyVersion5Defaults_FE7FC4BB(IquvObject* object);
void ApplyVersion5Defaults_2CDE2B24(IquvObject* object);
void ApplyVersion5Defaults_6A50E97E(IquvObject* object);
void ApplyVersion5Defaults_D2CBE151(IquvObject* object);
void ApplyVersion5Defaults_E4FB42BC(IquvObject* object);

namespace tables {

struct ClassTable;

// The data behind each operation, for the tests and tools that inspect rows.
extern const ClassTable Version5Table_178A75BF;
extern const ClassTable Version5Table_DC0987F5;
extern const ClassTable Version5Table_FE7FC4BB;
extern const ClassTable Version5Table_2CDE2B24;
extern const ClassTable Version5Table_6A50E97E;
extern const ClassTable Version5Table_D2CBE151;
extern const ClassTable Version5Table_E4FB42BC;

}  // namespace tables
}  // namespace vestoq
