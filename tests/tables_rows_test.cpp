// The rows that the version-5 tables generate, checked without a store: the
// leaf lists, the order and shape of the rows, the references of each layout,
// and the values that the tables are known by.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tables/table_engine.h"
#include "tables/version5_tables.h"

namespace vestoq {
namespace tables {
namespace {

// Comparing ids as text makes a failed check print 0x58C0001E rather than a decimal number. The
// longest result, 0x, eight digits and the terminator, takes 11 of the 16 bytes.
std::string Hex(uint32_t v) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "0x%08X", static_cast<unsigned>(v));
  return buffer;
}

struct Record {
  uint32_t id;
  uint32_t kind;
  std::string text;
};

// One generated row, detached from the generator. The records run along the path from the
// outermost step to the leaf, so a root row has one, the name row two (reference, name) and an
// element row three (reference, element index, leaf). Position counts from 1, as LeafIdAt does.
struct Row {
  bool name;
  Role role;
  uint32_t element;
  uint16_t position;
  std::vector<Record> records;
  // Needs at least one record, since back() on an empty vector is undefined. For the name row it
  // gives the id of the name attribute, which belongs to no leaf list, so callers that look for
  // leaves skip that row first.
  uint32_t leaf() const { return records.back().id; }
  const std::string& value() const { return records.back().text; }
};

// Drains a generator and keeps what it showed after each Next(). The texts become strings owned by
// the rows, so tests can hold, index and compare whole tables after the generator has moved on or
// gone out of scope.
std::vector<Row> RowsOf(const ClassTable& table) {
  std::vector<Row> rows;
  RowGenerator generator(table);
  while (generator.Next()) {
    Row row{generator.isNameRow(), generator.role(), generator.element(), generator.position(), {}};
    for (uint32_t i = 0; i < generator.count(); ++i) {
      const AttributePathRecord& r = generator.records()[i];
      row.records.push_back({r.attributeId, r.kind, r.valueText});
    }
    rows.push_back(row);
  }
  // One more call after the end: Next() has to go on returning false and must not start over or
  // step past the last row.
  EXPECT_FALSE(generator.Next()) << "a finished generator stays finished";
  return rows;
}

// The value text of one leaf of one element in a table's rows.
const Row* Find(const std::vector<Row>& rows, Role role, uint32_t element, uint32_t leaf) {
  // A linear search that returns the first match. The role is part of the key because attribute
  // numbers recur across roles: 0x58C00052 is a leaf of both RootBlock and SubObjectBlock31. The
  // pointer goes into the caller's vector and holds only while that vector lives unchanged.
  for (const Row& row : rows)
    if (!row.name && row.role == role && row.element == element && row.leaf() == leaf) return &row;
  return nullptr;
}

// A missing row yields a marker text that no table value equals, so a wrong role, element or id
// fails the comparison with a readable message instead of dereferencing null.
std::string Value(const std::vector<Row>& rows, Role role, uint32_t element, uint32_t leaf) {
  const Row* row = Find(rows, role, element, leaf);
  return row ? row->value() : "<no row>";
}

const char* RoleName(Role role) {
  // The order must follow RoleIndex, which is used as the subscript. A new or moved role needs the
  // same change here, or messages and traces would name the wrong block.
  static const char* const names[] = {"RootBlock",        "SubObjectBlock31",
                                      "SubObjectBlock81", "FindReferenceSettings",
                                      "SubObjectBlock15", "SynchronizationSettings"};
  return names[RoleIndex(role)];
}

// ---------------------------------------------------------------- leaf lists

TEST(TablesLeafLists, SizeTypesAndEnds) {
  // The three type counts add up to the leaf count, for example 49 + 32 + 0 = 81 for
  // SubObjectBlock81 and 7 + 0 + 2 = 9 for SynchronizationSettings, so a leaf of some other type
  // would show up as a shortfall.
  struct Case {
    Role role;
    uint16_t leaves, u32, f64, arrays;
    uint32_t first, last;
  };
  const Case cases[] = {
      {Role::RootBlock, 69, 69, 0, 0, 0x58C0001E, 0x58C00067},
      {Role::SubObjectBlock31, 31, 15, 16, 0, 0x58C00050, 0x58C00091},
      {Role::SubObjectBlock81, 81, 49, 32, 0, 0x68C00300, 0x58C00121},
      {Role::FindReferenceSettings, 224, 128, 96, 0, 0x68C00048, 0x58C00193},
      {Role::SubObjectBlock15, 15, 15, 0, 0, 0x58C0001C, 0x58C0002B},
      {Role::SynchronizationSettings, 9, 7, 0, 2, 0x58C00010, 0x58C00018},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(RoleName(c.role));
    const LeafList list = LeafListOf(c.role);
    std::vector<uint32_t> ids;
    // Positions are 1-based, hence the start at 1 and the inclusive bound. Position 0 and the one
    // after the last are probed at the end of the loop body and have to give id 0.
    for (uint16_t p = 1; p <= LeafCount(list); ++p) ids.push_back(LeafIdAt(list, p));
    // Asserted rather than expected, because front() and back() below need a list that is not
    // empty.
    ASSERT_EQ(ids.size(), c.leaves);
    EXPECT_EQ(Hex(ids.front()), Hex(c.first));
    EXPECT_EQ(Hex(ids.back()), Hex(c.last));
    EXPECT_EQ(std::count_if(ids.begin(), ids.end(), [](uint32_t id) { return TypeOf(id) == TypeU32; }),
              c.u32);
    EXPECT_EQ(std::count_if(ids.begin(), ids.end(), [](uint32_t id) { return TypeOf(id) == TypeF64; }),
              c.f64);
    EXPECT_EQ(std::count_if(ids.begin(), ids.end(), [](uint32_t id) { return TypeOf(id) == TypeArrayValue; }),
              c.arrays);
    // Each attribute number occurs once within a role.
    std::set<uint16_t> numbers;
    // The set holds the bare number without the type bits, so two leaves of different types that
    // share a number also count as a duplicate. The insert reports false for a number already
    // seen.
    for (uint32_t id : ids) EXPECT_TRUE(numbers.insert(NumberOf(id)).second) << Hex(id) << " twice";
    EXPECT_EQ(LeafIdAt(list, 0), 0u);
    EXPECT_EQ(LeafIdAt(list, static_cast<uint16_t>(c.leaves + 1)), 0u);
  }
}

TEST(TablesLeafLists, BoundedValueGroupsStartWhereListed) {
  // The 30 groups: six of SubObjectBlock81, 24 of FindReferenceSettings.
  const std::map<Role, std::vector<uint16_t>> starts = {
      {Role::SubObjectBlock81, {0x300, 0x135, 0x105, 0x10B, 0x111, 0x11C}},
      {Role::FindReferenceSettings,
       {0x048, 0x063, 0x069, 0x080, 0x090, 0x096, 0x0AD, 0x0BF, 0x0C5, 0x0E1, 0x0F1, 0x0F7,
        0x13D, 0x143, 0x149, 0x14F, 0x155, 0x15B, 0x161, 0x167, 0x16D, 0x173, 0x179, 0x184}},
  };
  for (const auto& [role, numbers] : starts) {
    SCOPED_TRACE(RoleName(role));
    const LeafList list = LeafListOf(role);
    // The counts tie in with the type counts above: 24 groups of four F64 leaves make the 96 F64
    // leaves of FindReferenceSettings, while the six groups of SubObjectBlock81 cover 24 of its
    // 32.
    EXPECT_EQ(GroupCount(list), numbers.size());
    std::vector<uint16_t> found;
    // A Groups run stores its first id and a number of groups, and each group takes six numbers. A
    // run that begins at number 0x105 with count 3 would thus expand to 0x105, 0x10B and 0x111.
    for (uint16_t i = 0; i < list.runCount; ++i) {
      const LeafRun& run = list.runs[i];
      if (run.shape != RunShape::Groups) continue;
      for (uint16_t g = 0; g < run.count; ++g)
        found.push_back(static_cast<uint16_t>(NumberOf(run.firstId) + 6 * g));
    }
    // The numbers above are not in ascending order (0x300 stands before 0x135), so both sides are
    // sorted. Comparing vectors rather than sets still shows a start that was found twice.
    std::vector<uint16_t> expected = numbers;
    std::sort(expected.begin(), expected.end());
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, expected);
    // Each group: four F64 leaves, then two U32 leaves, numbers consecutive.
    for (uint16_t p = 1; p <= LeafCount(list); ++p) {
      const uint32_t id = LeafIdAt(list, p);
      const auto start = std::find(numbers.begin(), numbers.end(), NumberOf(id));
      if (start == numbers.end()) continue;
      for (uint16_t k = 0; k < 6; ++k)
        EXPECT_EQ(Hex(LeafIdAt(list, static_cast<uint16_t>(p + k))),
                  Hex(MakeAttributeId(k < 4 ? TypeF64 : TypeU32, static_cast<uint16_t>(NumberOf(id) + k))));
    }
  }
}

