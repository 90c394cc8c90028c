// Shared pieces of the store-access and object-expert tests: a fixture with a
// stand-in store that knows the plug-in's classes, HRESULTs printed in hex,
// and the fault sweep.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/win.h"
#include "sim/host/host.h"
#include "sim/host/plugin_schema.h"
#include "sim/system/system.h"
#include "store/interface_ptr.h"
#include "store/schema_ids.h"

namespace vestoq::testing {

inline std::string Hr(HRESULT hr) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(hr));
  return text;
}

inline std::string Narrow(const std::u16string& text) { return std::string(text.begin(), text.end()); }
// The store's 16-bit text in the plug-in's WCHAR (wchar_t on Windows).
inline std::basic_string<WCHAR> Wide(const std::u16string& text) {
  return std::basic_string<WCHAR>(text.begin(), text.end());
}

// A fresh stand-in store per test; at the end nothing may be left outstanding:
// no reference, no text, no automation string, no misuse.
class StoreTest : public ::testing::Test {
 public:
  void SetUp() override { Reset(); }
  void TearDown() override { ExpectClean(); }

  void Reset(const sim::PluginSchemaOptions& options = {}) {
    host_.reset();
    sim::Reset();
    host_ = std::make_unique<sim::Host>(sim::PluginSchema(options));
  }

  void ExpectClean(const std::string& where = "") {
    EXPECT_EQ(host_->Report(), "") << where;
    EXPECT_EQ(sim::LeakReport(), "") << where;
  }

  sim::Host& host() { return *host_; }
  IquvConfiguration* configuration() { return host_->Configuration(); }
  ConfigurationPtr Configuration() { return ConfigurationPtr(host_->Configuration()); }
  ObjectPtr Object(const GUID& id) { return ObjectPtr(host_->Object(id)); }

  // A committed object with the given name.
  GUID Named(const GUID& cls, const std::u16string& name) {
    GUID id = host_->Create(cls);
    host_->Set(id, AttrName, name);
    return id;
  }

  std::unique_ptr<sim::Host> host_;
};

// The fault sweep: for n = 1, 2, ... a fresh store is set up, host call n from
// the start of `run` is failed with `hr` (or, with `empty`, answers success
// and hands back nothing), and `check` judges the run (told whether the fault
// fired). Each failure point runs twice: the failing call leaves its
// out-parameters alone, then it writes them first, as a host may (the store
// reports any use of what it wrote); an empty answer runs once. The sweep ends
// with the first run in which no fault fired, and runs that point only once;
// it returns the number of failure points tried.
struct SweepRun {
  sim::Host& host;
  uint64_t n;
  bool fired;
  std::string faultedMethod;  // "IquvObject::SetI32"; empty when no fault fired
  bool writing;               // the failing call wrote its out-parameters
};

inline std::string FaultedMethod(const sim::Host& host) {
  for (const sim::Call& call : host.Log()) {
    if (call.faulted) return call.Name();
  }
  return "";
}

// "writing, failing call 7": where a sweep's check failed.
inline std::string SweepPoint(uint64_t n, bool writing) {
  return std::string(writing ? "writing, " : "") + "failing call " + std::to_string(n);
}

// One line per sweep in the test's output: its name and failure points.
inline void PrintSweep(uint64_t points, bool writing) {
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  std::printf("sweep %s.%s: %llu failure points%s\n", test ? test->test_suite_name() : "?",
              test ? test->name() : "?", static_cast<unsigned long long>(points),
              writing ? ", each also with the failing call writing its out-parameters" : "");
}

