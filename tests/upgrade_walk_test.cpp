// The class walk and what is built from it: its failure cases, the
// synchronization-settings walk, and the configuration-wide steps to
// versions 3, 4, 5 and 7 with their class lists.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "sim/host/host.h"
#include "store/cquv_exception.h"
#include "store/schema_ids.h"
#include "tests/store_test_support.h"
#include "tests/upgrade_support.h"
#include "upgrade/class_walk.h"
#include "upgrade/configuration_steps.h"

namespace vestoq {
namespace {

using upgrade_test::Hex;

constexpr HRESULT kRefused = static_cast<HRESULT>(0x80004004);

// The calls of the walk's own four methods, without targets, in order.
std::string WalkCalls(const sim::Host& host) {
  std::string text;
  for (const sim::Call& call : host.Log()) {
    const std::string name = call.Name();
    if (name != "IquvConfiguration::CreateObjectQuery" && name != "IquvConfiguration::EnumObjects" &&
        name != "IquvEnumID::Next" && name != "IquvConfiguration::GetObject")
      continue;
    text += (text.empty() ? "" : " ") + call.method + (call.faulted ? "!" : "");
  }
  return text;
}

// The classes that the queries of the log asked for, with their arguments.
std::vector<std::string> QueriedClasses(const sim::Host& host) {
  std::vector<std::string> classes;
  for (const sim::Call& call : host.Log()) {
    if (call.Name() != "IquvConfiguration::CreateObjectQuery") continue;
    classes.push_back(call.value.substr(0, call.value.find(" ->")));
  }
  return classes;
}

class ClassWalkTest : public testing::StoreTest {
 protected:
  // Three objects of the walked class, and one of another class.
  void MakeObjects() {
    for (const char* label : {"A", "B", "C"}) {
      const GUID id = host().Create(MotionClass_178A75BF, false);
      host().SetLabel(id, label);
    }
    host().SetLabel(host().Create(MotionClass_DC0987F5, false), "Other");
  }

