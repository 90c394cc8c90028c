// The board type mapping against the published board type table, for every
// code 0 to 66 and all bits set, and the settings link rows of each motion class.
#include <gtest/gtest.h>

#include <cstdio>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "discovery/board_types.h"

namespace vestoq {
namespace {

// Only Data1 goes into the text, so classes that differ in later fields look alike here; GuidText
// covers the rest. A null pointer becomes "none", the same word the expected tables use, so a
// missing class is compared as text and never dereferenced.
std::string Hex8(const GUID* id) {
  if (id == nullptr) return "none";
  char text[16];
  std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(id->Data1));
  return text;
}

// The board type table as published: code, board class, motion class (first
// eight hex digits). Every code not listed has neither class.
struct ExpectedCode {
  // Key of the lookup map that the tests build; a second row with the same code would silently
  // replace the first.
  uint32_t code;
  const char* boardClass;
  const char* motionClass;
};
// Codes 61 to 64 repeat the board classes of 28, 27, 32 and 25. Some codes, such as 6 and 51, have
// a motion class but no board class; no row has it the other way round.
constexpr ExpectedCode kBoardTypeTable[] = {
    {0, "none", "E4FB42BC"},      {1, "none", "6A50E97E"},      {2, "none", "D2CBE151"},
    {3, "AB745077", "E4FB42BC"},  {4, "A4B6482F", "6A50E97E"},  {5, "1DED31C0", "D2CBE151"},
    {6, "none", "E4FB42BC"},      {7, "B887567C", "E4FB42BC"},  {8, "DE423C12", "6A50E97E"},
    {9, "BE4063D2", "D2CBE151"},  {11, "046B7DD4", "E4FB42BC"}, {12, "C3C25ACB", "6A50E97E"},
    {13, "3A93790A", "D2CBE151"}, {14, "none", "E4FB42BC"},     {17, "075BE6E9", "E4FB42BC"},
    {18, "3085C2A6", "6A50E97E"}, {19, "F664D35E", "D2CBE151"}, {20, "F2A14D5A", "6A50E97E"},
    {21, "08538C48", "D2CBE151"}, {22, "none", "6A50E97E"},     {23, "none", "D2CBE151"},
    {25, "0C531F88", "DC0987F5"}, {27, "92F53003", "178A75BF"}, {28, "195CABDE", "178A75BF"},
    {29, "F5647C9C", "D2CBE151"}, {30, "6F727EF2", "6A50E97E"}, {31, "62B4BAE1", "178A75BF"},
    {32, "203920E5", "DC0987F5"}, {34, "AD3D4F35", "2CDE2B24"}, {35, "FA4CBE1D", "2CDE2B24"},
    {36, "AF4010A2", "178A75BF"}, {37, "DF026FA6", "178A75BF"}, {41, "7AEF58D4", "178A75BF"},
    {51, "none", "178A75BF"},     {61, "195CABDE", "178A75BF"}, {62, "92F53003", "178A75BF"},
    {63, "203920E5", "DC0987F5"}, {64, "0C531F88", "DC0987F5"},
};

// Walks the codes rather than the table rows, so a code missing from the table is tested too: 10
// has no row, and both lookups must then give null.
TEST(BoardTypeMapping, EveryCodeGivesThePublishedClasses) {
  std::map<uint32_t, ExpectedCode> expected;
  for (const ExpectedCode& row : kBoardTypeTable) expected[row.code] = row;

  // A set, so a code added twice, as 65 is by the loop and again below, is still checked once.
  std::set<uint32_t> codes;
  for (uint32_t code = 0; code <= 66; ++code) codes.insert(code);
  codes.insert(0xFFFFFFFFu);
  codes.insert(65);

  for (uint32_t code : codes) {
    auto it = expected.find(code);
    std::string board = it == expected.end() ? "none" : it->second.boardClass;
    std::string motion = it == expected.end() ? "none" : it->second.motionClass;
    EXPECT_EQ(Hex8(BoardClassForBoardType(code)), board) << "code " << code;
    EXPECT_EQ(Hex8(MotionClassForBoardType(code)), motion) << "code " << code;
  }
}

// Needs no expected table, so it holds the two mappings to each other even when rows change. The
// converse is not required: code 6 has a motion class and no board class.
TEST(BoardTypeMapping, EveryCodeWithABoardClassHasAMotionClass) {
  for (uint32_t code = 0; code <= 66; ++code) {
    if (BoardClassForBoardType(code) != nullptr) {
      EXPECT_NE(MotionClassForBoardType(code), nullptr) << "code " << code;
    }
  }
}

// Every class by its short name with its whole GUID, written out as text
// apart from the constants of store/schema_ids.h.
struct NamedClass {
  // The lookup key for GuidOf; it must be spelled exactly like the class columns of
  // kBoardTypeTable, in upper case.
  const char* shortName;
  const char* guid;
};
// Searched by short name, so the order is free. D6D2A7C3 and E181619B belong to no code in
// kBoardTypeTable; they are here for the legacy table test.
constexpr NamedClass kBoardClassGuids[] = {
    {"AB745077", "{AB745077-A95A-4A18-88BE-9D578AB1CFE2}"},
    {"A4B6482F", "{A4B6482F-09B4-4AB7-B339-7C007649C57D}"},
    {"1DED31C0", "{1DED31C0-8034-4C6C-BB39-35F5EF49F198}"},
    {"B887567C", "{B887567C-52A1-4B7F-8F9E-B0D730274122}"},
    {"DE423C12", "{DE423C12-2A11-492B-8870-AF00BD0CF351}"},
    {"BE4063D2", "{BE4063D2-E5CE-405D-8468-33A0036DA40F}"},
    {"046B7DD4", "{046B7DD4-86D9-405E-BABE-62F89BBBC53D}"},
    {"C3C25ACB", "{C3C25ACB-86E7-435E-A56D-5627CB78362D}"},
    {"3A93790A", "{3A93790A-9F84-475B-A09E-4B66153A80DE}"},
    {"075BE6E9", "{075BE6E9-F5CC-4216-80FF-BDD422432E48}"},
    {"3085C2A6", "{3085C2A6-F96F-439C-8D6A-1142B156EB08}"},
    {"F664D35E", "{F664D35E-C43B-465C-BA71-A9849D7B1FC6}"},
    {"F2A14D5A", "{F2A14D5A-9922-4434-9793-FA23B6F43103}"},
    {"08538C48", "{08538C48-74FA-48CE-BE63-D811DAE05847}"},
    {"0C531F88", "{0C531F88-5985-43E8-8104-CD3256351969}"},
    {"92F53003", "{92F53003-1E88-448D-9D44-257292A5E625}"},
    {"195CABDE", "{195CABDE-0CD9-4350-ADB4-A945B2AF4FBA}"},
    {"F5647C9C", "{F5647C9C-9419-4170-A496-FF2664FEC234}"},
    {"6F727EF2", "{6F727EF2-C1DE-4BC8-8B67-5DAD19D274BF}"},
    {"62B4BAE1", "{62B4BAE1-9F3B-402A-86DE-E09F6A36461F}"},
    {"203920E5", "{203920E5-F99F-4FD9-9C7B-27E4B313B975}"},
    {"AD3D4F35", "{AD3D4F35-82AE-4BA1-9C5B-F2FECBA93B2F}"},
    {"FA4CBE1D", "{FA4CBE1D-BD9A-4767-8AD5-DADFB8030E45}"},
    {"AF4010A2", "{AF4010A2-E3BB-4C6B-989F-E49637F390B4}"},
    {"DF026FA6", "{DF026FA6-10D0-4EED-832C-3C8BED096ABD}"},
    {"7AEF58D4", "{7AEF58D4-B5EC-49C0-8AD6-6ED77D5BAF68}"},
    {"D6D2A7C3", "{D6D2A7C3-A373-4DC6-A15F-0E73FB52AD75}"},
    {"E181619B", "{E181619B-9BC7-4D99-9E9A-358899EBB909}"},
};
// In the order in which the motion-class test compares them.
constexpr NamedClass kMotionClassGuids[] = {
    {"178A75BF", "{178A75BF-C7BA-488A-965D-D03F883E79B1}"},
    {"DC0987F5", "{DC0987F5-4268-43DA-96DC-9CC78D9D38EE}"},
    {"2CDE2B24", "{2CDE2B24-AF49-49B7-BCCE-07BDBFF9CADF}"},
    {"FE7FC4BB", "{FE7FC4BB-5184-4518-9CB4-CEBBEFA674DF}"},
    {"3C6D2099", "{3C6D2099-7D01-447D-9936-4A74032BE7D1}"},
    {"D2CBE151", "{D2CBE151-1D8E-40DE-AC78-CB335F9E1FB0}"},
    {"6A50E97E", "{6A50E97E-BD5A-4C5B-993F-BA1C954D1AB0}"},
    {"E4FB42BC", "{E4FB42BC-A157-4637-AE07-334D657D9F38}"},
};
// Kept apart from the board classes because no code maps to it; it is compared directly with
// BoardBaseClass.
constexpr const char* kBoardBaseClassGuid = "{0D195B04-376F-416B-82B3-58E4C8A5FC5F}";

// The GUID in registry form, "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".
std::string GuidText(const GUID* id) {
  if (id == nullptr) return "none";
  // The text is 38 characters, 32 digits, four hyphens and two braces, so 39 bytes with the
  // terminator.
  char text[40];
  // Data4 is printed byte by byte: its first two bytes form the fourth group and the other six the
  // last. The bytes 81 04 CD 32 56 35 19 69 come out as "8104-CD3256351969".
  std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                static_cast<unsigned>(id->Data1), id->Data2, id->Data3, id->Data4[0], id->Data4[1],
                id->Data4[2], id->Data4[3], id->Data4[4], id->Data4[5], id->Data4[6], id->Data4[7]);
  return text;
}

