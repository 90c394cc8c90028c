// The preamble that every full version-5 table runs before its rows.
#pragma once

#include <cstdint>

struct IquvObject;

namespace vestoq {

// Gives the motion object a new "Synchronization Settings" object with one
// element, at `reference` and as its last child, and commits the new object,
// its element and the motion object. An old such object at the end of a list
// of exactly base count + 1 children (base count 8 for variant 6, else 9) is
// dropped from the list and removed, once both new objects exist. Returns
// quietly when there is no configuration or an object cannot be created;
// raises CquvException for any other failing host call, after removing the
// two new objects again.
void AddSynchronizationSettings(IquvObject* object, uint32_t reference, uint32_t variant);

// Rescales 0x68C000D4 on elements 0 to elementCount-1 of the settings object at
// reference A by the factor that element 0 of the one at reference B holds, and
// sets 0x68C000D5-0x68C000D7 of each to 0, 2500 and 10. Raises nothing.
void RescaleElementValues(IquvObject* object, uint32_t elementCount, uint32_t referenceA,
                          uint32_t referenceB);

}  // namespace vestoq
