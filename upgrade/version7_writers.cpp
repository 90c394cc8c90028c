// The version-7 default writers.
#include "store/schema_ids.h"
#include "upgrade/default_writers.h"
#include "upgrade/writer_rows.h"

namespace vestoq {
namespace upgrade {
namespace {

using tables::ReferenceLayoutA;
using tables::ReferenceLayoutB;
using tables::Role;

// On every element of SubObjectBlock31, in both writers.
constexpr WriterLeaf Leaf12Set = {0x68C00012, Float, "16"};

// The first block of ApplyVersion7Defaults_2CDE2B24: two sextets shaped like
// a BoundedValueGroup, whose code leaves lie apart from the other five. All
// twelve rows carry the Float kind, the four U32 leaves included: the kind is
// not passed on, so those rows set their U32 values from the texts as an
// integer row would.
constexpr WriterLeaf Version7FirstBlock[] = {
    {0x68C00038, Float, "200"}, {0x68C00039, Float, "1"}, {0x68C0003A, Float, "8000"},
    {0x68C0003B, Float, "200"}, {0x58C0003C, Float, "1"}, {0x58C000EA, Float, "6"},
    {0x68C0003D, Float, "200"}, {0x68C0003E, Float, "1"}, {0x68C0003F, Float, "8000"},
    {0x68C00040, Float, "200"}, {0x58C00041, Float, "1"}, {0x58C000FE, Float, "6"},
};

// The second block; positions 7 to 12 are a BoundedValueGroup from 0x68C00146.
constexpr WriterLeaf Version7SecondBlock[] = {
    {0x58C00122, Integer, "0"}, {0x58C00141, Integer, "0"}, {0x58C00142, Integer, "1"},
    {0x58C00143, Integer, "0"}, {0x58C00144, Integer, "1"}, {0x58C00145, Integer, "2"},
    {0x68C00146, Float, "200"}, {0x68C00147, Float, "1"},   {0x68C00148, Float, "8000"},
    {0x68C00149, Float, "200"}, {0x58C0014A, Integer, "1"}, {0x58C0014B, Integer, "6"},
    {0x58C0014C, Integer, "0"}, {0x58C0014D, Integer, "0"}, {0x58C0014E, Integer, "1"},
    {0x58C0014F, Integer, "0"}, {0x58C00150, Integer, "1"}, {0x58C00151, Integer, "2"},
};

// The second block's kinds are those of its leaves' types.
static_assert(sizeof Version7FirstBlock / sizeof Version7FirstBlock[0] == 12);
static_assert(sizeof Version7SecondBlock / sizeof Version7SecondBlock[0] == 18);
static_assert(KindsFollowTypes(Version7SecondBlock));

constexpr auto BuildVersion7_178A75BF() {
  WriterRowBuilder<Version7RowCount_178A75BF> rows;
  constexpr uint32_t block31 = ReferenceLayoutA[Role::SubObjectBlock31];
  static_assert(block31 == AttrSettingsRef14);
  rows.AddToElements(block31, 4, Leaf12Set);
  return rows;
}

// Every row of one element before the next: first its SubObjectBlock31 leaf
// and its first-block leaves, then, in a second pass, its second-block leaves.
constexpr auto BuildVersion7_2CDE2B24() {
  WriterRowBuilder<Version7RowCount_2CDE2B24> rows;
  constexpr uint32_t block31 = ReferenceLayoutB[Role::SubObjectBlock31];
  constexpr uint32_t block81 = ReferenceLayoutB[Role::SubObjectBlock81];
  static_assert(block31 == AttrSettingsRef13 && block81 == AttrSettingsRef14);
  for (uint32_t e = 0; e < 8; ++e) {
    rows.Add(block31, e, Leaf12Set);
    rows.AddAll(block81, e, Version7FirstBlock);
  }
  for (uint32_t e = 0; e < 8; ++e) rows.AddAll(block81, e, Version7SecondBlock);
  return rows;
}

constexpr auto Version7Rows_178A75BF = BuildVersion7_178A75BF();
constexpr auto Version7Rows_2CDE2B24 = BuildVersion7_2CDE2B24();

static_assert(Version7Rows_178A75BF.complete() && Version7Rows_178A75BF.size() == 4);
static_assert(Version7Rows_2CDE2B24.complete() && Version7Rows_2CDE2B24.size() == 248);

}  // namespace

const WriterTable Version7Writer_178A75BF = Version7Rows_178A75BF.table();
const WriterTable Version7Writer_2CDE2B24 = Version7Rows_2CDE2B24.table();

}  // namespace upgrade

void ApplyVersion7Defaults_178A75BF(IquvObject* object) {
  upgrade::ApplyWriter(object, upgrade::Version7Writer_178A75BF);
}
void ApplyVersion7Defaults_2CDE2B24(IquvObject* object) {
  upgrade::ApplyWriter(object, upgrade::Version7Writer_2CDE2B24);
}

}  // namespace vestoq
