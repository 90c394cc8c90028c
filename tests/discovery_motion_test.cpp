// Motion objects: the link tree of each motion class, how the walk stops, and
// the legacy board removal.
#include <gtest/gtest.h>

#include <string>

#include "discovery/board_objects.h"
#include "discovery/motion_objects.h"
#include "store/interface_ptr.h"
#include "tests/discovery_support.h"

namespace vestoq {
namespace {

using namespace testing_support;

// Checks how a motion object's settings objects and their elements are hung under it, and how
// marked legacy boards are taken out. Some tests create a bare motion object and walk it through
// LinkTree; others plug a board and let Discover create and link the motion object. Both kinds
// then read the parent and child arrays back from the simulated host, whose call log also shows
// which attributes were read. The last two tests call RemoveLegacyBoards directly and check which
// boards survive.
class MotionTreeTest : public ScanTest {
 protected:
  // Returns LinkObjectTree's own result, which the tests expect to be 1 for a tree linked whole
  // and 0 when the walk stops early or the class is not a motion class.
  int LinkTree(const GUID& motion) { return LinkObjectTree(ObjectPtr(host().Object(motion))); }

  // Calls of `method` on the object with that attribute.
  size_t CallsOn(const std::string& method, const GUID& object, uint32_t attribute) {
    // The count covers the log since it was last cleared, so a test that expects zero calls has to
    // clear the log before the step it measures.
    size_t n = 0;
    for (const sim::Call& call : host().Log()) {
      if (call.Name() == method && call.object == object && call.hasAttribute && call.attribute == attribute)
        ++n;
    }
    return n;
  }
};

// Written out per class: the settings references in link order, "-" where the
// elements are not linked.
struct TreeCase {
  const GUID* motionClass;
  // The flag is true where the elements of that settings object must become its children.
  std::vector<std::pair<uint32_t, bool>> links;
};

std::vector<TreeCase> TreeCases() {
  // Each low byte is joined to the common base, so 0x14 becomes 0x20C00014. Passing 0 as the
  // exception matches no listed byte, which leaves the elements linked for the whole row.
  auto refs = [](std::initializer_list<uint32_t> low, uint32_t withoutElements) {
    std::vector<std::pair<uint32_t, bool>> links;
    for (uint32_t r : low) links.push_back({0x20C00000u | r, r != withoutElements});
    return links;
  };
  // The order within a row matters because it is compared with the child array as a whole: two
  // classes take 0x13 last, and MotionClass_DC0987F5 leaves out 0x18.
  return {
      {&MotionClass_178A75BF, refs({0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1A, 0x1B, 0x1C, 0x13}, 0x13)},
      {&MotionClass_DC0987F5, refs({0x13, 0x14, 0x15, 0x16, 0x17, 0x19, 0x1A, 0x1B, 0x1C}, 0x1C)},
      {&MotionClass_2CDE2B24, refs({0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1A, 0x1B, 0x1C}, 0x1C)},
      {&MotionClass_FE7FC4BB, refs({0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1A, 0x1B, 0x1C}, 0x1C)},
      {&MotionClass_3C6D2099, refs({0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1A, 0x1B, 0x1C}, 0)},
      {&MotionClass_D2CBE151, refs({0x13, 0x14, 0x15, 0x16, 0x17}, 0)},
      {&MotionClass_6A50E97E, refs({0x13, 0x14, 0x15, 0x16, 0x17}, 0)},
      {&MotionClass_E4FB42BC, refs({0x14, 0x15, 0x16, 0x17, 0x13}, 0)},
  };
}

TEST_F(MotionTreeTest, EachMotionClassLinksItsSettingsObjectsAndElements) {
  for (const TreeCase& c : TreeCases()) {
    SCOPED_TRACE(sim::GuidText(*c.motionClass));
    MakeHost();
    const GUID motion = host().Create(*c.motionClass);
    host().ClearLog();
    ASSERT_EQ(LinkTree(motion), 1);

    // Collected in link order, so the one comparison after the inner loop catches a missing,
    // extra, repeated or misplaced settings object.
    std::vector<GUID> expectedChildren;
    for (const auto& [reference, withElements] : c.links) {
      const GUID settings = host().Reference(motion, reference);
      expectedChildren.push_back(settings);
      EXPECT_EQ(host().References(settings, AttrParents), std::vector<GUID>{motion});
      const std::vector<GUID> elements = host().References(settings, AttrElements);
      if (withElements) {
        EXPECT_EQ(host().References(settings, AttrChildren), elements) << std::hex << reference;
        for (const GUID& element : elements)
          EXPECT_EQ(host().References(element, AttrParents), std::vector<GUID>{settings});
      } else {
        // An entry without elements must be passed over before its count is read; a count of 0
        // read there would otherwise look like a failure and end the walk.
        EXPECT_TRUE(host().References(settings, AttrChildren).empty()) << std::hex << reference;
        EXPECT_EQ(CallsOn("IquvObject::GetU32", settings, AttrElementCount), 0u);
      }
      EXPECT_FALSE(host().HasPending(settings));
    }
    EXPECT_EQ(host().References(motion, AttrChildren), expectedChildren);
    // The left-out reference must not even be read, since an unset one would stop the walk.
    if (*c.motionClass == MotionClass_DC0987F5) {
      EXPECT_EQ(CallsOn("IquvObject::GetReference", motion, AttrSettingsRef18), 0u);
    }
  }
}

TEST_F(MotionTreeTest, EveryBoardCodeHangsItsMotionTreeUnderTheBoard) {
  // One code per motion class that a code chooses.
  for (uint32_t code : {3u, 4u, 5u, 25u, 27u, 34u}) {
    SCOPED_TRACE(code);
    Fresh();
    PlugBoard(1, code, 1);
    ASSERT_TRUE(Discover());
    const GUID board = BoardObjects(host()).at(0);
    const GUID motion = host().Reference(board, AttrMotionObject);
    EXPECT_EQ(host().ClassOf(motion), *MotionClassForBoardType(code));
    // The expected number of children comes from the table row for the created class, so the null
    // check has to stop the test before the row is used.
    const SettingsLinkRow* row = FindSettingsLinkRow(host().ClassOf(motion));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(host().References(motion, AttrChildren).size(), row->count);
    EXPECT_EQ(host().References(motion, AttrParents), std::vector<GUID>{board});
    EXPECT_EQ(Join(LinkProblems(host())), "");
  }
}

TEST_F(MotionTreeTest, WalkStopsAtASettingsObjectItCannotLink) {
  struct Case {
    const char* what;
    uint32_t elementCount;  // written into the settings object at 0x15
    bool unsetReference;
  };
  const Case cases[] = {
      {"count 0", 0, false}, {"count above the elements", 5, false}, {"unset reference", 4, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MakeHost();
    const GUID motion = host().Create(MotionClass_D2CBE151);  // 13 14 15 16 17
    // The settings objects are looked up before anything is changed, because the one at 0x15 can
    // no longer be reached through the motion object once its reference is cleared.
    const GUID at14 = host().Reference(motion, AttrSettingsRef14);
    const GUID at15 = host().Reference(motion, AttrSettingsRef15);
    const GUID at16 = host().Reference(motion, AttrSettingsRef16);
    // The two kinds of damage exclude each other: in the unset case the count of 4 in the table is
    // never written.
    if (c.unsetReference) {
      host().Set(motion, AttrSettingsRef15, GUID{});
    } else {
      host().Set(at15, AttrElementCount, c.elementCount);
    }
    EXPECT_EQ(LinkTree(motion), 0);
    EXPECT_FALSE(host().References(at14, AttrChildren).empty());  // before it: linked
    EXPECT_TRUE(host().References(at16, AttrParents).empty());    // after it: untouched
    if (!c.unsetReference) {
      // A count of 5 must be refused before the first element is linked, so no partial child list
      // is left behind.
      EXPECT_TRUE(host().References(at15, AttrChildren).empty());
    }
  }

  // A class outside the motion classes links nothing.
  const GUID board = host().Create(BoardClass_AB745077);
  EXPECT_EQ(LinkTree(board), 0);
  EXPECT_TRUE(host().References(board, AttrChildren).empty());
}

TEST_F(MotionTreeTest, CreationGoesOnWhenTheTreeIsNotLinkedWhole) {
  PlugBoard(1, 3, 1);
  // The settings object at 0x16 of the new motion object reads a count of 0.
  host().Inject(sim::Fault::On("IquvObject::GetU32").Attribute(AttrElementCount).Skip(2).Empty());
  ASSERT_TRUE(Discover());
  const GUID board = BoardObjects(host()).at(0);
  const GUID motion = host().Reference(board, AttrMotionObject);
  EXPECT_EQ(host().References(motion, AttrParents), std::vector<GUID>{board});
  EXPECT_EQ(host().U32(motion, AttrPluginMark), 1u);
  EXPECT_FALSE(host().HasPending(motion));
  // The object at 0x16 is included although its count failed: a settings object is hung under the
  // motion object before its elements are looked at.
  EXPECT_EQ(host().References(motion, AttrChildren).size(), 3u);  // 14, 15, 16: the walk ended there
  EXPECT_NE(CountOf(host().References(board, AttrChildren), host().Reference(board, AttrBoardSubObject)), 0u);
}

TEST_F(MotionTreeTest, FailedMotionReferenceRevertsTheConfiguration) {
  PlugBoard(1, 3, 1);
  // The first write of the motion reference goes through and the second fails. The board object
  // was stored earlier and survives, while the reference and the new motion object are both
  // undone.
  host().Inject(sim::Fault::On("IquvObject::SetReference").Attribute(AttrMotionObject).Skip(1));
  EXPECT_FALSE(Discover());
  const GUID board = BoardObjects(host()).at(0);
  EXPECT_EQ(host().Reference(board, AttrMotionObject), GUID{});
  EXPECT_TRUE(MotionObjects(host()).empty());
  const GUID sub = host().Reference(board, AttrBoardSubObject);
  EXPECT_EQ(host().U32(sub, AttrPluginMark), 0u);
}

// ---- Legacy board removal.

TEST_F(MotionTreeTest, LegacyBoardsAreRemovedWhenMarked) {
  struct Board {
    const GUID* boardClass;
    uint32_t mark;
    bool withMotion;
    bool removed;
  };
  const Board boards[] = {
      {&BoardClass_195CABDE, 1, true, true},  {&BoardClass_E181619B, 1, false, true},
      {&BoardClass_AF4010A2, 1, true, true},  {&BoardClass_62B4BAE1, 0, true, false},
      {&BoardClass_AB745077, 1, true, false},  // not a legacy class
  };
  std::vector<GUID> ids, motions;
  for (const Board& b : boards) {
    const GUID id = host().Create(*b.boardClass);
    host().Set(id, AttrPluginMark, b.mark);
    // A board without a motion object still adds an empty id, which keeps both lists at the same
    // index as the table of boards.
    GUID motion{};
    if (b.withMotion) {
      motion = host().Create(MotionClass_178A75BF);
      // The link is written on both sides, as a scan would leave it, so the final link check can
      // find a side that the removal forgot.
      host().Set(id, AttrMotionObject, motion);
      host().Set(id, AttrChildren, std::vector<GUID>{motion});
      host().Set(motion, AttrParents, std::vector<GUID>{id});
    }
    ids.push_back(id);
    motions.push_back(motion);
  }
  EXPECT_EQ(RemoveLegacyBoards(Config()), TRUE);
  for (size_t i = 0; i < ids.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(host().Exists(ids[i]), !boards[i].removed);
    if (boards[i].withMotion) {
      // The motion object outlives its board in each case; it loses its parent exactly when the
      // board is removed.
      EXPECT_TRUE(host().Exists(motions[i]));
      EXPECT_EQ(host().References(motions[i], AttrParents).empty(), boards[i].removed);
    }
  }
  EXPECT_EQ(Join(LinkProblems(host())), "");
}

TEST_F(MotionTreeTest, LegacyRemovalStopsAtAStoreFailure) {
  // One marked board object of each legacy class, in table order.
  std::vector<GUID> ids;
  for (const GUID* legacy : LegacyBoardClassTable) {
    ids.push_back(host().Create(*legacy));
    host().Set(ids.back(), AttrPluginMark, 1u);
  }
  // The sixth class's removal fails.
  host().Inject(sim::Fault::On("IquvObject::Commit").Object(host().Label(ids[5])));
  EXPECT_EQ(RemoveLegacyBoards(Config()), FALSE);
  // Removals done before the failure stand, and the classes after it are not visited: with the
  // failure at index 5, boards 0 to 4 are gone and the rest remain.
  for (size_t i = 0; i < ids.size(); ++i) EXPECT_EQ(host().Exists(ids[i]), i >= 5) << i;

  MakeHost();
  EXPECT_EQ(RemoveLegacyBoards(Config()), TRUE);  // nothing to remove
  // A class without objects is no failure, and the walk still makes one enumeration for each
  // legacy class.
  EXPECT_EQ(host().CountCalls("IquvConfiguration::EnumObjects"), LegacyBoardClassCount);
}

}  // namespace
}  // namespace vestoq
