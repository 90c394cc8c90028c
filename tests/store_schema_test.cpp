// The plug-in's classes in the stand-in store: what the store creates with a
// board object and with a motion object, as discovery and upgrade rely on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/host/plugin_schema.h"
#include "store/interface_ptr.h"
#include "store/schema_ids.h"
#include "tests/store_test_support.h"

namespace vestoq {
namespace {

using testing::StoreTest;

class PluginSchemaTest : public StoreTest {};

TEST_F(PluginSchemaTest, EveryMotionClassComesWithTheSettingsObjectsItsTreeLinks) {
  struct Case {
    const GUID* cls;
    uint32_t sync;  // the synchronization settings reference, or 0
    std::vector<uint32_t> references;
    uint32_t elements;
  };
  const uint32_t r13 = AttrSettingsRef13;
  const std::vector<uint32_t> all = {r13,     r13 + 1, r13 + 2, r13 + 3, r13 + 4,
                                     r13 + 5, r13 + 6, r13 + 7, r13 + 8, r13 + 9};
  const std::vector<Case> cases = {
      {&MotionClass_178A75BF, AttrSettingsRef13, all, 4},
      {&MotionClass_DC0987F5,
       AttrSettingsRef1C,
       {r13, r13 + 1, r13 + 2, r13 + 3, r13 + 4, r13 + 6, r13 + 7, r13 + 8, r13 + 9},
       4},
      {&MotionClass_2CDE2B24, AttrSettingsRef1C, all, 8},
      {&MotionClass_FE7FC4BB, AttrSettingsRef1C, all, 2},
      {&MotionClass_3C6D2099,
       0,
       {r13 + 1, r13 + 2, r13 + 3, r13 + 4, r13 + 5, r13 + 6, r13 + 7, r13 + 8, r13 + 9},
       6},
      {&MotionClass_D2CBE151, 0, {r13, r13 + 1, r13 + 2, r13 + 3, r13 + 4}, 4},
      {&MotionClass_6A50E97E, 0, {r13, r13 + 1, r13 + 2, r13 + 3, r13 + 4}, 4},
      {&MotionClass_E4FB42BC, 0, {r13, r13 + 1, r13 + 2, r13 + 3, r13 + 4}, 4},
  };
  // The classes share one store, so these checks follow references from the motion object just
  // created and do not count objects in the store.
  for (const Case& c : cases) {
    const GUID motion = host().Create(*c.cls);
    const std::string label = host().Label(motion);
    EXPECT_EQ(sim::PluginElementCount(*c.cls), c.elements) << label;
    // Filled in the order of `all`, so each case has to list its references in that same order for
    // the comparison after the loop to hold.
    std::vector<uint32_t> present;
    for (uint32_t ref : all) {
      const GUID settings = host().Reference(motion, ref);
      if (settings == GUID{}) continue;
      present.push_back(ref);
      // The synchronization settings hold one element whatever the class's count is: an
      // eight-element class has 1 there and 8 in its other settings objects. A sync of 0 matches
      // no reference, so such a class is held to c.elements throughout.
      const uint32_t count = ref == c.sync ? 1 : c.elements;
      EXPECT_EQ(host().U32(settings, AttrElementCount), count) << label << " " << std::hex << ref;
      const std::vector<GUID> elements = host().References(settings, AttrElements);
      EXPECT_EQ(elements.size(), count) << label << " " << std::hex << ref;
      if (ref == c.sync) {
        EXPECT_EQ(host().ClassOf(settings), SyncSettingsClass) << label;
        EXPECT_EQ(testing::Narrow(host().String(settings, AttrName)), "Synchronization Settings") << label;
        for (const GUID& e : elements) EXPECT_EQ(host().ClassOf(e), SyncElementClass) << label;
      }
      // Created, not linked: linking is the plug-in's work.
      EXPECT_TRUE(host().References(settings, AttrParents).empty()) << label;
    }
    EXPECT_EQ(present, c.references) << label;
    EXPECT_TRUE(host().References(motion, AttrChildren).empty()) << label;
  }
}

TEST_F(PluginSchemaTest, BoardObjectsComeWithTheirSubObjectsAndAreFoundThroughTheBase) {
  for (sim::OptionalSubObject optional :
       {sim::OptionalSubObject::None, sim::OptionalSubObject::OnePart, sim::OptionalSubObject::TwoParts}) {
    sim::PluginSchemaOptions options;
    options.optionalSubObject = optional;
    Reset(options);
    const GUID board = host().Create(BoardClass_0C531F88);
    EXPECT_NE(host().Reference(board, AttrBoardChild), GUID{});
    const GUID sub = host().Reference(board, AttrBoardSubObject);
    ASSERT_NE(sub, GUID{});
    EXPECT_NE(host().Reference(sub, AttrSubObjectRef10), GUID{});
    EXPECT_NE(host().Reference(sub, AttrSubObjectRef11), GUID{});
    const GUID extra = host().Reference(board, AttrBoardOptionalSubObject);
    // Compares two truth values, so it fails both when the object is missing though asked for and
    // when it is there under None.
    EXPECT_EQ(extra == GUID{}, optional == sim::OptionalSubObject::None);
    if (extra != GUID{}) {
      EXPECT_NE(host().Reference(extra, AttrSubObjectRef10), GUID{});
      // OnePart fills just the first of the two references; TwoParts fills both.
      EXPECT_EQ(host().Reference(extra, AttrSubObjectRef11) == GUID{},
                optional == sim::OptionalSubObject::OnePart);
    }
    // A new board object has no motion object yet, so this reference starts out empty.
    EXPECT_EQ(host().Reference(board, AttrMotionObject), GUID{});
  }
}

TEST_F(PluginSchemaTest, TheLegacyOnlyClassesDeriveFromTheBaseAsTheFixtureChooses) {
  for (bool derive : {true, false}) {
    sim::PluginSchemaOptions options;
    options.legacyClassesDeriveFromBoardBase = derive;
    Reset(options);
    const GUID legacy = host().Create(BoardClass_D6D2A7C3);
    host().Create(BoardClass_7AEF58D4);
    host().Set(legacy, AttrBoardSlot, uint32_t{3});  // the board attributes are there either way
    // Two objects exist, one of each class. Without the derivation just one of them is still found
    // through the base, hence 2 or 1.
    EXPECT_EQ(host().Objects(BoardBaseClass, true).size(), derive ? 2u : 1u);

    // Repeats the count through the configuration's own query and enumeration, so that the
    // interface the plug-in uses and the host's direct listing must agree.
    ConfigurationPtr configuration = Configuration();
    QueryPtr query = configuration.CreateObjectQuery(BoardBaseClass, 1, 0);
    EnumIDPtr ids = configuration.EnumObjects(query.get());
    int found = 0;
    GUID id{};
    uint32_t fetched = 0;
    while (ids.Next(1, &id, &fetched) == S_OK) ++found;
    EXPECT_EQ(found, derive ? 2 : 1);
  }
}

}  // namespace
}  // namespace vestoq