// Taking the array by reference deduces N, so one function searches both class tables over their
// real length.
template <size_t N>
std::string GuidOf(const NamedClass (&table)[N], const std::string& shortName) {
  // Passed through unchanged to match what GuidText gives for a null pointer.
  if (shortName == "none") return "none";
  for (const NamedClass& entry : table) {
    if (shortName == entry.shortName) return entry.guid;
  }
  // Records the failure without leaving the function; the fatal ASSERT macros cannot be used here
  // because the function returns a value.
  ADD_FAILURE() << "no class " << shortName << " in the test's own table";
  return "";
}

// Catches a wrong digit after the first eight, which the Hex8 comparison cannot see. The expected
// text takes two steps: code 25 gives "0C531F88", which GuidOf turns into the whole GUID.
TEST(BoardTypeMapping, EveryCodeGivesTheWholeGuidsOfItsClasses) {
  std::map<uint32_t, ExpectedCode> expected;
  for (const ExpectedCode& row : kBoardTypeTable) expected[row.code] = row;
  std::vector<uint32_t> codes;
  for (uint32_t code = 0; code <= 66; ++code) codes.push_back(code);
  codes.push_back(0xFFFFFFFFu);
  for (uint32_t code : codes) {
    auto it = expected.find(code);
    const std::string board = it == expected.end() ? "none" : it->second.boardClass;
    const std::string motion = it == expected.end() ? "none" : it->second.motionClass;
    EXPECT_EQ(GuidText(BoardClassForBoardType(code)), GuidOf(kBoardClassGuids, board)) << "code " << code;
    EXPECT_EQ(GuidText(MotionClassForBoardType(code)), GuidOf(kMotionClassGuids, motion)) << "code " << code;
  }
}

