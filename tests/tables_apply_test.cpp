// The version-5 tables applied to objects of the stand-in store: what they
// leave in the store, the preamble's calls and worked numbers, and how they
// behave when host calls fail.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "sim/host/host.h"
#include "sim/host/plugin_schema.h"
#include "store/cquv_exception.h"
#include "store/schema_ids.h"
#include "tables/preamble.h"
#include "tables/version5_tables.h"
#include "tests/store_test_support.h"

namespace vestoq {
namespace {

using testing::Hr;
using testing::Narrow;

constexpr const char* kSetFromText = "quvutils::quvSetAttributeValueFromString";
constexpr HRESULT kDenied = static_cast<HRESULT>(0x80070005);  // a failure the store never answers itself

// The order in which the discovery links a class's settings objects as
// children: the synchronization settings last.
std::vector<uint32_t> LinkOrder(const GUID& cls) {
  // This class has nine settings objects and no AttrSettingsRef18, and its synchronization
  // settings sit at AttrSettingsRef1C. The last place matters, because AddSynchronizationSettings
  // looks for the old object only at the end of the list.
  if (cls == MotionClass_DC0987F5)
    return {AttrSettingsRef13, AttrSettingsRef14, AttrSettingsRef15, AttrSettingsRef16, AttrSettingsRef17,
            AttrSettingsRef19, AttrSettingsRef1A, AttrSettingsRef1B, AttrSettingsRef1C};
  // Ten entries, with AttrSettingsRef13 moved behind the others because it holds the
  // synchronization settings here.
  return {AttrSettingsRef14, AttrSettingsRef15, AttrSettingsRef16, AttrSettingsRef17, AttrSettingsRef18,
          AttrSettingsRef19, AttrSettingsRef1A, AttrSettingsRef1B, AttrSettingsRef1C, AttrSettingsRef13};
}

class TablesApply : public testing::StoreTest {
 protected:
  // A motion object with its settings objects, linked as children in link
  // order (both halves of each link).
  GUID Motion(const GUID& cls, bool linked = true) {
    const GUID motion = host().Create(cls);
    // The label is what the log shows as a call's target; the call-order and failure tests compare
    // against it.
    host().SetLabel(motion, "Motion");
    // Enough for tests that do not run the preamble, which is the part that reads the children
    // list.
    if (!linked) return motion;
    std::vector<GUID> children;
    for (uint32_t reference : LinkOrder(cls)) {
      const GUID child = host().Reference(motion, reference);
      // A reference the class does not fill is left out, so the list holds no empty entries.
      if (child == GUID{}) continue;
      children.push_back(child);
      host().Set(child, AttrParents, std::vector<GUID>{motion});
    }
    host().Set(motion, AttrChildren, children);
    return motion;
  }

  GUID At(const GUID& object, uint32_t reference) { return host().Reference(object, reference); }
  // at() throws when the element is missing, which ends the test there and avoids a read past the
  // end.
  GUID Element(const GUID& settings, size_t i) { return host().References(settings, AttrElements).at(i); }
  GUID ElementAt(const GUID& motion, uint32_t reference, size_t i) {
    return Element(At(motion, reference), i);
  }
  double F64(const GUID& id, uint32_t attr) { return host().F64(id, attr); }
  uint32_t U32(const GUID& id, uint32_t attr) { return host().U32(id, attr); }

  size_t FailedCalls(const std::string& method) const {
    size_t failed = 0;
    // A failed HRESULT has its top bit set and so is negative as a signed number.
    for (const sim::Call& call : host_->Log())
      if (call.Name() == method && call.hr < 0) ++failed;
    return failed;
  }

  // Runs the preamble on the motion object with `fault` armed: it must raise
  // CquvException named `method` with the fault's HRESULT. Answers the label
  // of the object the first failed call of `method` was made on.
  std::string PreambleRaises(const GUID& motion, const sim::Fault& fault, const char* method) {
    host().ClearLog();
    host().Inject(fault);
    try {
      AddSynchronizationSettings(host().Object(motion), AttrSettingsRef13, 2);
      ADD_FAILURE() << "nothing raised";
    } catch (const CquvException& e) {
      EXPECT_STREQ(e.what(), method);
      EXPECT_EQ(Hr(e.hr), Hr(fault.hr));
    }
    EXPECT_TRUE(host().FaultFired());
    for (const sim::Call& call : host().Log()) {
      if (call.faulted && call.Name() == method) return call.target;
    }
    return "";
  }