TEST(TablesLeafLists, OrderWhereNumbersDoNotAscend) {
  // Row order follows the leaf list, not the attribute number. Position 49 is 0x8F and position 50
  // falls back to 0x86, so sorting the leaves by number would swap these two blocks of five.
  const LeafList frs = LeafListOf(Role::FindReferenceSettings);
  const uint32_t frs45to54[] = {0x58C0008B, 0x58C0008C, 0x58C0008D, 0x58C0008E, 0x58C0008F,
                                0x58C00086, 0x58C00087, 0x58C00088, 0x58C00089, 0x58C0008A};
  for (uint16_t i = 0; i < 10; ++i)
    EXPECT_EQ(Hex(LeafIdAt(frs, static_cast<uint16_t>(45 + i))), Hex(frs45to54[i]));
  // Two places where the number drops from one position to the next: 0x605 to 0x123 after position
  // 16, and 0x140 to 0x069 after position 46.
  const LeafList b81 = LeafListOf(Role::SubObjectBlock81);
  EXPECT_EQ(Hex(LeafIdAt(b81, 16)), Hex(0x58C00605));
  EXPECT_EQ(Hex(LeafIdAt(b81, 17)), Hex(0x58C00123));
  EXPECT_EQ(Hex(LeafIdAt(b81, 46)), Hex(0x58C00140));
  EXPECT_EQ(Hex(LeafIdAt(b81, 47)), Hex(0x68C00069));
  // RootBlock and SubObjectBlock15 keep ascending here but skip numbers: 0x54 to 0x58 are absent
  // between positions 54 and 55, and 0x23 between positions 7 and 8. Position arithmetic on the
  // number alone therefore goes wrong past these points.
  const LeafList root = LeafListOf(Role::RootBlock);
  EXPECT_EQ(Hex(LeafIdAt(root, 54)), Hex(0x58C00053));
  EXPECT_EQ(Hex(LeafIdAt(root, 55)), Hex(0x58C00059));
  const LeafList b15 = LeafListOf(Role::SubObjectBlock15);
  EXPECT_EQ(Hex(LeafIdAt(b15, 7)), Hex(0x58C00022));
  EXPECT_EQ(Hex(LeafIdAt(b15, 8)), Hex(0x58C00024));
}

// ---------------------------------------------------------------- every table's shape