TEST(BoardTypeMapping, WholeGuidsOfTheClassTables) {
  // Must stop the test on a mismatch, since the loop below indexes kMotionClassGuids by positions
  // of MotionClassTable.
  ASSERT_EQ(MotionClassCount, std::size(kMotionClassGuids));
  for (size_t i = 0; i < MotionClassCount; ++i) {
    EXPECT_EQ(GuidText(MotionClassTable[i]), kMotionClassGuids[i].guid) << "position " << i + 1;
  }
  // Names in table order; the whole GUIDs come from kBoardClassGuids, so each name needs an entry
  // there.
  const char* legacy[] = {"195CABDE", "62B4BAE1", "92F53003", "D6D2A7C3", "E181619B", "203920E5",
                          "0C531F88", "AD3D4F35", "FA4CBE1D", "DF026FA6", "AF4010A2"};
  ASSERT_EQ(LegacyBoardClassCount, std::size(legacy));
  for (size_t i = 0; i < LegacyBoardClassCount; ++i) {
    EXPECT_EQ(GuidText(LegacyBoardClassTable[i]), GuidOf(kBoardClassGuids, legacy[i]))
        << "position " << i + 1;
  }
  EXPECT_EQ(GuidText(&BoardBaseClass), kBoardBaseClassGuid);
  // The rows of the settings links name the motion classes whole as well.
  for (size_t i = 0; i < SettingsLinkRowCount; ++i) {
    // Relies on the link rows standing in the same order as the motion classes; reordering one
    // table alone fails here.
    EXPECT_EQ(GuidText(SettingsLinkTable[i].motionClass), kMotionClassGuids[i].guid) << "row " << i + 1;
  }
}

