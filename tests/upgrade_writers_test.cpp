// The version-3, version-4 and version-7 default writers: their rows as data
// (counts, order, first and last rows, the values that differ by element and
// by class), and what they leave on motion objects of the stand-in store.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "sim/host/host.h"
#include "store/schema_ids.h"
#include "tests/store_test_support.h"
#include "tests/upgrade_support.h"
#include "upgrade/default_writers.h"
#include "upgrade/writer_rows.h"

namespace vestoq {
namespace {

using upgrade::WriterRow;
using upgrade::WriterTable;
using upgrade_test::Hex;

// Pairs the rows of one writer, as data, with the function that applies them.
// EveryRowLeavesItsValue runs `apply` on a new object of `motionClass` and takes the values it
// expects from `table`, so both must belong to the same writer.
struct WriterCase {
  const char* name;
  const WriterTable* table;
  void (*apply)(IquvObject*);
  const GUID* motionClass;
  // Written out by hand, because a count taken from the table would agree with itself and a lost
  // or added row would go unnoticed.
  uint32_t rows;
};

// CountsShapeAndOrder pairs this list with its own `expected` list by index, so a new writer goes
// to the same place in both. EveryRowLeavesItsValue picks up a new entry by itself.
const WriterCase kWriters[] = {
    {"Version3_178A75BF", &upgrade::Version3Writer_178A75BF, &ApplyVersion3Defaults_178A75BF,
     &MotionClass_178A75BF, 77},
    {"Version3_3C6D2099", &upgrade::Version3Writer_3C6D2099, &ApplyVersion3Defaults_3C6D2099,
     &MotionClass_3C6D2099, 118},
    {"Version3_6A50E97E", &upgrade::Version3Writer_6A50E97E, &ApplyVersion3Defaults_6A50E97E,
     &MotionClass_6A50E97E, 65},
    {"Version3_D2CBE151", &upgrade::Version3Writer_D2CBE151, &ApplyVersion3Defaults_D2CBE151,
     &MotionClass_D2CBE151, 70},
    {"Version3_E4FB42BC", &upgrade::Version3Writer_E4FB42BC, &ApplyVersion3Defaults_E4FB42BC,
     &MotionClass_E4FB42BC, 68},
    {"Version4_178A75BF", &upgrade::Version4Writer_178A75BF, &ApplyVersion4Defaults_178A75BF,
     &MotionClass_178A75BF, 120},
    {"Version7_178A75BF", &upgrade::Version7Writer_178A75BF, &ApplyVersion7Defaults_178A75BF,
     &MotionClass_178A75BF, 4},
    {"Version7_2CDE2B24", &upgrade::Version7Writer_2CDE2B24, &ApplyVersion7Defaults_2CDE2B24,
     &MotionClass_2CDE2B24, 248},
};

// "ref/element leaf kind value", the reference by its last two hex digits.
std::string Describe(const WriterRow& row) {
  // The text serves as trace label and as expected value. The first row of Version3_178A75BF gives
  // "15/0 5AC00009 2 1": reference 15, element 0, the leaf in eight hex digits, kind 2, value 1.
  // The place must stay in front of the first blank, where MarksAndSingleLeaves cuts it off.
  char text[96];
  std::snprintf(text, sizeof text, "%02X/%s %08X %u %s", static_cast<unsigned>(row.reference() & 0xFF),
                row.elementText(), static_cast<unsigned>(row.leaf()), static_cast<unsigned>(row.kind()),
                row.value());
  return text;
}

// The writer's rows as runs of one reference and element: "15/0*17 15/1*16".
std::string Runs(const WriterTable& table) {
  // Only neighbouring rows join a run, so an element that the writer comes back to appears again.
  // That makes the text show the order of the rows and not just how many each element has.
  std::string text;
  uint32_t i = 0;
  while (i < table.count) {
    // Row i matches itself, so a run holds at least one row and the outer loop moves on each time.
    // An empty table gives an empty text.
    uint32_t j = i;
    while (j < table.count && table.rows[j].reference() == table.rows[i].reference() &&
           std::strcmp(table.rows[j].elementText(), table.rows[i].elementText()) == 0)
      ++j;
    char run[32];
    std::snprintf(run, sizeof run, "%s%02X/%s*%u", text.empty() ? "" : " ",
                  static_cast<unsigned>(table.rows[i].reference() & 0xFF), table.rows[i].elementText(),
                  static_cast<unsigned>(j - i));
    text += run;
    i = j;
  }
  return text;
}

// The rows of one element of one reference, in order.
std::vector<const WriterRow*> RowsOn(const WriterTable& table, uint32_t reference, const char* element) {
  // Collects across separate runs: element 0 of reference 15 in Version3_178A75BF comes in runs of
  // 17, 2 and 1 and gives 20 rows. The pointers lead into the table and hold only as long as its
  // rows do.
  std::vector<const WriterRow*> rows;
  for (uint32_t i = 0; i < table.count; ++i) {
    const WriterRow& row = table.rows[i];
    if (row.reference() == reference && std::strcmp(row.elementText(), element) == 0) rows.push_back(&row);
  }
  return rows;
}

// The value text of the first row of `leaf` on that element; "" when none.
std::string ValueOn(const WriterTable& table, uint32_t reference, const char* element, uint32_t leaf) {
  // The first match decides, so a second row for the same leaf would not show here.
  // EveryRowLeavesItsValue would notice one with a different value.
  for (const WriterRow* row : RowsOn(table, reference, element))
    if (row->leaf() == leaf) return row->value();
  return "";
}

// ---------------------------------------------------------------- rows as data

// Each writer's count, the three-record shape of every row, its first and
// last row, and the order of its rows by reference and element.
TEST(UpgradeWriterRows, CountsShapeAndOrder) {
  struct Expected {
    const char* first;
    const char* last;
    const char* runs;
  };
  // One entry per writer, in the order of kWriters. The run lengths add up to the count there: for
  // the first writer 17 + 3*16 + 4*2 + 4*1 = 77, for the last 8*(1 + 12) + 8*18 = 248.
  const Expected expected[] = {
      {"15/0 5AC00009 2 1", "15/3 68C00095 3 2147483647",
       "15/0*17 15/1*16 15/2*16 15/3*16 15/0*2 15/1*2 15/2*2 15/3*2 15/0*1 15/1*1 15/2*1 15/3*1"},
      {"15/4 5AC00009 2 1", "15/5 68C00095 3 2147483647",
       "15/4*1 14/3*1 1C/1*1 16/2*1 15/0*16 15/1*16 15/2*16 15/3*16 15/4*16 15/5*16 15/0*2 15/1*2 15/2*2 "
       "15/3*2 15/4*2 15/5*2 15/0*1 15/1*1 15/2*1 15/3*1 15/4*1 15/5*1"},
      {"17/1 5AC00009 2 1", "14/3 58C00605 2 0", "17/1*1 14/0*16 14/1*16 14/2*16 14/3*16"},
      {"14/0 58C0008D 2 1", "14/3 58C00605 2 0",
       "14/0*1 14/1*1 14/2*1 14/3*1 14/1*1 14/2*1 14/0*16 14/1*16 14/2*16 14/3*16"},
      {"15/0 58C0008D 2 1", "15/3 58C00605 2 0",
       "15/0*1 15/1*1 15/2*1 15/3*1 15/0*16 15/1*16 15/2*16 15/3*16"},
      {"15/0 58C00123 2 0", "15/3 58C00116 2 6", "15/0*30 15/1*30 15/2*30 15/3*30"},
      {"14/0 68C00012 3 16", "14/3 68C00012 3 16", "14/0*1 14/1*1 14/2*1 14/3*1"},
      {"13/0 68C00012 3 16", "14/7 58C00151 2 2",
       "13/0*1 14/0*12 13/1*1 14/1*12 13/2*1 14/2*12 13/3*1 14/3*12 13/4*1 14/4*12 13/5*1 14/5*12 13/6*1 "
       "14/6*12 13/7*1 14/7*12 14/0*18 14/1*18 14/2*18 14/3*18 14/4*18 14/5*18 14/6*18 14/7*18"},
  };
  // Compares only the lengths of the two lists; that the entries stand in the same order is up to
  // whoever edits them.
  static_assert(sizeof expected / sizeof expected[0] == sizeof kWriters / sizeof kWriters[0]);
  for (size_t w = 0; w < sizeof kWriters / sizeof kWriters[0]; ++w) {
    const WriterCase& c = kWriters[w];
    SCOPED_TRACE(c.name);
    const WriterTable& table = *c.table;
    // Fatal, because the first and last row are read by index further down. It ends the whole
    // test, so the writers after a wrong count are not looked at.
    ASSERT_EQ(table.count, c.rows);
    for (uint32_t i = 0; i < table.count; ++i) {
      // A row is a path of three records: the settings reference on the motion object, the element
      // within its AttrElements list, and the leaf with the value to write.
      const AttributePathRecord* r = table.rows[i].records;
      EXPECT_EQ(r[0].kind, AttributeKind::Reference) << i;
      EXPECT_STREQ(r[0].valueText, "") << i;
      // A range check by number, from AttrSettingsRef13 to AttrSettingsRef1C. Which reference a
      // row really uses is settled by the run text below.
      EXPECT_GE(r[0].attributeId, AttrSettingsRef13) << i;
      EXPECT_LE(r[0].attributeId, AttrSettingsRef1C) << i;
      EXPECT_EQ(r[1].attributeId, AttrElements) << i;
      EXPECT_EQ(r[1].kind, AttributeKind::Element) << i;
      EXPECT_TRUE(r[2].kind == AttributeKind::Integer || r[2].kind == AttributeKind::Float) << i;
    }
    EXPECT_EQ(Describe(table.rows[0]), expected[w].first);
    EXPECT_EQ(Describe(table.rows[table.count - 1]), expected[w].last);
    EXPECT_EQ(Runs(table), expected[w].runs);
  }
}

// The version-3 leaf set, in its order, with the values of each column.
TEST(UpgradeWriterRows, Version3LeafSetByClassAndElement) {
  const uint32_t leaves[16] = {0x68C00300, 0x68C00301, 0x68C00302, 0x68C00303, 0x58C00304, 0x58C00305,
                               0x58C00306, 0x58C00307, 0x58C00308, 0x58C00309, 0x58C00600, 0x68C00601,
                               0x68C00602, 0x68C00603, 0x68C00604, 0x58C00605};
  // The three value lists run parallel to `leaves`. This one, for 178A75BF, differs from `even`
  // only at index 10, where leaf 58C00600 has "1" instead of "0".
  const char* const main[16] = {"0.5", "0", "1", "0.5", "1", "0",   "1", "0",
                                "0",   "1", "1", "0",   "0", "255", "0", "4"};
  // For elements 0 and 2 of 3C6D2099 only; element 4 takes `other` in spite of the name.
  const char* const even[16] = {"0.5", "0", "1", "0.5", "1", "0",   "1", "0",
                                "0",   "1", "0", "0",   "0", "255", "0", "4"};
  // For elements 1, 3, 4 and 5 of 3C6D2099. It differs from `even` at two places: 68C00603 has "0"
  // instead of "255", and 58C00605 has "0" instead of "4".
  const char* const other[16] = {"0.5", "0", "1", "0.5", "1", "0", "1", "0",
                                 "0",   "1", "0", "0",   "0", "0", "0", "0"};
  struct Column {
    const char* name;
    const WriterTable* table;
    uint32_t reference;
    uint32_t elements;
  };
  // The same leaf set hangs under reference 15 or 14 depending on the class, and 3C6D2099 has six
  // elements where the others have four.
  const Column columns[] = {
      {"178A75BF", &upgrade::Version3Writer_178A75BF, AttrSettingsRef15, 4},
      {"3C6D2099", &upgrade::Version3Writer_3C6D2099, AttrSettingsRef15, 6},
      {"6A50E97E", &upgrade::Version3Writer_6A50E97E, AttrSettingsRef14, 4},
      {"D2CBE151", &upgrade::Version3Writer_D2CBE151, AttrSettingsRef14, 4},
      {"E4FB42BC", &upgrade::Version3Writer_E4FB42BC, AttrSettingsRef15, 4},
  };
  for (const Column& c : columns) {
    for (uint32_t e = 0; e < c.elements; ++e) {
      const std::string element = std::to_string(e);
      SCOPED_TRACE(std::string(c.name) + " element " + element);
      // The 16 leaves follow one another in the set's order.
      std::vector<uint32_t> sequence;
      for (const WriterRow* row : RowsOn(*c.table, c.reference, element.c_str())) {
        // The low 16 bits pick out the set, whatever the type in the top byte. Other rows on the
        // element drop out here, such as 68C00095 with 0095, so they may stand before or after the
        // set without disturbing the comparison.
        const uint32_t number = row->leaf() & 0xFFFF;
        if ((number >= 0x300 && number <= 0x309) || (number >= 0x600 && number <= 0x605))
          sequence.push_back(row->leaf());
      }
      // Compares the whole sequence, so a missing, repeated or swapped leaf fails here before the
      // values are looked up one by one.
      ASSERT_EQ(sequence, std::vector<uint32_t>(leaves, leaves + 16));
      for (int i = 0; i < 16; ++i) {
        // The table's address tells the class. The three classes that are neither 178A75BF nor
        // 3C6D2099 have "0" for all 16 leaves.
        const char* want = c.table == &upgrade::Version3Writer_178A75BF ? main[i]
                           : c.table == &upgrade::Version3Writer_3C6D2099
                               ? (e == 0 || e == 2 ? even[i] : other[i])
                               : "0";
        EXPECT_EQ(ValueOn(*c.table, c.reference, element.c_str(), leaves[i]), want) << Hex(leaves[i]);
      }
    }
  }
}

// Every AttrPluginMark row (an I32 flag) carries the Integer kind and "1",
// where each writer puts it; the other single-leaf rows of the version-3
// writers too.
TEST(UpgradeWriterRows, MarksAndSingleLeaves) {
  // Returns the places of the marks in table order, as "15/4 14/3", and checks kind and value on
  // the way. A writer without marks gives an empty text.
  auto marks = [](const WriterTable& table) {
    std::string text;
    for (uint32_t i = 0; i < table.count; ++i) {
      const WriterRow& row = table.rows[i];
      if (row.leaf() != AttrPluginMark) continue;
      EXPECT_EQ(row.kind(), AttributeKind::Integer);
      EXPECT_STREQ(row.value(), "1");
      text += (text.empty() ? "" : " ") + Describe(row).substr(0, Describe(row).find(' '));
    }
    return text;
  };
  EXPECT_EQ(marks(upgrade::Version3Writer_178A75BF), "15/0");
  EXPECT_EQ(marks(upgrade::Version3Writer_3C6D2099), "15/4 14/3 1C/1 16/2");
  EXPECT_EQ(marks(upgrade::Version3Writer_6A50E97E), "17/1");
  EXPECT_EQ(marks(upgrade::Version3Writer_D2CBE151), "14/1 14/2");
  // This writer has no mark row: its 68 rows are four of 58C0008D and four times the 16 leaves.
  EXPECT_EQ(marks(upgrade::Version3Writer_E4FB42BC), "");

  for (const char* e : {"0", "1", "2", "3"}) {
    SCOPED_TRACE(e);
    // A leaf without a row would come back as an empty text, so these comparisons also prove that
    // the row is there on each of the four elements.
    EXPECT_EQ(ValueOn(upgrade::Version3Writer_178A75BF, AttrSettingsRef15, e, 0x58C0008A), "1");
    EXPECT_EQ(ValueOn(upgrade::Version3Writer_178A75BF, AttrSettingsRef15, e, 0x58C0008C), "1");
    EXPECT_EQ(ValueOn(upgrade::Version3Writer_178A75BF, AttrSettingsRef15, e, 0x68C00095), "2147483647");
    EXPECT_EQ(ValueOn(upgrade::Version3Writer_D2CBE151, AttrSettingsRef14, e, 0x58C0008D), "1");
    EXPECT_EQ(ValueOn(upgrade::Version3Writer_E4FB42BC, AttrSettingsRef15, e, 0x58C0008D), "1");
  }
}

// The version-4 leaf set and the two blocks of the version-7 writer of
// 2CDE2B24, leaf by leaf, with their kinds: the four U32 leaves of the first
// block carry the Float kind.
TEST(UpgradeWriterRows, Version4AndVersion7LeafSets) {
  struct Leaf {
    uint32_t leaf;
    // The kind as a plain number: 2 is the Integer kind, 3 the Float kind. It is listed apart from
    // the leaf because the two need not agree: 58C0003C is a U32 leaf with kind 3.
    uint32_t kind;
    const char* value;
  };
  const Leaf version4[30] = {
      {0x58C00123, 2, "0"},     {0x58C00124, 2, "0"},  {0x58C00125, 2, "1"},     {0x58C00126, 2, "0"},
      {0x58C00127, 2, "1"},     {0x58C00128, 2, "0"},  {0x68C00069, 3, "10"},    {0x68C000C8, 3, "0"},
      {0x68C00101, 3, "32767"}, {0x68C00102, 3, "10"}, {0x58C00103, 2, "2"},     {0x58C00104, 2, "1"},
      {0x68C00105, 3, "5"},     {0x68C00106, 3, "0"},  {0x68C00107, 3, "32767"}, {0x68C00108, 3, "5"},
      {0x58C00109, 2, "1"},     {0x58C0010A, 2, "2"},  {0x68C0010B, 3, "0"},     {0x68C0010C, 3, "-10"},
      {0x68C0010D, 3, "0"},     {0x68C0010E, 3, "0"},  {0x58C0010F, 2, "1"},     {0x58C00110, 2, "6"},
      {0x68C00111, 3, "0"},     {0x68C00112, 3, "0"},  {0x68C00113, 3, "10"},    {0x68C00114, 3, "0"},
      {0x58C00115, 2, "1"},     {0x58C00116, 2, "6"},
  };
  const Leaf first[12] = {
      {0x68C00038, 3, "200"},  {0x68C00039, 3, "1"},   {0x68C0003A, 3, "8000"}, {0x68C0003B, 3, "200"},
      {0x58C0003C, 3, "1"},    {0x58C000EA, 3, "6"},   {0x68C0003D, 3, "200"},  {0x68C0003E, 3, "1"},
      {0x68C0003F, 3, "8000"}, {0x68C00040, 3, "200"}, {0x58C00041, 3, "1"},    {0x58C000FE, 3, "6"},
  };
  const Leaf second[18] = {
      {0x58C00122, 2, "0"},    {0x58C00141, 2, "0"},   {0x58C00142, 2, "1"},   {0x58C00143, 2, "0"},
      {0x58C00144, 2, "1"},    {0x58C00145, 2, "2"},   {0x68C00146, 3, "200"}, {0x68C00147, 3, "1"},
      {0x68C00148, 3, "8000"}, {0x68C00149, 3, "200"}, {0x58C0014A, 2, "1"},   {0x58C0014B, 2, "6"},
      {0x58C0014C, 2, "0"},    {0x58C0014D, 2, "0"},   {0x58C0014E, 2, "1"},   {0x58C0014F, 2, "0"},
      {0x58C00150, 2, "1"},    {0x58C00151, 2, "2"},
  };
  // Checks n rows starting at `from`. A list that is too short ends only this call, before
  // anything is read past its end, and the test goes on with the next element.
  auto expectLeaves = [](const std::vector<const WriterRow*>& rows, size_t from, const Leaf* leaves,
                         size_t n) {
    ASSERT_GE(rows.size(), from + n);
    for (size_t i = 0; i < n; ++i) {
      SCOPED_TRACE(Hex(leaves[i].leaf));
      EXPECT_EQ(rows[from + i]->leaf(), leaves[i].leaf);
      EXPECT_EQ(rows[from + i]->kind(), leaves[i].kind);
      EXPECT_STREQ(rows[from + i]->value(), leaves[i].value);
    }
  };
  for (const char* e : {"0", "1", "2", "3"}) {
    SCOPED_TRACE(std::string("version 4 element ") + e);
    const auto rows = RowsOn(upgrade::Version4Writer_178A75BF, AttrSettingsRef15, e);
    EXPECT_EQ(rows.size(), 30u);
    expectLeaves(rows, 0, version4, 30);
  }
  for (const char* e : {"0", "1", "2", "3", "4", "5", "6", "7"}) {
    SCOPED_TRACE(std::string("version 7 element ") + e);
    const auto rows = RowsOn(upgrade::Version7Writer_2CDE2B24, AttrSettingsRef14, e);
    EXPECT_EQ(rows.size(), 30u);
    expectLeaves(rows, 0, first, 12);
    // The writer sets the first block for all elements before it starts on the second. RowsOn
    // brings both runs of an element together, so the second block begins at index 12.
    expectLeaves(rows, 12, second, 18);
    EXPECT_EQ(ValueOn(upgrade::Version7Writer_2CDE2B24, AttrSettingsRef13, e, 0x68C00012), "16");
  }
}

// ---------------------------------------------------------------- rows in the store

class UpgradeWriterApply : public testing::StoreTest {};

// On a motion object of its class, every row of a writer is one write, and
// its leaf holds the row's value afterwards, on the element the row names.
TEST_F(UpgradeWriterApply, EveryRowLeavesItsValue) {
  for (const WriterCase& c : kWriters) {
    SCOPED_TRACE(c.name);
    Reset();
    const GUID motion = host().Create(*c.motionClass);
    c.apply(host().Object(motion));
    // One write for each row, counted in the log; Reset has emptied the store, so nothing from the
    // previous writer is mixed in.
    EXPECT_EQ(upgrade_test::TextWrites(host()), c.table->count);
    for (uint32_t i = 0; i < c.table->count; ++i) {
      const WriterRow& row = c.table->rows[i];
      SCOPED_TRACE(Describe(row));
      // Follows the row's reference and element text through the store's own records,
      // independently of the writer. A zero GUID means the path leads nowhere, and the test stops
      // before reading from it.
      const GUID element = upgrade_test::TargetOf(host(), motion, row);
      ASSERT_FALSE(element == GUID{});
      // Read after all rows have run, so a row overwritten by a later one with another value
      // fails. The expected type follows the leaf and not the row's kind: 58C0003C with kind 3 and
      // text "1" must hold the integer 1.
      EXPECT_TRUE(host().Get(element, row.leaf()) == upgrade_test::ValueOfText(row.leaf(), row.value()));
    }
    // Nothing is committed by a writer.
    EXPECT_EQ(host().CountCalls("IquvObject::Commit") + host().CountCalls("IquvConfiguration::Commit"), 0u);
    ExpectClean(c.name);
  }
}

// Values checked by hand on the store: the per-element differences of the
// 3C6D2099 writer, and the version-7 U32 leaves written from Float rows.
TEST_F(UpgradeWriterApply, ValuesByElementOnTheStore) {
  const GUID six = host().Create(MotionClass_3C6D2099);
  ApplyVersion3Defaults_3C6D2099(host().Object(six));
  const std::vector<GUID> elements =
      host().References(host().Reference(six, AttrSettingsRef15), AttrElements);
  ASSERT_EQ(elements.size(), 6u);
  for (size_t e = 0; e < 6; ++e) {
    SCOPED_TRACE(e);
    const bool even = e == 0 || e == 2;
    EXPECT_EQ(host().Get(elements[e], 0x58C00600), sim::Value(uint32_t{0}));
    EXPECT_EQ(host().F64(elements[e], 0x68C00603), even ? 255.0 : 0.0);
    EXPECT_EQ(host().U32(elements[e], 0x58C00605), even ? 4u : 0u);
    EXPECT_EQ(host().F64(elements[e], 0x68C00300), 0.5);
    // Of the writer's four marks only 15/4 lies in this block; the others go to elements under
    // references 14, 1C and 16.
    EXPECT_EQ(host().U32(elements[e], AttrPluginMark), e == 4 ? 1u : 0u);
  }

  const GUID eight = host().Create(MotionClass_2CDE2B24);
  ApplyVersion7Defaults_2CDE2B24(host().Object(eight));
  for (const GUID& element : host().References(host().Reference(eight, AttrSettingsRef14), AttrElements)) {
    EXPECT_EQ(host().Get(element, 0x58C0003C), sim::Value(uint32_t{1}));
    EXPECT_EQ(host().Get(element, 0x58C000EA), sim::Value(uint32_t{6}));
    EXPECT_EQ(host().Get(element, 0x58C00041), sim::Value(uint32_t{1}));
    EXPECT_EQ(host().Get(element, 0x58C000FE), sim::Value(uint32_t{6}));
    EXPECT_EQ(host().F64(element, 0x68C0003A), 8000.0);
  }
  for (const GUID& element : host().References(host().Reference(eight, AttrSettingsRef13), AttrElements))
    EXPECT_EQ(host().F64(element, 0x68C00012), 16.0);
}

// Missing elements cost only their own rows: a 178A75BF object whose
// SubObjectBlock81 holds three elements, and a 2CDE2B24 object whose holds
// four, where the SubObjectBlock31 rows of elements 4 to 7 still apply.
TEST_F(UpgradeWriterApply, MissingElementsLoseOnlyTheirRows) {
  const GUID four = host().Create(MotionClass_178A75BF);
  const GUID block81 = host().Reference(four, AttrSettingsRef15);
  std::vector<GUID> elements = host().References(block81, AttrElements);
  // Kept before the list is cut, so that the test can still read the object that no longer belongs
  // to the block and see that it was left alone.
  const GUID dropped = elements[3];
  elements.resize(3);
  host().Set(block81, AttrElements, elements);
  ApplyVersion3Defaults_178A75BF(host().Object(four));
  // Element 3 has 16 + 2 + 1 = 19 of the 77 rows, which leaves 58 writes.
  EXPECT_EQ(upgrade_test::TextWrites(host()), 77u - 19u);
  EXPECT_EQ(host().F64(elements[2], 0x68C00095), 2147483647.0);
  // The element's rows would have set 0.5 here and 4 on the next leaf; zero shows that they did
  // not reach it.
  EXPECT_EQ(host().F64(dropped, 0x68C00300), 0.0);
  EXPECT_EQ(host().U32(dropped, 0x58C00605), 0u);

  // TextWrites counts over the whole log, so the 58 writes above must go before the next count.
  host().ClearLog();
  const GUID eight = host().Create(MotionClass_2CDE2B24);
  const GUID eightBlock81 = host().Reference(eight, AttrSettingsRef14);
  std::vector<GUID> eightElements = host().References(eightBlock81, AttrElements);
  eightElements.resize(4);
  host().Set(eightBlock81, AttrElements, eightElements);
  ApplyVersion7Defaults_2CDE2B24(host().Object(eight));
  // Elements 4 to 7 lose 12 + 18 rows each, so 248 - 120 = 128 writes remain: 4*30 on the kept
  // elements and 8 under reference 13.
  EXPECT_EQ(upgrade_test::TextWrites(host()), 248u - 4u * 30u);
  // The last leaf of the second block on the last element kept, so the writer got through to the
  // end of its rows.
  EXPECT_EQ(host().U32(eightElements[3], 0x58C00151), 2u);
  const std::vector<GUID> block31 =
      host().References(host().Reference(eight, AttrSettingsRef13), AttrElements);
  ASSERT_EQ(block31.size(), 8u);
  EXPECT_EQ(host().F64(block31[7], 0x68C00012), 16.0);

  // An unset settings reference: its rows set nothing, the others apply.
  host().ClearLog();
  const GUID cleared = host().Create(MotionClass_6A50E97E);
  // Only one of the 65 rows of this writer, the mark at 17/1, goes through this reference, so 64
  // writes remain.
  host().Set(cleared, AttrSettingsRef17, GUID{});
  ApplyVersion3Defaults_6A50E97E(host().Object(cleared));
  EXPECT_EQ(upgrade_test::TextWrites(host()), 64u);
}

}  // namespace
}  // namespace vestoq
