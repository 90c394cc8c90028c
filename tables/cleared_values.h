// The value texts that the three cleared version-5 tables (MotionClass_6A50E97E,
// MotionClass_D2CBE151, MotionClass_E4FB42BC) share. Nearly every leaf is "0";
// the classes differ only in the motion object's 0x58C00052 (their own files)
// and in their reference layout. The values are the same on all four elements.
#pragma once

#include "tables/table_engine.h"

namespace vestoq {
namespace tables {
namespace cleared {

// The root rows around 0x58C00052, which each class sets itself.
inline constexpr ValueRun RootHead = {0x58C0001E, 50, "0"};  //  1-50
inline constexpr ValueRun RootTail = {0x58C00059, 15, "0"};  // 55-69

inline constexpr ValueRun SubObjectBlock31[] = {
    {0x58C00050, 5, "0 0 2 0 0"},  //  1-5: 0x58C00052 = 2
    {0x68C00055, 3, "1 0 10"},     //  6-8: 0x68C00055 = 1, 0x68C00057 = 10
    {0x58C00058, 1, "0"},          //  9
    {0x68C00059, 4, "1 0 0 0"},    // 10-13: 0x68C00059 = 1
    {0x58C0005D, 18, "0"},         // 14-31
};

inline constexpr ValueRun SubObjectBlock81[] = {
    {0x68C00300, 16, "0"},                        //  1-16
    {0x58C00123, 6, "0 0 1 0 0 2"},               // 17-22: 0x58C00125 = 1, 0x58C00128 = 2
    {0x58C00129, 12, "0 0 1 0 0 0 0 0 1 0 0 2"},  // 23-34: 0x58C0012B = 1, 0x58C00131 = 1, 0x58C00134 = 2
    {0x68C00135, 41, "0"},                        // 35-75
    {0x68C0011C, 6, "100, 0, 1000, 100, 1, 2"},   // 76-81
};

inline constexpr ValueRun FindReferenceSettings[] = {
    {0x68C00048, 224, "0"},  // 1-224
};

}  // namespace cleared
}  // namespace tables
}  // namespace vestoq
