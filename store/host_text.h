// A text that IquvObject::GetString handed out. It belongs to the caller, who
// frees it once with quvFree after its last use: the holder does that when it
// goes, on every path.
#pragma once

#include <cstdint>

#include "platform/win.h"
#include "store/host_calls.h"
#include "store/interfaces.h"

namespace vestoq {

class HostText {
 public:
  HostText() = default;
  HostText(const HostText&) = delete;
  HostText& operator=(const HostText&) = delete;
  ~HostText() { Free(); }

  // Reads the text attribute `attribute` of `object`, freeing a text held
  // before. A failed read raises CquvException "IquvObject::GetString" with
  // the object; whatever the host wrote into the slot before it failed is no
  // text of ours and is dropped without a quvFree, as InterfacePtr::Abandon
  // drops an interface.
  void Read(IquvObject* object, uint32_t attribute) {
    Free();
    const HRESULT hr = object->GetString(attribute, &text_);
    if (FAILED(hr)) text_ = nullptr;
    ThrowIfFailed(hr, host_method::ObjectGetString, object);
  }

  // A successful read that handed out no text counts as an empty text.
  const WCHAR* get() const { return text_ ? text_ : &kEmpty; }
  // Whether the read handed out a text at all.
  bool handedOut() const { return text_ != nullptr; }

  void Free() {
    if (text_) quvFree(text_);
    text_ = nullptr;
  }

 private:
  static constexpr WCHAR kEmpty = 0;
  WCHAR* text_ = nullptr;
};

}  // namespace vestoq
