// The board scanner's binding to the motion driver library.
//
// Bound on first use: Bind loads the library and looks up its four
// operations. Once all four are found they stay bound until the binding is
// destroyed, which frees the library; while binding fails, every Bind tries
// again from the start. A library found without all its operations is freed
// at once, unless it has the refresh operation: then it is held for the one
// refresh that follows, which frees it again, so that the driver's resource
// list is still refreshed although the scan cannot run. The library is loaded
// by full path, from the system directory
// first, then from the directory of the host's executable, never by bare name:
// a library planted in the current directory or along the search path would
// otherwise run inside the host's process.
#pragma once

#include <cstdint>

#include "platform/kinetra32.h"
#include "platform/win.h"

namespace vestoq {

class DriverBinding {
 public:
  // What an operation answers when the library is not bound: a failed call.
  static constexpr int32_t NotBound = -1;

  DriverBinding() = default;
  ~DriverBinding();
  DriverBinding(const DriverBinding&) = delete;
  DriverBinding& operator=(const DriverBinding&) = delete;

  // True when the library and all four operations are bound (now or before).
  bool Bind();
  bool bound() const { return complete_; }

  // The driver's operations; each answers NotBound without the library. The
  // refresh also runs on a library that lacks another operation, and then
  // lets that library go.
  int32_t RefreshResourceList();
  int32_t GetMotionBoardInfo(uint32_t slot, uint32_t code, uint32_t* value) const;
  int32_t GetMotionBoardName(uint32_t slot, char* name, uint32_t* size) const;
  int32_t IsBoardVirtual(uint32_t slot) const;

 private:
  void Unbind();

  HMODULE module_ = nullptr;
  bool complete_ = false;  // all four operations found; the library is kept
  plat::KntrRefreshResourceListFn refresh_ = nullptr;
  plat::KntrGetMotionBoardInfoFn info_ = nullptr;
  plat::KntrGetMotionBoardNameFn name_ = nullptr;
  plat::KntrIsBoardVirtualFn virtual_ = nullptr;
};

}  // namespace vestoq
