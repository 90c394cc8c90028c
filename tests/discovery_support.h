// Test support of the board discovery: a scripted motion driver library
// installed in the simulated Windows, fixtures that hold a stand-in store and
// a scanner, and checks of the configuration that every test of the scan
// makes.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "discovery/board_scanner.h"
#include "discovery/board_types.h"
#include "discovery/device_table.h"
#include "platform/kinetra32.h"
#include "sim/host/host.h"
#include "sim/host/plugin_schema.h"
#include "sim/system/system.h"
#include "store/schema_ids.h"

namespace vestoq {
namespace testing_support {

inline std::string Hex(HRESULT hr) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(hr));
  return text;
}

// ---- The scripted driver library.

struct FakeSlot {
  // BoardInfoExcluded: the value written, and whether the call writes it.
  int32_t excludedResult = 0;
  bool excludedWrites = true;
  uint32_t excluded = 0;
  // BoardInfoStatus: 0 with result 0 makes the slot used.
  int32_t statusResult = 0;
  bool statusWrites = true;
  uint32_t status = 1;
  int32_t typeResult = 0;
  uint32_t type = 0;
  int32_t identityResult = 0;
  uint32_t identity = 0;
  int32_t childResult = 0;
  bool childWrites = true;
  uint32_t childValue = 0;
  // The name call: copies `name` (cut to the size given, with its NUL), or with
  // `nameUnterminated` fills the whole buffer with `name` repeated, no NUL.
  int32_t nameResult = 0;
  std::string name;
  bool nameUnterminated = false;
  bool isVirtual = false;
};

struct FakeDriver {
  FakeSlot slots[BoardSlotCount + 1];
  uint32_t refreshCalls = 0;
  uint32_t infoCalls = 0;
  // A driver fault: the failAt-th call of the information, name and virtual
  // operations (counted together) fails, writing nothing; a failed virtual
  // test answers "virtual". With throwAt the throwAt-th such call throws
  // std::bad_alloc instead, as an allocation failure inside the scan would.
  uint32_t failAt = 0;
  uint32_t throwAt = 0;
  uint32_t counted = 0;
  bool fired = false;
  bool FailsNow() {
    if (failAt == 0 && throwAt == 0) return false;
    ++counted;
    if (counted == throwAt) {
      fired = true;
      throw std::bad_alloc();
    }
    if (counted != failAt) return false;
    fired = true;
    return true;
  }
};

inline FakeDriver& Driver() {
  static FakeDriver driver;
  return driver;
}

inline int32_t WINAPI FakeRefresh() {
  ++Driver().refreshCalls;
  return 0;
}

inline int32_t WINAPI FakeInfo(uint32_t slot, uint32_t code, uint32_t* value) {
  ++Driver().infoCalls;
  if (Driver().FailsNow()) return 9;
  if (slot < 1 || slot > BoardSlotCount) return 1;
  const FakeSlot& s = Driver().slots[slot];
  switch (code) {
    case plat::BoardInfoExcluded:
      if (s.excludedWrites) *value = s.excluded;
      return s.excludedResult;
    case plat::BoardInfoStatus:
      if (s.statusWrites) *value = s.status;
      return s.statusResult;
    case plat::BoardInfoType:
      *value = s.type;
      return s.typeResult;
    case plat::BoardInfoIdentity:
      if (s.identityResult == 0)
        *value = s.identity;
      else
        *value = 0xDEADBEEF;  // a failed call may leave anything behind
      return s.identityResult;
    case plat::BoardInfoChildValue:
      if (s.childWrites) *value = s.childValue;
      return s.childResult;
    default:
      return 1;
  }
}

inline int32_t WINAPI FakeName(uint32_t slot, char* name, uint32_t* size) {
  if (Driver().FailsNow()) return 9;
  if (slot < 1 || slot > BoardSlotCount || *size == 0) return 1;
  const FakeSlot& s = Driver().slots[slot];
  if (s.nameResult != 0) return s.nameResult;
  if (s.nameUnterminated) {
    for (uint32_t i = 0; i < *size; ++i) name[i] = s.name.empty() ? 'N' : s.name[i % s.name.size()];
    return 0;
  }
  const size_t length = s.name.size() < *size - 1 ? s.name.size() : *size - 1;
  s.name.copy(name, length);
  name[length] = '\0';
  return 0;
}

