// The component exports' records: one new record per call, owned by the caller.
#include "entry/components.h"

#include <cstddef>
#include <cstring>

#include "platform/system.h"

namespace vestoq {
namespace {

// A text of n bytes becomes at most n UTF-16 units through any ANSI code page,
// so a buffer of the literal's size (n + 1 with the NUL) always holds it. The
// whole buffer is cleared first: a failed conversion gives an empty string,
// and a length answer below the real one still leaves a terminated prefix
// rather than sending SysAllocString past the buffer.
template <std::size_t N>
BSTR TextToBstr(const char (&text)[N]) {
  WCHAR buffer[N] = {};
  const int n = plat::lstrlenA(text);
  plat::MultiByteToWideChar(CP_ACP, 0, text, -1, buffer, n + 1);
  return plat::SysAllocString(buffer);
}

// Steps shared by both exports: check the arguments, clear the answer,
// allocate and clear one record. Answers the record, or NULL with hr set.
ExpertComponentInfo* NewRecord(ExpertComponentInfo** records, uint32_t* count, HRESULT& hr) {
  if (records == nullptr || count == nullptr) {
    hr = E_POINTER;
    return nullptr;
  }
  *count = 0;
  *records = nullptr;
  auto* record = static_cast<ExpertComponentInfo*>(plat::CoTaskMemAlloc(sizeof(ExpertComponentInfo)));
  *records = record;
  if (record == nullptr) {
    hr = E_OUTOFMEMORY;
    return nullptr;
  }
  std::memset(static_cast<void*>(record), 0, sizeof(ExpertComponentInfo));
  *count = 1;
  hr = S_OK;
  return record;
}

}  // namespace

HRESULT GetResourceExpertComponents(ExpertComponentInfo** records, uint32_t* count) {
  HRESULT hr;
  ExpertComponentInfo* record = NewRecord(records, count, hr);
  if (record == nullptr) return hr;
  record->kind = ComponentKindResourceExpert;
  record->displayName = TextToBstr(kResourceExpertDisplayName);
  record->clsid = CLSID_ResourceExpert;
  record->bindingText = TextToBstr(kResourceExpertBindingText);
  return S_OK;
}

HRESULT GetObjectExpertComponents(ExpertComponentInfo** records, uint32_t* count) {
  HRESULT hr;
  ExpertComponentInfo* record = NewRecord(records, count, hr);
  if (record == nullptr) return hr;
  record->kind = ComponentKindObjectExpert;
  record->displayName = TextToBstr(kObjectExpertDisplayName);
  record->clsid = CLSID_ObjectExpert;
  record->objectValue1 = 1;
  record->objectValue2 = 1;
  return S_OK;
}

}  // namespace vestoq
