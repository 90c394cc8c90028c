// The rows of the version-5 tables of the two-element class (FE7FC4BB) and the
// eight-element class (2CDE2B24), generated without a store and checked
// against the row numbers, boundaries, differences and values that the
// classes are known by.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tables/table_engine.h"
#include "tables/version5_tables.h"

namespace vestoq {
namespace tables {
namespace {

// Ids are compared and printed through this text form, so a failed check shows 0x58C00103 and not
// a decimal number. The result is at most 10 characters and a terminator, which fits the 16 bytes.
// The cast gives the variadic call the exact type that %X reads.
std::string Hex(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(value));
  return text;
}

// Sixteen padded digits keep leading zeros, so two digests of different size still line up in a
// failure message. The 18 characters and the terminator fit the 24 bytes.
std::string Hex64(uint64_t value) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%016llX", static_cast<unsigned long long>(value));
  return text;
}

// Owns its text as a std::string, so a record stays valid after the generator it was read from has
// moved on or gone out of scope.
struct Record {
  uint32_t id;
  uint32_t kind;
  std::string text;
};

// One generated row, copied out of the generator.
struct Row {
  // Equal to the row's index in the vector plus one, so row n is read as rows[n - 1] throughout
  // the tests.
  uint32_t number;  // from 1, the name row being row 1
  // The path in walking order, with the attribute that is written last: one record for a root row,
  // two for the name row, three for a row that goes through an element.
  std::vector<Record> records;
  bool nameRow;
  Role role;
  uint32_t element;
  // Place of the leaf within its element, counted from 1 and starting over at each new element. In
  // the two-element table row 102 is element 1, position 1, and row 132 is position 31.
  uint16_t position;

