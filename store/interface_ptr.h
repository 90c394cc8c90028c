// InterfacePtr: one host interface pointer and the one reference it owns.
//
// Every operation that stores a pointer takes its own reference first (AddRef
// on the incoming pointer before Release on the held one, so assigning a value
// to itself leaves the count as it was). A pointer that a host call handed out
// already carries a reference for us: take it over with Adopt, never with the
// constructor, or the object leaks.
//
// A host call's out-parameter is filled straight into the pointer:
//
//   ObjectPtr child;
//   const HRESULT hr = object->GetReference(attribute, child.put());
//   if (FAILED(hr)) child.Abandon();  // a failed call hands out no reference
//
// put() lets go of what the pointer held and hands out its empty slot; on
// success the pointer then owns the reference that came with what the host
// wrote (nothing, when the host wrote NULL). After a failed call what the
// host wrote is no reference of ours: Abandon() drops it without a Release.
//
// The pointer is typed per interface; the throwing wrappers of each interface
// (store/host_calls.h) are members of its InterfacePtr, named after the host
// method they call.
#pragma once

#include <cstddef>
#include <type_traits>

#include "platform/win.h"
#include "store/interfaces.h"

namespace vestoq {

template <class T>
class InterfacePtr;

// The throwing wrappers of interface T; specialised in store/host_calls.h.
// `Self` is the InterfacePtr that they are members of.
template <class T, class Self>
class HostCalls {};

template <class T>
class InterfacePtr : public HostCalls<T, InterfacePtr<T>> {
 public:
  InterfacePtr() noexcept = default;
  InterfacePtr(std::nullptr_t) noexcept {}  // NOLINT: an empty pointer reads as null

  // Stores the pointer and takes a reference of our own.
  InterfacePtr(T* raw) noexcept : raw_(raw) {  // NOLINT: implicit, as the callers pass raw pointers
    if (raw_) raw_->AddRef();
  }

  InterfacePtr(const InterfacePtr& other) noexcept : InterfacePtr(other.raw_) {}

  // From a pointer to a derived interface (a configuration used as its storage).
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*> && !std::is_same_v<U, T>>>
  InterfacePtr(const InterfacePtr<U>& other) noexcept : InterfacePtr(static_cast<T*>(other.get())) {}

  InterfacePtr(InterfacePtr&& other) noexcept : raw_(other.raw_) { other.raw_ = nullptr; }

  ~InterfacePtr() {
    if (raw_) raw_->Release();
  }

  InterfacePtr& operator=(T* raw) noexcept {
    if (raw) raw->AddRef();
    T* old = raw_;
    raw_ = raw;
    if (old) old->Release();
    return *this;
  }

  InterfacePtr& operator=(const InterfacePtr& other) noexcept { return *this = other.raw_; }

  InterfacePtr& operator=(InterfacePtr&& other) noexcept {
    if (this != &other) {
      T* old = raw_;
      raw_ = other.raw_;
      other.raw_ = nullptr;
      if (old) old->Release();
    }
    return *this;
  }

  InterfacePtr& operator=(std::nullptr_t) noexcept {
    Reset();
    return *this;
  }

  // Takes over the reference that came with `raw` (a host call's out-pointer).
  static InterfacePtr Adopt(T* raw) noexcept {
    InterfacePtr result;
    result.raw_ = raw;
    return result;
  }

  // For a call's out-parameter: releases the pointer held, leaves the pointer
  // empty and answers the address of its slot for the call to write into.
  T** put() noexcept {
    Reset();
    return &raw_;
  }

  // After a failed call through put(): whatever the host left in the slot is
  // forgotten without a Release, and the pointer is empty.
  void Abandon() noexcept { raw_ = nullptr; }

  // Gives up the pointer without releasing it; the caller owns its reference.
  T* Detach() noexcept {
    T* raw = raw_;
    raw_ = nullptr;
    return raw;
  }

  void Reset() noexcept {
    T* old = raw_;
    raw_ = nullptr;
    if (old) old->Release();
  }

  T* get() const noexcept { return raw_; }
  T* operator->() const noexcept { return raw_; }
  explicit operator bool() const noexcept { return raw_ != nullptr; }

  friend bool operator==(const InterfacePtr& a, const InterfacePtr& b) noexcept { return a.raw_ == b.raw_; }
  friend bool operator!=(const InterfacePtr& a, const InterfacePtr& b) noexcept { return a.raw_ != b.raw_; }

 private:
  T* raw_ = nullptr;
};

using UnknownPtr = InterfacePtr<IUnknown>;
using ObjectPtr = InterfacePtr<IquvObject>;
using ClassPtr = InterfacePtr<IquvClass>;
using StoragePtr = InterfacePtr<IquvStorage>;
using ConfigurationPtr = InterfacePtr<IquvConfiguration>;
using QueryPtr = InterfacePtr<IquvQuery>;
using EnumIDPtr = InterfacePtr<IquvEnumID>;

}  // namespace vestoq

// The wrappers are part of the pointer: whoever includes one has both.
#include "store/host_calls.h"  // IWYU pragma: export
