// The version-5 value texts of MotionClass_178A75BF, role by role, in leaf-list
// order. MotionClass_DC0987F5 shares all of them but 108 rows, which it sets
// to "0" (table_DC0987F5.cpp).
//
// Each line: the first leaf, the number of leaves, and the texts used in turn
// over them. A BoundedValueGroup reads value, lower bound, upper bound, second
// value, flag, code.
#pragma once

#include "tables/table_engine.h"

namespace vestoq {
namespace tables {
namespace values_178A75BF {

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

inline constexpr ValueRun SubObjectBlock81[] = {
    {0x68C00300, 6, "0.5, 0, 1, 0.5, 1, 0"},     //  1-6
    {0x58C00306, 4, "1 0 0 1"},                  //  7-10
    {0x58C00600, 1, "1"},                        // 11
    {0x68C00601, 4, "0 0 255 0"},                // 12-15
    {0x58C00605, 1, "4"},                        // 16
    {0x58C00123, 6, "0 0 1 0 1 0"},              // 17-22; but 0x58C00128 is 2 on element 2
    {0x58C00129, 12, "0"},                       // 23-34, all 0
    {0x68C00135, 6, "0, 0, 0, 0, 0, 0"},         // 35-40
    {0x58C0013B, 6, "0 0 1 0 1 2"},              // 41-46
    {0x68C00069, 2, "10 0"},                     // 47-48
    {0x68C00101, 2, "32767 10"},                 // 49-50
    {0x58C00103, 2, "2 1"},                      // 51-52; but 1 2 on element 1
    {0x68C00105, 6, "5, 0, 32767, 5, 1, 2"},     // 53-58
    {0x68C0010B, 6, "0, -10, 0, 0, 1, 6"},       // 59-64
    {0x68C00111, 6, "0, 0, 10, 0, 1, 6"},        // 65-70
    {0x58C00117, 5, "1 0 1 1 1"},                // 71-75
    {0x68C0011C, 6, "100, 0, 1000, 100, 1, 2"},  // 76-81
};

inline constexpr ValueOverride SubObjectBlock81Elements[] = {
    {2, 22, "2"},  // 0x58C00128
    {1, 51, "1"},  // 0x58C00103
    {1, 52, "2"},  // 0x58C00104
};

// The groups hold 0, -2147483648, 2147483647, 0, 1, 5 unless said otherwise.
inline constexpr ValueRun FindReferenceSettings[] = {
    {0x68C00048, 6, "0, -2147483648, 2147483647, 0, 1, 5"},        //   1-6
    {0x58C0004E, 5, "1 0 1 1 1"},                                  //   7-11
    {0x58C00059, 10, "1 0 1 1 1; 0 0 1 0 1"},                      //  12-21
    {0x68C00063, 12, "0, -2147483648, 2147483647, 0, 1, 5"},       //  22-33
    {0x58C0006F, 5, "0 0 1 0 1"},                                  //  34-38
    {0x68C00080, 6, "0, -2147483648, 2147483647, 0, 1, 5"},        //  39-44
    {0x58C0008B, 5, "0 0 1 0 1"},                                  //  45-49
    {0x58C00086, 5, "1 0 1 1 1"},                                  //  50-54
    {0x68C00090, 12, "0, -2147483648, 2147483647, 0, 1, 5"},       //  55-66
    {0x58C0009C, 5, "0 0 1 0 1"},                                  //  67-71
    {0x68C000AD, 6, "0, -2147483648, 2147483647, 0, 1, 5"},        //  72-77
    {0x58C000B3, 5, "1 0 1 1 1"},                                  //  78-82
    {0x58C000B9, 5, "0 0 1 0 1"},                                  //  83-87
    {0x68C000BF, 12, "0, -2147483648, 2147483647, 0, 1, 5"},       //  88-99
    {0x58C000CB, 10, "0 0 1 0 1"},                                 // 100-109, twice
    {0x68C000E1, 6, "0, -2147483648, 2147483647, 0, 1, 5"},        // 110-115
    {0x58C000E7, 10, "1 0 1 1 1; 0 0 1 0 1"},                      // 116-125
    {0x68C000F1, 12, "0, -2147483648, 2147483647, 0, 1, 5"},       // 126-137
    {0x68C0013D, 6, "50, 0, 2147483647, 50, 1, 4"},                // 138-143
    {0x68C00143, 30, "0, 0, 2147483647, 0, 1, 4"},                 // 144-173, groups 0x143-0x15B
    {0x68C00161, 30, "20, 0, 150, 20, 1, 7"},                      // 174-203, groups 0x161-0x179
    {0x58C0017F, 5, "0 0 1 0 1"},                                  // 204-208
    {0x68C00184, 6, "2125, -2147483648, 2147483647, 2125, 1, 5"},  // 209-214
    {0x58C0018A, 10, "0 0 1 0 1"},                                 // 215-224, twice
};

inline constexpr ValueRun SubObjectBlock15[] = {
    {0x58C0001C, 7, "0 0 1 0 1 0 0"},    // 1-7
    {0x58C00024, 8, "1 0 1 0 0 1 0 1"},  // 8-15
};

inline constexpr ValueRun SynchronizationSettings[] = {
    {0x58C00010, 6, "0 0 0 10 1 0"},  // 1-6
    {0xE2C00016, 2, "{} {}"},         // 7-8
    {0x58C00018, 1, "1"},             // 9
};

}  // namespace values_178A75BF
}  // namespace tables
}  // namespace vestoq
