// The board type mapping: from the driver's board type code to the class of the
// board object that mirrors the board and to the class of its motion object;
// the motion classes themselves and, for each, the settings references that the
// motion object's link tree follows.
//
// Everything here is constant data and plain functions: no store access.
#pragma once

#include <cstddef>
#include <cstdint>

#include "discovery/board_attributes.h"
#include "platform/win.h"

namespace vestoq {

// All sixteen bytes; usable in constant expressions, unlike the system's ==.
constexpr bool SameGuid(const GUID& a, const GUID& b) {
  if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
  for (int i = 0; i < 8; ++i) {
    if (a.Data4[i] != b.Data4[i]) return false;
  }
  return true;
}

// The board objects' common class: queries on it return the objects of every board class.
inline constexpr GUID BoardBaseClass = {
    0x0D195B04, 0x376F, 0x416B, {0x82, 0xB3, 0x58, 0xE4, 0xC8, 0xA5, 0xFC, 0x5F}};

constexpr uint32_t BoardClassFirstCode = 3;
constexpr uint32_t BoardClassLastCode = 64;

// Motion classes, in the order IsMotionClass compares them.
inline constexpr GUID MotionClass_178A75BF = {
    0x178A75BF, 0xC7BA, 0x488A, {0x96, 0x5D, 0xD0, 0x3F, 0x88, 0x3E, 0x79, 0xB1}};
inline constexpr GUID MotionClass_DC0987F5 = {
    0xDC0987F5, 0x4268, 0x43DA, {0x96, 0xDC, 0x9C, 0xC7, 0x8D, 0x9D, 0x38, 0xEE}};
inline constexpr GUID MotionClass_2CDE2B24 = {
    0x2CDE2B24, 0xAF49, 0x49B7, {0xBC, 0xCE, 0x07, 0xBD, 0xBF, 0xF9, 0xCA, 0xDF}};
inline constexpr GUID MotionClass_FE7FC4BB = {
    0xFE7FC4BB, 0x5184, 0x4518, {0x9C, 0xB4, 0xCE, 0xBB, 0xEF, 0xA6, 0x74, 0xDF}};
inline constexpr GUID MotionClass_3C6D2099 = {
    0x3C6D2099, 0x7D01, 0x447D, {0x99, 0x36, 0x4A, 0x74, 0x03, 0x2B, 0xE7, 0xD1}};
inline constexpr GUID MotionClass_D2CBE151 = {
    0xD2CBE151, 0x1D8E, 0x40DE, {0xAC, 0x78, 0xCB, 0x33, 0x5F, 0x9E, 0x1F, 0xB0}};
inline constexpr GUID MotionClass_6A50E97E = {
    0x6A50E97E, 0xBD5A, 0x4C5B, {0x99, 0x3F, 0xBA, 0x1C, 0x95, 0x4D, 0x1A, 0xB0}};
inline constexpr GUID MotionClass_E4FB42BC = {
    0xE4FB42BC, 0xA157, 0x4637, {0xAE, 0x07, 0x33, 0x4D, 0x65, 0x7D, 0x9F, 0x38}};

// Board classes.
inline constexpr GUID BoardClass_AB745077 = {
    0xAB745077, 0xA95A, 0x4A18, {0x88, 0xBE, 0x9D, 0x57, 0x8A, 0xB1, 0xCF, 0xE2}};
inline constexpr GUID BoardClass_A4B6482F = {
    0xA4B6482F, 0x09B4, 0x4AB7, {0xB3, 0x39, 0x7C, 0x00, 0x76, 0x49, 0xC5, 0x7D}};
inline constexpr GUID BoardClass_1DED31C0 = {
    0x1DED31C0, 0x8034, 0x4C6C, {0xBB, 0x39, 0x35, 0xF5, 0xEF, 0x49, 0xF1, 0x98}};
inline constexpr GUID BoardClass_B887567C = {
    0xB887567C, 0x52A1, 0x4B7F, {0x8F, 0x9E, 0xB0, 0xD7, 0x30, 0x27, 0x41, 0x22}};
inline constexpr GUID BoardClass_DE423C12 = {
    0xDE423C12, 0x2A11, 0x492B, {0x88, 0x70, 0xAF, 0x00, 0xBD, 0x0C, 0xF3, 0x51}};
inline constexpr GUID BoardClass_BE4063D2 = {
    0xBE4063D2, 0xE5CE, 0x405D, {0x84, 0x68, 0x33, 0xA0, 0x03, 0x6D, 0xA4, 0x0F}};
inline constexpr GUID BoardClass_046B7DD4 = {
    0x046B7DD4, 0x86D9, 0x405E, {0xBA, 0xBE, 0x62, 0xF8, 0x9B, 0xBB, 0xC5, 0x3D}};
inline constexpr GUID BoardClass_C3C25ACB = {
    0xC3C25ACB, 0x86E7, 0x435E, {0xA5, 0x6D, 0x56, 0x27, 0xCB, 0x78, 0x36, 0x2D}};
inline constexpr GUID BoardClass_3A93790A = {
    0x3A93790A, 0x9F84, 0x475B, {0xA0, 0x9E, 0x4B, 0x66, 0x15, 0x3A, 0x80, 0xDE}};
inline constexpr GUID BoardClass_075BE6E9 = {
    0x075BE6E9, 0xF5CC, 0x4216, {0x80, 0xFF, 0xBD, 0xD4, 0x22, 0x43, 0x2E, 0x48}};
inline constexpr GUID BoardClass_3085C2A6 = {
    0x3085C2A6, 0xF96F, 0x439C, {0x8D, 0x6A, 0x11, 0x42, 0xB1, 0x56, 0xEB, 0x08}};
inline constexpr GUID BoardClass_F664D35E = {
    0xF664D35E, 0xC43B, 0x465C, {0xBA, 0x71, 0xA9, 0x84, 0x9D, 0x7B, 0x1F, 0xC6}};
inline constexpr GUID BoardClass_F2A14D5A = {
    0xF2A14D5A, 0x9922, 0x4434, {0x97, 0x93, 0xFA, 0x23, 0xB6, 0xF4, 0x31, 0x03}};
inline constexpr GUID BoardClass_08538C48 = {
    0x08538C48, 0x74FA, 0x48CE, {0xBE, 0x63, 0xD8, 0x11, 0xDA, 0xE0, 0x58, 0x47}};
inline constexpr GUID BoardClass_0C531F88 = {
    0x0C531F88, 0x5985, 0x43E8, {0x81, 0x04, 0xCD, 0x32, 0x56, 0x35, 0x19, 0x69}};
inline constexpr GUID BoardClass_92F53003 = {
    0x92F53003, 0x1E88, 0x448D, {0x9D, 0x44, 0x25, 0x72, 0x92, 0xA5, 0xE6, 0x25}};
inline constexpr GUID BoardClass_195CABDE = {
    0x195CABDE, 0x0CD9, 0x4350, {0xAD, 0xB4, 0xA9, 0x45, 0xB2, 0xAF, 0x4F, 0xBA}};
inline constexpr GUID BoardClass_F5647C9C = {
    0xF5647C9C, 0x9419, 0x4170, {0xA4, 0x96, 0xFF, 0x26, 0x64, 0xFE, 0xC2, 0x34}};
inline constexpr GUID BoardClass_6F727EF2 = {
    0x6F727EF2, 0xC1DE, 0x4BC8, {0x8B, 0x67, 0x5D, 0xAD, 0x19, 0xD2, 0x74, 0xBF}};
inline constexpr GUID BoardClass_62B4BAE1 = {
    0x62B4BAE1, 0x9F3B, 0x402A, {0x86, 0xDE, 0xE0, 0x9F, 0x6A, 0x36, 0x46, 0x1F}};
inline constexpr GUID BoardClass_203920E5 = {
    0x203920E5, 0xF99F, 0x4FD9, {0x9C, 0x7B, 0x27, 0xE4, 0xB3, 0x13, 0xB9, 0x75}};
inline constexpr GUID BoardClass_AD3D4F35 = {
    0xAD3D4F35, 0x82AE, 0x4BA1, {0x9C, 0x5B, 0xF2, 0xFE, 0xCB, 0xA9, 0x3B, 0x2F}};
inline constexpr GUID BoardClass_FA4CBE1D = {
    0xFA4CBE1D, 0xBD9A, 0x4767, {0x8A, 0xD5, 0xDA, 0xDF, 0xB8, 0x03, 0x0E, 0x45}};
inline constexpr GUID BoardClass_AF4010A2 = {
    0xAF4010A2, 0xE3BB, 0x4C6B, {0x98, 0x9F, 0xE4, 0x96, 0x37, 0xF3, 0x90, 0xB4}};
inline constexpr GUID BoardClass_DF026FA6 = {
    0xDF026FA6, 0x10D0, 0x4EED, {0x83, 0x2C, 0x3C, 0x8B, 0xED, 0x09, 0x6A, 0xBD}};
inline constexpr GUID BoardClass_7AEF58D4 = {
    0x7AEF58D4, 0xB5EC, 0x49C0, {0x8A, 0xD6, 0x6E, 0xD7, 0x7D, 0x5B, 0xAF, 0x68}};
inline constexpr GUID BoardClass_D6D2A7C3 = {
    0xD6D2A7C3, 0xA373, 0x4DC6, {0xA1, 0x5F, 0x0E, 0x73, 0xFB, 0x52, 0xAD, 0x75}};
inline constexpr GUID BoardClass_E181619B = {
    0xE181619B, 0x9BC7, 0x4D99, {0x9E, 0x9A, 0x35, 0x88, 0x99, 0xEB, 0xB9, 0x09}};

// Board class of each board type code from 3 to 64; NULL where the code has none.
inline constexpr const GUID* BoardClassTable[BoardClassLastCode - BoardClassFirstCode + 1] = {
    &BoardClass_AB745077,  // 3
    &BoardClass_A4B6482F,  // 4
    &BoardClass_1DED31C0,  // 5
    nullptr,               // 6
    &BoardClass_B887567C,  // 7
    &BoardClass_DE423C12,  // 8
    &BoardClass_BE4063D2,  // 9
    nullptr,               // 10
    &BoardClass_046B7DD4,  // 11
    &BoardClass_C3C25ACB,  // 12
    &BoardClass_3A93790A,  // 13
    nullptr,               // 14
    nullptr,               // 15
    nullptr,               // 16
    &BoardClass_075BE6E9,  // 17
    &BoardClass_3085C2A6,  // 18
    &BoardClass_F664D35E,  // 19
    &BoardClass_F2A14D5A,  // 20
    &BoardClass_08538C48,  // 21
    nullptr,               // 22
    nullptr,               // 23
    nullptr,               // 24
    &BoardClass_0C531F88,  // 25
    nullptr,               // 26
    &BoardClass_92F53003,  // 27
    &BoardClass_195CABDE,  // 28
    &BoardClass_F5647C9C,  // 29
    &BoardClass_6F727EF2,  // 30
    &BoardClass_62B4BAE1,  // 31
    &BoardClass_203920E5,  // 32
    nullptr,               // 33
    &BoardClass_AD3D4F35,  // 34
    &BoardClass_FA4CBE1D,  // 35
    &BoardClass_AF4010A2,  // 36
    &BoardClass_DF026FA6,  // 37
    nullptr,               // 38
    nullptr,               // 39
    nullptr,               // 40
    &BoardClass_7AEF58D4,  // 41
    nullptr,               // 42
    nullptr,               // 43
    nullptr,               // 44
    nullptr,               // 45
    nullptr,               // 46
    nullptr,               // 47
    nullptr,               // 48
    nullptr,               // 49
    nullptr,               // 50
    nullptr,               // 51
    nullptr,               // 52
    nullptr,               // 53
    nullptr,               // 54
    nullptr,               // 55
    nullptr,               // 56
    nullptr,               // 57
    nullptr,               // 58
    nullptr,               // 59
    nullptr,               // 60
    &BoardClass_195CABDE,  // 61
    &BoardClass_92F53003,  // 62
    &BoardClass_203920E5,  // 63
    &BoardClass_0C531F88,  // 64
};

inline constexpr const GUID* MotionClassTable[] = {
    &MotionClass_178A75BF, &MotionClass_DC0987F5, &MotionClass_2CDE2B24, &MotionClass_FE7FC4BB,
    &MotionClass_3C6D2099, &MotionClass_D2CBE151, &MotionClass_6A50E97E, &MotionClass_E4FB42BC,
};
constexpr size_t MotionClassCount = sizeof(MotionClassTable) / sizeof(MotionClassTable[0]);
static_assert(MotionClassCount == 8);

// The plug-in's board objects of these classes go in the upgrade from data version 0.
inline constexpr const GUID* LegacyBoardClassTable[] = {
    &BoardClass_195CABDE, &BoardClass_62B4BAE1, &BoardClass_92F53003, &BoardClass_D6D2A7C3,
    &BoardClass_E181619B, &BoardClass_203920E5, &BoardClass_0C531F88, &BoardClass_AD3D4F35,
    &BoardClass_FA4CBE1D, &BoardClass_DF026FA6, &BoardClass_AF4010A2,
};
constexpr size_t LegacyBoardClassCount = sizeof(LegacyBoardClassTable) / sizeof(LegacyBoardClassTable[0]);
static_assert(LegacyBoardClassCount == 11);

// Code families of the motion-class choice.
inline constexpr uint32_t BoardTypeFamilyA[] = {0,  3,  6,  7,  11, 14, 17, 27, 28,
                                                31, 34, 35, 36, 37, 41, 51, 61, 62};
inline constexpr uint32_t BoardTypeFamilyB[] = {1,  2,  4,  5,  8,  9,  12, 13, 18, 19,
                                                20, 21, 22, 23, 25, 29, 30, 32, 63, 64};
inline constexpr uint32_t BoardTypeFamilyBSubset[] = {2, 5, 9, 13, 19, 21, 23, 25, 29, 32, 63, 64};

template <size_t N>
constexpr bool InCodeFamily(const uint32_t (&family)[N], uint32_t code) {
  for (uint32_t member : family) {
    if (member == code) return true;
  }
  return false;
}

// The board class of a code, or NULL: only codes 3 to 64 have one.
constexpr const GUID* BoardClassForBoardType(uint32_t code) {
  if (code < BoardClassFirstCode || code > BoardClassLastCode) return nullptr;
  return BoardClassTable[code - BoardClassFirstCode];
}

// The motion class of a code, or NULL. The tests run in this order and the
// first that holds decides; several family codes are caught before the families.
constexpr const GUID* MotionClassForBoardType(uint32_t code) {
  switch (code) {
    case 27:
    case 28:
    case 31:
    case 41:
    case 51:
      return &MotionClass_178A75BF;
    case 25:
    case 32:
      return &MotionClass_DC0987F5;
    case 34:
    case 35:
      return &MotionClass_2CDE2B24;
    case 36:
    case 37:
    case 61:
    case 62:
      return &MotionClass_178A75BF;
    case 63:
    case 64:
      return &MotionClass_DC0987F5;
    default:
      break;
  }
  if (InCodeFamily(BoardTypeFamilyB, code)) {
    return InCodeFamily(BoardTypeFamilyBSubset, code) ? &MotionClass_D2CBE151 : &MotionClass_6A50E97E;
  }
  if (InCodeFamily(BoardTypeFamilyA, code)) return &MotionClass_E4FB42BC;
  return nullptr;
}

// 1 when the class is one of the eight motion classes, all sixteen bytes compared.
constexpr bool IsMotionClassId(const GUID& classId) {
  for (const GUID* motionClass : MotionClassTable) {
    if (SameGuid(*motionClass, classId)) return true;
  }
  return false;
}

// One settings reference that a motion object's link tree follows.
struct SettingsLink {
  uint32_t reference;  // AttrSettingsRef13 to AttrSettingsRef1C
  bool linkElements;   // link the settings object's elements under it too
};

// The settings references of one motion class, in the order they are linked.
struct SettingsLinkRow {
  const GUID* motionClass;
  uint32_t count;
  SettingsLink links[10];
};

inline constexpr SettingsLinkRow SettingsLinkTable[] = {
    {&MotionClass_178A75BF,
     10,
     {{AttrSettingsRef14, true},
      {AttrSettingsRef15, true},
      {AttrSettingsRef16, true},
      {AttrSettingsRef17, true},
      {AttrSettingsRef18, true},
      {AttrSettingsRef19, true},
      {AttrSettingsRef1A, true},
      {AttrSettingsRef1B, true},
      {AttrSettingsRef1C, true},
      {AttrSettingsRef13, false}}},
    {&MotionClass_DC0987F5,
     9,
     {{AttrSettingsRef13, true},
      {AttrSettingsRef14, true},
      {AttrSettingsRef15, true},
      {AttrSettingsRef16, true},
      {AttrSettingsRef17, true},
      {AttrSettingsRef19, true},
      {AttrSettingsRef1A, true},
      {AttrSettingsRef1B, true},
      {AttrSettingsRef1C, false}}},
    {&MotionClass_2CDE2B24,
     10,
     {{AttrSettingsRef13, true},
      {AttrSettingsRef14, true},
      {AttrSettingsRef15, true},
      {AttrSettingsRef16, true},
      {AttrSettingsRef17, true},
      {AttrSettingsRef18, true},
      {AttrSettingsRef19, true},
      {AttrSettingsRef1A, true},
      {AttrSettingsRef1B, true},
      {AttrSettingsRef1C, false}}},
    {&MotionClass_FE7FC4BB,
     10,
     {{AttrSettingsRef13, true},
      {AttrSettingsRef14, true},
      {AttrSettingsRef15, true},
      {AttrSettingsRef16, true},
      {AttrSettingsRef17, true},
      {AttrSettingsRef18, true},
      {AttrSettingsRef19, true},
      {AttrSettingsRef1A, true},
      {AttrSettingsRef1B, true},
      {AttrSettingsRef1C, false}}},
    {&MotionClass_3C6D2099,
     9,
     {{AttrSettingsRef14, true},
      {AttrSettingsRef15, true},
      {AttrSettingsRef16, true},
      {AttrSettingsRef17, true},
      {AttrSettingsRef18, true},
      {AttrSettingsRef19, true},
      {AttrSettingsRef1A, true},
      {AttrSettingsRef1B, true},
      {AttrSettingsRef1C, true}}},
    {&MotionClass_D2CBE151,
     5,
     {{AttrSettingsRef13, true},
      {AttrSettingsRef14, true},
      {AttrSettingsRef15, true},
      {AttrSettingsRef16, true},
      {AttrSettingsRef17, true}}},
    {&MotionClass_6A50E97E,
     5,
     {{AttrSettingsRef13, true},
      {AttrSettingsRef14, true},
      {AttrSettingsRef15, true},
      {AttrSettingsRef16, true},
      {AttrSettingsRef17, true}}},
    {&MotionClass_E4FB42BC,
     5,
     {{AttrSettingsRef14, true},
      {AttrSettingsRef15, true},
      {AttrSettingsRef16, true},
      {AttrSettingsRef17, true},
      {AttrSettingsRef13, true}}},
};
constexpr size_t SettingsLinkRowCount = sizeof(SettingsLinkTable) / sizeof(SettingsLinkTable[0]);

constexpr uint32_t CountSettingsLinks(bool elementsOnly) {
  uint32_t total = 0;
  for (const SettingsLinkRow& row : SettingsLinkTable) {
    for (uint32_t i = 0; i < row.count; ++i) {
      if (!elementsOnly || row.links[i].linkElements) ++total;
    }
  }
  return total;
}
static_assert(SettingsLinkRowCount == MotionClassCount);
static_assert(CountSettingsLinks(false) == 63, "63 settings references in all");
static_assert(CountSettingsLinks(true) == 59, "59 of them with their elements");

// The row of a motion class, or NULL for any other class.
constexpr const SettingsLinkRow* FindSettingsLinkRow(const GUID& motionClass) {
  for (const SettingsLinkRow& row : SettingsLinkTable) {
    if (SameGuid(*row.motionClass, motionClass)) return &row;
  }
  return nullptr;
}

}  // namespace vestoq
