// The default-table engine: the version-5 tables of the motion classes as data,
// and one row generator that turns such data into attribute paths.
//
// A class table is its form (full or cleared), its reference layout, its
// element count N, the variant handed to AddSynchronizationSettings (full
// tables only) and one value text per row. The value texts of a role are runs
// over consecutive positions of the role's leaf list, plus a short list of
// per-element exceptions. Everything here is constexpr: the tables sit in
// read-only memory, need no static constructor, and every count is checked at
// compile time (IsWellFormed, RowCount).
//
// Rows come out in this order. Full table: the name row; the 69 root rows; the
// element rows of SubObjectBlock31, SubObjectBlock81, FindReferenceSettings and
// SubObjectBlock15, each role element 0 to N-1 in turn, each element in
// leaf-list order; the nine rows of SynchronizationSettings, element 0.
// Cleared table: the root rows, then the element rows of SubObjectBlock31,
// SubObjectBlock81 and FindReferenceSettings in the same manner.
#pragma once

#include <cstddef>
#include <cstdint>

#include "store/attribute_path.h"
#include "store/schema_ids.h"

struct IquvObject;

namespace vestoq {
namespace tables {

// ---------------------------------------------------------------- attribute ids

// Value types: the top byte of an attribute id.
constexpr uint8_t TypeU32 = 0x58;
constexpr uint8_t TypeI32 = 0x5A;
constexpr uint8_t TypeF64 = 0x68;
constexpr uint8_t TypeString = 0xB8;
constexpr uint8_t TypeReference = 0x20;
constexpr uint8_t TypeArrayValue = 0xE2;
constexpr uint8_t TypeReferenceArray = 0xEE;

constexpr uint32_t MakeAttributeId(uint8_t type, uint16_t number) {
  return (uint32_t{type} << 24) | 0x00C00000u | number;
}
constexpr uint8_t TypeOf(uint32_t attributeId) { return static_cast<uint8_t>(attributeId >> 24); }
constexpr uint16_t NumberOf(uint32_t attributeId) { return static_cast<uint16_t>(attributeId & 0xFFFFu); }

// The kind of the set record that writes a leaf follows from the leaf's type;
// 0 for a type that no table writes.
constexpr uint32_t KindForType(uint8_t type) {
  return type == TypeU32          ? AttributeKind::Integer
         : type == TypeF64        ? AttributeKind::Float
         : type == TypeArrayValue ? AttributeKind::ArrayValue
         : type == TypeString     ? AttributeKind::String
                                  : 0;
}

// The attribute ids of the schema (AttrName, AttrElements, AttrSettingsRef13 to
// AttrSettingsRef1C) come from store/schema_ids.h.

// The text the name row gives the FindReferenceSettings object.
constexpr const char* FindReferenceSettingsName = "Find Reference Settings";

// ---------------------------------------------------------------- leaf lists

// A run of a leaf list: `count` leaves with consecutive attribute numbers from
// `firstId`, all of its type; or `count` BoundedValueGroups back to back, each
// six leaves n..n+5 (F64 value, lower bound, upper bound, second value; U32
// flag, code), the first group starting at `firstId`.
enum class RunShape : uint8_t { Plain, Groups };

struct LeafRun {
  uint32_t firstId;
  uint16_t count;
  RunShape shape;
};

constexpr uint16_t LeavesIn(const LeafRun& run) {
  return static_cast<uint16_t>(run.shape == RunShape::Groups ? run.count * 6 : run.count);
}

// A role's ordered leaf list: a view of its runs.
struct LeafList {
  const LeafRun* runs;
  uint16_t runCount;
};

template <size_t N>
constexpr LeafList MakeLeafList(const LeafRun (&runs)[N]) {
  return LeafList{runs, static_cast<uint16_t>(N)};
}

constexpr uint16_t LeafCount(LeafList list) {
  uint16_t total = 0;
  for (uint16_t i = 0; i < list.runCount; ++i) total = static_cast<uint16_t>(total + LeavesIn(list.runs[i]));
  return total;
}

// The attribute id of the leaf `offset` (from 0, below LeavesIn(run)) of a run.
constexpr uint32_t LeafIdInRun(const LeafRun& run, uint16_t offset) {
  if (run.shape == RunShape::Plain) return run.firstId + offset;
  const uint16_t number = static_cast<uint16_t>(NumberOf(run.firstId) + offset);
  return MakeAttributeId(offset % 6 < 4 ? TypeF64 : TypeU32, number);
}

// The attribute id of the leaf at `position`, counted from 1; 0 when the list
// has no such position.
constexpr uint32_t LeafIdAt(LeafList list, uint16_t position) {
  if (position == 0) return 0;
  uint16_t offset = static_cast<uint16_t>(position - 1);
  for (uint16_t i = 0; i < list.runCount; ++i) {
    const LeafRun& run = list.runs[i];
    const uint16_t leaves = LeavesIn(run);
    if (offset < leaves) return LeafIdInRun(run, offset);
    offset = static_cast<uint16_t>(offset - leaves);
  }
  return 0;
}

constexpr uint16_t LeafCountOfType(LeafList list, uint8_t type) {
  uint16_t total = 0;
  const uint16_t count = LeafCount(list);
  for (uint16_t p = 1; p <= count; ++p)
    total = static_cast<uint16_t>(total + (TypeOf(LeafIdAt(list, p)) == type));
  return total;
}

constexpr uint16_t GroupCount(LeafList list) {
  uint16_t total = 0;
  for (uint16_t i = 0; i < list.runCount; ++i)
    if (list.runs[i].shape == RunShape::Groups) total = static_cast<uint16_t>(total + list.runs[i].count);
  return total;
}

// ---------------------------------------------------------------- roles and layouts

// The objects a version-5 table writes. RootBlock is the motion object itself;
// the others are settings objects, written element by element.
enum class Role : uint8_t {
  RootBlock,
  SubObjectBlock31,
  SubObjectBlock81,
  FindReferenceSettings,
  SubObjectBlock15,
  SynchronizationSettings,
};
constexpr size_t RoleCount = 6;
constexpr size_t RoleIndex(Role role) { return static_cast<size_t>(role); }

// The settings reference of the motion object under which each role's object
// hangs; 0 for RootBlock.
struct ReferenceLayout {
  uint32_t reference[RoleCount];
  constexpr uint32_t operator[](Role role) const { return reference[RoleIndex(role)]; }
};

// ReferenceLayoutB is ReferenceLayoutA with its first reference moved to the end.
inline constexpr ReferenceLayout ReferenceLayoutA = {
    {0, AttrSettingsRef14, AttrSettingsRef15, AttrSettingsRef17, AttrSettingsRef1B, AttrSettingsRef13}};
inline constexpr ReferenceLayout ReferenceLayoutB = {
    {0, AttrSettingsRef13, AttrSettingsRef14, AttrSettingsRef16, AttrSettingsRef1A, AttrSettingsRef1C}};

// ---------------------------------------------------------------- value texts

// Value texts of `count` consecutive leaves of a role, from the leaf `firstId`
// on (it must be the leaf at that position: IsWellFormed checks it). `texts`
// holds tokens separated by blanks, commas or semicolons, used in turn and
// repeated until `count` leaves are covered; `count` is a whole number of
// repetitions. {35, "1 0 1 1 1"} gives those five texts seven times over.
struct ValueRun {
  uint32_t firstId;
  uint16_t count;
  const char* texts;
};

// One element that differs from its role's runs: the leaf at `position`
// (counted from 1) of element `element` gets `text` (a single token).
// RootBlock and SynchronizationSettings have only element 0.
struct ValueOverride {
  uint8_t element;
  uint16_t position;
  const char* text;
};

struct RoleValues {
  const ValueRun* runs;
  uint16_t runCount;
  const ValueOverride* overrides;
  uint16_t overrideCount;
};

template <size_t R>
constexpr RoleValues Values(const ValueRun (&runs)[R]) {
  return RoleValues{runs, static_cast<uint16_t>(R), nullptr, 0};
}
template <size_t R, size_t O>
constexpr RoleValues Values(const ValueRun (&runs)[R], const ValueOverride (&overrides)[O]) {
  return RoleValues{runs, static_cast<uint16_t>(R), overrides, static_cast<uint16_t>(O)};
}

// A role's runs held by value, for a list that a function fills in: runs that
// several classes share, with the few lines in which they differ passed in.
template <size_t R>
struct RunList {
  ValueRun runs[R];
};

template <size_t R>
constexpr RoleValues Values(const RunList<R>& list) {
  return Values(list.runs);
}
template <size_t R, size_t O>
constexpr RoleValues Values(const RunList<R>& list, const ValueOverride (&overrides)[O]) {
  return Values(list.runs, overrides);
}

// The longest value token, without its terminating NUL.
constexpr size_t MaxValueTextLength = 23;

// ---------------------------------------------------------------- class tables

enum class TableForm : uint8_t { Full, Cleared };

struct ClassTable {
  TableForm form;
  const ReferenceLayout* layout;
  uint32_t elementCount;  // N, 1 to 8
  uint32_t syncVariant;   // third argument of AddSynchronizationSettings; full tables only
  // Indexed by Role. A cleared table leaves SubObjectBlock15 and
  // SynchronizationSettings empty.
  RoleValues values[RoleCount];
};

// Whether a role has rows in a table of this form.
constexpr bool HasRows(TableForm form, Role role) {
  return form == TableForm::Full || (role != Role::SubObjectBlock15 && role != Role::SynchronizationSettings);
}

// The number of elements a role's rows cover.
constexpr uint32_t ElementsOf(const ClassTable& table, Role role) {
  return !HasRows(table.form, role)
             ? 0
             : (role == Role::RootBlock || role == Role::SynchronizationSettings ? 1 : table.elementCount);
}

// The element indices of the rows, "0" to "7".
constexpr uint32_t MaxElementCount = 8;

}  // namespace tables
}  // namespace vestoq

