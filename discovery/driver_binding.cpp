/*
 * Loads the driver library at run time and forwards calls to the functions it exports. Bind tries
 * the system directory first, then the directory of the running executable, with a full path each
 * time. It ends unbound, complete with four functions, or holding the library for one refresh
 * only. The query methods work only in the complete state, while RefreshResourceList needs just
 * its own pointer.
 */
#include "discovery/driver_binding.h"

#include <cstring>

#include "platform/system.h"

namespace vestoq {
namespace {

// Joins a directory and the library's file name into `path`; false when it
// does not fit. `directory` has `length` characters and no NUL is needed.
bool JoinLibraryPath(char (&path)[MAX_PATH], const char* directory, size_t length) {
  const size_t nameLength = sizeof(plat::KinetraLibraryName) - 1;
  const bool needsSeparator = length > 0 && directory[length - 1] != '\\' && directory[length - 1] != '/';
  const size_t total = length + (needsSeparator ? 1 : 0) + nameLength;
  // The total leaves out the terminating NUL, so with a MAX_PATH of 260 the longest path accepted
  // has 259 characters.
  if (length == 0 || total >= MAX_PATH) return false;
  std::memmove(path, directory, length);
  size_t at = length;
  if (needsSeparator) path[at++] = '\\';
  std::memcpy(path + at, plat::KinetraLibraryName, nameLength + 1);
  return true;
}

HMODULE LoadFromSystemDirectory() {
  char directory[MAX_PATH] = {};
  const UINT length = plat::GetSystemDirectoryA(directory, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return nullptr;  // failed, or the buffer was too small
  char path[MAX_PATH];
  if (!JoinLibraryPath(path, directory, length)) return nullptr;
  return plat::LoadLibraryA(path);
}

HMODULE LoadFromExecutableDirectory() {
  char executable[MAX_PATH] = {};
  const DWORD length = plat::GetModuleFileNameA(nullptr, executable, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return nullptr;  // failed, or the path was cut short
  size_t directoryLength = length;
  // Cuts the file name but keeps the separator: "C:\App\run.exe" goes from 14 characters to 7,
  // "C:\App\", and JoinLibraryPath then adds no second one.
  while (directoryLength > 0 && executable[directoryLength - 1] != '\\' &&
         executable[directoryLength - 1] != '/') {
    --directoryLength;
  }
  if (directoryLength == 0) return nullptr;  // no directory part: never fall back to the search path
  char path[MAX_PATH];
  if (!JoinLibraryPath(path, executable, directoryLength)) return nullptr;
  return plat::LoadLibraryA(path);
}

template <class Fn>
Fn Lookup(HMODULE module, const char* name) {
  return reinterpret_cast<Fn>(reinterpret_cast<void*>(plat::GetProcAddress(module, name)));
}

}  // namespace

DriverBinding::~DriverBinding() { Unbind(); }

// Can be called in any state, also twice in a row. The function pointers point into the library,
// so they are cleared along with the handle.
void DriverBinding::Unbind() {
  if (module_) plat::FreeLibrary(module_);
  module_ = nullptr;
  complete_ = false;
  refresh_ = nullptr;
  info_ = nullptr;
  name_ = nullptr;
  virtual_ = nullptr;
}

bool DriverBinding::Bind() {
  if (complete_) return true;
  Unbind();  // a library held for a refresh that never came
  HMODULE module = LoadFromSystemDirectory();
  if (!module) module = LoadFromExecutableDirectory();
  if (!module) return false;
  auto refresh = Lookup<plat::KntrRefreshResourceListFn>(module, plat::KntrRefreshResourceListName);
  auto info = Lookup<plat::KntrGetMotionBoardInfoFn>(module, plat::KntrGetMotionBoardInfoName);
  auto name = Lookup<plat::KntrGetMotionBoardNameFn>(module, plat::KntrGetMotionBoardNameName);
  auto isVirtual = Lookup<plat::KntrIsBoardVirtualFn>(module, plat::KntrIsBoardVirtualName);
  // The module is not yet stored in module_, so Unbind would not release it; it has to be freed
  // here.
  if (!refresh) {
    plat::FreeLibrary(module);
    return false;
  }
  module_ = module;
  refresh_ = refresh;
  // False here still leaves module_ and refresh_ set, so a caller can make one RefreshResourceList
  // call after a failed Bind.
  if (!info || !name || !isVirtual) return false;  // held for the refresh alone
  info_ = info;
  name_ = name;
  virtual_ = isVirtual;
  complete_ = true;
  return true;
}

int32_t DriverBinding::RefreshResourceList() {
  if (!refresh_) return NotBound;
  const int32_t result = refresh_();
  // A library held only for the refresh is released after this one call; the next call gives
  // NotBound unless Bind runs again.
  if (!complete_) Unbind();
  return result;
}

int32_t DriverBinding::GetMotionBoardInfo(uint32_t slot, uint32_t code, uint32_t* value) const {
  return complete_ ? info_(slot, code, value) : NotBound;
}

int32_t DriverBinding::GetMotionBoardName(uint32_t slot, char* name, uint32_t* size) const {
  return complete_ ? name_(slot, name, size) : NotBound;
}

// Gives 0 rather than NotBound when the binding is incomplete, so the result alone does not tell
// that case from a 0 returned by the driver.
int32_t DriverBinding::IsBoardVirtual(uint32_t slot) const { return complete_ ? virtual_(slot) : 0; }

}  // namespace vestoq
