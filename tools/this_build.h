// What differs between the builds of the host tool: how the plug-in is
// reached and how the scenario's machine is made real.
#pragma once

#include "tools/host_run.h"

namespace host_tool {

// Reads the scenario, realises its machine, runs. Returns the exit status.
int RunInThisBuild(const Options& options);

}  // namespace host_tool