  // Needs at least one record, as back() on an empty vector is undefined. For a root row the leaf
  // is also the first and only record.
  const Record& leaf() const { return records.back(); }
};

// Walks the generator to its end and returns the whole table in order. The tests index and rescan
// the rows freely, which the generator itself, stepping forward one row at a time, is not used
// for.
std::vector<Row> RowsOf(const ClassTable& table) {
  std::vector<Row> rows;
  RowGenerator generator(table);
  while (generator.Next()) {
    // The number is taken before the row is appended: with an empty vector it is 0 + 1, so the
    // name row becomes row 1.
    Row row{static_cast<uint32_t>(rows.size() + 1),
            {},
            generator.isNameRow(),
            generator.role(),
            generator.element(),
            generator.position()};
    // Each record is copied while the generator still stands on this row, because the following
    // Next() moves it to another one.
    for (uint32_t i = 0; i < generator.count(); ++i) {
      const AttributePathRecord& r = generator.records()[i];
      row.records.push_back({r.attributeId, r.kind, r.valueText});
    }
    rows.push_back(row);
  }
  return rows;
}

// The expected sizes are written out here and not asked from the table, so that the generated rows
// are measured against an independent number.
struct ClassCase {
  const char* name;
  const ClassTable* table;
  uint32_t elements;
  // Includes the name row. For two elements: 1 + 69 root rows + 2 * (31 + 81 + 224 + 15) + 9 =
  // 781; for eight elements the middle term is 8 * 351 = 2808, which gives 2887.
  uint32_t rows;
};

const ClassCase kTwo = {"FE7FC4BB", &Version5Table_FE7FC4BB, 2, 781};
const ClassCase kEight = {"2CDE2B24", &Version5Table_2CDE2B24, 8, 2887};
// This array holds copies, so the address of one of its entries is not &kTwo or &kEight. Loops
// over kClasses therefore tell the classes apart by the table pointer, which the copies share,
// while the case lists that store &kTwo or &kEight compare those pointers directly.
const ClassCase kClasses[] = {kTwo, kEight};

// Listed in the order the sections have in the table. A new role has to be added here as well, or
// the two difference tests would pass over it.
const Role kRoles[] = {Role::RootBlock,        Role::SubObjectBlock31,
                       Role::SubObjectBlock81, Role::FindReferenceSettings,
                       Role::SubObjectBlock15, Role::SynchronizationSettings};

// Used for trace messages only. Without a default case, a compiler that checks switches over enums
// can point out a role that is not listed; the return after the switch covers such a value at run
// time.
const char* RoleName(Role role) {
  switch (role) {
    case Role::RootBlock:
      return "root";
    case Role::SubObjectBlock31:
      return "SubObjectBlock31";
    case Role::SubObjectBlock81:
      return "SubObjectBlock81";
    case Role::FindReferenceSettings:
      return "FindReferenceSettings";
    case Role::SubObjectBlock15:
      return "SubObjectBlock15";
    case Role::SynchronizationSettings:
      return "SynchronizationSettings";
  }
  return "?";
}

// The texts one element of one role receives, by leaf id.
using Texts = std::map<uint32_t, std::string>;

// Scans all rows for each call and keys the result by leaf id, so the order of the rows is lost
// and a leaf occurring twice would keep only its later text. An element the role does not have
// gives an empty map. The name row is skipped because its text is an object's name and not a
// setting of the section.
Texts TextsOf(const std::vector<Row>& rows, Role role, uint32_t element) {
  Texts texts;
  for (const Row& row : rows)
    if (!row.nameRow && row.role == role && row.element == element) texts[row.leaf().id] = row.leaf().text;
  return texts;
}

// Symmetric difference by id and text. The texts are compared as strings, so "0" and "0.0" would
// count as different. For {1: "0", 2: "1"} against {2: "2", 3: "0"} the result is {1, 2, 3}: 1 is
// missing on the right, 2 has another text, 3 is missing on the left.
std::set<uint32_t> Differing(const Texts& a, const Texts& b) {
  std::set<uint32_t> ids;
  for (const auto& [id, text] : a) {
    const auto other = b.find(id);
    if (other == b.end() || other->second != text) ids.insert(id);
  }
  // Only ids absent from the left map are left to find here; the ids both maps hold were compared
  // in the loop above.
  for (const auto& [id, text] : b)
    if (a.count(id) == 0) ids.insert(id);
  return ids;
}

// A std::set iterates in ascending order, so equal sets give equal strings and the tests can
// compare the strings. A failure then lists the ids in hexadecimal, and an empty set reads
// "(none)" instead of nothing.
std::string Describe(const std::set<uint32_t>& ids) {
  std::string text;
  for (uint32_t id : ids) text += Hex(id) + " ";
  return text.empty() ? "(none)" : text;
}

// ---------------------------------------------------------------- row numbers

// The row numbers of every section in both classes: the
// name row is row 1, then root, SubObjectBlock31, SubObjectBlock81,
// FindReferenceSettings, SubObjectBlock15, SynchronizationSettings.
TEST(TwoEightTableRows, SectionsSpanTheirRowNumbers) {
  // Both ends are inclusive and count from 1. The spans of a class follow each other without a gap
  // from row 2 to its last row, so a row that moves across a boundary fails in one of them.
  struct Span {
    Role role;
    uint32_t first, last;
  };
  // The root and SynchronizationSettings sections have the same length in both classes, 69 and 9
  // rows; the four between them grow with the number of elements. SubObjectBlock31 has 31 rows per
  // element, so from row 71 it ends at 71 + 2 * 31 - 1 = 132 or at 71 + 8 * 31 - 1 = 318.
  const struct {
    const ClassCase* table;
    std::vector<Span> spans;
  } cases[] = {
      {&kTwo,
       {{Role::RootBlock, 2, 70},
        {Role::SubObjectBlock31, 71, 132},
        {Role::SubObjectBlock81, 133, 294},
        {Role::FindReferenceSettings, 295, 742},
        {Role::SubObjectBlock15, 743, 772},
        {Role::SynchronizationSettings, 773, 781}}},
      {&kEight,
       {{Role::RootBlock, 2, 70},
        {Role::SubObjectBlock31, 71, 318},
        {Role::SubObjectBlock81, 319, 966},
        {Role::FindReferenceSettings, 967, 2758},
        {Role::SubObjectBlock15, 2759, 2878},
        {Role::SynchronizationSettings, 2879, 2887}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.table->name);
    const std::vector<Row> rows = RowsOf(*c.table->table);
    // Has to stop the test on a wrong count, since the spans below index the vector up to its
    // expected last row.
    ASSERT_EQ(rows.size(), c.table->rows);
    EXPECT_EQ(RowCount(*c.table->table), c.table->rows);
    EXPECT_TRUE(rows[0].nameRow);
    for (const Span& span : c.spans) {
      SCOPED_TRACE(RoleName(span.role));
      for (uint32_t n = span.first; n <= span.last; ++n) {
        const Row& row = rows[n - 1];
        // ASSERT and not EXPECT: one shifted boundary would otherwise report each row after it.
        ASSERT_FALSE(row.nameRow) << "row " << n;
        ASSERT_EQ(row.role, span.role) << "row " << n;
      }
    }
  }
}

// The first and last row of every section, and the seams inside
// FindReferenceSettings between its two blocks and between elements.
TEST(TwoEightTableRows, FirstAndLastRowsOfEverySection) {
  // An element of FindReferenceSettings takes 224 rows, 137 in its first block and 87 in its
  // second. In the two-element table element 0 starts at 295, its second block at 295 + 137 = 432,
  // and element 1 at 295 + 224 = 519. In the eight-element table element 7 starts at 967 + 7 * 224
  // = 2535, and its second block at 2672.
  const struct {
    const ClassCase* table;
    uint32_t row;
    uint32_t reference;  // 0 for a root row
    const char* index;
    uint32_t leaf;
    uint32_t kind;
    const char* text;
  } cases[] = {
      // Two elements.
      {&kTwo, 2, 0, "", 0x58C0001E, 2, "1"},
      {&kTwo, 70, 0, "", 0x58C00067, 2, "1"},
      {&kTwo, 71, 0x20C00013, "0", 0x58C00050, 2, "0"},
      {&kTwo, 72, 0x20C00013, "0", 0x58C00051, 2, "0"},
      {&kTwo, 102, 0x20C00013, "1", 0x58C00050, 2, "0"},
      {&kTwo, 132, 0x20C00013, "1", 0x58C00091, 2, "0"},
      {&kTwo, 133, 0x20C00014, "0", 0x68C00300, 3, "0.5"},
      {&kTwo, 294, 0x20C00014, "1", 0x58C00121, 2, "2"},
      {&kTwo, 295, 0x20C00016, "0", 0x68C00048, 3, "0"},
      {&kTwo, 431, 0x20C00016, "0", 0x58C000FC, 2, "5"},
      {&kTwo, 432, 0x20C00016, "0", 0x68C0013D, 3, "50"},
      {&kTwo, 518, 0x20C00016, "0", 0x58C00193, 2, "1"},
      {&kTwo, 519, 0x20C00016, "1", 0x68C00048, 3, "0"},
      {&kTwo, 655, 0x20C00016, "1", 0x58C000FC, 2, "5"},
      {&kTwo, 656, 0x20C00016, "1", 0x68C0013D, 3, "50"},
      {&kTwo, 742, 0x20C00016, "1", 0x58C00193, 2, "1"},
      {&kTwo, 743, 0x20C0001A, "0", 0x58C0001C, 2, "0"},
      {&kTwo, 772, 0x20C0001A, "1", 0x58C0002B, 2, "1"},
      {&kTwo, 773, 0x20C0001C, "0", 0x58C00010, 2, "0"},
      {&kTwo, 781, 0x20C0001C, "0", 0x58C00018, 2, "1"},
      // Eight elements.
      {&kEight, 2, 0, "", 0x58C0001E, 2, "1"},
      {&kEight, 70, 0, "", 0x58C00067, 2, "1"},
      {&kEight, 71, 0x20C00013, "0", 0x58C00050, 2, "2"},
      {&kEight, 318, 0x20C00013, "7", 0x58C00091, 2, "2"},
      {&kEight, 319, 0x20C00014, "0", 0x68C00300, 3, "0.5"},
      {&kEight, 966, 0x20C00014, "7", 0x58C00121, 2, "2"},
      {&kEight, 967, 0x20C00016, "0", 0x68C00048, 3, "0"},
      {&kEight, 1103, 0x20C00016, "0", 0x58C000FC, 2, "5"},
      {&kEight, 1104, 0x20C00016, "0", 0x68C0013D, 3, "50"},
      {&kEight, 1190, 0x20C00016, "0", 0x58C00193, 2, "1"},
      {&kEight, 1191, 0x20C00016, "1", 0x68C00048, 3, "0"},
      {&kEight, 2535, 0x20C00016, "7", 0x68C00048, 3, "0"},
      {&kEight, 2671, 0x20C00016, "7", 0x58C000FC, 2, "5"},
      {&kEight, 2672, 0x20C00016, "7", 0x68C0013D, 3, "50"},
      {&kEight, 2758, 0x20C00016, "7", 0x58C00193, 2, "1"},
      {&kEight, 2759, 0x20C0001A, "0", 0x58C0001C, 2, "0"},
      {&kEight, 2878, 0x20C0001A, "7", 0x58C0002B, 2, "1"},
      {&kEight, 2879, 0x20C0001C, "0", 0x58C00010, 2, "0"},
      {&kEight, 2887, 0x20C0001C, "0", 0x58C00018, 2, "1"},
  };
  // Both tables are generated once, ahead of the loop, and each case picks its own by the address
  // of its ClassCase.
  const std::vector<Row> two = RowsOf(Version5Table_FE7FC4BB);
  const std::vector<Row> eight = RowsOf(Version5Table_2CDE2B24);
  for (const auto& c : cases) {
    const std::vector<Row>& rows = c.table == &kTwo ? two : eight;
    SCOPED_TRACE(std::string(c.table->name) + " row " + std::to_string(c.row));
    ASSERT_LE(c.row, rows.size());
    const Row& row = rows[c.row - 1];
    // A root row has no path to compare, so its index column is left unread. For the other rows
    // the record count is asserted first, because records[0] and records[1] are read right after
    // it.
    if (c.reference == 0) {
      ASSERT_EQ(row.records.size(), 1u);
    } else {
      ASSERT_EQ(row.records.size(), 3u);
      EXPECT_EQ(Hex(row.records[0].id), Hex(c.reference));
      EXPECT_EQ(row.records[1].text, c.index);
    }
    EXPECT_EQ(Hex(row.leaf().id), Hex(c.leaf));
    EXPECT_EQ(row.leaf().kind, c.kind);
    EXPECT_EQ(row.leaf().text, c.text);
  }
}

// ---------------------------------------------------------------- row shapes

// Row 1 is the name row; root rows are one record; every element row goes
// through the section's reference in ReferenceLayoutB with an empty text, then
// AttrElements with the element index as plain decimal text, then the leaf,
// whose kind follows its type. Elements and leaves come in ascending order.
TEST(TwoEightTableRows, EveryRowHasTheShapeOfItsSection) {
  // The root role is left out on purpose: root rows leave the loop body before this map is read,
  // and at() would throw for them.
  const std::map<Role, uint32_t> reference = {{Role::SubObjectBlock31, 0x20C00013},
                                              {Role::SubObjectBlock81, 0x20C00014},
                                              {Role::FindReferenceSettings, 0x20C00016},
                                              {Role::SubObjectBlock15, 0x20C0001A},
                                              {Role::SynchronizationSettings, 0x20C0001C}};
  // Keyed by the top byte of the leaf id. For 0x68C0013D the shift by 24 leaves 0x68, so the row
  // must carry kind 3.
  const std::map<uint8_t, uint32_t> kindOfType = {{0x58, 2}, {0x68, 3}, {0xE2, 9}};
  for (const ClassCase& c : kClasses) {
    SCOPED_TRACE(c.name);
    const std::vector<Row> rows = RowsOf(*c.table);
    ASSERT_EQ(rows.size(), c.rows);

    // Unlike an element row, the name row has no AttrElements step: its second record is the leaf
    // itself, on the object the reference leads to.
    const Row& name = rows[0];
    ASSERT_EQ(name.records.size(), 2u);
    EXPECT_EQ(Hex(name.records[0].id), Hex(0x20C00016));
    EXPECT_EQ(name.records[0].kind, 5u);
    EXPECT_EQ(name.records[0].text, "");
    EXPECT_EQ(Hex(name.records[1].id), Hex(0xB8C0000B));
    EXPECT_EQ(name.records[1].kind, 4u);
    EXPECT_EQ(name.records[1].text, "Find Reference Settings");

    // Gathered over all sections that go through elements, then compared as a whole after the
    // loop. This catches an element that no row reaches, which the upper limit checked on each row
    // cannot show.
    std::set<std::string> indices;
    uint32_t arrays = 0;
    for (size_t i = 1; i < rows.size(); ++i) {
      const Row& row = rows[i];
      SCOPED_TRACE("row " + std::to_string(row.number));
      ASSERT_FALSE(row.nameRow);
      const Record& leaf = row.leaf();
      // Asserted before the lookup on the next line, where at() would throw for a type that is not
      // in the map.
      ASSERT_EQ(kindOfType.count(static_cast<uint8_t>(leaf.id >> 24)), 1u) << Hex(leaf.id);
      EXPECT_EQ(leaf.kind, kindOfType.at(static_cast<uint8_t>(leaf.id >> 24))) << Hex(leaf.id);
      EXPECT_FALSE(leaf.text.empty());
      arrays += leaf.kind == 9;
      // Root rows end here, as they have no reference or index to check. All their leaves are of
      // kind 2, so a leaf of another type in this section is an error even when its kind fits its
      // type.
      if (row.role == Role::RootBlock) {
        ASSERT_EQ(row.records.size(), 1u);
        EXPECT_EQ(leaf.kind, 2u);
        continue;
      }
      ASSERT_EQ(row.records.size(), 3u);
      EXPECT_EQ(Hex(row.records[0].id), Hex(reference.at(row.role)));
      EXPECT_EQ(row.records[0].kind, 5u);
      EXPECT_EQ(row.records[0].text, "");
      EXPECT_EQ(Hex(row.records[1].id), Hex(0xEEC00010));
      EXPECT_EQ(row.records[1].kind, 12u);
      EXPECT_EQ(row.records[1].text, std::to_string(row.element));
      indices.insert(row.records[1].text);
      // SynchronizationSettings has a single element in both classes, whatever the class's own
      // element count.
      const uint32_t elements = row.role == Role::SynchronizationSettings ? 1 : c.elements;
      EXPECT_LT(row.element, elements);
      // Row order: role, then element, then leaf position, each ascending.
      const Row& before = rows[i - 1];
      // Only neighbours of the same role are compared. The first row of a section has no such
      // neighbour, so where sections begin is left to the tests that fix the row numbers. Within a
      // section the position must rise by exactly 1, or the element by exactly 1 with the position
      // back at 1, so neither a gap nor a repeat gets through.
      if (!before.nameRow && before.role == row.role) {
        if (before.element == row.element) {
          EXPECT_EQ(row.position, before.position + 1);
        } else {
          EXPECT_EQ(row.element, before.element + 1);
          EXPECT_EQ(row.position, 1u);
        }
      }
      // The preamble's rescale reads and writes these; no row may touch them.
      if (row.role == Role::SubObjectBlock31) {
        EXPECT_NE(Hex(leaf.id), Hex(0x68C00010));
      }
      // The rescale runs before the first root row, so a later row on one of these leaves would
      // overwrite its result: a row for 0x68C000D4 would replace the 100 that the apply test
      // computes from 400.
      if (row.role == Role::SubObjectBlock81) {
        EXPECT_FALSE(leaf.id >= 0x68C000D4 && leaf.id <= 0x68C000D7) << Hex(leaf.id);
      }
    }
    // "0" and "1" for the two-element class, "0" to "7" for the eight-element class. The one
    // element of SynchronizationSettings adds nothing new to the set.
    std::set<std::string> expected;
    for (uint32_t e = 0; e < c.elements; ++e) expected.insert(std::to_string(e));
    EXPECT_EQ(indices, expected);
    // Both arrays belong to SynchronizationSettings, whose rows occur once per table, so the count
    // does not grow with the number of elements.
    EXPECT_EQ(arrays, 2u);  // 0xE2C00016 and 0xE2C00017, "{}"
  }
}

// ---------------------------------------------------------------- differences

// Which leaves differ between the classes, section by section and element by
// element: every pair of an element of the two-element class with an element
// of the eight-element class.
TEST(TwoEightTableRows, TheClassesDifferExactlyWhereStated) {
  const std::vector<Row> two = RowsOf(Version5Table_FE7FC4BB);
  const std::vector<Row> eight = RowsOf(Version5Table_2CDE2B24);

  // SubObjectBlock31: the classes agree on nine leaves; elements 4 to 7 of the
  // eight-element class also agree on six more.
  const std::set<uint32_t> agree31 = {0x58C00051, 0x68C00055, 0x68C00056, 0x68C00057, 0x68C00059,
                                      0x68C0005F, 0x68C00060, 0x68C00063, 0x58C0008D};
  // Has no id in common with agree31, so the two lists can be subtracted one after the other. Of
  // the 31 leaves, 22 differ from elements 0 to 3 and 16 from elements 4 to 7.
  const std::set<uint32_t> upperHalf31 = {0x58C00053, 0x58C00058, 0x58C0005D,
                                          0x58C00062, 0x58C00067, 0x58C0008F};
  // These 18 leaves differ for each pair of elements; the differences tied to a particular element
  // are added to them in the switch below.
  const std::set<uint32_t> classes81 = {0x68C00601, 0x68C00602, 0x68C00604, 0x58C00129, 0x58C0012B,
                                        0x58C0012C, 0x58C0012D, 0x58C0012E, 0x58C00131, 0x58C00133,
                                        0x58C00134, 0x68C00135, 0x68C00136, 0x68C00137, 0x68C00138,
                                        0x58C0013A, 0x58C0013B, 0x58C0013E};
  const std::set<uint32_t> classesFrs = {0x58C0004E, 0x58C00059, 0x58C00086, 0x58C000B3, 0x58C000E7};

  // Each element of one class is held against each element of the other, 2 * 8 pairs for the
  // sections that grow with the class, so a change in a single element cannot hide behind the
  // elements that still agree.
  for (Role role : kRoles) {
    SCOPED_TRACE(RoleName(role));
    const uint32_t twoElements = ElementsOf(Version5Table_FE7FC4BB, role);
    const uint32_t eightElements = ElementsOf(Version5Table_2CDE2B24, role);
    for (uint32_t a = 0; a < twoElements; ++a) {
      for (uint32_t b = 0; b < eightElements; ++b) {
        SCOPED_TRACE("FE7FC4BB element " + std::to_string(a) + ", 2CDE2B24 element " + std::to_string(b));
        const Texts left = TextsOf(two, role, a);
        const Texts right = TextsOf(eight, role, b);
        std::set<uint32_t> expected;
        switch (role) {
          case Role::SubObjectBlock31:
            // Here the expectation is built by exclusion from the leaves actually present: a leaf
            // is expected to differ unless it is in agree31 or, for b from 4 upwards, in
            // upperHalf31. A leaf added to this section is thus expected to differ until one of
            // the lists names it.
            for (const auto& [id, text] : left)
              if (agree31.count(id) == 0 && (b < 4 || upperHalf31.count(id) == 0)) expected.insert(id);
            break;
          case Role::SubObjectBlock81:
            expected = classes81;
            // Element 0 of the two-element class holds "20" where the others hold "2". The
            // additions are independent of each other: the pair 0 and 4 expects 18 + 1 + 2 = 21
            // leaves, the pair 0 and 7 expects 18 + 1 + 1 = 20, and the pair 1 and 0 only the
            // common 18.
            if (a == 0) expected.insert(0x58C00103);
            if (b == 4) expected.insert({0x68C00105, 0x68C00106});
            if (b >= 6) expected.insert(0x58C00128);
            break;
          case Role::FindReferenceSettings:
            expected = classesFrs;
            break;
          default:  // root, SubObjectBlock15, SynchronizationSettings: alike
            break;
        }
        // Equality in both directions: an undeclared difference fails, and so does a declared one
        // that is no longer there.
        EXPECT_EQ(Describe(Differing(left, right)), Describe(expected));
      }
    }
  }
}

// Within one class, elements differ only where stated: element 0 of the
// two-element class at 0x58C00103; in the eight-element class the halves of
// SubObjectBlock31, element 4's group at 0x68C00105, and 0x58C00128 of
// elements 6 and 7.
TEST(TwoEightTableRows, ElementsOfOneClassDifferExactlyWhereStated) {
  const std::set<uint32_t> upperHalf31 = {0x58C00053, 0x58C00058, 0x58C0005D,
                                          0x58C00062, 0x58C00067, 0x58C0008F};
  for (const ClassCase& c : kClasses) {
    SCOPED_TRACE(c.name);
    const std::vector<Row> rows = RowsOf(*c.table);
    for (Role role : kRoles) {
      SCOPED_TRACE(RoleName(role));
      const uint32_t elements = ElementsOf(*c.table, role);
      for (uint32_t a = 0; a < elements; ++a) {
        // Starting at a + 1 takes each pair once and leaves out an element against itself: one
        // pair for two elements, 28 for eight. Sections with one element yield no pair at all.
        for (uint32_t b = a + 1; b < elements; ++b) {
          SCOPED_TRACE("elements " + std::to_string(a) + " and " + std::to_string(b));
          std::set<uint32_t> expected;
          // No test of a and b is needed, as 0 and 1 are the only pair this class has.
          if (c.table == &Version5Table_FE7FC4BB) {
            if (role == Role::SubObjectBlock81) expected = {0x58C00103};
          } else if (role == Role::SubObjectBlock31) {
            // True when exactly one of the two lies in the lower half. Elements 3 and 4 differ in
            // the six leaves; 4 and 7 are both in the upper half and must be alike.
            if ((a < 4) != (b < 4)) expected = upperHalf31;
          } else if (role == Role::SubObjectBlock81) {
            // Both conditions can hold together: elements 4 and 6 differ at 0x68C00105, 0x68C00106
            // and 0x58C00128, while 6 and 7 do not differ.
            if ((a == 4) != (b == 4)) expected.insert({0x68C00105, 0x68C00106});
            if ((a >= 6) != (b >= 6)) expected.insert(0x58C00128);
          }
          EXPECT_EQ(Describe(Differing(TextsOf(rows, role, a), TextsOf(rows, role, b))), Describe(expected));
        }
      }
    }
  }
}

// ---------------------------------------------------------------- values

// Values named one by one; kAll stands for every element of the class.
TEST(TwoEightTableRows, SpotValues) {
  // Negative so that it cannot be mistaken for an element index, which is why the element column
  // is a signed int.
  constexpr int kAll = -1;
  const struct {
    const ClassCase* table;
    Role role;
    int element;
    uint32_t leaf;
    const char* text;
  } cases[] = {
      // Root: 5 and 3 between two 1s; 0x58C00053 then 0x58C00059.
      {&kTwo, Role::RootBlock, 0, 0x58C00050, "1"},
      {&kTwo, Role::RootBlock, 0, 0x58C00051, "5"},
      {&kTwo, Role::RootBlock, 0, 0x58C00052, "3"},
      {&kTwo, Role::RootBlock, 0, 0x58C00053, "1"},
      {&kTwo, Role::RootBlock, 0, 0x58C00059, "1"},
      {&kEight, Role::RootBlock, 0, 0x58C00051, "5"},
      {&kEight, Role::RootBlock, 0, 0x58C00052, "3"},
      // SubObjectBlock31.
      {&kTwo, Role::SubObjectBlock31, kAll, 0x58C00052, "2"},
      {&kTwo, Role::SubObjectBlock31, kAll, 0x68C00055, "1"},
      {&kTwo, Role::SubObjectBlock31, kAll, 0x68C00057, "10"},
      {&kTwo, Role::SubObjectBlock31, kAll, 0x68C00059, "1"},
      {&kTwo, Role::SubObjectBlock31, kAll, 0x68C00066, "0"},
      {&kTwo, Role::SubObjectBlock31, kAll, 0x68C00061, "0"},
      {&kTwo, Role::SubObjectBlock31, kAll, 0x68C0005C, "0"},
      {&kEight, Role::SubObjectBlock31, kAll, 0x68C00066, "268435000"},
      {&kEight, Role::SubObjectBlock31, kAll, 0x68C00061, "359"},
      {&kEight, Role::SubObjectBlock31, kAll, 0x68C0005C, "10000"},
      {&kEight, Role::SubObjectBlock31, kAll, 0x58C00052, "3"},
      {&kEight, Role::SubObjectBlock31, kAll, 0x58C00090, "1"},
      {&kEight, Role::SubObjectBlock31, 3, 0x58C00053, "1"},
      {&kEight, Role::SubObjectBlock31, 4, 0x58C00053, "0"},
      {&kEight, Role::SubObjectBlock31, 3, 0x58C0008F, "1"},
      {&kEight, Role::SubObjectBlock31, 4, 0x58C0008F, "0"},
      // SubObjectBlock81; element 0 of the two-element class keeps its 20.
      {&kTwo, Role::SubObjectBlock81, 0, 0x58C00103, "20"},
      {&kTwo, Role::SubObjectBlock81, 1, 0x58C00103, "2"},
      {&kTwo, Role::SubObjectBlock81, kAll, 0x68C00300, "0.5"},
      {&kTwo, Role::SubObjectBlock81, kAll, 0x58C00128, "0"},
      {&kTwo, Role::SubObjectBlock81, kAll, 0x58C00139, "0"},
      {&kTwo, Role::SubObjectBlock81, kAll, 0x68C0010C, "-10"},
      {&kTwo, Role::SubObjectBlock81, kAll, 0x68C00101, "32767"},
      {&kTwo, Role::SubObjectBlock81, kAll, 0x68C00107, "32767"},
      {&kEight, Role::SubObjectBlock81, kAll, 0x58C00103, "2"},
      {&kEight, Role::SubObjectBlock81, kAll, 0x68C00135, "10000"},
      {&kEight, Role::SubObjectBlock81, kAll, 0x68C00136, "25"},
      {&kEight, Role::SubObjectBlock81, kAll, 0x68C00137, "12775"},
      {&kEight, Role::SubObjectBlock81, kAll, 0x68C00138, "10000"},
      {&kEight, Role::SubObjectBlock81, kAll, 0x58C00139, "0"},
      {&kEight, Role::SubObjectBlock81, 5, 0x58C00128, "0"},
      {&kEight, Role::SubObjectBlock81, 6, 0x58C00128, "2"},
      {&kEight, Role::SubObjectBlock81, 7, 0x58C00128, "2"},
      {&kEight, Role::SubObjectBlock81, 3, 0x68C00105, "5"},
      {&kEight, Role::SubObjectBlock81, 3, 0x68C00106, "0"},
      // Element 4 of the eight-element class keeps its 0, 5, 32767, 5.
      {&kEight, Role::SubObjectBlock81, 4, 0x68C00105, "0"},
      {&kEight, Role::SubObjectBlock81, 4, 0x68C00106, "5"},
      {&kEight, Role::SubObjectBlock81, 4, 0x68C00107, "32767"},
      {&kEight, Role::SubObjectBlock81, 4, 0x68C00108, "5"},
      {&kEight, Role::SubObjectBlock81, 4, 0x58C00109, "1"},
      {&kEight, Role::SubObjectBlock81, 4, 0x58C0010A, "2"},
      // FindReferenceSettings.
      {&kTwo, Role::FindReferenceSettings, kAll, 0x68C00049, "-2147483648"},
      {&kTwo, Role::FindReferenceSettings, kAll, 0x68C0004A, "2147483647"},
      {&kTwo, Role::FindReferenceSettings, kAll, 0x58C0004E, "1"},
      {&kTwo, Role::FindReferenceSettings, kAll, 0x58C000E7, "1"},
      {&kEight, Role::FindReferenceSettings, kAll, 0x58C0004E, "0"},
      {&kEight, Role::FindReferenceSettings, kAll, 0x58C000E7, "0"},
      {&kTwo, Role::FindReferenceSettings, kAll, 0x58C0004F, "0"},
      {&kEight, Role::FindReferenceSettings, kAll, 0x58C0004F, "0"},
      {&kTwo, Role::FindReferenceSettings, kAll, 0x58C00085, "5"},
      {&kTwo, Role::FindReferenceSettings, kAll, 0x68C00090, "0"},
      {&kEight, Role::FindReferenceSettings, kAll, 0x68C0013D, "50"},
      {&kEight, Role::FindReferenceSettings, kAll, 0x68C00140, "50"},
      {&kEight, Role::FindReferenceSettings, kAll, 0x68C00143, "0"},
      {&kEight, Role::FindReferenceSettings, kAll, 0x68C00146, "0"},
      {&kEight, Role::FindReferenceSettings, kAll, 0x68C00184, "2125"},
      {&kEight, Role::FindReferenceSettings, kAll, 0x68C00185, "-2147483648"},
      {&kEight, Role::FindReferenceSettings, kAll, 0x68C00186, "2147483647"},
      {&kEight, Role::FindReferenceSettings, kAll, 0x58C00189, "5"},
      // SubObjectBlock15 and SynchronizationSettings.
      {&kEight, Role::SubObjectBlock15, kAll, 0x58C0001C, "0"},
      {&kEight, Role::SubObjectBlock15, kAll, 0x58C0002B, "1"},
      {&kTwo, Role::SynchronizationSettings, 0, 0x58C00012, "0"},
      {&kTwo, Role::SynchronizationSettings, 0, 0x58C00013, "10"},
      {&kTwo, Role::SynchronizationSettings, 0, 0xE2C00016, "{}"},
      {&kTwo, Role::SynchronizationSettings, 0, 0xE2C00017, "{}"},
      {&kEight, Role::SynchronizationSettings, 0, 0x58C00013, "10"},
  };
  const std::vector<Row> two = RowsOf(Version5Table_FE7FC4BB);
  const std::vector<Row> eight = RowsOf(Version5Table_2CDE2B24);
  for (const auto& c : cases) {
    const std::vector<Row>& rows = c.table == &kTwo ? two : eight;
    const uint32_t elements = ElementsOf(*c.table->table, c.role);
    // The range is inclusive at both ends. kAll gives 0 to 1 or 0 to 7, a named element such as 5
    // gives 5 to 5.
    const uint32_t first = c.element == kAll ? 0 : static_cast<uint32_t>(c.element);
    const uint32_t last = c.element == kAll ? elements - 1 : first;
    for (uint32_t e = first; e <= last; ++e) {
      SCOPED_TRACE(std::string(c.table->name) + " " + RoleName(c.role) + " element " + std::to_string(e) +
                   " leaf " + Hex(c.leaf));
      const Texts texts = TextsOf(rows, c.role, e);
      // Separates a leaf that is missing from one with a wrong text, and keeps at() on the next
      // line from throwing.
      ASSERT_EQ(texts.count(c.leaf), 1u);
      EXPECT_EQ(texts.at(c.leaf), c.text);
    }
  }
}

// What the classes' sections say of their texts as a whole.
TEST(TwoEightTableRows, SectionsHoldTheirStatedTexts) {
  for (const ClassCase& c : kClasses) {
    SCOPED_TRACE(c.name);
    const std::vector<Row> rows = RowsOf(*c.table);

    // Root: 46 ones, 21 zeros, one 5 and one 3.
    std::map<std::string, int> root;
    // TextsOf keeps one text per leaf id, so these counts are of distinct leaves. They add up to
    // 21 + 46 + 1 + 1 = 69, the number of root rows, which also means that no root leaf is written
    // twice.
    for (const auto& [id, text] : TextsOf(rows, Role::RootBlock, 0)) ++root[text];
    EXPECT_EQ(root, (std::map<std::string, int>{{"0", 21}, {"1", 46}, {"3", 1}, {"5", 1}}));

    for (uint32_t e = 0; e < c.elements; ++e) {
      SCOPED_TRACE("element " + std::to_string(e));
      // The second block of FindReferenceSettings uses these texts and no other.
      std::set<std::string> second;
      for (const auto& [id, text] : TextsOf(rows, Role::FindReferenceSettings, e))
        if ((id & 0xFFFF) >= 0x13D) second.insert(text);
      // The sets must be equal, so a listed text that no longer occurs fails just as an unlisted
      // one does.
      EXPECT_EQ(second, (std::set<std::string>{"0", "1", "4", "5", "7", "20", "50", "150", "2125",
                                               "2147483647", "-2147483648"}));
      // SubObjectBlock15 writes only 0 and 1.
      std::set<std::string> block15;
      for (const auto& [id, text] : TextsOf(rows, Role::SubObjectBlock15, e)) block15.insert(text);
      EXPECT_EQ(block15, (std::set<std::string>{"0", "1"}));
    }
    // The two-element class writes 0 to every SubObjectBlock31 leaf but four.
    if (c.table == &Version5Table_FE7FC4BB) {
      for (uint32_t e = 0; e < c.elements; ++e) {
        Texts nonZero;
        for (const auto& [id, text] : TextsOf(rows, Role::SubObjectBlock31, e))
          if (text != "0") nonZero[id] = text;
        // Comparing the whole map pins both the ids and their texts: a fifth leaf that is not "0"
        // fails, and so does one of the four that turns to "0".
        EXPECT_EQ(nonZero,
                  (Texts{{0x58C00052, "2"}, {0x68C00055, "1"}, {0x68C00057, "10"}, {0x68C00059, "1"}}));
      }
    }
    // SynchronizationSettings: 10 at 0x58C00013 is the only text beyond 0, 1, {}.
    Texts sync;
    for (const auto& [id, text] : TextsOf(rows, Role::SynchronizationSettings, 0))
      if (text != "0" && text != "1") sync[id] = text;
    EXPECT_EQ(sync, (Texts{{0x58C00013, "10"}, {0xE2C00016, "{}"}, {0xE2C00017, "{}"}}));
  }
}

// Every BoundedValueGroup of SubObjectBlock81 and FindReferenceSettings holds
// its value twice, between its bounds, with the flag 1; the one group that
// does not is element 4's at 0x68C00105 in the eight-element class (0, 5,
// 32767, 5), which is kept as it is.
TEST(TwoEightTableRows, BoundedValueGroupsAreConsistentButForTheKeptOne) {
  // Each start is the first of five consecutive attribute numbers: value, lower bound, upper
  // bound, the value again, and the flag. A group added to one of these sections is only checked
  // once its start is listed here.
  const struct {
    Role role;
    std::vector<uint32_t> starts;
  } groups[] = {
      {Role::SubObjectBlock81, {0x68C00300, 0x68C00105, 0x68C0010B, 0x68C00111, 0x68C0011C}},
      {Role::FindReferenceSettings,
       {0x68C00048, 0x68C00063, 0x68C00069, 0x68C00080, 0x68C00090, 0x68C00096, 0x68C000AD, 0x68C000BF,
        0x68C000C5, 0x68C000E1, 0x68C000F1, 0x68C000F7, 0x68C0013D, 0x68C00143, 0x68C00149, 0x68C0014F,
        0x68C00155, 0x68C0015B, 0x68C00161, 0x68C00167, 0x68C0016D, 0x68C00173, 0x68C00179, 0x68C00184}},
  };
  for (const ClassCase& c : kClasses) {
    SCOPED_TRACE(c.name);
    const std::vector<Row> rows = RowsOf(*c.table);
    for (const auto& g : groups) {
      for (uint32_t e = 0; e < c.elements; ++e) {
        const Texts texts = TextsOf(rows, g.role, e);
        for (uint32_t start : g.starts) {
          SCOPED_TRACE(std::string(RoleName(g.role)) + " element " + std::to_string(e) + " group " +
                       Hex(start));
          // Converted to numbers because the bounds need a numeric order; as strings, "5" would
          // sort after "32767". The largest texts, 2147483647 and -2147483648, are exact in a
          // double, so comparing with == is sound. A leaf that is missing makes at() throw.
          const double value = std::strtod(texts.at(start).c_str(), nullptr);
          const double lower = std::strtod(texts.at(start + 1).c_str(), nullptr);
          const double upper = std::strtod(texts.at(start + 2).c_str(), nullptr);
          const double second = std::strtod(texts.at(start + 3).c_str(), nullptr);
          // The flag has a different type from the four values, so only the lower 24 bits carry
          // over. For start 0x68C00105, adding 4 gives 0x68C00109, masking leaves 0xC00109, and
          // the new type byte makes it 0x58C00109.
          const uint32_t flagId = 0x58000000u | ((start + 4) & 0x00FFFFFFu);
          EXPECT_EQ(texts.at(flagId), "1");
          // All three conditions are needed: element 3 of the same class holds 5, 0, 32767, 5 at
          // this start and must pass the ordinary checks.
          const bool kept = c.table == &Version5Table_2CDE2B24 && start == 0x68C00105 && e == 4;
          if (kept) {
            // Requires the exception to stay: 0 and 5 differ, and a table in which they were made
            // equal would fail here. The flag is checked before this point, so it holds for the
            // exception too.
            EXPECT_NE(value, second);
            continue;
          }
          EXPECT_EQ(value, second);
          EXPECT_LE(lower, value);
          EXPECT_LE(value, upper);
        }
      }
    }
  }
}

// ---------------------------------------------------------------- every text

uint64_t Fnv1a64(const std::string& text) {
  // The 64-bit FNV-1a hash. Each byte is mixed in before the multiplication, and swapping the two
  // steps would change all digests. The product wraps modulo 2^64, which is defined for unsigned
  // types. An empty text returns the start value.
  uint64_t hash = 0xCBF29CE484222325u;
  // Read as unsigned char, so a byte above 0x7F is not sign-extended into the upper bits of the
  // hash where char is signed.
  for (unsigned char c : text) {
    hash ^= c;
    hash *= 0x100000001B3u;
  }
  return hash;
}

// Every row of every section, checked at once: a digest over one line per row
// ("%08X kind index text", the index "-" for root rows), made by a separate
// reading of the classes' value tables and element differences. A slip in any
// single id, kind or text changes its section's digest; the tests above tell
// where.
TEST(TwoEightTableRows, EverySectionMatchesItsDigest) {
  // Root and SynchronizationSettings have equal digests in both classes because their rows are
  // identical. SubObjectBlock15 has equal texts as well, but its digests differ, since eight
  // elements make 120 lines and two make 30.
  const struct {
    const ClassCase* table;
    Role role;
    uint32_t rows;
    uint64_t digest;
  } cases[] = {
      {&kTwo, Role::RootBlock, 69, 0x5226293036DDB81Cu},
      {&kTwo, Role::SubObjectBlock31, 62, 0xBE24BC9C7BC540DAu},
      {&kTwo, Role::SubObjectBlock81, 162, 0x92764179D8F4EDC8u},
      {&kTwo, Role::FindReferenceSettings, 448, 0x8A52125C77F86C69u},
      {&kTwo, Role::SubObjectBlock15, 30, 0xD11C44F810816238u},
      {&kTwo, Role::SynchronizationSettings, 9, 0xFD1C4FC0F39D2D4Du},
      {&kEight, Role::RootBlock, 69, 0x5226293036DDB81Cu},
      {&kEight, Role::SubObjectBlock31, 248, 0x57E7E5D868B5BB79u},
      {&kEight, Role::SubObjectBlock81, 648, 0x56F7BE7A5834F1CBu},
      {&kEight, Role::FindReferenceSettings, 1792, 0x748E3555FD524D9Du},
      {&kEight, Role::SubObjectBlock15, 120, 0x81B33D79DBBA9CEDu},
      {&kEight, Role::SynchronizationSettings, 9, 0xFD1C4FC0F39D2D4Du},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.table->name) + " " + RoleName(c.role));
    std::string lines;
    uint32_t rows = 0;
    for (const Row& row : RowsOf(*c.table->table)) {
      // The name row belongs to no digest; its records are checked in full by the test of the row
      // shapes.
      if (row.nameRow || row.role != c.role) continue;
      char line[64];
      // Row 2 becomes "58C0001E 2 - 1" and row 71 of the two-element table "58C00050 2 0 0", each
      // with a newline. The format is part of the digest, so a changed space or prefix breaks all
      // of them. The string made by to_string lives until the end of this call, so its c_str() is
      // valid here. The path's reference is not in the line; the row shape test covers that.
      std::snprintf(line, sizeof line, "%08X %u %s %s\n", static_cast<unsigned>(row.leaf().id),
                    static_cast<unsigned>(row.leaf().kind),
                    row.role == Role::RootBlock ? "-" : std::to_string(row.element).c_str(),
                    row.leaf().text.c_str());
      // Lines are joined in table order, so two rows that trade places change the digest even
      // though the set of texts stays the same.
      lines += line;
      ++rows;
    }
    // Tells a missing or extra row apart from a changed one, which the digest alone cannot do.
    EXPECT_EQ(rows, c.rows);
    EXPECT_EQ(Hex64(Fnv1a64(lines)), Hex64(c.digest));
  }
}

}  // namespace
}  // namespace tables
}  // namespace vestoq
