// The row format of the version-3, version-4 and version-7 default writers.
//
// Every row of these writers is an element row: from the motion object, follow
// a settings reference, take element e of its AttrElements, set one leaf from
// a text. Unlike the version-5 tables, a writer writes only some leaves of an
// element, varies them by element and by class, and mixes references within
// one element, so its rows do not fit the version-5 engine's role tables.
// They are held here as the finished path records themselves, built at
// compile time from the leaf sets of each writer and laid out in read-only
// memory; applying a writer is one ApplyAttributePath per row.
//
// The settings references of the roles, and the leaves that a writer shares
// with the version-5 leaf lists, come from the table engine.
#pragma once

#include <cstddef>
#include <cstdint>

#include "store/attribute_path.h"
#include "store/schema_ids.h"
#include "tables/table_engine.h"

struct IquvObject;

namespace vestoq {
namespace upgrade {

// The three records of one row: {reference, Reference, ""},
// {AttrElements, Element, "e"}, {leaf, kind, value}.
constexpr uint32_t WriterRowRecords = 3;

struct WriterRow {
  AttributePathRecord records[WriterRowRecords];

  constexpr uint32_t reference() const { return records[0].attributeId; }
  constexpr const char* elementText() const { return records[1].valueText; }
  constexpr uint32_t leaf() const { return records[2].attributeId; }
  constexpr uint32_t kind() const { return records[2].kind; }
  constexpr const char* value() const { return records[2].valueText; }
};

// A writer's rows, in the order they are applied.
struct WriterTable {
  const WriterRow* rows;
  uint32_t count;
};

// Applies every row to the motion object, each result ignored: a row that
// cannot be followed or is refused sets nothing, and the next row follows.
// Raises nothing and commits nothing.
void ApplyWriter(IquvObject* object, const WriterTable& table);

// One leaf of a leaf set: its id, the kind of its set record, its value text.
struct WriterLeaf {
  uint32_t leaf;
  uint32_t kind;
  const char* value;
};

// The two kinds that the writers' leaf sets give, by short names.
constexpr uint32_t Integer = AttributeKind::Integer;
constexpr uint32_t Float = AttributeKind::Float;

// The kind of a writer's set record by the leaf's type: Integer for U32 and
// the I32 flag, Float for F64. Writers whose kinds depart from it give theirs.
constexpr uint32_t KindByType(uint32_t leaf) {
  return tables::TypeOf(leaf) == tables::TypeI32 ? AttributeKind::Integer
                                                 : tables::KindForType(tables::TypeOf(leaf));
}

// Whether every leaf of a set carries the kind of its type.
template <size_t N>
constexpr bool KindsFollowTypes(const WriterLeaf (&leaves)[N]) {
  for (const WriterLeaf& leaf : leaves)
    if (leaf.kind != KindByType(leaf.leaf)) return false;
  return true;
}

// The element index texts, "0" to "7".
inline constexpr const char* ElementIndexTexts[tables::MaxElementCount] = {"0", "1", "2", "3",
                                                                           "4", "5", "6", "7"};

// Collects the rows of one writer at compile time. `Capacity` is the writer's
// row count: a build that gives more rows, or fewer, fails its static_assert
// on complete().
template <uint32_t Capacity>
class WriterRowBuilder {
 public:
  constexpr void Add(uint32_t reference, uint32_t element, uint32_t leaf, uint32_t kind, const char* value) {
    if (size_ >= Capacity || element >= tables::MaxElementCount || kind == 0) {
      broken_ = true;
      return;
    }
    rows_[size_++] = WriterRow{{{reference, AttributeKind::Reference, ""},
                                {AttrElements, AttributeKind::Element, ElementIndexTexts[element]},
                                {leaf, kind, value}}};
  }
  constexpr void Add(uint32_t reference, uint32_t element, const WriterLeaf& leaf) {
    Add(reference, element, leaf.leaf, leaf.kind, leaf.value);
  }
  template <size_t N>
  constexpr void AddAll(uint32_t reference, uint32_t element, const WriterLeaf (&leaves)[N]) {
    for (const WriterLeaf& leaf : leaves) Add(reference, element, leaf);
  }
  // One leaf on elements 0 to elements-1, in turn.
  constexpr void AddToElements(uint32_t reference, uint32_t elements, const WriterLeaf& leaf) {
    for (uint32_t e = 0; e < elements; ++e) Add(reference, e, leaf);
  }

  constexpr bool complete() const { return !broken_ && size_ == Capacity; }
  constexpr uint32_t size() const { return size_; }
  constexpr const WriterRow& operator[](uint32_t i) const { return rows_[i]; }
  constexpr WriterTable table() const { return WriterTable{rows_, size_}; }

 private:
  WriterRow rows_[Capacity] = {};
  uint32_t size_ = 0;
  bool broken_ = false;
};

}  // namespace upgrade
}  // namespace vestoq
