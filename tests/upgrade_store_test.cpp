// The upgrade cascades with the real steps on the stand-in store: a
// configuration with one motion object of each class brought from version 0
// to 7 with every value checked, single objects of each class, and fault
// sweeps over both cascades.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "sim/host/host.h"
#include "sim/host/plugin_schema.h"
#include "store/schema_ids.h"
#include "tables/table_engine.h"
#include "tables/version5_tables.h"
#include "tests/store_test_support.h"
#include "tests/upgrade_support.h"
#include "upgrade/cascade.h"
#include "upgrade/default_writers.h"
#include "upgrade/step_lists.h"
#include "upgrade/upgrade_actions.h"

namespace vestoq {
namespace {

using testing::Narrow;
using upgrade_test::Hex;

constexpr HRESULT kRefused = static_cast<HRESULT>(0x80004004);

// The cascades as the resource expert's upgrade methods run them: with the real steps.
HRESULT UpgradeConfiguration(IquvConfiguration* configuration, uint32_t from, uint32_t to) {
  return UpgradeConfigurationCascade(configuration, from, to, DefaultUpgradeActions);
}
HRESULT UpgradeObject(IquvObject* object, uint32_t from, uint32_t to) {
  return UpgradeObjectCascade(object, from, to, DefaultUpgradeActions);
}

// The board lists the motion object as its child and names it; the motion
// object lists the board as its parent.
void LinkUnder(sim::Host& host, const GUID& board, const GUID& motion) {
  host.Set(board, AttrChildren, std::vector<GUID>{motion});
  host.Set(motion, AttrParents, std::vector<GUID>{board});
  host.Set(board, AttrMotionObject, motion);
}

// ---------------------------------------------------------------- expected values

// What the store should hold after an upgrade, worked out from the rows that
// each step applies, resolved on the store's final records; later rows win.
class Expected {
 public:
  explicit Expected(const sim::Host& host) : host_(host) {}

  void Writer(const GUID& motion, const upgrade::WriterTable& table) {
    for (uint32_t i = 0; i < table.count; ++i) Path(motion, table.rows[i].records, upgrade::WriterRowRecords);
  }
  void Table(const GUID& motion, const tables::ClassTable& table) {
    tables::RowGenerator rows(table);
    while (rows.Next()) Path(motion, rows.records(), rows.count());
  }

  // Every expected value on an object still in the configuration; the
  // number of values checked.
  size_t Check() const {
    size_t checked = 0;
    for (const auto& [key, value] : values_) {
      const GUID& target = targets_.at(key.first);
      if (!host_.Exists(target)) continue;
      EXPECT_TRUE(host_.Get(target, key.second) == value)
          << host_.Label(target) << " " << Hex(key.second) << " " << texts_.at(key);
      ++checked;
    }
    return checked;
  }

 private:
  void Path(const GUID& motion, const AttributePathRecord* records, uint32_t count) {
    GUID current = motion;
    for (uint32_t i = 0; i + 1 < count && !(current == GUID{}); ++i) {
      if (records[i].kind == AttributeKind::Reference) {
        current = host_.Reference(current, records[i].attributeId);
      } else {
        const std::vector<GUID> elements = host_.References(current, records[i].attributeId);
        const size_t e = std::strtoul(records[i].valueText, nullptr, 10);
        current = e < elements.size() ? elements[e] : GUID{};
      }
    }
    if (current == GUID{}) return;
    const AttributePathRecord& set = records[count - 1];
    const std::pair<std::string, uint32_t> key{sim::GuidText(current), set.attributeId};
    targets_[key.first] = current;
    values_[key] = upgrade_test::ValueOfText(set.attributeId, set.valueText);
    texts_[key] = set.valueText;
  }

