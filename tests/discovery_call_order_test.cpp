// The order in which the scan, the board removal and the motion-object
// creation write and commit: read back from the host's call log, since the
// end state alone does not show it (a board committed before its child, or a
// removal without its first configuration commit, looks the same afterwards).
// Also what the scan makes of driver answers that write no value.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "discovery/board_objects.h"
#include "discovery/motion_objects.h"
#include "tests/discovery_support.h"

namespace vestoq {
namespace {

using namespace testing_support;

std::string AttrText(uint32_t attribute) {
  char text[16];
  std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(attribute));
  return text;
}

// One expected host call: "SetI32 board 5AC00009", "Commit config".
std::string Step(const std::string& method, const std::string& role, uint32_t attribute = 0) {
  std::string text = method + " " + role;
  if (attribute != 0) text += " " + AttrText(attribute);
  return text;
}

std::string Lines(const std::vector<std::string>& steps) {
  std::string text;
  for (const std::string& step : steps) text += step + "\n";
  return text;
}

// The objects that a trace names, each by its role.
using Roles = std::vector<std::pair<GUID, std::string>>;

class CallOrderTest : public ScanTest {
 protected:
  // The logged calls, from the index `from` on, of the methods named in
  // `methods` that were made on an object given a role in `roles` or on the
  // configuration ("config"); one line each, as Step writes them.
  std::vector<std::string> Trace(const Roles& roles, const std::set<std::string>& methods,
                                 size_t from = 0) const {
    std::vector<std::string> steps;
    const std::vector<sim::Call>& log = host_->Log();
    for (size_t i = from; i < log.size(); ++i) {
      const sim::Call& call = log[i];
      if (methods.count(call.method) == 0) continue;
      std::string role;
      if (call.interfaceName == "IquvConfiguration" || call.interfaceName == "IquvStorage") {
        role = "config";
      } else {
        for (const auto& [id, name] : roles) {
          if (id == call.object) role = name;
        }
        if (role.empty()) continue;
      }
      steps.push_back(Step(call.method, role, call.hasAttribute ? call.attribute : 0));
    }
    return steps;
  }

