// Calling the host so that a failed call becomes a thrown CquvException.
//
// Two ways, with one list of method-name texts:
// - the throwing wrappers, members of the InterfacePtr of their interface and
//   named after the host method: `object.GetReference(attr)` calls slot 29 and
//   throws "IquvObject::GetReference" when the result is negative;
// - direct calls through the raw pointer, whose result is handed at once, before
//   any other host call, to ThrowIfFailed with the method's entry of
//   `host_method` and the pointer the call was made on.
// Only a negative HRESULT is a failure; S_FALSE and every other success code
// pass through. A wrapper needs a non-empty InterfacePtr: a caller that may
// hold an empty one tests it first.
#pragma once

#include <cstdint>

#include "platform/win.h"
#include "store/cquv_exception.h"
#include "store/interface_ptr.h"
#include "store/interfaces.h"

namespace vestoq {

// A host method's name text and the interface that the text names.
struct HostMethod {
  const char* text;
  const IID* iid;
};

// Throws CquvException for `method` on `object` when `hr` is negative.
inline void ThrowIfFailed(HRESULT hr, const HostMethod& method, IUnknown* object) {
  if (hr < 0) throw CquvException(method.text, object, *method.iid, hr);
}

namespace host_method {
inline constexpr HostMethod ObjectGetID{"IquvObject::GetID", &IID_IquvObject};
inline constexpr HostMethod ObjectGetClass{"IquvObject::GetClass", &IID_IquvObject};
inline constexpr HostMethod ObjectCommit{"IquvObject::Commit", &IID_IquvObject};
inline constexpr HostMethod ObjectRevert{"IquvObject::Revert", &IID_IquvObject};
inline constexpr HostMethod ObjectSetI32{"IquvObject::SetI32", &IID_IquvObject};
inline constexpr HostMethod ObjectSetU32{"IquvObject::SetU32", &IID_IquvObject};
inline constexpr HostMethod ObjectSetF64{"IquvObject::SetF64", &IID_IquvObject};
inline constexpr HostMethod ObjectSetString{"IquvObject::SetString", &IID_IquvObject};
inline constexpr HostMethod ObjectSetReference{"IquvObject::SetReference", &IID_IquvObject};
inline constexpr HostMethod ObjectSetReferenceArray{"IquvObject::SetReferenceArray", &IID_IquvObject};
inline constexpr HostMethod ObjectGetU32{"IquvObject::GetU32", &IID_IquvObject};
inline constexpr HostMethod ObjectGetString{"IquvObject::GetString", &IID_IquvObject};
inline constexpr HostMethod ObjectGetReference{"IquvObject::GetReference", &IID_IquvObject};
inline constexpr HostMethod ObjectGetReferenceArray{"IquvObject::GetReferenceArray", &IID_IquvObject};
inline constexpr HostMethod ObjectAddToReferenceArray{"IquvObject::AddToReferenceArray", &IID_IquvObject};
inline constexpr HostMethod ObjectRemoveFromReferenceArray{"IquvObject::RemoveFromReferenceArray",
                                                           &IID_IquvObject};
inline constexpr HostMethod ClassGetID{"IquvClass::GetID", &IID_IquvClass};
inline constexpr HostMethod StorageCreateObjectQuery{"IquvStorage::CreateObjectQuery", &IID_IquvStorage};
inline constexpr HostMethod StorageEnumObjects{"IquvStorage::EnumObjects", &IID_IquvStorage};
inline constexpr HostMethod ConfigurationCreateObjectQuery{"IquvConfiguration::CreateObjectQuery",
                                                           &IID_IquvConfiguration};
inline constexpr HostMethod ConfigurationCommit{"IquvConfiguration::Commit", &IID_IquvConfiguration};
inline constexpr HostMethod ConfigurationRemoveObject{"IquvConfiguration::RemoveObject",
                                                      &IID_IquvConfiguration};
inline constexpr HostMethod ConfigurationGetObject{"IquvConfiguration::GetObject", &IID_IquvConfiguration};
inline constexpr HostMethod ConfigurationEnumObjects{"IquvConfiguration::EnumObjects",
                                                     &IID_IquvConfiguration};
inline constexpr HostMethod QueryAddI32Term{"IquvQuery::AddI32Term", &IID_IquvQuery};
inline constexpr HostMethod QueryAddU32Term{"IquvQuery::AddU32Term", &IID_IquvQuery};
inline constexpr HostMethod QueryAddStringTerm{"IquvQuery::AddStringTerm", &IID_IquvQuery};
inline constexpr HostMethod EnumIDNext{"IquvEnumID::Next", &IID_IquvEnumID};
}  // namespace host_method

namespace detail {
// InterfacePtr<U>, named through the wrapper's own parameter so that it is
// completed only when a wrapper is used, after every wrapper is declared.
template <class Self>
struct Dependent {
  template <class U>
  using Ptr = InterfacePtr<U>;
};
}  // namespace detail
template <class U, class Self>
using PtrFor = typename detail::Dependent<Self>::template Ptr<U>;

namespace detail {
// Calls `method` of the pointer and, on success, takes over the interface it
// handed out: empty when the host left the out-pointer NULL. After a failed
// call the out-pointer is not used. Every throwing wrapper that hands out an
// interface runs through here, Commit on every object among them, so the
// pointer is made only once the call succeeded: the call writes into a plain
// local, which Adopt takes over after ThrowIfFailed has passed. Filled through
// put() instead, the pointer would be alive across the throw, and the
// unwinding that needs made this path cost a Discover about a sixth more of
// the plug-in's own instructions.
template <class Out, class Self, class Call>
PtrFor<Out, Self> CallForInterface(const HostMethod& method, IUnknown* object, Call call) {
  Out* out = nullptr;
  ThrowIfFailed(call(&out), method, object);
  return PtrFor<Out, Self>::Adopt(out);
}
}  // namespace detail

template <class Self>
class HostCalls<IquvObject, Self> {
 public:
  GUID GetID() const {
    GUID id{};
    ThrowIfFailed(raw()->GetID(&id), host_method::ObjectGetID, raw());
    return id;
  }
  PtrFor<IquvClass, Self> GetClass() const {
    return detail::CallForInterface<IquvClass, Self>(
        host_method::ObjectGetClass, raw(), [this](IquvClass** out) { return raw()->GetClass(out); });
  }
  // What the host hands back; callers that do not need it let it go at once.
  PtrFor<IUnknown, Self> Commit() const {
    return detail::CallForInterface<IUnknown, Self>(host_method::ObjectCommit, raw(),
                                                    [this](IUnknown** out) { return raw()->Commit(out); });
  }
  HRESULT Revert() const { return Checked(raw()->Revert(), host_method::ObjectRevert); }
  HRESULT SetI32(uint32_t attribute, int32_t value) const {
    return Checked(raw()->SetI32(attribute, value), host_method::ObjectSetI32);
  }
  HRESULT SetU32(uint32_t attribute, uint32_t value) const {
    return Checked(raw()->SetU32(attribute, value), host_method::ObjectSetU32);
  }
  // NULL clears the reference.
  HRESULT SetReference(uint32_t attribute, IquvObject* value) const {
    return Checked(raw()->SetReference(attribute, value), host_method::ObjectSetReference);
  }
  HRESULT SetReferenceArray(uint32_t attribute, uint32_t count, IquvObject** items) const {
    return Checked(raw()->SetReferenceArray(attribute, count, items), host_method::ObjectSetReferenceArray);
  }
  uint32_t GetU32(uint32_t attribute) const {
    uint32_t value = 0;
    ThrowIfFailed(raw()->GetU32(attribute, &value), host_method::ObjectGetU32, raw());
    return value;
  }
  // Empty when the reference is unset.
  PtrFor<IquvObject, Self> GetReference(uint32_t attribute) const {
    return detail::CallForInterface<IquvObject, Self>(
        host_method::ObjectGetReference, raw(),
        [this, attribute](IquvObject** out) { return raw()->GetReference(attribute, out); });
  }

