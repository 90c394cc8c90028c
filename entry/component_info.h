// The record by which the module describes one of its experts to the host.
//
// The host fixes the layout byte for byte (little-endian, 72 bytes on i686):
//    0  kind          u32     5 resource expert, 4 object expert
//    4  displayName   BSTR
//    8  clsid         GUID    the expert's class id
//   24  reserved24..reserved40, five u32, 0
//   44  bindingText   BSTR    (kind 5) or objectValue1 u32 (kind 4)
//   48  objectValue2  u32
//   52  reserved52    20 bytes, 0
// The record comes from the COM task allocator and its strings are automation
// strings; the caller owns all of them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/win.h"

namespace vestoq {

inline constexpr uint32_t ComponentKindObjectExpert = 4;
inline constexpr uint32_t ComponentKindResourceExpert = 5;

struct ExpertComponentInfo {
  uint32_t kind;
  BSTR displayName;
  GUID clsid;
  uint32_t reserved24;
  uint32_t reserved28;
  uint32_t reserved32;
  uint32_t reserved36;
  uint32_t reserved40;
  // Which member is meant depends on the kind.
  union {
    BSTR bindingText;       // kind 5
    uint32_t objectValue1;  // kind 4
  };
  uint32_t objectValue2;
  uint8_t reserved52[20];
};

#if defined(_WIN32) && !defined(_WIN64)
static_assert(sizeof(ExpertComponentInfo) == 72, "the host reads 72 bytes");
static_assert(offsetof(ExpertComponentInfo, kind) == 0);
static_assert(offsetof(ExpertComponentInfo, displayName) == 4);
static_assert(offsetof(ExpertComponentInfo, clsid) == 8);
static_assert(offsetof(ExpertComponentInfo, reserved24) == 24);
static_assert(offsetof(ExpertComponentInfo, reserved28) == 28);
static_assert(offsetof(ExpertComponentInfo, reserved32) == 32);
static_assert(offsetof(ExpertComponentInfo, reserved36) == 36);
static_assert(offsetof(ExpertComponentInfo, reserved40) == 40);
static_assert(offsetof(ExpertComponentInfo, bindingText) == 44);
static_assert(offsetof(ExpertComponentInfo, objectValue1) == 44);
static_assert(offsetof(ExpertComponentInfo, objectValue2) == 48);
static_assert(offsetof(ExpertComponentInfo, reserved52) == 52);
#endif

// {86796DEC-B7A4-42F3-8DC6-769D4B676281}
inline constexpr CLSID CLSID_ResourceExpert = {
    0x86796DEC, 0xB7A4, 0x42F3, {0x8D, 0xC6, 0x76, 0x9D, 0x4B, 0x67, 0x62, 0x81}};
// {1B85790F-07BC-4546-98EE-2CBEC1D5C8CA}
inline constexpr CLSID CLSID_ObjectExpert = {
    0x1B85790F, 0x07BC, 0x4546, {0x98, 0xEE, 0x2C, 0xBE, 0xC1, 0xD5, 0xC8, 0xCA}};

}  // namespace vestoq
