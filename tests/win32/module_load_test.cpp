// Loading and freeing the module over and over, using it in between, leaves
// nothing behind: the image is unmapped each time and no handle is kept.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/win32/module_support.h"

namespace {

using namespace module_test;

TEST(ModuleLoad, RepeatedLoadUseAndFreeLeavesNothingBehind) {
  const std::string path = ShippedModule();
  DWORD handlesBefore = 0;
  ASSERT_TRUE(GetProcessHandleCount(GetCurrentProcess(), &handlesBefore));
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    HMODULE module = LoadLibraryA(path.c_str());
    ASSERT_NE(module, nullptr) << path << " error " << GetLastError();
    for (const char* name : {"quvGetResourceExpertsAsComponents", "quvGetObjectExpertsAsComponents"}) {
      auto fn = reinterpret_cast<ComponentsFn>(reinterpret_cast<void*>(GetProcAddress(module, name)));
      ASSERT_NE(fn, nullptr) << name;
      void* records = nullptr;
      uint32_t count = 0;
      ASSERT_HR(S_OK, fn(&records, &count));
      BSTR name4 = nullptr, text44 = nullptr;
      std::memcpy(&name4, static_cast<BYTE*>(records) + 4, 4);
      if (std::strstr(name, "Resource") != nullptr) std::memcpy(&text44, static_cast<BYTE*>(records) + 44, 4);
      SysFreeString(name4);
      SysFreeString(text44);
      CoTaskMemFree(records);
    }
    ASSERT_TRUE(FreeLibrary(module));
    EXPECT_EQ(GetModuleHandleA(kModuleFile), nullptr);
    MEMORY_BASIC_INFORMATION info = {};
    ASSERT_EQ(VirtualQuery(module, &info, sizeof info), sizeof info);
    // The address range may stay reserved (Wine keeps it), but no page of the
    // image is left.
    EXPECT_NE(info.State, static_cast<DWORD>(MEM_COMMIT)) << "image still mapped";
  }
  DWORD handlesAfter = 0;
  ASSERT_TRUE(GetProcessHandleCount(GetCurrentProcess(), &handlesAfter));
  EXPECT_EQ(handlesAfter, handlesBefore);
}

}  // namespace
