// The board type mapping: from the driver's board type code to the class of the
// board object that mirrors the board and to the class of its motion object;
// the motion classes themselves and, for each, the settings references that the
// motion object's link tree follows.
//
// Everything here is constant data and plain functions: no store access.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/win.h"
#include "store/schema_ids.h"

namespace vestoq {

// All sixteen bytes; usable in constant expressions, unlike the system's ==.
constexpr bool SameGuid(const GUID& a, const GUID& b) {
  if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
  for (int i = 0; i < 8; ++i) {
    if (a.Data4[i] != b.Data4[i]) return false;
  }
  return true;
}

constexpr uint32_t BoardClassFirstCode = 3;
constexpr uint32_t BoardClassLastCode = 64;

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