TEST(BoardTypeMapping, FullGuidsOfTheSharedBoardClasses) {
  // The four classes that serve two codes each: one class, not two equal ones.
  const GUID shared = {0x0C531F88, 0x5985, 0x43E8, {0x81, 0x04, 0xCD, 0x32, 0x56, 0x35, 0x19, 0x69}};
  // Compared by value with a GUID spelled out here, field by field, independent of the text tables
  // above.
  EXPECT_TRUE(SameGuid(*BoardClassForBoardType(25), shared));
  EXPECT_TRUE(SameGuid(*BoardClassForBoardType(64), shared));
  // These compare pointers, not contents: both codes must return the same constant, and an equal
  // copy at another address would fail.
  EXPECT_EQ(BoardClassForBoardType(27), BoardClassForBoardType(62));
  EXPECT_EQ(BoardClassForBoardType(28), BoardClassForBoardType(61));
  EXPECT_EQ(BoardClassForBoardType(32), BoardClassForBoardType(63));
  const GUID motion = {0xDC0987F5, 0x4268, 0x43DA, {0x96, 0xDC, 0x9C, 0xC7, 0x8D, 0x9D, 0x38, 0xEE}};
  EXPECT_TRUE(SameGuid(*MotionClassForBoardType(25), motion));
}

// Membership is tested from both sides: each listed motion class is accepted, while the base
// class, the board classes and near copies of a motion class are refused.
TEST(BoardTypeMapping, MotionClassTest) {
  for (const GUID* motionClass : MotionClassTable) EXPECT_TRUE(IsMotionClassId(*motionClass));
  // Chosen by no code, still motion classes.
  EXPECT_TRUE(IsMotionClassId(MotionClass_FE7FC4BB));
  EXPECT_TRUE(IsMotionClassId(MotionClass_3C6D2099));

  EXPECT_FALSE(IsMotionClassId(BoardBaseClass));
  for (const GUID* boardClass : BoardClassTable) {
    // Entries without a class are null and must be skipped before the dereference. The legacy loop
    // below has no such check, so that table has to stay free of nulls.
    if (boardClass != nullptr) {
      EXPECT_FALSE(IsMotionClassId(*boardClass)) << Hex8(boardClass);
    }
  }
  for (const GUID* boardClass : LegacyBoardClassTable) EXPECT_FALSE(IsMotionClassId(*boardClass));

  // One differing byte anywhere is another class.
  for (int byte = 0; byte < 16; ++byte) {
    // A fresh copy each round, so exactly one byte differs from the real class.
    GUID changed = MotionClass_E4FB42BC;
    // Flipping the lowest bit is sure to change the byte. On a little-endian machine, byte 0 turns
    // E4FB42BC into E4FB42BD.
    reinterpret_cast<uint8_t*>(&changed)[byte] ^= 0x01;
    EXPECT_FALSE(IsMotionClassId(changed)) << "byte " << byte;
  }
}

