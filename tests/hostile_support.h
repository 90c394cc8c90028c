// The whole-module fault sweeps: a world of simulated Windows, scripted
// driver, stand-in store and both experts made through the exports; the table
// of methods with their fixtures and allowed results; the sweep loop and the
// after-run checks; the printed table.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "entry/component_info.h"
#include "entry/exports.h"
#include "experts/object_expert.h"
#include "experts/resource_expert.h"
#include "sim/host/host.h"
#include "sim/host/plugin_schema.h"
#include "sim/system/system.h"
#include "store/schema_ids.h"
#include "tests/discovery_support.h"

namespace vestoq {
namespace hostile {

using testing_support::Hex;
using testing_support::Join;

// The failure the sweeps inject: not E_FAIL, so that a method that hands a
// host failure on unchanged is told from one that maps it to E_FAIL.
constexpr HRESULT kInjectedFailure = static_cast<HRESULT>(0x80041D07);

enum class Mode { Transient, Persistent };
inline const char* ModeName(Mode mode) { return mode == Mode::Transient ? "transient" : "persistent"; }

inline std::basic_string<WCHAR> Wide(const char16_t* text) {
  std::basic_string<WCHAR> out;
  for (; *text; ++text) out += static_cast<WCHAR>(*text);
  return out;
}

// One machine, driver, store and the two experts, as the host would have
// them: made through the factory exports, the handler table asked for
// through QueryInterface.
struct World {
  std::unique_ptr<sim::Host> host;
  IquvResourceExpert* resource = nullptr;
  IquvObjectHandler* handler = nullptr;
  IquvObjectExpert* objectExpert = nullptr;
  std::map<std::string, GUID> ids;
  std::vector<GUID> kept;  // motion objects that no failure may take away
  std::vector<std::string> setupProblems;

  void Make(const sim::PluginSchemaOptions& options) {
    Drop();
    ids.clear();
    kept.clear();
    setupProblems.clear();
    sim::Reset();
    testing_support::Driver() = testing_support::FakeDriver{};
    testing_support::InstallDriver(sim::modules::SystemDirectory());
    host = std::make_unique<sim::Host>(sim::PluginSchema(options));
    void* out = nullptr;
    Require(quvCreateResourceExpert(CLSID_ResourceExpert, &out) == S_OK && out, "quvCreateResourceExpert");
    resource = static_cast<IquvResourceExpert*>(out);
    out = nullptr;
    Require(resource && resource->QueryInterface(IID_IquvObjectHandler, &out) == S_OK && out,
            "IquvObjectHandler");
    handler = static_cast<IquvObjectHandler*>(out);
    out = nullptr;
    Require(quvCreateObjectExpert(CLSID_ObjectExpert, &out) == S_OK && out, "quvCreateObjectExpert");
    objectExpert = static_cast<IquvObjectExpert*>(out);
  }

  // Releases the experts; the last Release of each must destroy it.
  void Drop() {
    if (handler) handler->Release();
    if (resource && resource->Release() != 0) setupProblems.push_back("resource expert still referenced");
    if (objectExpert && objectExpert->Release() != 0)
      setupProblems.push_back("object expert still referenced");
    handler = nullptr;
    resource = nullptr;
    objectExpert = nullptr;
  }

  // Leaves nothing behind: the experts released, the machine reset, then the store gone.
  void Finish() {
    Drop();
    sim::Reset();
    host.reset();
  }

