#include <gtest/gtest.h>

#include <cstdint>

#include "platform/win.h"

// The plug-in shares these types with the host and the driver across a binary
// boundary: their sizes are those of 32-bit Windows in both builds.
TEST(PlatformTypes, KeepTheWin32Sizes) {
  static_assert(sizeof(HRESULT) == 4 && static_cast<HRESULT>(-1) < 0, "HRESULT is signed 32-bit");
  static_assert(sizeof(LONG) == 4 && sizeof(ULONG) == 4 && sizeof(DWORD) == 4 && sizeof(BOOL) == 4, "");
  static_assert(sizeof(WCHAR) == 2, "WCHAR is 16-bit");
  static_assert(sizeof(GUID) == 16, "");
  EXPECT_LT(E_FAIL, 0);
  EXPECT_EQ(static_cast<uint32_t>(E_INVALIDARG), 0x80070057u);
  EXPECT_TRUE(SUCCEEDED(S_FALSE));
}
