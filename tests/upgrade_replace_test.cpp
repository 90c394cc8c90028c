// The step to data version 6 in the stand-in store: two-element motion
// objects replaced by four-element ones under their boards, rows whose
// settings do not fit, the element check and what a failed one leaves, the
// parents handed over, the step over a configuration, and a fault sweep over
// the replacement.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "sim/host/host.h"
#include "sim/host/plugin_schema.h"
#include "store/cquv_exception.h"
#include "store/schema_ids.h"
#include "tests/store_test_support.h"
#include "upgrade/replace_two_element.h"

namespace vestoq {
namespace {

using testing::Hr;
using testing::Narrow;
using testing::StoreTest;

#define EXPECT_HR(expected, actual) EXPECT_EQ(Hr(expected), Hr(actual))
#define ASSERT_HR(expected, actual) ASSERT_EQ(Hr(expected), Hr(actual))

// A failure that no code of the plug-in answers by itself.
constexpr HRESULT kDenied = static_cast<HRESULT>(0x80070005);

constexpr uint32_t kRefCount = 10;
uint32_t RefAt(uint32_t i) { return AttrSettingsRef13 + i; }

// Old reference index -> new reference index, and whether the row moves.
struct MapRow {
  uint32_t oldIndex;
  uint32_t newIndex;
  bool move;
};
// Written from the roles the two layouts give each reference.
const MapRow kRows[] = {{0, 1, true}, {1, 2, true}, {2, 3, true}, {3, 4, true},  {4, 5, false},
                        {5, 6, true}, {6, 7, true}, {7, 8, true}, {8, 9, false}, {9, 0, false}};

bool Contains(const std::vector<GUID>& ids, const GUID& id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// The store's version of the plug-in's classes, with the settings object
// that the four-element class gets at `reference` changed: `elements` of
// them, or no settings object at all when `present` is false.
sim::Schema WithNewSettings(uint32_t reference, uint32_t elements, bool present = true) {
  sim::Schema schema = sim::PluginSchema();
  sim::ClassDef def = *schema.Find(MotionClass_178A75BF);
  auto& settings = def.settings;
  auto it = std::find_if(settings.begin(), settings.end(),
                         [&](const sim::SettingsDef& s) { return s.reference == reference; });
  if (present) {
    it->elementCount = elements;
  } else {
    settings.erase(it);
  }
  schema.Add(def);
  return schema;
}

// Entries that one side of a link lists and the other does not, among the
// objects in the configuration.
std::string UnpairedLinks(const sim::Host& host) {
  std::string out;
  for (const GUID& id : host.Objects()) {
    for (const GUID& child : host.References(id, AttrChildren)) {
      if (host.Exists(child) && !Contains(host.References(child, AttrParents), id))
        out += host.Label(id) + " lists child " + host.Label(child) + " alone\n";
    }
    for (const GUID& parent : host.References(id, AttrParents)) {
      if (host.Exists(parent) && !Contains(host.References(parent, AttrChildren), id))
        out += host.Label(id) + " lists parent " + host.Label(parent) + " alone\n";
    }
  }
  return out;
}

bool Linked(const sim::Host& host, const GUID& parent, const GUID& child) {
  return Contains(host.References(parent, AttrChildren), child) &&
         Contains(host.References(child, AttrParents), parent);
}

// The number of objects of each class in the configuration.
std::map<std::string, long> ClassCounts(const sim::Host& host) {
  std::map<std::string, long> counts;
  for (const GUID& id : host.Objects()) ++counts[host.GetSchema().Find(host.ClassOf(id))->name];
  return counts;
}

std::map<std::string, long> Delta(const std::map<std::string, long>& before,
                                  const std::map<std::string, long>& after) {
  std::map<std::string, long> delta;
  for (const auto& [name, n] : after) delta[name] += n;
  for (const auto& [name, n] : before) delta[name] -= n;
  for (auto it = delta.begin(); it != delta.end();) it = it->second == 0 ? delta.erase(it) : std::next(it);
  return delta;
}

// Every object with the values that the replacement touches, one line each.
std::string Describe(const sim::Host& host) {
  std::string out;
  auto list = [&](const std::vector<GUID>& ids) {
    std::string text = "[";
    for (const GUID& id : ids) text += (text.size() > 1 ? " " : "") + host.Label(id);
    return text + "]";
  };
  for (const GUID& id : host.Objects()) {
    out += host.Label(id) + " \"" + Narrow(host.String(id, AttrName)) + "\" children " +
           list(host.References(id, AttrChildren)) + " parents " + list(host.References(id, AttrParents)) +
           " elements " + list(host.References(id, AttrElements));
    for (uint32_t i = 0; i < kRefCount; ++i) out += " " + host.Label(host.Reference(id, RefAt(i)));
    out += "\n";
  }
  return out;
}

// A two-element motion object linked under a board as discovery leaves it:
// the board lists its board child, then the motion object; the motion object
// lists its settings objects, each of them its elements.
struct Tree {
  GUID board;
  GUID boardChild;
  GUID old;
  GUID settings[kRefCount];
  std::vector<GUID> elements[kRefCount];
};

class ReplaceTest : public StoreTest {
 public:
  void UseSchema(sim::Schema schema) {
    host_.reset();
    sim::Reset();
    host_ = std::make_unique<sim::Host>(std::move(schema));
  }

  void Link(const GUID& parent, const GUID& child) {
    std::vector<GUID> children = host().References(parent, AttrChildren);
    children.push_back(child);
    host().Set(parent, AttrChildren, children);
    std::vector<GUID> parents = host().References(child, AttrParents);
    parents.push_back(parent);
    host().Set(child, AttrParents, parents);
  }

  Tree MakeTree(const std::u16string& name = u"Axis") {
    Tree t;
    t.board = host().Create(BoardClass_DF026FA6);
    t.boardChild = host().Reference(t.board, AttrBoardChild);
    Link(t.board, t.boardChild);
    t.old = host().Create(MotionClass_FE7FC4BB);
    host().SetLabel(t.old, "Old");
    host().Set(t.old, AttrName, name);
    Link(t.board, t.old);
    host().Set(t.board, AttrMotionObject, t.old);
    for (uint32_t i = 0; i < kRefCount; ++i) {
      t.settings[i] = host().Reference(t.old, RefAt(i));
      Link(t.old, t.settings[i]);
      t.elements[i] = host().References(t.settings[i], AttrElements);
      for (const GUID& element : t.elements[i]) Link(t.settings[i], element);
    }
    return t;
  }

  // The objects of the four-element class that are not in `before`.
  std::vector<GUID> NewObjects(const std::vector<GUID>& before) {
    std::vector<GUID> made;
    for (const GUID& id : host().Objects(MotionClass_178A75BF)) {
      if (!Contains(before, id)) made.push_back(id);
    }
    return made;
  }

  HRESULT Replace(const GUID& old) { return ReplaceTwoElementObject(host().Object(old), configuration()); }

  GUID AddElement(const GUID& settings) {
    const GUID element = host().Create(sim::kSettingsElementClass);
    std::vector<GUID> elements = host().References(settings, AttrElements);
    elements.push_back(element);
    host().Set(settings, AttrElements, elements);
    Link(settings, element);
    return element;
  }
};

// The whole replacement on a board: what moves, what is shared, what goes,
// the name, the board's reference and list, and nothing committed.
TEST_F(ReplaceTest, BoardWithTwoElementMotionObject) {
  const Tree t = MakeTree();
  const GUID namesake = Named(MotionClass_178A75BF, u"Axis");
  const std::vector<GUID> before = host().Objects();
  const auto countsBefore = ClassCounts(host());
  host().ClearLog();

  ASSERT_HR(S_OK, Replace(t.old));

  const std::vector<GUID> made = NewObjects(before);
  ASSERT_EQ(made.size(), 1u);
  const GUID created = made[0];
  EXPECT_FALSE(host().Exists(t.old));
  EXPECT_EQ(Narrow(host().String(created, AttrName)), "Axis 1");
  EXPECT_EQ(Narrow(host().String(namesake, AttrName)), "Axis");

  for (const MapRow& row : kRows) {
    SCOPED_TRACE("old reference " + Hr(static_cast<HRESULT>(RefAt(row.oldIndex))));
    const GUID settings = host().Reference(created, RefAt(row.newIndex));
    ASSERT_TRUE(host().Exists(settings));
    EXPECT_TRUE(Linked(host(), created, settings));
    if (!row.move) {
      EXPECT_TRUE(settings == t.settings[row.oldIndex]);
      EXPECT_TRUE(host().References(settings, AttrElements) == t.elements[row.oldIndex]);
      continue;
    }
    EXPECT_FALSE(host().Exists(t.settings[row.oldIndex]));
    const std::vector<GUID> elements = host().References(settings, AttrElements);
    ASSERT_EQ(elements.size(), 4u);
    EXPECT_TRUE(elements[0] == t.elements[row.oldIndex][0]);
    EXPECT_TRUE(elements[1] == t.elements[row.oldIndex][1]);
    for (size_t i = 0; i < elements.size(); ++i) {
      EXPECT_TRUE(host().Exists(elements[i])) << i;
      EXPECT_TRUE(Linked(host(), settings, elements[i])) << i;
      if (i >= 2) {
        EXPECT_FALSE(Contains(t.elements[row.oldIndex], elements[i])) << i;
      }
      // Only the two moved elements of the first row get the value.
      const double expected = row.oldIndex == 0 && i < 2 ? 3.0 : 0.0;
      EXPECT_EQ(host().F64(elements[i], AttrElementValue4F), expected) << i;
    }
  }
  // Ten settings objects under the new object; the shared rows' own ones stay
  // in the configuration, unlinked.
  EXPECT_EQ(host().References(created, AttrChildren).size(), 10u);

  // What came and went: the new object with its settings and elements; per
  // moved row the old settings object and the new one's own first two
  // elements; the old object.
  const std::map<std::string, long> expected = {
      {"MotionClass_178A75BF", 1}, {"MotionClass_FE7FC4BB", -1},
      {"SyncSettingsClass", 1},    {"SyncElementClass", 1},
      {"Settings13", -1},          {"Settings17", 1},
      {"Settings1B", 1},           {"Settings1C", 1},
      {"Element", 36 - 14},
  };
  EXPECT_EQ(Delta(countsBefore, ClassCounts(host())), expected);

  EXPECT_TRUE(host().References(t.board, AttrChildren) == (std::vector<GUID>{t.boardChild, created}));
  EXPECT_TRUE(host().References(created, AttrParents) == std::vector<GUID>{t.board});
  EXPECT_TRUE(host().Reference(t.board, AttrMotionObject) == created);
  EXPECT_EQ(UnpairedLinks(host()), "");
  EXPECT_EQ(host().CountCalls("IquvObject::Commit") + host().CountCalls("IquvConfiguration::Commit"), 0u);
}

// Rows whose old side does not fit (too many elements, an unset reference,
// an empty element entry, an unset shared reference) are left as they stand;
// the new settings object of a move row is linked all the same, and the
// first row's value lands on the new object's own elements.
TEST_F(ReplaceTest, RowsWhoseOldSideIsOff) {
  const Tree t = MakeTree();
  AddElement(t.settings[0]);               // row 1: three elements
  host().Set(t.old, RefAt(1), GUID{});     // row 2: no settings object
  host().Set(t.settings[3], AttrElements,  // row 4: an empty entry
             std::vector<GUID>{t.elements[3][0], GUID{}});
  host().Set(t.old, RefAt(4), GUID{});  // row 5 (shared): none
  const std::vector<GUID> before = host().Objects();

  ASSERT_HR(S_OK, Replace(t.old));
  const std::vector<GUID> made = NewObjects(before);
  ASSERT_EQ(made.size(), 1u);
  const GUID created = made[0];

  for (uint32_t newIndex : {1u, 2u, 4u}) {
    SCOPED_TRACE("new reference " + std::to_string(newIndex));
    const GUID settings = host().Reference(created, RefAt(newIndex));
    ASSERT_TRUE(host().Exists(settings));
    EXPECT_TRUE(Linked(host(), created, settings));
    const std::vector<GUID> own = host().References(settings, AttrElements);
    ASSERT_EQ(own.size(), 4u);
    for (size_t i = 0; i < own.size(); ++i) {
      EXPECT_TRUE(host().Exists(own[i]));
      EXPECT_EQ(host().F64(own[i], AttrElementValue4F), newIndex == 1 && i < 2 ? 3.0 : 0.0) << i;
    }
  }
  // The old settings objects that did not move stay, with their elements.
  EXPECT_TRUE(host().Exists(t.settings[0]));
  EXPECT_EQ(host().References(t.settings[0], AttrElements).size(), 3u);
  EXPECT_TRUE(host().Exists(t.settings[3]));
  EXPECT_TRUE(host().References(t.settings[3], AttrElements) ==
              (std::vector<GUID>{t.elements[3][0], GUID{}}));
  // The shared row without an old settings object keeps the new one's own,
  // not linked.
  const GUID own18 = host().Reference(created, RefAt(5));
  EXPECT_TRUE(host().Exists(own18));
  EXPECT_TRUE(std::find(t.settings, t.settings + kRefCount, own18) == t.settings + kRefCount);
  EXPECT_FALSE(Contains(host().References(created, AttrChildren), own18));
  // A row that fits still moves.
  EXPECT_FALSE(host().Exists(t.settings[2]));
  EXPECT_TRUE(host().References(host().Reference(created, RefAt(3)), AttrElements)[0] == t.elements[2][0]);
  EXPECT_EQ(UnpairedLinks(host()), "");
}

// Rows whose new side does not fit: five elements (which a read of four
// would not show), or no settings object at all.
TEST_F(ReplaceTest, RowsWhoseNewSideIsOff) {
  sim::Schema schema = WithNewSettings(AttrSettingsRef15, 5);
  sim::ClassDef def = *schema.Find(MotionClass_178A75BF);
  def.settings.erase(std::find_if(def.settings.begin(), def.settings.end(), [](const sim::SettingsDef& s) {
    return s.reference == AttrSettingsRef16;
  }));
  schema.Add(def);
  UseSchema(schema);
  const Tree t = MakeTree();
  const std::vector<GUID> before = host().Objects();

  ASSERT_HR(S_OK, Replace(t.old));
  const std::vector<GUID> made = NewObjects(before);
  ASSERT_EQ(made.size(), 1u);
  const GUID created = made[0];

  // Row 2: both sides stay as they are, the new one linked.
  const GUID five = host().Reference(created, AttrSettingsRef15);
  EXPECT_TRUE(Linked(host(), created, five));
  const std::vector<GUID> fiveElements = host().References(five, AttrElements);
  ASSERT_EQ(fiveElements.size(), 5u);
  for (const GUID& element : fiveElements) EXPECT_TRUE(host().Exists(element));
  EXPECT_FALSE(Contains(fiveElements, t.elements[1][0]));
  EXPECT_TRUE(host().Exists(t.settings[1]));
  EXPECT_TRUE(host().References(t.settings[1], AttrElements) == t.elements[1]);
  // Row 3: nothing to move into, nothing linked.
  EXPECT_TRUE(host().Reference(created, AttrSettingsRef16) == GUID{});
  EXPECT_TRUE(host().Exists(t.settings[2]));
  EXPECT_EQ(host().References(created, AttrChildren).size(), 9u);
  EXPECT_EQ(UnpairedLinks(host()), "");
}

// A first row whose new settings object does not end with exactly four
// elements ends the replacement with E_FAIL; what was built is taken out of
// the configuration again and the old object is untouched.
TEST_F(ReplaceTest, FailedElementCheckRemovesWhatWasBuilt) {
  struct Case {
    const char* name;
    uint32_t elements;
    bool present;
  };
  const Case cases[] = {
      {"five elements", 5, true}, {"three elements", 3, true}, {"no settings object", 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UseSchema(WithNewSettings(AttrSettingsRef14, c.elements, c.present));
    const Tree t = MakeTree();
    const std::vector<GUID> before = host().Objects();
    const std::string state = Describe(host());

    EXPECT_HR(E_FAIL, Replace(t.old));

    EXPECT_TRUE(host().Objects() == before);
    EXPECT_EQ(Describe(host()), state);
    for (const GUID& id : before) EXPECT_FALSE(host().HasPending(id)) << host().Label(id);
    EXPECT_EQ(host().CountCalls("IquvObject::SetF64"), 0u);
    ExpectClean(c.name);
  }
}

// The old object's parents become the new object's: the list as it stands,
// empty entries included; in each parent's children the first entry that is
// the old object becomes the new one; every parent names the new object as
// its motion object. An object without parents touches no other object.
TEST_F(ReplaceTest, ParentsHandedOver) {
  constexpr int kEmpty = -1;
  constexpr int kOld = -2;
  struct Case {
    const char* name;
    std::vector<int> parents;                // board index, or kEmpty
    std::vector<std::vector<int>> children;  // per board: other object index, kEmpty or kOld
  };
  const Case cases[] = {
      {"no parents", {}, {{kOld}}},
      {"after another child", {0}, {{0, kOld, 1}}},
      {"empty entries, a parent that does not list it", {kEmpty, 0, kEmpty, 1}, {{kEmpty, kOld}, {0}}},
      {"listed twice", {0}, {{kOld, 0, kOld}}},
      {"parent without children", {0}, {{}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reset();
    const GUID old = host().Create(MotionClass_FE7FC4BB);
    std::vector<GUID> boards, others;
    for (size_t i = 0; i < c.children.size(); ++i)
      boards.push_back(host().Create(BoardClass_DF026FA6, false));
    for (int i = 0; i < 2; ++i) others.push_back(host().Create(sim::kSubObjectPartClass));
    auto ids = [&](const std::vector<int>& entries, const std::vector<GUID>& pool, const GUID& self) {
      std::vector<GUID> out;
      for (int e : entries) out.push_back(e == kEmpty ? GUID{} : e == kOld ? self : pool[e]);
      return out;
    };
    host().Set(old, AttrParents, ids(c.parents, boards, GUID{}));
    for (size_t b = 0; b < boards.size(); ++b)
      host().Set(boards[b], AttrChildren, ids(c.children[b], others, old));
    const std::vector<GUID> before = host().Objects();

    ASSERT_HR(S_OK, Replace(old));
    const std::vector<GUID> made = NewObjects(before);
    ASSERT_EQ(made.size(), 1u);
    const GUID created = made[0];

    EXPECT_TRUE(host().References(created, AttrParents) == ids(c.parents, boards, GUID{}));
    for (size_t b = 0; b < boards.size(); ++b) {
      SCOPED_TRACE("board " + std::to_string(b));
      const bool isParent = std::count(c.parents.begin(), c.parents.end(), static_cast<int>(b)) > 0;
      std::vector<GUID> expected = ids(c.children[b], others, old);
      if (isParent) {
        auto first = std::find(expected.begin(), expected.end(), old);
        if (first != expected.end()) *first = created;
      }
      EXPECT_TRUE(host().References(boards[b], AttrChildren) == expected);
      EXPECT_TRUE(host().Reference(boards[b], AttrMotionObject) == (isParent ? created : GUID{}));
      EXPECT_EQ(host().HasPending(boards[b]), isParent);
    }
    for (const GUID& other : others) EXPECT_FALSE(host().HasPending(other));
    ExpectClean(c.name);
  }
}

// The name: made unique in the new class; an empty name is copied as it is;
// a read that hands back no text leaves the name the store gave.
TEST_F(ReplaceTest, NameOfTheNewObject) {
  struct Case {
    const char* name;
    std::u16string oldName;
    bool namesake;  // another object of the new class bears the old name
    bool noText;
    const char* expected;
    size_t setStringCalls;
  };
  const Case cases[] = {
      {"clashing name", u"Axis 4", true, false, "Axis 1", 2},
      {"empty name", u"", false, false, "", 1},
      {"no text", u"Axis", false, true, "Motion", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reset();
    const GUID old = host().Create(MotionClass_FE7FC4BB);
    host().SetLabel(old, "Old");
    host().Set(old, AttrName, c.oldName);
    if (c.namesake) Named(MotionClass_178A75BF, c.oldName);
    const std::vector<GUID> before = host().Objects();
    if (c.noText) host().Inject(sim::Fault::On("IquvObject::GetString").Object("Old").Empty());

    ASSERT_HR(S_OK, Replace(old));
    const std::vector<GUID> made = NewObjects(before);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(Narrow(host().String(made[0], AttrName)), c.expected);
    EXPECT_EQ(host().CountCalls("IquvObject::SetString"), c.setStringCalls);
    ExpectClean(c.name);
  }
}

// CreateObject that fails, or succeeds without an object: nothing else is
// asked of the store.
TEST_F(ReplaceTest, NoNewObject) {
  struct Case {
    const char* name;
    sim::Fault fault;
    HRESULT expected;
  };
  const Case cases[] = {
      {"failure", sim::Fault::On("IquvConfiguration::CreateObject").Hr(kDenied), kDenied},
      {"no object", sim::Fault::On("IquvConfiguration::CreateObject").Empty(), E_FAIL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reset();
    const Tree t = MakeTree();
    const std::string state = Describe(host());
    host().Inject(c.fault);
    EXPECT_HR(c.expected, Replace(t.old));
    EXPECT_EQ(host().Log().size(), 1u) << host().LogText();
    EXPECT_EQ(Describe(host()), state);
    ExpectClean(c.name);
  }
}

// MoveElementsIntoSettings on its own: only exactly two old and four new
// elements, none of them empty, move; otherwise nothing but the reads.
TEST_F(ReplaceTest, MoveElementsOnlyWhenCountsFit) {
  constexpr int kEmpty = 0;
  constexpr int kElement = 1;
  struct Case {
    const char* name;
    std::vector<int> oldSide;
    std::vector<int> newSide;
  };
  const std::vector<int> two = {kElement, kElement};
  const std::vector<int> four = {kElement, kElement, kElement, kElement};
  const Case cases[] = {
      {"two into four", two, four},
      {"no old elements", {}, four},
      {"one old element", {kElement}, four},
      {"three old elements", {kElement, kElement, kElement}, four},
      {"old element 1 empty", {kElement, kEmpty}, four},
      {"old element 0 empty", {kEmpty, kElement}, four},
      {"three new elements", two, {kElement, kElement, kElement}},
      {"five new elements", two, {kElement, kElement, kElement, kElement, kElement}},
      {"new element 1 empty", two, {kElement, kEmpty, kElement, kElement}},
      {"new element 3 empty", two, {kElement, kElement, kElement, kEmpty}},
  };
  for (const Case& c : cases) {
    const std::string name = c.name;
    SCOPED_TRACE(name);
    Reset();
    auto make = [&](const std::vector<int>& pattern) {
      const GUID settings = host().Create(sim::SettingsClassAt(AttrSettingsRef14));
      std::vector<GUID> elements;
      for (int e : pattern)
        elements.push_back(e == kEmpty ? GUID{} : host().Create(sim::kSettingsElementClass));
      host().Set(settings, AttrElements, elements);
      return std::make_pair(settings, elements);
    };
    const auto [oldSettings, oldElements] = make(c.oldSide);
    const auto [newSettings, newElements] = make(c.newSide);
    const bool fits = c.oldSide == two && c.newSide == four;
    const std::string state = Describe(host());

    const HRESULT hr = MoveElementsIntoSettings(Object(oldSettings), Object(newSettings), configuration());

    if (!fits) {
      EXPECT_HR(E_FAIL, hr);
      EXPECT_EQ(Describe(host()), state);
      for (const sim::Call& call : host().Log()) EXPECT_EQ(call.Name(), "IquvObject::GetReferenceArray");
    } else {
      EXPECT_HR(S_OK, hr);
      const std::vector<GUID> expected = {oldElements[0], oldElements[1], newElements[2], newElements[3]};
      EXPECT_TRUE(host().References(newSettings, AttrElements) == expected);
      for (const GUID& element : expected) EXPECT_TRUE(Linked(host(), newSettings, element));
      EXPECT_FALSE(host().Exists(newElements[0]));
      EXPECT_FALSE(host().Exists(newElements[1]));
      EXPECT_FALSE(host().Exists(oldSettings));
      EXPECT_EQ(UnpairedLinks(host()), "");
    }
    ExpectClean(name);
  }
}

// The step over a configuration: every two-element object replaced, then
// the board child setting on the boards of the two classes (their own
// objects only), through the signed setter; other boards untouched.
TEST_F(ReplaceTest, StepReplacesAndSetsBoardChildren) {
  const Tree first = MakeTree(u"X");
  const Tree second = MakeTree(u"Y");
  const GUID boardA = host().Create(BoardClass_AF4010A2);
  const GUID boardWithout = host().Create(BoardClass_AF4010A2);
  host().Set(boardWithout, AttrBoardChild, GUID{});
  const GUID otherBoard = host().Create(BoardClass_AB745077);
  const std::vector<GUID> before = host().Objects();
  host().ClearLog();

  EXPECT_HR(S_OK, UpgradeConfigurationToVersion6(configuration()));

  EXPECT_FALSE(host().Exists(first.old));
  EXPECT_FALSE(host().Exists(second.old));
  EXPECT_EQ(NewObjects(before).size(), 2u);
  EXPECT_TRUE(host().Exists(host().Reference(first.board, AttrMotionObject)));
  EXPECT_FALSE(host().Reference(first.board, AttrMotionObject) ==
               host().Reference(second.board, AttrMotionObject));
  for (const GUID& board : {first.board, second.board, boardA}) {
    EXPECT_EQ(host().U32(host().Reference(board, AttrBoardChild), AttrBoardChildSetting), 2u);
  }
  EXPECT_EQ(host().U32(host().Reference(otherBoard, AttrBoardChild), AttrBoardChildSetting), 0u);
  EXPECT_EQ(host().CountCalls("IquvObject::SetI32"), 3u);
  EXPECT_EQ(host().CountCalls("IquvObject::SetU32"), 0u);

  std::vector<std::string> walks;
  for (const sim::Call& call : host().Log()) {
    if (call.Name() == "IquvConfiguration::CreateObjectQuery" &&
        call.value.rfind("MotionClass_178A75BF", 0) != 0)
      walks.push_back(call.value.substr(0, call.value.find(" ->")));
  }
  EXPECT_EQ(walks, (std::vector<std::string>{"MotionClass_FE7FC4BB 1 0", "BoardClass_DF026FA6 0 0",
                                             "BoardClass_AF4010A2 0 0"}));
  EXPECT_EQ(UnpairedLinks(host()), "");
}

// The first replacement that fails ends the step with its HRESULT: no
// further object is replaced and no board child is set.
TEST_F(ReplaceTest, StepEndsAtFirstFailingReplacement) {
  UseSchema(WithNewSettings(AttrSettingsRef14, 5));
  const Tree first = MakeTree(u"X");
  const Tree second = MakeTree(u"Y");
  const std::string state = Describe(host());
  host().ClearLog();

  EXPECT_HR(E_FAIL, UpgradeConfigurationToVersion6(configuration()));

  EXPECT_EQ(Describe(host()), state);
  EXPECT_EQ(host().CountCalls("IquvConfiguration::CreateObject"), 1u);
  EXPECT_EQ(host().CountCalls("IquvObject::SetI32"), 0u);
}

// Host failures inside the step reach its caller as CquvException.
TEST_F(ReplaceTest, StepPassesExceptionsOn) {
  for (const char* method :
       {"IquvObject::SetI32", "IquvObject::SetReferenceArray", "IquvObject::GetReference"}) {
    SCOPED_TRACE(method);
    Reset();
    MakeTree();
    host().Inject(sim::Fault::On(method).Hr(kDenied));
    try {
      UpgradeConfigurationToVersion6(configuration());
      ADD_FAILURE() << "no exception";
    } catch (const CquvException& e) {
      EXPECT_STREQ(e.what(), method);
      EXPECT_HR(kDenied, e.hr);
    }
    EXPECT_EQ(host().CountCalls("IquvObject::Commit") + host().CountCalls("IquvConfiguration::Commit"), 0u);
    ExpectClean(method);
  }
}

// Every host call of one replacement failed in turn. A failure of
// CreateObject is the result; a failing removal is not read and the work goes
// on; every other failure raises CquvException with the call's name and
// HRESULT, after which the configuration's Revert gives back the starting
// state. Nothing is committed, nothing leaks, links stay in pairs.
TEST_F(ReplaceTest, FaultSweep) {
  Tree t;
  std::vector<GUID> before;
  std::string state;
  HRESULT result = S_OK;
  std::optional<CquvException> raised;
  std::map<std::string, int> outcomes;
  std::map<std::string, int> writingOutcomes;  // the same, the failing calls writing their out-parameters

  const uint64_t points = testing::Sweep(
      *this,
      [&](StoreTest&) {
        t = MakeTree();
        Named(MotionClass_178A75BF, u"Axis");
        before = host().Objects();
        state = Describe(host());
        raised.reset();
      },
      [&](StoreTest&) {
        try {
          result = Replace(t.old);
        } catch (const CquvException& e) {
          raised = e;
        }
      },
      [&](StoreTest&, const testing::SweepRun& run) {
        SCOPED_TRACE(testing::SweepPoint(run.n, run.writing) + " " + run.faultedMethod);
        std::map<std::string, int>& counted = run.writing ? writingOutcomes : outcomes;
        EXPECT_EQ(host().CountCalls("IquvObject::Commit") + host().CountCalls("IquvConfiguration::Commit"),
                  0u);
        if (raised) {
          ++counted["raised"];
          EXPECT_EQ(raised->what(), run.faultedMethod);
          EXPECT_HR(kDenied, raised->hr);
          host().ClearFaults();
          ASSERT_HR(S_OK, configuration()->Revert());
          EXPECT_EQ(Describe(host()), state);
          return;
        }
        if (run.faultedMethod == "IquvConfiguration::CreateObject") {
          ++counted["returned"];
          EXPECT_HR(kDenied, result);
          EXPECT_EQ(Describe(host()), state);
          return;
        }
        ++counted[run.fired ? "completed" : "clean"];
        ASSERT_HR(S_OK, result);
        const std::vector<GUID> made = NewObjects(before);
        ASSERT_EQ(made.size(), 1u);
        EXPECT_TRUE(host().References(t.board, AttrChildren) == (std::vector<GUID>{t.boardChild, made[0]}));
        EXPECT_TRUE(host().Reference(t.board, AttrMotionObject) == made[0]);
        if (run.fired && run.faultedMethod == "IquvConfiguration::RemoveObject" && host().Exists(t.old)) {
          // The old object's removal was refused: it stays, still naming
          // the board that no longer lists it.
          ++counted["old object stays"];
          return;
        }
        EXPECT_FALSE(host().Exists(t.old));
        EXPECT_EQ(UnpairedLinks(host()), "");
      },
      kDenied);

  std::string summary;
  for (const auto& [outcome, n] : outcomes) summary += " " + outcome + " " + std::to_string(n);
  std::printf("ReplaceTwoElementObject fault sweep: %llu failure points;%s\n",
              static_cast<unsigned long long>(points), summary.c_str());
  RecordProperty("failure_points", static_cast<int>(points));
  EXPECT_GT(points, 100u);
  EXPECT_EQ(outcomes["returned"], 1);
  EXPECT_EQ(outcomes["clean"], 1);
  // What a failed call wrote changes nothing: the same outcomes at every
  // failure point (the run past the last call runs once).
  std::map<std::string, int> failed = outcomes;
  failed.erase("clean");
  EXPECT_EQ(writingOutcomes, failed);
}

}  // namespace
}  // namespace vestoq
