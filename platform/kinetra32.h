// The motion driver library Kinetra32.dll, as the plug-in binds it: by name
// with GetProcAddress. The library exports its operations under these names,
// undecorated, with the standard calling convention (WINAPI: stdcall on i686
// Windows; the callee removes the arguments).
#pragma once

#include <cstdint>

#include "platform/win.h"

namespace plat {

inline constexpr char KinetraLibraryName[] = "Kinetra32.dll";
inline constexpr char KntrRefreshResourceListName[] = "kntr_refresh_resourcelist";
inline constexpr char KntrGetMotionBoardInfoName[] = "kntr_get_motion_board_info";
inline constexpr char KntrGetMotionBoardNameName[] = "kntr_get_motion_board_name";
inline constexpr char KntrIsBoardVirtualName[] = "kntr_is_board_virtual";

// Brings the driver's view of the board slots up to date. The result is not used.
typedef int32_t(WINAPI* KntrRefreshResourceListFn)();
// 0: success, and *value holds the value of `code` for the board in `slot`.
// Any other result is a failure, after which *value may be unchanged.
typedef int32_t(WINAPI* KntrGetMotionBoardInfoFn)(uint32_t slot, uint32_t code, uint32_t* value);
// 0: success; `name` holds the board's name, NUL-terminated within *size bytes.
typedef int32_t(WINAPI* KntrGetMotionBoardNameFn)(uint32_t slot, char* name, uint32_t* size);
// Non-zero when the board in `slot` is virtual.
typedef int32_t(WINAPI* KntrIsBoardVirtualFn)(uint32_t slot);

// The board information codes, the second argument of kntr_get_motion_board_info.
inline constexpr uint32_t BoardInfoExcluded = 2050;    // 1: the slot is left out
inline constexpr uint32_t BoardInfoStatus = 1100;      // 0: the slot holds a board
inline constexpr uint32_t BoardInfoType = 1120;        // the board type code
inline constexpr uint32_t BoardInfoIdentity = 2040;    // the board's identity
inline constexpr uint32_t BoardInfoChildValue = 1510;  // the value the board's child object records

}  // namespace plat
