// The module's four exported functions, as the host calls them: stdcall, by
// their undecorated names, ordinals 1 to 4 (module.def).
#pragma once

#include <cstdint>

#include "entry/component_info.h"
#include "platform/win.h"

extern "C" {

// Factories: create a new expert for its own class id and hand out its fixed
// interface, holding the caller's one reference. Any other class id: E_FAIL,
// *out untouched.
HRESULT WINAPI quvCreateObjectExpert(CLSID clsid, void** out);    // @1, 20 bytes
HRESULT WINAPI quvCreateResourceExpert(CLSID clsid, void** out);  // @2, 20 bytes

// Component lists: each call hands the caller a new array of one record, which
// the caller owns with its strings.
HRESULT WINAPI quvGetResourceExpertsAsComponents(vestoq::ExpertComponentInfo** records,
                                                 uint32_t* count);  // @3, 8 bytes
HRESULT WINAPI quvGetObjectExpertsAsComponents(vestoq::ExpertComponentInfo** records,
                                               uint32_t* count);  // @4, 8 bytes
}
