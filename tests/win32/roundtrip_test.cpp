// Loads a DLL built by the project, makes it throw and catch inside itself,
// frees it and loads it again; with no shared runtime in the process, and with
// the shared libgcc_s_dw2-1.dll of either compiler loaded before the DLL or
// between its load and its first exception.
#include <gtest/gtest.h>

#include <string>

#include "platform/win.h"
#include "tests/win32/shared_runtime.h"

namespace {

using shared_runtime::LoadedRuntime;
using shared_runtime::Preload;

std::string BesideThisProgram(const char* file) {
  char path[MAX_PATH] = {};
  DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string dir(path, n);
  return dir.substr(0, dir.find_last_of("\\/") + 1) + file;
}

typedef int(WINAPI* ThrowAndCatchFn)(int);

class Win32RoundTrip : public ::testing::TestWithParam<shared_runtime::Variant> {};

TEST_P(Win32RoundTrip, ExceptionsInsideDllSurviveRepeatedLoads) {
  const shared_runtime::Variant c = GetParam();
  LoadedRuntime runtime;
  if (c.preload == Preload::BeforeModule) {
    ASSERT_TRUE(runtime.Load(c.runtime));
  }
  const std::string dll = BesideThisProgram("roundtrip.dll");
  const void* freedCode = nullptr;
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    HMODULE module = LoadLibraryA(dll.c_str());
    ASSERT_NE(module, nullptr) << dll << " error " << GetLastError();
    if (c.preload == Preload::BeforeThrow && !runtime.loaded()) {
      ASSERT_TRUE(runtime.Load(c.runtime));
    }
    auto fn =
        reinterpret_cast<ThrowAndCatchFn>(reinterpret_cast<void*>(GetProcAddress(module, "ThrowAndCatch")));
    ASSERT_NE(fn, nullptr);
    EXPECT_EQ(fn(5), 5);
    freedCode = reinterpret_cast<const void*>(fn);
    EXPECT_TRUE(FreeLibrary(module));
    EXPECT_EQ(GetModuleHandleA("roundtrip.dll"), nullptr) << "still loaded after FreeLibrary";
  }
  if (c.preload == Preload::None) return;

  // The freed DLL left nothing in the shared runtime's tables, and a DLL of
  // that runtime's own still throws and catches.
  EXPECT_EQ(runtime.FindFrameEntry(freedCode), nullptr);
  const std::string client = shared_runtime::ClientPath(c.runtime);
  HMODULE module = LoadLibraryA(client.c_str());
  ASSERT_NE(module, nullptr) << client << " error " << GetLastError();
  auto fn =
      reinterpret_cast<ThrowAndCatchFn>(reinterpret_cast<void*>(GetProcAddress(module, "ThrowAndCatch")));
  ASSERT_NE(fn, nullptr);
  EXPECT_EQ(fn(5), 5);
  EXPECT_TRUE(FreeLibrary(module));
}

INSTANTIATE_TEST_SUITE_P(SharedRuntime, Win32RoundTrip, ::testing::ValuesIn(shared_runtime::kVariants),
                         shared_runtime::VariantName);

}  // namespace
