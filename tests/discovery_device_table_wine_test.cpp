// The version probe over real Windows (Wine) and the Rudvak32.dll stand-ins:
// the library is named by its file name alone, so Windows finds it along its
// search path, here through the current directory.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "discovery/version_probe.h"
#include "platform/system.h"

namespace {

std::string ProgramDirectory() {
  char path[MAX_PATH] = {};
  const DWORD n = plat::GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string p(path, n);
  return p.substr(0, p.find_last_of('\\'));
}

TEST(RudvakVersionOnWindows, ReadsTheStandInsFoundAlongTheSearchPath) {
  struct Case {
    const char* folder;
    uint32_t major, minor, build;
  };
  constexpr uint32_t Untouched = 0xC0FFEE11;
  for (const Case& c :
       {Case{"rudvak4", 4, 0, 0x00020007}, Case{"rudvak5", 5, 1, 0x0003000C}, Case{"", 5, 1, Untouched}}) {
    const std::string folder = ProgramDirectory() + (*c.folder ? "\\" : "") + c.folder;
    ASSERT_TRUE(::SetCurrentDirectoryA(folder.c_str())) << folder;
    uint32_t major = 0, minor = 0, build = Untouched;
    vestoq::GetRudvakVersion(&major, &minor, &build);
    EXPECT_EQ(major, c.major) << folder;
    EXPECT_EQ(minor, c.minor) << folder;
    EXPECT_EQ(build, c.build) << std::hex << build << " in " << folder;
  }
}

}  // namespace
