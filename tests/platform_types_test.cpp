#include <gtest/gtest.h>

#include <cstddef>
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

// The structures passed to the device-setup, version and OS calls keep the
// i686 Windows layouts (in the Windows build these are the real headers', so
// the same checks hold both declarations to one layout).
TEST(PlatformTypes, SystemStructuresKeepTheWin32Layouts) {
  static_assert(sizeof(SP_DEVINFO_DATA) == 28 && offsetof(SP_DEVINFO_DATA, DevInst) == 20, "");
  static_assert(sizeof(SP_DEVICE_INTERFACE_DATA) == 28 && offsetof(SP_DEVICE_INTERFACE_DATA, Flags) == 20,
                "");
  static_assert(sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A) == 5 &&
                    offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_A, DevicePath) == 4,
                "the detail's cbSize is 5 on 32-bit Windows");
  static_assert(sizeof(OSVERSIONINFOA) == 148 && offsetof(OSVERSIONINFOA, szCSDVersion) == 20, "");
  static_assert(sizeof(VS_FIXEDFILEINFO) == 52 && offsetof(VS_FIXEDFILEINFO, dwFileVersionLS) == 12, "");
  EXPECT_EQ(static_cast<uint32_t>(KEY_READ), 0x20019u);
  EXPECT_EQ(static_cast<uint32_t>(KEY_ALL_ACCESS), 0xF003Fu);
  EXPECT_EQ(static_cast<uint32_t>(DIGCF_DEVICEINTERFACE), 0x10u);
  EXPECT_EQ(ERROR_MORE_DATA, 234);
  EXPECT_TRUE(IID_ISupportErrorInfo ==
              (GUID{0xDF0B3D60, 0x548F, 0x101B, {0x8E, 0x65, 0x08, 0x00, 0x2B, 0x2B, 0xD1, 0x19}}));
  EXPECT_TRUE(IID_IErrorInfo ==
              (GUID{0x1CF2B120, 0x547D, 0x101B, {0x8E, 0x65, 0x08, 0x00, 0x2B, 0x2B, 0xD1, 0x19}}));
}
