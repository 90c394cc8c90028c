/*
 * Points the loaded quvutils.dll at this program's own two functions, or clears that link. Binding
 * and unbinding both go through FindBind, which locates the DLL and its export.
 */
#include "sim/host/quvutils_binding.h"

namespace sim {

namespace {

SimBindQuvutilsFn FindBind(std::string* error) {
  HMODULE dll = GetModuleHandleA("quvutils.dll");
  if (dll == nullptr) {
    char path[MAX_PATH] = {};
    DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string file(path, n);
    // Keeps the folder with its separator. Without a separator, npos + 1 wraps to 0 and leaves the
    // bare DLL name.
    file = file.substr(0, file.find_last_of("\\/") + 1) + "quvutils.dll";
    dll = LoadLibraryA(file.c_str());
    if (dll == nullptr) {
      if (error != nullptr) *error = "cannot load " + file + ", error " + std::to_string(GetLastError());
      return nullptr;
    }
  }
  auto bind = reinterpret_cast<SimBindQuvutilsFn>(
      reinterpret_cast<void*>(GetProcAddress(dll, SIM_BIND_QUVUTILS_EXPORT)));
  if (bind == nullptr && error != nullptr) *error = "quvutils.dll has no export " SIM_BIND_QUVUTILS_EXPORT;
  return bind;
}

}  // namespace

bool BindQuvutilsDll(std::string* error) {
  SimBindQuvutilsFn bind = FindBind(error);
  if (bind == nullptr) return false;
  // A local is enough: simBindQuvutils copies the struct.
  const SimQuvutilsBinding binding{sizeof(SimQuvutilsBinding), &::quvSetAttributeValueFromString, &::quvFree};
  bind(&binding);
  return true;
}

void UnbindQuvutilsDll() {
  if (SimBindQuvutilsFn bind = FindBind(nullptr)) bind(nullptr);
}

}  // namespace sim
