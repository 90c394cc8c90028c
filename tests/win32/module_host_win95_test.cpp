// The device-removal notification of the real module with Wine reporting
// Windows 95 to this program (its per-program version setting, written by
// the ctest fixture before the program starts): the device table is read
// from the driver's records in the registry of the Wine prefix, in the older
// or the newer driver's layout as the last Discover's Rudvak32.dll says, and
// the board objects of the matching slot leave the store.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "tests/win32/module_host_support.h"

namespace module_host_test {
namespace {

using module_test::Hex;

bool RunningAsWindows95(std::string* seen) {
  OSVERSIONINFOA os{};
  os.dwOSVersionInfoSize = sizeof os;
  if (!GetVersionExA(&os)) {
    *seen = "GetVersionExA failed";
    return false;
  }
  *seen = "platform " + std::to_string(os.dwPlatformId) + ", version " + std::to_string(os.dwMajorVersion) +
          "." + std::to_string(os.dwMinorVersion);
  return os.dwPlatformId == 1 && os.dwMajorVersion == 4 && os.dwMinorVersion == 0;
}

class ModuleHostWin95 : public HostSession {
 protected:
  void SetUp() override {
    std::string seen;
    ASSERT_TRUE(RunningAsWindows95(&seen))
        << seen << ": Wine's version setting for this program is not win95";
    ASSERT_EQ(registry_.error(), "");
    HostSession::SetUp();
  }
  ZendratRegistry registry_;
};

// Which board leaves for a key, by the layout the expert reads (see
// ZendratRegistry for the values).
TEST_F(ModuleHostWin95, DeviceRemovedTakesTheBoardOfTheMatchingSlot) {
  enum Expert {
    Newer,  // the expert that discovered with 5.1.3.12
    Older,  // the expert that discovered with 4.0.2.7
    Fresh,  // a new expert that never ran Discover: the older driver's layout
  };
  const struct Case {
    const char* what;
    Expert expert;
    uint32_t key;
    uint32_t removedSlot;  // 0: none, and the answer is E_FAIL
  } cases[] = {
      {"newer layout, slot 4 through its mapping", Newer, 0x1A, 4},
      {"newer layout, slot 12 through its mapping", Newer, 0x5E, 12},
      {"newer layout, slot 4's value of the older layout", Newer, 0x2B, 0},
      {"newer layout, a node that no slot maps to", Newer, 0x77, 0},
      {"newer layout, key 0 (slots without a device)", Newer, 0, 0},
      {"older layout, slot 4", Older, 0x2B, 4},
      {"older layout, slot 12 (white space and 0x before the digits)", Older, 0x3C, 12},
      {"older layout, slot 4's value of the newer layout", Older, 0x1A, 0},
      {"older layout, key 0 (slot 1's value has no digit)", Older, 0, 0},
      {"fresh expert reads the older layout", Fresh, 0x2B, 4},
      {"fresh expert, the newer layout's value", Fresh, 0x1A, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NewStore();
    Held<HostResourceExpert> discovered = Discover(c.expert == Older ? kRudvak4 : kRudvak5);
    ASSERT_NE(discovered, nullptr);
    Held<HostResourceExpert> expert = c.expert == Fresh ? CreateResourceExpert() : std::move(discovered);
    ASSERT_NE(expert, nullptr);
    sim::Host& h = host();
    const GUID removed = c.removedSlot == 0 ? GUID{} : BoardInSlot(c.removedSlot);
    const GUID removedMotion = c.removedSlot == 0 ? GUID{} : h.Reference(removed, kAttrMotionObject);
    const GUID removedChild = c.removedSlot == 0 ? GUID{} : h.Reference(removed, kAttrBoardChild);

    ASSERT_EQ(Hex(S_OK), Hex(expert->Initialize(config(), 0)));
    EXPECT_EQ(Hex(c.removedSlot == 0 ? E_FAIL : S_OK), Hex(expert->Notify(kNotifyDeviceRemoved, c.key, 0)));

    for (const Board& b : ThreeBoards()) {
      EXPECT_EQ(BoardInSlot(b.slot) == GUID{}, b.slot == c.removedSlot) << "slot " << b.slot;
    }
    if (c.removedSlot == 0) continue;
    EXPECT_TRUE(h.IsRemoved(removed));
    EXPECT_TRUE(h.IsRemoved(removedChild)) << "the board's sub-object stayed";
    if (c.expert == Older) {
      EXPECT_EQ(removedMotion, GUID{});
    } else {
      // The motion object stays, without its board.
      ASSERT_NE(removedMotion, GUID{});
      EXPECT_TRUE(h.Exists(removedMotion));
      for (const GUID& parent : h.References(removedMotion, kAttrParents)) {
        EXPECT_NE(parent, removed) << "the motion object still lists its removed board";
      }
    }
  }
}

}  // namespace
}  // namespace module_host_test
