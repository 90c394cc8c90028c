// Kinetra32.dll for the Windows tests: the four driver operations, exported
// undecorated (kinetra32.def) with the standard calling convention, and the
// extra export kntr_sim_state through which the test configures the DLL and
// reads its call log.
#include <cstdint>

#include "platform/kinetra32.h"
#include "sim/driver/kinetra_state.h"

namespace {

sim::driver::State& Shared() {
  static sim::driver::State state;
  if (state.layout != sim::driver::LayoutVersion) sim::driver::Clear(state);
  return state;
}

}  // namespace

extern "C" {

int32_t WINAPI kntr_refresh_resourcelist() { return sim::driver::RefreshResourceList(Shared()); }

int32_t WINAPI kntr_get_motion_board_info(uint32_t slot, uint32_t code, uint32_t* value) {
  return sim::driver::GetMotionBoardInfo(Shared(), slot, code, value);
}

int32_t WINAPI kntr_get_motion_board_name(uint32_t slot, char* name, uint32_t* size) {
  return sim::driver::GetMotionBoardName(Shared(), slot, name, size);
}

int32_t WINAPI kntr_is_board_virtual(uint32_t slot) { return sim::driver::IsBoardVirtual(Shared(), slot); }

sim::driver::State* WINAPI kntr_sim_state() { return &Shared(); }

}  // extern "C"

// The exports have exactly the types the plug-in casts them to.
[[maybe_unused]] constexpr plat::KntrRefreshResourceListFn kRefresh = kntr_refresh_resourcelist;
[[maybe_unused]] constexpr plat::KntrGetMotionBoardInfoFn kInfo = kntr_get_motion_board_info;
[[maybe_unused]] constexpr plat::KntrGetMotionBoardNameFn kName = kntr_get_motion_board_name;
[[maybe_unused]] constexpr plat::KntrIsBoardVirtualFn kVirtual = kntr_is_board_virtual;
[[maybe_unused]] constexpr sim::driver::KntrSimStateFn kState = kntr_sim_state;
