// The board type mapping against the published board type table, for every
// code 0 to 66 and all bits set, and the settings link rows of each motion class.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>

#include "discovery/board_types.h"

namespace vestoq {
namespace {

std::string Hex8(const GUID* id) {
  if (id == nullptr) return "none";
  char text[16];
  std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(id->Data1));
  return text;
}

// The board type table as published: code, board class, motion class (first
// eight hex digits). Every code not listed has neither class.
struct ExpectedCode {
  uint32_t code;
  const char* boardClass;
  const char* motionClass;
};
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

TEST(BoardTypeMapping, EveryCodeGivesThePublishedClasses) {
  std::map<uint32_t, ExpectedCode> expected;
  for (const ExpectedCode& row : kBoardTypeTable) expected[row.code] = row;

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

TEST(BoardTypeMapping, EveryCodeWithABoardClassHasAMotionClass) {
  for (uint32_t code = 0; code <= 66; ++code) {
    if (BoardClassForBoardType(code) != nullptr) {
      EXPECT_NE(MotionClassForBoardType(code), nullptr) << "code " << code;
    }
  }
}

TEST(BoardTypeMapping, FullGuidsOfTheSharedBoardClasses) {
  // The short names above check only the first dword; the four shared classes
  // and one motion class are compared whole.
  const GUID shared = {0x0C531F88, 0x5985, 0x43E8, {0x81, 0x04, 0xCD, 0x32, 0x56, 0x35, 0x19, 0x69}};
  EXPECT_TRUE(SameGuid(*BoardClassForBoardType(25), shared));
  EXPECT_TRUE(SameGuid(*BoardClassForBoardType(64), shared));
  EXPECT_EQ(BoardClassForBoardType(27), BoardClassForBoardType(62));
  EXPECT_EQ(BoardClassForBoardType(28), BoardClassForBoardType(61));
  EXPECT_EQ(BoardClassForBoardType(32), BoardClassForBoardType(63));
  const GUID motion = {0xDC0987F5, 0x4268, 0x43DA, {0x96, 0xDC, 0x9C, 0xC7, 0x8D, 0x9D, 0x38, 0xEE}};
  EXPECT_TRUE(SameGuid(*MotionClassForBoardType(25), motion));
}

TEST(BoardTypeMapping, MotionClassTest) {
  for (const GUID* motionClass : MotionClassTable) EXPECT_TRUE(IsMotionClassId(*motionClass));
  // Chosen by no code, still motion classes.
  EXPECT_TRUE(IsMotionClassId(MotionClass_FE7FC4BB));
  EXPECT_TRUE(IsMotionClassId(MotionClass_3C6D2099));

  EXPECT_FALSE(IsMotionClassId(BoardBaseClass));
  for (const GUID* boardClass : BoardClassTable) {
    if (boardClass != nullptr) {
      EXPECT_FALSE(IsMotionClassId(*boardClass)) << Hex8(boardClass);
    }
  }
  for (const GUID* boardClass : LegacyBoardClassTable) EXPECT_FALSE(IsMotionClassId(*boardClass));

  // One differing byte anywhere is another class.
  for (int byte = 0; byte < 16; ++byte) {
    GUID changed = MotionClass_E4FB42BC;
    reinterpret_cast<uint8_t*>(&changed)[byte] ^= 0x01;
    EXPECT_FALSE(IsMotionClassId(changed)) << "byte " << byte;
  }
}

TEST(BoardTypeMapping, LegacyTableOrder) {
  const char* expected[] = {"195CABDE", "62B4BAE1", "92F53003", "D6D2A7C3", "E181619B", "203920E5",
                            "0C531F88", "AD3D4F35", "FA4CBE1D", "DF026FA6", "AF4010A2"};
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
    const char* links;
  };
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
    ASSERT_NE(found, nullptr) << Hex8(row.motionClass);
    std::string text;
    for (uint32_t i = 0; i < found->count; ++i) {
      char part[8];
      std::snprintf(part, sizeof part, "%s%X%s", i ? " " : "", found->links[i].reference & 0xFFFF,
                    found->links[i].linkElements ? "" : "-");
      EXPECT_EQ(found->links[i].reference & 0xFFFF0000u, 0x20C00000u);
      text += part;
    }
    EXPECT_EQ(text, row.links) << Hex8(row.motionClass);
  }
  EXPECT_EQ(FindSettingsLinkRow(BoardBaseClass), nullptr);
  EXPECT_EQ(FindSettingsLinkRow(BoardClass_AB745077), nullptr);
}

}  // namespace
}  // namespace vestoq
