#include "store/attribute_path.h"

#include <cstddef>
#include <cstdint>

#include "store/interfaces.h"
#include "store/reference_array.h"

namespace vestoq {
namespace {

// The element index of an Element step: leading white space, an optional
// sign, then digits up to the first other character; no digits give 0. The
// value saturates far outside the u32 range, so a huge text stays huge.
int64_t ReadIndex(const char* text) {
  if (!text) return 0;
  const char* p = text;
  while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  constexpr int64_t kLimit = int64_t{1} << 40;
  int64_t value = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    if (value < kLimit) value = value * 10 + (*p - '0');
  }
  return negative ? -value : value;
}

// The entries an Element step reads without taking memory from the heap.
constexpr uint32_t kElementRoom = 8;

// Follows element `index` of reference array `attribute` on *current. On
// success *current is released and replaced by the element.
HRESULT StepToElement(IquvObject** current, uint32_t attribute, const char* indexText) {
  const int64_t index = ReadIndex(indexText);
  // N + 1 entries must be countable in a u32 and in the allocation's bytes.
  if (index < 0 || index >= int64_t{UINT32_MAX}) return E_INVALIDARG;
  const uint32_t capacity = static_cast<uint32_t>(index) + 1;
  if (PointerRoomOverflows(capacity)) return E_INVALIDARG;

  // The element indices of the default tables are below eight: their arrays
  // fit in this room and a walk needs no heap; a larger index takes the array
  // from the heap. The overflows are ruled out above: a failure here is
  // missing memory.
  IquvObject* room[kElementRoom];
  HandedOutArray entries(room, kElementRoom);
  if (!entries.Allocate(capacity)) return E_OUTOFMEMORY;

  uint32_t count = 0;
  const HRESULT hr = entries.Read(*current, attribute, &count);
  if (hr < 0) return hr;
  // Fewer entries than the index needs, or an empty entry. A count above the
  // capacity would be the host's fault: nothing past the room is read.
  if (count != capacity || !entries[capacity - 1]) return E_FAIL;
  // The element came with a reference of its own; the current object is
  // replaced by it, and the other entries go back with the array.
  (*current)->Release();
  *current = entries.Take(capacity - 1);
  return hr;
}

}  // namespace

HRESULT ApplyAttributePath(IquvObject* object, const AttributePathRecord* records, uint32_t count) {
  if (!object || (count > 0 && !records)) return E_POINTER;

  object->AddRef();
  IquvObject* current = object;
  HRESULT hr = S_OK;
  for (uint32_t i = 0; i < count && hr >= 0; ++i) {
    const AttributePathRecord& record = records[i];
    switch (record.kind) {
      case AttributeKind::Reference: {
        IquvObject* next = nullptr;
        hr = current->GetReference(record.attributeId, &next);
        if (hr < 0) break;  // a failing call hands out nothing
        if (!next) {
          hr = E_FAIL;  // the reference is unset
          break;
        }
        current->Release();
        current = next;
        break;
      }
      case AttributeKind::Element:
        hr = StepToElement(&current, record.attributeId, record.valueText);
        break;
      default:
        hr = quvSetAttributeValueFromString(current, record.attributeId, record.valueText);
        break;
    }
  }
  current->Release();
  return hr;
}

}  // namespace vestoq
