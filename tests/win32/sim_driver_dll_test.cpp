// The real Kinetra32.dll stand-in under Windows: it loads, takes its
// configuration through kntr_sim_state and answers through its undecorated
// stdcall exports.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/kinetra32.h"
#include "platform/system.h"
#include "sim/driver/kinetra_state.h"

namespace {

// Cutting at the last backslash leaves the directory without a trailing separator, so callers add
// one before the library name.
std::string ProgramDirectory() {
  char path[MAX_PATH] = {};
  const DWORD n = plat::GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string p(path, n);
  return p.substr(0, p.find_last_of('\\'));
}

// GetProcAddress returns a generic function pointer, which is cast to F by way of void (*)(). A
// missing export gives null, so the tests assert the results before calling through them.
template <class F>
F Find(HMODULE m, const char* name) {
  return reinterpret_cast<F>(reinterpret_cast<void (*)()>(plat::GetProcAddress(m, name)));
}

TEST(Win32KinetraDll, LoadsIsConfiguredAndAnswers) {
  const std::string path = ProgramDirectory() + "\\" + plat::KinetraLibraryName;
  // With a full path Windows loads the file beside the test program instead of searching for a
  // library of that name.
  HMODULE m = plat::LoadLibraryA(path.c_str());
  ASSERT_NE(m, nullptr) << path;
  auto state = Find<sim::driver::KntrSimStateFn>(m, sim::driver::KntrSimStateName);
  auto info = Find<plat::KntrGetMotionBoardInfoFn>(m, plat::KntrGetMotionBoardInfoName);
  auto name = Find<plat::KntrGetMotionBoardNameFn>(m, plat::KntrGetMotionBoardNameName);
  auto isVirtual = Find<plat::KntrIsBoardVirtualFn>(m, plat::KntrIsBoardVirtualName);
  auto refresh = Find<plat::KntrRefreshResourceListFn>(m, plat::KntrRefreshResourceListName);
  ASSERT_TRUE(state && info && name && isVirtual && refresh);

  sim::driver::State& d = *state();
  ASSERT_EQ(d.layout, sim::driver::LayoutVersion);
  // The layout check comes first because the fields of a State laid out differently would be read
  // at the wrong places.
  sim::driver::Clear(d);
  sim::driver::AddBoard(d, 12, 21, 0xBEEF, "Motion board", 4, /*isVirtual=*/true);
  d.refreshResult = 7;

  EXPECT_EQ(refresh(), 7);
  // This start value differs from the expected 21 and turns up again below as valueBefore of the
  // second log entry.
  uint32_t value = 0xFFFFFFFFu;
  EXPECT_EQ(info(12, sim::driver::InfoType, &value), 0);
  EXPECT_EQ(value, 21u);
  value = 0;
  EXPECT_EQ(info(12, sim::driver::InfoIdentity, &value), 0);
  EXPECT_EQ(value, 0xBEEFu);
  // No board was added for 13, so the call must answer NoAnswer and leave the caller's 5 alone.
  value = 5;
  EXPECT_EQ(info(13, sim::driver::InfoStatus, &value), sim::driver::NoAnswer);
  EXPECT_EQ(value, 5u);
  char buffer[50];
  // With the buffer full of '#', the string comparison holds only if the DLL also writes the
  // terminating zero.
  std::memset(buffer, '#', sizeof buffer);
  uint32_t size = sizeof buffer;
  EXPECT_EQ(name(12, buffer, &size), 0);
  EXPECT_STREQ(buffer, "Motion board");
  EXPECT_NE(isVirtual(12), 0);

  // The log has one entry per call in call order: refresh is 0, the three info calls are 1 to 3,
  // name is 4 and isVirtual is 5.
  ASSERT_EQ(d.logCount, 6u);
  EXPECT_EQ(d.log[1].valueBefore, 0xFFFFFFFFu);
  EXPECT_EQ(d.log[3].slot, 13u);
  EXPECT_EQ(d.log[4].sizeBefore, 50u);
  EXPECT_TRUE(plat::FreeLibrary(m));
}

// The stdcall exports pop their own arguments: many calls through the pointer
// types leave the stack as it was (a wrong convention crashes or corrupts here).
TEST(Win32KinetraDll, CallingConventionHoldsOverManyCalls) {
  const std::string path = ProgramDirectory() + "\\" + plat::KinetraLibraryName;
  HMODULE m = plat::LoadLibraryA(path.c_str());
  ASSERT_NE(m, nullptr);
  auto state = Find<sim::driver::KntrSimStateFn>(m, sim::driver::KntrSimStateName);
  auto info = Find<plat::KntrGetMotionBoardInfoFn>(m, plat::KntrGetMotionBoardInfoName);
  ASSERT_TRUE(state && info);
  sim::driver::Clear(*state());
  sim::driver::SetInfo(*state(), 1, 1120, 0, 33);
  uint32_t sum = 0;
  for (int i = 0; i < 10000; ++i) {
    uint32_t value = 0;
    info(1, 1120, &value);
    sum += value;
  }
  EXPECT_EQ(sum, 330000u);
  // The log keeps MaxLog entries and counts the rest as dropped.
  EXPECT_EQ(state()->logDropped, 10000u - sim::driver::MaxLog);
  plat::FreeLibrary(m);
}

}  // namespace
