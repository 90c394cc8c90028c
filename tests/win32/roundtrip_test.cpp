// Loads a DLL built by the project, makes it throw and catch inside itself,
// frees it and loads it again.
#include <gtest/gtest.h>

#include <string>

#include "platform/win.h"

namespace {

std::string BesideThisProgram(const char* file) {
  char path[MAX_PATH] = {};
  DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string dir(path, n);
  return dir.substr(0, dir.find_last_of("\\/") + 1) + file;
}

typedef int(WINAPI* ThrowAndCatchFn)(int);

TEST(Win32RoundTrip, ExceptionsInsideDllSurviveRepeatedLoads) {
  const std::string dll = BesideThisProgram("roundtrip.dll");
  for (int round = 0; round < 3; ++round) {
    HMODULE module = LoadLibraryA(dll.c_str());
    ASSERT_NE(module, nullptr) << dll << " error " << GetLastError();
    auto fn =
        reinterpret_cast<ThrowAndCatchFn>(reinterpret_cast<void*>(GetProcAddress(module, "ThrowAndCatch")));
    ASSERT_NE(fn, nullptr);
    EXPECT_EQ(fn(5), 5) << "round " << round;
    EXPECT_TRUE(FreeLibrary(module));
    EXPECT_EQ(GetModuleHandleA("roundtrip.dll"), nullptr) << "still loaded after FreeLibrary";
  }
}

}  // namespace
