// The configuration-wide steps of the upgrade to data versions 3, 4, 5 and 7,
// the marking of synchronization-settings objects, and the per-object steps
// that a single object's upgrade runs. The step to version 6 is in
// upgrade/replace_two_element.h.
//
// Each configuration-wide step runs its class walks one after the other (a
// walk that ends early cuts only its own class short) and returns the result
// of its last walk. The steps call the host directly and raise nothing of
// their own; an exception from a version-5 table passes through.
#pragma once

#include "platform/win.h"
#include "upgrade/step_lists.h"

struct IquvObject;
struct IquvConfiguration;

namespace vestoq {

// Walks Version3Writers, then marks the configuration's synchronization
// settings objects; that walk's result is the step's.
HRESULT UpgradeConfigurationToVersion3(IquvConfiguration* configuration);
HRESULT UpgradeConfigurationToVersion4(IquvConfiguration* configuration);
HRESULT UpgradeConfigurationToVersion5(IquvConfiguration* configuration);
HRESULT UpgradeConfigurationToVersion7(IquvConfiguration* configuration);

// The synchronization-settings walk: every SyncSettingsClass object of the
// configuration gets AttrPluginMark = 1 and is committed (both results
// unread); then, when the walk fetched at least one object, the configuration
// is committed (result unread). Returns the walk's result.
HRESULT MarkSynchronizationSettingsIn(IquvConfiguration* configuration);

// The same walk on the configuration that holds the object; nothing when the
// object has none.
void MarkSynchronizationSettings(IquvObject* object);

namespace upgrade {

// Walks the classes of a step's list in order, each with query arguments
// (1, 0), handing every object to its class's writer; the last walk's result.
HRESULT RunStepWalks(IquvConfiguration* configuration, const StepWriters& step);

// The per-object actions of the steps to 3, 4, 5, 6 and 7, given the object
// and its class. The step to 3 marks the synchronization settings of the
// object's configuration for an object of any class; the step to 6 replaces a
// MotionClass_FE7FC4BB object within its own configuration (result unread).
void ObjectStepToVersion3(IquvObject* object, const GUID& classId);
void ObjectStepToVersion4(IquvObject* object, const GUID& classId);
void ObjectStepToVersion5(IquvObject* object, const GUID& classId);
void ObjectStepToVersion6(IquvObject* object, const GUID& classId);
void ObjectStepToVersion7(IquvObject* object, const GUID& classId);

}  // namespace upgrade
}  // namespace vestoq