  IquvConfiguration* Config() { return host->Configuration(); }
  IquvObject* Object(const std::string& name) { return host->Object(ids.at(name)); }
  GUID Named(const GUID& cls, const char16_t* name) {
    const GUID id = host->Create(cls);
    host->Set(id, AttrName, std::u16string(name));
    return id;
  }
  void Require(bool ok, const std::string& what) {
    if (!ok) setupProblems.push_back("fixture: " + what);
  }
  void Remember(const std::vector<GUID>& motions) { kept = motions; }
};

inline World& TheWorld() {
  static World world;
  return world;
}

struct MethodCase {
  const char* method;
  const char* fixture;
  sim::PluginSchemaOptions options;
  std::function<void(World&)> prepare;  // may be empty: the bare world
  std::function<HRESULT(World&)> act;
  HRESULT clean;                 // the answer when nothing fails
  std::vector<HRESULT> allowed;  // the answers allowed when a host call failed
  bool rows = false;             // runs default-table and writer rows: every 97th of their points
  // Host calls whose failure the method answers with that call's own HRESULT
  // (the injected one) rather than mapping it.
  std::vector<std::string> passThrough = {};
  int parts = 1;  // test cases the sweep is split into, to run side by side
  // Also swept with every call failing from the point on. A host that refuses
  // every call from some point on also refuses the ones that would put back
  // what the method changed before it: a method that changes links before a
  // failure can be undone only by a host that still answers.
  bool persistent = true;
};

struct SweepOutcome {
  uint64_t calls = 0;                   // host calls of the run without a fault
  uint64_t tried = 0;                   // failure points tried (runs in which the fault fired)
  uint64_t sampled = 0;                 // of those, points inside rows
  std::vector<std::string> deviations;  // "point n (method): result"
  std::vector<std::string> problems;    // leaks, unpaired links, escaped exceptions, ...
};

// The calls that default-table and writer rows make: a walk of reference and
// element steps that ends in the set-from-text service. Everything else (the
// preamble, the class walks, commits, queries) is not a row call.
inline std::vector<bool> RowCalls(const std::vector<sim::Call>& log) {
  std::vector<bool> row(log.size(), false);
  std::vector<size_t> walk;
  for (size_t i = 0; i < log.size(); ++i) {
    const std::string name = log[i].Name();
    if (name == "IquvObject::GetReference" || name == "IquvObject::GetReferenceArray") {
      walk.push_back(i);
    } else if (name == "quvutils::quvSetAttributeValueFromString") {
      for (size_t w : walk) row[w] = true;
      row[i] = true;
      walk.clear();
    } else {
      walk.clear();
    }
  }
  return row;
}

inline std::string FirstFaulted(const sim::Host& host) {
  for (const sim::Call& call : host.Log()) {
    if (call.faulted) return call.Name();
  }
  return "";
}

inline bool IsLinkHalf(const std::string& method) {
  return method == "IquvObject::AddToReferenceArray" || method == "IquvObject::RemoveFromReferenceArray";
}

// Calls the method as the host would: nothing may be thrown back.
inline HRESULT Act(const MethodCase& c, World& w, bool* escaped) {
  *escaped = false;
  try {
    return c.act(w);
  } catch (...) {
    *escaped = true;
    return E_UNEXPECTED;
  }
}

// The checks after every run. `faulted` is the first failed call ("" when
// none fired).
inline void CheckAfterRun(World& w, const std::string& where, bool fired, const std::string& faulted,
                          std::vector<std::string>& problems) {
  const std::vector<std::string> links = testing_support::LinkProblems(*w.host);
  if (!fired && !links.empty()) problems.push_back(where + ": unpaired links\n" + Join(links));
  if (fired && links.size() > 1) problems.push_back(where + ": more than one half-link\n" + Join(links));
  if (fired && links.size() == 1 && !IsLinkHalf(faulted)) {
    problems.push_back(where + ": half-link left by a failed " + faulted + "\n" + Join(links));
  }
  for (const GUID& motion : w.kept) {
    if (!w.host->Exists(motion)) problems.push_back(where + ": motion object lost: " + w.host->Label(motion));
  }
  w.Drop();
  for (const std::string& p : w.setupProblems) problems.push_back(where + ": " + p);
  const std::string store = w.host->Report();
  if (!store.empty()) problems.push_back(where + ": store: " + store);
  const std::string system = sim::LeakReport();
  if (!system.empty()) problems.push_back(where + ": system: " + system);
}

// With `writing`, each failing call first writes its out-parameters, as a
// host may; the store reports any use of what it wrote.
inline void Arm(sim::Host& host, Mode mode, bool writing, uint64_t n) {
  // Persistent: a fault on every call, from the nth on.
  sim::Fault fault = mode == Mode::Transient ? sim::Fault::Nth(n) : sim::Fault().Skip(n - 1).Always();
  host.Inject(fault.Hr(kInjectedFailure).Writing(writing));
}

// In the transient mode the injected HRESULT may come back only from a call
// of passThrough; in the persistent mode every later call fails as well, so it
// may come from any of them.
inline bool Allowed(const MethodCase& c, Mode mode, const std::string& faulted, HRESULT hr) {
  for (HRESULT a : c.allowed) {
    if (a == hr) return true;
  }
  if (hr != kInjectedFailure || c.passThrough.empty()) return false;
  if (mode == Mode::Persistent) return true;
  for (const std::string& method : c.passThrough) {
    if (method == faulted) return true;
  }
  return false;
}

// Part `part` of `parts` of the sweep of one method in one mode: the run
// without a fault gives the calls and which of them are row calls; the
// failure points are every call outside rows and every 97th inside them, and
// the point after the last call, where no fault may fire.
inline SweepOutcome RunHostSweep(const MethodCase& c, Mode mode, bool writing, int part, int parts) {
  SweepOutcome out;
  World& w = TheWorld();

  w.Make(c.options);
  if (c.prepare) c.prepare(w);
  w.host->ClearLog();
  const uint64_t before = w.host->CallCount();
  bool escaped = false;
  const HRESULT cleanHr = Act(c, w, &escaped);
  out.calls = w.host->CallCount() - before;
  const std::vector<bool> rows = RowCalls(w.host->Log());
  if (escaped) out.problems.push_back("no fault: an exception escaped");
  if (cleanHr != c.clean) out.deviations.push_back("no fault: " + Hex(cleanHr) + ", not " + Hex(c.clean));
  if (rows.size() != out.calls) out.problems.push_back("call log incomplete");
  CheckAfterRun(w, "no fault", false, "", out.problems);

  std::vector<uint64_t> points;
  for (uint64_t n = 1; n <= out.calls; ++n) {
    const bool row = n - 1 < rows.size() && rows[n - 1];
    if (!c.rows || !row || n % 97 == 0) points.push_back(n);
  }
  points.push_back(out.calls + 1);

  for (size_t i = static_cast<size_t>(part); i < points.size(); i += static_cast<size_t>(parts)) {
    const uint64_t n = points[i];
    w.Make(c.options);
    if (c.prepare) c.prepare(w);
    w.host->ClearLog();
    Arm(*w.host, mode, writing, n);
    const HRESULT hr = Act(c, w, &escaped);
    const bool fired = w.host->FaultFired();
    const std::string faulted = FirstFaulted(*w.host);
    const std::string where = "point " + std::to_string(n) + " (" + (fired ? faulted : "none fired") + ")";
    if (n <= out.calls && !fired) out.problems.push_back(where + ": the fault did not fire");
    if (n > out.calls && fired) out.problems.push_back(where + ": a fault fired past the last call");
    if (escaped) out.problems.push_back(where + ": an exception escaped");
    if (fired) {
      ++out.tried;
      if (c.rows && rows[n - 1]) ++out.sampled;
      // quvFree has no result to read: its failure leaves the answer as it was.
      const bool unread = faulted == "quvutils::quvFree" && hr == c.clean;
      if (!Allowed(c, mode, faulted, hr) && !unread) out.deviations.push_back(where + ": " + Hex(hr));
    } else if (hr != c.clean) {
      out.deviations.push_back(where + ": " + Hex(hr) + ", not " + Hex(c.clean));
    }
    CheckAfterRun(w, where, fired, faulted, out.problems);
    if (out.problems.size() + out.deviations.size() > 20) break;  // enough to go on
  }
  w.Finish();
  return out;
}

// ---- The table.

struct TableRow {
  std::string method, fixture;
  uint64_t calls = 0;
  uint64_t tried[2] = {0, 0};
  uint64_t sampled[2] = {0, 0};
  size_t deviations = 0;
  std::string firstDeviation;
};

class SweepTable {
 public:
  void Add(const std::string& method, const std::string& fixture, Mode mode, const SweepOutcome& o) {
    const std::string key = method + "|" + fixture;
    if (!rows_.count(key)) order_.push_back(key);
    TableRow& r = rows_[key];
    r.method = method;
    r.fixture = fixture;
    r.calls = o.calls;
    r.tried[mode == Mode::Transient ? 0 : 1] += o.tried;
    r.sampled[mode == Mode::Transient ? 0 : 1] += o.sampled;
    r.deviations += o.deviations.size();
    if (r.firstDeviation.empty() && !o.deviations.empty()) r.firstDeviation = o.deviations.front();
  }
  std::string Text() const {
    std::string text =
        "| method | fixture | calls | points transient | points persistent | results not specified |\n"
        "|---|---|---|---|---|---|\n";
    for (const std::string& key : order_) {
      const TableRow& r = rows_.at(key);
      text += "| " + r.method + " | " + r.fixture + " | " + std::to_string(r.calls) + " | " + Points(r, 0) +
              " | " + Points(r, 1) + " | " +
              (r.deviations == 0 ? std::string("none")
                                 : std::to_string(r.deviations) + ", first: " + r.firstDeviation) +
              " |\n";
    }
    return text;
  }
  bool empty() const { return order_.empty(); }

