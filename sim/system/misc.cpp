// Simulated GetVersionExA, MessageBoxA, GetACP, IsDBCSLeadByte,
// MultiByteToWideChar and lstrlenA.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "sim/system/state.h"

namespace sim {
namespace {

struct MiscState {
  DWORD platformId = VER_PLATFORM_WIN32_NT;
  DWORD major = 5;
  DWORD minor = 1;
  DWORD build = 2600;
  FailPlan versionFaults;
  std::vector<DWORD> sizes;
  std::vector<ui::Box> boxes;
  int answer = IDOK;
  UINT ansiCodePage = 1252;
  FailPlan conversionFaults;
  FailPlan lengthFaults;
  std::vector<text::Conversion> conversions;
};

MiscState& State() {
  static MiscState state;
  return state;
}

// Windows-1252 from 0x80 to 0x9F; the five bytes it leaves undefined map to
// the C1 control of the same number, as Windows maps them.
constexpr uint16_t Cp1252High[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                     0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                     0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                     0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

WCHAR Widen1252(uint8_t byte) {
  if (byte >= 0x80 && byte <= 0x9F) return static_cast<WCHAR>(Cp1252High[byte - 0x80]);
  return static_cast<WCHAR>(byte);
}

bool Lead932(uint8_t byte) { return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC); }
bool Trail932(uint8_t byte) { return byte >= 0x40 && byte <= 0xFC && byte != 0x7F; }

// The characters that `count` bytes of a code page stand for. `invalid` is set
// when some bytes form no character; they widen to the code page's default
// character (932) or U+FFFD (UTF-8).
std::u16string Decode(UINT codePage, const uint8_t* bytes, size_t count, bool& invalid) {
  std::u16string out;
  size_t i = 0;
  while (i < count) {
    const uint8_t byte = bytes[i];
    if (codePage == 1252) {
      out += Widen1252(byte);
      ++i;
    } else if (codePage == 932) {
      if (!Lead932(byte)) {
        out += static_cast<char16_t>(byte >= 0xA1 && byte <= 0xDF ? 0xFF61 + (byte - 0xA1) : byte);
        ++i;
      } else if (i + 1 < count && bytes[i + 1] != 0) {
        // The next byte is taken as the trail byte, even when it cannot be one.
        const uint8_t trail = bytes[i + 1];
        const unsigned leadIndex = byte <= 0x9F ? byte - 0x81u : byte - 0xE0u + 0x1Fu;
        if (Trail932(trail)) {
          out += static_cast<char16_t>(0x4E00 + (leadIndex << 8 | trail));
        } else {
          out += u'\u30FB';
          invalid = true;
        }
        i += 2;
      } else {
        // A lead byte at the end or before the NUL.
        out += u'\u30FB';
        invalid = true;
        ++i;
      }
    } else {  // UTF-8
      if (byte < 0x80) {
        out += static_cast<char16_t>(byte);
        ++i;
        continue;
      }
      size_t more = 0;
      uint32_t code = 0;
      uint8_t low = 0x80, high = 0xBF;  // the range of the second byte
      if (byte >= 0xC2 && byte <= 0xDF) {
        more = 1;
        code = byte & 0x1Fu;
      } else if (byte >= 0xE0 && byte <= 0xEF) {
        more = 2;
        code = byte & 0x0Fu;
        if (byte == 0xE0) low = 0xA0;   // no overlong forms
        if (byte == 0xED) high = 0x9F;  // no surrogates
      } else if (byte >= 0xF0 && byte <= 0xF4) {
        more = 3;
        code = byte & 0x07u;
        if (byte == 0xF0) low = 0x90;
        if (byte == 0xF4) high = 0x8F;  // nothing above U+10FFFF
      }
      size_t next = i + 1;
      while (more > 0 && next < count && bytes[next] >= low && bytes[next] <= high) {
        code = code << 6 | (bytes[next] & 0x3Fu);
        ++next;
        --more;
        low = 0x80;
        high = 0xBF;
      }
      if (more > 0 || next == i + 1) {
        // An ill-formed or incomplete sequence: one U+FFFD for the bytes that began it.
        out += u'\uFFFD';
        invalid = true;
      } else if (code >= 0x10000) {
        out += static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10));
        out += static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
      } else {
        out += static_cast<char16_t>(code);
      }
      i = next;
    }
  }
  return out;
}

}  // namespace

namespace detail {
void ResetOs() {
  MiscState& s = State();
  s.platformId = VER_PLATFORM_WIN32_NT;
  s.major = 5;
  s.minor = 1;
  s.build = 2600;
  s.versionFaults = FailPlan();
  s.sizes.clear();
}
void ResetUi() {
  State().boxes.clear();
  State().answer = IDOK;
}
void ResetText() {
  State().conversionFaults = FailPlan();
  State().lengthFaults = FailPlan();
  State().conversions.clear();
  State().ansiCodePage = 1252;
}
}  // namespace detail

