// Board names cut and widened on the real ANSI code page (Wine): the name is
// composed over the real GetACP and IsDBCSLeadByte and widened by the real
// MultiByteToWideChar. The program runs on Wine's default code page (1252),
// under a Japanese locale (932) and, built a second time with a manifest that
// asks for UTF-8, on 65001. VESTOQ_ANSI_CODE_PAGE names the code page that a
// run is meant for.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "discovery/board_scanner.h"
#include "platform/system.h"

namespace {

using vestoq::BoardNameBufferSize;

UINT MeantCodePage() {
  const char* value = std::getenv("VESTOQ_ANSI_CODE_PAGE");
  return value == nullptr ? 0 : static_cast<UINT>(std::strtoul(value, nullptr, 10));
}

std::string Repeat(const std::string& text, size_t times) {
  std::string out;
  for (size_t i = 0; i < times; ++i) out += text;
  return out;
}
std::wstring Repeat(const std::wstring& text, size_t times) {
  std::wstring out;
  for (size_t i = 0; i < times; ++i) out += text;
  return out;
}

TEST(BoardNamesOnWindows, TheRunHasTheCodePageItIsMeantFor) {
  ASSERT_NE(MeantCodePage(), 0u) << "VESTOQ_ANSI_CODE_PAGE is not set";
  EXPECT_EQ(plat::GetACP(), MeantCodePage());
  std::string leads;
  for (int byte = 0; byte < 256; ++byte) {
    if (plat::IsDBCSLeadByte(static_cast<BYTE>(byte))) leads += static_cast<char>(byte);
  }
  std::string expected;
  if (MeantCodePage() == 932) {
    for (int byte = 0x81; byte <= 0x9F; ++byte) expected += static_cast<char>(byte);
    for (int byte = 0xE0; byte <= 0xFC; ++byte) expected += static_cast<char>(byte);
  }
  EXPECT_EQ(leads, expected);
}

TEST(BoardNamesOnWindows, CutsKeepWholeCharacters) {
  struct Case {
    UINT codePage;
    const char* what;
    uint32_t slot;
    std::string driverName;  // cut to 49 bytes as the driver does; repeated when unterminated
    bool unterminated;
    bool isVirtual;
    std::wstring expected;
  };
  const Case cases[] = {
      {1252, "every byte is a character", 3, Repeat("\xE0", 60), false, false,
       Repeat(L"\u00E0", 45) + L" (3)"},
      {1252, "no UTF-8 rule", 5, "\xC3\xA9", true, true, Repeat(L"\u00C3\u00A9", 24) + L"\u00C3"},
      {932, "double-byte character cut by the suffix", 3, Repeat("\x82\xA0", 30), false, false,
       Repeat(L"\u3042", 22) + L" (3)"},
      {932, "trail bytes with the value of lead bytes", 3, "x" + Repeat("\x81\x81", 30), false, false,
       L"x" + Repeat(L"\uFF1D", 22) + L" (3)"},
      {932, "unterminated name of a virtual board", 5, "\x82\xA0", true, true, Repeat(L"\u3042", 24)},
      {932, "half-width katakana are single bytes", 5, "\xB1", true, true, Repeat(L"\uFF71", 49)},
      {CP_UTF8, "two-byte character cut by the suffix", 3, Repeat("\xC3\xA9", 30), false, false,
       Repeat(L"\u00E9", 22) + L" (3)"},
      {CP_UTF8, "three-byte character cut by the suffix", 10, Repeat("\xE2\x82\xAC", 20), false, false,
       Repeat(L"\u20AC", 14) + L" (10)"},
      {CP_UTF8, "unterminated name of a virtual board", 5, "\xC3\xA9", true, true, Repeat(L"\u00E9", 24)},
  };
  ASSERT_EQ(plat::GetACP(), MeantCodePage());
  int run = 0;
  for (const Case& c : cases) {
    if (c.codePage != MeantCodePage()) continue;
    SCOPED_TRACE(c.what);
    ++run;
    char name[BoardNameBufferSize];
    for (uint32_t i = 0; i < BoardNameBufferSize; ++i) name[i] = c.driverName[i % c.driverName.size()];
    if (!c.unterminated) name[std::min<size_t>(c.driverName.size(), BoardNameBufferSize - 1)] = '\0';
    vestoq::ComposeBoardName(name, c.slot, c.isVirtual);
    // Flags 0: the conversion the scan makes on UTF-8, and the same result as MB_PRECOMPOSED elsewhere.
    WCHAR wide[BoardNameBufferSize] = {};
    const int n = plat::MultiByteToWideChar(CP_ACP, 0, name, -1, wide, BoardNameBufferSize);
    ASSERT_GT(n, 0);
    EXPECT_EQ(std::wstring(wide, n - 1), c.expected);
  }
  EXPECT_GT(run, 0) << "no case for code page " << MeantCodePage();
}

}  // namespace