  const sim::Host& host_;
  std::map<std::string, GUID> targets_;
  std::map<std::pair<std::string, uint32_t>, sim::Value> values_;
  std::map<std::pair<std::string, uint32_t>, std::string> texts_;
};

struct ClassRows {
  const GUID* motionClass;
  const tables::ClassTable* version5;
};

const ClassRows kVersion5Tables[] = {
    {&MotionClass_178A75BF, &tables::Version5Table_178A75BF},
    {&MotionClass_DC0987F5, &tables::Version5Table_DC0987F5},
    {&MotionClass_FE7FC4BB, &tables::Version5Table_FE7FC4BB},
    {&MotionClass_2CDE2B24, &tables::Version5Table_2CDE2B24},
    {&MotionClass_6A50E97E, &tables::Version5Table_6A50E97E},
    {&MotionClass_D2CBE151, &tables::Version5Table_D2CBE151},
    {&MotionClass_E4FB42BC, &tables::Version5Table_E4FB42BC},
};

const upgrade::WriterTable* Version3Writer(const GUID& cls) {
  if (cls == MotionClass_178A75BF) return &upgrade::Version3Writer_178A75BF;
  if (cls == MotionClass_3C6D2099) return &upgrade::Version3Writer_3C6D2099;
  if (cls == MotionClass_6A50E97E) return &upgrade::Version3Writer_6A50E97E;
  if (cls == MotionClass_D2CBE151) return &upgrade::Version3Writer_D2CBE151;
  if (cls == MotionClass_E4FB42BC) return &upgrade::Version3Writer_E4FB42BC;
  return nullptr;
}

const tables::ClassTable* Version5Table(const GUID& cls) {
  for (const ClassRows& c : kVersion5Tables)
    if (*c.motionClass == cls) return c.version5;
  return nullptr;
}

class UpgradeStoreTest : public testing::StoreTest {
 protected:
  GUID FirstElement(const GUID& motion, uint32_t reference, size_t e = 0) {
    const std::vector<GUID> elements = host().References(host().Reference(motion, reference), AttrElements);
    return e < elements.size() ? elements[e] : GUID{};
  }