struct TableCase {
  // Also serves as the suffix of the test name, so it must be unique and made of characters that
  // GoogleTest accepts in a name.
  const char* name;
  const ClassTable* table;
  TableForm form;
  // Compared by address, both against the table's own pointer and to choose the set of unused
  // references, so it has to point at the shared layout object and not at a copy.
  const ReferenceLayout* layout;
  // For four elements a cleared table has 69 root rows and 4 * (31 + 81 + 224) = 1344 element
  // rows, 1413 in total. A full table adds the name row, 4 * 15 rows of SubObjectBlock15 and 9 of
  // SynchronizationSettings, which makes 1483.
  uint32_t rows;
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter. Without it, a
// failure would dump the bytes of the struct.
void PrintTo(const TableCase& c, std::ostream* out) { *out << c.name; }

const TableCase kTables[] = {
    {"178A75BF", &Version5Table_178A75BF, TableForm::Full, &ReferenceLayoutA, 1483},
    {"DC0987F5", &Version5Table_DC0987F5, TableForm::Full, &ReferenceLayoutB, 1483},
    {"6A50E97E", &Version5Table_6A50E97E, TableForm::Cleared, &ReferenceLayoutB, 1413},
    {"D2CBE151", &Version5Table_D2CBE151, TableForm::Cleared, &ReferenceLayoutB, 1413},
    {"E4FB42BC", &Version5Table_E4FB42BC, TableForm::Cleared, &ReferenceLayoutA, 1413},
};

// Each TEST_P of this suite runs once for every entry of kTables, so a table added there gets all
// the shape checks without further code.
class TablesShape : public ::testing::TestWithParam<TableCase> {};

TEST_P(TablesShape, CountFormAndLayout) {
  const TableCase& c = GetParam();
  EXPECT_EQ(c.table->form, c.form);
  EXPECT_EQ(c.table->layout, c.layout);
  EXPECT_EQ(c.table->elementCount, 4u);
  // The drained rows and the computed RowCount are both held against the literal, so a mistake
  // common to generator and formula does not pass merely because the two agree.
  EXPECT_EQ(RowsOf(*c.table).size(), c.rows);
  EXPECT_EQ(RowCount(*c.table), c.rows);
}

// Every row's records in shape, reference, index, kind and order.
TEST_P(TablesShape, EveryRowInOrderThroughItsReference) {
  const TableCase& c = GetParam();
  const std::vector<Row> rows = RowsOf(*c.table);
  const ReferenceLayout& layout = *c.layout;
  const bool full = c.form == TableForm::Full;

  // The blocks in the order their rows must appear. The last two are appended for full tables
  // alone, because a cleared table ends after FindReferenceSettings.
  std::vector<Role> order = {Role::RootBlock, Role::SubObjectBlock31, Role::SubObjectBlock81,
                             Role::FindReferenceSettings};
  if (full) order.insert(order.end(), {Role::SubObjectBlock15, Role::SynchronizationSettings});

  // The running index into the rows. It is not reset between blocks, so one missing or extra row
  // shifts what follows and is caught at the first mismatch.
  size_t i = 0;
  // A full table opens with the name row. Its path is the FindReferenceSettings reference followed
  // directly by the string attribute, with no element record between, which is why it has two
  // records.
  if (full) {
    ASSERT_FALSE(rows.empty());
    ASSERT_TRUE(rows[0].name);
    ASSERT_EQ(rows[0].records.size(), 2u);
    EXPECT_EQ(Hex(rows[0].records[0].id), Hex(layout[Role::FindReferenceSettings]));
    EXPECT_EQ(rows[0].records[0].kind, AttributeKind::Reference);
    EXPECT_EQ(rows[0].records[0].text, "");
    EXPECT_EQ(Hex(rows[0].records[1].id), Hex(0xB8C0000B));
    EXPECT_EQ(rows[0].records[1].kind, AttributeKind::String);
    EXPECT_EQ(rows[0].records[1].text, "Find Reference Settings");
    i = 1;
  }
  for (Role role : order) {
    const LeafList list = LeafListOf(role);
    // RootBlock and SynchronizationSettings occur once whatever the element count; the other
    // blocks repeat for the four elements, which CountFormAndLayout confirms for these tables.
    const uint32_t elements = role == Role::RootBlock || role == Role::SynchronizationSettings ? 1 : 4;
    for (uint32_t e = 0; e < elements; ++e) {
      for (uint16_t p = 1; p <= LeafCount(list); ++p, ++i) {
        SCOPED_TRACE(std::string(RoleName(role)) + " element " + std::to_string(e) + " position " +
                     std::to_string(p) + " row " + std::to_string(i + 1));
        // Has to come before the access below: a table that ends early stops the test here instead
        // of reading past the vector.
        ASSERT_LT(i, rows.size());
        const Row& row = rows[i];
        EXPECT_FALSE(row.name);
        EXPECT_EQ(row.role, role);
        EXPECT_EQ(row.element, e);
        EXPECT_EQ(row.position, p);
        const uint32_t leaf = LeafIdAt(list, p);
        // Root leaves sit on the class itself, so their path is the leaf alone. Elsewhere the path
        // goes through the role's reference and an element index whose text is the decimal element
        // number.
        if (role == Role::RootBlock) {
          ASSERT_EQ(row.records.size(), 1u);
        } else {
          ASSERT_EQ(row.records.size(), 3u);
          EXPECT_EQ(Hex(row.records[0].id), Hex(layout[role]));
          EXPECT_EQ(row.records[0].kind, AttributeKind::Reference);
          EXPECT_EQ(row.records[0].text, "");
          EXPECT_EQ(Hex(row.records[1].id), Hex(0xEEC00010));
          EXPECT_EQ(row.records[1].kind, AttributeKind::Element);
          EXPECT_EQ(row.records[1].text, std::to_string(e));
        }
        EXPECT_EQ(Hex(row.leaf()), Hex(leaf));
        // The kind of the last record follows from the type bits of the leaf id. Whatever is
        // neither U32 nor F64 is expected to be an array value, which holds for the two array
        // leaves of SynchronizationSettings.
        const uint32_t kind = TypeOf(leaf) == TypeU32   ? AttributeKind::Integer
                              : TypeOf(leaf) == TypeF64 ? AttributeKind::Float
                                                        : AttributeKind::ArrayValue;
        EXPECT_EQ(row.records.back().kind, kind);
        if (kind == AttributeKind::ArrayValue) {
          EXPECT_EQ(row.value(), "{}");
        }
      }
    }
  }
  // The loops prove only that the expected rows form a prefix; this shows that no further rows
  // follow them.
  EXPECT_EQ(i, rows.size());
}

// Only the five references of the class's layout are followed; the tables
// never go through the others, nor write a signed flag.
TEST_P(TablesShape, NoRowThroughAnUnusedReference) {
  const TableCase& c = GetParam();
  // The sets are per layout because a reference unused in one can be in use in the other:
  // 0x20C0001C leads to SynchronizationSettings in ReferenceLayoutB but is unused in
  // ReferenceLayoutA.
  const std::set<uint32_t> unusedA = {0x20C00016, 0x20C00018, 0x20C00019, 0x20C0001A, 0x20C0001C};
  const std::set<uint32_t> unusedB = {0x20C00015, 0x20C00017, 0x20C00018, 0x20C00019, 0x20C0001B};
  const std::set<uint32_t>& unused = c.layout == &ReferenceLayoutA ? unusedA : unusedB;
  std::set<uint32_t> used;
  for (const Row& row : RowsOf(*c.table)) {
    // A single record means a root leaf, which goes through no reference. The name row does count,
    // but it shares the FindReferenceSettings reference and adds nothing new to the set.
    if (row.records.size() > 1) used.insert(row.records[0].id);
    EXPECT_NE(TypeOf(row.leaf()), TypeI32);
  }
  for (uint32_t reference : used) EXPECT_EQ(unused.count(reference), 0u) << Hex(reference);
  // Full tables have five blocks behind references and cleared ones three. Counting distinct ids
  // also shows that no two blocks share a reference.
  EXPECT_EQ(used.size(), c.form == TableForm::Full ? 5u : 3u);
}

// The value texts are those the host's set-from-text service is given:
// decimal integers with an optional minus, the one fraction "0.5", "{}".
TEST_P(TablesShape, ValueTextsAreWellFormed) {
  const std::set<std::string> allowedOthers = {"0.5", "{}", "Find Reference Settings"};
  for (const Row& row : RowsOf(*GetParam().table)) {
    const std::string& v = row.value();
    if (allowedOthers.count(v)) continue;
    // The emptiness check guards v[0] on the next line, and the length check after it rejects a
    // lone minus.
    ASSERT_FALSE(v.empty());
    // Index of the first digit: 1 for "-10", 0 for "255".
    const size_t digits = v[0] == '-' ? 1 : 0;
    ASSERT_LT(digits, v.size()) << v;
    EXPECT_TRUE(std::all_of(v.begin() + digits, v.end(), [](char ch) { return ch >= '0' && ch <= '9'; }))
        << v;
    // A single digit may be 0, so "0" passes, while "05" and "-05" are refused.
    EXPECT_TRUE(v.size() - digits == 1 || v[digits] != '0') << "leading zero: " << v;
  }
}

// The last argument names each instance after its table, giving names such as
// AllTables/TablesShape.CountFormAndLayout/178A75BF instead of a bare index.
INSTANTIATE_TEST_SUITE_P(AllTables, TablesShape, ::testing::ValuesIn(kTables),
                         [](const ::testing::TestParamInfo<TableCase>& info) { return info.param.name; });

TEST(TablesShape, FirstAndLastPath) {
  // Pins the two ends of each table with literal ids, independently of the layout objects and leaf
  // lists that the parametrised checks read. Full tables end in SynchronizationSettings on element
  // "0", cleared ones in FindReferenceSettings on element "3".
  struct Case {
    const ClassTable* table;
    size_t firstRoot;  // index of the first root row
    uint32_t lastReference;
    uint32_t lastLeaf;
    const char* lastElement;
  };
  const Case cases[] = {
      {&Version5Table_178A75BF, 1, 0x20C00013, 0x58C00018, "0"},
      {&Version5Table_DC0987F5, 1, 0x20C0001C, 0x58C00018, "0"},
      {&Version5Table_6A50E97E, 0, 0x20C00016, 0x58C00193, "3"},
      {&Version5Table_D2CBE151, 0, 0x20C00016, 0x58C00193, "3"},
      {&Version5Table_E4FB42BC, 0, 0x20C00017, 0x58C00193, "3"},
  };
  for (const Case& c : cases) {
    const std::vector<Row> rows = RowsOf(*c.table);
    const Row& root = rows[c.firstRoot];
    ASSERT_EQ(root.records.size(), 1u);
    EXPECT_EQ(Hex(root.leaf()), Hex(0x58C0001E));
    EXPECT_EQ(root.records[0].kind, AttributeKind::Integer);
    const Row& last = rows.back();
    ASSERT_EQ(last.records.size(), 3u);
    EXPECT_EQ(Hex(last.records[0].id), Hex(c.lastReference));
    EXPECT_EQ(last.records[1].text, c.lastElement);
    EXPECT_EQ(Hex(last.leaf()), Hex(c.lastLeaf));
  }
  // The rows are generated anew for each check. The reference that value() returns points into a
  // temporary vector, which lives just until the end of the statement, so it must not be stored.
  EXPECT_EQ(RowsOf(Version5Table_178A75BF).front().value(), "Find Reference Settings");
  EXPECT_EQ(RowsOf(Version5Table_178A75BF)[1].value(), "1");
  EXPECT_EQ(RowsOf(Version5Table_178A75BF).back().value(), "1");
}

// ---------------------------------------------------------------- the four-element tables

// The groups of both four-element tables: the first and fourth values equal,
// and within the bounds.
TEST(TablesFourElement, BoundedValueGroupsHoldTheirValueWithinBounds) {
  for (const ClassTable* table : {&Version5Table_178A75BF, &Version5Table_DC0987F5}) {
    const std::vector<Row> rows = RowsOf(*table);
    // The bound keeps the look-ahead of five rows inside the vector. Adding on the left avoids the
    // unsigned wrap that size() - 5 would give for a short table.
    for (size_t i = 0; i + 5 < rows.size(); ++i) {
      const Row& r = rows[i];
      if (r.name || r.role == Role::RootBlock) continue;
      const LeafList list = LeafListOf(r.role);
      // Finds whether this row opens a group. In the loop p is the first position of run k; it is
      // advanced by the length of run k before k itself moves, so the order in the increment
      // matters. A Groups run at position 10 with two groups spans 10 to 21, and its starts are 10
      // and 16.
      bool groupStart = false;
      for (uint16_t k = 0, p = 1; k < list.runCount;
           p = static_cast<uint16_t>(p + LeavesIn(list.runs[k])), ++k)
        if (list.runs[k].shape == RunShape::Groups && r.position >= p &&
            r.position < p + LeavesIn(list.runs[k]) && (r.position - p) % 6 == 0)
          groupStart = true;
      if (!groupStart) continue;
      SCOPED_TRACE(Hex(r.leaf()) + " element " + std::to_string(r.element));
      // The six rows of a group are value, low, high, second, flag and code. For the group at
      // 0x184 of 178A75BF that reads 2125, -2147483648, 2147483647, 2125, 1, 5. Comparing the
      // doubles exactly is sound, as both are parsed from text without any arithmetic.
      const double value = std::stod(rows[i].value()), low = std::stod(rows[i + 1].value()),
                   high = std::stod(rows[i + 2].value()), second = std::stod(rows[i + 3].value());
      EXPECT_EQ(value, second);
      EXPECT_LE(low, value);
      EXPECT_LE(value, high);
      const std::set<std::string> flags = {"0", "1"}, codes = {"0", "2", "4", "5", "6", "7"};
      EXPECT_EQ(flags.count(rows[i + 4].value()), 1u);
      EXPECT_EQ(codes.count(rows[i + 5].value()), 1u);
    }
  }
}

TEST(TablesFourElement, SpotValuesOf178A75BF) {
  const std::vector<Row> rows = RowsOf(Version5Table_178A75BF);
  using R = Role;
  struct Case {
    Role role;
    uint32_t element, leaf;
    const char* value;
  };
  std::vector<Case> cases = {
      {R::RootBlock, 0, 0x58C0001E, "1"},
      {R::RootBlock, 0, 0x58C0001F, "0"},
      {R::RootBlock, 0, 0x58C00041, "0"},
      {R::RootBlock, 0, 0x58C00043, "1"},
      {R::RootBlock, 0, 0x58C00050, "1"},
      {R::RootBlock, 0, 0x58C00051, "5"},
      {R::RootBlock, 0, 0x58C00052, "3"},
      {R::RootBlock, 0, 0x58C00053, "1"},
      {R::RootBlock, 0, 0x58C00060, "1"},
      {R::RootBlock, 0, 0x58C0005F, "0"},
      {R::RootBlock, 0, 0x58C00067, "1"},
      {R::SynchronizationSettings, 0, 0x58C00013, "10"},
      {R::SynchronizationSettings, 0, 0x58C00014, "1"},
      {R::SynchronizationSettings, 0, 0xE2C00017, "{}"},
      {R::SubObjectBlock15, 3, 0x58C0001E, "1"},
      {R::SubObjectBlock15, 3, 0x58C00024, "1"},
      {R::SubObjectBlock15, 3, 0x58C0002B, "1"},
      {R::SubObjectBlock15, 3, 0x58C0002A, "0"},
  };
  // Most of these values are the same on the four elements. The three that depend on e, leaves
  // 0x58C00128, 0x58C00103 and 0x58C00104, are the exceptions that ElementsDifferOnlyWhereListed
  // gives by position; on element 1 the last two swap their values.
  for (uint32_t e = 0; e < 4; ++e) {
    cases.insert(cases.end(), {
                                  {R::SubObjectBlock31, e, 0x58C00052, "2"},
                                  {R::SubObjectBlock31, e, 0x68C00055, "1"},
                                  {R::SubObjectBlock31, e, 0x68C00057, "10"},
                                  {R::SubObjectBlock31, e, 0x68C00059, "1"},
                                  {R::SubObjectBlock31, e, 0x68C00056, "0"},
                                  {R::SubObjectBlock31, e, 0x58C00091, "0"},
                                  {R::SubObjectBlock81, e, 0x58C00128, e == 2 ? "2" : "0"},
                                  {R::SubObjectBlock81, e, 0x58C00103, e == 1 ? "1" : "2"},
                                  {R::SubObjectBlock81, e, 0x58C00104, e == 1 ? "2" : "1"},
                                  {R::SubObjectBlock81, e, 0x68C00101, "32767"},
                                  {R::SubObjectBlock81, e, 0x68C0010C, "-10"},
                                  {R::SubObjectBlock81, e, 0x68C00300, "0.5"},
                                  {R::SubObjectBlock81, e, 0x68C00603, "255"},
                                  {R::SubObjectBlock81, e, 0x58C00140, "2"},
                                  {R::FindReferenceSettings, e, 0x68C00049, "-2147483648"},
                                  {R::FindReferenceSettings, e, 0x68C0004A, "2147483647"},
                                  {R::FindReferenceSettings, e, 0x58C0004D, "5"},
                                  {R::FindReferenceSettings, e, 0x58C00051, "1"},
                                  {R::FindReferenceSettings, e, 0x58C0008B, "0"},
                                  {R::FindReferenceSettings, e, 0x58C00086, "1"},
                                  {R::FindReferenceSettings, e, 0x58C00193, "1"},
                              });
  }
  for (const Case& c : cases)
    EXPECT_EQ(Value(rows, c.role, c.element, c.leaf), c.value)
        << RoleName(c.role) << " element " << c.element << " " << Hex(c.leaf);

  // SubObjectBlock31: every leaf 0 but four, on every element.
  const std::map<uint16_t, std::string> sub31 = {{3, "2"}, {6, "1"}, {8, "10"}, {10, "1"}};
  // The cases above sample this block by leaf id; this pass covers every position of it on every
  // element, so a stray non-zero value anywhere in the block is caught.
  for (const Row& r : rows) {
    if (r.name || r.role != Role::SubObjectBlock31) continue;
    const auto it = sub31.find(r.position);
    EXPECT_EQ(r.value(), it == sub31.end() ? "0" : it->second)
        << "element " << r.element << " position " << r.position;
  }

  // The groups of FindReferenceSettings, by their first leaf.
  const std::map<uint16_t, std::vector<std::string>> special = {
      {0x13D, {"50", "0", "2147483647", "50", "1", "4"}},
      {0x143, {"0", "0", "2147483647", "0", "1", "4"}},
      {0x149, {"0", "0", "2147483647", "0", "1", "4"}},
      {0x14F, {"0", "0", "2147483647", "0", "1", "4"}},
      {0x155, {"0", "0", "2147483647", "0", "1", "4"}},
      {0x15B, {"0", "0", "2147483647", "0", "1", "4"}},
      {0x161, {"20", "0", "150", "20", "1", "7"}},
      {0x167, {"20", "0", "150", "20", "1", "7"}},
      {0x16D, {"20", "0", "150", "20", "1", "7"}},
      {0x173, {"20", "0", "150", "20", "1", "7"}},
      {0x179, {"20", "0", "150", "20", "1", "7"}},
      {0x184, {"2125", "-2147483648", "2147483647", "2125", "1", "5"}},
  };
  // What a group holds unless it is listed above: value, low, high, second value, flag, code.
  // Twelve of the 24 groups are special and twelve follow this pattern.
  const std::vector<std::string> usual = {"0", "-2147483648", "2147483647", "0", "1", "5"};
  const LeafList frs = LeafListOf(Role::FindReferenceSettings);
  // Takes the groups from the run data instead of a second list, so an added group is held to the
  // usual values until it gets its own entry. In all, 24 groups on 4 elements with 6 leaves give
  // 576 rows compared.
  for (uint16_t i = 0; i < frs.runCount; ++i) {
    if (frs.runs[i].shape != RunShape::Groups) continue;
    for (uint16_t g = 0; g < frs.runs[i].count; ++g) {
      const uint16_t n = static_cast<uint16_t>(NumberOf(frs.runs[i].firstId) + 6 * g);
      const auto it = special.find(n);
      const std::vector<std::string>& expected = it == special.end() ? usual : it->second;
      for (uint32_t e = 0; e < 4; ++e)
        for (uint16_t k = 0; k < 6; ++k)
          EXPECT_EQ(Value(rows, Role::FindReferenceSettings, e,
                          MakeAttributeId(k < 4 ? TypeF64 : TypeU32, static_cast<uint16_t>(n + k))),
                    expected[k])
              << "group " << Hex(n) << " element " << e << " offset " << k;
    }
  }
}

// The DC0987F5 table is the 178A75BF table row for row, but for 108 rows that
// carry "0" where the other has another value.
TEST(TablesFourElement, DC0987F5DiffersFrom178A75BFIn108RowsAllZero) {
  const std::vector<Row> a = RowsOf(Version5Table_178A75BF);
  const std::vector<Row> b = RowsOf(Version5Table_DC0987F5);
  // The tables are compared index by index, which means something only if both have the same
  // number of rows in the same order; hence the assertions on size, role and element.
  ASSERT_EQ(a.size(), b.size());
  std::map<Role, std::set<std::pair<uint32_t, uint16_t>>> differing;  // role -> (element, position)
  size_t count = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    ASSERT_EQ(a[i].records.size(), b[i].records.size());
    ASSERT_EQ(a[i].role, b[i].role);
    ASSERT_EQ(a[i].element, b[i].element);
    EXPECT_EQ(Hex(a[i].leaf()), Hex(b[i].leaf()));
    // Starts at 1 because record 0 of an element row is the layout's reference, and the two tables
    // use different layouts. The kind of that record is checked in
    // EveryRowInOrderThroughItsReference.
    for (size_t k = 1; k < a[i].records.size(); ++k) EXPECT_EQ(a[i].records[k].kind, b[i].records[k].kind);
    // Only a path of three records has an element index in the middle; for the name row, record 1
    // is the name itself.
    if (a[i].records.size() == 3) {
      EXPECT_EQ(a[i].records[1].text, b[i].records[1].text);
    }
    if (a[i].value() == b[i].value()) continue;
    ++count;
    EXPECT_EQ(b[i].value(), "0") << "row " << i + 1;
    EXPECT_NE(a[i].value(), "0");
    differing[b[i].role].insert({b[i].element, b[i].position});
  }
  // The total splits into 10 root rows, 4 * 24 + 1 = 97 rows of SubObjectBlock81 and one row of
  // FindReferenceSettings, as the sets below spell out.
  EXPECT_EQ(count, 108u);

