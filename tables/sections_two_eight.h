// The SubObjectBlock81 list that the version-5 tables of the two-element class
// (MotionClass_FE7FC4BB, table_FE7FC4BB.cpp) and the eight-element class
// (MotionClass_2CDE2B24, table_2CDE2B24.cpp) share; sections_two_eight.cpp
// holds the two entry points. Their root, SubObjectBlock15 and
// SynchronizationSettings are the common lists (common_values.h), and so are
// the two-element class's SubObjectBlock31 and FindReferenceSettings.
//
// One run per line of leaves: the first leaf, the number of leaves, and their
// texts in leaf order. A BoundedValueGroup reads value, lower bound, upper
// bound, second value, flag, code.
#pragma once

#include "tables/table_engine.h"

namespace vestoq {
namespace tables {
namespace two_eight {

// SubObjectBlock81 of both classes, given the texts of the four runs in which
// they differ: 0x68C00601, 0x58C00128, 0x68C00135 and 0x58C00139.
constexpr RunList<18> SubObjectBlock81With(const char* at601, const char* at128, const char* at135,
                                           const char* at139) {
  return {{
      {0x68C00300, 6, "0.5, 0, 1, 0.5, 1, 0"},     // 0x68C00300 .. 0x58C00305
      {0x58C00306, 4, "1, 0, 0, 1"},               // 0x58C00306 .. 0x58C00309
      {0x58C00600, 1, "1"},                        // 0x58C00600
      {0x68C00601, 4, at601},                      // 0x68C00601 .. 0x68C00604
      {0x58C00605, 1, "4"},                        // 0x58C00605
      {0x58C00123, 5, "0, 0, 1, 0, 1"},            // 0x58C00123 .. 0x58C00127
      {0x58C00128, 13, at128},                     // 0x58C00128 .. 0x58C00134
      {0x68C00135, 4, at135},                      // 0x68C00135 .. 0x68C00138
      {0x58C00139, 8, at139},                      // 0x58C00139 .. 0x58C00140
      {0x68C00069, 1, "10"},                       // 0x68C00069
      {0x68C000C8, 1, "0"},                        // 0x68C000C8
      {0x68C00101, 2, "32767, 10"},                // 0x68C00101 .. 0x68C00102
      {0x58C00103, 2, "2, 1"},                     // 0x58C00103 .. 0x58C00104
      {0x68C00105, 6, "5, 0, 32767, 5, 1, 2"},     // 0x68C00105 .. 0x58C0010A
      {0x68C0010B, 6, "0, -10, 0, 0, 1, 6"},       // 0x68C0010B .. 0x58C00110
      {0x68C00111, 6, "0, 0, 10, 0, 1, 6"},        // 0x68C00111 .. 0x58C00116
      {0x58C00117, 5, "1, 0, 1, 1, 1"},            // 0x58C00117 .. 0x58C0011B
      {0x68C0011C, 6, "100, 0, 1000, 100, 1, 2"},  // 0x68C0011C .. 0x58C00121
  }};
}

}  // namespace two_eight
}  // namespace tables
}  // namespace vestoq
