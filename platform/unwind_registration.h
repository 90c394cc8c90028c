// The module's unwind tables, registered with its own unwinder when the
// process already holds the shared runtime libgcc_s_dw2-1.dll.
//
// The module links the compiler's runtime statically, unwinder included. Its
// start-up code registers the module's unwind tables (.eh_frame) with the
// shared runtime instead of the static one whenever a DLL of that name is
// already loaded (another MinGW-built component of the process), yet the
// module's own unwinder searches only the tables registered with it: the first
// exception thrown inside the module would find no handler and end the
// process. These two calls give the module's own unwinder its tables as well.
//
// Windows only. Called from the module's entry routine: they load no library
// (GetModuleHandleA and GetProcAddress only) and never throw.
#pragma once

#include "platform/win.h"

namespace plat {

// DLL_PROCESS_ATTACH. When libgcc_s_dw2-1.dll is loaded, finds the section of
// `module` that holds its unwind tables and registers it with the module's own
// unwinder. Answers whether it registered; without the shared runtime it does
// nothing, since the start-up code has registered the tables already.
bool RegisterOwnUnwindTables(HMODULE module);

// DLL_PROCESS_DETACH when the module is freed (not at process end): takes back
// what RegisterOwnUnwindTables registered, and nothing else.
void DeregisterOwnUnwindTables();

// The two above as an entry routine calls them: registers at process attach,
// deregisters at a detach by FreeLibrary (`reserved` NULL), and leaves the
// registration alone at process end, when the process and its memory go.
void TrackUnwindTables(HMODULE module, DWORD reason, LPVOID reserved);

}  // namespace plat