  std::set<std::pair<uint32_t, uint16_t>> root;
  for (uint16_t p : {26, 29, 30, 45, 62, 64, 65, 67, 68, 69}) root.insert({0, p});
  EXPECT_EQ(differing[Role::RootBlock], root);
  // Position 22 differs on element 2 alone, because the other elements already hold "0" there in
  // 178A75BF.
  std::set<std::pair<uint32_t, uint16_t>> b81 = {{2, 22}};
  for (uint32_t e = 0; e < 4; ++e)
    for (uint16_t p :
         {1, 3, 4, 5, 7, 10, 19, 21, 47, 49, 50, 51, 52, 53, 55, 56, 57, 58, 60, 63, 64, 67, 69, 70})
      b81.insert({e, p});
  EXPECT_EQ(differing[Role::SubObjectBlock81], b81);
  EXPECT_EQ(differing[Role::FindReferenceSettings], (std::set<std::pair<uint32_t, uint16_t>>{{0, 10}}));
  // Has to stay last: operator[] above creates an empty entry for a role that had no difference.
  // With the three roles looked up, a size of 3 shows that no fourth role differs.
  EXPECT_EQ(differing.size(), 3u);
}

// The two changed roles of DC0987F5 as they stand, read against their rows.
TEST(TablesFourElement, DC0987F5RootAndSubObjectBlock81AsTheyStand) {
  const std::vector<Row> rows = RowsOf(Version5Table_DC0987F5);
  // Positions of RootBlock that hold "0"; the loop adds the closing stretch from 60 to 69, which
  // makes 31. Of the rest, 52 holds "5", 53 holds "3" and the remaining 36 hold "1".
  std::set<uint16_t> zeros = {2,  7,  12, 17, 22, 26, 27, 29, 30, 32, 36,
                              37, 39, 41, 42, 44, 45, 46, 47, 49, 56};
  for (uint16_t p = 60; p <= 69; ++p) zeros.insert(p);
  const LeafList root = LeafListOf(Role::RootBlock);
  for (uint16_t p = 1; p <= 69; ++p) {
    const char* expected = zeros.count(p) ? "0" : p == 52 ? "5" : p == 53 ? "3" : "1";
    EXPECT_EQ(Value(rows, Role::RootBlock, 0, LeafIdAt(root, p)), expected) << "root position " << p;
  }
  const std::map<uint16_t, std::string> nonZero = {
      {11, "1"}, {14, "255"}, {16, "4"},   {43, "1"},    {45, "1"},   {46, "2"}, {71, "1"}, {73, "1"},
      {74, "1"}, {75, "1"},   {76, "100"}, {78, "1000"}, {79, "100"}, {80, "1"}, {81, "2"}};
  const LeafList b81 = LeafListOf(Role::SubObjectBlock81);
  for (uint32_t e = 0; e < 4; ++e)
    for (uint16_t p = 1; p <= 81; ++p) {
      const auto it = nonZero.find(p);
      EXPECT_EQ(Value(rows, Role::SubObjectBlock81, e, LeafIdAt(b81, p)),
                it == nonZero.end() ? "0" : it->second)
          << "element " << e << " position " << p;
    }
  for (uint32_t e = 0; e < 4; ++e)
    EXPECT_EQ(Value(rows, Role::FindReferenceSettings, e, 0x58C00051), e == 0 ? "0" : "1") << e;
  EXPECT_EQ(Value(rows, Role::RootBlock, 0, 0x58C00037), "0");
}