inline int32_t WINAPI FakeIsVirtual(uint32_t slot) {
  if (Driver().FailsNow()) return 1;
  if (slot < 1 || slot > BoardSlotCount) return 0;
  return Driver().slots[slot].isVirtual ? 1 : 0;
}

inline std::string DriverPathIn(const std::string& directory) { return directory + "\\Kinetra32.dll"; }

// Puts the library into `directory` with every operation but `missing`.
inline void InstallDriver(const std::string& directory, const std::string& missing = "") {
  const std::string path = DriverPathIn(directory);
  sim::modules::Add(path);
  if (missing != plat::KntrRefreshResourceListName) {
    sim::modules::AddExport(path, plat::KntrRefreshResourceListName, &FakeRefresh);
  }
  if (missing != plat::KntrGetMotionBoardInfoName) {
    sim::modules::AddExport(path, plat::KntrGetMotionBoardInfoName, &FakeInfo);
  }
  if (missing != plat::KntrGetMotionBoardNameName) {
    sim::modules::AddExport(path, plat::KntrGetMotionBoardNameName, &FakeName);
  }
  if (missing != plat::KntrIsBoardVirtualName) {
    sim::modules::AddExport(path, plat::KntrIsBoardVirtualName, &FakeIsVirtual);
  }
}

// A used slot with its board.
inline void PlugBoard(uint32_t slot, uint32_t type, uint32_t identity, const std::string& name = "Plovik") {
  FakeSlot& s = Driver().slots[slot];
  s = FakeSlot{};
  s.status = 0;
  s.type = type;
  s.identity = identity;
  s.name = name;
  s.childValue = 100 + slot;
}

inline void UnplugBoard(uint32_t slot) { Driver().slots[slot] = FakeSlot{}; }

// ---- Reading the configuration.

inline std::vector<GUID> BoardObjects(const sim::Host& host) { return host.Objects(BoardBaseClass, true); }

inline std::vector<GUID> BoardObjectsInSlot(const sim::Host& host, uint32_t slot) {
  std::vector<GUID> found;
  for (const GUID& board : BoardObjects(host)) {
    if (host.U32(board, AttrBoardSlot) == slot) found.push_back(board);
  }
  return found;
}

inline std::vector<GUID> MotionObjects(const sim::Host& host) {
  std::vector<GUID> found;
  for (const GUID* motionClass : MotionClassTable) {
    for (const GUID& id : host.Objects(*motionClass)) found.push_back(id);
  }
  return found;
}

inline std::vector<GUID> SafeReferences(const sim::Host& host, const GUID& id, uint32_t attribute) {
  try {
    return host.References(id, attribute);
  } catch (...) {
    return {};
  }
}

inline size_t CountOf(const std::vector<GUID>& ids, const GUID& id) {
  size_t n = 0;
  for (const GUID& entry : ids) n += entry == id ? 1 : 0;
  return n;
}

// Every link among the objects still in the configuration, checked for its
// two halves: one line per half without its other half, and per link listed
// more than once.
inline std::vector<std::string> LinkProblems(const sim::Host& host) {
  std::vector<std::string> problems;
  for (const GUID& parent : host.Objects()) {
    const std::vector<GUID> children = SafeReferences(host, parent, AttrChildren);
    for (const GUID& child : children) {
      if (child == GUID{} || !host.Exists(child)) continue;
      if (CountOf(children, child) > 1) {
        problems.push_back(host.Label(parent) + " lists " + host.Label(child) + " twice");
      }
      if (CountOf(SafeReferences(host, child, AttrParents), parent) == 0) {
        problems.push_back(host.Label(parent) + " -> " + host.Label(child) + " without its parent entry");
      }
    }
    const std::vector<GUID> parents = SafeReferences(host, parent, AttrParents);
    for (const GUID& up : parents) {
      if (up == GUID{} || !host.Exists(up)) continue;
      if (CountOf(parents, up) > 1) problems.push_back(host.Label(parent) + " lists parent twice");
      if (CountOf(SafeReferences(host, up, AttrChildren), parent) == 0) {
        problems.push_back(host.Label(up) + " <- " + host.Label(parent) + " without its child entry");
      }
    }
  }
  return problems;
}

