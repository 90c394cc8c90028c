/*
 * Exercises the simulated driver library through the functions it exports. SetUp installs it on a
 * freshly reset machine, loads it by name and looks up four functions, which the tests then call
 * as a user of the driver would. Answers are configured beforehand in the shared native State,
 * which also logs the calls made, so results, out values and log entries can be compared. The
 * library has to be freed before the leak report is read, which TearDown does.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/kinetra32.h"
#include "platform/system.h"
#include "sim/driver/kinetra_native.h"
#include "sim/system/system.h"

namespace {

using namespace sim::driver;

template <class F>
F Find(HMODULE m, const char* name) {
  // The step through void (*)() is the usual way to convert between unrelated function types
  // without a compiler warning. A missing export stays null, which SetUp's assertion depends on.
  return reinterpret_cast<F>(reinterpret_cast<void (*)()>(plat::GetProcAddress(m, name)));
}

class SimDriver : public ::testing::Test {
 protected:
  void SetUp() override {
    // Reset has to come before Install, since it takes an installed driver away again, as the last
    // test shows; the load then answers null.
    sim::Reset();
    path = Install();
    module = plat::LoadLibraryA(plat::KinetraLibraryName);
    ASSERT_NE(module, nullptr);
    info = Find<plat::KntrGetMotionBoardInfoFn>(module, plat::KntrGetMotionBoardInfoName);
    name = Find<plat::KntrGetMotionBoardNameFn>(module, plat::KntrGetMotionBoardNameName);
    isVirtual = Find<plat::KntrIsBoardVirtualFn>(module, plat::KntrIsBoardVirtualName);
    refresh = Find<plat::KntrRefreshResourceListFn>(module, plat::KntrRefreshResourceListName);
    ASSERT_TRUE(info && name && isVirtual && refresh);
  }
  void TearDown() override {
    if (module != nullptr) plat::FreeLibrary(module);
    EXPECT_EQ(sim::LeakReport(), "");
  }

  std::string path;
  HMODULE module = nullptr;
  plat::KntrGetMotionBoardInfoFn info = nullptr;
  plat::KntrGetMotionBoardNameFn name = nullptr;
  plat::KntrIsBoardVirtualFn isVirtual = nullptr;
  plat::KntrRefreshResourceListFn refresh = nullptr;
};

// Each (slot, code) answers as configured; the log keeps what *value held
// when the call came, so a test can check the caller's presets.
TEST_F(SimDriver, InformationAnswersAndTheLogOfPresets) {
  State& d = NativeState();
  AddBoard(d, 3, 17, 0x1234, "Board", 9);
  SetInfo(d, 4, InfoExcluded, 5, 1);                  // fails, but writes 1
  SetInfo(d, 5, InfoStatus, 0, 0, /*writes=*/false);  // succeeds without writing

  uint32_t value = 0xFFFFFFFFu;
  EXPECT_EQ(info(3, InfoType, &value), 0);
  EXPECT_EQ(value, 17u);
  value = 0;
  EXPECT_EQ(info(3, InfoIdentity, &value), 0);
  EXPECT_EQ(value, 0x1234u);
  value = 0xFFFFFFFFu;
  EXPECT_EQ(info(4, InfoExcluded, &value), 5);
  EXPECT_EQ(value, 1u);
  value = 0xFFFFFFFFu;
  EXPECT_EQ(info(5, InfoStatus, &value), 0);
  EXPECT_EQ(value, 0xFFFFFFFFu);
  value = 77;
  EXPECT_EQ(info(6, InfoStatus, &value), NoAnswer) << "an unconfigured slot";
  EXPECT_EQ(value, 77u);
  EXPECT_EQ(info(3, InfoType, nullptr), 0);
  EXPECT_EQ(refresh(), 0);

  // Six info calls and one refresh make 7 entries. Failed calls are logged too: index 4 is the
  // unconfigured slot 6, index 5 the call with a null pointer.
  ASSERT_EQ(d.logCount, 7u);
  EXPECT_EQ(d.log[0].valueBefore, 0xFFFFFFFFu);
  EXPECT_EQ(d.log[1].valueBefore, 0u);
  EXPECT_EQ(d.log[1].code, InfoIdentity);
  EXPECT_EQ(d.log[4].slot, 6u);
  EXPECT_EQ(d.log[4].result, NoAnswer);
  EXPECT_EQ(d.log[5].pointerNull, 1u);
  EXPECT_EQ(d.log[6].operation, static_cast<uint32_t>(OpRefresh));
  EXPECT_EQ(CountCalls(d, OpInfo), 6u);
}

// The name bytes arrive as configured, cut at the size offered.
TEST_F(SimDriver, NameBytesAndVirtualFlag) {
  State& d = NativeState();
  struct Case {
    const char* bytes;
    uint32_t length;
    uint32_t offered;
    std::string expected;  // the 8 bytes of the buffer afterwards
  };
  // Expected texts with an embedded NUL are built with an explicit length of 8, or the std::string
  // would end at the NUL.
  const Case cases[] = {
      {"Ab\0", 3, 8, std::string("Ab\0#####", 8)},
      {"Ab", 2, 8, "Ab######"},                                  // without a NUL
      {"ABCDEFGHIJ\0", 11, 8, "ABCDEFGH"},                       // longer than the buffer
      {"\0", 1, 8, std::string("\0#######", 8)},                 // empty
      {"\xE9t\xE9\0", 4, 8, std::string("\xE9t\xE9\0####", 8)},  // non-ASCII
  };
  for (const Case& c : cases) {
    SetNameBytes(d, 2, c.bytes, c.length);
    char buffer[8];
    // The '#' fill shows which bytes the driver wrote: "Ab" without a NUL changes two bytes and
    // leaves six, so a caller can't count on a terminator.
    std::memset(buffer, '#', sizeof buffer);
    uint32_t size = c.offered;
    EXPECT_EQ(name(2, buffer, &size), 0);
    EXPECT_EQ(std::string(buffer, 8), c.expected);
    EXPECT_EQ(size, c.offered) << "the size is left alone unless configured";
    EXPECT_EQ(d.log[d.logCount - 1].sizeBefore, c.offered);
  }
  FailName(d, 2, 3);
  char buffer[8] = "xxxxxxx";
  uint32_t size = 8;
  EXPECT_EQ(name(2, buffer, &size), 3);
  EXPECT_STREQ(buffer, "xxxxxxx");
  EXPECT_EQ(name(40, buffer, &size), NoAnswer) << "no slot 40";

  SetVirtual(d, 2, true);
  EXPECT_NE(isVirtual(2), 0);
  EXPECT_EQ(isVirtual(1), 0);
}

TEST_F(SimDriver, LibraryOrOneOperationCanBeAbsent) {
  RemoveOperation(plat::KntrIsBoardVirtualName);
  EXPECT_EQ(plat::GetProcAddress(module, plat::KntrIsBoardVirtualName), nullptr);
  EXPECT_NE(plat::GetProcAddress(module, plat::KntrGetMotionBoardNameName), nullptr);
  plat::FreeLibrary(module);
  // Cleared so that TearDown does not free the same module a second time.
  module = nullptr;
  sim::Reset();  // without Install, no driver library
  EXPECT_EQ(plat::LoadLibraryA(plat::KinetraLibraryName), nullptr);
  EXPECT_EQ(Install(sim::modules::HostDirectory()), sim::modules::HostDirectory() + "\\Kinetra32.dll");
  EXPECT_EQ(NativeState().logCount, 0u) << "Install starts from a clear state";
}

}  // namespace