  // Walks MotionClass_178A75BF with (1, 0), noting the label of each object.
  HRESULT Walk(std::string* visited) {
    return ForEachObjectOfClass(configuration(), MotionClass_178A75BF, 1, 0,
                                [&](IquvObject* object) { *visited += host().Label(host().IdOf(object)); });
  }
};

// The walk's host failures, one at a time: what the walk visits, what it
// returns and which of its calls it makes.
TEST_F(ClassWalkTest, HostFailures) {
  struct Case {
    const char* name;
    sim::Fault fault;
    const char* visited;
    HRESULT result;
    const char* calls;
  };
  const Case cases[] = {
      {"none", sim::Fault::On("IquvObject::Revert").Hr(kRefused), "ABC", S_FALSE,
       "CreateObjectQuery EnumObjects Next GetObject Next GetObject Next GetObject Next"},
      {"query", sim::Fault::On("IquvConfiguration::CreateObjectQuery").Hr(kRefused), "", kRefused,
       "CreateObjectQuery!"},
      {"enumeration", sim::Fault::On("IquvConfiguration::EnumObjects").Hr(kRefused), "", kRefused,
       "CreateObjectQuery EnumObjects!"},
      {"enumeration without enumerator", sim::Fault::On("IquvConfiguration::EnumObjects").Empty(), "",
       S_FALSE, "CreateObjectQuery EnumObjects!"},
      {"second Next", sim::Fault::On("IquvEnumID::Next").Skip(1).Hr(kRefused), "A", kRefused,
       "CreateObjectQuery EnumObjects Next GetObject Next!"},
      {"first Next", sim::Fault::On("IquvEnumID::Next").Hr(kRefused), "", kRefused,
       "CreateObjectQuery EnumObjects Next!"},
      // A success that fetched no id ends the walk with that answer.
      {"first Next without an id", sim::Fault::On("IquvEnumID::Next").Empty(), "", S_OK,
       "CreateObjectQuery EnumObjects Next!"},
      {"third Next without an id", sim::Fault::On("IquvEnumID::Next").Skip(2).Empty(), "AB", S_OK,
       "CreateObjectQuery EnumObjects Next GetObject Next GetObject Next!"},
      {"object B", sim::Fault::On("IquvConfiguration::GetObject").Skip(1).Hr(kRefused), "AC", S_FALSE,
       "CreateObjectQuery EnumObjects Next GetObject Next GetObject! Next GetObject Next"},
      {"object B handed out empty", sim::Fault::On("IquvConfiguration::GetObject").Skip(1).Empty(), "AC",
       S_FALSE, "CreateObjectQuery EnumObjects Next GetObject Next GetObject! Next GetObject Next"},
      {"every object", sim::Fault::On("IquvConfiguration::GetObject").Always().Hr(kRefused), "", S_FALSE,
       "CreateObjectQuery EnumObjects Next GetObject! Next GetObject! Next GetObject! Next"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reset();
    MakeObjects();
    host().Inject(c.fault);
    std::string visited;
    EXPECT_EQ(Hex(Walk(&visited)), Hex(c.result));
    EXPECT_EQ(visited, c.visited);
    EXPECT_EQ(WalkCalls(host()), c.calls);
    ExpectClean(c.name);
  }
}

// A class without objects: query and enumeration are made, the first Next
// ends the walk, no action runs.
TEST_F(ClassWalkTest, EmptyClass) {
  MakeObjects();
  int runs = 0;
  EXPECT_EQ(
      Hex(ForEachObjectOfClass(configuration(), MotionClass_E4FB42BC, 1, 0, [&](IquvObject*) { ++runs; })),
      Hex(S_FALSE));
  EXPECT_EQ(runs, 0);
  EXPECT_EQ(WalkCalls(host()), "CreateObjectQuery EnumObjects Next");
  EXPECT_EQ(Hex(ForEachObjectOfClass(nullptr, MotionClass_E4FB42BC, 1, 0, [&](IquvObject*) { ++runs; })),
            Hex(E_POINTER));
}

// The two query arguments go to the host unchanged: (1, 0) finds the board
// objects through their base class, (0, 0) only objects of the class itself.
TEST_F(ClassWalkTest, QueryArgumentsPassUnchanged) {
  host().Create(BoardClass_DF026FA6);
  host().Create(BoardClass_AF4010A2);
  int derived = 0;
  int exact = 0;
  ForEachObjectOfClass(configuration(), BoardBaseClass, 1, 0, [&](IquvObject*) { ++derived; });
  ForEachObjectOfClass(configuration(), BoardBaseClass, 0, 0, [&](IquvObject*) { ++exact; });
  EXPECT_EQ(derived, 2);
  EXPECT_EQ(exact, 0);
  EXPECT_EQ(QueriedClasses(host()), (std::vector<std::string>{"BoardBaseClass 1 0", "BoardBaseClass 0 0"}));
}

// What an action does to the walk: a failing HRESULT ends it at once with
// that result; an action that removes its object, and stores the removal,
// does not disturb it; an
// exception passes through with everything released (checked at tear-down).
TEST_F(ClassWalkTest, Actions) {
  MakeObjects();
  std::string visited;
  EXPECT_EQ(Hex(ForEachObjectOfClass(configuration(), MotionClass_178A75BF, 1, 0,
                                     [&](IquvObject* object) -> HRESULT {
                                       visited += host().Label(host().IdOf(object));
                                       return visited == "AB" ? kRefused : S_FALSE;
                                     })),
            Hex(kRefused));
  EXPECT_EQ(visited, "AB");
  EXPECT_EQ(host().CountCalls("IquvConfiguration::GetObject"), 2u);

  visited.clear();
  EXPECT_EQ(Hex(ForEachObjectOfClass(configuration(), MotionClass_178A75BF, 1, 0,
                                     [&](IquvObject* object) {
                                       const GUID id = host().IdOf(object);
                                       visited += host().Label(id);
                                       configuration()->RemoveObject(id, nullptr);
                                       // Stored: the host lets go of the object, the walk's
                                       // own reference keeps it for the rest of the action.
                                       configuration()->Commit(0, nullptr);
                                       GUID again{};
                                       EXPECT_EQ(Hex(object->GetID(&again)), Hex(S_OK));
                                     })),
            Hex(S_FALSE));
  EXPECT_EQ(visited, "ABC");
  EXPECT_TRUE(host().Objects(MotionClass_178A75BF).empty());

  Reset();
  MakeObjects();
  EXPECT_THROW(ForEachObjectOfClass(configuration(), MotionClass_178A75BF, 1, 0,
                                    [&](IquvObject* object) {
                                      throw CquvException("IquvObject::SetI32", object, IID_IquvObject,
                                                          kRefused);
                                    }),
               CquvException);
  EXPECT_THROW(ForEachObjectOfClass(configuration(), MotionClass_178A75BF, 1, 0,
                                    [&](IquvObject*) { throw std::runtime_error("no memory"); }),
               std::runtime_error);
}

// ---------------------------------------------------------------- synchronization settings

class SyncSettingsWalkTest : public testing::StoreTest {
 protected:
  // Two motion objects with synchronization settings, one standing alone.
  void MakeSettings() {
    const GUID four = host().Create(MotionClass_178A75BF);
    const GUID other = host().Create(MotionClass_DC0987F5);
    sync_ = {host().Reference(four, AttrSettingsRef13), host().Reference(other, AttrSettingsRef1C),
             host().Create(SyncSettingsClass)};
    motion_ = four;
  }

  // The calls that mark and commit, in order: "SetI32 Commit ... Configuration".
  std::string MarkCalls() const {
    std::string text;
    for (const sim::Call& call : host_->Log()) {
      std::string word;
      if (call.Name() == "IquvObject::SetI32" && call.attribute == AttrPluginMark) word = "SetI32";
      if (call.Name() == "IquvObject::Commit") word = "Commit";
      if (call.Name() == "IquvConfiguration::Commit") word = "Configuration";
      if (!word.empty()) text += (text.empty() ? "" : " ") + word;
    }
    return text;
  }

  std::vector<GUID> sync_;
  GUID motion_{};
};

// Every synchronization-settings object is marked and committed, then the
// configuration once; the walk's result is the step's.
TEST_F(SyncSettingsWalkTest, MarksCommitsEachThenTheConfiguration) {
  MakeSettings();
  EXPECT_EQ(Hex(MarkSynchronizationSettingsIn(configuration())), Hex(S_FALSE));
  for (const GUID& s : sync_) {
    EXPECT_EQ(host().GetCommitted(s, AttrPluginMark), sim::Value(uint32_t{1})) << host().Label(s);
    EXPECT_FALSE(host().HasPending(s)) << host().Label(s);
  }
  EXPECT_EQ(MarkCalls(), "SetI32 Commit SetI32 Commit SetI32 Commit Configuration");
  EXPECT_EQ(QueriedClasses(host()), std::vector<std::string>{"SyncSettingsClass 1 0"});
}

// Only fetched objects count: with none, or none that GetObject handed back,
// no configuration commit is made. Failing marks and commits are not read.
TEST_F(SyncSettingsWalkTest, ConfigurationCommitOnlyAfterAFetchedObject) {
  EXPECT_EQ(Hex(MarkSynchronizationSettingsIn(configuration())), Hex(S_FALSE));
  EXPECT_EQ(MarkCalls(), "");

  MakeSettings();
  host().ClearLog();
  host().Inject(sim::Fault::On("IquvConfiguration::GetObject").Always().Hr(kRefused));
  EXPECT_EQ(Hex(MarkSynchronizationSettingsIn(configuration())), Hex(S_FALSE));
  EXPECT_EQ(MarkCalls(), "");

  host().ClearFaults();
  host().ClearLog();
  host().Inject(sim::Fault::On("IquvConfiguration::GetObject").Skip(1).Always().Empty());
  MarkSynchronizationSettingsIn(configuration());
  EXPECT_EQ(MarkCalls(), "SetI32 Commit Configuration");

  host().ClearFaults();
  host().ClearLog();
  host().Inject(sim::Fault::On("IquvObject::SetI32").Always().Hr(kRefused));
  host().Inject(sim::Fault::On("IquvObject::Commit").Always().Hr(kRefused));
  EXPECT_EQ(Hex(MarkSynchronizationSettingsIn(configuration())), Hex(S_FALSE));
  EXPECT_EQ(MarkCalls(), "SetI32 Commit SetI32 Commit SetI32 Commit Configuration");
}

// From one object: the whole configuration that holds it is marked; without
// a configuration nothing is done.
TEST_F(SyncSettingsWalkTest, FromAnObject) {
  MakeSettings();
  const GUID board = host().Create(BoardClass_0C531F88);
  MarkSynchronizationSettings(host().Object(board));
  for (const GUID& s : sync_) EXPECT_EQ(host().U32(s, AttrPluginMark), 1u) << host().Label(s);

  for (const sim::Fault& fault : {sim::Fault::On("IquvObject::GetConfiguration").Hr(kRefused),
                                  sim::Fault::On("IquvObject::GetConfiguration").Empty()}) {
    host().ClearLog();
    host().Inject(fault);
    MarkSynchronizationSettings(host().Object(motion_));
    EXPECT_EQ(host().Log().size(), 1u) << host().LogText();
  }
}

// ---------------------------------------------------------------- configuration-wide steps

// Each step walks its classes in its order, all with (1, 0); the step to 3
// ends with the synchronization-settings walk.
TEST_F(ClassWalkTest, StepsWalkTheirClassesInOrder) {
  struct Case {
    const char* name;
    HRESULT (*step)(IquvConfiguration*);
    std::vector<std::string> classes;
  };
  const Case cases[] = {
      {"to 3",
       &UpgradeConfigurationToVersion3,
       {"MotionClass_178A75BF 1 0", "MotionClass_3C6D2099 1 0", "MotionClass_6A50E97E 1 0",
        "MotionClass_D2CBE151 1 0", "MotionClass_E4FB42BC 1 0", "SyncSettingsClass 1 0"}},
      {"to 4", &UpgradeConfigurationToVersion4, {"MotionClass_178A75BF 1 0"}},
      {"to 5",
       &UpgradeConfigurationToVersion5,
       {"MotionClass_178A75BF 1 0", "MotionClass_DC0987F5 1 0", "MotionClass_FE7FC4BB 1 0",
        "MotionClass_2CDE2B24 1 0", "MotionClass_6A50E97E 1 0", "MotionClass_D2CBE151 1 0",
        "MotionClass_E4FB42BC 1 0"}},
      {"to 7", &UpgradeConfigurationToVersion7, {"MotionClass_2CDE2B24 1 0", "MotionClass_178A75BF 1 0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reset();
    EXPECT_EQ(Hex(c.step(configuration())), Hex(S_FALSE));
    EXPECT_EQ(QueriedClasses(host()), c.classes);
    // Without objects, nothing is written or committed.
    EXPECT_EQ(host().CountCalls("IquvConfiguration::Commit"), 0u);
  }
}

// A walk that fails cuts only its own class short; the step returns the
// result of its last walk.
TEST_F(ClassWalkTest, AFailingWalkCutsOnlyItsClass) {
  const GUID four = host().Create(MotionClass_178A75BF);
  const GUID six = host().Create(MotionClass_3C6D2099);
  host().Inject(sim::Fault::On("IquvConfiguration::CreateObjectQuery").Hr(kRefused));
  EXPECT_EQ(Hex(UpgradeConfigurationToVersion3(configuration())), Hex(S_FALSE));
  const GUID fourBlock = host().References(host().Reference(four, AttrSettingsRef15), AttrElements)[0];
  const GUID sixBlock = host().References(host().Reference(six, AttrSettingsRef15), AttrElements)[0];
  EXPECT_EQ(host().F64(fourBlock, 0x68C00095), 0.0);
  EXPECT_EQ(host().F64(sixBlock, 0x68C00095), 2147483647.0);
  EXPECT_EQ(host().U32(host().Reference(four, AttrSettingsRef13), AttrPluginMark), 1u);

  Reset();
  host().Inject(sim::Fault::On("IquvConfiguration::CreateObjectQuery").Skip(5).Hr(kRefused));
  EXPECT_EQ(Hex(UpgradeConfigurationToVersion3(configuration())), Hex(kRefused));
  Reset();
  host().Inject(sim::Fault::On("IquvConfiguration::EnumObjects").Skip(1).Hr(kRefused));
  EXPECT_EQ(Hex(UpgradeConfigurationToVersion7(configuration())), Hex(kRefused));
  Reset();
  host().Inject(sim::Fault::On("IquvConfiguration::EnumObjects").Hr(kRefused));
  EXPECT_EQ(Hex(UpgradeConfigurationToVersion7(configuration())), Hex(S_FALSE));
}

}  // namespace
}  // namespace vestoq
