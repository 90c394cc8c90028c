#include "store/cquv_exception.h"

#include "platform/system.h"
#include "platform/win.h"

namespace vestoq {
namespace {

// {DF0B3D60-548F-101B-8E65-08002B2BD119}; our own constant, so that no import
// library is needed for it.
constexpr IID kSupportErrorInfoId = {
    0xDF0B3D60, 0x548F, 0x101B, {0x8E, 0x65, 0x08, 0x00, 0x2B, 0x2B, 0xD1, 0x19}};

// One automation string that a read returned; freed on every path.
class AutomationString {
 public:
  AutomationString() = default;
  AutomationString(const AutomationString&) = delete;
  AutomationString& operator=(const AutomationString&) = delete;
  ~AutomationString() {
    if (text_) plat::SysFreeString(text_);
  }
  // Reads the text with read(BSTR*). A failed read hands out no string: what
  // it wrote is dropped unfreed. Answers whether the read succeeded.
  template <class Read>
  bool Fill(Read read) {
    if (read(&text_) >= 0) return true;
    text_ = nullptr;
    return false;
  }
  // A NULL text reads as empty.
  WideString ToString() const {
    WideString result;
    if (text_) result.assign(text_, plat::SysStringLen(text_));
    return result;
  }

 private:
  BSTR text_ = nullptr;
};

// Releases the interface it holds when the fill is done, whatever way it ends.
template <class T>
class Held {
 public:
  Held() = default;
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
  ~Held() {
    if (raw_) raw_->Release();
  }
  T** Receive() { return &raw_; }
  T* operator->() const { return raw_; }
  explicit operator bool() const { return raw_ != nullptr; }

 private:
  T* raw_ = nullptr;
};

bool SkipsRecord(HRESULT hr) { return hr < 0 || hr == S_FALSE; }

}  // namespace

CquvException::CquvException(const char* methodText, IUnknown* object, REFIID iid, HRESULT failed)
    : std::runtime_error(methodText), hr(failed), errorGuid{}, helpContext(0) {
  if (!object) return;

  Held<ISupportErrorInfo> support;
  if (object->QueryInterface(kSupportErrorInfoId, reinterpret_cast<void**>(support.Receive())) < 0 ||
      !support) {
    return;
  }
  if (SkipsRecord(support->InterfaceSupportsErrorInfo(iid))) return;

  Held<IErrorInfo> record;
  if (SkipsRecord(plat::GetErrorInfo(0, record.Receive())) || !record) return;

  // The reads, in order; the first failure ends them and the texts stay empty.
  // What GetGUID and GetHelpContext read before that stays; what a failed read
  // wrote is no value and is not kept.
  AutomationString descriptionText, helpFileText, sourceText;
  if (!descriptionText.Fill([&](BSTR* text) { return record->GetDescription(text); })) return;
  GUID guid{};
  if (record->GetGUID(&guid) < 0) return;
  errorGuid = guid;
  DWORD context = 0;
  if (record->GetHelpContext(&context) < 0) return;
  helpContext = context;
  if (!helpFileText.Fill([&](BSTR* text) { return record->GetHelpFile(text); })) return;
  if (!sourceText.Fill([&](BSTR* text) { return record->GetSource(text); })) return;

  description = descriptionText.ToString();
  helpFile = helpFileText.ToString();
  source = sourceText.ToString();
}

CquvException::~CquvException() = default;

}  // namespace vestoq
