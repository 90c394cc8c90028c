// The data-version cascade behind the resource expert's three upgrade
// methods: a whole configuration, or one object, from the data version it has
// up to the one asked for. The versions step 3, 4, 5, 6, 7; CurrentDataVersion
// is 7.
//
// The cascades take the actions they run from an UpgradeActions table, so
// that a caller can watch or replace them; the methods pass
// DefaultUpgradeActions (upgrade/upgrade_actions.h). No exception leaves a
// cascade: a CquvException, or anything else, gives E_FAIL.
#pragma once

#include <cstdint>

#include "platform/win.h"

struct IquvObject;
struct IquvConfiguration;

namespace vestoq {

// The plug-in's own data component: the only one UpgradeComponent acts for.
inline constexpr GUID DataComponentId = {
    0xA1491D3D, 0xD772, 0x4226, {0x9A, 0x6D, 0xB5, 0x46, 0x1D, 0x4A, 0x8D, 0xA3}};

constexpr uint32_t CurrentDataVersion = 7;

// The step targets in order.
inline constexpr uint32_t UpgradeStepTargets[] = {3, 4, 5, 6, 7};
constexpr uint32_t UpgradeStepCount = 5;

struct UpgradeActions {
  // The configuration-wide steps to 3, 4, 5, 6 and 7; their results are not read.
  HRESULT (*configurationStep[UpgradeStepCount])(IquvConfiguration* configuration);
  // The legacy board removal (discovery/board_objects.h), run after the step to
  // 3 and its commit; the result is not read.
  BOOL (*removeLegacyBoards)(IquvConfiguration* configuration);
  // The per-object steps to 3, 4, 5, 6 and 7, given the object's class.
  void (*objectStep[UpgradeStepCount])(IquvObject* object, const GUID& classId);
};

// A whole configuration (the resource expert's UpgradeConfiguration):
// - NULL configuration: E_INVALIDARG, no host call.
// - toVersion 7: from 0 the step to 3, a commit and the legacy board removal;
//   from 0 or 3 the step to 4; from 0, 3 or 4 the step to 5; from 0, 3, 4 or 5
//   the step to 6; from 0, 3, 4, 5 or 6 the step to 7. Any other fromVersion
//   (1, 2, 7 and above) and any other toVersion run no step.
// - Always a final commit: S_OK, or its HRESULT when it fails.
// - An exception ends the cascade where it arose, without the final commit:
//   E_FAIL.
HRESULT UpgradeConfigurationCascade(IquvConfiguration* configuration, uint32_t fromVersion,
                                    uint32_t toVersion, const UpgradeActions& actions);

// One object (the resource expert's UpgradeObject):
// - NULL object: E_POINTER, no host call.
// - The object's name is made unique in its class whatever the versions.
// - Each step t runs while the version reached is below t and below
//   toVersion: it reads the object's class afresh (a failure of
//   IquvObject::GetClass or IquvClass::GetID is the result at once; no class
//   gives E_FAIL), runs the step's action for that class, and commits the
//   object's configuration when it has one (a failing commit is the result at
//   once, and no further step runs).
// - S_OK after the last step; E_FAIL for an exception.
HRESULT UpgradeObjectCascade(IquvObject* object, uint32_t fromVersion, uint32_t toVersion,
                             const UpgradeActions& actions);

}  // namespace vestoq
