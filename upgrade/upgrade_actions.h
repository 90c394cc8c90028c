// The actions that the resource expert's upgrade methods run: the real steps.
#pragma once

#include "upgrade/cascade.h"

namespace vestoq {

extern const UpgradeActions DefaultUpgradeActions;

}  // namespace vestoq
