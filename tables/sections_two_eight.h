// The value lists that the version-5 tables of the two-element class
// (MotionClass_FE7FC4BB, table_FE7FC4BB.cpp) and the eight-element class
// (MotionClass_2CDE2B24, table_2CDE2B24.cpp) share; sections_two_eight.cpp
// holds the two entry points.
//
// Whole roles that both classes write alike are lists here: the root, both
// SubObjectBlock15 and SynchronizationSettings. Within SubObjectBlock31,
// SubObjectBlock81 and FindReferenceSettings the classes differ on some lines;
// every line that they write alike is one named run here, and each class file
// lists its role line by line, naming these runs and writing its own lines out.
//
// One run per line of leaves: the first leaf, the number of leaves, and their
// texts in leaf order. A BoundedValueGroup reads value, lower bound, upper
// bound, second value, flag, code.
#pragma once

#include <cstdint>

#include "tables/table_engine.h"

namespace vestoq {
namespace tables {
namespace two_eight {

// ---------------------------------------------------------------- helpers

// The position (from 1) of `leafId` in the leaf list of `role`; 0 when the list
// does not hold it, which IsWellFormed rejects in an override.
constexpr uint16_t PositionOf(Role role, uint32_t leafId) {
  const LeafList list = LeafListOf(role);
  const uint16_t count = LeafCount(list);
  for (uint16_t p = 1; p <= count; ++p)
    if (LeafIdAt(list, p) == leafId) return p;
  return 0;
}

// The rows of one role in a table, and the number of its first row, counting
// the name row of a full table as row 1.
constexpr uint32_t RowsOf(const ClassTable& table, Role role) {
  return ElementsOf(table, role) * LeafCount(LeafListOf(role));
}
constexpr uint32_t FirstRowOf(const ClassTable& table, Role role) {
  uint32_t row = table.form == TableForm::Full ? 2 : 1;
  for (size_t r = 0; r < RoleIndex(role); ++r) row += RowsOf(table, static_cast<Role>(r));
  return row;
}
constexpr uint32_t LastRowOf(const ClassTable& table, Role role) {
  return FirstRowOf(table, role) + RowsOf(table, role) - 1;
}

// ---------------------------------------------------------------- root

// 69 leaves of the motion object; no row for 0x58C00054 .. 0x58C00058.
inline constexpr ValueRun Root[] = {
    {0x58C0001E, 5, "1, 0, 1, 1, 1"},  // 0x58C0001E .. 0x58C00022
    {0x58C00023, 5, "1, 0, 1, 1, 1"},  // 0x58C00023 .. 0x58C00027
    {0x58C00028, 5, "1, 0, 1, 1, 1"},  // 0x58C00028 .. 0x58C0002C
    {0x58C0002D, 5, "1, 0, 1, 1, 1"},  // 0x58C0002D .. 0x58C00031
    {0x58C00032, 5, "1, 0, 1, 1, 1"},  // 0x58C00032 .. 0x58C00036
    {0x58C00037, 5, "1, 0, 1, 1, 1"},  // 0x58C00037 .. 0x58C0003B
    {0x58C0003C, 5, "1, 0, 1, 1, 1"},  // 0x58C0003C .. 0x58C00040
    {0x58C00041, 5, "0, 0, 1, 0, 1"},  // 0x58C00041 .. 0x58C00045
    {0x58C00046, 5, "0, 0, 1, 0, 1"},  // 0x58C00046 .. 0x58C0004A
    {0x58C0004B, 5, "0, 0, 1, 0, 1"},  // 0x58C0004B .. 0x58C0004F
    {0x58C00050, 4, "1, 5, 3, 1"},     // 0x58C00050 .. 0x58C00053
    {0x58C00059, 5, "1, 0, 1, 1, 1"},  // 0x58C00059 .. 0x58C0005D
    {0x58C0005E, 5, "0, 0, 1, 0, 1"},  // 0x58C0005E .. 0x58C00062
    {0x58C00063, 5, "1, 0, 1, 1, 1"},  // 0x58C00063 .. 0x58C00067
};

// ---------------------------------------------------------------- SubObjectBlock31

namespace sob31 {
inline constexpr ValueRun Leaves055 = {0x68C00055, 3, "1, 0, 10"};  // 0x68C00055 .. 0x68C00057
}  // namespace sob31

// ---------------------------------------------------------------- SubObjectBlock81

namespace sob81 {
inline constexpr ValueRun Group300 = {0x68C00300, 6, "0.5, 0, 1, 0.5, 1, 0"};     // 0x68C00300 .. 0x58C00305
inline constexpr ValueRun Leaves306 = {0x58C00306, 4, "1, 0, 0, 1"};              // 0x58C00306 .. 0x58C00309
inline constexpr ValueRun Leaf600 = {0x58C00600, 1, "1"};                         // 0x58C00600
inline constexpr ValueRun Leaf605 = {0x58C00605, 1, "4"};                         // 0x58C00605
inline constexpr ValueRun Leaves123 = {0x58C00123, 5, "0, 0, 1, 0, 1"};           // 0x58C00123 .. 0x58C00127
inline constexpr ValueRun Leaf069 = {0x68C00069, 1, "10"};                        // 0x68C00069
inline constexpr ValueRun Leaf0C8 = {0x68C000C8, 1, "0"};                         // 0x68C000C8
inline constexpr ValueRun Leaves101 = {0x68C00101, 2, "32767, 10"};               // 0x68C00101 .. 0x68C00102
inline constexpr ValueRun Leaves103 = {0x58C00103, 2, "2, 1"};                    // 0x58C00103 .. 0x58C00104
inline constexpr ValueRun Group105 = {0x68C00105, 6, "5, 0, 32767, 5, 1, 2"};     // 0x68C00105 .. 0x58C0010A
inline constexpr ValueRun Group10B = {0x68C0010B, 6, "0, -10, 0, 0, 1, 6"};       // 0x68C0010B .. 0x58C00110
inline constexpr ValueRun Group111 = {0x68C00111, 6, "0, 0, 10, 0, 1, 6"};        // 0x68C00111 .. 0x58C00116
inline constexpr ValueRun Leaves117 = {0x58C00117, 5, "1, 0, 1, 1, 1"};           // 0x58C00117 .. 0x58C0011B
inline constexpr ValueRun Group11C = {0x68C0011C, 6, "100, 0, 1000, 100, 1, 2"};  // 0x68C0011C .. 0x58C00121
}  // namespace sob81

// ---------------------------------------------------------------- FindReferenceSettings

// The first block, leaves 0x48 .. 0xFC. Every group of it reads
// 0, -2147483648, 2147483647, 0, 1, 5. The classes differ only in the first
// leaf of the runs at 0x4E, 0x59, 0x86, 0xB3 and 0xE7, written in the class files.
namespace frs {
inline constexpr const char* BoundGroup = "0, -2147483648, 2147483647, 0, 1, 5";

inline constexpr ValueRun Group048 = {0x68C00048, 6, BoundGroup};        // 0x68C00048 .. 0x58C0004D
inline constexpr ValueRun Leaves05E = {0x58C0005E, 5, "0, 0, 1, 0, 1"};  // 0x58C0005E .. 0x58C00062
inline constexpr ValueRun Group063 = {0x68C00063, 6, BoundGroup};        // 0x68C00063 .. 0x58C00068
inline constexpr ValueRun Group069 = {0x68C00069, 6, BoundGroup};        // 0x68C00069 .. 0x58C0006E
inline constexpr ValueRun Leaves06F = {0x58C0006F, 5, "0, 0, 1, 0, 1"};  // 0x58C0006F .. 0x58C00073
inline constexpr ValueRun Group080 = {0x68C00080, 6, BoundGroup};        // 0x68C00080 .. 0x58C00085
inline constexpr ValueRun Leaves08B = {0x58C0008B, 5, "0, 0, 1, 0, 1"};  // 0x58C0008B .. 0x58C0008F
inline constexpr ValueRun Group090 = {0x68C00090, 6, BoundGroup};        // 0x68C00090 .. 0x58C00095
inline constexpr ValueRun Group096 = {0x68C00096, 6, BoundGroup};        // 0x68C00096 .. 0x58C0009B
inline constexpr ValueRun Leaves09C = {0x58C0009C, 5, "0, 0, 1, 0, 1"};  // 0x58C0009C .. 0x58C000A0
inline constexpr ValueRun Group0AD = {0x68C000AD, 6, BoundGroup};        // 0x68C000AD .. 0x58C000B2
inline constexpr ValueRun Leaves0B9 = {0x58C000B9, 5, "0, 0, 1, 0, 1"};  // 0x58C000B9 .. 0x58C000BD
inline constexpr ValueRun Group0BF = {0x68C000BF, 6, BoundGroup};        // 0x68C000BF .. 0x58C000C4
inline constexpr ValueRun Group0C5 = {0x68C000C5, 6, BoundGroup};        // 0x68C000C5 .. 0x58C000CA
inline constexpr ValueRun Leaves0CB = {0x58C000CB, 5, "0, 0, 1, 0, 1"};  // 0x58C000CB .. 0x58C000CF
inline constexpr ValueRun Leaves0D0 = {0x58C000D0, 5, "0, 0, 1, 0, 1"};  // 0x58C000D0 .. 0x58C000D4
inline constexpr ValueRun Group0E1 = {0x68C000E1, 6, BoundGroup};        // 0x68C000E1 .. 0x58C000E6
inline constexpr ValueRun Leaves0EC = {0x58C000EC, 5, "0, 0, 1, 0, 1"};  // 0x58C000EC .. 0x58C000F0
inline constexpr ValueRun Group0F1 = {0x68C000F1, 6, BoundGroup};        // 0x68C000F1 .. 0x58C000F6
inline constexpr ValueRun Group0F7 = {0x68C000F7, 6, BoundGroup};        // 0x68C000F7 .. 0x58C000FC

// The second block, leaves 0x13D .. 0x193, the same in both classes.
inline constexpr ValueRun Group13D = {0x68C0013D, 6, "50, 0, 2147483647, 50, 1, 4"};  // .. 0x58C00142
inline constexpr ValueRun Group143 = {0x68C00143, 6, "0, 0, 2147483647, 0, 1, 4"};    // .. 0x58C00148
inline constexpr ValueRun Group149 = {0x68C00149, 6, "0, 0, 2147483647, 0, 1, 4"};    // .. 0x58C0014E
inline constexpr ValueRun Group14F = {0x68C0014F, 6, "0, 0, 2147483647, 0, 1, 4"};    // .. 0x58C00154
inline constexpr ValueRun Group155 = {0x68C00155, 6, "0, 0, 2147483647, 0, 1, 4"};    // .. 0x58C0015A
inline constexpr ValueRun Group15B = {0x68C0015B, 6, "0, 0, 2147483647, 0, 1, 4"};    // .. 0x58C00160
inline constexpr ValueRun Group161 = {0x68C00161, 6, "20, 0, 150, 20, 1, 7"};         // .. 0x58C00166
inline constexpr ValueRun Group167 = {0x68C00167, 6, "20, 0, 150, 20, 1, 7"};         // .. 0x58C0016C
inline constexpr ValueRun Group16D = {0x68C0016D, 6, "20, 0, 150, 20, 1, 7"};         // .. 0x58C00172
inline constexpr ValueRun Group173 = {0x68C00173, 6, "20, 0, 150, 20, 1, 7"};         // .. 0x58C00178
inline constexpr ValueRun Group179 = {0x68C00179, 6, "20, 0, 150, 20, 1, 7"};         // .. 0x58C0017E
inline constexpr ValueRun Leaves17F = {0x58C0017F, 5, "0, 0, 1, 0, 1"};               // .. 0x58C00183
inline constexpr ValueRun Group184 = {0x68C00184, 6,
                                      "2125, -2147483648, 2147483647, 2125, 1, 5"};      // .. 0x58C00189
inline constexpr ValueRun Leaves18A = {0x58C0018A, 10, "0, 0, 1, 0, 1, 0, 0, 1, 0, 1"};  // .. 0x58C00193
}  // namespace frs

// ---------------------------------------------------------------- SubObjectBlock15

// 15 leaves of every element; no row for 0x58C00023.
inline constexpr ValueRun SubObjectBlock15[] = {
    {0x58C0001C, 7, "0, 0, 1, 0, 1, 0, 0"},     // 0x58C0001C .. 0x58C00022
    {0x58C00024, 8, "1, 0, 1, 0, 0, 1, 0, 1"},  // 0x58C00024 .. 0x58C0002B
};

// ---------------------------------------------------------------- SynchronizationSettings

// Element 0 of the object that AddSynchronizationSettings has just made. Its
// 0x58C00012 is an attribute of the element, not the object's element count.
inline constexpr ValueRun SynchronizationSettings[] = {
    {0x58C00010, 6, "0, 0, 0, 10, 1, 0"},  // 0x58C00010 .. 0x58C00015
    {0xE2C00016, 2, "{}, {}"},             // 0xE2C00016 .. 0xE2C00017
    {0x58C00018, 1, "1"},                  // 0x58C00018
};

}  // namespace two_eight
}  // namespace tables
}  // namespace vestoq
