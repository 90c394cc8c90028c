// Module entry routine: the module has no state to set up or tear down.
#include "platform/win.h"

#ifdef _WIN32
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
#endif