 private:
  static std::string Points(const TableRow& r, int m) {
    std::string s = std::to_string(r.tried[m]);
    if (r.sampled[m] != 0) s += " (" + std::to_string(r.sampled[m]) + " in rows)";
    return s;
  }
  std::map<std::string, TableRow> rows_;
  std::vector<std::string> order_;
};

// The table of the sweeps whose failing calls leave their out-parameters
// alone, and the table of those whose failing calls write them.
inline SweepTable& Table(bool writing = false) {
  static SweepTable tables[2];
  return tables[writing ? 1 : 0];
}

// Prints the tables once every case of the program has run.
class TableEnvironment : public ::testing::Environment {
 public:
  void TearDown() override {
    if (!Table().empty()) std::cout << "\nfault sweep table\n" << Table().Text();
    if (!Table(true).empty()) {
      std::cout << "\nfault sweep table, failing calls writing their out-parameters\n" << Table(true).Text();
    }
  }
};

inline std::string TableLine(const std::string& method, const std::string& fixture, Mode mode, bool writing,
                             const SweepOutcome& o, int part, int parts) {
  return "sweep | " + method + " | " + fixture + " | " + ModeName(mode) + (writing ? ", writing" : "") +
         " | part " + std::to_string(part + 1) + "/" + std::to_string(parts) + " | calls " +
         std::to_string(o.calls) + " | points " + std::to_string(o.tried) +
         (o.sampled ? " (" + std::to_string(o.sampled) + " in rows)" : "") +
         " | not specified: " + std::to_string(o.deviations.size());
}

}  // namespace hostile
}  // namespace vestoq
