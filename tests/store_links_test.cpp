// Two-way links, element links, whole reference arrays and tree removal.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "store/cquv_exception.h"
#include "store/object_links.h"
#include "store/schema_ids.h"
#include "tests/store_test_support.h"

namespace vestoq {
namespace {

using testing::Hr;
using testing::StoreTest;

// Stops at the first match, so an entry listed twice looks the same as one listed once.
bool Lists(sim::Host& host, const GUID& object, uint32_t attribute, const GUID& entry) {
  for (const GUID& id : host.References(object, attribute)) {
    if (id == entry) return true;
  }
  return false;
}

// The labels of the objects that the calls of `method` were made on, in order.
std::vector<std::string> Targets(sim::Host& host, const std::string& method) {
  // Labels are collected in log order and cover everything since the last ClearLog, so tests clear
  // the log right before the operation they look at.
  std::vector<std::string> targets;
  for (const sim::Call& call : host.Log()) {
    if (call.Name() == method) targets.push_back(call.target);
  }
  return targets;
}

// Every link among the objects still in the configuration is a pair: a child
// listed by a parent lists the parent, and the other way round.
std::string UnpairedLinks(sim::Host& host) {
  // One line for each missing half, which lets a caller count newlines to count broken links.
  // Removed objects are skipped because their entries can stay behind in the arrays of others. An
  // empty result means that every link is paired.
  std::string report;
  for (const GUID& id : host.Objects()) {
    for (const GUID& child : host.References(id, AttrChildren)) {
      if (host.Exists(child) && !Lists(host, child, AttrParents, id)) {
        report += host.Label(id) + " -> " + host.Label(child) + " has no parent entry\n";
      }
    }
    for (const GUID& parent : host.References(id, AttrParents)) {
      if (host.Exists(parent) && !Lists(host, parent, AttrChildren, id)) {
        report += host.Label(parent) + " -> " + host.Label(id) + " has no child entry\n";
      }
    }
  }
  return report;
}

class LinkTest : public StoreTest {};

TEST_F(LinkTest, LinkMakesBothEntriesAndCommitsParentThenChildOnlyWhenAsked) {
  const GUID parent = host().Create(MotionClass_178A75BF);
  const GUID child = host().Create(sim::kSettingsElementClass);
  host().ClearLog();
  // The first flag asks for the commits, the second for an exception instead of a returned
  // HRESULT. With both FALSE the two entries exist but stay pending.
  EXPECT_EQ(Hr(LinkParentChild(Object(parent), Object(child), FALSE, FALSE)), Hr(S_OK));
  EXPECT_TRUE(Lists(host(), parent, AttrChildren, child));
  EXPECT_TRUE(Lists(host(), child, AttrParents, parent));
  EXPECT_EQ(host().CountCalls("IquvObject::Commit"), 0u);
  EXPECT_TRUE(host().HasPending(parent) && host().HasPending(child));
  // The parent's entry first.
  const std::vector<std::string> adds = Targets(host(), "IquvObject::AddToReferenceArray");
  ASSERT_EQ(adds.size(), 2u);
  EXPECT_EQ(adds[0], host().Label(parent));

  // Cleared so that the order checks below see the unlink alone and not the adds before it.
  host().ClearLog();
  EXPECT_EQ(Hr(UnlinkParentChild(Object(parent), Object(child), TRUE, FALSE)), Hr(S_OK));
  EXPECT_FALSE(Lists(host(), parent, AttrChildren, child));
  EXPECT_FALSE(Lists(host(), child, AttrParents, parent));
  EXPECT_EQ(Targets(host(), "IquvObject::RemoveFromReferenceArray").front(), host().Label(parent));
  EXPECT_EQ(Targets(host(), "IquvObject::Commit"),
            (std::vector<std::string>{host().Label(parent), host().Label(child)}));
  // The link was never committed by itself; the commits of the unlink settle the pending changes
  // on both objects.
  EXPECT_FALSE(host().HasPending(parent) || host().HasPending(child));
}

TEST_F(LinkTest, AFailureOfTheSecondHalfLeavesTheFirstAndFollowsRethrow) {
  const HRESULT failure = static_cast<HRESULT>(0x80042222);
  const GUID parent = host().Create(MotionClass_178A75BF);
  const GUID child = host().Create(sim::kSettingsElementClass);
  // Aimed at the child by its label, so the parent's half goes through first and the failure falls
  // between the two.
  host().Inject(sim::Fault::On("IquvObject::AddToReferenceArray").Object(host().Label(child)).Hr(failure));
  EXPECT_EQ(Hr(LinkParentChild(Object(parent), Object(child), TRUE, FALSE)), Hr(failure));
  // The first half is not rolled back: the parent lists a child that does not list it in return.
  // The commits, though asked for, are skipped, so the half link stays pending.
  EXPECT_TRUE(Lists(host(), parent, AttrChildren, child));
  EXPECT_FALSE(Lists(host(), child, AttrParents, parent));
  EXPECT_EQ(host().CountCalls("IquvObject::Commit"), 0u);

  // Now both halves succeed and the first commit fails. With the last flag TRUE the result arrives
  // as an exception that carries the method's name and its HRESULT.
  host().Inject(sim::Fault::On("IquvObject::Commit").Hr(failure));
  try {
    LinkParentChild(Object(parent), Object(child), TRUE, TRUE);
    FAIL() << "no exception";
  } catch (const CquvException& e) {
    EXPECT_STREQ(e.what(), "IquvObject::Commit");
    EXPECT_EQ(Hr(e.hr), Hr(failure));
  }
}

// The error record of a failed half is read from the object whose call failed,
// as the object the exception is raised on.
TEST_F(LinkTest, AFailedHalfReadsTheErrorRecordOfTheObjectThatFailed) {
  const HRESULT failure = static_cast<HRESULT>(0x80042223);
  struct Case {
    const char* what;
    bool unlink;
    bool childHalf;
  };
  // Both operations crossed with both halves, since each of the four calls has to name its own
  // object when it fails.
  const Case cases[] = {{"link, parent's half", false, false},
                        {"link, child's half", false, true},
                        {"unlink, parent's half", true, false},
                        {"unlink, child's half", true, true}};
  for (const Case& c : cases) {
    // The cases share one fixture, so each starts from a fresh store without the links and faults
    // of the case before.
    Reset();
    const GUID parent = host().Create(MotionClass_178A75BF);
    const GUID child = host().Create(sim::kSettingsElementClass);
    if (c.unlink) {
      // An unlink needs an existing link. It is made on the real objects before the fault is set
      // and before the proxies exist, so it neither fails nor shows up in askedOf.
      ASSERT_EQ(Hr(LinkParentChild(Object(parent), Object(child), TRUE, FALSE)), Hr(S_OK));
    }
    const char* method =
        c.unlink ? "IquvObject::RemoveFromReferenceArray" : "IquvObject::AddToReferenceArray";
    sim::ErrorRecord record;
    record.description = u"Refused by the store";
    host().Inject(sim::Fault::On(method)
                      .Object(host().Label(c.childHalf ? child : parent))
                      .Hr(failure)
                      .WithRecord(record));
    // Both proxies write to this list through a pointer, so it is declared outside their block and
    // outlives them.
    std::vector<std::string> askedOf;
    {
      // The proxies stand in for the real objects and note who is asked for the error record.
      // Their block ends before ExpectClean looks at the store.
      testing::ObjectProxy parentProxy(host().Object(parent), "parent", &askedOf);
      testing::ObjectProxy childProxy(host().Object(child), "child", &askedOf);
      try {
        if (c.unlink) {
          UnlinkParentChild(ObjectPtr(&parentProxy), ObjectPtr(&childProxy), FALSE, TRUE);
        } else {
          LinkParentChild(ObjectPtr(&parentProxy), ObjectPtr(&childProxy), FALSE, TRUE);
        }
        ADD_FAILURE() << c.what << ": no exception";
      } catch (const CquvException& e) {
        EXPECT_STREQ(e.what(), method) << c.what;
        EXPECT_EQ(Hr(e.hr), Hr(failure)) << c.what;
        EXPECT_TRUE(e.description == testing::Wide(record.description)) << c.what;
      }
      // Exactly one name: asking the other object as well, or the same one twice, would fail here.
      EXPECT_EQ(askedOf, std::vector<std::string>{c.childHalf ? "child" : "parent"}) << c.what;
      // Read after the handler, when the exception and any reference it held are gone. The proxies
      // live on the stack, so a reference left over would outlive its object.
      EXPECT_EQ(parentProxy.references(), 0u) << c.what;
      EXPECT_EQ(childProxy.references(), 0u) << c.what;
    }
    ExpectClean(c.what);
  }
}

class ElementLinkTest : public StoreTest {
 public:
  // A settings object with four elements.
  void MakeSettings() {
    // Called by the tests and not from SetUp, because a sweep has to build the objects again
    // before its runs.
    motion = host().Create(MotionClass_178A75BF);
    settings = host().Reference(motion, AttrSettingsRef14);
    elements = host().References(settings, AttrElements);
  }
  GUID motion{}, settings{};
  std::vector<GUID> elements;
};

TEST_F(ElementLinkTest, EveryElementBecomesAChildAndIsCommittedAfterTheSettingsObject) {
  MakeSettings();
  ASSERT_EQ(elements.size(), 4u);
  host().ClearLog();
  // The answer is 1 for success and 0 for failure, not an HRESULT, where 0 would be S_OK.
  EXPECT_EQ(LinkElements(Object(settings), 4), 1);
  EXPECT_EQ(host().References(settings, AttrChildren), elements);
  // Each link is committed before the next one is made, so the settings object is committed once
  // per element: settings, element 0, settings, element 1 and so on, eight commits in all.
  std::vector<std::string> commits;
  for (const GUID& e : elements) {
    EXPECT_EQ(host().References(e, AttrParents), std::vector<GUID>{settings}) << host().Label(e);
    commits.push_back(host().Label(settings));
    commits.push_back(host().Label(e));
  }
  EXPECT_EQ(Targets(host(), "IquvObject::Commit"), commits);
}

TEST_F(ElementLinkTest, ACountThatDoesNotMatchLinksNothing) {
  MakeSettings();
  struct Case {
    const char* what;
    uint32_t count;
    size_t calls;  // host calls made
  };
  // A count of 0 is refused before the store is asked. For 5 the array is read once, turns out to
  // hold four entries, and the call gives up before the first link.
  const Case cases[] = {
      {"count 0", 0, 0},
      {"fewer elements than asked", 5, 1},
  };
  for (const Case& c : cases) {
    host().ClearLog();
    EXPECT_EQ(LinkElements(Object(settings), c.count), 0) << c.what;
    EXPECT_EQ(host().Log().size(), c.calls) << c.what;
    EXPECT_TRUE(host().References(settings, AttrChildren).empty()) << c.what;
  }
  // An empty entry: nothing is linked.
  Configuration().RemoveObject(elements[2]);
  // The count is right this time, but entry 2 is empty. Entries 0 and 1 are usable and still stay
  // unlinked, so all entries have to be checked before the first link is made.
  EXPECT_EQ(LinkElements(Object(settings), 4), 0);
  EXPECT_TRUE(host().References(settings, AttrChildren).empty());
  // With 4-byte pointers, 0x40000000 entries take 2^32 bytes, which wraps to 0, so the count must
  // be refused before memory is requested.
  if (SIZE_MAX == UINT32_MAX) {
    // A count whose byte size overflows: no read at all.
    host().ClearLog();
    EXPECT_EQ(LinkElements(Object(settings), 0x40000000), 0);
    EXPECT_TRUE(host().Log().empty());
  }
}

TEST_F(ElementLinkTest, EveryFailurePointAnswersZeroAndLeavesOnlyWholeLinksButOne) {
  size_t halfLinks[2] = {0, 0};  // the failing calls leaving, then writing, their out-parameters
  int result = -1;
  const uint64_t points = testing::Sweep(
      *this, [](StoreTest& t) { static_cast<ElementLinkTest&>(t).MakeSettings(); },
      [&](StoreTest& t) {
        auto& self = static_cast<ElementLinkTest&>(t);
        result = LinkElements(self.Object(self.settings), 4);
      },
      [&](StoreTest& t, const testing::SweepRun& run) {
        EXPECT_EQ(result, run.fired ? 0 : 1) << run.n;
        // At most the one link whose second half failed is unpaired.
        const std::string unpaired = UnpairedLinks(t.host());
        if (!unpaired.empty()) ++halfLinks[run.writing ? 1 : 0];
        EXPECT_LE(std::count(unpaired.begin(), unpaired.end(), '\n'), 1) << run.n << "\n" << unpaired;
      });
  RecordProperty("failure_points", static_cast<int>(points));
  // One read, then per element two adds and two commits.
  EXPECT_EQ(points, 1u + 4u * 4u);
  EXPECT_EQ(halfLinks[0], 4u);
  EXPECT_EQ(halfLinks[1], 4u);
}

TEST_F(StoreTest, GetReferenceArrayVectorAppendsInArrayOrder) {
  const GUID motion = host().Create(MotionClass_178A75BF);
  const GUID settings = host().Reference(motion, AttrSettingsRef14);
  const std::vector<GUID> elements = host().References(settings, AttrElements);

  // An empty array: one host call, nothing appended.
  std::vector<ObjectPtr> items;
  // An item already in the vector, to show that results are appended behind it and do not replace
  // it.
  items.push_back(Object(motion));
  host().ClearLog();
  EXPECT_EQ(Hr(GetReferenceArrayVector(Object(settings), AttrChildren, items, FALSE)), Hr(S_OK));
  // The length is asked for first, and a length of 0 makes the second call, for the entries,
  // unnecessary.
  EXPECT_EQ(host().Log().size(), 1u);
  ASSERT_EQ(items.size(), 1u);

  Configuration().RemoveObject(elements[1]);
  EXPECT_EQ(Hr(GetReferenceArrayVector(Object(settings), AttrElements, items, FALSE)), Hr(S_OK));
  // One item from before plus four entries. The removed element keeps its place as a null pointer,
  // so positions in the vector still match positions in the array, shifted by one here.
  ASSERT_EQ(items.size(), 5u);
  EXPECT_EQ(host().IdOf(items[0].get()), motion);
  EXPECT_EQ(host().IdOf(items[1].get()), elements[0]);
  EXPECT_FALSE(items[2]);  // the removed element's entry
  EXPECT_EQ(host().IdOf(items[4].get()), elements[3]);
  EXPECT_EQ(host().References(elements[0]), 1);  // the vector's own reference
  items.clear();

  // The second read fails: rethrow decides, and nothing is appended.
  const HRESULT failure = static_cast<HRESULT>(0x80043333);
  // Skip(1) lets the length query pass and hits the read of the entries, so the failure comes when
  // the length is already known.
  host().Inject(sim::Fault::On("IquvObject::GetReferenceArray").Skip(1).Hr(failure));
  EXPECT_EQ(Hr(GetReferenceArrayVector(Object(settings), AttrElements, items, FALSE)), Hr(failure));
  EXPECT_TRUE(items.empty());
  host().Inject(sim::Fault::On("IquvObject::GetReferenceArray").Skip(1).Hr(failure));
  EXPECT_THROW(GetReferenceArrayVector(Object(settings), AttrElements, items, TRUE), CquvException);
}

// An object with children B and C, where B has the child D.
class TreeRemovalTest : public StoreTest {
 public:
  // The order of the links matters to the tests below: B comes before C in A's array, so B's
  // branch is removed first.
  void MakeTree() {
    a = Make("A");
    b = Make("B");
    c = Make("C");
    d = Make("D");
    Link(a, b);
    Link(a, c);
    Link(b, d);
  }
  GUID Make(const std::string& label) {
    GUID id = host().Create(sim::kSubObjectPartClass);
    host().SetLabel(id, label);
    return id;
  }
  // Writes both arrays directly in the store instead of using LinkParentChild, so these tests do
  // not depend on the link code. Each array is read, extended by one entry and set as a whole.
  // Duplicates are kept: linking the same pair twice lists the child twice.
  void Link(const GUID& parent, const GUID& child) {
    host().Set(parent, AttrChildren, [&] {
      std::vector<GUID> v = host().References(parent, AttrChildren);
      v.push_back(child);
      return v;
    }());
    host().Set(child, AttrParents, [&] {
      std::vector<GUID> v = host().References(child, AttrParents);
      v.push_back(parent);
      return v;
    }());
  }
  HRESULT Remove(const GUID& root, BOOL rethrow = FALSE) {
    return RemoveObjectTree(Configuration(), Object(root), rethrow);
  }
  GUID a{}, b{}, c{}, d{};
};

TEST_F(TreeRemovalTest, ChildrenGoDepthFirstBeforeTheirParentEachCommittedRightBefore) {
  MakeTree();
  host().ClearLog();
  EXPECT_EQ(Hr(Remove(a)), Hr(S_OK));
  std::vector<std::string> sequence;
  for (const sim::Call& call : host().Log()) {
    if (call.Name() == "IquvObject::Commit") sequence.push_back("commit " + call.target);
    // The removal is a call on the configuration, so the removed object's label is in the call's
    // value and not in its target, unlike for the commit.
    if (call.Name() == "IquvConfiguration::RemoveObject") sequence.push_back("remove " + call.value);
  }
  EXPECT_EQ(sequence, (std::vector<std::string>{"commit D", "remove D", "commit B", "remove B", "commit C",
                                                "remove C", "commit A", "remove A"}));
  for (const GUID& id : {a, b, c, d}) EXPECT_TRUE(host().IsRemoved(id)) << host().Label(id);
}

TEST_F(TreeRemovalTest, AnObjectWithoutChildrenIsCommittedAndRemoved) {
  const GUID lone = Make("Lone");
  host().ClearLog();
  EXPECT_EQ(Hr(Remove(lone)), Hr(S_OK));
  // The commit is made even though there was no child to remove and no link to undo.
  EXPECT_EQ(Targets(host(), "IquvObject::Commit"), std::vector<std::string>{"Lone"});
  EXPECT_TRUE(host().IsRemoved(lone));
}

TEST_F(TreeRemovalTest, AChildMetTwiceInOneRemovalIsRemovedOnce) {
  // D hangs under B and under C, and A lists B twice (a link made a second
  // time); a parent outside the tree does not save B.
  for (sim::RemovedObjectCalls mode : {sim::RemovedObjectCalls::Work, sim::RemovedObjectCalls::Fail}) {
    Reset();
    MakeTree();
    // C is visited after B's branch, so its entry for D leads to an object that is already gone;
    // the same holds for A's second entry for B.
    Link(c, d);
    Link(a, b);
    const GUID outside = Make("Outside");
    Link(outside, b);
    host().SetRemovedObjectCalls(mode);
    host().ClearLog();
    EXPECT_EQ(Hr(Remove(a)), Hr(S_OK));
    // The tree now has five links but four objects, and each object is removed once.
    EXPECT_EQ(host().CountCalls("IquvConfiguration::RemoveObject"), 4u);
    for (const GUID& id : {a, b, c, d}) EXPECT_TRUE(host().IsRemoved(id)) << host().Label(id);
    // The parent outside the tree is not reached from A, so it survives although its child B is
    // removed.
    EXPECT_TRUE(host().Exists(outside));
    EXPECT_EQ(host().Report(), "");
  }
}

TEST_F(TreeRemovalTest, TheFirstFailureStopsTheRemovalAndReachesTheCallerAsIs) {
  const HRESULT failure = static_cast<HRESULT>(0x80044444);
  MakeTree();
  // The first removal is D's, so skipping one call puts the fault on B, one level below the root.
  host().Inject(sim::Fault::On("IquvConfiguration::RemoveObject").Skip(1).Hr(failure));  // B's removal
  try {
    Remove(a, TRUE);
    FAIL() << "no exception";
  } catch (const CquvException& e) {
    // The exception comes up from the nested level with its method name and HRESULT unchanged.
    EXPECT_STREQ(e.what(), "IquvConfiguration::RemoveObject");
    EXPECT_EQ(Hr(e.hr), Hr(failure));
  }
  // What was removed before the failure stays removed. C and A come after B in the order, so they
  // are not reached.
  EXPECT_TRUE(host().IsRemoved(d));
  EXPECT_FALSE(host().IsRemoved(b) || host().IsRemoved(c) || host().IsRemoved(a));
}

TEST_F(TreeRemovalTest, EveryFailurePointAnswersItsHresultAndKeepsWhatWasRemoved) {
  const HRESULT failure = static_cast<HRESULT>(0x80045555);
  HRESULT result = S_OK;
  // The tree is built again before a run, and the fault moves through the host calls of the
  // removal one by one. By the count below they add up to 5 for A, 7 for B and 6 each for C and D.
  const uint64_t points = testing::Sweep(
      *this, [](StoreTest& t) { static_cast<TreeRemovalTest&>(t).MakeTree(); },
      [&](StoreTest& t) {
        result = static_cast<TreeRemovalTest&>(t).Remove(static_cast<TreeRemovalTest&>(t).a);
      },
      [&](StoreTest& t, const testing::SweepRun& run) {
        auto& self = static_cast<TreeRemovalTest&>(t);
        EXPECT_EQ(Hr(result), Hr(run.fired ? failure : S_OK)) << run.n;
        // Children go before their parents: a removed object's children are gone too.
        const GUID parentOf[][2] = {{self.a, self.b}, {self.a, self.c}, {self.b, self.d}};
        for (const auto& link : parentOf) {
          // A rule that must hold wherever the removal stopped: no object is gone while one of its
          // children is left. If the parent still exists, the child may be in either state.
          if (t.host().IsRemoved(link[0])) {
            EXPECT_TRUE(t.host().IsRemoved(link[1])) << run.n;
          }
        }
        if (!run.fired) {
          EXPECT_TRUE(t.host().IsRemoved(self.a));
        }
      },
      failure);
  RecordProperty("failure_points", static_cast<int>(points));
  // Per object: the length of its children array and, when it has any, the
  // array; the unlink from its parent (two calls); its commit, id and removal.
  // A: 2 + 3, B: 2 + 2 + 3, C and D: 2 + 1 + 3 each.
  EXPECT_EQ(points, 24u);
}

// Every host call in turn answers success and hands back nothing (no
// interface, no entries, no id): the operations neither crash nor leak.
TEST_F(TreeRemovalTest, EveryCallAnsweredEmptyIsSurvived) {
  HRESULT result = S_OK;
  const uint64_t points = testing::Sweep(
      *this, [](StoreTest& t) { static_cast<TreeRemovalTest&>(t).MakeTree(); },
      [&](StoreTest& t) {
        result = static_cast<TreeRemovalTest&>(t).Remove(static_cast<TreeRemovalTest&>(t).a);
      },
      [&](StoreTest&, const testing::SweepRun& run) {
        // Negative values are failure HRESULTs. Other success codes, such as S_FALSE, are not
        // accepted. How much of the tree is left is not checked, because an empty answer can hide
        // children from the walk.
        EXPECT_TRUE(result == S_OK || result < 0) << run.n << " " << Hr(result);
      },
      S_OK, true);
  RecordProperty("failure_points", static_cast<int>(points));
  EXPECT_GT(points, 0u);
}

TEST_F(ElementLinkTest, EveryCallAnsweredEmptyIsSurvived) {
  int result = -1;
  const uint64_t points = testing::Sweep(
      *this, [](StoreTest& t) { static_cast<ElementLinkTest&>(t).MakeSettings(); },
      [&](StoreTest& t) {
        auto& self = static_cast<ElementLinkTest&>(t);
        // Both answers are allowed: an empty read of the array has nothing to link, while an add
        // or a commit answered empty looks like success to the caller.
        result = LinkElements(self.Object(self.settings), 4);
      },
      [&](StoreTest&, const testing::SweepRun& run) { EXPECT_TRUE(result == 0 || result == 1) << run.n; },
      S_OK, true);
  RecordProperty("failure_points", static_cast<int>(points));
  // The same calls as in the failing sweep: one read and four calls for each of the four elements,
  // 1 + 16 = 17.
  EXPECT_EQ(points, 17u);
}

}  // namespace
}  // namespace vestoq
