/*
 * Pins down the number parsing and case-blind comparison of the platform layer with fixed inputs
 * and exact results, so that both builds agree.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/system.h"

namespace {

// strtoul with the 32-bit meaning of Windows, on both builds.
TEST(PlatformCrt, StrtoulBase16) {
  struct Case {
    const char* text;
    uint32_t value;
    // Characters used, including leading blanks and the sign. "0x" without a digit uses 1, as only
    // the zero is a number.
    size_t consumed;
  };
  const Case cases[] = {
      {"1A", 0x1A, 2},
      {"  \t0x40", 0x40, 7},
      {"0X7fz", 0x7F, 4},
      {"zz", 0, 0},
      {"", 0, 0},
      {"0x", 0, 1},
      {"0xg", 0, 1},
      {"FFFFFFFF", 0xFFFFFFFFu, 8},
      {"100000000", 0xFFFFFFFFu, 9},
      {"123456789ABCDEF", 0xFFFFFFFFu, 15},
      {"-1", 0xFFFFFFFFu, 2},
      {"+10", 0x10, 3},
      {"  ", 0, 0},
  };
  for (const Case& c : cases) {
    char* end = nullptr;
    EXPECT_EQ(static_cast<uint32_t>(plat::strtoul(c.text, &end, 16)), c.value) << '"' << c.text << '"';
    EXPECT_EQ(static_cast<size_t>(end - c.text), c.consumed) << '"' << c.text << '"';
  }
  static_assert(sizeof(plat::strtoul("", nullptr, 16)) == 4, "a 32-bit result");
  EXPECT_EQ(plat::strtoul("4294967295", nullptr, 10), 0xFFFFFFFFul);
  // Base 0 reads the leading zero as octal, so "010" is 8.
  EXPECT_EQ(plat::strtoul("010", nullptr, 0), 8ul);
}

TEST(PlatformCrt, StricmpFoldsAsciiOnly) {
  EXPECT_EQ(plat::_stricmp("\\\\?\\PCI#Board", "\\\\?\\pci#bOARD"), 0);
  EXPECT_LT(plat::_stricmp("abc", "abd"), 0);
  EXPECT_GT(plat::_stricmp("abc", "ab"), 0);
  // The underscore is 0x5F, between "A" (0x41) and "a" (0x61), so folding to upper case would
  // reverse this result.
  EXPECT_GT(plat::_stricmp("a", "_"), 0) << "letters fold to lower case before comparing";
  EXPECT_NE(plat::_stricmp("\xC9", "\xE9"), 0) << "bytes above 0x7F are not folded";
  EXPECT_EQ(plat::_stricmp("", ""), 0);
}

}  // namespace
