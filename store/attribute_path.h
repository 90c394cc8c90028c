// Attribute paths: the one way default values reach the store.
//
// A path of one to three records starts at a motion object: follow a reference,
// take element N of a reference array, then set one attribute from text.
#pragma once

#include <cstdint>

#include "platform/win.h"

struct IquvObject;

namespace vestoq {

// The kinds of a path record. Only Reference and Element steer the walk; every
// other value makes the record a set step, converted by the attribute's own type.
namespace AttributeKind {
constexpr uint32_t Integer = 2;
constexpr uint32_t Float = 3;
constexpr uint32_t String = 4;
constexpr uint32_t Reference = 5;
constexpr uint32_t ArrayValue = 9;
constexpr uint32_t Element = 12;
}  // namespace AttributeKind

struct AttributePathRecord {
  uint32_t attributeId;
  uint32_t kind;
  const char* valueText;  // element index, value, or "" for a reference step
};

// Walks the path from `object` and sets the value at its end. Raises nothing;
// returns the HRESULT of the step that ended the walk, or of the last step.
HRESULT ApplyAttributePath(IquvObject* object, const AttributePathRecord* records, uint32_t count);

}  // namespace vestoq
