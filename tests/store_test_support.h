// Shared pieces of the store-access and object-expert tests: a fixture with a
// stand-in store that knows the plug-in's classes, HRESULTs printed in hex,
// and the fault sweep.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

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
// fired). The sweep ends with the first run in which no fault fired; it
// returns the number of failure points tried.
struct SweepRun {
  sim::Host& host;
  uint64_t n;
  bool fired;
  std::string faultedMethod;  // "IquvObject::SetI32"; empty when no fault fired
};

inline std::string FaultedMethod(const sim::Host& host) {
  for (const sim::Call& call : host.Log()) {
    if (call.faulted) return call.Name();
  }
  return "";
}

inline uint64_t Sweep(StoreTest& fixture, const std::function<void(StoreTest&)>& setup,
                      const std::function<void(StoreTest&)>& run,
                      const std::function<void(StoreTest&, const SweepRun&)>& check, HRESULT hr = E_FAIL,
                      bool empty = false) {
  uint64_t points = 0;
  for (uint64_t n = 1; n < 100000; ++n) {
    fixture.Reset();
    setup(fixture);
    if (empty) {
      fixture.host_->Inject(sim::Fault::Nth(n).Empty());
    } else {
      fixture.host_->FailCall(n, hr);
    }
    run(fixture);
    const bool fired = fixture.host_->FaultFired();
    check(fixture, SweepRun{*fixture.host_, n, fired, FaultedMethod(*fixture.host_)});
    fixture.ExpectClean("failing call " + std::to_string(n));
    if (::testing::Test::HasFatalFailure()) break;
    if (!fired) break;
    ++points;
  }
  return points;
}

}  // namespace vestoq::testing