  // Index of the first logged call on `object`, or the log's size.
  size_t FirstCallOn(const GUID& object) const {
    const std::vector<sim::Call>& log = host_->Log();
    for (size_t i = 0; i < log.size(); ++i) {
      if (log[i].object == object) return i;
    }
    return log.size();
  }
};

// A new board object: slot, the three flags in their order, type, name,
// identity, then the child's mark, value and link, the cleared motion
// reference, and the commits of the child, the board and the configuration.
TEST_F(CallOrderTest, NewBoardObjectIsWrittenAndCommittedInOrder) {
  struct Case {
    const char* what;
    bool nameFails;
    bool noChild;
    std::vector<std::string> expected;
  };
  const std::vector<std::string> head = {
      Step("SetU32", "board", AttrBoardSlot),  Step("SetI32", "board", AttrCreatedByScan),
      Step("SetI32", "board", AttrPluginMark), Step("SetI32", "board", AttrBoardPresent),
      Step("SetU32", "board", AttrBoardType),
  };
  auto join = [](std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  const std::vector<std::string> childSteps = {
      Step("SetI32", "child", AttrPluginMark),
      Step("SetU32", "child", AttrBoardChildInfo),
      Step("AddToReferenceArray", "board", AttrChildren),
      Step("AddToReferenceArray", "child", AttrParents),
  };
  const std::vector<std::string> tail = {Step("SetReference", "board", AttrMotionObject),
                                         Step("Commit", "child"), Step("Commit", "board"),
                                         Step("Commit", "config")};
  const std::vector<std::string> tailWithoutChild = {Step("SetReference", "board", AttrMotionObject),
                                                     Step("Commit", "board"), Step("Commit", "config")};
  const std::vector<std::string> named = {Step("SetString", "board", AttrName),
                                          Step("SetU32", "board", AttrBoardIdentity)};
  const std::vector<std::string> unnamed = {Step("SetU32", "board", AttrBoardIdentity)};
  const Case cases[] = {
      {"board with its name and child", false, false, join(join(join(head, named), childSteps), tail)},
      {"failed name call sets no name", true, false, join(join(join(head, unnamed), childSteps), tail)},
      {"board without its child object", false, true, join(join(head, named), tailWithoutChild)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fresh();
    SetRudvakVersion(4);  // no motion object: the trace ends with the board's commits
    PlugBoard(3, 3, 9);
    Driver().slots[3].nameResult = c.nameFails ? 1 : 0;
    if (c.noChild)
      host().Inject(sim::Fault::On("IquvObject::GetReference").Attribute(AttrBoardChild).Empty());
    ASSERT_TRUE(Discover());
    ASSERT_EQ(BoardObjects(host()).size(), 1u);
    const GUID board = BoardObjects(host())[0];
    const Roles roles = {{board, "board"}, {host().Reference(board, AttrBoardChild), "child"}};
    EXPECT_EQ(Lines(Trace(roles, {"SetU32", "SetI32", "SetString", "SetReference", "AddToReferenceArray",
                                  "Commit", "Revert"})),
              Lines(c.expected));
  }
}

// The motion object of a new board, and one remade for a known board: named
// first, then named by the board, then marked; attached and its tree and
// sub-objects linked (the sub-object linkers commit the board); the motion
// object, the board and the configuration committed last.
TEST_F(CallOrderTest, MotionObjectIsNamedReferencedMarkedLinkedAndCommittedInOrder) {
  struct Case {
    const char* what;
    sim::OptionalSubObject optional;
    bool remade;
    std::vector<std::string> expected;
  };
  const std::string name = Step("GetConfiguration", "motion");  // the unique-name step's first call
  const std::string reference = Step("SetReference", "board", AttrMotionObject);
  const std::string mark = Step("SetI32", "motion", AttrPluginMark);
  const std::string board = Step("Commit", "board");
  const std::string end[] = {Step("Commit", "motion"), Step("Commit", "board"), Step("Commit", "config")};
  const Case cases[] = {
      {"new board",
       sim::OptionalSubObject::None,
       false,
       {name, reference, mark, board, end[0], end[1], end[2]}},
      {"new board with an optional sub-object",
       sim::OptionalSubObject::TwoParts,
       false,
       {name, reference, mark, board, board, end[0], end[1], end[2]}},
      {"remade for a known board",
       sim::OptionalSubObject::None,
       true,
       {name, reference, mark, board, end[0], end[1], end[2]}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fresh({true, c.optional});
    PlugBoard(3, 3, 9);
    ASSERT_TRUE(Discover());
    const GUID boardId = BoardObjects(host()).at(0);
    if (c.remade) {
      host().Set(boardId, AttrMotionObject, GUID{});
      host().ClearLog();
      ASSERT_TRUE(Discover());
    }
    const GUID motion = host().Reference(boardId, AttrMotionObject);
    ASSERT_NE(motion, GUID{});
    const Roles roles = {{boardId, "board"}, {motion, "motion"}};
    EXPECT_EQ(Lines(Trace(roles, {"GetConfiguration", "SetReference", "SetI32", "Commit", "Revert"},
                          FirstCallOn(motion))),
              Lines(c.expected));
  }
}

// The sub-object linkers: marks and links part by part, then the commits in
// their fixed order (board, first part, second part, sub-object for the
// sub-object; board, first part, sub-object, second part for the optional one).
TEST_F(CallOrderTest, SubObjectLinkersMarkLinkAndCommitInOrder) {
  struct Case {
    const char* what;
    sim::OptionalSubObject optional;
    bool linkOptional;  // which linker runs
    std::vector<std::string> expected;
  };
  auto linked = [](const std::string& parent, const std::string& child) {
    return std::vector<std::string>{Step("SetI32", child, AttrPluginMark),
                                    Step("AddToReferenceArray", parent, AttrChildren),
                                    Step("AddToReferenceArray", child, AttrParents)};
  };
  auto join = [](std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
  };
  const Case cases[] = {
      {"sub-object", sim::OptionalSubObject::None, false,
       join({linked("board", "sub"),
             linked("sub", "first"),
             linked("sub", "second"),
             {Step("Commit", "board"), Step("Commit", "first"), Step("Commit", "second"),
              Step("Commit", "sub")}})},
      {"optional sub-object with two parts", sim::OptionalSubObject::TwoParts, true,
       join({linked("board", "sub"),
             linked("sub", "first"),
             linked("sub", "second"),
             {Step("Commit", "board"), Step("Commit", "first"), Step("Commit", "sub"),
              Step("Commit", "second")}})},
      {"optional sub-object with its first part only", sim::OptionalSubObject::OnePart, true,
       join({linked("board", "sub"),
             linked("sub", "first"),
             {Step("Commit", "board"), Step("Commit", "first"), Step("Commit", "sub")}})},
      {"no optional sub-object", sim::OptionalSubObject::None, true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fresh({true, c.optional});
    const GUID board = host().Create(BoardClass_AB745077);
    const GUID sub =
        host().Reference(board, c.linkOptional ? AttrBoardOptionalSubObject : AttrBoardSubObject);
    Roles roles = {{board, "board"}};
    if (sub != GUID{}) {
      roles.push_back({sub, "sub"});
      roles.push_back({host().Reference(sub, AttrSubObjectRef10), "first"});
      const GUID second = host().Reference(sub, AttrSubObjectRef11);
      if (second != GUID{}) roles.push_back({second, "second"});
    }
    host().ClearLog();
    if (c.linkOptional) {
      LinkOptionalBoardSubObjects(ObjectPtr(host().Object(board)));
    } else {
      LinkBoardSubObjects(ObjectPtr(host().Object(board)));
    }
    EXPECT_EQ(Lines(Trace(roles, {"SetI32", "AddToReferenceArray", "Commit"})), Lines(c.expected));
  }
}

// The removal of a board object: detached from its motion object (the link
// goes before the reference, see board_objects.cpp), board and motion object
// committed, the configuration committed, the board's tree removed, and the
// configuration committed again.
TEST_F(CallOrderTest, BoardRemovalDetachesCommitsRemovesAndCommitsAgain) {
  struct Case {
    const char* what;
    bool withMotion;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"with its motion object",
       true,
       {Step("RemoveFromReferenceArray", "board", AttrChildren),
        Step("RemoveFromReferenceArray", "motion", AttrParents),
        Step("SetReference", "board", AttrMotionObject), Step("Commit", "board"), Step("Commit", "motion"),
        Step("Commit", "config"), Step("Commit", "board"), Step("RemoveObject", "config"),
        Step("Commit", "config")}},
      {"without a motion object",
       false,
       {Step("SetReference", "board", AttrMotionObject), Step("Commit", "board"), Step("Commit", "config"),
        Step("Commit", "board"), Step("RemoveObject", "config"), Step("Commit", "config")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fresh();
    const GUID board = host().Create(BoardClass_AB745077, false);  // nothing under it but the motion object
    Roles roles = {{board, "board"}};
    if (c.withMotion) {
      const GUID motion = host().Create(MotionClass_E4FB42BC);
      host().Set(board, AttrMotionObject, motion);
      host().Set(board, AttrChildren, std::vector<GUID>{motion});
      host().Set(motion, AttrParents, std::vector<GUID>{board});
      roles.push_back({motion, "motion"});
    }
    host().ClearLog();
    DetachAndRemoveBoard(ConfigurationPtr(Config()), ObjectPtr(host().Object(board)));
    EXPECT_EQ(Lines(Trace(roles, {"SetReference", "AddToReferenceArray", "RemoveFromReferenceArray", "Commit",
                                  "RemoveObject"})),
              Lines(c.expected));
    EXPECT_FALSE(host().Exists(board));
  }
}

// Driver answers that report success or failure without writing the value:
// the value set before the call decides.
TEST_F(CallOrderTest, DriverAnswersThatWriteNothingLeaveThePresetValue) {
  struct Case {
    const char* what;
    bool statusWrites;
    int32_t childResult;
    bool childWrites;
    bool used;           // the slot gets a board object
    uint32_t childInfo;  // its child's AttrBoardChildInfo
  };
  const Case cases[] = {
      // The status is preset to all bits set: an answer that writes nothing skips the slot.
      {"status succeeds without a value", false, 0, true, false, 0},
      // The child value is preset to 0, and its status is ignored.
      {"child value succeeds without a value", true, 0, false, true, 0},
      {"child value fails without a value", true, 6, false, true, 0},
      {"child value fails with a value", true, 6, true, true, 103},
      {"child value succeeds", true, 0, true, true, 103},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fresh();
    PlugBoard(3, 3, 9);  // child value 103
    FakeSlot& slot = Driver().slots[3];
    slot.statusWrites = c.statusWrites;
    slot.childResult = c.childResult;
    slot.childWrites = c.childWrites;
    ASSERT_TRUE(Discover());
    const std::vector<GUID> boards = BoardObjectsInSlot(host(), 3);
    ASSERT_EQ(boards.size(), c.used ? 1u : 0u);
    if (c.used) {
      EXPECT_EQ(host().U32(host().Reference(boards[0], AttrBoardChild), AttrBoardChildInfo), c.childInfo);
    }
  }
}

}  // namespace
}  // namespace vestoq
