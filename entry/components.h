// Building the component records that the component exports hand to the host.
#pragma once

#include <cstdint>

#include "entry/component_info.h"
#include "platform/win.h"

namespace vestoq {

// The texts of the records, held narrow and converted with the ANSI code page.
inline constexpr char kResourceExpertDisplayName[] = "Plovik Varnex Resource Expert";
inline constexpr char kObjectExpertDisplayName[] = "Plovik Varnex Object Expert";
// The device interface class the resource expert binds to, then the driver's
// device-class name.
inline constexpr char kResourceExpertBindingText[] = "367008C3-DF39-11d2-84B4-006097054BB9,Zendrat";

// Hands out a new array of one record of the given kind: E_POINTER when either
// pointer is NULL (nothing written), E_OUTOFMEMORY when the record cannot be
// allocated (*records NULL, *count 0), else S_OK, also when a string of the
// record could not be allocated (that field is then NULL).
HRESULT GetResourceExpertComponents(ExpertComponentInfo** records, uint32_t* count);
HRESULT GetObjectExpertComponents(ExpertComponentInfo** records, uint32_t* count);

}  // namespace vestoq
