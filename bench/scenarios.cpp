/*
 * Builds the list of benchmark scenarios and keeps the two experts that some of them drive. Each
 * scenario pairs an untimed set-up, which fills a store and answers an object id, with the
 * operation that receives that id; the parameterised ones come from factories whose lambdas
 * capture their arguments by value. PrepareMachine has to run before a scenario that uses an
 * expert, because the operations dereference the shared pointers unchecked. The scenario list and
 * the schema are built on first use and then kept.
 */
#include "bench/scenarios.h"

#include <stdexcept>

#include "discovery/board_types.h"
#include "experts/object_expert.h"
#include "experts/resource_expert.h"
#include "sim/driver/kinetra_native.h"
#include "sim/host/plugin_schema.h"
#include "sim/system/system.h"
#include "store/object_links.h"
#include "store/schema_ids.h"
#include "tables/table_engine.h"
#include "tables/version5_tables.h"

namespace bench {
namespace {

using namespace vestoq;

constexpr uint32_t kBoards = 32;

// Null until PrepareMachine and again after ShutDownMachine; in between, each pointer owns one
// reference.
ResourceExpert* resourceExpert = nullptr;
ObjectExpert* objectExpert = nullptr;

const sim::Schema& PluginSchemaOnce() {
  static const sim::Schema schema = sim::PluginSchema();
  return schema;
}

// Widens each char on its own without decoding, so it fits only ASCII names like the ones used
// here.
std::u16string Text(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// The board type codes that choose both a board class and a motion class.
std::vector<uint32_t> MirroredTypeCodes() {
  std::vector<uint32_t> codes;
  for (uint32_t code = BoardClassFirstCode; code <= BoardClassLastCode; ++code) {
    // A code without a board class would make CreateBoardObject answer FALSE, which ends the scan;
    // one without a motion class has nothing to offer for the motion objects that
    // AllBoardsMirrored counts.
    if (BoardClassForBoardType(code) != nullptr && MotionClassForBoardType(code) != nullptr)
      codes.push_back(code);
  }
  return codes;
}

GUID Nothing(sim::Host&) { return GUID{}; }

bool DiscoverOnce(sim::Host& host, const GUID&) {
  return resourceExpert->Discover(host.Configuration(), 0) == S_OK;
}

// Every slot mirrored: a board object and a motion object each.
bool AllBoardsMirrored(const sim::Host& host) {
  // Both counts must match exactly, so duplicates left by a repeated scan fail the check just as
  // missing objects do.
  size_t motionObjects = 0;
  for (const GUID* motionClass : MotionClassTable) motionObjects += host.Objects(*motionClass).size();
  return host.Objects(BoardBaseClass, true).size() == kBoards && motionObjects == kBoards;
}

// Nothing to check after the run: the operation's own answer says it all.
bool AnswerSuffices(const sim::Host&) { return true; }

// One motion object of the class, with its settings objects and elements.
std::function<GUID(sim::Host&)> OneMotionObject(const GUID& motionClass) {
  return [motionClass](sim::Host& host) {
    const GUID id = host.Create(motionClass);
    host.Set(id, AttrName, Text("Axis"));
    return id;
  };
}

std::function<bool(sim::Host&, const GUID&)> FullTable(void (*apply)(IquvObject*)) {
  // The table function answers nothing, so the run reports true whenever it returns.
  return [apply](sim::Host& host, const GUID& id) {
    apply(host.Object(id));
    return true;
  };
}

// `count` motion objects, one class after the other, at data version 0.
std::function<GUID(sim::Host&)> MotionObjects(uint32_t count) {
  return [count](sim::Host& host) {
    for (uint32_t i = 0; i < count; ++i) {
      // The modulo cycles through the class table, so a larger count repeats the same mix of
      // classes.
      const GUID id = host.Create(*MotionClassTable[i % MotionClassCount]);
      host.Set(id, AttrName, Text("Motion " + std::to_string(i + 1)));
    }
    return GUID{};
  };
}

bool UpgradeFromZero(sim::Host& host, const GUID&) {
  return resourceExpert->UpgradeConfiguration(host.Configuration(), 0, 0, 7) == S_OK;
}

// An object named "Axis" among k others named "Axis", "Axis 1", ..., "Axis k-1".
std::function<GUID(sim::Host&)> NameClash(uint32_t k) {
  return [k](sim::Host& host) {
    for (uint32_t i = 0; i < k; ++i) {
      const GUID other = host.Create(MotionClass_178A75BF, false);
      host.Set(other, AttrName, Text(i == 0 ? "Axis" : "Axis " + std::to_string(i)));
    }
    const GUID id = host.Create(MotionClass_178A75BF, false);
    host.Set(id, AttrName, Text("Axis"));
    return id;
  };
}

std::function<bool(sim::Host&, const GUID&)> Rename(uint32_t k) {
  // The others hold "Axis" and the suffixes 1 to k-1, so the first free name ends in k: for k =
  // 10, "Axis 1" to "Axis 9" are taken and "Axis 10" is expected. Built here, outside the lambda,
  // the string costs the timed run nothing.
  const std::u16string expected = Text("Axis " + std::to_string(k));
  return [expected](sim::Host& host, const GUID& id) {
    // The rename has to come first: the right-hand side reads the name that it left behind.
    return MakeNameUnique(host.Object(id)) == TRUE && host.String(id, AttrName) == expected;
  };
}

// 1000 objects of one class; the last one's name has just been changed to a
// name no other bears.
GUID ClassOfThousand(sim::Host& host) {
  GUID last{};
  for (uint32_t i = 1; i <= 1000; ++i) {
    last = host.Create(MotionClass_DC0987F5, false);
    host.Set(last, AttrName, Text("Axis " + std::to_string(i)));
  }
  // The change the host asks about: pending, not yet committed.
  const std::u16string renamed = Text("Spindle");
  if (FAILED(host.Object(last)->SetString(AttrName, renamed.c_str())))
    throw std::runtime_error("rename failed");
  return last;
}

bool ValidateNameChange(sim::Host& host, const GUID& id) {
  const uint32_t changed[] = {AttrName};
  return objectExpert->ValidateChanges(host.Object(id), 1, changed) == S_OK;
}

std::vector<Scenario> MakeScenarios() {
  std::vector<Scenario> all;
  all.push_back({"Discover/empty", 0, 200, Nothing, DiscoverOnce, AllBoardsMirrored});
  // The first scan belongs to the set-up, so the timed one finds its boards already there and
  // refreshes them instead of creating them.
  all.push_back({"Discover/refresh", 0, 200,
                 [](sim::Host& host) {
                   if (!DiscoverOnce(host, GUID{})) throw std::runtime_error("the first Discover failed");
                   return GUID{};
                 },
                 DiscoverOnce, AllBoardsMirrored});
  all.push_back({"Table/4-element", tables::RowCount(tables::Version5Table_178A75BF), 100,
                 OneMotionObject(MotionClass_178A75BF), FullTable(ApplyVersion5Defaults_178A75BF),
                 AnswerSuffices});
  all.push_back({"Table/8-element", tables::RowCount(tables::Version5Table_2CDE2B24), 100,
                 OneMotionObject(MotionClass_2CDE2B24), FullTable(ApplyVersion5Defaults_2CDE2B24),
                 AnswerSuffices});
  // Pairs of object count and runs.
  const std::pair<uint32_t, int> sizes[] = {{10, 10}, {100, 2}, {1000, 1}};
  for (const auto& [count, runs] : sizes) {
    all.push_back({"Upgrade0to7/" + std::to_string(count), 0, runs, MotionObjects(count), UpgradeFromZero,
                   AnswerSuffices});
  }
  const std::pair<uint32_t, int> clashes[] = {{1, 2000}, {10, 1000}, {100, 100}};
  for (const auto& [k, runs] : clashes) {
    all.push_back({"MakeNameUnique/" + std::to_string(k), 0, runs, NameClash(k), Rename(k), AnswerSuffices});
  }
  all.push_back({"ValidateChanges/1000", 0, 200, ClassOfThousand, ValidateNameChange, AnswerSuffices});
  return all;
}

}  // namespace

void PrepareMachine() {
  sim::Reset();
  sim::driver::Install();
  sim::driver::State& driver = sim::driver::NativeState();
  const std::vector<uint32_t> codes = MirroredTypeCodes();
  for (uint32_t slot = 1; slot <= kBoards; ++slot) {
    // Slot 1 takes the first code and the list starts over when it runs out, so it must not be
    // empty. The numbers added to the slot keep both values distinct per board.
    sim::driver::AddBoard(driver, slot, codes[(slot - 1) % codes.size()], 0x1000 + slot, "Plovik Board",
                          100 + slot);
  }
  // A newer driver: every board gets its motion object.
  sim::version::SetFileVersion("Rudvak32.dll", 5, 1, 3, 12);
  resourceExpert = new ResourceExpert();
  // This reference is the one that ShutDownMachine releases. A second call without a shutdown in
  // between would overwrite the pointers and lose it.
  resourceExpert->AddRef();
  objectExpert = new ObjectExpert();
  objectExpert->AddRef();
}

std::string ShutDownMachine() {
  if (resourceExpert != nullptr) resourceExpert->Release();
  if (objectExpert != nullptr) objectExpert->Release();
  resourceExpert = nullptr;
  objectExpert = nullptr;
  // Asked for only after the releases, so that the experts' own references are already given back.
  return sim::LeakReport();
}

const std::vector<Scenario>& Scenarios() {
  // Never changed after it is built, so the pointers that FindScenario hands out stay valid
  // between calls.
  static const std::vector<Scenario> all = MakeScenarios();
  return all;
}

const Scenario* FindScenario(const std::string& name) {
  for (const Scenario& s : Scenarios()) {
    if (s.name == name) return &s;
  }
  return nullptr;
}

std::unique_ptr<sim::Host> NewHost() { return std::make_unique<sim::Host>(PluginSchemaOnce()); }

}  // namespace bench
