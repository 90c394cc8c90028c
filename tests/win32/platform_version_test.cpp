// The real version services on the Rudvak32.dll stand-ins, through the
// plat:: forwarders of the module.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/system.h"

namespace {

// Runs the plat:: forwarders against the running system. The first test reads the file versions of
// two Rudvak32.dll files in folders beside the test program, going from block size to block to
// fixed part, and expects size 0 for a path that does not exist. The second goes through library
// loading, the registry, the system version and BSTR calls. This helper returns the folder without
// a trailing backslash, so callers add their own.
std::string ProgramDirectory() {
  char path[MAX_PATH] = {};
  const DWORD n = plat::GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string p(path, n);
  return p.substr(0, p.find_last_of('\\'));
}

TEST(Win32PlatformVersion, RudvakStandInsGiveTheirFileVersions) {
  struct Case {
    const char* folder;
    uint32_t ms;
    uint32_t ls;
  };
  // Each word packs two 16-bit numbers, and the shift binds before the `|`: 5u << 16 | 1 is
  // 0x00050001 and 3u << 16 | 12 is 0x0003000C, so the rudvak5 file must carry version 5.1.3.12.
  for (const Case& c :
       {Case{"rudvak4", 4u << 16 | 0, 2u << 16 | 7}, Case{"rudvak5", 5u << 16 | 1, 3u << 16 | 12}}) {
    const std::string file = ProgramDirectory() + "\\" + c.folder + "\\Rudvak32.dll";
    DWORD handle = 0;
    const DWORD size = plat::GetFileVersionInfoSizeA(file.c_str(), &handle);
    ASSERT_NE(size, 0u) << file;
    std::vector<uint8_t> block(size + 1);
    ASSERT_TRUE(plat::GetFileVersionInfoA(file.c_str(), handle, size, block.data()));
    void* info = nullptr;
    UINT length = 0;
    // `info` points into `block`, which therefore has to outlive the checks below.
    ASSERT_TRUE(plat::VerQueryValueA(block.data(), "\\", &info, &length));
    ASSERT_GE(length, sizeof(VS_FIXEDFILEINFO));
    const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(info);
    EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
    EXPECT_EQ(fixed->dwFileVersionMS, c.ms) << std::hex << fixed->dwFileVersionMS;
    EXPECT_EQ(fixed->dwFileVersionLS, c.ls) << std::hex << fixed->dwFileVersionLS;
  }
  DWORD handle = 0;
  EXPECT_EQ(plat::GetFileVersionInfoSizeA((ProgramDirectory() + "\\none\\Rudvak32.dll").c_str(), &handle),
            0u);
}

// The forwarders reach real Windows: the system directory holds the device-setup
// library, which exports the six functions the plug-in looks up.
TEST(Win32PlatformVersion, ForwardersReachRealWindows) {
  char dir[MAX_PATH] = {};
  const UINT n = plat::GetSystemDirectoryA(dir, MAX_PATH);
  ASSERT_GT(n, 0u);
  // On success the system directory call returns the length without the terminator, so `n`
  // characters are the whole path.
  HMODULE setup = plat::LoadLibraryA((std::string(dir, n) + "\\SetupAPI.dll").c_str());
  ASSERT_NE(setup, nullptr);
  for (const char* name :
       {"SetupDiGetClassDevsA", "SetupDiEnumDeviceInterfaces", "SetupDiGetDeviceInterfaceDetailA",
        "SetupDiEnumDeviceInfo", "SetupDiDestroyDeviceInfoList", "SetupDiRemoveDevice"}) {
    EXPECT_NE(plat::GetProcAddress(setup, name), nullptr) << name;
  }
  EXPECT_TRUE(plat::FreeLibrary(setup));

  HKEY key = nullptr;
  // The open has to fail, so `key` is never opened and needs no closing.
  EXPECT_NE(plat::RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SYSTEM\\NoSuchKey\\Zendrat", 0, KEY_READ, &key),
            ERROR_SUCCESS);
  OSVERSIONINFOA os{};
  // GetVersionExA requires the structure's size to be set before the call.
  os.dwOSVersionInfoSize = sizeof os;
  EXPECT_TRUE(plat::GetVersionExA(&os));
  BSTR s = plat::SysAllocString(L"abc");
  // The length counts characters, not bytes, and leaves out the terminator.
  EXPECT_EQ(plat::SysStringLen(s), 3u);
  plat::SysFreeString(s);
}

}  // namespace
