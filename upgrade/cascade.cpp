#include "upgrade/cascade.h"

#include "store/configuration_of.h"
#include "store/interface_ptr.h"
#include "store/interfaces.h"
#include "store/object_links.h"

namespace vestoq {
namespace {

// The step that a configuration at `fromVersion` starts with, as an index
// into UpgradeStepTargets; UpgradeStepCount when it takes no step. Versions 1
// and 2 have no step of their own.
uint32_t FirstConfigurationStep(uint32_t fromVersion) {
  switch (fromVersion) {
    case 0:
      return 0;
    case 3:
    case 4:
    case 5:
    case 6:
      return fromVersion - 3 + 1;
    default:
      return UpgradeStepCount;
  }
}

HRESULT RunConfigurationCascade(IquvConfiguration* configuration, uint32_t fromVersion, uint32_t toVersion,
                                const UpgradeActions& actions) {
  if (toVersion == CurrentDataVersion) {
    for (uint32_t step = FirstConfigurationStep(fromVersion); step < UpgradeStepCount; ++step) {
      actions.configurationStep[step](configuration);
      if (UpgradeStepTargets[step] == 3) {
        configuration->Commit(0, nullptr);
        actions.removeLegacyBoards(configuration);
      }
    }
  }
  const HRESULT hr = configuration->Commit(0, nullptr);
  return FAILED(hr) ? hr : S_OK;
}

HRESULT RunObjectCascade(IquvObject* object, uint32_t fromVersion, uint32_t toVersion,
                         const UpgradeActions& actions) {
  // Held for the call: the step to 6 removes the object and the commit after
  // it makes the removal durable, yet the step to 7 still reads its class.
  const ObjectPtr held(object);
  MakeNameUnique(object);
  uint32_t version = fromVersion;
  for (uint32_t step = 0; step < UpgradeStepCount; ++step) {
    const uint32_t target = UpgradeStepTargets[step];
    if (!(version < target && version < toVersion)) continue;

    ClassPtr objectClass;
    HRESULT hr = object->GetClass(objectClass.put());
    if (FAILED(hr)) {
      objectClass.Abandon();
      return hr;
    }
    if (!objectClass) return E_FAIL;  // a success that gave no class to read
    GUID classId{};
    hr = objectClass->GetID(&classId);
    if (FAILED(hr)) return hr;

    actions.objectStep[step](object, classId);
    version = target;

    const ConfigurationPtr configuration = ConfigurationOf(object);
    if (configuration) {
      hr = configuration->Commit(0, nullptr);
      if (FAILED(hr)) return hr;
    }
  }
  return S_OK;
}

}  // namespace

HRESULT UpgradeConfigurationCascade(IquvConfiguration* configuration, uint32_t fromVersion,
                                    uint32_t toVersion, const UpgradeActions& actions) {
  if (configuration == nullptr) return E_INVALIDARG;
  try {
    return RunConfigurationCascade(configuration, fromVersion, toVersion, actions);
  } catch (...) {
    return E_FAIL;
  }
}

HRESULT UpgradeObjectCascade(IquvObject* object, uint32_t fromVersion, uint32_t toVersion,
                             const UpgradeActions& actions) {
  if (object == nullptr) return E_POINTER;
  try {
    return RunObjectCascade(object, fromVersion, toVersion, actions);
  } catch (...) {
    return E_FAIL;
  }
}

}  // namespace vestoq
