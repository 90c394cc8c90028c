// Module entry routine. The module keeps no state of its own to set up or tear
// down; the one thing done here is for the compiler's runtime: when the
// process already holds the shared MinGW runtime, the module's unwind tables
// are registered with the module's own unwinder too, and taken back when the
// module is freed (at process end nothing is taken back: the process goes).
#include "platform/win.h"

#ifdef _WIN32
#include "platform/unwind_registration.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
  plat::TrackUnwindTables(instance, reason, reserved);
  return TRUE;
}
#endif
