// quvutils.dll, the stand-in of the host's utility library: both functions are
// forwarded to the program that bound the DLL (sim/host/quvutils_binding.h).
#include "sim/host/quvutils_binding.h"

namespace {

SimQuvutilsBinding g_binding{};

}  // namespace

extern "C" void __cdecl simBindQuvutils(const SimQuvutilsBinding* binding) {
  if (binding != nullptr && binding->size >= sizeof(SimQuvutilsBinding)) {
    g_binding = *binding;
  } else {
    g_binding = SimQuvutilsBinding{};
  }
}

extern "C" HRESULT __cdecl quvSetAttributeValueFromString(IquvObject* object, uint32_t attr,
                                                          const char* text) {
  if (g_binding.setAttributeValueFromString == nullptr) return E_UNEXPECTED;
  return g_binding.setAttributeValueFromString(object, attr, text);
}

extern "C" void __cdecl quvFree(void* memory) {
  if (g_binding.free != nullptr) g_binding.free(memory);
}
