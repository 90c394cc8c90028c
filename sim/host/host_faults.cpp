// Fault plans: the Fault builder, the error records faults leave, the
// intercept's constructor that applies them, and matching a call against the
// faults armed.
#include <cstddef>
#include <optional>
#include <string>
#include <utility>

#include "platform/system.h"
#include "sim/host/host_state.h"

namespace sim {

Fault Fault::Nth(uint64_t n) {
  Fault f;
  f.nth = n;
  return f;
}
Fault Fault::On(const std::string& m) {
  Fault f;
  f.method = m;
  return f;
}
Fault& Fault::Object(const std::string& labelOrId) {
  object = labelOrId;
  return *this;
}
Fault& Fault::Attribute(uint32_t attr) {
  hasAttribute = true;
  attribute = attr;
  return *this;
}
Fault& Fault::Hr(HRESULT h) {
  hr = h;
  return *this;
}
Fault& Fault::Always() {
  always = true;
  return *this;
}
Fault& Fault::Skip(uint64_t matches) {
  skip = matches;
  return *this;
}
Fault& Fault::WithRecord(ErrorRecord r) {
  hasRecord = true;
  record = std::move(r);
  return *this;
}
Fault& Fault::Empty(HRESULT success) {
  answer = Answer::Empty;
  hr = success;
  return *this;
}
Fault& Fault::Writing(bool on) {
  writes = on;
  return *this;
}

namespace detail {

namespace {

constexpr IID kIID_IErrorInfo = {
    0x1CF2B120, 0x547D, 0x101B, {0x8E, 0x65, 0x08, 0x00, 0x2B, 0x2B, 0xD1, 0x19}};

// The error record a fault leaves on the thread: a COM object of its own that
// lives as long as somebody holds it. Left by a fault of the writing mode, its
// failing read writes its out-parameter first: a text that no SysAllocString
// gave out (the simulated system reports a SysFreeString of it), kDecoyId or
// kDecoyU32.
class ErrorRecordImpl final : public IErrorInfo {
 public:
  ErrorRecordImpl(const ErrorRecord& r, bool writes) : r_(r), writes_(writes) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (out == nullptr) return E_POINTER;
    if (riid == kIID_IUnknown || riid == kIID_IErrorInfo) {
      *out = static_cast<IErrorInfo*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    ULONG n = --refs_;
    if (n == 0) delete this;
    return n;
  }
  HRESULT STDMETHODCALLTYPE GetGUID(GUID* guid) override {
    if (r_.failingRead == 2) return Failed(guid, kDecoyId);
    if (guid == nullptr) return E_POINTER;
    *guid = r_.guid;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetSource(BSTR* text) override { return Text(5, r_.source, text); }
  HRESULT STDMETHODCALLTYPE GetDescription(BSTR* text) override {
    if (r_.nullDescription && r_.failingRead != 1) {
      if (text == nullptr) return E_POINTER;
      *text = nullptr;
      return S_OK;
    }
    return Text(1, r_.description, text);
  }
  HRESULT STDMETHODCALLTYPE GetHelpFile(BSTR* text) override { return Text(4, r_.helpFile, text); }
  HRESULT STDMETHODCALLTYPE GetHelpContext(DWORD* context) override {
    if (r_.failingRead == 3) return Failed(context, DWORD{kDecoyU32});
    if (context == nullptr) return E_POINTER;
    *context = r_.helpContext;
    return S_OK;
  }

 private:
  ~ErrorRecordImpl() = default;
  // The answer of the failing read, which in the writing mode writes `decoy` first.
  template <class T>
  HRESULT Failed(T* out, T decoy) {
    if (writes_ && out != nullptr) *out = decoy;
    return r_.readHr;
  }
  HRESULT Text(int read, const std::u16string& s, BSTR* text) {
    // A length prefix of 10 bytes, then "decoy": shaped as a string, yet never allocated.
    static OLECHAR decoy[] = {10, 0, 'd', 'e', 'c', 'o', 'y', 0};
    if (r_.failingRead == read) return Failed(text, static_cast<BSTR>(decoy + 2));
    if (text == nullptr) return E_POINTER;
    std::basic_string<OLECHAR> w(s.begin(), s.end());
    *text = plat::SysAllocString(w.c_str());
    return *text != nullptr ? S_OK : E_OUTOFMEMORY;
  }

  ErrorRecord r_;
  bool writes_;
  // Starts at 1 for the creator, who has to release it once the record is handed over.
  ULONG refs_ = 1;
};

}  // namespace

CallScope::CallScope(Host::State* st, Counted* self, const char* iface, const char* method,
                     const GUID* objectId, bool removed, bool hasAttr, uint32_t attr, std::string value)
    : st_(st) {
  call_.interfaceName = iface;
  call_.method = method;
  if (self != nullptr) call_.target = self->label;
  if (objectId != nullptr) call_.object = *objectId;
  call_.hasAttribute = hasAttr;
  call_.attribute = attr;
  call_.value = std::move(value);
  ++st_->callCount;
  if (self != nullptr && self->refs <= 0) {
    st_->Violation(call_.Name() + " called on " + self->Gone());
    Stop(kErrReleased);
    return;
  }
  if (std::optional<Fault> f = st_->MatchFault(call_)) {
    call_.faulted = true;
    Stop(f->hr);
    // Only a failure writes: a call answered with a success code hands out nothing.
    if (f->answer == Fault::Answer::Fail) writes_ = f->writes && FAILED(f->hr);
    if (f->answer == Fault::Answer::Fail && f->hasRecord) {
      IErrorInfo* rec = new ErrorRecordImpl(f->record, writes_);
      plat::SetErrorInfo(0, rec);
      rec->Release();
      recordSet_ = true;
    }
    return;
  }
  if (removed && st_->removedCalls == RemovedObjectCalls::Fail) Stop(kErrRemoved);
}

}  // namespace detail

using detail::Armed;
using detail::IsZero;

// Faults are tried in arming order and the first hit ends the search, so later ones neither fire
// nor advance their skip count on that call.
std::optional<Fault> Host::State::MatchFault(const Call& call) {
  for (size_t i = 0; i < faults.size(); ++i) {
    Armed& a = faults[i];
    const Fault& f = a.fault;
    if (f.nth != 0 && callCount - a.armedAt != f.nth) continue;
    if (!f.method.empty() && f.method != call.Name()) continue;
    // The text may be the label or the id. Calls without an object have a zero id, which is
    // excluded so that a zero GUID does not match them.
    if (!f.object.empty() && f.object != call.target &&
        (IsZero(call.object) || f.object != GuidText(call.object)))
      continue;
    if (f.hasAttribute && (!call.hasAttribute || f.attribute != call.attribute)) continue;
    // With skip 2, the first two matching calls pass and the third is hit. A skipped call may
    // still be hit by a fault further down the list.
    if (a.passed < f.skip) {
      ++a.passed;
      continue;
    }
    ++fired;
    firedSinceArm = true;
    // Copied before the erase, because f refers to the element about to be removed.
    Fault hit = f;
    if (!f.always) faults.erase(faults.begin() + static_cast<std::ptrdiff_t>(i));
    return hit;
  }
  return std::nullopt;
}

}  // namespace sim
