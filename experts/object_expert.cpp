#include "experts/object_expert.h"

#include "store/configuration_of.h"
#include "store/cquv_exception.h"
#include "store/host_text.h"
#include "store/interface_ptr.h"
#include "store/name_search.h"
#include "store/schema_ids.h"

namespace vestoq {
namespace {

// {00000000-0000-0000-C000-000000000046}
constexpr IID kUnknownId = {0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// NoAnswer: a host call succeeded without handing out the interface that the
// check needs; like a failed call, it refuses the change.
enum class NameCheck { Unique, Taken, NoConfiguration, NoAnswer };

// Looks for another object of the object's class that bears its name. The
// configuration and the name text are handed to the caller, who keeps them
// until a failed check has reverted the object; the query and the enumeration
// are given back before this returns, also when it throws.
NameCheck CheckName(const ObjectPtr& object, const GUID& classId, ConfigurationPtr& configuration,
                    HostText& name) {
  configuration = ConfigurationOf(object.get());
  if (!configuration) return NameCheck::NoConfiguration;
  StoragePtr storage(configuration);

  QueryPtr query = storage.CreateObjectQuery(classId, 1, 0);
  if (!query) return NameCheck::NoAnswer;
  name.Read(object.get(), AttrName);
  switch (SearchName(object, storage, query, name.get())) {
    case NameSearch::Unique:
      return NameCheck::Unique;
    case NameSearch::Taken:
      return NameCheck::Taken;
    case NameSearch::NoAnswer:
      break;
  }
  return NameCheck::NoAnswer;
}

}  // namespace

ObjectExpert::~ObjectExpert() = default;

HRESULT STDMETHODCALLTYPE ObjectExpert::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (iid == kUnknownId || iid == IID_IquvObjectExpert) {
    AddRef();
    *out = static_cast<IquvObjectExpert*>(this);
    return S_OK;
  }
  return E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE ObjectExpert::AddRef() { return ++referenceCount; }

ULONG STDMETHODCALLTYPE ObjectExpert::Release() {
  const uint32_t count = --referenceCount;
  if (count == 0) delete this;
  return count;
}

HRESULT STDMETHODCALLTYPE ObjectExpert::NoOp3(uint32_t) { return S_OK; }
HRESULT STDMETHODCALLTYPE ObjectExpert::NoOp4(uint32_t) { return S_OK; }
HRESULT STDMETHODCALLTYPE ObjectExpert::NoOp5(uint32_t, uint32_t) { return S_OK; }
HRESULT STDMETHODCALLTYPE ObjectExpert::NoOp6(uint32_t, uint32_t) { return S_OK; }
HRESULT STDMETHODCALLTYPE ObjectExpert::NoOp7(uint32_t, uint32_t, uint32_t) { return S_OK; }
HRESULT STDMETHODCALLTYPE ObjectExpert::NoOp9(uint32_t, uint32_t, uint32_t) { return S_OK; }

BOOL ObjectExpert::IsForeignClass(GUID classId) {
  for (const GUID* motionClass : MotionClassTable) {
    if (classId == *motionClass) return FALSE;
  }
  return TRUE;
}

HRESULT STDMETHODCALLTYPE ObjectExpert::ValidateChanges(IquvObject* object, uint32_t count,
                                                        const uint32_t* attributeIds) {
  if (!object || (count > 0 && !attributeIds)) return E_POINTER;
  ObjectPtr held(object);
  for (uint32_t i = 0; i < count; ++i) {
    if (attributeIds[i] != AttrName) continue;
    // Outside the handler's reach: after a failure the object is reverted
    // first, and only then are these given back.
    ConfigurationPtr configuration;
    HostText name;
    try {
      ClassPtr objectClass = held.GetClass();
      if (!objectClass) {
        object->Revert();
        return E_FAIL;
      }
      const GUID classId = objectClass.GetID();
      objectClass.Reset();
      if (IsForeignClass(classId)) continue;
      switch (CheckName(held, classId, configuration, name)) {
        case NameCheck::Unique:
          break;
        case NameCheck::NoConfiguration:
        case NameCheck::NoAnswer:
          object->Revert();
          return E_FAIL;
        case NameCheck::Taken:
          // A duplicate gives both back before the revert; a failure of
          // that revert is handled below: it reverts once more.
          name.Free();
          configuration.Reset();
          ThrowIfFailed(object->Revert(), host_method::ObjectRevert, object);
          return E_FAIL;
      }
    } catch (...) {
      // A failed host call, or anything else (memory): the change is refused.
      object->Revert();
      return E_FAIL;
    }
  }
  return S_OK;
}

}  // namespace vestoq
