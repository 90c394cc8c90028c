// The algorithm both factory exports share.
#pragma once

#include <cstring>
#include <new>

#include "platform/win.h"

namespace vestoq {

// Creates a new Expert and hands out its interface `iid` in *out.
//
// Only the expert's own class id is accepted: any other gives E_FAIL with *out
// untouched and nothing created. An expert that cannot be allocated (or whose
// construction throws) also gives E_FAIL, not E_OUTOFMEMORY, with *out
// untouched. Otherwise the answer is that of the expert's QueryInterface, which
// sets *out and adds the first reference; when it fails (E_POINTER for a NULL
// out, E_NOINTERFACE) the expert, still unreferenced, is destroyed.
//
// Expert needs a default constructor that leaves its reference count at 0 and
// a virtual destructor that frees its memory.
template <class Expert>
HRESULT CreateExpert(const CLSID& requested, const CLSID& own, const IID& iid, void** out) {
  if (std::memcmp(&requested, &own, sizeof(CLSID)) != 0) return E_FAIL;
  Expert* expert = nullptr;
  try {
    expert = new (std::nothrow) Expert();
  } catch (...) {
    return E_FAIL;
  }
  if (expert == nullptr) return E_FAIL;
  const HRESULT hr = expert->QueryInterface(iid, out);
  if (FAILED(hr)) delete expert;
  return hr;
}

}  // namespace vestoq
