// The driver binding: where the library is loaded from, what a scan does when
// it cannot be reached, and that a later call binds it.
#include <gtest/gtest.h>

#include <string>

#include "tests/discovery_support.h"

namespace vestoq {
namespace {

using namespace testing_support;

class DriverBindingTest : public ScanTest {
 protected:
  void SetUp() override {
    ScanTest::SetUp();
    sim::modules::Remove(DriverPathIn(sim::modules::SystemDirectory()));
  }

  static bool EveryLoadByFullPath() {
    for (const sim::modules::LoadRecord& load : sim::modules::Loads()) {
      if (load.asked.find('\\') == std::string::npos) return false;
    }
    return true;
  }
};

// Without the library or one of its operations the scan stops at its first
// driver call. The refresh still runs when the library has it, and the library
// is let go after it; every call tries the binding again.
TEST_F(DriverBindingTest, UnreachableDriverStopsTheScanBeforeAnyChange) {
  struct Case {
    const char* what;
    bool installed;
    const char* missing;
    bool refreshes;
  };
  const Case cases[] = {
      {"no library", false, "", false},
      {"no refresh operation", true, plat::KntrRefreshResourceListName, false},
      {"no board information", true, plat::KntrGetMotionBoardInfoName, true},
      {"no board name", true, plat::KntrGetMotionBoardNameName, true},
      {"no virtual test", true, plat::KntrIsBoardVirtualName, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fresh({}, false);
    const std::string path = DriverPathIn(sim::modules::SystemDirectory());
    if (c.installed) InstallDriver(sim::modules::SystemDirectory(), c.missing);
    const GUID marked = host().Create(BoardClass_AB745077);
    host().Set(marked, AttrPluginMark, 1u);
    host().Set(marked, AttrBoardPresent, 1u);
    host().Set(marked, AttrBoardSlot, 9u);
    PlugBoard(1, 3, 1);

    EXPECT_FALSE(Discover());
    EXPECT_EQ(Driver().refreshCalls, c.refreshes ? 1u : 0u);
    EXPECT_EQ(Driver().infoCalls, 0u);
    EXPECT_EQ(BoardObjects(host()), std::vector<GUID>{marked});  // nothing created or removed
    EXPECT_EQ(host().U32(marked, AttrBoardPresent), 0u);         // cleared, as by any scan that stops
    EXPECT_FALSE(scanner_->driver().bound());
    EXPECT_EQ(sim::modules::References(path), 0u);

    // The rescan answers the same, and tries the library again.
    EXPECT_FALSE(Rescan());
    EXPECT_EQ(Driver().refreshCalls, c.refreshes ? 2u : 0u);
    EXPECT_EQ(Driver().infoCalls, 0u);
    EXPECT_FALSE(scanner_->driver().bound());
    EXPECT_EQ(sim::modules::LoadCount(path), c.installed ? 2u : 0u);
    EXPECT_EQ(sim::modules::FreeCount(path), sim::modules::LoadCount(path));
    EXPECT_EQ(sim::modules::References(path), 0u);
    EXPECT_TRUE(EveryLoadByFullPath());
  }
}

// A library whose missing operation turns up later is bound then, and held
// from there on; nothing of the earlier tries is left behind.
TEST_F(DriverBindingTest, LibraryMissingAnOperationIsBoundOnceItHasThemAll) {
  const std::string path = DriverPathIn(sim::modules::SystemDirectory());
  InstallDriver(sim::modules::SystemDirectory(), plat::KntrIsBoardVirtualName);
  PlugBoard(1, 3, 1);
  EXPECT_FALSE(Discover());
  EXPECT_EQ(sim::modules::References(path), 0u);

  sim::modules::Remove(path);
  InstallDriver(sim::modules::SystemDirectory());
  EXPECT_TRUE(Discover());
  EXPECT_TRUE(scanner_->driver().bound());
  EXPECT_EQ(Driver().refreshCalls, 2u);
  EXPECT_EQ(BoardObjects(host()).size(), 1u);
  EXPECT_EQ(sim::modules::References(path), 1u);
  EXPECT_TRUE(Discover());
  EXPECT_EQ(sim::modules::References(path), 1u);  // kept, not loaded again

  DropScanner();
  EXPECT_EQ(sim::modules::References(path), 0u);
}

TEST_F(DriverBindingTest, BoundOnALaterCallAndKeptUntilTheScannerGoes) {
  PlugBoard(1, 3, 1);
  EXPECT_FALSE(Discover());

  const std::string path = DriverPathIn(sim::modules::SystemDirectory());
  InstallDriver(sim::modules::SystemDirectory());
  EXPECT_TRUE(Discover());
  EXPECT_EQ(Driver().refreshCalls, 1u);
  EXPECT_EQ(BoardObjects(host()).size(), 1u);
  EXPECT_TRUE(scanner_->driver().bound());

  EXPECT_TRUE(Discover());
  EXPECT_TRUE(Rescan());
  EXPECT_EQ(Driver().refreshCalls, 3u);
  EXPECT_EQ(sim::modules::LoadCount(path), 1u);  // bound once
  EXPECT_EQ(sim::modules::References(path), 1u);

  DropScanner();
  EXPECT_EQ(sim::modules::FreeCount(path), 1u);
  EXPECT_EQ(sim::modules::References(path), 0u);
}

TEST_F(DriverBindingTest, LoadedFromTheSystemDirectoryThenTheHostDirectoryNeverByBareName) {
  struct Case {
    const char* what;
    bool inSystem;
    bool inHost;
    bool systemDirectoryFails;
    bool found;
    std::string loadedFrom;  // "system" or "host"
  };
  const Case cases[] = {
      {"system directory first", true, true, false, true, "system"},
      {"host directory next", false, true, false, true, "host"},
      {"system directory unknown", true, true, true, true, "host"},
      {"neither", false, false, false, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fresh({}, false);
    const std::string systemPath = DriverPathIn(sim::modules::SystemDirectory());
    const std::string hostPath = DriverPathIn(sim::modules::HostDirectory());
    if (c.inSystem) InstallDriver(sim::modules::SystemDirectory());
    if (c.inHost) InstallDriver(sim::modules::HostDirectory());
    if (c.systemDirectoryFails) sim::modules::SystemDirectoryFaults().FailAlways();
    PlugBoard(1, 3, 1);

    EXPECT_EQ(Discover(), c.found ? TRUE : FALSE);
    EXPECT_TRUE(EveryLoadByFullPath());
    EXPECT_EQ(sim::modules::References(systemPath), c.loadedFrom == "system" ? 1u : 0u);
    EXPECT_EQ(sim::modules::References(hostPath), c.loadedFrom == "host" ? 1u : 0u);
    DropScanner();
    EXPECT_EQ(sim::modules::References(systemPath) + sim::modules::References(hostPath), 0u);
  }
}

TEST_F(DriverBindingTest, HostExecutableWithoutADirectoryIsNoSearchPath) {
  sim::modules::SetHostExecutable("Varnex.exe");
  PlugBoard(1, 3, 1);
  EXPECT_FALSE(Discover());
  EXPECT_TRUE(EveryLoadByFullPath());
}

}  // namespace
}  // namespace vestoq
