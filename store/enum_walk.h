// The one walk over an id enumeration: the board walks, the class walks of
// the upgrade and the name search all fetch their ids through it.
#pragma once

#include <cstdint>

#include "platform/win.h"
#include "store/interface_ptr.h"
#include "store/interfaces.h"

namespace vestoq {

// Asks IquvEnumID::Next for one id at a time and hands each id to
// visit(const GUID&), which answers true to go on and false to stop. The walk
// ends at the first answer of Next that is a failure or S_FALSE, or a success
// that fetched no id: a host may end an enumeration that way, and asking again
// would only bring the same answer.
//
// Result: the answer of the Next that ended the walk, or S_OK when visit
// stopped it. The walk raises nothing of its own and makes no other host
// call, so a caller that raises for a failed Next does it with the result,
// before any other call. An exception from visit passes through.
template <class Visit>
HRESULT ForEachEnumeratedId(const EnumIDPtr& ids, Visit&& visit) {
  for (;;) {
    GUID id{};
    uint32_t fetched = 0;
    const HRESULT hr = ids->Next(1, &id, &fetched);
    if (FAILED(hr) || hr == S_FALSE || fetched == 0) return hr;
    if (!visit(static_cast<const GUID&>(id))) return S_OK;
  }
}

}  // namespace vestoq
