// The version-3 and version-4 default writers.
#include "store/schema_ids.h"
#include "upgrade/default_writers.h"
#include "upgrade/writer_rows.h"

namespace vestoq {
namespace upgrade {
namespace {

using tables::ReferenceLayoutA;
using tables::ReferenceLayoutB;
using tables::Role;

// ---------------------------------------------------------------- the version-3 leaf set

// The 16 leaves that every version-3 writer writes together, in this order,
// with the value texts of each writer's column.
enum Version3Column {
  // Each enumerator is an index into Version3Leaf::values, so this order must match the order of
  // the four texts in every entry of Version3LeafSet.
  Column178A75BF,       // ApplyVersion3Defaults_178A75BF, every element
  Column3C6D2099Even,   // ApplyVersion3Defaults_3C6D2099, elements 0 and 2
  Column3C6D2099Other,  // ApplyVersion3Defaults_3C6D2099, elements 1, 3, 4 and 5
  ColumnCleared,        // the writers of 6A50E97E, D2CBE151 and E4FB42BC
  Version3ColumnCount
};

// Holds no kind, because AddVersion3LeafSet derives it from the leaf id. A new column needs a text
// in every entry: a left-out text becomes a null pointer, and the row builder does not reject one.
struct Version3Leaf {
  uint32_t leaf;
  const char* values[Version3ColumnCount];
};

// The columns differ in few places. The second departs from the first only at 0x58C00600 ("0"
// instead of "1"), and the third from the second only at 0x68C00603 and 0x58C00605, where "255"
// and "4" become "0". The fourth is "0" throughout.
constexpr Version3Leaf Version3LeafSet[] = {
    {0x68C00300, {"0.5", "0.5", "0.5", "0"}}, {0x68C00301, {"0", "0", "0", "0"}},
    {0x68C00302, {"1", "1", "1", "0"}},       {0x68C00303, {"0.5", "0.5", "0.5", "0"}},
    {0x58C00304, {"1", "1", "1", "0"}},       {0x58C00305, {"0", "0", "0", "0"}},
    {0x58C00306, {"1", "1", "1", "0"}},       {0x58C00307, {"0", "0", "0", "0"}},
    {0x58C00308, {"0", "0", "0", "0"}},       {0x58C00309, {"1", "1", "1", "0"}},
    {0x58C00600, {"1", "0", "0", "0"}},       {0x68C00601, {"0", "0", "0", "0"}},
    {0x68C00602, {"0", "0", "0", "0"}},       {0x68C00603, {"255", "255", "0", "0"}},
    {0x68C00604, {"0", "0", "0", "0"}},       {0x58C00605, {"4", "4", "0", "0"}},
};
constexpr uint16_t Version3LeafCount = sizeof Version3LeafSet / sizeof Version3LeafSet[0];

// They are the first 16 leaves of SubObjectBlock81, in its order.
constexpr bool Version3LeavesLeadSubObjectBlock81() {
  const tables::LeafList block81 = tables::LeafListOf(Role::SubObjectBlock81);
  // LeafIdAt counts positions from 1, hence i + 1: entry 0 is compared with position 1 and entry
  // 15 with position 16.
  for (uint16_t i = 0; i < Version3LeafCount; ++i)
    if (tables::LeafIdAt(block81, static_cast<uint16_t>(i + 1)) != Version3LeafSet[i].leaf) return false;
  return true;
}
// Adding, dropping or reordering a leaf stops the build here, before the row counts of the writers
// are even looked at.
static_assert(Version3LeafCount == 16 && Version3LeavesLeadSubObjectBlock81());

template <uint32_t N>
constexpr void AddVersion3LeafSet(WriterRowBuilder<N>& rows, uint32_t reference, uint32_t element,
                                  Version3Column column) {
  // The element and column stay fixed while the leaf advances, so one call gives 16 consecutive
  // rows for one element.
  for (const Version3Leaf& leaf : Version3LeafSet)
    rows.Add(reference, element, leaf.leaf, KindByType(leaf.leaf), leaf.values[column]);
}

// The leaf set on elements 0 to elements-1, in turn, all from one column.
template <uint32_t N>
constexpr void AddVersion3LeafSets(WriterRowBuilder<N>& rows, uint32_t reference, uint32_t elements,
                                   Version3Column column) {
  for (uint32_t e = 0; e < elements; ++e) AddVersion3LeafSet(rows, reference, e, column);
}

// ---------------------------------------------------------------- the version-4 leaf set

// The 30 leaves of ApplyVersion4Defaults_178A75BF, the same on every element.
constexpr WriterLeaf Version4LeafSet[] = {
    {0x58C00123, Integer, "0"}, {0x58C00124, Integer, "0"}, {0x58C00125, Integer, "1"},
    {0x58C00126, Integer, "0"}, {0x58C00127, Integer, "1"}, {0x58C00128, Integer, "0"},
    {0x68C00069, Float, "10"},  {0x68C000C8, Float, "0"},   {0x68C00101, Float, "32767"},
    {0x68C00102, Float, "10"},  {0x58C00103, Integer, "2"}, {0x58C00104, Integer, "1"},
    {0x68C00105, Float, "5"},   {0x68C00106, Float, "0"},   {0x68C00107, Float, "32767"},
    {0x68C00108, Float, "5"},   {0x58C00109, Integer, "1"}, {0x58C0010A, Integer, "2"},
    {0x68C0010B, Float, "0"},   {0x68C0010C, Float, "-10"}, {0x68C0010D, Float, "0"},
    {0x68C0010E, Float, "0"},   {0x58C0010F, Integer, "1"}, {0x58C00110, Integer, "6"},
    {0x68C00111, Float, "0"},   {0x68C00112, Float, "0"},   {0x68C00113, Float, "10"},
    {0x68C00114, Float, "0"},   {0x58C00115, Integer, "1"}, {0x58C00116, Integer, "6"},
};

// They are leaves of SubObjectBlock81 too: positions 17 to 22 and 47 to 70,
// and each kind is the one of the leaf's type.
constexpr bool Version4LeavesAreSubObjectBlock81Leaves() {
  const tables::LeafList block81 = tables::LeafListOf(Role::SubObjectBlock81);
  // Starts right behind the 16 version-3 leaves, so the two sets share no position of the block.
  uint16_t position = 17;
  for (const WriterLeaf& leaf : Version4LeafSet) {
    if (tables::LeafIdAt(block81, position) != leaf.leaf) return false;
    // After the sixth leaf, 0x58C00128 at position 22, the walk jumps to 47 for 0x68C00069. The
    // other 24 leaves then take 47 to 70, and the last increment leaves 71, the value tested
    // below.
    position = static_cast<uint16_t>(position == 22 ? 47 : position + 1);
  }
  return position == 71;
}
// The kinds in this set are typed by hand, unlike those of the version-3 set, so they are compared
// with the leaf types here.
static_assert(sizeof Version4LeafSet / sizeof Version4LeafSet[0] == 30 &&
              Version4LeavesAreSubObjectBlock81Leaves() && KindsFollowTypes(Version4LeafSet));

// ---------------------------------------------------------------- the writers' rows

constexpr WriterLeaf PluginMarkSet = {AttrPluginMark, Integer, "1"};
// Add passes the kinds of these single leaves on as given and refuses only a zero kind; no
// assertion in this file compares them with the leaf types.
constexpr WriterLeaf Leaf8ASet = {0x58C0008A, Integer, "1"};
constexpr WriterLeaf Leaf8CSet = {0x58C0008C, Integer, "1"};
constexpr WriterLeaf Leaf8DSet = {0x58C0008D, Integer, "1"};
constexpr WriterLeaf Leaf95Set = {0x68C00095, Float, "2147483647"};

// SubObjectBlock81 of each layout: AttrSettingsRef15 in A, AttrSettingsRef14 in B.
constexpr uint32_t Block81A = ReferenceLayoutA[Role::SubObjectBlock81];
constexpr uint32_t Block81B = ReferenceLayoutB[Role::SubObjectBlock81];
// Pins the layouts to the references that BuildVersion3_3C6D2099 names directly, so a changed
// layout cannot silently move the rows of the other writers.
static_assert(Block81A == AttrSettingsRef15 && Block81B == AttrSettingsRef14);

// The rows that follow the leaf sets in the two full writers: 0x58C0008A and
// 0x58C0008C, element by element, then 0x68C00095 on every element.
template <uint32_t N>
constexpr void AddVersion3Closing(WriterRowBuilder<N>& rows, uint32_t reference, uint32_t elements) {
  // For 4 elements this gives 8 alternating rows and then 4 of 0x68C00095, 12 in all; for 6
  // elements it gives 18.
  for (uint32_t e = 0; e < elements; ++e) {
    rows.Add(reference, e, Leaf8ASet);
    rows.Add(reference, e, Leaf8CSet);
  }
  rows.AddToElements(reference, elements, Leaf95Set);
}

constexpr auto BuildVersion3_178A75BF() {
  WriterRowBuilder<Version3RowCount_178A75BF> rows;
  // Only element 0 gets the mark; the leaf sets and closing rows that follow cover all four
  // elements.
  rows.Add(Block81A, 0, PluginMarkSet);
  AddVersion3LeafSets(rows, Block81A, 4, Column178A75BF);
  AddVersion3Closing(rows, Block81A, 4);
  return rows;
}

// Its AttrSettingsRef15 settings object has six elements.
constexpr auto BuildVersion3_3C6D2099() {
  WriterRowBuilder<Version3RowCount_3C6D2099> rows;
  // The four marks go to a different element under each reference. Only AttrSettingsRef15 also
  // receives leaf sets and closing rows.
  rows.Add(AttrSettingsRef15, 4, PluginMarkSet);
  rows.Add(AttrSettingsRef14, 3, PluginMarkSet);
  rows.Add(AttrSettingsRef1C, 1, PluginMarkSet);
  rows.Add(AttrSettingsRef16, 2, PluginMarkSet);
  // Elements are taken in order although the column alternates at first: Even, Other, Even, then
  // Other for 3, 4 and 5.
  for (uint32_t e = 0; e < 6; ++e)
    AddVersion3LeafSet(rows, AttrSettingsRef15, e,
                       e == 0 || e == 2 ? Column3C6D2099Even : Column3C6D2099Other);
  AddVersion3Closing(rows, AttrSettingsRef15, 6);
  return rows;
}

// The mark goes under AttrSettingsRef17, while the cleared leaves go under AttrSettingsRef14.
constexpr auto BuildVersion3_6A50E97E() {
  WriterRowBuilder<Version3RowCount_6A50E97E> rows;
  rows.Add(AttrSettingsRef17, 1, PluginMarkSet);
  AddVersion3LeafSets(rows, Block81B, 4, ColumnCleared);
  return rows;
}

constexpr auto BuildVersion3_D2CBE151() {
  WriterRowBuilder<Version3RowCount_D2CBE151> rows;
  // 0x58C0008D is set on all four elements before the marks on elements 1 and 2 and before any
  // leaf is cleared; it is not in the cleared set, so its "1" stays.
  rows.AddToElements(Block81B, 4, Leaf8DSet);
  rows.Add(Block81B, 1, PluginMarkSet);
  rows.Add(Block81B, 2, PluginMarkSet);
  AddVersion3LeafSets(rows, Block81B, 4, ColumnCleared);
  return rows;
}

// Same shape as the D2CBE151 writer, but under layout A's reference and without a plugin mark.
constexpr auto BuildVersion3_E4FB42BC() {
  WriterRowBuilder<Version3RowCount_E4FB42BC> rows;
  rows.AddToElements(Block81A, 4, Leaf8DSet);
  AddVersion3LeafSets(rows, Block81A, 4, ColumnCleared);
  return rows;
}

constexpr auto BuildVersion4_178A75BF() {
  WriterRowBuilder<Version4RowCount_178A75BF> rows;
  // All 30 leaves of one element come before the next element, giving 4 * 30 = 120 rows.
  for (uint32_t e = 0; e < 4; ++e) rows.AddAll(Block81A, e, Version4LeafSet);
  return rows;
}

// These objects need static storage: table() hands out a pointer into their rows, which would
// dangle if taken from a temporary builder.
constexpr auto Version3Rows_178A75BF = BuildVersion3_178A75BF();
constexpr auto Version3Rows_3C6D2099 = BuildVersion3_3C6D2099();
constexpr auto Version3Rows_6A50E97E = BuildVersion3_6A50E97E();
constexpr auto Version3Rows_D2CBE151 = BuildVersion3_D2CBE151();
constexpr auto Version3Rows_E4FB42BC = BuildVersion3_E4FB42BC();
constexpr auto Version4Rows_178A75BF = BuildVersion4_178A75BF();

// 77 = 1 mark + 4 * 16 leaves + 12 closing rows. A changed leaf set needs the matching RowCount
// constant and this number changed together.
static_assert(Version3Rows_178A75BF.complete() && Version3Rows_178A75BF.size() == 77);
// 118 = 4 marks + 6 * 16 leaves + 18 closing rows.
static_assert(Version3Rows_3C6D2099.complete() && Version3Rows_3C6D2099.size() == 118);
static_assert(Version3Rows_6A50E97E.complete() && Version3Rows_6A50E97E.size() == 65);
// 70 = 4 rows of 0x58C0008D + 2 marks + 4 * 16 leaves.
static_assert(Version3Rows_D2CBE151.complete() && Version3Rows_D2CBE151.size() == 70);
static_assert(Version3Rows_E4FB42BC.complete() && Version3Rows_E4FB42BC.size() == 68);
static_assert(Version4Rows_178A75BF.complete() && Version4Rows_178A75BF.size() == 120);

}  // namespace

const WriterTable Version3Writer_178A75BF = Version3Rows_178A75BF.table();
const WriterTable Version3Writer_3C6D2099 = Version3Rows_3C6D2099.table();
const WriterTable Version3Writer_6A50E97E = Version3Rows_6A50E97E.table();
const WriterTable Version3Writer_D2CBE151 = Version3Rows_D2CBE151.table();
const WriterTable Version3Writer_E4FB42BC = Version3Rows_E4FB42BC.table();
const WriterTable Version4Writer_178A75BF = Version4Rows_178A75BF.table();

}  // namespace upgrade

// Neither this function nor ApplyWriter checks the object's class or data version, so the caller
// must choose the writer, as the step lists do by class GUID.
void ApplyVersion3Defaults_178A75BF(IquvObject* object) {
  upgrade::ApplyWriter(object, upgrade::Version3Writer_178A75BF);
}
void ApplyVersion3Defaults_3C6D2099(IquvObject* object) {
  upgrade::ApplyWriter(object, upgrade::Version3Writer_3C6D2099);
}
void ApplyVersion3Defaults_6A50E97E(IquvObject* object) {
  upgrade::ApplyWriter(object, upgrade::Version3Writer_6A50E97E);
}
void ApplyVersion3Defaults_D2CBE151(IquvObject* object) {
  upgrade::ApplyWriter(object, upgrade::Version3Writer_D2CBE151);
}
void ApplyVersion3Defaults_E4FB42BC(IquvObject* object) {
  upgrade::ApplyWriter(object, upgrade::Version3Writer_E4FB42BC);
}
// Writes other leaves than the version-3 writer of the same class, on the same four elements, so
// neither overwrites the other's values.
void ApplyVersion4Defaults_178A75BF(IquvObject* object) {
  upgrade::ApplyWriter(object, upgrade::Version4Writer_178A75BF);
}

}  // namespace vestoq
