// The native form of the driver library stand-in: the module "Kinetra32.dll"
// of the simulated system (sim/system/system.h), answering as the State
// (kinetra_state.h) says.
//
//   sim::Reset();
//   sim::driver::Install();                       // Kinetra32.dll in the system directory
//   auto& driver = sim::driver::NativeState();
//   sim::driver::AddBoard(driver, 3, 17, 0x1234, "Board");
//
// sim::Reset() removes the module; Install() again after each Reset. Without
// Install the library is absent. RemoveOperation makes one export absent.
#pragma once

#include <string>

#include "sim/driver/kinetra_state.h"

namespace sim::driver {

State& NativeState();
// Clears the State and registers the module in `directory` (default: the
// simulated system directory). Returns the module's full path.
std::string Install(const std::string& directory = std::string());
// The export of that name (plat::Kntr...Name) is absent from the installed module.
void RemoveOperation(const char* name);

}  // namespace sim::driver
