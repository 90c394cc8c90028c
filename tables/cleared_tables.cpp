// The cleared version-5 tables of MotionClass_6A50E97E, MotionClass_D2CBE151
// and MotionClass_E4FB42BC: four elements, no preamble. Nearly every leaf is
// "0"; the three classes differ only in the motion object's 0x58C00052 and in
// their reference layout. The values are the same on all four elements.
#include "tables/common_values.h"
#include "tables/table_engine.h"
#include "tables/version5_tables.h"

namespace vestoq {
namespace tables {
namespace {

// The root rows around 0x58C00050 .. 0x58C00053, which each class gives below.
constexpr ValueRun RootHead = {0x58C0001E, 50, "0"};  //  1-50
constexpr ValueRun RootTail = {0x58C00059, 15, "0"};  // 55-69

// The one line in which the classes differ: 0x58C00052 is 1, 2 and 3.
constexpr ValueRun Root_6A50E97E[] = {RootHead, {0x58C00050, 4, "1 5 1 1"}, RootTail};
constexpr ValueRun Root_D2CBE151[] = {RootHead, {0x58C00050, 4, "1 5 2 1"}, RootTail};
constexpr ValueRun Root_E4FB42BC[] = {RootHead, {0x58C00050, 4, "1 5 3 1"}, RootTail};

// SubObjectBlock31 is the common list.

constexpr ValueRun SubObjectBlock81[] = {
    {0x68C00300, 16, "0"},                        //  1-16
    {0x58C00123, 6, "0 0 1 0 0 2"},               // 17-22: 0x58C00125 = 1, 0x58C00128 = 2
    {0x58C00129, 12, "0 0 1 0 0 0 0 0 1 0 0 2"},  // 23-34: 0x58C0012B = 1, 0x58C00131 = 1, 0x58C00134 = 2
    {0x68C00135, 41, "0"},                        // 35-75
    {0x68C0011C, 6, "100, 0, 1000, 100, 1, 2"},   // 76-81
};

constexpr ValueRun FindReferenceSettings[] = {
    {0x68C00048, 224, "0"},  // 1-224
};

template <size_t R>
constexpr ClassTable ClearedTable(const ReferenceLayout& layout, const ValueRun (&root)[R]) {
  return ClassTable{
      TableForm::Cleared,
      &layout,
      4,
      0,
      {
          Values(root),
          Values(common::SubObjectBlock31),
          Values(SubObjectBlock81),
          Values(FindReferenceSettings),
          {},
          {},
      },
  };
}

}  // namespace

extern constexpr ClassTable Version5Table_6A50E97E = ClearedTable(ReferenceLayoutB, Root_6A50E97E);
extern constexpr ClassTable Version5Table_D2CBE151 = ClearedTable(ReferenceLayoutB, Root_D2CBE151);
extern constexpr ClassTable Version5Table_E4FB42BC = ClearedTable(ReferenceLayoutA, Root_E4FB42BC);

static_assert(IsWellFormed(Version5Table_6A50E97E));
static_assert(IsWellFormed(Version5Table_D2CBE151));
static_assert(IsWellFormed(Version5Table_E4FB42BC));
static_assert(RowCount(Version5Table_6A50E97E) == 1413);
static_assert(RowCount(Version5Table_D2CBE151) == 1413);
static_assert(RowCount(Version5Table_E4FB42BC) == 1413);

}  // namespace tables
}  // namespace vestoq
