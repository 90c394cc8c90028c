// A host that fails a call after writing its out-parameter, and one that ends
// an enumeration with a success that fetched no id. Every place of the plug-in
// that reads a name hands a failed read's text back neither to quvFree nor to
// any other call, and the board refresh's lookup asks for no object that the
// enumeration did not give. The store reports any use of what a failed call
// wrote, so each case ends with its report empty.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "discovery/board_scanner.h"
#include "store/cquv_exception.h"
#include "tables/preamble.h"
#include "tests/discovery_support.h"
#include "tests/hostile_support.h"
#include "upgrade/replace_two_element.h"

namespace vestoq {
namespace {

using namespace testing_support;
using namespace hostile;

// A motion object whose last child is its synchronization settings object,
// named "Synchronization Settings" as the store makes it: the preamble reads
// that name to decide whether to replace it.
GUID MotionWithSynchronizationSettings(World& w) {
  const GUID motion = w.Named(MotionClass_178A75BF, u"Axis");
  std::vector<GUID> children;
  for (int i = 0; i < 9; ++i) children.push_back(w.host->Create(sim::kSettingsElementClass));
  const GUID sync = w.host->Reference(motion, AttrSettingsRef13);
  w.host->SetLabel(sync, "Sync");
  children.push_back(sync);
  w.host->Set(motion, AttrChildren, children);
  return motion;
}

struct Case {
  const char* caller;
  std::function<void(World&)> prepare;
  std::function<HRESULT(World&)> act;  // what the caller answers; a raised CquvException gives its HRESULT
  sim::Fault fault;
  std::vector<HRESULT> allowed;
  // Checks of the log beyond the store's report ("" when all is well).
  std::function<std::string(const sim::Host&)> logCheck = nullptr;
};

constexpr HRESULT kWritten = static_cast<HRESULT>(0x80041D07);

sim::Fault FailingNameRead(const char* object) {
  return sim::Fault::On("IquvObject::GetString").Object(object).Hr(kWritten).Writing();
}

std::vector<Case> Cases() {
  return {
      {"object expert: the name check of a rename",
       [](World& w) {
         w.Named(MotionClass_DC0987F5, u"Axis");
         const GUID spindle = w.Named(MotionClass_DC0987F5, u"Spindle");
         w.host->SetLabel(spindle, "Spindle");
         w.ids["renamed"] = spindle;
         w.Require(w.host->Object(spindle)->SetString(AttrName, Wide(u"Axis").c_str()) == S_OK, "rename");
       },
       [](World& w) {
         const uint32_t names[] = {AttrName};
         return w.objectExpert->ValidateChanges(w.Object("renamed"), 1, names);
       },
       FailingNameRead("Spindle"),
       {E_FAIL}},
      {"unique name: a new object's name",
       [](World& w) {
         w.Named(MotionClass_E4FB42BC, u"Axis");
         w.ids["new"] = w.Named(MotionClass_E4FB42BC, u"Axis");
         w.host->SetLabel(w.ids["new"], "New");
       },
       [](World& w) { return w.handler->OnObjectCreated(w.Object("new")); },
       FailingNameRead("New"),
       {S_FALSE, E_FAIL}},
      {"table preamble: the name of the last child",
       [](World& w) { w.ids["motion"] = MotionWithSynchronizationSettings(w); },
       [](World& w) {
         AddSynchronizationSettings(w.Object("motion"), AttrSettingsRef13, 2);
         return S_OK;
       },
       FailingNameRead("Sync"),
       {kWritten}},
      {"two-element replacement: the old object's name",
       [](World& w) {
         w.ids["old"] = w.Named(MotionClass_FE7FC4BB, u"Two");
         w.host->SetLabel(w.ids["old"], "Old");
       },
       [](World& w) { return ReplaceTwoElementObject(w.Object("old"), w.Config()); },
       FailingNameRead("Old"),
       {kWritten}},
      {"board refresh: the lookup of the board in its slot",
       [](World& w) {
         PlugBoard(2, 27, 0x55, "Plovik A");
         w.Require(w.resource->Discover(w.Config(), 0) == S_OK, "first scan");
       },
       [](World& w) {
         BoardScanner scanner;
         return scanner.Discover(w.Config()) ? S_OK : E_FAIL;
       },
       // The present-flag walk makes two Next calls (the board, the end); the
       // third is the refresh's, answered with success and no id.
       sim::Fault::On("IquvEnumID::Next").Skip(2).Empty(),
       {S_OK},
       [](const sim::Host& host) {
         std::string found;
         // The empty answer must be the refresh's: its query's last term is the slot.
         const std::vector<sim::Call>& log = host.Log();
         for (size_t i = 0; i < log.size(); ++i) {
           if (!log[i].faulted) continue;
           size_t term = i;
           while (term > 0 && log[term].Name().rfind("IquvQuery::", 0) != 0) --term;
           if (log[term].Name() != "IquvQuery::AddU32Term" || log[term].attribute != AttrBoardSlot) {
             found += "the empty answer was not the refresh's lookup: " + log[i].ToString() + "\n";
           }
         }
         for (const sim::Call& call : log) {
           if (call.Name() == "IquvConfiguration::GetObject" && call.value == "NULL") {
             found += "asked for an object by an id no enumeration gave: " + call.ToString() + "\n";
           }
         }
         return found;
       }},
  };
}

TEST(HostWritingOnFailure, EveryNameReadAndTheRefreshLookupTrustNothingAFailedCallWrote) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.caller);
    World& w = TheWorld();
    w.Make({});
    c.prepare(w);
    w.host->ClearLog();
    w.host->Inject(c.fault);
    HRESULT hr = S_OK;
    try {
      hr = c.act(w);
    } catch (const CquvException& e) {
      hr = e.hr;
    }
    EXPECT_TRUE(w.host->FaultFired());
    EXPECT_NE(std::find(c.allowed.begin(), c.allowed.end(), hr), c.allowed.end()) << Hex(hr);
    if (c.logCheck) {
      EXPECT_EQ(c.logCheck(*w.host), "");
    }
    w.Drop();
    EXPECT_EQ(w.host->Report(), "");
    EXPECT_EQ(w.setupProblems, std::vector<std::string>{});
    w.Finish();
  }
}

}  // namespace
}  // namespace vestoq
