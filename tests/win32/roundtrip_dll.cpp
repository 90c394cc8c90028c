// A DLL whose one export throws a C++ exception and catches it again inside
// the DLL. Returns the number of exceptions caught, or a negative code.
//
// Built twice: as roundtrip.dll, with the runtime linked statically as the
// module links it, its entry routine registering its unwind tables as the
// module's does; and, with ROUNDTRIP_SHARED_RUNTIME, as a client of the shared
// runtime libgcc_s_dw2-1.dll, whose unwinder has its tables from the start-up
// code.
#include <stdexcept>
#include <string>

#include "platform/win.h"

#ifdef ROUNDTRIP_SHARED_RUNTIME
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
#else
#include "platform/unwind_registration.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
  plat::TrackUnwindTables(instance, reason, reserved);
  return TRUE;
}
#endif

namespace {
[[noreturn]] void Fail(int round) { throw std::runtime_error("round " + std::to_string(round)); }
}  // namespace

extern "C" int WINAPI ThrowAndCatch(int rounds) {
  int caught = 0;
  for (int i = 0; i < rounds; ++i) {
    try {
      Fail(i);
    } catch (const std::runtime_error& e) {
      if (std::string(e.what()) == "round " + std::to_string(i)) ++caught;
    } catch (...) {
      return -1;
    }
  }
  return caught;
}
