// Internal to sim_system: what the parts of the simulated machine share.
#pragma once

#include <string>
#include <vector>

#include "sim/system/system.h"

namespace sim::detail {

// ASCII letters folded to lower case: the key under which names are matched.
std::string Fold(const std::string& text);
inline std::string Text(const char* text) { return text == nullptr ? std::string() : text; }

// A call that Windows would refuse or that corrupts memory there (an unknown
// handle, a double free): listed by LeakReport.
void Misuse(const std::string& what);

// Each part of the machine: back to its default, and what it found left over.
void ResetRegistry();
void ReportRegistry(std::vector<std::string>& findings);
void ResetModules();
void ReportModules(std::vector<std::string>& findings);
void ResetSetup();  // after ResetModules: registers "SetupAPI.dll"
void ReportSetup(std::vector<std::string>& findings);
void ResetVersion();
void ResetOs();
void ResetUi();
void ResetText();
void ResetCom();
void ReportCom(std::vector<std::string>& findings);

}  // namespace sim::detail
