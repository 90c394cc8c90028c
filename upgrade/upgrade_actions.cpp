// The real steps of the cascade. The step to version 6 comes from the
// replacement of two-element motion objects.
#include "upgrade/upgrade_actions.h"

#include "discovery/board_objects.h"
#include "store/configuration_of.h"
#include "store/interface_ptr.h"
#include "store/interfaces.h"
#include "store/schema_ids.h"
#include "upgrade/configuration_steps.h"
#include "upgrade/replace_two_element.h"

namespace vestoq {
namespace upgrade {

void ObjectStepToVersion6(IquvObject* object, const GUID& classId) {
  if (!(classId == MotionClass_FE7FC4BB)) return;
  const ConfigurationPtr configuration = ConfigurationOf(object);
  // Without a configuration no replacement is made.
  if (configuration) ReplaceTwoElementObject(object, configuration.get());
}

}  // namespace upgrade

const UpgradeActions DefaultUpgradeActions = {
    {&UpgradeConfigurationToVersion3, &UpgradeConfigurationToVersion4, &UpgradeConfigurationToVersion5,
     &UpgradeConfigurationToVersion6, &UpgradeConfigurationToVersion7},
    &RemoveLegacyBoards,
    {&upgrade::ObjectStepToVersion3, &upgrade::ObjectStepToVersion4, &upgrade::ObjectStepToVersion5,
     &upgrade::ObjectStepToVersion6, &upgrade::ObjectStepToVersion7},
};

}  // namespace vestoq
