// The entries that one IquvObject::GetReferenceArray read handed out, each
// with a reference for the caller, given back when the holder goes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

#include "store/interfaces.h"

namespace vestoq {

// Whether room for `count` pointers has a byte size beyond size_t: possible
// only where size_t is 32 bits wide, as on i686.
inline bool PointerRoomOverflows(uint32_t count) {
  if constexpr (SIZE_MAX / sizeof(IquvObject*) >= UINT32_MAX) {
    return false;
  } else {
    return count > SIZE_MAX / sizeof(IquvObject*);
  }
}

class HandedOutArray {
 public:
  HandedOutArray() = default;
  // A holder that uses the caller's `room` of `roomSize` pointers for any
  // capacity up to that, and the heap only above it. The room must outlive
  // the holder.
  HandedOutArray(IquvObject** room, uint32_t roomSize) : room_(room), roomSize_(room ? roomSize : 0) {}
  HandedOutArray(const HandedOutArray&) = delete;
  HandedOutArray& operator=(const HandedOutArray&) = delete;
  ~HandedOutArray() {
    Clear();
    Free();
  }

  // Room for `capacity` pointers, all NULL; false when the count's byte size
  // overflows or the memory cannot be had.
  bool Allocate(uint32_t capacity) {
    Clear();
    Free();
    if (capacity == 0 || PointerRoomOverflows(capacity)) return false;
    if (capacity <= roomSize_) {
      for (uint32_t i = 0; i < capacity; ++i) room_[i] = nullptr;
      entries_ = room_;
    } else {
      entries_ = new (std::nothrow) IquvObject*[capacity]();
      if (!entries_) return false;
    }
    capacity_ = capacity;
    return true;
  }

  // Reads the array into the room; the count the host reports, never more
  // than the room, is what the holder then owns. A failed read owns nothing
  // and reports a count of 0, whatever it wrote.
  HRESULT Read(IquvObject* object, uint32_t attribute, uint32_t* reported) {
    uint32_t count = 0;
    HRESULT hr = object->GetReferenceArray(attribute, capacity_, entries_, &count);
    if (hr < 0) count = 0;
    filled_ = count < capacity_ ? count : capacity_;
    if (reported) *reported = count;
    return hr;
  }

  uint32_t size() const { return filled_; }
  IquvObject* operator[](uint32_t i) const { return entries_[i]; }

  // Hands entry i over to the caller with its reference.
  IquvObject* Take(uint32_t i) {
    IquvObject* entry = entries_[i];
    entries_[i] = nullptr;
    return entry;
  }

 private:
  void Clear() {
    for (uint32_t i = 0; i < filled_; ++i) {
      if (entries_[i]) entries_[i]->Release();
    }
    filled_ = 0;
  }

  void Free() {
    if (entries_ != room_) delete[] entries_;
    entries_ = nullptr;
    capacity_ = 0;
  }

  IquvObject** room_ = nullptr;
  uint32_t roomSize_ = 0;
  IquvObject** entries_ = nullptr;
  uint32_t capacity_ = 0;
  uint32_t filled_ = 0;
};

}  // namespace vestoq
