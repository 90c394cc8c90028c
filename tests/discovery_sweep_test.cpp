// Fault sweeps over the scan: every host call of a Discover with three
// boards, and of a rescan, fails once in turn. After each run
// nothing leaked, the links are in pairs, no motion object was lost, and a
// clean scan brings the configuration back in step with the boards.
#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <string>

#include "tests/discovery_support.h"

namespace vestoq {
namespace {

using namespace testing_support;

class ScanSweepTest : public ScanTest {
 protected:
  const sim::PluginSchemaOptions kOptions{true, sim::OptionalSubObject::TwoParts};

  // An earlier scan saw boards in slots 1, 2 and 7; now slot 1 is the same,
  // slot 2 holds another kind of board, slot 5 a new one, and slot 7 is empty.
  void Prepare() {
    PlugBoard(1, 3, 10, "Plovik A");
    PlugBoard(2, 25, 20, "Plovik B");
    PlugBoard(7, 36, 70, "Plovik C");
    ASSERT_TRUE(Discover());
    UnplugBoard(7);
    Driver().slots[2].type = 28;
    PlugBoard(5, 34, 50, "Plovik D");
    motionsBefore_ = MotionObjects(host());
    host().ClearLog();
  }

  void CheckRun(BOOL scanned, uint64_t n, bool fired) {
    SCOPED_TRACE("call " + std::to_string(n));
    if (!fired) {
      EXPECT_EQ(scanned, TRUE);
    }
    EXPECT_TRUE(scanned == TRUE || scanned == FALSE) << scanned;
    EXPECT_LE(LinkProblems(host()).size(), 1u) << Join(LinkProblems(host()));
    for (const GUID& motion : motionsBefore_) {
      EXPECT_TRUE(host().Exists(motion)) << host().Label(motion);
    }

    // A clean scan repairs what the failed one left undone.
    ASSERT_TRUE(Discover());
    EXPECT_LE(LinkProblems(host()).size(), 1u) << Join(LinkProblems(host()));
    EXPECT_EQ(BoardObjects(host()).size(), 3u);
    const uint32_t slots[] = {1, 2, 5};
    const uint32_t types[] = {3, 28, 34};
    for (int i = 0; i < 3; ++i) {
      const std::vector<GUID> boards = BoardObjectsInSlot(host(), slots[i]);
      ASSERT_EQ(boards.size(), 1u) << "slot " << slots[i];
      EXPECT_EQ(host().U32(boards[0], AttrBoardType), types[i]);
      const GUID motion = host().Reference(boards[0], AttrMotionObject);
      ASSERT_TRUE(host().Exists(motion)) << "slot " << slots[i];
      EXPECT_EQ(host().ClassOf(motion), *MotionClassForBoardType(types[i]));
    }
    EXPECT_TRUE(BoardObjectsInSlot(host(), 7).empty());
    for (const GUID& motion : motionsBefore_) {
      EXPECT_TRUE(host().Exists(motion)) << host().Label(motion);
    }
  }