// Apart from the listed exceptions, every element of a role carries the same values.
TEST(TablesFourElement, ElementsDifferOnlyWhereListed) {
  struct Case {
    const ClassTable* table;
    std::set<std::pair<Role, uint16_t>> exceptions;  // role, position
  };
  const Case cases[] = {
      {&Version5Table_178A75BF,
       {{Role::SubObjectBlock81, 22}, {Role::SubObjectBlock81, 51}, {Role::SubObjectBlock81, 52}}},
      {&Version5Table_DC0987F5, {{Role::FindReferenceSettings, 10}}},
  };
  for (const Case& c : cases) {
    const std::vector<Row> rows = RowsOf(*c.table);
    // Gathers the distinct texts at each role and position over the elements, so a set with more
    // than one entry means that elements differ there. Blocks with a single element can never have
    // more than one.
    std::map<std::pair<Role, uint16_t>, std::set<std::string>> values;
    for (const Row& r : rows)
      if (!r.name) values[{r.role, r.position}].insert(r.value());
    // The comparison works both ways: a difference that is not listed fails, and so does a listed
    // position whose elements turn out equal.
    for (const auto& [key, texts] : values)
      EXPECT_EQ(texts.size() > 1, c.exceptions.count(key) == 1)
          << RoleName(key.first) << " position " << key.second;
  }
}

