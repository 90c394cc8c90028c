// The leaf lists of the six roles of a version-5 table, in row order. Every
// table and every element uses the same lists; only the values differ.
// One id can stand in several lists: it then names a different attribute of a
// different class (0x58C00050 is a leaf of the motion object, of
// SubObjectBlock31 and of FindReferenceSettings).
//
// Included by table_engine.h; include that one.
#pragma once

namespace vestoq {
namespace tables {

constexpr RunShape Plain = RunShape::Plain;
constexpr RunShape Groups = RunShape::Groups;

// The motion object itself: 69 U32 leaves; 0x58C00054-0x58C00058 are not among them.
inline constexpr LeafRun RootBlockLeaves[] = {
    {0x58C0001E, 54, Plain},  //  1-54
    {0x58C00059, 15, Plain},  // 55-69
};

inline constexpr LeafRun SubObjectBlock31Leaves[] = {
    {0x58C00050, 5, Plain},  //  1-5
    {0x68C00055, 3, Plain},  //  6-8
    {0x58C00058, 1, Plain},  //  9
    {0x68C00059, 4, Plain},  // 10-13
    {0x58C0005D, 1, Plain},  // 14
    {0x68C0005E, 4, Plain},  // 15-18
    {0x58C00062, 1, Plain},  // 19
    {0x68C00063, 4, Plain},  // 20-23
    {0x58C00067, 1, Plain},  // 24
    {0x68C00068, 1, Plain},  // 25
    {0x58C00089, 1, Plain},  // 26
    {0x58C0008D, 5, Plain},  // 27-31
};

// Drops back to lower attribute numbers after 0x58C00605 and after 0x58C00140.
inline constexpr LeafRun SubObjectBlock81Leaves[] = {
    {0x68C00300, 1, Groups},  //  1-6
    {0x58C00306, 4, Plain},   //  7-10
    {0x58C00600, 1, Plain},   // 11
    {0x68C00601, 4, Plain},   // 12-15
    {0x58C00605, 1, Plain},   // 16
    {0x58C00123, 18, Plain},  // 17-34
    {0x68C00135, 1, Groups},  // 35-40
    {0x58C0013B, 6, Plain},   // 41-46
    {0x68C00069, 1, Plain},   // 47
    {0x68C000C8, 1, Plain},   // 48
    {0x68C00101, 2, Plain},   // 49-50
    {0x58C00103, 2, Plain},   // 51-52
    {0x68C00105, 3, Groups},  // 53-70
    {0x58C00117, 5, Plain},   // 71-75
    {0x68C0011C, 1, Groups},  // 76-81
};

// Positions 45-54 take 0x58C0008B-0x58C0008F before 0x58C00086-0x58C0008A.
inline constexpr LeafRun FindReferenceSettingsLeaves[] = {
    {0x68C00048, 1, Groups},   //   1-6
    {0x58C0004E, 5, Plain},    //   7-11
    {0x58C00059, 10, Plain},   //  12-21
    {0x68C00063, 2, Groups},   //  22-33
    {0x58C0006F, 5, Plain},    //  34-38
    {0x68C00080, 1, Groups},   //  39-44
    {0x58C0008B, 5, Plain},    //  45-49
    {0x58C00086, 5, Plain},    //  50-54
    {0x68C00090, 2, Groups},   //  55-66
    {0x58C0009C, 5, Plain},    //  67-71
    {0x68C000AD, 1, Groups},   //  72-77
    {0x58C000B3, 5, Plain},    //  78-82
    {0x58C000B9, 5, Plain},    //  83-87
    {0x68C000BF, 2, Groups},   //  88-99
    {0x58C000CB, 10, Plain},   // 100-109
    {0x68C000E1, 1, Groups},   // 110-115
    {0x58C000E7, 10, Plain},   // 116-125
    {0x68C000F1, 2, Groups},   // 126-137
    {0x68C0013D, 11, Groups},  // 138-203
    {0x58C0017F, 5, Plain},    // 204-208
    {0x68C00184, 1, Groups},   // 209-214
    {0x58C0018A, 10, Plain},   // 215-224
};

// 0x58C00023 is not among them.
inline constexpr LeafRun SubObjectBlock15Leaves[] = {
    {0x58C0001C, 7, Plain},  // 1-7
    {0x58C00024, 8, Plain},  // 8-15
};

inline constexpr LeafRun SynchronizationSettingsLeaves[] = {
    {0x58C00010, 6, Plain},  // 1-6
    {0xE2C00016, 2, Plain},  // 7-8
    {0x58C00018, 1, Plain},  // 9
};

constexpr LeafList LeafListOf(Role role) {
  switch (role) {
    case Role::RootBlock:
      return MakeLeafList(RootBlockLeaves);
    case Role::SubObjectBlock31:
      return MakeLeafList(SubObjectBlock31Leaves);
    case Role::SubObjectBlock81:
      return MakeLeafList(SubObjectBlock81Leaves);
    case Role::FindReferenceSettings:
      return MakeLeafList(FindReferenceSettingsLeaves);
    case Role::SubObjectBlock15:
      return MakeLeafList(SubObjectBlock15Leaves);
    case Role::SynchronizationSettings:
      return MakeLeafList(SynchronizationSettingsLeaves);
  }
  return LeafList{nullptr, 0};
}

namespace detail {
constexpr bool Counts(Role role, uint16_t leaves, uint16_t u32, uint16_t f64, uint16_t arrays,
                      uint16_t groups) {
  const LeafList list = LeafListOf(role);
  return LeafCount(list) == leaves && LeafCountOfType(list, TypeU32) == u32 &&
         LeafCountOfType(list, TypeF64) == f64 && LeafCountOfType(list, TypeArrayValue) == arrays &&
         GroupCount(list) == groups;
}
}  // namespace detail

// Leaves, U32 leaves, F64 leaves, array values and BoundedValueGroups per role.
static_assert(detail::Counts(Role::RootBlock, 69, 69, 0, 0, 0));
static_assert(detail::Counts(Role::SubObjectBlock31, 31, 15, 16, 0, 0));
static_assert(detail::Counts(Role::SubObjectBlock81, 81, 49, 32, 0, 6));
static_assert(detail::Counts(Role::FindReferenceSettings, 224, 128, 96, 0, 24));
static_assert(detail::Counts(Role::SubObjectBlock15, 15, 15, 0, 0, 0));
static_assert(detail::Counts(Role::SynchronizationSettings, 9, 7, 0, 2, 0));

}  // namespace tables
}  // namespace vestoq
