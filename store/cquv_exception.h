// CquvException: a host method failed.
//
// Its message (what()) is the host method's name text, such as
// "IquvObject::SetI32". It carries the failed HRESULT and, when the failing
// object offers error information for the interface, the host's error record.
// Thrown by value, caught by reference.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

#include "platform/win.h"

namespace vestoq {

using WideString = std::basic_string<WCHAR>;

class CquvException : public std::runtime_error {
 public:
  // Builds the exception at once, right after the failed call and on its
  // thread: the error record belongs to the calling thread. `object` is the
  // pointer the failed call was made on (never NULL), `iid` the interface that
  // `methodText` names.
  CquvException(const char* methodText, IUnknown* object, REFIID iid, HRESULT hr);
  ~CquvException() override;

  CquvException(const CquvException&) = default;
  CquvException& operator=(const CquvException&) = default;

  HRESULT hr;              // always negative
  WideString description;  // from the error record; empty without one
  GUID errorGuid;          // all zero without a record
  DWORD helpContext;       // 0 without a record
  WideString helpFile;
  WideString source;
};

}  // namespace vestoq