// ---------------------------------------------------------------- the cleared tables

TEST(TablesCleared, NonZeroRowsAreTheListedSixty) {
  const std::map<std::pair<Role, uint16_t>, std::string> nonZero = {
      {{Role::RootBlock, 51}, "1"},          {{Role::RootBlock, 52}, "5"},
      {{Role::RootBlock, 54}, "1"},          {{Role::SubObjectBlock31, 3}, "2"},
      {{Role::SubObjectBlock31, 6}, "1"},    {{Role::SubObjectBlock31, 8}, "10"},
      {{Role::SubObjectBlock31, 10}, "1"},   {{Role::SubObjectBlock81, 19}, "1"},
      {{Role::SubObjectBlock81, 22}, "2"},   {{Role::SubObjectBlock81, 25}, "1"},
      {{Role::SubObjectBlock81, 31}, "1"},   {{Role::SubObjectBlock81, 34}, "2"},
      {{Role::SubObjectBlock81, 76}, "100"}, {{Role::SubObjectBlock81, 78}, "1000"},
      {{Role::SubObjectBlock81, 79}, "100"}, {{Role::SubObjectBlock81, 80}, "1"},
      {{Role::SubObjectBlock81, 81}, "2"},
  };
  struct Case {
    const ClassTable* table;
    // The expected text at RootBlock position 53, the one value in which the three tables part. It
    // is kept out of the shared map and put in by the loop.
    const char* value53;
  };
  for (const Case& c : {Case{&Version5Table_6A50E97E, "1"}, Case{&Version5Table_D2CBE151, "2"},
                        Case{&Version5Table_E4FB42BC, "3"}}) {
    size_t nonZeroRows = 0;
    for (const Row& r : RowsOf(*c.table)) {
      SCOPED_TRACE(std::string(RoleName(r.role)) + " element " + std::to_string(r.element) + " position " +
                   std::to_string(r.position));
      const auto it = nonZero.find({r.role, r.position});
      // Rows without an entry must hold "0", the 224 positions of FindReferenceSettings included.
      // Cleared tables have no name row, so none has to be skipped here.
      std::string expected = it == nonZero.end() ? "0" : it->second;
      if (r.role == Role::RootBlock && r.position == 53) expected = c.value53;
      EXPECT_EQ(r.value(), expected);
      nonZeroRows += r.value() != "0";
    }
    // Four root rows (51 to 54), 4 positions of SubObjectBlock31 and 10 of SubObjectBlock81 on
    // four elements each: 4 + 16 + 40 = 60.
    EXPECT_EQ(nonZeroRows, 60u);
  }
  const std::vector<Row> rows = RowsOf(Version5Table_6A50E97E);
  // The same id is a leaf of two roles with different values, so this also shows that a lookup
  // must go by role as well as by id.
  EXPECT_EQ(Value(rows, Role::RootBlock, 0, 0x58C00052), "1");
  for (uint32_t e = 0; e < 4; ++e) EXPECT_EQ(Value(rows, Role::SubObjectBlock31, e, 0x58C00052), "2");
}