#include "tables/leaf_lists.h"

namespace vestoq {
namespace tables {

// ---------------------------------------------------------------- compile-time checks

namespace detail {
constexpr bool IsSeparator(char c) { return c == ' ' || c == ',' || c == ';'; }

constexpr uint16_t TokenCount(const char* texts) {
  uint16_t count = 0;
  bool inToken = false;
  for (const char* p = texts; *p != '\0'; ++p) {
    const bool separator = IsSeparator(*p);
    if (!separator && !inToken) ++count;
    inToken = !separator;
  }
  return count;
}

constexpr bool TokensFit(const char* texts) {
  size_t length = 0;
  for (const char* p = texts; *p != '\0'; ++p) {
    length = IsSeparator(*p) ? 0 : length + 1;
    if (length > MaxValueTextLength) return false;
  }
  return true;
}

constexpr bool RoleIsWellFormed(const ClassTable& table, Role role) {
  const RoleValues& values = table.values[RoleIndex(role)];
  if (!HasRows(table.form, role)) return values.runCount == 0 && values.overrideCount == 0;
  const LeafList list = LeafListOf(role);
  const uint16_t leaves = LeafCount(list);
  uint16_t position = 1;
  for (uint16_t i = 0; i < values.runCount; ++i) {
    const ValueRun& run = values.runs[i];
    const uint16_t tokens = TokenCount(run.texts);
    if (run.count == 0 || tokens == 0 || run.count % tokens != 0 || !TokensFit(run.texts)) return false;
    if (LeafIdAt(list, position) != run.firstId) return false;
    position = static_cast<uint16_t>(position + run.count);
  }
  if (position != leaves + 1) return false;
  for (uint16_t i = 0; i < values.overrideCount; ++i) {
    const ValueOverride& o = values.overrides[i];
    if (o.element >= ElementsOf(table, role) || o.position == 0 || o.position > leaves) return false;
    if (TokenCount(o.text) != 1 || !TokensFit(o.text)) return false;
  }
  return true;
}
}  // namespace detail

// Every role's runs cover its leaf list exactly, each run starts at the leaf it
// names, and every exception names an element and position that exist.
constexpr bool IsWellFormed(const ClassTable& table) {
  if (table.elementCount == 0 || table.elementCount > MaxElementCount) return false;
  for (size_t r = 0; r < RoleCount; ++r)
    if (!detail::RoleIsWellFormed(table, static_cast<Role>(r))) return false;
  return true;
}

// The rows of one role in a table.
constexpr uint32_t RowsOf(const ClassTable& table, Role role) {
  return ElementsOf(table, role) * LeafCount(LeafListOf(role));
}

// The number of attribute paths a table applies, the name row included:
// 79 + 351 N for a full table, 69 + 336 N for a cleared one.
constexpr uint32_t RowCount(const ClassTable& table) {
  uint32_t rows = table.form == TableForm::Full ? 1 : 0;
  for (size_t r = 0; r < RoleCount; ++r) rows += RowsOf(table, static_cast<Role>(r));
  return rows;
}

// The number of a role's first and last row, counting the name row of a full
// table as row 1.
constexpr uint32_t FirstRowOf(const ClassTable& table, Role role) {
  uint32_t row = table.form == TableForm::Full ? 2 : 1;
  for (size_t r = 0; r < RoleIndex(role); ++r) row += RowsOf(table, static_cast<Role>(r));
  return row;
}
constexpr uint32_t LastRowOf(const ClassTable& table, Role role) {
  return FirstRowOf(table, role) + RowsOf(table, role) - 1;
}

// The position (from 1) of `leafId` in the leaf list of `role`; 0 when the list
// does not hold it, which IsWellFormed rejects in an override.
constexpr uint16_t PositionOf(Role role, uint32_t leafId) {
  const LeafList list = LeafListOf(role);
  const uint16_t count = LeafCount(list);
  for (uint16_t p = 1; p <= count; ++p)
    if (LeafIdAt(list, p) == leafId) return p;
  return 0;
}

// ---------------------------------------------------------------- the row generator

// Yields a table's rows in order, one at a time, without a host call and
// without allocating. The records of the current row stay valid until the next
// call of Next and point into the generator itself: do not copy or move it
// while a row is in use.
//
// Within an element the generator keeps its place in the leaf list and in the
// value runs (the run, the offset in it and the token that offset uses), so a
// row costs a step to the next leaf and the copy of one short token, whatever
// the length of the run.
class RowGenerator {
 public:
  explicit RowGenerator(const ClassTable& table) : table_(table) {}
  RowGenerator(const RowGenerator&) = delete;
  RowGenerator& operator=(const RowGenerator&) = delete;

