/*
 * Applies the writer lists of the upgrade steps in two ways: to a whole configuration, with one
 * class walk per list entry, or to one object, by looking up the writer for its class. The step to
 * 3 also marks synchronization settings, and both ways end in the same walk for that. Only that
 * marking commits here.
 */
#include "upgrade/configuration_steps.h"

#include "store/configuration_of.h"
#include "store/interface_ptr.h"
#include "store/interfaces.h"
#include "store/schema_ids.h"
#include "upgrade/class_walk.h"

namespace vestoq {
namespace upgrade {

HRESULT RunStepWalks(IquvConfiguration* configuration, const StepWriters& step) {
  HRESULT hr = S_OK;
  for (uint32_t i = 0; i < step.count; ++i) {
    const ClassWriter& entry = step.writers[i];
    // Each walk overwrites the result before it: if the first class fails and the second and last
    // completes, the step returns S_FALSE. An empty list gives S_OK.
    hr = ForEachObjectOfClass(configuration, *entry.classId, 1, 0, entry.write);
  }
  return hr;
}

namespace {

void RunObjectWriter(const StepWriters& step, IquvObject* object, const GUID& classId) {
  // The lookup gives null for a class without a writer in this step, and the object is then left
  // as it is.
  if (void (*write)(IquvObject*) = ObjectWriterFor(step, classId)) write(object);
}

}  // namespace

void ObjectStepToVersion3(IquvObject* object, const GUID& classId) {
  MarkSynchronizationSettings(object);
  RunObjectWriter(Version3Step, object, classId);
}

void ObjectStepToVersion4(IquvObject* object, const GUID& classId) {
  RunObjectWriter(Version4Step, object, classId);
}

void ObjectStepToVersion5(IquvObject* object, const GUID& classId) {
  RunObjectWriter(Version5Step, object, classId);
}

void ObjectStepToVersion7(IquvObject* object, const GUID& classId) {
  RunObjectWriter(Version7Step, object, classId);
}

}  // namespace upgrade

HRESULT UpgradeConfigurationToVersion3(IquvConfiguration* configuration) {
  upgrade::RunStepWalks(configuration, upgrade::Version3Step);
  return MarkSynchronizationSettingsIn(configuration);
}

HRESULT UpgradeConfigurationToVersion4(IquvConfiguration* configuration) {
  return upgrade::RunStepWalks(configuration, upgrade::Version4Step);
}

HRESULT UpgradeConfigurationToVersion5(IquvConfiguration* configuration) {
  return upgrade::RunStepWalks(configuration, upgrade::Version5Step);
}

HRESULT UpgradeConfigurationToVersion7(IquvConfiguration* configuration) {
  return upgrade::RunStepWalks(configuration, upgrade::Version7Step);
}

HRESULT MarkSynchronizationSettingsIn(IquvConfiguration* configuration) {
  uint32_t fetched = 0;
  const HRESULT hr = ForEachObjectOfClass(configuration, SyncSettingsClass, 1, 0, [&](IquvObject* settings) {
    ++fetched;
    settings->SetI32(AttrPluginMark, 1);
    settings->Commit(nullptr);
  });
  // For a NULL configuration the walk returns E_POINTER and the count stays 0, so the null pointer
  // is not used here. A walk cut short after some objects still commits.
  if (fetched > 0) configuration->Commit(0, nullptr);
  return hr;
}

void MarkSynchronizationSettings(IquvObject* object) {
  const ConfigurationPtr configuration = ConfigurationOf(object);
  if (configuration) MarkSynchronizationSettingsIn(configuration.get());
}

}  // namespace vestoq
