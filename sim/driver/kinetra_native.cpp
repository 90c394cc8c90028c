// The native Kinetra32.dll: four exports in the simulated module table.
#include <string>

#include "platform/kinetra32.h"
#include "sim/driver/kinetra_native.h"
#include "sim/system/system.h"

namespace sim::driver {
namespace {

// Clear runs once, on first use. Zeroed storage alone would not do: every slot's name status would
// be 0, success, instead of NoAnswer.
State& Shared() {
  static State* state = [] {
    static State s;
    Clear(s);
    return &s;
  }();
  return *state;
}

// Empty until Install has run; afterwards it holds the path of the latest installation, which
// RemoveOperation acts on.
std::string& InstalledPath() {
  static std::string path;
  return path;
}

int32_t WINAPI Refresh() { return RefreshResourceList(Shared()); }
int32_t WINAPI Info(uint32_t slot, uint32_t code, uint32_t* value) {
  return GetMotionBoardInfo(Shared(), slot, code, value);
}
int32_t WINAPI Name(uint32_t slot, char* name, uint32_t* size) {
  return GetMotionBoardName(Shared(), slot, name, size);
}
int32_t WINAPI Virtual(uint32_t slot) { return IsBoardVirtual(Shared(), slot); }

// The exports have exactly the types the plug-in casts them to.
constexpr plat::KntrRefreshResourceListFn kRefresh = Refresh;
constexpr plat::KntrGetMotionBoardInfoFn kInfo = Info;
constexpr plat::KntrGetMotionBoardNameFn kName = Name;
constexpr plat::KntrIsBoardVirtualFn kVirtual = Virtual;

}  // namespace

// The State is cleared in place and never replaced, so a reference kept from before an Install
// stays valid but loses its configuration.
State& NativeState() { return Shared(); }

// Clears first, so boards and answers must be added after this call. The separator is added here:
// pass "C:\App", not "C:\App\".
std::string Install(const std::string& directory) {
  Clear(Shared());
  const std::string dir = directory.empty() ? sim::modules::SystemDirectory() : directory;
  const std::string path = dir + "\\" + plat::KinetraLibraryName;
  sim::modules::Add(path);
  sim::modules::AddExport(path, plat::KntrRefreshResourceListName, kRefresh);
  sim::modules::AddExport(path, plat::KntrGetMotionBoardInfoName, kInfo);
  sim::modules::AddExport(path, plat::KntrGetMotionBoardNameName, kName);
  sim::modules::AddExport(path, plat::KntrIsBoardVirtualName, kVirtual);
  InstalledPath() = path;
  return path;
}

// Call after Install. Installing again adds all four exports anew.
void RemoveOperation(const char* name) { sim::modules::RemoveExport(InstalledPath(), name); }

}  // namespace sim::driver