  std::vector<std::string> MethodsUntil(const std::string& stop) const {
    std::vector<std::string> names;
    for (const sim::Call& call : host_->Log()) {
      if (call.Name() == stop) break;
      names.push_back(call.Name() + " " + call.target);
    }
    return names;
  }
};

// ---------------------------------------------------------------- full tables in the store

struct FullCase {
  const char* name;
  const GUID* cls;
  void (*apply)(IquvObject*);
  // The reference attributes under which the class keeps the settings objects that are read back.
  // The same kind of object sits under different references in the two classes, so the tests go
  // through these fields.
  uint32_t sync, sub31, sub81, frs, sub15;
  uint32_t root37;  // 0x58C00037 on the motion object
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in place of its
// raw bytes.
void PrintTo(const FullCase& c, std::ostream* out) { *out << c.name; }

class TablesFull : public TablesApply, public ::testing::WithParamInterface<FullCase> {
 protected:
  // Applies the table to a motion object linked as the discovery links it,
  // optionally with the host refusing the preamble's first read of the
  // synchronization reference, and checks every row and the new
  // synchronization settings.
  void AppliesInFull(const FullCase& c, bool unread, bool writing);
};

// The table runs in full on a clean host, and also when the host refuses the
// preamble's read of what the synchronization reference names, which only
// serves to give it back after a failure: that read stops nothing, whether
// or not the failing call writes its out-parameter.
TEST_P(TablesFull, WritesEveryRowAndReplacesTheSynchronizationSettings) {
  const FullCase& c = GetParam();
  struct Run {
    const char* what;
    bool unread;  // the first read of the synchronization reference fails
    bool writing;
  };
  for (const Run& run : {Run{"clean host", false, false}, Run{"earlier target unread", true, false},
                         Run{"earlier target unread, the failed read writing", true, true}}) {
    SCOPED_TRACE(run.what);
    Reset();
    AppliesInFull(c, run.unread, run.writing);
    ExpectClean();
  }
}

void TablesFull::AppliesInFull(const FullCase& c, bool unread, bool writing) {
  const GUID motion = Motion(*c.cls);
  const GUID oldSync = At(motion, c.sync);
  const size_t children = host().References(motion, AttrChildren).size();
  host().ClearLog();
  if (unread) {
    host().Inject(sim::Fault::On("IquvObject::GetReference")
                      .Object("Motion")
                      .Attribute(c.sync)
                      .Hr(kDenied)
                      .Writing(writing));
  }

  EXPECT_NO_THROW(c.apply(host().Object(motion)));
  EXPECT_EQ(host().FaultFired(), unread);

  // Every path reached its leaf: 1483 rows and the rescale's 12.
  EXPECT_EQ(host().CountCalls(kSetFromText), 1483u + 12u);
  EXPECT_EQ(FailedCalls(kSetFromText), 0u);
  EXPECT_EQ(FailedCalls("IquvObject::GetReference"), unread ? 1u : 0u);

  // The old synchronization settings object is dropped and removed; a new
  // one, committed, is the last child and the target of the reference.
  const GUID sync = At(motion, c.sync);
  EXPECT_NE(sync, oldSync);
  EXPECT_TRUE(host().IsRemoved(oldSync));
  const std::vector<GUID> after = host().References(motion, AttrChildren);
  ASSERT_EQ(after.size(), children);
  EXPECT_EQ(after.back(), sync);
  EXPECT_EQ(host().References(sync, AttrParents), std::vector<GUID>{motion});
  EXPECT_EQ(Narrow(host().String(sync, AttrName)), "Synchronization Settings");
  EXPECT_EQ(U32(sync, AttrSyncSettingsValue11), 10u);
  EXPECT_EQ(U32(sync, AttrElementCount), 1u);
  EXPECT_EQ(U32(sync, AttrPluginMark), 1u);
  ASSERT_EQ(host().References(sync, AttrElements).size(), 1u);
  const GUID syncElement = Element(sync, 0);
  EXPECT_FALSE(host().HasPending(sync));
  EXPECT_EQ(host().GetCommitted(syncElement, AttrParents), host().Get(syncElement, AttrParents));
  EXPECT_EQ(U32(syncElement, 0x58C00013), 10u);
  EXPECT_EQ(U32(syncElement, 0x58C00018), 1u);

  EXPECT_EQ(Narrow(host().String(At(motion, c.frs), AttrName)), "Find Reference Settings");
  EXPECT_EQ(U32(motion, 0x58C0001E), 1u);
  EXPECT_EQ(U32(motion, 0x58C00051), 5u);
  EXPECT_EQ(U32(motion, 0x58C00052), 3u);
  EXPECT_EQ(U32(motion, 0x58C00037), c.root37);
  // 0x58C00054 to 0x58C00058 are not the motion object's leaves.
  EXPECT_EQ(U32(motion, 0x58C00055), 0u);
  const bool dc = *c.cls == MotionClass_DC0987F5;
  for (uint32_t e = 0; e < 4; ++e) {
    SCOPED_TRACE("element " + std::to_string(e));
    const GUID b81 = ElementAt(motion, c.sub81, e);
    const GUID frs = ElementAt(motion, c.frs, e);
    EXPECT_EQ(U32(ElementAt(motion, c.sub31, e), 0x58C00052), 2u);
    EXPECT_EQ(F64(ElementAt(motion, c.sub31, e), 0x68C00057), 10.0);
    EXPECT_EQ(U32(b81, 0x58C00128), !dc && e == 2 ? 2u : 0u);
    EXPECT_EQ(U32(b81, 0x58C00103), dc ? 0u : e == 1 ? 1u : 2u);
    EXPECT_EQ(U32(b81, 0x58C00104), dc ? 0u : e == 1 ? 2u : 1u);
    EXPECT_EQ(F64(b81, 0x68C00101), dc ? 0.0 : 32767.0);
    EXPECT_EQ(F64(b81, 0x68C00300), dc ? 0.0 : 0.5);
    EXPECT_EQ(F64(b81, 0x68C0011E), 1000.0);
    EXPECT_EQ(F64(frs, 0x68C00049), -2147483648.0);
    EXPECT_EQ(U32(frs, 0x58C00051), dc && e == 0 ? 0u : 1u);
    EXPECT_EQ(U32(ElementAt(motion, c.sub15, e), 0x58C00024), 1u);
    // The rescale's fixed values, which no row overwrites.
    EXPECT_EQ(F64(b81, 0x68C000D5), 0.0);
    EXPECT_EQ(F64(b81, 0x68C000D6), 2500.0);
    EXPECT_EQ(F64(b81, 0x68C000D7), 10.0);
  }
}

// A second run writes the same leaves again and replaces the new object.
TEST_P(TablesFull, RunsAgainOnItsOwnResult) {
  // The object made by the first run is last in the list and carries the expected name, so the
  // second run recognises it and drops it like the original one.
  const FullCase& c = GetParam();
  const GUID motion = Motion(*c.cls);
  c.apply(host().Object(motion));
  const GUID first = At(motion, c.sync);
  host().ClearLog();
  c.apply(host().Object(motion));
  EXPECT_NE(At(motion, c.sync), first);
  EXPECT_TRUE(host().IsRemoved(first));
  EXPECT_EQ(FailedCalls(kSetFromText), 0u);
  // Still nine or ten entries: a run that failed to recognise its own object would make the list
  // one longer each time.
  EXPECT_EQ(host().References(motion, AttrChildren).size(), LinkOrder(*c.cls).size());
}

// The preamble's calls, in order, up to the first root row.
TEST_P(TablesFull, PreambleCallOrder) {
  const FullCase& c = GetParam();
  const GUID motion = Motion(*c.cls);
  host().SetLabel(At(motion, c.sync), "OldSync");
  host().ClearLog();
  c.apply(host().Object(motion));

  std::vector<std::string> calls;
  for (const sim::Call& call : host().Log()) {
    if (call.Name() == kSetFromText && call.attribute == 0x58C0001E) break;
    calls.push_back(call.Name() + (call.target.rfind("Motion", 0) == 0 || call.target == "OldSync"
                                       ? " " + call.target
                                       : ""));
  }
  const std::vector<std::string> head = {
      "IquvObject::GetConfiguration Motion",
      "IquvObject::GetReferenceArray Motion",
      "IquvObject::GetString OldSync",
      "quvutils::quvFree",                // the name, once compared
      "IquvObject::GetReference Motion",  // what the reference names, given back on a failure
      "IquvConfiguration::CreateObject",
      "IquvConfiguration::CreateObject",
      "IquvObject::GetID OldSync",  // for its removal once the new object is committed
      "IquvObject::SetReferenceArray Motion",
      "IquvObject::SetReference Motion",
      "IquvObject::SetReferenceArray",
      "IquvObject::SetU32",
      "IquvObject::SetU32",
      "IquvObject::SetString",
      "IquvObject::SetI32",
  };
  ASSERT_GE(calls.size(), head.size());
  EXPECT_EQ(std::vector<std::string>(calls.begin(), calls.begin() + head.size()), head);
  // Then the link, the three commits, the old object's removal, the name row
  // and the rescale.
  std::vector<std::string> rest(calls.begin() + head.size(), calls.end());
  std::vector<std::string> commits;
  for (const std::string& s : rest)
    if (s.find("::Commit") != std::string::npos) commits.push_back(s);
  EXPECT_EQ(commits, (std::vector<std::string>{"IquvObject::Commit", "IquvObject::Commit",
                                               "IquvObject::Commit Motion"}));
  const auto lastCommit = std::find(rest.begin(), rest.end(), "IquvObject::Commit Motion");
  ASSERT_NE(lastCommit, rest.end());
  const std::vector<std::string> tail(lastCommit + 1, rest.end());
  ASSERT_GE(tail.size(), 5u);
  EXPECT_EQ(tail[0], "IquvConfiguration::RemoveObject");  // the old object, once the new one is committed
  EXPECT_EQ(tail[1], "IquvObject::GetReference Motion");  // the name row
  EXPECT_EQ(tail[2], kSetFromText);
  EXPECT_EQ(tail[3], "IquvObject::GetReference Motion");  // the rescale's A
  const auto nameRow = std::find_if(host().Log().begin(), host().Log().end(),
                                    [](const sim::Call& call) { return call.Name() == kSetFromText; });
  ASSERT_NE(nameRow, host().Log().end());
  EXPECT_EQ(nameRow->attribute, AttrName);
}

// The third argument turns the case name into the test's suffix, which must be unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    FourElement, TablesFull,
    ::testing::Values(FullCase{"178A75BF", &MotionClass_178A75BF, ApplyVersion5Defaults_178A75BF,
                               AttrSettingsRef13, AttrSettingsRef14, AttrSettingsRef15, AttrSettingsRef17,
                               AttrSettingsRef1B, 1},
                      FullCase{"DC0987F5", &MotionClass_DC0987F5, ApplyVersion5Defaults_DC0987F5,
                               AttrSettingsRef1C, AttrSettingsRef13, AttrSettingsRef14, AttrSettingsRef16,
                               AttrSettingsRef1A, 0}),
    [](const ::testing::TestParamInfo<FullCase>& info) { return info.param.name; });

// ---------------------------------------------------------------- AddSynchronizationSettings

// Which children lists are examined, and which last entries are dropped.
TEST_F(TablesApply, SynchronizationSettingsReplacedOnlyAtTheEndOfAListOfExpectedLength) {
  struct Case {
    const char* what;
    // Decides which list length is accepted: the cases expect nine entries for variant 6 and ten
    // for variants 2, 7 and 8. With another length the last entry's name is not even read.
    uint32_t variant;
    size_t length;             // entries in the list, the examined one last
    const char16_t* lastName;  // nullptr: the last entry is empty
    bool syncFirst;            // a synchronization settings object at index 0 instead
    bool examined, dropped;
    bool nullText = false;  // GetString succeeds and hands out no text
  };
  // Beyond the length, the name must match exactly: another letter case, a trailing blank, an
  // empty name or no text at all keeps the entry. An empty last entry has no object to ask, so
  // GetString is not called.
  const Case cases[] = {
      {"variant 6, nine entries", 6, 9, u"Synchronization Settings", false, true, true},
      {"variant 2, ten entries", 2, 10, u"Synchronization Settings", false, true, true},
      {"variant 7, ten entries", 7, 10, u"Synchronization Settings", false, true, true},
      {"variant 8, ten entries", 8, 10, u"Synchronization Settings", false, true, true},
      {"variant 2, nine entries", 2, 9, u"Synchronization Settings", false, false, false},
      {"variant 6, ten entries", 6, 10, u"Synchronization Settings", false, false, false},
      {"variant 2, eleven entries", 2, 11, u"Synchronization Settings", false, false, false},
      {"variant 6, eleven entries", 6, 11, u"Synchronization Settings", false, false, false},
      {"letter case differs", 2, 10, u"synchronization settings", false, true, false},
      {"trailing blank", 2, 10, u"Synchronization Settings ", false, true, false},
      {"empty name", 2, 10, u"", false, true, false},
      {"empty last entry", 2, 10, nullptr, false, false, false},
      {"synchronization settings first", 2, 10, u"Other", true, true, false},
      {"no name text", 2, 10, u"Synchronization Settings", false, true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Reset();
    const GUID motion = host().Create(MotionClass_178A75BF);
    host().SetLabel(motion, "Motion");
    const GUID oldSync = At(motion, AttrSettingsRef13);
    std::vector<GUID> children;
    // Fills the list up to one short of the wanted length, leaving room for the examined entry.
    // For length 10 the nine references 14 to 1C are just enough; for length 9 it stops after
    // eight; for length 11 the next loop adds one plain element as filler.
    for (uint32_t ref = AttrSettingsRef14; ref <= AttrSettingsRef1C && children.size() + 1 < c.length; ++ref)
      children.push_back(At(motion, ref));
    while (children.size() + 1 < c.length) children.push_back(host().Create(sim::kSettingsElementClass));
    GUID last = oldSync;
    // Puts the old object at the front and takes one filler off the end, so the total length stays
    // as the case states and only the position differs.
    if (c.syncFirst) {
      last = host().Create(sim::kSettingsElementClass);
      children.insert(children.begin(), oldSync);
      children.pop_back();
    }
    // This also renames the old synchronization settings object in the cases where it is the last
    // entry, which is how the near-miss names get there.
    if (c.lastName) host().Set(last, AttrName, std::u16string(c.lastName));
    children.push_back(c.lastName ? last : GUID{});
    host().Set(motion, AttrChildren, children);
    host().ClearLog();
    if (c.nullText) host().Inject(sim::Fault::On("IquvObject::GetString").Empty());

    AddSynchronizationSettings(host().Object(motion), AttrSettingsRef13, c.variant);

    // Reading the name is the one use of GetString here, so its count tells whether the last entry
    // was examined.
    EXPECT_EQ(host().CountCalls("IquvObject::GetString"), c.examined ? 1u : 0u);
    const GUID fresh = At(motion, AttrSettingsRef13);
    EXPECT_NE(fresh, oldSync) << "the reference is re-pointed in every case";
    // The new object is appended whether or not the old one went. Ten entries with a match stay
    // ten; ten without a match become eleven.
    std::vector<GUID> expected = children;
    if (c.dropped) expected.pop_back();
    expected.push_back(fresh);
    EXPECT_EQ(host().References(motion, AttrChildren), expected);
    EXPECT_EQ(host().IsRemoved(oldSync), c.dropped);
    EXPECT_EQ(host().CountCalls("IquvConfiguration::RemoveObject"), c.dropped ? 1u : 0u);
    ExpectClean();
  }
}

// A new object that cannot be made leaves the old one where it was.
TEST_F(TablesApply, SynchronizationSettingsKeptWhenANewObjectCannotBeMade) {
  struct Case {
    const char* what;
    sim::Fault fault;
    size_t created;  // objects made and left in the configuration
  };
  const Case cases[] = {
      {"no configuration", sim::Fault::On("IquvObject::GetConfiguration").Empty(), 0},
      {"configuration read fails", sim::Fault::On("IquvObject::GetConfiguration"), 0},
      {"settings object", sim::Fault::On("IquvConfiguration::CreateObject"), 0},
      {"its element", sim::Fault::On("IquvConfiguration::CreateObject").Skip(1), 0},
      {"settings object handed out empty", sim::Fault::On("IquvConfiguration::CreateObject").Empty(), 0},
  };
  // A host that would refuse the old object's id as well changes nothing: it
  // is not asked for it, and the table goes on.
  for (const bool idRefused : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (idRefused ? ", the old object's id refused" : ""));
      Reset();
      const GUID motion = Motion(MotionClass_178A75BF);
      const GUID oldSync = At(motion, AttrSettingsRef13);
      host().SetLabel(oldSync, "OldSync");
      const std::vector<GUID> children = host().References(motion, AttrChildren);
      const size_t objects = host().Objects().size();
      if (idRefused) host().Inject(sim::Fault::On("IquvObject::GetID").Object("OldSync").Hr(kDenied));
      host().Inject(c.fault);
      EXPECT_NO_THROW(AddSynchronizationSettings(host().Object(motion), AttrSettingsRef13, 2));
      EXPECT_TRUE(host().FaultFired());
      EXPECT_EQ(host().FaultsFired(), 1u);
      EXPECT_EQ(At(motion, AttrSettingsRef13), oldSync);
      EXPECT_EQ(host().References(motion, AttrChildren), children);
      EXPECT_FALSE(host().IsRemoved(oldSync));
      EXPECT_EQ(host().Objects().size(), objects + c.created) << "a settings object made in vain is removed";
      EXPECT_EQ(host().CountCalls("IquvObject::Commit"), 0u);
      ExpectClean();
    }
  }
}

// A failing read before anything is changed raises CquvException with its
// method's text, and the motion object and its old synchronization settings
// are left as they were; nothing is made, nothing leaks. The read of what the
// reference names raises nothing: the full tables run to their end after it.
// The old object's id is read once the new objects exist (the table below).
TEST_F(TablesApply, SynchronizationSettingsReadFailuresRaiseBeforeAnyChange) {
  struct Case {
    const char* method;
    const char* target;  // the object the exception names, by label
  };
  const Case cases[] = {
      {"IquvObject::GetReferenceArray", "Motion"},
      {"IquvObject::GetString", "OldSync"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.method);
    Reset();
    const GUID motion = Motion(MotionClass_178A75BF);
    const GUID oldSync = At(motion, AttrSettingsRef13);
    host().SetLabel(oldSync, "OldSync");
    const std::vector<GUID> children = host().References(motion, AttrChildren);
    const std::vector<GUID> before = host().Objects();
    EXPECT_EQ(PreambleRaises(motion, sim::Fault::On(c.method).Hr(kDenied), c.method), c.target);
    EXPECT_EQ(At(motion, AttrSettingsRef13), oldSync);
    EXPECT_EQ(host().References(motion, AttrChildren), children);
    EXPECT_EQ(host().Objects(), before);
    EXPECT_FALSE(host().HasPending(motion));
    ExpectClean();
  }
}

// Once the two new objects exist, the old object's id read and each failing
// write, link half or commit
// raises CquvException with its method's text and gives the motion object back
// as it was found: its reference names what it named before, its children are
// the list it had, the old synchronization settings (when there was one to
// replace) are still in the configuration, and neither new object is left.
// When the host also refused the read of what the reference named, the
// reference, once written, names the old synchronization settings when there
// were some to replace (what the reference of a list the discovery linked
// names), and nothing otherwise: never a removed object.
TEST_F(TablesApply, SynchronizationSettingsFailureAfterTheNewObjectsLeavesTheMotionObjectWhole) {
  struct Call {
    const char* method;
    bool onMotion;  // the call is made on the motion object (else on a new object)
  };
  // In the order the preamble makes them; the first two only when an old object is replaced.
  const Call replace[] = {{"IquvObject::GetID", false}, {"IquvObject::SetReferenceArray", true}};
  const Call writes[] = {
      {"IquvObject::SetReference", true},
      {"IquvObject::SetReferenceArray", false},
      {"IquvObject::SetU32", false},
      {"IquvObject::SetU32", false},
      {"IquvObject::SetString", false},
      {"IquvObject::SetI32", false},
      {"IquvObject::AddToReferenceArray", true},
      {"IquvObject::AddToReferenceArray", false},
      {"IquvObject::Commit", false},
      {"IquvObject::Commit", false},
      {"IquvObject::Commit", true},
  };
  // The motion objects: the last child named "Synchronization Settings" and
  // replaced, its reference naming it or another object; or nothing to replace.
  struct Fixture {
    const char* what;
    bool replacing;
    bool otherTarget;  // the reference names an object other than the last child
  };
  const Fixture fixtures[] = {
      {"replacing the object the reference names", true, false},
      {"replacing, the reference naming another object", true, true},
      {"nothing to replace", false, false},
  };
  size_t cases = 0;
  for (const Fixture& f : fixtures) {
    std::vector<Call> calls;
    if (f.replacing) calls.assign(std::begin(replace), std::end(replace));
    calls.insert(calls.end(), std::begin(writes), std::end(writes));
    const size_t setReference = f.replacing ? std::size(replace) : 0;  // the first of the writes
    for (const bool unread : {false, true}) {
      for (size_t i = 0; i < calls.size(); ++i) {
        const Call& c = calls[i];
        // The call to fail: the one after as many calls of its method as come before it.
        const uint64_t skip = static_cast<uint64_t>(
            std::count_if(calls.begin(), calls.begin() + static_cast<std::ptrdiff_t>(i),
                          [&](const Call& earlier) { return std::string(earlier.method) == c.method; }));
        SCOPED_TRACE(std::string(f.what) + (unread ? ", earlier target unread" : "") + ", " + c.method +
                     " skip " + std::to_string(skip));
        ++cases;
        Reset();
        const GUID motion = Motion(MotionClass_178A75BF);
        const GUID oldSync = At(motion, AttrSettingsRef13);
        host().SetLabel(oldSync, "OldSync");
        // Another name: the last child is kept, and the reference still names it.
        if (!f.replacing) host().Set(oldSync, AttrName, std::u16string(u"Spare Settings"));
        std::string earlier = "OldSync";
        if (f.otherTarget) {
          const GUID other = host().Create(SyncSettingsClass);
          host().SetLabel(other, "Other");
          host().Set(motion, AttrSettingsRef13, other);
          earlier = "Other";
        }
        // Once the reference was written, an unknown earlier target is not
        // given back: the old object takes its place, or nothing.
        const bool written = i > setReference;
        if (unread && written) earlier = f.replacing ? "OldSync" : host().Label(GUID{});
        const std::vector<GUID> children = host().References(motion, AttrChildren);
        const std::vector<GUID> before = host().Objects();
        // The refused read writes its out-parameter: the store reports it if
        // the rollback hands that on.
        if (unread) {
          host().Inject(
              sim::Fault::On("IquvObject::GetReference").Object("Motion").Hr(kDenied).Writing(true));
        }
        const std::string target =
            PreambleRaises(motion, sim::Fault::On(c.method).Skip(skip).Hr(kDenied), c.method);
        EXPECT_EQ(host().FaultsFired(), unread ? 2u : 1u);
        EXPECT_EQ(target == "Motion", c.onMotion) << target;
        EXPECT_EQ(host().CountCalls("IquvConfiguration::CreateObject"), 2u);

        const GUID referenced = At(motion, AttrSettingsRef13);
        EXPECT_EQ(host().Label(referenced), earlier) << "the reference";
        EXPECT_TRUE(referenced == GUID{} || host().Exists(referenced))
            << "the reference names a removed object";
        EXPECT_EQ(host().References(motion, AttrChildren), children) << "the children";
        EXPECT_TRUE(host().Exists(oldSync)) << "the old synchronization settings";
        EXPECT_EQ(host().Objects(), before) << "a new object is left";
        ExpectClean();
      }
    }
  }
  EXPECT_EQ(cases, 2 * (13u + 13u + 11u));
}

// When the host refuses even the write that gives the motion object its list
// back, the old synchronization settings, kept out of the list, no longer name
// the motion object as their parent: the two stay a pair, and the list names
// no removed new object.
TEST_F(TablesApply, SynchronizationSettingsListThatCannotBeWrittenBackLeavesNoHalfLink) {
  const GUID motion = Motion(MotionClass_178A75BF);
  const GUID oldSync = At(motion, AttrSettingsRef13);
  host().SetLabel(oldSync, "OldSync");
  std::vector<GUID> children = host().References(motion, AttrChildren);
  const std::vector<GUID> before = host().Objects();
  // The motion object's commit fails, and so does the list's second write on it.
  host().Inject(sim::Fault::On("IquvObject::SetReferenceArray").Object("Motion").Skip(1).Hr(kDenied));
  EXPECT_EQ(
      PreambleRaises(motion, sim::Fault::On("IquvObject::Commit").Skip(2).Hr(kDenied), "IquvObject::Commit"),
      "Motion");
  EXPECT_EQ(host().FaultsFired(), 2u);

  children.pop_back();  // the old object's entry could not be put back
  EXPECT_EQ(host().References(motion, AttrChildren), children);
  EXPECT_EQ(host().Label(At(motion, AttrSettingsRef13)), "OldSync");
  EXPECT_TRUE(host().Exists(oldSync));
  EXPECT_EQ(host().References(oldSync, AttrParents), std::vector<GUID>{});
  EXPECT_EQ(host().Objects(), before);
}

// The old synchronization settings go once the new ones are committed; when
// the host refuses their removal, they stay, and let go of the motion object
// as their parent, as the motion object's list let go of them.
TEST_F(TablesApply, SynchronizationSettingsWhoseRemovalIsRefusedStayUnlinked) {
  const GUID motion = Motion(MotionClass_178A75BF);
  const GUID oldSync = At(motion, AttrSettingsRef13);
  std::vector<GUID> children = host().References(motion, AttrChildren);
  host().Inject(sim::Fault::On("IquvConfiguration::RemoveObject").Hr(kDenied));
  AddSynchronizationSettings(host().Object(motion), AttrSettingsRef13, 2);
  EXPECT_TRUE(host().FaultFired());

  const GUID fresh = At(motion, AttrSettingsRef13);
  EXPECT_NE(fresh, oldSync);
  children.back() = fresh;
  EXPECT_EQ(host().References(motion, AttrChildren), children);
  EXPECT_TRUE(host().Exists(oldSync));
  EXPECT_EQ(host().References(oldSync, AttrParents), std::vector<GUID>{});
}

// ---------------------------------------------------------------- RescaleElementValues

class TablesRescale : public TablesApply {
 protected:
  // Layout A: A = AttrSettingsRef15 (SubObjectBlock81), B = AttrSettingsRef14 (SubObjectBlock31).
  void SetUp() override {
    // The base SetUp resets the store, so each call builds a new motion object and fills the
    // members with new GUIDs. The tests call this again between cases for that reason.
    TablesApply::SetUp();
    motion_ = Motion(MotionClass_178A75BF, false);
    for (size_t i = 0; i < 4; ++i) {
      element_[i] = ElementAt(motion_, AttrSettingsRef15, i);
      host().SetLabel(element_[i], "A" + std::to_string(i));
      host().Set(element_[i], 0x68C000D4, 100.0);
      // 0x68C000D7 is the reference value that 0x68C000D4 is compared with. Tests make the two
      // differ on the elements they want rescaled; an element where they are equal ends up with
      // 10.
      host().Set(element_[i], 0x68C000D7, 100.0);  // equal: no rescale
    }
    source_ = ElementAt(motion_, AttrSettingsRef14, 0);
  }
  void Run(uint32_t n) {
    host().ClearLog();
    RescaleElementValues(host().Object(motion_), n, AttrSettingsRef15, AttrSettingsRef14);
  }
  size_t FactorReads() const {
    // A read of the factor begins with the motion object's reference to B, so counting those calls
    // counts the factor reads.
    size_t reads = 0;
    for (const sim::Call& call : host_->Log())
      if (call.Name() == "IquvObject::GetReference" && call.attribute == AttrSettingsRef14) ++reads;
    return reads;
  }
  // These three values are written for an element whether or not its 0x68C000D4 was rescaled.
  void ExpectFixedValues(size_t i) {
    EXPECT_EQ(F64(element_[i], 0x68C000D5), 0.0) << i;
    EXPECT_EQ(F64(element_[i], 0x68C000D6), 2500.0) << i;
    EXPECT_EQ(F64(element_[i], 0x68C000D7), 10.0) << i;
  }
  GUID motion_{}, source_{};
  GUID element_[4]{};
};

// The expected numbers follow value * factor / 16 + 0.5, truncated and then held within 1 to 2500.
// With source 9 the factor is 10, and 100 gives 62.5 + 0.5 = 63. Value 7 with factor 1 gives
// 0.9375, which truncates to 0 and is raised to 1. Where value and reference are equal the result
// is 10, without any calculation.
TEST_F(TablesRescale, WorkedNumbers) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    double source;  // AttrElementValue10 of B's element 0; the factor is source + 1
    double value, reference, expected;
  };
  const Case cases[] = {
      {0, 160, -1, 10},
      {0, 8, -1, 1},
      {0, 7, -1, 1},
      {0, 24, -1, 2},
      {0, 2500, -1, 156},
      {0, 39991, -1, 2499},
      {0, 39992, -1, 2500},
      {0, 50000, -1, 2500},
      {9, 100, -1, 63},
      {9, 100, 100, 10},
      {0, 0, 0, 10},
      {0, 0, 5, 1},
      // Sums without a truncation in the unsigned range are held within 1 to 2500.
      {0, -1000, -1, 1},
      {0, nan, -1, 1},
      {0, 1e300, -1, 2500},
      {0, inf, -1, 2500},
      {-3, 100, -1, 1},
      {0, -inf, -1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("source " + std::to_string(c.source) + " value " + std::to_string(c.value) + " reference " +
                 std::to_string(c.reference));
    // Reset discards the store together with its report, so the previous case has to be checked
    // before that; TearDown sees only the last one.
    ExpectClean();
    Reset();
    SetUp();
    host().Set(source_, 0x68C00010, c.source);
    host().Set(element_[0], 0x68C000D4, c.value);
    host().Set(element_[0], 0x68C000D7, c.reference);
    Run(1);
    EXPECT_EQ(F64(element_[0], 0x68C000D4), c.expected);
    ExpectFixedValues(0);
    // The factor is not fetched for an element that needs no rescale. NaN differs from its
    // reference too, so that case does read it.
    EXPECT_EQ(FactorReads(), c.value == c.reference ? 0u : 1u);
    EXPECT_EQ(F64(element_[1], 0x68C000D7), 100.0) << "only the elements asked for";
  }
}