 public:
  // What a swept run answered, and the object it upgraded.
  HRESULT result_ = S_OK;
  GUID object_{};
};

// ---------------------------------------------------------------- a whole configuration

// One motion object of each class (the two-element one under a board whose
// class has a board child), a synchronization-settings object of its own and
// a legacy board of the plug-in: from version 0 to 7, every value that a
// writer or table row sets is on the store and committed.
TEST_F(UpgradeStoreTest, ConfigurationFromZeroToSeven) {
  std::map<std::string, GUID> motion;
  std::vector<GUID> initial;
  for (const GUID* cls : MotionClassTable) {
    const GUID id = host().Create(*cls);
    motion[host().Label(id)] = id;
    initial.push_back(id);
  }
  const GUID two = motion.at("MotionClass_FE7FC4BB#1");
  host().Set(two, AttrName, std::u16string(u"Axis X"));
  const GUID board = host().Create(BoardClass_DF026FA6);
  LinkUnder(host(), board, two);
  const GUID boardChild = host().Reference(board, AttrBoardChild);
  const GUID loneSync = host().Create(SyncSettingsClass);
  const GUID legacy = host().Create(BoardClass_D6D2A7C3);
  host().Set(legacy, AttrPluginMark, uint32_t{1});
  host().ClearLog();

  ASSERT_EQ(Hex(UpgradeConfiguration(configuration(), 0, 7)), Hex(S_OK));

  // The two-element object is replaced; the new one is where it was.
  EXPECT_TRUE(host().IsRemoved(two));
  const GUID replaced = host().Reference(board, AttrMotionObject);
  ASSERT_TRUE(host().ClassOf(replaced) == MotionClass_178A75BF);
  EXPECT_EQ(Narrow(host().String(replaced, AttrName)), "Axis X");
  EXPECT_EQ(host().U32(boardChild, AttrBoardChildSetting), 2u);
  EXPECT_TRUE(host().IsRemoved(legacy));
  EXPECT_EQ(host().U32(loneSync, AttrPluginMark), 1u);

  // The rows of every step, in the order the steps apply them; the steps to
  // 3, 4 and 5 see the objects there were, the step to 7 those there are.
  Expected expected(host());
  for (const GUID& id : initial)
    if (const upgrade::WriterTable* writer = Version3Writer(host().ClassOf(id))) expected.Writer(id, *writer);
  expected.Writer(motion.at("MotionClass_178A75BF#1"), upgrade::Version4Writer_178A75BF);
  for (const ClassRows& c : kVersion5Tables)
    for (const GUID& id : initial)
      if (host().ClassOf(id) == *c.motionClass) expected.Table(id, *c.version5);
  for (const GUID& id : host().Objects(MotionClass_2CDE2B24))
    expected.Writer(id, upgrade::Version7Writer_2CDE2B24);
  for (const GUID& id : host().Objects(MotionClass_178A75BF))
    expected.Writer(id, upgrade::Version7Writer_178A75BF);
  EXPECT_GT(expected.Check(), 10000u);

  // Some values by hand: version-3 values that no later table covers, the
  // version-7 ones, and the U32 leaves of the Float rows.
  const GUID six = motion.at("MotionClass_3C6D2099#1");
  EXPECT_EQ(host().F64(FirstElement(six, AttrSettingsRef15, 2), 0x68C00603), 255.0);
  EXPECT_EQ(host().F64(FirstElement(six, AttrSettingsRef15, 1), 0x68C00603), 0.0);
  EXPECT_EQ(host().U32(FirstElement(motion.at("MotionClass_D2CBE151#1"), AttrSettingsRef14, 3), 0x58C0008D),
            1u);
  for (const GUID& id : host().Objects(MotionClass_178A75BF))
    for (size_t e = 0; e < 4; ++e)
      EXPECT_EQ(host().F64(FirstElement(id, AttrSettingsRef14, e), 0x68C00012), 16.0);
  const GUID eight = motion.at("MotionClass_2CDE2B24#1");
  EXPECT_EQ(host().U32(FirstElement(eight, AttrSettingsRef14, 7), 0x58C000FE), 6u);
  EXPECT_EQ(host().U32(FirstElement(eight, AttrSettingsRef14, 7), 0x58C0003C), 1u);
  EXPECT_EQ(host().F64(FirstElement(eight, AttrSettingsRef13, 7), 0x68C00012), 16.0);

  // Everything is stored: nothing is left pending after the final commit.
  for (const GUID& id : host().Objects()) EXPECT_FALSE(host().HasPending(id)) << host().Label(id);
  EXPECT_EQ(upgrade_test::UnpairedLinks(host()), std::vector<std::string>{});
}

// ---------------------------------------------------------------- single objects

// One object of each class from version 0 to 7: the writers of its class in
// each step (a single object gets no version-5 table of 2CDE2B24 or of the
// cleared classes), the marking of its configuration's synchronization
// settings, and a commit after each of the five steps.
TEST_F(UpgradeStoreTest, ObjectOfEachClassFromZeroToSeven) {
  struct Case {
    const GUID* motionClass;
    bool version4;
    bool version5;
    bool version7;
  };
  const Case cases[] = {
      {&MotionClass_178A75BF, true, true, true},    {&MotionClass_DC0987F5, false, true, false},
      {&MotionClass_2CDE2B24, false, false, true},  {&MotionClass_FE7FC4BB, false, true, false},
      {&MotionClass_3C6D2099, false, false, false}, {&MotionClass_D2CBE151, false, false, false},
      {&MotionClass_6A50E97E, false, false, false}, {&MotionClass_E4FB42BC, false, false, false},
  };
  for (const Case& c : cases) {
    Reset();
    const GUID id = host().Create(*c.motionClass);
    SCOPED_TRACE(host().Label(id));
    const GUID loneSync = host().Create(SyncSettingsClass);
    const GUID sync =
        host().Reference(id, *c.motionClass == MotionClass_178A75BF ? AttrSettingsRef13 : AttrSettingsRef1C);
    host().ClearLog();

    ASSERT_EQ(Hex(UpgradeObject(host().Object(id), 0, 7)), Hex(S_OK));

    EXPECT_EQ(host().U32(loneSync, AttrPluginMark), 1u);
    Expected expected(host());
    size_t rows = 0;
    if (const upgrade::WriterTable* writer = Version3Writer(*c.motionClass)) {
      expected.Writer(id, *writer);
      rows += writer->count;
    }
    if (c.version4) {
      expected.Writer(id, upgrade::Version4Writer_178A75BF);
      rows += upgrade::Version4Writer_178A75BF.count;
    }
    if (c.version5) {
      expected.Table(id, *Version5Table(*c.motionClass));
      // Besides its rows, the preamble's rescale writes three leaves per element.
      rows +=
          tables::RowCount(*Version5Table(*c.motionClass)) + 3 * Version5Table(*c.motionClass)->elementCount;
      // The table's preamble put new synchronization settings in place.
      EXPECT_FALSE(host().Reference(id, *c.motionClass == MotionClass_178A75BF ? AttrSettingsRef13
                                                                               : AttrSettingsRef1C) == sync);
    }
    if (c.version7) {
      const upgrade::WriterTable& writer = *c.motionClass == MotionClass_178A75BF
                                               ? upgrade::Version7Writer_178A75BF
                                               : upgrade::Version7Writer_2CDE2B24;
      expected.Writer(id, writer);
      rows += writer.count;
    }
    expected.Check();
    EXPECT_EQ(upgrade_test::TextWrites(host()), rows);
    if (*c.motionClass == MotionClass_FE7FC4BB) {
      EXPECT_TRUE(host().IsRemoved(id));
      EXPECT_EQ(host().Objects(MotionClass_178A75BF).size(), 1u);
    }
    for (const GUID& object : host().Objects())
      EXPECT_FALSE(host().HasPending(object)) << host().Label(object);
  }
}

// The step to 7 after a replacement still addresses the object passed in,
// which is removed by then: it gets no writer. When the store refuses calls
// on removed objects, the commit after the step to 6 finds no configuration
// through the removed object either (the replacement stays uncommitted), and
// reading its class before the step to 7 fails and is the result.
TEST_F(UpgradeStoreTest, ObjectReplacedBeforeTheStepToSeven) {
  for (bool refuseRemoved : {false, true}) {
    SCOPED_TRACE(refuseRemoved ? "calls on removed objects fail" : "calls on removed objects work");
    Reset();
    const GUID two = host().Create(MotionClass_FE7FC4BB);
    if (refuseRemoved) host().SetRemovedObjectCalls(sim::RemovedObjectCalls::Fail);
    host().ClearLog();
    const HRESULT hr = UpgradeObject(host().Object(two), 5, 7);
    EXPECT_EQ(Hex(hr), Hex(refuseRemoved ? sim::kErrRemoved : S_OK));
    EXPECT_TRUE(host().IsRemoved(two));
    const std::vector<GUID> fours = host().Objects(MotionClass_178A75BF);
    ASSERT_EQ(fours.size(), 1u);
    EXPECT_EQ(host().F64(FirstElement(fours[0], AttrSettingsRef14), 0x68C00012), 0.0);
    EXPECT_EQ(host().CountCalls("IquvConfiguration::Commit"), refuseRemoved ? 0u : 2u);
    EXPECT_EQ(host().HasPending(fours[0]), refuseRemoved);
  }
}

// An object of no motion class (a board) still gets its unique name, the
// marking below version 3 and a commit after each step.
TEST_F(UpgradeStoreTest, ObjectWithoutWriters) {
  const GUID first = Named(BoardClass_0C531F88, u"Board");
  const GUID second = Named(BoardClass_0C531F88, u"Board");
  const GUID loneSync = host().Create(SyncSettingsClass);
  host().ClearLog();
  EXPECT_EQ(Hex(UpgradeObject(host().Object(second), 1, 4)), Hex(S_OK));
  EXPECT_EQ(Narrow(host().String(second, AttrName)), "Board 1");
  EXPECT_EQ(Narrow(host().String(first, AttrName)), "Board");
  EXPECT_EQ(host().U32(loneSync, AttrPluginMark), 1u);
  EXPECT_EQ(upgrade_test::TextWrites(host()), 0u);
  // The marking commits the configuration once; the two steps once each.
  EXPECT_EQ(host().CountCalls("IquvConfiguration::Commit"), 3u);
}

// ---------------------------------------------------------------- fault sweeps

// What a swept run may answer: S_OK, E_FAIL for an exception, or the
// injected failure of a call whose result the method returns.
void CheckSweptRun(const testing::SweepRun& run, HRESULT hr, const std::vector<std::string>& returned) {
  SCOPED_TRACE("failing call " + std::to_string(run.n) + " " + run.faultedMethod);
  if (!run.fired) {
    EXPECT_EQ(Hex(hr), Hex(S_OK));
  }
  EXPECT_TRUE(hr == S_OK || hr == E_FAIL || hr == kRefused) << Hex(hr);
  if (hr == kRefused) {
    bool listed = false;
    for (const std::string& method : returned) listed = listed || method == run.faultedMethod;
    EXPECT_TRUE(listed);
  }
  EXPECT_LE(upgrade_test::UnpairedLinks(run.host).size(), 1u)
      << upgrade_test::Join(upgrade_test::UnpairedLinks(run.host));
}

// UpgradeConfiguration from 0 to 7 on a small configuration: a 3C6D2099
// object under a board with a board child, a synchronization-settings object
// and a legacy board. Only the final commit's failure is returned; an
// exception (the board child's setting) ends the method without it; every
// run that answers S_OK has stored everything.
TEST_F(UpgradeStoreTest, ConfigurationSweep) {
  const uint64_t points = testing::Sweep(
      *this,
      [](testing::StoreTest& t) {
        const GUID board = t.host().Create(BoardClass_AF4010A2);
        LinkUnder(t.host(), board, t.host().Create(MotionClass_3C6D2099));
        t.host().Create(SyncSettingsClass);
        t.host().Set(t.host().Create(BoardClass_E181619B), AttrPluginMark, uint32_t{1});
      },
      [](testing::StoreTest& t) {
        const HRESULT hr = UpgradeConfiguration(t.configuration(), 0, 7);
        static_cast<UpgradeStoreTest&>(t).result_ = hr;
      },
      [](testing::StoreTest& t, const testing::SweepRun& run) {
        const HRESULT hr = static_cast<UpgradeStoreTest&>(t).result_;
        CheckSweptRun(run, hr, {"IquvConfiguration::Commit"});
        const std::vector<sim::Call>& log = run.host.Log();
        ASSERT_FALSE(log.empty());
        if (hr == kRefused) {
          EXPECT_TRUE(log.back().faulted && log.back().Name() == "IquvConfiguration::Commit");
        }
        if (hr == S_OK) {
          for (const GUID& id : run.host.Objects())
            EXPECT_FALSE(run.host.HasPending(id)) << run.host.Label(id);
        }
        if (hr == E_FAIL) {
          EXPECT_NE(log.back().Name(), "IquvConfiguration::Commit");
        }
      },
      kRefused);
  std::cout << "UpgradeConfiguration sweep: " << points << " failure points\n";
  EXPECT_GT(points, 300u);
}

// UpgradeObject over two objects: a 3C6D2099 object from 0 to 7, and a
// two-element object from 5 to 7 (replaced in the step to 6). Failures of
// the class reads and of the commits after a step are returned; an
// exception in the replacement gives E_FAIL.
TEST_F(UpgradeStoreTest, ObjectSweeps) {
  struct Case {
    const GUID* motionClass;
    uint32_t from;
  };
  for (const Case& c : {Case{&MotionClass_3C6D2099, 0}, Case{&MotionClass_FE7FC4BB, 5}}) {
    SCOPED_TRACE(c.from);
    const uint64_t points = testing::Sweep(
        *this,
        [&](testing::StoreTest& t) {
          const GUID board = t.host().Create(BoardClass_DF026FA6);
          const GUID id = t.host().Create(*c.motionClass);
          LinkUnder(t.host(), board, id);
          t.Named(*c.motionClass, u"Motion");
          t.host().Create(SyncSettingsClass);
          static_cast<UpgradeStoreTest&>(t).object_ = id;
        },
        [&](testing::StoreTest& t) {
          auto& self = static_cast<UpgradeStoreTest&>(t);
          self.result_ = UpgradeObject(t.host().Object(self.object_), c.from, 7);
        },
        [](testing::StoreTest& t, const testing::SweepRun& run) {
          CheckSweptRun(run, static_cast<UpgradeStoreTest&>(t).result_,
                        {"IquvObject::GetClass", "IquvClass::GetID", "IquvConfiguration::Commit"});
        },
        kRefused);
    std::cout << "UpgradeObject sweep from " << c.from << ": " << points << " failure points\n";
    EXPECT_GT(points, 50u);
  }
}

// ---------------------------------------------------------------- timing

// Run by hand in the release build:
//   upgrade_store_test --gtest_also_run_disabled_tests --gtest_filter=*Thousand*
TEST_F(UpgradeStoreTest, DISABLED_ThousandMotionObjectsFromZeroToSeven) {
  const size_t classes = sizeof MotionClassTable / sizeof MotionClassTable[0];
  for (size_t i = 0; i < 1000; ++i) host().Create(*MotionClassTable[i % classes]);
  const auto start = std::chrono::steady_clock::now();
  const HRESULT hr = UpgradeConfiguration(configuration(), 0, 7);
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(Hex(hr), Hex(S_OK));
  std::cout << "1000 motion objects from 0 to 7: " << took.count() << " s, " << host().CallCount()
            << " host calls\n";
}

}  // namespace
}  // namespace vestoq