 private:
  IquvObject* raw() const { return static_cast<const Self*>(this)->get(); }
  HRESULT Checked(HRESULT hr, const HostMethod& method) const {
    ThrowIfFailed(hr, method, raw());
    return hr;
  }
};

template <class Self>
class HostCalls<IquvClass, Self> {
 public:
  GUID GetID() const {
    GUID id{};
    IquvClass* raw = static_cast<const Self*>(this)->get();
    ThrowIfFailed(raw->GetID(&id), host_method::ClassGetID, raw);
    return id;
  }
};

// The storage calls and the configuration calls reach the same slots; they
// differ in the text and the interface id that a failure names.
template <class Self>
class HostCalls<IquvStorage, Self> {
 public:
  PtrFor<IquvQuery, Self> CreateObjectQuery(GUID classId, uint32_t derived, uint32_t flags) const {
    return detail::CallForInterface<IquvQuery, Self>(
        host_method::StorageCreateObjectQuery, raw(),
        [&](IquvQuery** out) { return raw()->CreateObjectQuery(classId, derived, flags, out); });
  }
  PtrFor<IquvEnumID, Self> EnumObjects(IquvQuery* query) const {
    return detail::CallForInterface<IquvEnumID, Self>(
        host_method::StorageEnumObjects, raw(),
        [&](IquvEnumID** out) { return raw()->EnumObjects(query, out); });
  }