inline uint64_t Sweep(StoreTest& fixture, const std::function<void(StoreTest&)>& setup,
                      const std::function<void(StoreTest&)>& run,
                      const std::function<void(StoreTest&, const SweepRun&)>& check, HRESULT hr = E_FAIL,
                      bool empty = false) {
  uint64_t points = 0;
  for (uint64_t n = 1; n < 100000; ++n) {
    bool fired = false;
    for (const bool writing : {false, true}) {
      if (writing && (empty || !fired)) break;
      fixture.Reset();
      setup(fixture);
      sim::Fault fault = sim::Fault::Nth(n);
      if (empty) {
        fault.Empty();
      } else {
        fault.Hr(hr);
      }
      fault.Writing(writing);
      fixture.host_->Inject(fault);
      run(fixture);
      const bool firedHere = fixture.host_->FaultFired();
      check(fixture, SweepRun{*fixture.host_, n, firedHere, FaultedMethod(*fixture.host_), writing});
      fixture.ExpectClean(SweepPoint(n, writing));
      if (::testing::Test::HasFatalFailure()) return points;
      if (!writing) fired = firedHere;
    }
    if (!fired) break;
    ++points;
  }
  PrintSweep(points, !empty);
  return points;
}

// A stand-in's object seen through a proxy of the test's own: every method is
// passed on to the real object (with proxies among the arguments replaced by
// their real objects, so the store only ever sees its own pointers), after
// `before` has seen the method's name; `before` may throw to play a host call
// that does. Each request for ISupportErrorInfo, the first step of reading an
// error record, is noted under the proxy's name in `errorInfoAskedOf`.
//
// With `failWriting` naming GetClass, GetReference or GetConfiguration, that
// method plays a host that fails and yet writes its out-parameter: it answers
// `failWritingHr` after the real object has written the interface, whose
// reference it gives back at once. The store holds a reference of its own on
// what is written, so a caller that releases it anyway shows in the store's
// report as a Release of the host's own reference.
class ObjectProxy final : public IquvObject {
 public:
  ObjectProxy(IquvObject* real, std::string name, std::vector<std::string>* errorInfoAskedOf = nullptr)
      : real_(real), name_(std::move(name)), asked_(errorInfoAskedOf) {
    real_->AddRef();
    Live().push_back(this);
  }
  ~ObjectProxy() {
    Live().erase(std::find(Live().begin(), Live().end(), this));
    real_->Release();
  }
  ObjectProxy(const ObjectProxy&) = delete;
  ObjectProxy& operator=(const ObjectProxy&) = delete;

