// Simulated GetVersionExA, MessageBoxA, MultiByteToWideChar and lstrlenA.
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

WCHAR Widen(uint8_t byte) {
  if (byte >= 0x80 && byte <= 0x9F) return static_cast<WCHAR>(Cp1252High[byte - 0x80]);
  return static_cast<WCHAR>(byte);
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
  const bool ansi = codePage == CP_ACP || codePage == 1252 || codePage == 3 /* CP_THREAD_ACP */;
  if (!ansi || multiByte == nullptr || multiByteCount == 0 || multiByteCount < -1 || wideCount < 0 ||
      (wide == nullptr && wideCount != 0)) {
    return answer(0);
  }
  const size_t count =
      multiByteCount == -1 ? std::strlen(multiByte) + 1 : static_cast<size_t>(multiByteCount);
  if (wideCount == 0) return answer(static_cast<int>(count));
  const size_t room = static_cast<size_t>(wideCount);
  const size_t written = count < room ? count : room;
  for (size_t i = 0; i < written; ++i) wide[i] = sim::Widen(static_cast<uint8_t>(multiByte[i]));
  // Too small a buffer is filled as far as it goes, and the call fails.
  return answer(count <= room ? static_cast<int>(count) : 0);
}

int lstrlenA(LPCSTR text) {
  if (sim::State().lengthFaults.Next()) return 0;
  return text == nullptr ? 0 : static_cast<int>(std::strlen(text));
}

}  // namespace plat
