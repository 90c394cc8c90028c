/*
 * Serves the host through two interfaces on one object that share a single reference count.
 * Initialize stores the configuration that Notify later uses for its rescan and removal events,
 * while discovery and upgrade calls receive theirs as an argument. Board work goes to the scanner,
 * upgrades go to the cascades, and questions about an object are settled by its class. Failures
 * thrown during scanning or class checks become E_FAIL.
 */
#include "experts/resource_expert.h"

#include "discovery/board_types.h"
#include "store/host_calls.h"
#include "store/interface_ptr.h"
#include "store/object_links.h"
#include "upgrade/upgrade_actions.h"

namespace vestoq {
namespace {

constexpr IID kIidUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

}  // namespace

ResourceExpert::ResourceExpert() = default;

ResourceExpert::~ResourceExpert() = default;

HRESULT STDMETHODCALLTYPE ResourceExpert::QueryInterface(REFIID iid, void** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  // IUnknown must give the same pointer on every query, because COM compares it for identity; here
  // that is the first interface's table, which also serves the two later ids.
  if (SameGuid(iid, kIidUnknown) || SameGuid(iid, IID_IquvResourceExpert) ||
      SameGuid(iid, IID_IquvResourceExpert2) || SameGuid(iid, IID_IquvResourceExpert3)) {
    AddRef();
    *out = static_cast<IquvResourceExpert*>(this);
    return S_OK;
  }
  // The cast below shifts the pointer to the second base's table; handing out the first one would
  // make the host call the wrong slots.
  if (SameGuid(iid, IID_IquvObjectHandler) || SameGuid(iid, IID_IquvObjectHandler2)) {
    AddRef();
    *out = static_cast<IquvObjectHandler*>(this);
    return S_OK;
  }
  return E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE ResourceExpert::AddRef() { return ++referenceCount_; }

ULONG STDMETHODCALLTYPE ResourceExpert::Release() {
  // The count is kept in a local because the member may no longer be read once the object has
  // deleted itself.
  const ULONG count = --referenceCount_;
  if (count == 0) delete this;
  return count;
}

HRESULT STDMETHODCALLTYPE ResourceExpert::Initialize(IquvConfiguration* configuration, uint32_t) {
  if (configuration == nullptr) return E_INVALIDARG;
  configuration_ = configuration;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE ResourceExpert::NoOp4(uint32_t) { return S_OK; }
HRESULT STDMETHODCALLTYPE ResourceExpert::NoOp5(uint32_t, uint32_t) { return S_OK; }
HRESULT STDMETHODCALLTYPE ResourceExpert::NoOp6(uint32_t, uint32_t) { return S_OK; }

HRESULT STDMETHODCALLTYPE ResourceExpert::Notify(uint32_t event, uint32_t key, uint32_t) {
  try {
    if (event == NotifyRescan) {
      // Without an earlier Initialize there is nothing to scan into, so the event is refused.
      if (configuration_ == nullptr) return E_INVALIDARG;
      return scanner_.Rescan(configuration_) ? S_OK : E_FAIL;
    }
    if (event == NotifyDeviceRemoved) {
      if (configuration_ == nullptr) return E_INVALIDARG;
      const uint32_t slot = scanner_.SlotOfDevice(key);
      // Slot 0 means that no board matches the key, so nothing is removed.
      if (slot == 0) return E_FAIL;
      return scanner_.RemoveBoard(slot, configuration_) ? S_OK : E_FAIL;
    }
    // Other events are accepted unread, even before Initialize.
    return S_OK;
  } catch (...) {
    return E_FAIL;
  }
}

HRESULT STDMETHODCALLTYPE ResourceExpert::Discover(IquvConfiguration* configuration, uint32_t skip) {
  // Tested before the pointer: a nonzero skip succeeds even with a NULL configuration.
  if (skip != 0) return S_OK;
  if (configuration == nullptr) return E_INVALIDARG;
  try {
    return scanner_.Discover(configuration) ? S_OK : E_FAIL;
  } catch (...) {
    return E_FAIL;
  }
}

HRESULT STDMETHODCALLTYPE ResourceExpert::DiscoverAlways(IquvConfiguration* configuration, uint32_t) {
  // Through the object's own first table, as the host would call it.
  IquvResourceExpert* self = this;
  // Passing 0 for skip means the scan is never bypassed, whatever the host gave as second
  // argument.
  return self->Discover(configuration, 0);
}

// The upgrade methods run the data-version cascade of upgrade/cascade.h; no
// exception leaves it. The second argument is not read.
HRESULT STDMETHODCALLTYPE ResourceExpert::UpgradeConfiguration(IquvConfiguration* configuration, uint32_t,
                                                               uint32_t fromVersion, uint32_t toVersion) {
  return UpgradeConfigurationCascade(configuration, fromVersion, toVersion, DefaultUpgradeActions);
}

// Only the plug-in's own data component is upgraded, through slot 10 of the
// same table; any other component is left alone.
HRESULT STDMETHODCALLTYPE ResourceExpert::UpgradeComponent(IquvConfiguration* configuration, uint32_t second,
                                                           GUID component, uint32_t fromVersion,
                                                           uint32_t toVersion) {
  // S_OK rather than a failure, so that a foreign component does not look like a failed upgrade.
  if (!SameGuid(component, DataComponentId)) return S_OK;
  IquvResourceExpert* self = this;
  return self->UpgradeConfiguration(configuration, second, fromVersion, toVersion);
}

HRESULT STDMETHODCALLTYPE ResourceExpert::UpgradeObject(IquvObject* object, uint32_t fromVersion,
                                                        uint32_t toVersion) {
  return UpgradeObjectCascade(object, fromVersion, toVersion, DefaultUpgradeActions);
}

// S_FALSE also passes SUCCEEDED, so callers must compare with S_OK. For a foreign class both
// callers get S_FALSE; for a motion class the plain check gives S_OK, while with rename S_FALSE
// can also mean that MakeNameUnique answered false.
HRESULT ResourceExpert::ObjectClassAnswer(IquvObject* object, bool rename) {
  if (object == nullptr) return E_POINTER;
  try {
    ObjectPtr held(object);
    ClassPtr objectClass = held.GetClass();
    if (!objectClass) return E_FAIL;  // no class to read: the host call gave nothing usable
    if (!IsMotionClassId(objectClass.GetID())) return S_FALSE;
    if (!rename) return S_OK;
    return MakeNameUnique(object) ? S_OK : S_FALSE;
  } catch (...) {
    return E_FAIL;
  }
}

HRESULT STDMETHODCALLTYPE ResourceExpert::OnObjectCreated(IquvObject* object) {
  return ObjectClassAnswer(object, true);
}

HRESULT STDMETHODCALLTYPE ResourceExpert::IsHandledObject(IquvObject* object) {
  return ObjectClassAnswer(object, false);
}

// Without arguments, these NoOp5 and NoOp6 are overloads separate from the two-argument ones
// above, so each interface table gets its own.
HRESULT STDMETHODCALLTYPE ResourceExpert::NoOp5() { return S_OK; }
HRESULT STDMETHODCALLTYPE ResourceExpert::NoOp6() { return S_OK; }
HRESULT STDMETHODCALLTYPE ResourceExpert::NoOp7() { return S_OK; }
HRESULT STDMETHODCALLTYPE ResourceExpert::NoOp8() { return S_OK; }

}  // namespace vestoq