// The factor is read when the first element needs it, and again only while it is 0.
TEST_F(TablesRescale, FactorReadOnceUnlessItIsZero) {
  struct Case {
    double source;
    size_t rescaled;  // elements 0 .. rescaled-1 differ from their reference value
    size_t reads;
  };
  // Source -1 makes the factor 0, which is indistinguishable from not having been read, so four
  // rescaled elements cost four reads. Source 0 gives factor 1 and a single read for all four.
  const Case cases[] = {{0, 0, 0}, {0, 4, 1}, {9, 2, 1}, {-1, 4, 4}, {-1, 1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE("source " + std::to_string(c.source) + ", " + std::to_string(c.rescaled) + " rescaled");
    ExpectClean();
    Reset();
    SetUp();
    host().Set(source_, 0x68C00010, c.source);
    for (size_t i = 0; i < 4; ++i) {
      host().Set(element_[i], 0x68C000D4, 160.0);
      host().Set(element_[i], 0x68C000D7, i < c.rescaled ? 0.0 : 160.0);
    }
    Run(4);
    EXPECT_EQ(FactorReads(), c.reads);
    for (size_t i = 0; i < 4; ++i) {
      // With factor 0 the sum is 0.5, which truncates to 0 and is raised to 1. Otherwise 160 / 16
      // is 10, times the factor: source 9 gives 100. Elements that are not rescaled end at 10.
      EXPECT_EQ(F64(element_[i], 0x68C000D4),
                i < c.rescaled ? (c.source == -1 ? 1.0 : (c.source + 1) * 10.0) : 10.0)
          << i;
      ExpectFixedValues(i);
    }
  }
}

TEST_F(TablesRescale, NothingForNoElementsOrNoSettingsObject) {
  Run(0);
  EXPECT_EQ(host().CallCount(), host().CallCount());
  EXPECT_TRUE(host().Log().empty());
  host().Set(motion_, AttrSettingsRef15, GUID{});
  Run(4);
  // With no settings object at A the run stops after a single host call, and the three fixed
  // values are not attempted for any of the four elements.
  EXPECT_EQ(host().Log().size(), 1u);
  EXPECT_EQ(host().CountCalls(kSetFromText), 0u);
}

TEST_F(TablesRescale, MissingFactorCountsAsOne) {
  enum class Missing { SettingsObject, Element, Value };
  const struct {
    const char* what;
    Missing missing;
  } cases[] = {{"no settings object at B", Missing::SettingsObject},
               {"no element at B", Missing::Element},
               // A failed read, even one that wrote its out-parameter first, gives no value.
               {"the value at B cannot be read", Missing::Value}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ExpectClean();
    Reset();
    SetUp();
    switch (c.missing) {
      case Missing::SettingsObject:
        host().Set(motion_, AttrSettingsRef14, GUID{});
        break;
      case Missing::Element:
        host().Set(At(motion_, AttrSettingsRef14), AttrElements, std::vector<GUID>{});
        break;
      case Missing::Value:
        host().Set(source_, AttrElementValue10, 9.0);
        host().Inject(sim::Fault::On("IquvObject::GetF64").Attribute(AttrElementValue10).Writing());
        break;
    }
    host().Set(element_[0], 0x68C000D4, 160.0);
    host().Set(element_[0], 0x68C000D7, 0.0);
    Run(4);
    EXPECT_EQ(F64(element_[0], 0x68C000D4), 10.0);
    for (size_t i = 0; i < 4; ++i) ExpectFixedValues(i);
  }
}

// Only the elements present are processed; an empty entry is passed over for
// its reads and write, and its three paths are tried and fail on their own.
TEST_F(TablesRescale, ElementsPresentOnly) {
  // Asks for eight elements where four exist: 4 times 3 fixed values make the 12 writes, so the
  // missing ones cause no attempt.
  Run(8);
  EXPECT_EQ(host().CountCalls(kSetFromText), 12u);
  for (size_t i = 0; i < 4; ++i) ExpectFixedValues(i);

  ExpectClean();
  Reset();
  SetUp();
  const GUID settings = At(motion_, AttrSettingsRef15);
  host().Set(settings, AttrElements, std::vector<GUID>{element_[0], GUID{}, element_[2], element_[3]});
  // Makes one element behind the gap need a rescale, which shows that the gap does not stop the
  // loop and accounts for the single factor read.
  host().Set(element_[2], 0x68C000D7, 0.0);
  Run(4);
  EXPECT_EQ(host().CountCalls("IquvObject::GetF64"), 6u + 1u);  // three elements, and the factor
  // Three elements with three values each. The paths through the gap fail before they reach the
  // write, so they do not appear in this count.
  EXPECT_EQ(host().CountCalls(kSetFromText), 9u);
  EXPECT_EQ(F64(element_[2], 0x68C000D4), 6.0);  // 100 / 16 + 0.5, truncated
}

// An element whose values cannot be read keeps its value; it does not take
// the previous element's.
TEST_F(TablesRescale, UnreadableElementKeepsItsValue) {
  for (uint32_t attribute : {0x68C000D4u, 0x68C000D7u}) {
    SCOPED_TRACE(attribute);
    ExpectClean();
    Reset();
    SetUp();
    host().Set(element_[0], 0x68C000D4, 160.0);
    host().Set(element_[0], 0x68C000D7, 0.0);
    // The numbers tell the outcomes apart: read properly, 800 would become 50; with element 0's
    // 160 carried over it would become 10; left alone it stays 800.
    host().Set(element_[1], 0x68C000D4, 800.0);
    host().Set(element_[1], 0x68C000D7, 0.0);
    host().Inject(sim::Fault::On("IquvObject::GetF64").Object("A1").Attribute(attribute));
    Run(4);
    EXPECT_TRUE(host().FaultFired());
    EXPECT_EQ(F64(element_[0], 0x68C000D4), 10.0);
    EXPECT_EQ(F64(element_[1], 0x68C000D4), 800.0);
    EXPECT_EQ(F64(element_[2], 0x68C000D4), 10.0);
    // The failed read costs element 1 its rescale only; its fixed values are still written.
    for (size_t i = 0; i < 4; ++i) ExpectFixedValues(i);
  }
}

// ---------------------------------------------------------------- failures over a whole table

// Call n failed, for every call of the preamble and a spread of the rows,
// with the failing call leaving its out-parameters alone and with it writing
// them first: a failed row is dropped quietly, a failed preamble call reaches
// the caller as a CquvException, and nothing leaks either way.
TEST_F(TablesApply, FaultSweepOverAFullTable) {
  Reset();
  Motion(MotionClass_178A75BF);
  const uint64_t start = host().CallCount();
  ApplyVersion5Defaults_178A75BF(host().Object(host().Objects(MotionClass_178A75BF).front()));
  const uint64_t total = host().CallCount() - start;
  ASSERT_GT(total, 1483u);

  size_t raised = 0, quiet = 0;
  uint64_t points = 0;
  // Runs the table with call n failing; false once a check failed fatally.
  const auto runFailing = [&](uint64_t n, bool writing) {
    SCOPED_TRACE(testing::SweepPoint(n, writing));
    Reset();
    const GUID motion = Motion(MotionClass_178A75BF);
    const std::vector<GUID> before = host().Objects();
    host().Inject(sim::Fault::Nth(n).Writing(writing));
    bool threw = false;
    try {
      ApplyVersion5Defaults_178A75BF(host().Object(motion));
    } catch (const CquvException& e) {
      threw = true;
      EXPECT_EQ(Hr(e.hr), Hr(E_FAIL));
      EXPECT_EQ(host().CountCalls(kSetFromText), 0u);
      // The preamble raised: none of the objects it made is left.
      for (const GUID& id : host().Objects())
        EXPECT_FALSE(std::find(before.begin(), before.end(), id) == before.end()) << host().Label(id);
    }
    if (!writing) (threw ? raised : quiet)++;
    if (n > total) {
      EXPECT_FALSE(host().FaultFired());
    }
    // Without an exception every row was tried; at most one lost its value.
    if (!threw) {
      EXPECT_GE(host().CountCalls(kSetFromText), 1482u);
    }
    ExpectClean();
    return !HasFatalFailure();
  };
  for (uint64_t n = 1; n <= total + 1; n += n < 120 ? 1 : 97) {
    if (!runFailing(n, false) || !runFailing(n, true)) break;
    if (n <= total) ++points;
  }
  testing::PrintSweep(points, true);
  EXPECT_GT(raised, 10u);
  EXPECT_GT(quiet, 10u);
}

// ---------------------------------------------------------------- cleared tables

struct ClearedCase {
  const char* name;
  const GUID* cls;
  void (*apply)(IquvObject*);
  // The last of these names a settings object that this class's table must leave alone; the other
  // three are ones it writes to.
  uint32_t sub31, sub81, frs, untouched;
  uint32_t root52;
};

void PrintTo(const ClearedCase& c, std::ostream* out) { *out << c.name; }

class TablesCleared : public TablesApply, public ::testing::WithParamInterface<ClearedCase> {};

// Seeds nonzero values before the run to tell "written as 0" from "not written": the 7 must be
// overwritten with 0, while both 9s and the 4.0 must survive.
TEST_P(TablesCleared, WritesItsValuesAndNothingElse) {
  const ClearedCase& c = GetParam();
  const GUID motion = Motion(*c.cls, false);
  host().Set(motion, 0x58C00055, 9u);                             // not a root leaf
  host().Set(ElementAt(motion, c.frs, 2), 0x58C00193, 7u);        // an old value
  host().Set(ElementAt(motion, c.untouched, 0), 0x58C00050, 9u);  // not this layout's
  host().Set(ElementAt(motion, c.sub31, 0), 0x68C00010, 4.0);     // not a leaf of the list
  host().ClearLog();

  c.apply(host().Object(motion));

  EXPECT_EQ(host().CountCalls(kSetFromText), 1413u);
  EXPECT_EQ(FailedCalls(kSetFromText), 0u);
  // There is no preamble here, so no commit either: the values are set on the objects and
  // committing them is left to the caller. The sum is 0 only if both counts are.
  EXPECT_EQ(host().CountCalls("IquvObject::Commit") + host().CountCalls("IquvConfiguration::Commit"), 0u);
  EXPECT_EQ(U32(motion, 0x58C00052), c.root52);
  EXPECT_EQ(U32(motion, 0x58C00051), 5u);
  EXPECT_EQ(U32(motion, 0x58C00055), 9u);
  EXPECT_EQ(U32(ElementAt(motion, c.untouched, 0), 0x58C00050), 9u);
  EXPECT_EQ(F64(ElementAt(motion, c.sub31, 0), 0x68C00010), 4.0);
  for (uint32_t e = 0; e < 4; ++e) {
    SCOPED_TRACE("element " + std::to_string(e));
    EXPECT_EQ(U32(ElementAt(motion, c.sub31, e), 0x58C00052), 2u);
    EXPECT_EQ(F64(ElementAt(motion, c.sub31, e), 0x68C00057), 10.0);
    EXPECT_EQ(U32(ElementAt(motion, c.sub81, e), 0x58C00134), 2u);
    EXPECT_EQ(F64(ElementAt(motion, c.sub81, e), 0x68C0011E), 1000.0);
    EXPECT_EQ(U32(ElementAt(motion, c.frs, e), 0x58C00193), 0u);
  }
}

// Rows that cannot be walked set nothing; the others are applied; nothing is
// raised or reported.
TEST_P(TablesCleared, MissingObjectsAndFailingRowsAreQuiet) {
  const ClearedCase& c = GetParam();
  {
    const GUID motion = Motion(*c.cls, false);
    host().Set(motion, c.sub81, GUID{});
    const GUID sub31 = At(motion, c.sub31);
    const std::vector<GUID> elements = host().References(sub31, AttrElements);
    // Shortens the list to two elements. The other two objects still exist but can no longer be
    // reached through the settings object.
    host().Set(sub31, AttrElements, std::vector<GUID>(elements.begin(), elements.begin() + 2));
    host().ClearLog();
    c.apply(host().Object(motion));
    // The missing settings object costs 81 rows for each of four elements, and the short list
    // costs 31 rows for each of two: 1413 - 324 - 62 = 1027 writes remain.
    EXPECT_EQ(host().CountCalls(kSetFromText), 1413u - 4 * 81 - 2 * 31);
    EXPECT_EQ(U32(ElementAt(motion, c.sub31, 1), 0x58C00052), 2u);
    // Read through the GUID saved earlier, since the element is off the list; the 0 shows that no
    // row reached it.
    EXPECT_EQ(U32(elements[2], 0x58C00052), 0u);
    EXPECT_EQ(U32(ElementAt(motion, c.frs, 3), 0x58C0004E), 0u);
    ExpectClean();
  }
  const struct {
    const char* method;
    // Write attempts, whether they succeed or not. When the write itself fails, all 1413 are still
    // tried. When the walk fails, just the 69 rows on the motion object remain, as they need no
    // walk.
    size_t sets;
  } faults[] = {
      {kSetFromText, 1413}, {"IquvObject::GetReference", 69}, {"IquvObject::GetReferenceArray", 69}};
  for (const auto& f : faults) {
    SCOPED_TRACE(f.method);
    Reset();
    const GUID motion = Motion(*c.cls, false);
    host().Inject(sim::Fault::On(f.method).Always());
    c.apply(host().Object(motion));  // raises nothing
    EXPECT_EQ(host().CountCalls(kSetFromText), f.sets);
    // Each of the 1344 rows below the root looks up its settings object afresh, and a failure in
    // one row does not keep the next from trying.
    EXPECT_EQ(host().CountCalls("IquvObject::GetReference"), 1413u - 69u);
    ExpectClean();
  }
}

// The same blocks sit under different references in each class, and the last number, 0x58C00052 on
// the motion object, differs between the three tables, so a mix-up of tables would show there.
INSTANTIATE_TEST_SUITE_P(
    ThreeClasses, TablesCleared,
    ::testing::Values(
        ClearedCase{"6A50E97E", &MotionClass_6A50E97E, ApplyVersion5Defaults_6A50E97E, AttrSettingsRef13,
                    AttrSettingsRef14, AttrSettingsRef16, AttrSettingsRef15, 1},
        ClearedCase{"D2CBE151", &MotionClass_D2CBE151, ApplyVersion5Defaults_D2CBE151, AttrSettingsRef13,
                    AttrSettingsRef14, AttrSettingsRef16, AttrSettingsRef17, 2},
        ClearedCase{"E4FB42BC", &MotionClass_E4FB42BC, ApplyVersion5Defaults_E4FB42BC, AttrSettingsRef14,
                    AttrSettingsRef15, AttrSettingsRef17, AttrSettingsRef16, 3}),
    [](const ::testing::TestParamInfo<ClearedCase>& info) { return info.param.name; });

}  // namespace
}  // namespace vestoq