  // Moves to the next row; false once the last row has been passed.
  bool Next();

  const AttributePathRecord* records() const { return records_; }
  uint32_t count() const { return count_; }

  // Where the current row writes. The name row reports FindReferenceSettings,
  // element 0 and position 0.
  bool isNameRow() const { return nameRow_; }
  Role role() const { return role_; }
  uint32_t element() const { return element_; }
  uint16_t position() const { return position_; }  // counted from 1
  uint32_t leafId() const { return records_[count_ - 1].attributeId; }
  const char* valueText() const { return records_[count_ - 1].valueText; }

 private:
  bool Advance();
  void EnterRole(Role role);
  void StartElement();
  void StepToNextLeaf();
  void Build();

  const ClassTable& table_;
  bool started_ = false;
  bool done_ = false;
  bool nameRow_ = false;
  Role role_ = Role::RootBlock;
  uint32_t element_ = 0;
  uint16_t position_ = 0;
  uint32_t count_ = 0;
  AttributePathRecord records_[3] = {};
  char index_[2] = {};
  char value_[MaxValueTextLength + 1] = {};

  // The current role: its leaf list, its leaf and element counts, its values.
  LeafList leaves_ = {nullptr, 0};
  uint16_t leafCount_ = 0;
  uint32_t elementCount_ = 0;
  const RoleValues* values_ = nullptr;
  // Whether an exception names the current element.
  bool elementHasOverrides_ = false;
  // The current leaf: its run in the leaf list and its offset there.
  uint16_t leafRun_ = 0;
  uint16_t leafOffset_ = 0;
  // The current value: its run, its offset there, and the start of the token
  // that offset uses (NULL past the last run).
  uint16_t valueRun_ = 0;
  uint16_t valueOffset_ = 0;
  const char* token_ = nullptr;
};

// Applies a table to a motion object: for a full table the preamble
// (AddSynchronizationSettings, the name row, RescaleElementValues), then every
// row through ApplyAttributePath, each result ignored. A CquvException from
// AddSynchronizationSettings passes to the caller before any row; a cleared
// table raises nothing.
void ApplyDefaultTable(IquvObject* object, const ClassTable& table);

}  // namespace tables
}  // namespace vestoq
