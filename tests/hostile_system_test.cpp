// The same sweep over the simulated system's failures: the registry, device
// setup, the version information of files and of Windows, COM allocation and
// text conversion, module loading, and the driver library, under Discover, the
// device-removal notification (both forms of the device table) and the
// component exports. A service with a call counter fails its call 1, 2, ...
// in turn, once (transient) or from then on (persistent); the registry fails
// per key and per value, every open or read of it (persistent only), and the
// other services per item.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "discovery/device_table.h"
#include "entry/exports.h"
#include "experts/resource_expert.h"
#include "platform/kinetra32.h"
#include "tests/discovery_support.h"
#include "tests/hostile_support.h"

namespace vestoq {
namespace {

using namespace testing_support;
using namespace hostile;

// ---- The driver library with a failure plan of its own: its information,
// name and virtual operations counted together, failing as the scripted
// driver fails them (nothing written, "virtual" for the virtual test).
sim::FailPlan& DriverFaults() {
  // All three planned driver functions share this one plan, so a run's driver calls are numbered
  // in the order they come, whichever operation each of them is. A function-local static keeps it
  // alive for the whole program.
  static sim::FailPlan plan;
  return plan;
}
// Next() counts the call and says whether it is one to fail. It runs once per driver call, also
// when no failure is armed, which is how the run without a fault finds out how many calls there
// are to fail.
int32_t WINAPI PlannedInfo(uint32_t slot, uint32_t code, uint32_t* value) {
  return DriverFaults().Next() ? 9 : FakeInfo(slot, code, value);
}
int32_t WINAPI PlannedName(uint32_t slot, char* name, uint32_t* size) {
  return DriverFaults().Next() ? 9 : FakeName(slot, name, size);
}
int32_t WINAPI PlannedIsVirtual(uint32_t slot) { return DriverFaults().Next() ? 1 : FakeIsVirtual(slot); }

// Puts the planned functions at the driver's path in the simulated system directory and disarms
// the plan. Prepare calls it before each case's fixture, and three fixtures call it again, so it
// must stay repeatable.
void InstallPlannedDriver() {
  DriverFaults().Clear();
  const std::string path = DriverPathIn(sim::modules::SystemDirectory());
  sim::modules::AddExport(path, plat::KntrGetMotionBoardInfoName, &PlannedInfo);
  sim::modules::AddExport(path, plat::KntrGetMotionBoardNameName, &PlannedName);
  sim::modules::AddExport(path, plat::KntrIsBoardVirtualName, &PlannedIsVirtual);
}

// ---- Fixtures.

void ThreeBoards(World& w) {
  InstallPlannedDriver();
  sim::version::SetFileVersion("Rudvak32.dll", 5, 2, 0, 0);
  PlugBoard(1, 3, 10, "Plovik A");
  PlugBoard(2, 25, 20, "Plovik B");
  PlugBoard(7, 36, 70, "Plovik C");
  // The first scan belongs to the fixture: it runs before a failure is armed, so that the scan
  // under test starts from boards already known.
  w.Require(w.resource->Discover(w.Config(), 0) == S_OK, "first scan");
  // The changes between the scans give the second one each kind of slot: 1 stays as it was, 2 goes
  // from type 25 to 28, 7 is gone, and 5 is new and virtual.
  UnplugBoard(7);
  Driver().slots[2].type = 28;
  PlugBoard(5, 34, 50, "Plovik D");
  Driver().slots[5].isVirtual = true;
  w.Remember(MotionObjects(*w.host));
}

// Windows 95: the driver's Node values give slot 3 the device 0x1A.
void RemovalFromNodeValues(World& w) {
  InstallPlannedDriver();
  // The version has to be in place before the first scan and Initialize, since which form of the
  // device table is used depends on it.
  sim::os::SetVersion(VER_PLATFORM_WIN32_WINDOWS, 4, 0);
  const char* nodeKey = "System\\CurrentControlSet\\Services\\Class\\Zendrat\\PlugInClass";
  const char* mappingKey = "System\\CurrentControlSet\\Services\\Class\\Zendrat\\UserMappings";
  // The value is hexadecimal text: "1A" is the 0x1A that the case passes to Notify. Node4 gives
  // the other board a different device, so a removal that hit the wrong slot would meet a real
  // board.
  sim::registry::SetString(nodeKey, "Node3", "1A");
  sim::registry::SetString(nodeKey, "Node4", "2B");
  sim::registry::SetDword(mappingKey, "BoardID3Mapping", 3);
  sim::registry::SetDword(mappingKey, "BoardID4Mapping", 4);
  PlugBoard(3, 27, 30);
  PlugBoard(4, 3, 40);
  w.Require(w.resource->Discover(w.Config(), 0) == S_OK, "first scan");
  w.Require(w.resource->Initialize(w.Config(), 0) == S_OK, "Initialize");
  w.Remember(MotionObjects(*w.host));
}

// NT 5: the driver's symbolic links matched against the device paths of the
// motion device interfaces; slot 3's device is 0x1A.
void RemovalFromDeviceSetup(World& w) {
  InstallPlannedDriver();
  sim::os::SetVersion(VER_PLATFORM_WIN32_NT, 5, 1);
  const char* linkKey = "SYSTEM\\CurrentControlSet\\Services\\Zendrat\\PlugInClass";
  const char* mappingKey = "System\\CurrentControlSet\\Services\\Zendrat\\UserMappings";
  sim::registry::SetString(linkKey, "SymbolicLink1", "\\??\\zendrat#board#0004");
  sim::registry::SetString(linkKey, "SymbolicLink2", "\\??\\zendrat#board#0003");
  // The mappings are crossed on purpose of the lookup: slot 3 maps to 2, SymbolicLink2 ends in
  // 0003, the interface path ending in 0003 belongs to the element 0x1A, and that is the device
  // Notify is given. Taking the slot number itself as the link number would not find it.
  sim::registry::SetDword(mappingKey, "BoardID3Mapping", 2);
  sim::registry::SetDword(mappingKey, "BoardID4Mapping", 1);
  sim::setup::AddInterface(MotionDeviceInterfaceClass, "\\\\?\\zendrat#board#0004",
                           sim::setup::AddElement(0x2B));
  sim::setup::AddInterface(MotionDeviceInterfaceClass, "\\\\?\\zendrat#board#0003",
                           sim::setup::AddElement(0x1A));
  PlugBoard(3, 27, 30);
  PlugBoard(4, 3, 40);
  w.Require(w.resource->Discover(w.Config(), 0) == S_OK, "first scan");
  w.Require(w.resource->Initialize(w.Config(), 0) == S_OK, "Initialize");
  w.Remember(MotionObjects(*w.host));
}

// Calls a component export, frees what it gave and checks the record count along with the result.
// A broken promise becomes E_UNEXPECTED, which neither export case allows, so the sweep reports it
// as a deviation. With binding false, bindingText is left alone.
HRESULT Records(HRESULT(WINAPI* get)(ExpertComponentInfo**, uint32_t*), bool binding) {
  ExpertComponentInfo* records = nullptr;
  uint32_t count = 0;
  const HRESULT hr = get(&records, &count);
  // Freeing comes before the checks, so a result that is then rejected does not leak. The strings
  // go first because their pointers lie in the block. Only the first record's strings are freed,
  // which fits the single record expected.
  if (records != nullptr) {
    plat::SysFreeString(records->displayName);
    if (binding) plat::SysFreeString(records->bindingText);
    plat::CoTaskMemFree(records);
  }
  if (hr == S_OK && count != 1) return E_UNEXPECTED;
  // Running out of memory must leave both out-parameters empty. The pointer is only compared with
  // null here, not followed, as its block is already freed.
  if (hr == E_OUTOFMEMORY && (records != nullptr || count != 0)) return E_UNEXPECTED;
  return hr;
}

// ---- Failure sources.

// A service with a call counter.
struct CountedSource {
  const char* name;
  // A function and not a stored reference: the sweep asks for the plan anew after each Prepare.
  std::function<sim::FailPlan&()> plan;
};

// The sweep pairs these entries with its call counts by index, so the order must not change while
// a test runs; the static vector sees to that.
const std::vector<CountedSource>& CountedSources() {
  static const std::vector<CountedSource> sources = {
      {"device setup: SetupDiGetClassDevsA", sim::setup::ClassDevsFaults},
      {"Windows version: GetVersionExA", sim::os::Faults},
      {"modules: GetSystemDirectoryA", sim::modules::SystemDirectoryFaults},
      {"modules: GetModuleFileNameA", sim::modules::ModuleFileNameFaults},
      {"text: MultiByteToWideChar", sim::text::MultiByteToWideCharFaults},
      {"text: lstrlenA", sim::text::LstrlenFaults},
      {"COM: CoTaskMemAlloc", sim::com::TaskAllocFaults},
      {"COM: SysAllocString", sim::com::StringAllocFaults},
      {"COM: GetErrorInfo", sim::com::GetErrorInfoFaults},
      {"driver: information, name, virtual", DriverFaults},
  };
  return sources;
}

// One failure of the other kinds, named, applied after the fixture.
struct ItemFault {
  std::string name;
  // Runs after Prepare and just before the method. It is called long after the records it was
  // built from are gone, so the closures hold copies of their paths and names.
  std::function<void()> apply;
};

// Where the records of the simulated system stood before the method ran.
struct Marks {
  // Positions in logs that grow during a run. All five have the same type, so a swapped pair in
  // Now() would still compile; the values there must keep this order.
  size_t opens, queries, versionCalls, setupCalls, loads;
  static Marks Now() {
    return {sim::registry::Opens().size(), sim::registry::Queries().size(), sim::version::Calls().size(),
            sim::setup::Calls().size(), sim::modules::Loads().size()};
  }
};

// Copies the records added after the mark; none added gives an empty vector. The log must not have
// been cleared or shortened since the mark was taken, or the range would start past its end.
template <class T>
std::vector<T> Since(const std::vector<T>& records, size_t mark) {
  return std::vector<T>(records.begin() + static_cast<std::ptrdiff_t>(mark), records.end());
}

// Everything the method touched in its run without a fault that can fail as
// a whole: each registry key opened and value read, the version information
// of the older driver library, each device interface and element enumerated,
// the device-setup library and each of its functions, the driver library and
// each of its operations.
std::vector<ItemFault> ItemFaults(const Marks& m) {
  std::vector<ItemFault> items;
  std::vector<std::string> keys;
  for (const sim::registry::OpenRecord& open : Since(sim::registry::Opens(), m.opens)) {
    // One item per key is enough, since the failure is set for the path and not for a single open.
    // Paths are compared as exact text.
    if (std::find(keys.begin(), keys.end(), open.path) != keys.end()) continue;
    keys.push_back(open.path);
    items.push_back({"registry open " + open.path, [p = open.path] { sim::registry::FailOpen(p, 5); }});
    items.push_back({"registry read-only " + open.path,
                     [p = open.path] { sim::registry::SetGrantedAccess(p, KEY_READ); }});
  }
  std::vector<std::string> values;
  for (const sim::registry::QueryRecord& query : Since(sim::registry::Queries(), m.queries)) {
    // The value's name alone would not do: the same name under two keys is two different reads,
    // each with its own items.
    const std::string id = query.path + "\\" + query.name;
    if (std::find(values.begin(), values.end(), id) != values.end()) continue;
    values.push_back(id);
    items.push_back(
        {"registry read " + id, [p = query.path, n = query.name] { sim::registry::FailQuery(p, n, 5); }});
    items.push_back({"registry read " + id + " (more data)",
                     [p = query.path, n = query.name] { sim::registry::FailQuery(p, n, 234); }});
  }
  bool rudvak = false;
  // The flag rests on the kind of call alone: a size query in the run brings in the items for
  // Rudvak32.dll, and a run without one gets none of them.
  for (const sim::version::Call& call : Since(sim::version::Calls(), m.versionCalls))
    rudvak = rudvak || call.kind == sim::version::Call::Size;
  if (rudvak) {
    const auto file = [](const char* what, std::function<void(sim::version::File&)> change) {
      return ItemFault{std::string("version info of Rudvak32.dll: ") + what,
                       [change] { change(sim::version::SetFileVersion("Rudvak32.dll", 5, 2, 0, 0)); }};
    };
    items.push_back({"version info of Rudvak32.dll: none", [] { sim::version::Remove("Rudvak32.dll"); }});
    items.push_back(file("unreadable", [](sim::version::File& f) { f.readable = false; }));
    items.push_back(file("query fails", [](sim::version::File& f) { f.queryFails = true; }));
    items.push_back(file("size 0", [](sim::version::File& f) {
      f.sizeSet = true;
      f.reportedSize = 0;
    }));
    items.push_back(file("size 1", [](sim::version::File& f) {
      f.sizeSet = true;
      f.reportedSize = 1;
    }));
    // ~0u is 4294967295, the largest size the 32-bit result can report, which tests a caller that
    // allocates or adds to the size it is told.
    items.push_back(file("size 0xFFFFFFFF", [](sim::version::File& f) {
      f.sizeSet = true;
      f.reportedSize = ~0u;
    }));
    // The fixed version structure has 52 bytes. The first 12 reach through the high half of the
    // file version and end before its low half.
    items.push_back(file("short fixed part", [](sim::version::File& f) { f.fixedLength = 12; }));
  }
  uint32_t interfaces = 0, elements = 0;
  bool setup = false;
  for (const sim::setup::Call& call : Since(sim::setup::Calls(), m.setupCalls)) {
    setup = true;
    // Keeps the highest index asked plus one, so several walks over the same list still give one
    // set of items.
    if (call.function == sim::setup::Function::EnumDeviceInterfaces)
      interfaces = std::max<uint32_t>(interfaces, call.index + 1);
    if (call.function == sim::setup::Function::EnumDeviceInfo)
      elements = std::max<uint32_t>(elements, call.index + 1);
  }
  // The highest index asked is taken as the call that ended the walk and gets no item: indexes 0,
  // 1 and 2 asked make interfaces 3 and items for 0 and 1. Writing i + 1 on the left also keeps
  // the unsigned count from wrapping when it is 0.
  for (uint32_t i = 0; i + 1 < interfaces; ++i) {
    items.push_back({"device interface " + std::to_string(i) + " not enumerated",
                     [i] { sim::setup::InterfaceAt(i).failEnum = true; }});
    items.push_back({"device interface " + std::to_string(i) + " detail fails",
                     [i] { sim::setup::InterfaceAt(i).failDetail = true; }});
    // Six bytes hold the structure's 4-byte size field and two characters, far less than either
    // device path.
    items.push_back({"device interface " + std::to_string(i) + " reports too small a size",
                     [i] { sim::setup::InterfaceAt(i).requiredSize = 6; }});
  }
  for (uint32_t i = 0; i + 1 < elements; ++i) {
    items.push_back({"device element " + std::to_string(i) + " not enumerated",
                     [i] { sim::setup::ElementAt(i).failEnum = true; }});
  }
  if (setup) {
    const std::string library = sim::modules::SystemDirectory() + "\\SetupAPI.dll";
    items.push_back({"SetupAPI.dll does not load", [library] { sim::modules::FailLoad(library); }});
    for (const char* function :
         {"SetupDiGetClassDevsA", "SetupDiEnumDeviceInterfaces", "SetupDiGetDeviceInterfaceDetailA",
          "SetupDiEnumDeviceInfo", "SetupDiDestroyDeviceInfoList", "SetupDiRemoveDevice"}) {
      // The closure keeps only the pointer, which is enough because the names are string literals
      // and outlive the loop.
      items.push_back({std::string("SetupAPI.dll without ") + function,
                       [library, function] { sim::modules::RemoveExport(library, function); }});
    }
  }
  bool driver = false;
  for (const sim::modules::LoadRecord& load : Since(sim::modules::Loads(), m.loads)) {
    // A part of the name is looked for, so a load by full path and one by bare file name both
    // count. Only loads made during the run matter: a driver that the fixture loaded and the
    // method did not ask for again gives no items.
    driver = driver || load.asked.find("Kinetra32") != std::string::npos;
  }
  if (driver) {
    const std::string library = DriverPathIn(sim::modules::SystemDirectory());
    items.push_back({"Kinetra32.dll absent", [library] { sim::modules::Remove(library); }});
    items.push_back({"Kinetra32.dll does not load", [library] { sim::modules::FailLoad(library); }});
    // The refresh operation has no planned version, so the sweep fails it only here, by taking its
    // export away.
    for (const char* operation : {plat::KntrRefreshResourceListName, plat::KntrGetMotionBoardInfoName,
                                  plat::KntrGetMotionBoardNameName, plat::KntrIsBoardVirtualName}) {
      items.push_back({std::string("Kinetra32.dll without ") + operation,
                       [library, operation] { sim::modules::RemoveExport(library, operation); }});
    }
  }
  return items;
}

// One method on one fixture. A null prepare means that the common setup in Prepare is enough.
struct SystemCase {
  const char* method;
  const char* fixture;
  std::function<void(World&)> prepare;
  std::function<HRESULT(World&)> act;
  // The answer required whenever no failure struck, in the first run as well as in a run whose
  // failure came too late.
  HRESULT clean;
  // The answers accepted once a failure struck. S_OK is among them in each case, as a failure may
  // be absorbed.
  std::vector<HRESULT> allowed;
};

const std::vector<SystemCase>& SystemCases() {
  static const std::vector<SystemCase> cases = {
      {"IquvResourceExpert::Discover",
       "three boards: kept, changed, new virtual; one gone",
       ThreeBoards,
       [](World& w) { return w.resource->Discover(w.Config(), 0); },
       S_OK,
       {S_OK, E_FAIL}},
      {"IquvResourceExpert::Discover",
       "first scan: the driver bound, two boards",
       [](World&) {
         // No scan is made here, unlike in ThreeBoards, so binding the driver falls into the run
         // under test and its failures are swept too.
         sim::version::SetFileVersion("Rudvak32.dll", 5, 2, 0, 0);
         PlugBoard(4, 36, 40, "Plovik V");
         PlugBoard(9, 3, 90, "Plovik N");
       },
       [](World& w) { return w.resource->Discover(w.Config(), 0); },
       S_OK,
       {S_OK, E_FAIL}},
      {"IquvResourceExpert::Notify(device removed)",
       "Windows 95, Node values, slot 3 of two",
       RemovalFromNodeValues,
       [](World& w) { return w.resource->Notify(NotifyDeviceRemoved, 0x1A, 0); },
       S_OK,
       {S_OK, E_FAIL}},
      {"IquvResourceExpert::Notify(device removed)",
       "NT 5, device setup, slot 3 of two",
       RemovalFromDeviceSetup,
       [](World& w) { return w.resource->Notify(NotifyDeviceRemoved, 0x1A, 0); },
       S_OK,
       {S_OK, E_FAIL}},
      {"quvGetResourceExpertsAsComponents",
       "one record",
       nullptr,
       [](World&) { return Records(quvGetResourceExpertsAsComponents, true); },
       S_OK,
       {S_OK, E_OUTOFMEMORY}},
      {"quvGetObjectExpertsAsComponents",
       "one record",
       nullptr,
       [](World&) { return Records(quvGetObjectExpertsAsComponents, false); },
       S_OK,
       {S_OK, E_OUTOFMEMORY}},
  };
  return cases;
}

bool In(const std::vector<HRESULT>& set, HRESULT hr) {
  return std::find(set.begin(), set.end(), hr) != set.end();
}

// The planned driver goes in before the case's own fixture, so a fixture that scans already goes
// through it, and a case that installs no driver itself has it too. No failure is armed yet.
void Prepare(World& w, const SystemCase& c) {
  w.Make({true, sim::OptionalSubObject::TwoParts});
  InstallPlannedDriver();
  if (c.prepare) c.prepare(w);
}

// One run under an armed failure: its checks, and whether the result was allowed.
void Judge(World& w, const SystemCase& c, const std::string& where, bool fired, HRESULT hr, bool escaped,
           SweepOutcome& out) {
  if (escaped) out.problems.push_back(where + ": an exception escaped");
  // A failure that struck is judged by the allowed set, one that did not by the clean answer
  // alone: for Discover, E_FAIL passes in the first situation and is a deviation in the second.
  if (fired && !In(c.allowed, hr)) out.deviations.push_back(where + ": " + Hex(hr));
  if (!fired && hr != c.clean) out.deviations.push_back(where + ": " + Hex(hr) + ", not " + Hex(c.clean));
  // A system failure is no host failure: every link made is made whole.
  CheckAfterRun(w, where, false, "", out.problems);
}

class SystemSweep : public ::testing::TestWithParam<size_t> {};

// Runs the method once without a fault to learn what it calls and touches, then once for each
// failure found that way, each time on a fresh fixture. Findings are collected and asserted at the
// end, so one bad point does not hide the others.
TEST_P(SystemSweep, EveryFailurePoint) {
  const SystemCase& c = SystemCases()[GetParam()];
  World& w = TheWorld();
  bool escaped = false;

  // The run without a fault: the calls of each counted service, and what the
  // other failures can hit.
  Prepare(w, c);
  // The counters are read after the fixture, whose own scan uses the same services. With a counter
  // at 12 here and 17 after the run, the method made 5 calls.
  std::vector<uint32_t> before;
  for (const CountedSource& s : CountedSources()) before.push_back(s.plan().Calls());
  const Marks marks = Marks::Now();
  const HRESULT cleanHr = Act({c.method, c.fixture, {}, nullptr, c.act, c.clean, {}}, w, &escaped);
  std::vector<uint32_t> calls;
  for (size_t i = 0; i < CountedSources().size(); ++i)
    calls.push_back(CountedSources()[i].plan().Calls() - before[i]);
  // Has to be built now, while the logs end with the run without a fault; the next Prepare sets
  // the world up again.
  const std::vector<ItemFault> items = ItemFaults(marks);
  SweepOutcome transient, persistent;
  // The table's call column counts the calls of the counted services here.
  for (uint32_t n : calls) transient.calls += n;
  persistent.calls = transient.calls;
  if (cleanHr != c.clean) transient.deviations.push_back("no fault: " + Hex(cleanHr));
  CheckAfterRun(w, "no fault", false, "", transient.problems);

  std::string perSource;
  for (size_t s = 0; s < CountedSources().size(); ++s) {
    const CountedSource& source = CountedSources()[s];
    for (Mode mode : {Mode::Transient, Mode::Persistent}) {
      SweepOutcome& out = mode == Mode::Transient ? transient : persistent;
      // Goes one past the last call: 3 calls give n = 1 to 4, and the fourth run should meet no
      // failure and answer as the clean one did. A service that was not called still gets that one
      // run.
      for (uint32_t n = 1; n <= calls[s] + 1; ++n) {
        Prepare(w, c);
        sim::FailPlan& plan = source.plan();
        // Taken after Prepare, so calls made by the fixture do not count towards n.
        const uint32_t start = plan.Calls();
        if (mode == Mode::Transient) {
          plan.FailCall(n);
        } else {
          plan.FailFrom(n);
        }
        const HRESULT hr = Act({c.method, c.fixture, {}, nullptr, c.act, c.clean, {}}, w, &escaped);
        // The failure struck if the run reached its n-th call. From a start of 12 with n = 3, a
        // counter of 15 means it did and 14 that it did not.
        const bool fired = plan.Calls() - start >= n;
        // Disarmed before Judge, so that its checks and the next fixture do not run into a
        // persistent failure.
        plan.Clear();
        const std::string where =
            std::string(source.name) + " call " + std::to_string(n) + " " + ModeName(mode);
        // Up to the failing call the run should repeat the clean one, so a call counted there must
        // come again. If it does not, the method's calls vary between runs and the sweep would
        // miss points.
        if (n <= calls[s] && !fired) out.problems.push_back(where + ": the failure did not come");
        if (fired) ++out.tried;
        Judge(w, c, where, fired, hr, escaped, out);
      }
    }
    if (calls[s] != 0) perSource += std::string(source.name) + ": " + std::to_string(calls[s]) + " calls; ";
  }
  for (const ItemFault& item : items) {
    Prepare(w, c);
    item.apply();
    const HRESULT hr = Act({c.method, c.fixture, {}, nullptr, c.act, c.clean, {}}, w, &escaped);
    // These failures have no counter to tell whether they were met. They count as tried and are
    // judged as having struck, so the allowed set applies to them.
    ++persistent.tried;
    Judge(w, c, item.name, true, hr, escaped, persistent);
  }
  w.Finish();

  Table().Add(std::string("system: ") + c.method, c.fixture, Mode::Transient, transient);
  Table().Add(std::string("system: ") + c.method, c.fixture, Mode::Persistent, persistent);
  std::cout << TableLine(std::string("system: ") + c.method, c.fixture, Mode::Transient, false, transient, 0,
                         1)
            << "\n"
            << TableLine(std::string("system: ") + c.method, c.fixture, Mode::Persistent, false, persistent,
                         0, 1)
            << " (of them " << items.size() << " per key, value, file, interface, library)\n"
            << "  " << perSource << "\n";
  // Deviations are wrong answers; problems are escaped exceptions, failures that did not come and
  // whatever the checks after a run found. They are asserted apart, so a failing test says which
  // kind it was.
  EXPECT_TRUE(transient.deviations.empty() && persistent.deviations.empty())
      << Join(transient.deviations) << Join(persistent.deviations);
  EXPECT_TRUE(transient.problems.empty() && persistent.problems.empty())
      << Join(transient.problems) << Join(persistent.problems);
}

// The bound is the number of entries in SystemCases(), now six. An entry added there without
// raising it would not run, and a larger bound would index past the end.
INSTANTIATE_TEST_SUITE_P(Methods, SystemSweep, ::testing::Range<size_t>(0, 6));

}  // namespace
}  // namespace vestoq