// The three cleared tables differ only in row 53's value and in the reference
// of every element row.
TEST(TablesCleared, ClassesDifferOnlyInRow53AndTheirReferences) {
  const std::vector<Row> a = RowsOf(Version5Table_6A50E97E);
  for (const ClassTable* other : {&Version5Table_D2CBE151, &Version5Table_E4FB42BC}) {
    const std::vector<Row> b = RowsOf(*other);
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
      SCOPED_TRACE("row " + std::to_string(i + 1));
      ASSERT_EQ(a[i].records.size(), b[i].records.size());
      for (size_t k = 0; k < a[i].records.size(); ++k) {
        // The first record is a reference only on a path of three. In a root row record 0 is the
        // leaf, whose id must agree between the classes.
        const bool reference = a[i].records.size() == 3 && k == 0;
        if (!reference) {
          EXPECT_EQ(Hex(a[i].records[k].id), Hex(b[i].records[k].id));
        }
        EXPECT_EQ(a[i].records[k].kind, b[i].records[k].kind);
        // Index 52 is row 53, which is RootBlock position 53 because no name row comes first. That
        // row has a single record, so its value is the one text left out here and required to
        // differ below.
        if (i != 52) {
          EXPECT_EQ(a[i].records[k].text, b[i].records[k].text);
        }
      }
      if (i == 52) {
        EXPECT_NE(a[i].value(), b[i].value());
      }
    }
  }
  // Row numbers of the blocks: element e of SubObjectBlock31 starts at 70 + 31e,
  // of SubObjectBlock81 at 194 + 81e, of FindReferenceSettings at 518 + 224e.
  for (uint32_t e = 0; e < 4; ++e) {
    // The offsets are zero-based sums of the blocks before: 69 root rows, then 69 + 4 * 31 = 193,
    // then 193 + 4 * 81 = 517. A change in any leaf list moves the blocks after it.
    EXPECT_EQ(Hex(a[69 + 31 * e].leaf()), Hex(0x58C00050));
    EXPECT_EQ(a[69 + 31 * e].records[1].text, std::to_string(e));
    EXPECT_EQ(Hex(a[193 + 81 * e].leaf()), Hex(0x68C00300));
    EXPECT_EQ(Hex(a[517 + 224 * e].leaf()), Hex(0x68C00048));
    EXPECT_EQ(a[517 + 224 * e].records[1].text, std::to_string(e));
  }
}

// ---------------------------------------------------------------- the engine on its own

