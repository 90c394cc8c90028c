// Fault sweeps over the resource expert's device-removal notification and its
// object-created hook: every host call fails once in turn.
#include <gtest/gtest.h>

#include <iostream>
#include <string>

#include "tests/experts_support.h"

namespace vestoq {
namespace {

using namespace testing_support;

// Both tests pass Sweep the same three parts: a prepare step that builds the host's objects, the
// expert call under test, and a check that judges the result of that call. Prepare and check share
// state through captured variables and the fixture, so prepare must refill it on each pass. The
// check first accepts a clean failure or a success, then repeats the call without the fault and
// expects the work to be finished.
class ExpertSweepTest : public ExpertTest {
 protected:
  // Motion objects present just before the notification; the removal takes board objects only, so
  // all of these must survive it.
  std::vector<GUID> motionsBefore_;
};

TEST_F(ExpertSweepTest, DeviceRemovalNotification) {
  const char* nodeKey = "System\\CurrentControlSet\\Services\\Class\\Zendrat\\PlugInClass";
  const char* mappingKey = "System\\CurrentControlSet\\Services\\Class\\Zendrat\\UserMappings";
  GUID keptBoard{};
  auto prepare = [&] {
    sim::os::SetVersion(1, 4, 0);  // the table from the driver's Node values
    // The removed device is found in two steps: 0x1A matches the text "1A" of Node3, and
    // BoardID3Mapping holds 3, so slot 3 is emptied.
    sim::registry::SetString(nodeKey, "Node3", "1A");
    sim::registry::SetDword(mappingKey, "BoardID3Mapping", 3);
    PlugBoard(3, 27, 30);
    PlugBoard(4, 3, 40);
    ASSERT_EQ(Hex(Discover()), Hex(S_OK));
    // A second board object in slot 3, unmarked, with its own motion object.
    ASSERT_EQ(Hex(expert_->Initialize(Config(), 0)), Hex(S_OK));
    const GUID stray = host().Create(BoardClass_AB745077);
    host().Set(stray, AttrBoardSlot, 3u);
    keptBoard = BoardObjectsInSlot(host(), 4).at(0);
    motionsBefore_ = MotionObjects(host());
    host().ClearLog();
  };
  auto check = [&](HRESULT hr, uint64_t n, bool fired) {
    SCOPED_TRACE("call " + std::to_string(n));
    EXPECT_TRUE(hr == S_OK || hr == E_FAIL) << Hex(hr);
    if (!fired) {
      EXPECT_EQ(Hex(hr), Hex(S_OK));
    }
    // S_OK under a fault still promises an empty slot; only E_FAIL may leave board objects behind.
    if (hr == S_OK) {
      EXPECT_TRUE(BoardObjectsInSlot(host(), 3).empty());
    }
    for (const GUID& motion : motionsBefore_) EXPECT_TRUE(host().Exists(motion)) << host().Label(motion);
    EXPECT_TRUE(host().Exists(keptBoard));
    // A call that fails midway may leave one link inconsistent, but no more.
    EXPECT_LE(LinkProblems(host()).size(), 1u) << Join(LinkProblems(host()));

    // The notification again, without the fault, finishes the removal.
    EXPECT_EQ(Hex(expert_->Notify(NotifyDeviceRemoved, 0x1A, 0)), Hex(S_OK));
    EXPECT_TRUE(BoardObjectsInSlot(host(), 3).empty());
    for (const GUID& motion : motionsBefore_) EXPECT_TRUE(host().Exists(motion)) << host().Label(motion);
    EXPECT_NE(host().Reference(keptBoard, AttrMotionObject), GUID{});
  };
  const SweepResult result = Sweep(
      {}, prepare, [&] { return expert_->Notify(NotifyDeviceRemoved, 0x1A, 0); }, check);
  EXPECT_TRUE(result.complete);
  std::cout << "device-removal sweep: " << result.lastFired << " failure points\n";
  // A floor on the failure points, so that a sweep that ends early cannot pass.
  EXPECT_GT(result.lastFired, 20u);
}

TEST_F(ExpertSweepTest, ObjectCreatedHook) {
  GUID renamed{};
  std::vector<GUID> others;
  auto prepare = [&] {
    // Otherwise others[0] and others[1] would still name the objects of an earlier pass.
    others.clear();
    for (const char16_t* name : {u"Axis", u"Axis 1"}) {
      others.push_back(host().Create(MotionClass_E4FB42BC));
      host().Set(others.back(), AttrName, std::u16string(name));
    }
    renamed = host().Create(MotionClass_E4FB42BC);
    host().Set(renamed, AttrName, std::u16string(u"Axis"));
    host().ClearLog();
  };
  auto check = [&](HRESULT hr, uint64_t n, bool fired) {
    SCOPED_TRACE("call " + std::to_string(n));
    // S_FALSE is the answer when the renaming fails, E_FAIL when the class cannot be read.
    EXPECT_TRUE(hr == S_OK || hr == S_FALSE || hr == E_FAIL) << Hex(hr);
    if (!fired) {
      EXPECT_EQ(Hex(hr), Hex(S_OK));
      // "Axis" and "Axis 1" are taken, so the next free number is 2.
      EXPECT_EQ(host().String(renamed, AttrName), u"Axis 2");
    }
    EXPECT_EQ(host().String(others[0], AttrName), u"Axis");
    EXPECT_EQ(host().String(others[1], AttrName), u"Axis 1");
    // Once more without the fault: the name ends unique.
    EXPECT_EQ(Hex(expert_->OnObjectCreated(host().Object(renamed))), Hex(S_OK));
    const std::u16string name = host().String(renamed, AttrName);
    EXPECT_TRUE(name != u"Axis" && name != u"Axis 1") << std::string(name.begin(), name.end());
  };
  const SweepResult result = Sweep(
      {}, prepare, [&] { return expert_->OnObjectCreated(host().Object(renamed)); }, check);
  EXPECT_TRUE(result.complete);
  std::cout << "object-created sweep: " << result.lastFired << " failure points\n";
  EXPECT_GT(result.lastFired, 10u);
}

}  // namespace
}  // namespace vestoq
