// The value texts that the version-5 tables of several motion classes write
// alike, role by role, in leaf-list order:
//
//   Root                     178A75BF, FE7FC4BB, 2CDE2B24
//   SubObjectBlock31         178A75BF, DC0987F5, FE7FC4BB and the cleared tables
//   FindReferenceSettings    178A75BF, DC0987F5 (with one exception), FE7FC4BB;
//                            2CDE2B24 through FindReferenceSettingsWith
//   SubObjectBlock15         every full table
//   SynchronizationSettings  every full table
//
// FullTableWith makes a full table of them all but SubObjectBlock81, as the
// tables of 178A75BF and FE7FC4BB are.
//
// Each line: the first leaf, the number of leaves, and the texts used in turn
// over them. A BoundedValueGroup reads value, lower bound, upper bound, second
// value, flag, code.
#pragma once

#include "tables/table_engine.h"

namespace vestoq {
namespace tables {
namespace common {

// 69 leaves of the motion object; no row for 0x58C00054 .. 0x58C00058.
inline constexpr ValueRun Root[] = {
    {0x58C0001E, 35, "1 0 1 1 1"},                        //  1-35, seven times
    {0x58C00041, 15, "0 0 1 0 1"},                        // 36-50, three times
    {0x58C00050, 4, "1 5 3 1"},                           // 51-54
    {0x58C00059, 15, "1 0 1 1 1; 0 0 1 0 1; 1 0 1 1 1"},  // 55-69
};

// Every leaf 0 but 0x58C00052 = 2, 0x68C00055 = 1, 0x68C00057 = 10, 0x68C00059 = 1.
inline constexpr ValueRun SubObjectBlock31[] = {
    {0x58C00050, 5, "0 0 2 0 0"},  //  1-5
    {0x68C00055, 3, "1 0 10"},     //  6-8
    {0x58C00058, 1, "0"},          //  9
    {0x68C00059, 4, "1 0 0 0"},    // 10-13
    {0x58C0005D, 18, "0"},         // 14-31
};

// The groups of FindReferenceSettings hold these texts unless said otherwise.
inline constexpr const char* BoundGroup = "0, -2147483648, 2147483647, 0, 1, 5";

// FindReferenceSettings, given the texts of the five U32 runs at 0x4E, 0x59,
// 0x86, 0xB3 and 0xE7, the only lines in which the classes differ.

constexpr RunList<24> FindReferenceSettingsWith(const char* at04E, const char* at059, const char* at086,
                                                const char* at0B3, const char* at0E7) {
  return {{
      {0x68C00048, 6, BoundGroup},                                   //   1-6
      {0x58C0004E, 5, at04E},                                        //   7-11
      {0x58C00059, 10, at059},                                       //  12-21
      {0x68C00063, 12, BoundGroup},                                  //  22-33
      {0x58C0006F, 5, "0 0 1 0 1"},                                  //  34-38
      {0x68C00080, 6, BoundGroup},                                   //  39-44
      {0x58C0008B, 5, "0 0 1 0 1"},                                  //  45-49
      {0x58C00086, 5, at086},                                        //  50-54
      {0x68C00090, 12, BoundGroup},                                  //  55-66
      {0x58C0009C, 5, "0 0 1 0 1"},                                  //  67-71
      {0x68C000AD, 6, BoundGroup},                                   //  72-77
      {0x58C000B3, 5, at0B3},                                        //  78-82
      {0x58C000B9, 5, "0 0 1 0 1"},                                  //  83-87
      {0x68C000BF, 12, BoundGroup},                                  //  88-99
      {0x58C000CB, 10, "0 0 1 0 1"},                                 // 100-109, twice
      {0x68C000E1, 6, BoundGroup},                                   // 110-115
      {0x58C000E7, 10, at0E7},                                       // 116-125
      {0x68C000F1, 12, BoundGroup},                                  // 126-137
      {0x68C0013D, 6, "50, 0, 2147483647, 50, 1, 4"},                // 138-143
      {0x68C00143, 30, "0, 0, 2147483647, 0, 1, 4"},                 // 144-173, groups 0x143-0x15B
      {0x68C00161, 30, "20, 0, 150, 20, 1, 7"},                      // 174-203, groups 0x161-0x179
      {0x58C0017F, 5, "0 0 1 0 1"},                                  // 204-208
      {0x68C00184, 6, "2125, -2147483648, 2147483647, 2125, 1, 5"},  // 209-214
      {0x58C0018A, 10, "0 0 1 0 1"},                                 // 215-224, twice
  }};
}

// The texts of every class but 2CDE2B24.
inline constexpr RunList<24> FindReferenceSettings =
    FindReferenceSettingsWith("1 0 1 1 1",              //   7-11
                              "1 0 1 1 1; 0 0 1 0 1",   //  12-21
                              "1 0 1 1 1",              //  50-54
                              "1 0 1 1 1",              //  78-82
                              "1 0 1 1 1; 0 0 1 0 1");  // 116-125

inline constexpr ValueRun SubObjectBlock15[] = {
    {0x58C0001C, 7, "0 0 1 0 1 0 0"},    // 1-7
    {0x58C00024, 8, "1 0 1 0 0 1 0 1"},  // 8-15
};

// Element 0 of the object that AddSynchronizationSettings has just made. Its
// 0x58C00012 is an attribute of the element, not the object's element count.
inline constexpr ValueRun SynchronizationSettings[] = {
    {0x58C00010, 6, "0 0 0 10 1 0"},  // 1-6
    {0xE2C00016, 2, "{} {}"},         // 7-8
    {0x58C00018, 1, "1"},             // 9
};

// A full table whose roles are all the common lists but SubObjectBlock81.
constexpr ClassTable FullTableWith(const ReferenceLayout& layout, uint32_t elementCount, uint32_t syncVariant,
                                   RoleValues subObjectBlock81) {
  return ClassTable{
      TableForm::Full,
      &layout,
      elementCount,
      syncVariant,
      {
          Values(Root),
          Values(SubObjectBlock31),
          subObjectBlock81,
          Values(FindReferenceSettings),
          Values(SubObjectBlock15),
          Values(SynchronizationSettings),
      },
  };
}

}  // namespace common
}  // namespace tables
}  // namespace vestoq