// A two-element and an eight-element table come out in the general order:
// 79 + 351 N rows, index texts "0" to N-1, SynchronizationSettings on "0" only.
TEST(TablesEngine, FullTablesOfOtherElementCounts) {
  // Each role is filled by one run with a single token. The count follows leaf positions, not
  // attribute numbers, so 69 leaves from 0x58C0001E carry on across the jump from 0x53 to 0x59.
  static constexpr ValueRun root[] = {{0x58C0001E, 69, "7"}};
  static constexpr ValueRun b31[] = {{0x58C00050, 31, "1"}};
  static constexpr ValueRun b81[] = {{0x68C00300, 81, "2"}};
  static constexpr ValueRun frs[] = {{0x68C00048, 224, "3"}};
  static constexpr ValueRun b15[] = {{0x58C0001C, 15, "4"}};
  static constexpr ValueRun sync[] = {{0x58C00010, 9, "5"}};
  // Replaces the text on element 7 at position 224, the last leaf of FindReferenceSettings, and so
  // has a target only in the table of eight elements.
  static constexpr ValueOverride last[] = {{7, 224, "-1"}};
  for (uint32_t n : {1u, 2u, 8u}) {
    const ClassTable table = {
        TableForm::Full,
        &ReferenceLayoutB,
        n,
        7,
        {Values(root), Values(b31), Values(b81), Values(frs, last), Values(b15), Values(sync)}};
    // For one and two elements the table is refused, yet it is still generated below: the
    // exception matches no row there, so the count and order hold regardless.
    ASSERT_EQ(IsWellFormed(table), n == 8) << "an exception for element 7 needs eight elements";
    const std::vector<Row> rows = RowsOf(table);
    ASSERT_EQ(rows.size(), 79 + 351 * n);
    EXPECT_EQ(RowCount(table), 79 + 351 * n);
    std::set<std::string> indices;
    for (const Row& r : rows)
      if (r.records.size() == 3) indices.insert(r.records[1].text);
    EXPECT_EQ(indices.size(), n);
    // The set sorts as text, which agrees with numeric order only for single digits. An element
    // count above 10 would put "9" after "10" and break this check.
    EXPECT_EQ(*indices.rbegin(), std::to_string(n - 1));
    // Row 71 (from 1 at the name row) is the first element row; row 102 the
    // first leaf of element 1 of SubObjectBlock31.
    EXPECT_EQ(Hex(rows[70].records[0].id), Hex(0x20C00013));
    EXPECT_EQ(rows[70].records[1].text, "0");
    // Row index 101 is 70 + 31, the start of element 1. With one element that row already belongs
    // to SubObjectBlock81 and carries index "0".
    if (n > 1) {
      EXPECT_EQ(rows[101].records[1].text, "1");
    }
    EXPECT_EQ(rows.back().records[1].text, "0");
    EXPECT_EQ(Hex(rows.back().records[0].id), Hex(0x20C0001C));
    // The rows of FindReferenceSettings end after 70 + (31 + 81 + 224) * 8 = 2758 rows, so index
    // 2757 is position 224 on element 7, where the exception replaces the "3".
    if (n == 8) {
      EXPECT_EQ(rows[70 + 336 * 8 - 1].value(), "-1");
    }
  }
}

TEST(TablesEngine, TokensRepeatAcrossTheirRunAndSeparatorsDoNotCount) {
  // Commas, semicolons and blanks all separate tokens, and several in a row make no empty token.
  // The first text gives three tokens for six leaves, the second two for four. The counts 6 + 4 +
  // 59 fill the 69 root leaves, so each run starts at its proper leaf.
  static constexpr ValueRun root[] = {
      {0x58C0001E, 6, "1, 2;3"},        // repeated twice
      {0x58C00024, 4, " 4 ;; 5 ,"},     // separators around and doubled
      {0x58C00028, 59, "-2147483648"},  // one long token over many leaves
  };
  const ClassTable table = {TableForm::Cleared, &ReferenceLayoutA, 1, 0, {Values(root), {}, {}, {}, {}, {}}};
  EXPECT_FALSE(IsWellFormed(table)) << "roles without values";
  RowGenerator rows(table);
  std::vector<std::string> values;
  // Stops after 6 + 4 + 2 rows, well inside RootBlock, because the roles after it have no values
  // to generate from. The count is tested before Next(), so the generator is not advanced a
  // thirteenth time.
  for (int i = 0; i < 12 && rows.Next(); ++i) values.push_back(rows.valueText());
  EXPECT_EQ(values, (std::vector<std::string>{"1", "2", "3", "1", "2", "3", "4", "5", "4", "5", "-2147483648",
                                              "-2147483648"}));
}

// The compile-time check refuses runs that miss their leaf, miscount their
// role, or do not repeat a whole number of times, and exceptions out of range.
TEST(TablesEngine, IsWellFormedRefusesMisalignedData) {
  // The sound pattern: 54 + 15 = 69 leaves, the second run starting at position 55, which is 0x59,
  // and two tokens repeating 27 times. Each variant breaks one rule: 54 + 14 leaves one short,
  // 0x54 is not the leaf at position 55, and five tokens do not divide 54.
  static constexpr ValueRun good[] = {{0x58C0001E, 54, "1 0"}, {0x58C00059, 15, "0"}};
  static constexpr ValueRun shortRun[] = {{0x58C0001E, 54, "1 0"}, {0x58C00059, 14, "0"}};
  static constexpr ValueRun wrongLeaf[] = {{0x58C0001E, 54, "1 0"}, {0x58C00054, 15, "0"}};
  static constexpr ValueRun partial[] = {{0x58C0001E, 54, "1 0 1 1 1"}, {0x58C00059, 15, "0"}};
  static constexpr ValueRun b31[] = {{0x58C00050, 31, "0"}};
  static constexpr ValueRun b81[] = {{0x68C00300, 81, "0"}};
  static constexpr ValueRun frs[] = {{0x68C00048, 224, "0"}};
  // Element 4 is out of range for a table of four, whose elements are 0 to 3. The exception after
  // it is in range but offers two tokens for its single leaf.
  static constexpr ValueOverride element4[] = {{4, 1, "1"}};
  static constexpr ValueOverride twoTokens[] = {{0, 1, "1 2"}};
  // Builds a table in which only the two passed roles vary. SubObjectBlock81 and
  // FindReferenceSettings stay valid, so a refusal comes from the argument under test. The last
  // two roles may be empty because a cleared table has no rows for them.
  auto cleared = [](RoleValues root, RoleValues sub31) {
    return ClassTable{
        TableForm::Cleared, &ReferenceLayoutA, 4, 0, {root, sub31, Values(b81), Values(frs), {}, {}}};
  };
  // The control case: without it, the refusals below could all stem from a fault in the shared
  // part of the table.
  EXPECT_TRUE(IsWellFormed(cleared(Values(good), Values(b31))));
  EXPECT_FALSE(IsWellFormed(cleared(Values(shortRun), Values(b31))));
  EXPECT_FALSE(IsWellFormed(cleared(Values(wrongLeaf), Values(b31))));
  EXPECT_FALSE(IsWellFormed(cleared(Values(partial), Values(b31))));
  EXPECT_FALSE(IsWellFormed(cleared(Values(good), Values(b31, element4))));
  EXPECT_FALSE(IsWellFormed(cleared(Values(good), Values(b31, twoTokens))));
}

}  // namespace
}  // namespace tables
}  // namespace vestoq