// Position matters here, not just membership: the same classes in another order fail.
TEST(BoardTypeMapping, LegacyTableOrder) {
  const char* expected[] = {"195CABDE", "62B4BAE1", "92F53003", "D6D2A7C3", "E181619B", "203920E5",
                            "0C531F88", "AD3D4F35", "FA4CBE1D", "DF026FA6", "AF4010A2"};
  // The literal pins the size, so adding a legacy class means updating this test on purpose; it
  // also keeps the index into expected within bounds.
  ASSERT_EQ(LegacyBoardClassCount, 11u);
  for (size_t i = 0; i < LegacyBoardClassCount; ++i) {
    EXPECT_EQ(Hex8(LegacyBoardClassTable[i]), expected[i]) << "position " << i + 1;
  }
}

// The settings references of each motion class, written as "13" to "1C", with
// "-" for a reference whose elements are not linked.
TEST(SettingsLinks, RowsOfEveryMotionClass) {
  struct Row {
    const GUID* motionClass;
    // Compared as one string, so order, count and the "-" marks must all match.
    const char* links;
  };
  // The rows differ in more than length: 178A75BF and E4FB42BC put 13 last, DC0987F5 has no 18,
  // and 3C6D2099 has no 13.
  const Row rows[] = {
      {&MotionClass_178A75BF, "14 15 16 17 18 19 1A 1B 1C 13-"},
      {&MotionClass_DC0987F5, "13 14 15 16 17 19 1A 1B 1C-"},
      {&MotionClass_2CDE2B24, "13 14 15 16 17 18 19 1A 1B 1C-"},
      {&MotionClass_FE7FC4BB, "13 14 15 16 17 18 19 1A 1B 1C-"},
      {&MotionClass_3C6D2099, "14 15 16 17 18 19 1A 1B 1C"},
      {&MotionClass_D2CBE151, "13 14 15 16 17"},
      {&MotionClass_6A50E97E, "13 14 15 16 17"},
      {&MotionClass_E4FB42BC, "14 15 16 17 13"},
  };
  for (const Row& row : rows) {
    const SettingsLinkRow* found = FindSettingsLinkRow(*row.motionClass);
    // Fatal, because found is dereferenced right after.
    ASSERT_NE(found, nullptr) << Hex8(row.motionClass);
    std::string text;
    for (uint32_t i = 0; i < found->count; ++i) {
      // Room for a space, four hex digits, the "-" and the terminator, seven bytes in all.
      char part[8];
      // Only the low half of the reference is printed. For 178A75BF the tenth link, 0x20C00013
      // with linkElements false, adds " 13-"; the first link gets no leading space.
      std::snprintf(part, sizeof part, "%s%X%s", i ? " " : "", found->links[i].reference & 0xFFFF,
                    found->links[i].linkElements ? "" : "-");
      // The text drops the high half, so it is checked separately; otherwise a reference of
      // another kind with the same low digits would pass.
      EXPECT_EQ(found->links[i].reference & 0xFFFF0000u, 0x20C00000u);
      text += part;
    }
    EXPECT_EQ(text, row.links) << Hex8(row.motionClass);
  }
  // A class that is not a motion class has no row, and the lookup reports that with null instead
  // of a default row.
  EXPECT_EQ(FindSettingsLinkRow(BoardBaseClass), nullptr);
  EXPECT_EQ(FindSettingsLinkRow(BoardClass_AB745077), nullptr);
}

}  // namespace
}  // namespace vestoq
