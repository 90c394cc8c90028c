// Binding the quvutils.dll stand-in to the store of the program that loaded it.
//
// In the Windows build the real module imports quvSetAttributeValueFromString
// and quvFree from quvutils.dll, as it does from the host's. The store, though,
// lives in the test program (sim::Host), so the DLL forwards both functions to
// the program's own, once the program has bound it through the DLL's one extra
// export, "simBindQuvutils". Unbound, quvSetAttributeValueFromString answers
// E_UNEXPECTED and quvFree frees nothing.
#pragma once

#include <cstdint>
#include <string>

#include "platform/win.h"
#include "store/interfaces.h"

struct SimQuvutilsBinding {
  uint32_t size;  // sizeof(SimQuvutilsBinding)
  HRESULT(__cdecl* setAttributeValueFromString)(IquvObject* object, uint32_t attr, const char* text);
  void(__cdecl* free)(void* memory);
};

// The extra export: binds the DLL to these functions; NULL unbinds it.
typedef void(__cdecl* SimBindQuvutilsFn)(const SimQuvutilsBinding* binding);
#define SIM_BIND_QUVUTILS_EXPORT "simBindQuvutils"

#ifdef _WIN32
namespace sim {

// Binds the quvutils.dll of this process (loaded from beside the program when
// it is not loaded yet) to this program's quvSetAttributeValueFromString and
// quvFree, which serve the program's sim::Host. False, with the reason in
// `error`, when the DLL or its export cannot be found.
bool BindQuvutilsDll(std::string* error = nullptr);
// Unbinds it again (the DLL stays loaded).
void UnbindQuvutilsDll();

}  // namespace sim
#endif