  // References that callers hold beyond the one its owner holds.
  ULONG references() const { return count_ - 1; }
  std::function<void(const std::string& method)> before;
  std::string failWriting;
  HRESULT failWritingHr = E_FAIL;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (iid == IID_ISupportErrorInfo && asked_) asked_->push_back(name_);
    if (iid == IID_IquvObject || iid == kUnknown) {
      *out = static_cast<IquvObject*>(this);
      AddRef();
      return S_OK;
    }
    return real_->QueryInterface(iid, out);
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++count_; }
  ULONG STDMETHODCALLTYPE Release() override { return --count_; }

  HRESULT STDMETHODCALLTYPE GetID(GUID* id) override {
    return On("GetID", [&] { return real_->GetID(id); });
  }
  HRESULT STDMETHODCALLTYPE GetClass(IquvClass** c) override {
    return OnOut("GetClass", c, [&] { return real_->GetClass(c); });
  }
  HRESULT STDMETHODCALLTYPE Commit(IUnknown** out) override {
    return On("Commit", [&] { return real_->Commit(out); });
  }
  HRESULT STDMETHODCALLTYPE Revert() override {
    return On("Revert", [&] { return real_->Revert(); });
  }
  HRESULT STDMETHODCALLTYPE SetI32(uint32_t a, int32_t v) override {
    return On("SetI32", [&] { return real_->SetI32(a, v); });
  }
  HRESULT STDMETHODCALLTYPE SetU32(uint32_t a, uint32_t v) override {
    return On("SetU32", [&] { return real_->SetU32(a, v); });
  }
  HRESULT STDMETHODCALLTYPE SetF64(uint32_t a, double v) override {
    return On("SetF64", [&] { return real_->SetF64(a, v); });
  }
  HRESULT STDMETHODCALLTYPE SetString(uint32_t a, const WCHAR* v) override {
    return On("SetString", [&] { return real_->SetString(a, v); });
  }
  HRESULT STDMETHODCALLTYPE SetReference(uint32_t a, IquvObject* v) override {
    return On("SetReference", [&] { return real_->SetReference(a, Real(v)); });
  }
  HRESULT STDMETHODCALLTYPE SetReferenceArray(uint32_t a, uint32_t n, IquvObject** v) override {
    return On("SetReferenceArray", [&] {
      std::vector<IquvObject*> items(v, v + (v ? n : 0));
      for (IquvObject*& item : items) item = Real(item);
      return real_->SetReferenceArray(a, n, v ? items.data() : nullptr);
    });
  }
  HRESULT STDMETHODCALLTYPE GetU32(uint32_t a, uint32_t* v) override {
    return On("GetU32", [&] { return real_->GetU32(a, v); });
  }
  HRESULT STDMETHODCALLTYPE GetF64(uint32_t a, double* v) override {
    return On("GetF64", [&] { return real_->GetF64(a, v); });
  }
  HRESULT STDMETHODCALLTYPE GetString(uint32_t a, WCHAR** v) override {
    return On("GetString", [&] { return real_->GetString(a, v); });
  }
  HRESULT STDMETHODCALLTYPE GetReference(uint32_t a, IquvObject** v) override {
    return OnOut("GetReference", v, [&] { return real_->GetReference(a, v); });
  }
  HRESULT STDMETHODCALLTYPE GetReferenceArray(uint32_t a, uint32_t n, IquvObject** v, uint32_t* c) override {
    return On("GetReferenceArray", [&] { return real_->GetReferenceArray(a, n, v, c); });
  }
  HRESULT STDMETHODCALLTYPE AddToReferenceArray(uint32_t a, IquvObject* v) override {
    return On("AddToReferenceArray", [&] { return real_->AddToReferenceArray(a, Real(v)); });
  }
  HRESULT STDMETHODCALLTYPE RemoveFromReferenceArray(uint32_t a, IquvObject* v) override {
    return On("RemoveFromReferenceArray", [&] { return real_->RemoveFromReferenceArray(a, Real(v)); });
  }
  HRESULT STDMETHODCALLTYPE GetConfiguration(IquvConfiguration** c) override {
    return OnOut("GetConfiguration", c, [&] { return real_->GetConfiguration(c); });
  }
  // The slots the plug-in never calls.
  HRESULT STDMETHODCALLTYPE Reserved5() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Reserved6() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Reserved9() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Reserved13() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Reserved15() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Reserved17() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Reserved18() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Reserved19() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Reserved20() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Reserved21() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Reserved23() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Reserved26() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Reserved28() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Reserved30() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Reserved31() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Reserved32() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Reserved33() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Reserved34() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Reserved38() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Reserved39() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Reserved40() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Reserved41() override { return E_NOTIMPL; }

 private:
  static constexpr IID kUnknown = {0, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
  static std::vector<ObjectProxy*>& Live() {
    static std::vector<ObjectProxy*> live;
    return live;
  }
  static IquvObject* Real(IquvObject* object) {
    for (ObjectProxy* proxy : Live()) {
      if (object == proxy) return proxy->real_;
    }
    return object;
  }
  template <class Call>
  HRESULT On(const char* method, Call call) {
    if (before) before(method);
    return call();
  }
  // A method with an out-parameter, which `failWriting` may name.
  template <class T, class Call>
  HRESULT OnOut(const char* method, T** out, Call call) {
    const HRESULT hr = On(method, call);
    if (failWriting != method || FAILED(hr) || out == nullptr || *out == nullptr) return hr;
    (*out)->Release();
    return failWritingHr;
  }

  IquvObject* real_;
  std::string name_;
  std::vector<std::string>* asked_;
  ULONG count_ = 1;
};

}  // namespace vestoq::testing
