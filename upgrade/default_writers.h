// The version-3, version-4 and version-7 default writers: each takes a motion
// object of its class and sets, on the elements of some of its settings
// objects, the default values that its data version introduced. A writer
// applies its fixed rows in order through ApplyAttributePath; a row that
// cannot be applied sets nothing and the next follows. Writers raise nothing,
// report nothing and commit nothing: the caller commits.
#pragma once

#include <cstdint>

#include "upgrade/writer_rows.h"

struct IquvObject;

namespace vestoq {

void ApplyVersion3Defaults_178A75BF(IquvObject* object);
void ApplyVersion3Defaults_3C6D2099(IquvObject* object);
void ApplyVersion3Defaults_6A50E97E(IquvObject* object);
void ApplyVersion3Defaults_D2CBE151(IquvObject* object);
void ApplyVersion3Defaults_E4FB42BC(IquvObject* object);
void ApplyVersion4Defaults_178A75BF(IquvObject* object);
void ApplyVersion7Defaults_178A75BF(IquvObject* object);
void ApplyVersion7Defaults_2CDE2B24(IquvObject* object);

namespace upgrade {

// The number of rows of each writer.
constexpr uint32_t Version3RowCount_178A75BF = 77;
constexpr uint32_t Version3RowCount_3C6D2099 = 118;
constexpr uint32_t Version3RowCount_6A50E97E = 65;
constexpr uint32_t Version3RowCount_D2CBE151 = 70;
constexpr uint32_t Version3RowCount_E4FB42BC = 68;
constexpr uint32_t Version4RowCount_178A75BF = 120;
constexpr uint32_t Version7RowCount_178A75BF = 4;
constexpr uint32_t Version7RowCount_2CDE2B24 = 248;

// The rows behind each writer, for the tests and tools that inspect them.
extern const WriterTable Version3Writer_178A75BF;
extern const WriterTable Version3Writer_3C6D2099;
extern const WriterTable Version3Writer_6A50E97E;
extern const WriterTable Version3Writer_D2CBE151;
extern const WriterTable Version3Writer_E4FB42BC;
extern const WriterTable Version4Writer_178A75BF;
extern const WriterTable Version7Writer_178A75BF;
extern const WriterTable Version7Writer_2CDE2B24;

}  // namespace upgrade
}  // namespace vestoq