 private:
  IquvStorage* raw() const { return static_cast<const Self*>(this)->get(); }
};

template <class Self>
class HostCalls<IquvConfiguration, Self> {
 public:
  PtrFor<IquvQuery, Self> CreateObjectQuery(GUID classId, uint32_t derived, uint32_t flags) const {
    return detail::CallForInterface<IquvQuery, Self>(
        host_method::ConfigurationCreateObjectQuery, raw(),
        [&](IquvQuery** out) { return raw()->CreateObjectQuery(classId, derived, flags, out); });
  }
  // Callers pass 0.
  PtrFor<IUnknown, Self> Commit(uint32_t flags) const {
    return detail::CallForInterface<IUnknown, Self>(
        host_method::ConfigurationCommit, raw(), [&](IUnknown** out) { return raw()->Commit(flags, out); });
  }
  PtrFor<IUnknown, Self> RemoveObject(GUID id) const {
    return detail::CallForInterface<IUnknown, Self>(
        host_method::ConfigurationRemoveObject, raw(),
        [&](IUnknown** out) { return raw()->RemoveObject(id, out); });
  }
  PtrFor<IquvObject, Self> GetObject(GUID id) const {
    return detail::CallForInterface<IquvObject, Self>(
        host_method::ConfigurationGetObject, raw(),
        [&](IquvObject** out) { return raw()->GetObject(id, out); });
  }
  PtrFor<IquvEnumID, Self> EnumObjects(IquvQuery* query) const {
    return detail::CallForInterface<IquvEnumID, Self>(
        host_method::ConfigurationEnumObjects, raw(),
        [&](IquvEnumID** out) { return raw()->EnumObjects(query, out); });
  }

 private:
  IquvConfiguration* raw() const { return static_cast<const Self*>(this)->get(); }
};

template <class Self>
class HostCalls<IquvEnumID, Self> {
 public:
  // S_OK with an id, or S_FALSE at the end; both reach the caller. A walk
  // over the ids goes through ForEachEnumeratedId (store/enum_walk.h), which
  // also takes a success that fetched no id as the end.
  HRESULT Next(uint32_t count, GUID* ids, uint32_t* fetched) const {
    IquvEnumID* raw = static_cast<const Self*>(this)->get();
    HRESULT hr = raw->Next(count, ids, fetched);
    ThrowIfFailed(hr, host_method::EnumIDNext, raw);
    return hr;
  }
};

}  // namespace vestoq
