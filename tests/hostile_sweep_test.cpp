// The whole-module fault sweep: every method of both experts' interface
// tables and every export, each on a realistic fixture, with host call 1, 2,
// ... failing in turn until a run completes without a fault. Two modes: the
// one call fails (transient), or every call from it on fails (persistent).
// Each mode runs twice: the failing calls leave their out-parameters alone,
// then they write them first, as a host may, and the store reports any use
// of what they wrote; each has a table of its own.
// Inside default-table and writer rows, whose calls are many, independent and
// fail quietly, every 97th point is tried; their full sweeps are the tables'.
//
// After every run: the result is one allowed for a failed host call (and the
// specified one when nothing failed), no exception left the module, no
// reference, text or automation string is outstanding, and the links among
// the objects still in the configuration are in pairs, but for at most one
// half left by the failed call itself when it was the second half of a link
// or an unlink.
//
// Each case prints its line of the table (method, fixture, failure points per
// mode, points whose result was not the specified one); a run of the whole
// program prints the tables at the end.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "entry/component_info.h"
#include "entry/exports.h"
#include "experts/object_expert.h"
#include "experts/resource_expert.h"
#include "tests/discovery_support.h"
#include "tests/hostile_support.h"
#include "upgrade/cascade.h"

namespace vestoq {
namespace {

using namespace testing_support;
using namespace hostile;

// ---- The fixtures, one per method, each from a fresh world.

// An earlier scan saw boards in slots 1, 2 and 7; now slot 1 is the same,
// slot 2 holds another kind of board, slot 5 a new one, and slot 7 is empty.
void ThreeBoardsChanged(World& w) {
  PlugBoard(1, 3, 10, "Plovik A");
  PlugBoard(2, 25, 20, "Plovik B");
  PlugBoard(7, 36, 70, "Plovik C");
  w.Require(w.resource->Discover(w.Config(), 0) == S_OK, "first scan");
  w.Require(w.resource->Initialize(w.Config(), 0) == S_OK, "Initialize");
  UnplugBoard(7);
  Driver().slots[2].type = 28;
  PlugBoard(5, 34, 50, "Plovik D");
  w.Remember(MotionObjects(*w.host));
}

// Boards in slots 3 and 4, the Windows 95 driver values mapping slot 3 to
// device 0x1A, and a second, unmarked board object in slot 3.
void BoardInSlotThreeRemoved(World& w) {
  const char* nodeKey = "System\\CurrentControlSet\\Services\\Class\\Zendrat\\PlugInClass";
  const char* mappingKey = "System\\CurrentControlSet\\Services\\Class\\Zendrat\\UserMappings";
  sim::os::SetVersion(1, 4, 0);
  sim::registry::SetString(nodeKey, "Node3", "1A");
  sim::registry::SetDword(mappingKey, "BoardID3Mapping", 3);
  PlugBoard(3, 27, 30);
  PlugBoard(4, 3, 40);
  w.Require(w.resource->Discover(w.Config(), 0) == S_OK, "first scan");
  w.Require(w.resource->Initialize(w.Config(), 0) == S_OK, "Initialize");
  const GUID stray = w.host->Create(BoardClass_AB745077);
  w.host->Set(stray, AttrBoardSlot, 3u);
  w.Remember(MotionObjects(*w.host));
}

// Two motion objects named "Axis" and "Axis 1", and a third, new one named "Axis".
void NewAxisAmongTwo(World& w) {
  for (const char16_t* name : {u"Axis", u"Axis 1"}) w.Named(MotionClass_E4FB42BC, name);
  w.ids["new"] = w.Named(MotionClass_E4FB42BC, u"Axis");
}

// Two committed motion objects "Axis" and "Spindle"; "Spindle" is being renamed
// (a pending change) to `newName`.
void RenamePending(World& w, const char16_t* newName) {
  w.Named(MotionClass_DC0987F5, u"Axis");
  const GUID spindle = w.Named(MotionClass_DC0987F5, u"Spindle");
  w.ids["renamed"] = spindle;
  w.Require(w.host->Object(spindle)->SetString(AttrName, Wide(newName).c_str()) == S_OK, "rename");
}

// A version-0 configuration: one object of each motion class (with their
// settings objects), a legacy board object and a current one.
void VersionZeroConfiguration(World& w) {
  for (const GUID* motionClass : MotionClassTable) w.host->Create(*motionClass);
  w.host->Create(BoardClass_0C531F88);
  w.host->Create(BoardClass_AB745077);
}

// A version-5 configuration: a two-element motion object (replaced in the
// step to 6) and the two classes with version-7 writers.
void VersionFiveConfiguration(World& w) {
  w.Named(MotionClass_FE7FC4BB, u"Two");
  w.Named(MotionClass_2CDE2B24, u"Eight");
  w.Named(MotionClass_178A75BF, u"Four");
}

// A four-element motion object named `name` whose settings objects are its
// children, in the order the discovery links them, both halves of each link:
// its synchronization settings last, where the version-5 table replaces them.
GUID LinkedFourElementObject(World& w, const char16_t* name) {
  const GUID motion = w.Named(MotionClass_178A75BF, name);
  std::vector<GUID> children;
  for (uint32_t reference :
       {AttrSettingsRef14, AttrSettingsRef15, AttrSettingsRef16, AttrSettingsRef17, AttrSettingsRef18,
        AttrSettingsRef19, AttrSettingsRef1A, AttrSettingsRef1B, AttrSettingsRef1C, AttrSettingsRef13}) {
    const GUID child = w.host->Reference(motion, reference);
    children.push_back(child);
    w.host->Set(child, AttrParents, std::vector<GUID>{motion});
  }
  w.host->Set(motion, AttrChildren, children);
  return motion;
}

constexpr IID kIidUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
constexpr IID kIidOther = {0x12345678, 0x1234, 0x1234, {1, 2, 3, 4, 5, 6, 7, 8}};

// S_OK when every answer of a method without host calls is the specified one.
HRESULT AllOk(std::initializer_list<bool> answers) {
  for (bool ok : answers) {
    if (!ok) return E_UNEXPECTED;
  }
  return S_OK;
}

template <class Interface>
HRESULT QueryAnswers(Interface* itf, const IID& own) {
  void* out = nullptr;
  const bool unknown = itf->QueryInterface(kIidUnknown, &out) == S_OK && out != nullptr;
  if (out) static_cast<IUnknown*>(out)->Release();
  out = nullptr;
  const bool mine = itf->QueryInterface(own, &out) == S_OK && out != nullptr;
  if (out) static_cast<IUnknown*>(out)->Release();
  out = reinterpret_cast<void*>(1);
  const bool other = itf->QueryInterface(kIidOther, &out) == E_NOINTERFACE && out == nullptr;
  const bool null = itf->QueryInterface(own, nullptr) == E_POINTER;
  return AllOk({unknown, mine, other, null});
}

// One AddRef and one Release on an object that holds `held` references.
template <class Interface>
HRESULT CountAnswers(Interface* itf, ULONG held) {
  const ULONG up = itf->AddRef();
  const ULONG down = itf->Release();
  return AllOk({up == held + 1, down == held});
}

HRESULT Components(HRESULT(WINAPI* get)(ExpertComponentInfo**, uint32_t*), bool binding) {
  ExpertComponentInfo* records = nullptr;
  uint32_t count = 0;
  const HRESULT hr = get(&records, &count);
  if (records != nullptr) {
    plat::SysFreeString(records->displayName);
    if (binding) plat::SysFreeString(records->bindingText);
    plat::CoTaskMemFree(records);
  }
  if (hr == S_OK && count != 1) return E_UNEXPECTED;
  return hr;
}

template <class Interface>
HRESULT Factory(HRESULT(WINAPI* create)(CLSID, void**), const CLSID& own, const CLSID& other) {
  void* out = reinterpret_cast<void*>(2);
  const bool refused = create(other, &out) == E_FAIL && out == reinterpret_cast<void*>(2);
  out = nullptr;
  const HRESULT hr = create(own, &out);
  bool released = false;
  if (out != nullptr) released = static_cast<Interface*>(out)->Release() == 0;
  return hr == S_OK && refused && released ? S_OK : E_UNEXPECTED;
}

const uint32_t kNameAndSlot[] = {AttrBoardSlot, AttrName};

// The answers of a method whose failures the Parts map: E_FAIL for a caught
// host failure, and the other results its own Part lists.
const std::vector<HRESULT> kOkOrFail = {S_OK, E_FAIL};
const std::vector<HRESULT> kFail = {E_FAIL};

std::vector<MethodCase> Cases() {
  const sim::PluginSchemaOptions twoParts{true, sim::OptionalSubObject::TwoParts};
  std::vector<MethodCase> cases = {
      // ---- Exports
      {"quvCreateObjectExpert",
       "own and other class id",
       {},
       nullptr,
       [](World&) {
         return Factory<IquvObjectExpert>(quvCreateObjectExpert, CLSID_ObjectExpert, CLSID_ResourceExpert);
       },
       S_OK,
       kFail},
      {"quvCreateResourceExpert",
       "own and other class id",
       {},
       nullptr,
       [](World&) {
         return Factory<IquvResourceExpert>(quvCreateResourceExpert, CLSID_ResourceExpert,
                                            CLSID_ObjectExpert);
       },
       S_OK,
       kFail},
      {"quvGetResourceExpertsAsComponents",
       "one record",
       {},
       nullptr,
       [](World&) { return Components(quvGetResourceExpertsAsComponents, true); },
       S_OK,
       kFail},
      {"quvGetObjectExpertsAsComponents",
       "one record",
       {},
       nullptr,
       [](World&) { return Components(quvGetObjectExpertsAsComponents, false); },
       S_OK,
       kFail},

      // ---- The object expert's table
      {"IquvObjectExpert::QueryInterface",
       "IUnknown, own, other IID, NULL out",
       {},
       nullptr,
       [](World& w) { return QueryAnswers(w.objectExpert, IID_IquvObjectExpert); },
       S_OK,
       kFail},
      {"IquvObjectExpert::AddRef+Release",
       "count 1",
       {},
       nullptr,
       [](World& w) { return CountAnswers(w.objectExpert, 1); },
       S_OK,
       kFail},
      {"IquvObjectExpert::NoOp3..NoOp7,NoOp9",
       "any arguments",
       {},
       nullptr,
       [](World& w) {
         IquvObjectExpert* e = w.objectExpert;
         return AllOk({e->NoOp3(1) == S_OK, e->NoOp4(2) == S_OK, e->NoOp5(3, 4) == S_OK,
                       e->NoOp6(5, 6) == S_OK, e->NoOp7(7, 8, 9) == S_OK, e->NoOp9(10, 11, 12) == S_OK});
       },
       S_OK,
       kFail},
      {"IquvObjectExpert::ValidateChanges",
       "rename to a name the class bears",
       {},
       [](World& w) { RenamePending(w, u"Axis"); },
       [](World& w) { return w.objectExpert->ValidateChanges(w.Object("renamed"), 2, kNameAndSlot); },
       E_FAIL,
       kFail},
      {"IquvObjectExpert::ValidateChanges",
       "rename to a free name",
       {},
       [](World& w) { RenamePending(w, u"Spindle 2"); },
       [](World& w) { return w.objectExpert->ValidateChanges(w.Object("renamed"), 2, kNameAndSlot); },
       S_OK,
       kFail},

      // ---- The resource expert's first table
      {"IquvResourceExpert::QueryInterface",
       "IUnknown, own, other IID, NULL out",
       {},
       nullptr,
       [](World& w) { return QueryAnswers(w.resource, IID_IquvResourceExpert3); },
       S_OK,
       kFail},
      {"IquvResourceExpert::AddRef+Release",
       "count 2 (both tables)",
       {},
       nullptr,
       [](World& w) { return CountAnswers(w.resource, 2); },
       S_OK,
       kFail},
      {"IquvResourceExpert::Initialize",
       "a configuration",
       {},
       nullptr,
       [](World& w) { return w.resource->Initialize(w.Config(), 0); },
       S_OK,
       kFail},
      {"IquvResourceExpert::NoOp4..NoOp6",
       "any arguments",
       {},
       nullptr,
       [](World& w) {
         IquvResourceExpert* e = w.resource;
         return AllOk({e->NoOp4(1) == S_OK, e->NoOp5(2, 3) == S_OK, e->NoOp6(4, 5) == S_OK});
       },
       S_OK,
       kFail},
      {"IquvResourceExpert::Notify(rescan)",
       "three boards: kept, changed, new; one gone",
       twoParts,
       ThreeBoardsChanged,
       [](World& w) { return w.resource->Notify(NotifyRescan, 0, 0); },
       S_OK,
       kOkOrFail,
       false,
       {},
       4},
      // A failed removal is reported as E_FAIL rather than S_OK: the store
      // failure is not hidden from the host (tests/experts_resource_test.cpp).
      {"IquvResourceExpert::Notify(device removed)",
       "slot 3 of two boards, a stray board in slot 3",
       {},
       BoardInSlotThreeRemoved,
       [](World& w) { return w.resource->Notify(NotifyDeviceRemoved, 0x1A, 0); },
       S_OK,
       kOkOrFail},
      {"IquvResourceExpert::Notify(other)",
       "event 7",
       {},
       nullptr,
       [](World& w) { return w.resource->Notify(7, 1, 2); },
       S_OK,
       kFail},
      {"IquvResourceExpert::Discover",
       "three boards: kept, changed, new; one gone",
       twoParts,
       ThreeBoardsChanged,
       [](World& w) { return w.resource->Discover(w.Config(), 0); },
       S_OK,
       kOkOrFail,
       false,
       {},
       4},
      {"IquvResourceExpert::Discover(skip)", "three boards, skip 1", twoParts, ThreeBoardsChanged,
       [](World& w) { return w.resource->Discover(w.Config(), 1); }, S_OK, kFail},
      {"IquvResourceExpert::DiscoverAlways",
       "two new boards, one virtual",
       {},
       [](World&) {
         PlugBoard(4, 36, 40, "Plovik V");
         Driver().slots[4].isVirtual = true;
         PlugBoard(9, 3, 90, "Plovik N");
       },
       [](World& w) { return w.resource->DiscoverAlways(w.Config(), 1); },
       S_OK,
       kOkOrFail},
      // A failing final commit is answered with its own HRESULT, not S_OK:
      // the upgrade did not reach the store (upgrade/cascade.h).
      {"IquvResourceExpert::UpgradeConfiguration",
       "version 0, one object of each motion class",
       {},
       VersionZeroConfiguration,
       [](World& w) { return w.resource->UpgradeConfiguration(w.Config(), 0, 0, 7); },
       S_OK,
       kOkOrFail,
       true,
       {"IquvConfiguration::Commit"},
       20},
      {"IquvResourceExpert::UpgradeComponent",
       "version 5: two-, four-, eight-element objects",
       {},
       VersionFiveConfiguration,
       [](World& w) { return w.resource->UpgradeComponent(w.Config(), 0, DataComponentId, 5, 7); },
       S_OK,
       kOkOrFail,
       true,
       {"IquvConfiguration::Commit"},
       2},
      {"IquvResourceExpert::UpgradeComponent",
       "another component",
       {},
       VersionFiveConfiguration,
       [](World& w) { return w.resource->UpgradeComponent(w.Config(), 0, kIidOther, 5, 7); },
       S_OK,
       kFail},

      // ---- The resource expert's second table
      {"IquvObjectHandler::QueryInterface",
       "IUnknown, own, other IID, NULL out",
       {},
       nullptr,
       [](World& w) { return QueryAnswers(w.handler, IID_IquvObjectHandler2); },
       S_OK,
       kFail},
      {"IquvObjectHandler::AddRef+Release",
       "count 2 (both tables)",
       {},
       nullptr,
       [](World& w) { return CountAnswers(w.handler, 2); },
       S_OK,
       kFail},
      {"IquvObjectHandler::OnObjectCreated",
       "new \"Axis\" beside \"Axis\" and \"Axis 1\"",
       {},
       NewAxisAmongTwo,
       [](World& w) { return w.handler->OnObjectCreated(w.Object("new")); },
       S_OK,
       {S_FALSE, E_FAIL}},
      {"IquvObjectHandler::IsHandledObject",
       "a motion object",
       {},
       NewAxisAmongTwo,
       [](World& w) { return w.handler->IsHandledObject(w.Object("new")); },
       S_OK,
       kFail},
      {"IquvObjectHandler::NoOp5..NoOp8",
       "no arguments",
       {},
       nullptr,
       [](World& w) {
         IquvObjectHandler* h = w.handler;
         return AllOk({h->NoOp5() == S_OK, h->NoOp6() == S_OK, h->NoOp7() == S_OK, h->NoOp8() == S_OK});
       },
       S_OK,
       kFail},
      // A failed class read answers its own HRESULT, and so does a failed
      // commit after a step (upgrade/cascade.h).
      {"IquvObjectHandler::UpgradeObject",
       "four-element object, version 0 to 7, name taken",
       {},
       [](World& w) {
         w.Named(MotionClass_178A75BF, u"Axis");
         w.ids["object"] = w.Named(MotionClass_178A75BF, u"Axis");
       },
       [](World& w) { return w.handler->UpgradeObject(w.Object("object"), 0, 7); },
       S_OK,
       kOkOrFail,
       true,
       {"IquvObject::GetClass", "IquvClass::GetID", "IquvConfiguration::Commit"},
       4},
      // The version-5 table replaces the synchronization settings at the end
      // of the children list; once it has dropped them from the list, a
      // failure gives the list back (not swept persistent: that host refuses
      // it).
      {"IquvObjectHandler::UpgradeObject",
       "four-element object with its settings as children, version 0 to 7",
       {},
       [](World& w) { w.ids["object"] = LinkedFourElementObject(w, u"Axis"); },
       [](World& w) { return w.handler->UpgradeObject(w.Object("object"), 0, 7); },
       S_OK,
       kOkOrFail,
       true,
       {"IquvObject::GetClass", "IquvClass::GetID", "IquvConfiguration::Commit"},
       4,
       false},
  };
  return cases;
}

// Large sweeps run in parts, each its own test case, so that they run side
// by side and each stays well within the time a case may take.
struct SweepParam {
  size_t index;  // into Cases()
  Mode mode;
  bool writing;  // failing calls write their out-parameters first
  int part;
  int parts;
};

std::vector<SweepParam> Params() {
  std::vector<SweepParam> params;
  const std::vector<MethodCase> cases = Cases();
  for (size_t i = 0; i < cases.size(); ++i) {
    const int parts = cases[i].parts;
    for (const bool writing : {false, true}) {
      for (Mode mode : {Mode::Transient, Mode::Persistent}) {
        if (mode == Mode::Persistent && !cases[i].persistent) continue;
        for (int part = 0; part < parts; ++part) params.push_back({i, mode, writing, part, parts});
      }
    }
  }
  return params;
}

void PrintTo(const SweepParam& p, std::ostream* os) {
  *os << Cases()[p.index].method << ", " << ModeName(p.mode) << (p.writing ? ", writing" : "") << ", part "
      << p.part + 1 << "/" << p.parts;
}

std::string ParamName(const ::testing::TestParamInfo<SweepParam>& info) {
  std::string name = Cases()[info.param.index].method;
  name += "_" + std::to_string(info.param.index);
  name += info.param.mode == Mode::Transient ? "_transient" : "_persistent";
  if (info.param.writing) name += "_writing";
  name += "_part" + std::to_string(info.param.part);
  std::string clean;
  for (char c : name) clean += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return clean;
}

class HostCallSweep : public ::testing::TestWithParam<SweepParam> {};

TEST_P(HostCallSweep, EveryFailurePoint) {
  const SweepParam& p = GetParam();
  const MethodCase c = Cases()[p.index];
  const SweepOutcome outcome = RunHostSweep(c, p.mode, p.writing, p.part, p.parts);
  Table(p.writing).Add(c.method, c.fixture, p.mode, outcome);
  std::cout << TableLine(c.method, c.fixture, p.mode, p.writing, outcome, p.part, p.parts) << "\n";
  EXPECT_TRUE(outcome.deviations.empty()) << Join(outcome.deviations);
  EXPECT_TRUE(outcome.problems.empty()) << Join(outcome.problems);
}

INSTANTIATE_TEST_SUITE_P(Methods, HostCallSweep, ::testing::ValuesIn(Params()), ParamName);

// The sweep itself catches what it is there for: a method that hands a host
// failure on unchanged, and one that leaks the class interface when reading
// the class's id fails.
TEST(HostCallSweepControl, FindsAPassedOnFailureAndALeak) {
  const MethodCase faulty = {"faulty",
                             "a motion object",
                             {},
                             [](World& w) { w.ids["object"] = w.Named(MotionClass_178A75BF, u"Axis"); },
                             [](World& w) {
                               IquvClass* objectClass = nullptr;
                               const HRESULT hr = w.Object("object")->GetClass(&objectClass);
                               if (FAILED(hr)) return hr;  // should have been E_FAIL
                               GUID id{};
                               if (FAILED(objectClass->GetID(&id))) return E_FAIL;  // objectClass leaks
                               objectClass->Release();
                               return S_OK;
                             },
                             S_OK,
                             kFail};
  for (Mode mode : {Mode::Transient, Mode::Persistent}) {
    SCOPED_TRACE(ModeName(mode));
    const SweepOutcome outcome = RunHostSweep(faulty, mode, false, 0, 1);
    EXPECT_EQ(outcome.tried, 2u);
    ASSERT_EQ(outcome.deviations.size(), 1u) << Join(outcome.deviations);
    EXPECT_NE(outcome.deviations[0].find("IquvObject::GetClass"), std::string::npos) << outcome.deviations[0];
    EXPECT_NE(outcome.deviations[0].find(Hex(kInjectedFailure)), std::string::npos) << outcome.deviations[0];
    ASSERT_FALSE(outcome.problems.empty());
    EXPECT_NE(outcome.problems[0].find("IquvClass::GetID"), std::string::npos) << Join(outcome.problems);
  }
}

// With the failing calls writing their out-parameters, the sweep also catches
// a method that frees the text a failed name read wrote; without, it cannot.
TEST(HostCallSweepControl, WritingFindsTheTextOfAFailedReadFreed) {
  const MethodCase faulty = {"faulty",
                             "a motion object",
                             {},
                             [](World& w) { w.ids["object"] = w.Named(MotionClass_178A75BF, u"Axis"); },
                             [](World& w) {
                               WCHAR* name = nullptr;
                               const HRESULT hr = w.Object("object")->GetString(AttrName, &name);
                               quvFree(name);  // also after a failed read: the fault
                               return FAILED(hr) ? E_FAIL : S_OK;
                             },
                             S_OK,
                             kFail};
  for (Mode mode : {Mode::Transient, Mode::Persistent}) {
    SCOPED_TRACE(ModeName(mode));
    const SweepOutcome writing = RunHostSweep(faulty, mode, true, 0, 1);
    ASSERT_EQ(writing.problems.size(), 1u) << Join(writing.problems);
    EXPECT_NE(writing.problems[0].find("point 1 (IquvObject::GetString)"), std::string::npos);
    EXPECT_NE(writing.problems[0].find("quvFree of the text written by a failed IquvObject::GetString"),
              std::string::npos)
        << writing.problems[0];
    const SweepOutcome plain = RunHostSweep(faulty, mode, false, 0, 1);
    EXPECT_TRUE(plain.problems.empty()) << Join(plain.problems);
  }
}

::testing::Environment* const kTable = ::testing::AddGlobalTestEnvironment(new TableEnvironment);

}  // namespace
}  // namespace vestoq
