// A text that IquvObject::GetString handed out. It belongs to the caller, who
// frees it once with quvFree after its last use: the holder does that when it
// goes, on every path.
#pragma once

#include "platform/win.h"
#include "store/interfaces.h"

namespace vestoq {

class HostText {
 public:
  HostText() = default;
  HostText(const HostText&) = delete;
  HostText& operator=(const HostText&) = delete;
  ~HostText() { Free(); }

  // The out-pointer for IquvObject::GetString; frees a text held before.
  WCHAR** Receive() {
    Free();
    return &text_;
  }
  // A successful read that handed out no text counts as an empty text.
  const WCHAR* get() const { return text_ ? text_ : &kEmpty; }

  void Free() {
    if (text_) quvFree(text_);
    text_ = nullptr;
  }

 private:
  static constexpr WCHAR kEmpty = 0;
  WCHAR* text_ = nullptr;
};

}  // namespace vestoq