namespace os {
void SetVersion(DWORD platformId, DWORD major, DWORD minor, DWORD build) {
  MiscState& s = State();
  s.platformId = platformId;
  s.major = major;
  s.minor = minor;
  s.build = build;
}
FailPlan& Faults() { return State().versionFaults; }
const std::vector<DWORD>& SizesPassed() { return State().sizes; }
}  // namespace os

namespace ui {
const std::vector<Box>& MessageBoxes() { return State().boxes; }
void SetAnswer(int answer) { State().answer = answer; }
}  // namespace ui

namespace text {
void SetAnsiCodePage(UINT codePage) {
  if (codePage != 1252 && codePage != 932 && codePage != CP_UTF8) {
    detail::Misuse("text::SetAnsiCodePage(" + std::to_string(codePage) + "): not a simulated code page");
    return;
  }
  State().ansiCodePage = codePage;
}
FailPlan& MultiByteToWideCharFaults() { return State().conversionFaults; }
FailPlan& LstrlenFaults() { return State().lengthFaults; }
const std::vector<Conversion>& Conversions() { return State().conversions; }
}  // namespace text

}  // namespace sim

namespace plat {

BOOL GetVersionExA(LPOSVERSIONINFOA info) {
  sim::MiscState& s = sim::State();
  if (info == nullptr) return FALSE;
  s.sizes.push_back(info->dwOSVersionInfoSize);
  // The plain structure (148 bytes) or the extended one (156).
  if (info->dwOSVersionInfoSize != 148 && info->dwOSVersionInfoSize != 156) return FALSE;
  if (s.versionFaults.Next()) return FALSE;
  info->dwMajorVersion = s.major;
  info->dwMinorVersion = s.minor;
  info->dwBuildNumber = s.build;
  info->dwPlatformId = s.platformId;
  std::memset(info->szCSDVersion, 0, sizeof info->szCSDVersion);
  return TRUE;
}

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
  sim::MiscState& s = sim::State();
  s.boxes.push_back({owner, sim::detail::Text(text), caption == nullptr ? "Error" : caption, type});
  return s.answer;
}

UINT GetACP() { return sim::State().ansiCodePage; }

BOOL IsDBCSLeadByte(BYTE testChar) {
  return sim::State().ansiCodePage == 932 && sim::Lead932(testChar) ? TRUE : FALSE;
}

int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR multiByte, int multiByteCount, LPWSTR wide,
                        int wideCount) {
  sim::MiscState& s = sim::State();
  sim::text::Conversion record{codePage, flags, multiByteCount, wideCount, 0};
  auto answer = [&](int result) {
    record.result = result;
    s.conversions.push_back(record);
    return result;
  };
  if (s.conversionFaults.Next()) return answer(0);
  // The machine has its ANSI code page only.
  const bool ansi = codePage == CP_ACP || codePage == 3 /* CP_THREAD_ACP */ || codePage == s.ansiCodePage;
  if (!ansi || multiByte == nullptr || multiByteCount == 0 || multiByteCount < -1 || wideCount < 0 ||
      (wide == nullptr && wideCount != 0)) {
    return answer(0);
  }
  // UTF-8 takes no composition flag (ERROR_INVALID_FLAGS on Windows).
  constexpr DWORD compositionFlags = MB_PRECOMPOSED | MB_COMPOSITE | MB_USEGLYPHCHARS;
  if (s.ansiCodePage == CP_UTF8 && (flags & compositionFlags) != 0) return answer(0);
  const size_t count =
      multiByteCount == -1 ? std::strlen(multiByte) + 1 : static_cast<size_t>(multiByteCount);
  bool invalid = false;
  const std::u16string converted =
      sim::Decode(s.ansiCodePage, reinterpret_cast<const uint8_t*>(multiByte), count, invalid);
  // ERROR_NO_UNICODE_TRANSLATION on Windows.
  if (invalid && (flags & MB_ERR_INVALID_CHARS) != 0) return answer(0);
  if (wideCount == 0) return answer(static_cast<int>(converted.size()));
  const size_t room = static_cast<size_t>(wideCount);
  const size_t written = converted.size() < room ? converted.size() : room;
  for (size_t i = 0; i < written; ++i) wide[i] = static_cast<WCHAR>(converted[i]);
  // Too small a buffer is filled as far as it goes, and the call fails.
  return answer(converted.size() <= room ? static_cast<int>(converted.size()) : 0);
}

int lstrlenA(LPCSTR text) {
  if (sim::State().lengthFaults.Next()) return 0;
  return text == nullptr ? 0 : static_cast<int>(std::strlen(text));
}

}  // namespace plat