inline std::string Join(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// ---- The fixtures.

// A fresh simulated machine with the scripted driver library in the system
// directory, and a stand-in store, for each test and for each case of a
// table; the subject under test (a scanner, an expert) is made and dropped by
// the fixture that derives from this one. At the end of each, nothing of the
// store or the machine may be left outstanding.
class MachineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sim::Reset();
    Driver() = FakeDriver{};
    InstallDriver(sim::modules::SystemDirectory());
    MakeHost();
    NewSubject();
  }

  void TearDown() override {
    DropSubject();
    EXPECT_EQ(host_->Report(), "");
    EXPECT_EQ(sim::LeakReport(), "");
  }

  // A new machine, driver, store and subject for the next case of a table;
  // the last case's leftovers are checked first.
  void Fresh(const sim::PluginSchemaOptions& options = {}, bool installDriver = true) {
    DropSubject();
    EXPECT_EQ(host_->Report(), "");
    EXPECT_EQ(sim::LeakReport(), "");
    sim::Reset();
    Driver() = FakeDriver{};
    if (installDriver) InstallDriver(sim::modules::SystemDirectory());
    MakeHost(options);
    NewSubject();
  }

  void MakeHost(const sim::PluginSchemaOptions& options = {}) {
    host_ = std::make_unique<sim::Host>(sim::PluginSchema(options));
  }

  // Makes the subject anew, dropping the one there is; drops it.
  virtual void NewSubject() = 0;
  virtual void DropSubject() = 0;

  // A fault sweep: for n = first, first + 1, ... a fresh machine, store and
  // subject, prepare(), host call n of act() failing, then check(answer, n,
  // fired) and the store's accounting; until n = last (0: no bound) or a run
  // in which no fault fired. Each point runs twice: the failing call leaves
  // its out-parameters alone, then it writes them first, as a host may (the
  // store reports any use of what it wrote). act() answers what the
  // operation answers (an HRESULT, or a BOOL). Answers the last n at which a
  // fault fired; a sweep that ended before `last` has tried every failure
  // point of act().
  struct SweepResult {
    uint64_t lastFired = 0;
    bool complete = false;  // a run went through without a fault
  };
  SweepResult Sweep(const sim::PluginSchemaOptions& options, const std::function<void()>& prepare,
                    const std::function<int32_t()>& act,
                    const std::function<void(int32_t, uint64_t, bool)>& check, uint64_t first = 1,
                    uint64_t last = 0) {
    SweepResult result;
    for (uint64_t n = first; last == 0 || n <= last; ++n) {
      bool fired = false;
      for (const bool writing : {false, true}) {
        if (writing && !fired) break;  // past the last call: nothing can fail
        SCOPED_TRACE(writing ? "the failing call writes its out-parameters" : "");
        Fresh(options);
        prepare();
        host_->Inject(sim::Fault::Nth(n).Writing(writing));
        const int32_t answer = act();
        const bool firedHere = host_->FaultFired();
        host_->ClearFaults();
        EXPECT_EQ(host_->Report(), "") << "call " << n;
        check(answer, n, firedHere);
        if (!writing) fired = firedHere;
      }
      if (!fired) {
        result.complete = true;
        return result;
      }
      result.lastFired = n;
      if (::testing::Test::HasFailure()) return result;
    }
    return result;
  }

  IquvConfiguration* Config() { return host_->Configuration(); }

  // The older driver library's file version, read by every Discover.
  static void SetRudvakVersion(uint16_t major) {
    sim::version::SetFileVersion("Rudvak32.dll", major, 0, 0, 0);
  }

  sim::Host& host() { return *host_; }

  std::unique_ptr<sim::Host> host_;
};

// The board scan itself, through a scanner of the test's own.
class ScanTest : public MachineTest {
 protected:
  void NewSubject() override { NewScanner(); }
  void DropSubject() override { DropScanner(); }

  void NewScanner() { scanner_ = std::make_unique<BoardScanner>(); }
  // The scanner goes, and with it the driver library it bound.
  void DropScanner() { scanner_.reset(); }

  BOOL Discover() { return scanner_->Discover(Config()); }
  BOOL Rescan() { return scanner_->Rescan(Config()); }

  std::unique_ptr<BoardScanner> scanner_;
};

}  // namespace testing_support
}  // namespace vestoq