  std::vector<GUID> motionsBefore_;
};

// The sweeps run in parts of kPart failure points, each its own test case, so
// that they run side by side; the last part goes on to the end. A part that
// starts past the end tries one run, in which no fault fires.
constexpr uint64_t kPart = 250;
constexpr int kParts = 4;

class DiscoverSweep : public ScanSweepTest, public ::testing::WithParamInterface<int> {};

TEST_P(DiscoverSweep, DiscoverWithThreeBoards) {
  const uint64_t first = GetParam() * kPart + 1;
  const uint64_t last = GetParam() + 1 == kParts ? 0 : first + kPart - 1;
  const SweepResult result = Sweep(
      kOptions, [&] { Prepare(); }, [&] { return Discover(); },
      [&](BOOL scanned, uint64_t n, bool fired) { CheckRun(scanned, n, fired); }, first, last);
  if (GetParam() == 0) {
    EXPECT_EQ(result.lastFired, kPart);  // the sweep reaches the next part
  }
  if (result.complete) std::cout << "Discover sweep: " << result.lastFired << " failure points\n";
}
INSTANTIATE_TEST_SUITE_P(Parts, DiscoverSweep, ::testing::Range(0, kParts));

class RescanSweep : public ScanSweepTest, public ::testing::WithParamInterface<int> {};

TEST_P(RescanSweep, Rescan) {
  const uint64_t first = GetParam() * kPart + 1;
  const uint64_t last = GetParam() + 1 == kParts ? 0 : first + kPart - 1;
  const SweepResult result = Sweep(
      kOptions, [&] { Prepare(); }, [&] { return Rescan(); },
      [&](BOOL scanned, uint64_t n, bool fired) { CheckRun(scanned, n, fired); }, first, last);
  if (GetParam() == 0) {
    EXPECT_EQ(result.lastFired, kPart);
  }
  if (result.complete) std::cout << "rescan sweep: " << result.lastFired << " failure points\n";
}
INSTANTIATE_TEST_SUITE_P(Parts, RescanSweep, ::testing::Range(0, kParts));

// The same scan with the driver failing instead: each of its information,
// name and virtual calls fails once in turn. A failed call changes what the
// scan sees (a skipped slot, identity 0, no name), never the user's data.
TEST_F(ScanSweepTest, DriverFailsOnceInTurn) {
  uint32_t points = 0;
  for (uint32_t n = 1;; ++n) {
    SCOPED_TRACE("driver call " + std::to_string(n));
    Fresh(kOptions);
    Prepare();
    Driver().failAt = n;
    Driver().counted = 0;
    const BOOL scanned = Discover();
    const bool fired = Driver().fired;
    Driver().failAt = 0;
    EXPECT_TRUE(scanned == TRUE || scanned == FALSE) << scanned;
    EXPECT_EQ(host().Report(), "");
    EXPECT_LE(LinkProblems(host()).size(), 1u) << Join(LinkProblems(host()));
    for (const GUID& motion : motionsBefore_) {
      EXPECT_TRUE(host().Exists(motion)) << host().Label(motion);
    }
    if (!fired) {
      EXPECT_EQ(scanned, TRUE);
      break;
    }
    ASSERT_TRUE(Discover());
    EXPECT_EQ(Join(LinkProblems(host())), "");
    for (uint32_t slot : {1u, 2u, 5u}) EXPECT_EQ(BoardObjectsInSlot(host(), slot).size(), 1u) << slot;
    EXPECT_TRUE(BoardObjectsInSlot(host(), 7).empty());
    points = n;
    if (HasFailure()) break;
  }
  std::cout << "driver sweep: " << points << " failure points\n";
  EXPECT_GT(points, 50u);
}

// The same scan with the driver throwing std::bad_alloc at each of its calls
// in turn, through Discover and through a rescan: the scan answers 0 with the
// configuration's pending changes reverted, so no object is left half made or
// with a cleared present flag, and a clean scan repairs the rest.
TEST_F(ScanSweepTest, DriverThrowsInTurn) {
  struct Entry {
    const char* name;
    std::function<BOOL()> act;
  };
  const Entry entries[] = {
      {"Discover", [this] { return Discover(); }},
      {"rescan", [this] { return Rescan(); }},
  };
  for (const Entry& entry : entries) {
    uint32_t points = 0;
    for (uint32_t n = 1;; ++n) {
      SCOPED_TRACE(std::string(entry.name) + ", driver call " + std::to_string(n));
      Fresh(kOptions);
      Prepare();
      Driver().throwAt = n;
      Driver().counted = 0;
      const BOOL scanned = entry.act();
      const bool fired = Driver().fired;
      Driver().throwAt = 0;
      if (!fired) {
        EXPECT_EQ(scanned, TRUE);
        break;
      }
      EXPECT_EQ(scanned, FALSE);
      ASSERT_FALSE(host().Log().empty());
      EXPECT_EQ(host().Log().back().Name(), "IquvConfiguration::Revert");
      for (const GUID& id : host().Objects()) EXPECT_FALSE(host().HasPending(id)) << host().Label(id);
      EXPECT_EQ(Join(LinkProblems(host())), "");
      CheckRun(scanned, n, fired);
      points = n;
      if (HasFailure()) break;
    }
    std::cout << entry.name << " driver-throw sweep: " << points << " failure points\n";
    EXPECT_GT(points, 50u);
  }
}

}  // namespace
}  // namespace vestoq
