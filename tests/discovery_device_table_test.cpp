// The board device table over the simulated registry and device-setup library:
// the Windows version codes, the registry form of Windows 95 and the
// device-setup form of Windows 98 and NT 5, for the older and the newer driver.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "discovery/device_table.h"
#include "sim/system/system.h"

namespace {

using vestoq::BoardDeviceTableSize;
using vestoq::BoardSlotCount;
namespace os = vestoq::OsVersionCode;

const std::string Win95OlderKey = "System\\CurrentControlSet\\Services\\Class\\Zendrat";
const std::string Win95NodeKey = "System\\CurrentControlSet\\Services\\Class\\Zendrat\\PlugInClass";
const std::string Win95MappingKey = "System\\CurrentControlSet\\Services\\Class\\Zendrat\\UserMappings";
const std::string SetupOlderKey = "SYSTEM\\CurrentControlSet\\Services\\Zendrat\\Parameters";
const std::string SetupLinkKey = "SYSTEM\\CurrentControlSet\\Services\\Zendrat\\PlugInClass";
const std::string SetupMappingKey = "System\\CurrentControlSet\\Services\\Zendrat\\UserMappings";

constexpr uint32_t Garbage = 0xA5A5A5A5;
constexpr uint32_t Entry0 = 0x0E0E0E0E;

// Slot -> device number; every slot not listed is 0.
using Expected = std::map<uint32_t, uint32_t>;

std::vector<uint32_t> Slots(const Expected& expected) {
  std::vector<uint32_t> slots(BoardSlotCount, 0);
  for (const auto& [slot, device] : expected) slots.at(slot - 1) = device;
  return slots;
}

std::string SetupApiPath() { return sim::modules::SystemDirectory() + "\\SetupAPI.dll"; }

std::vector<uint8_t> Bytes(std::initializer_list<uint8_t> bytes) { return bytes; }
std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

class DeviceTableTest : public ::testing::Test {
 protected:
  void SetUp() override { sim::Reset(); }
  void TearDown() override {
    EXPECT_EQ(sim::LeakReport(), "");
    EXPECT_EQ(sim::modules::References(SetupApiPath()), 0u) << "SetupAPI.dll is freed";
    // The driver's keys are only ever read.
    for (const sim::registry::OpenRecord& open : sim::registry::Opens()) {
      EXPECT_EQ(open.desired, static_cast<REGSAM>(KEY_READ)) << open.path;
    }
  }

  // Entries 1 to 32 of a table read through ReadBoardDeviceTable, which starts
  // full of garbage; entry 0 must stay as it was.
  static std::vector<uint32_t> Read(BOOL olderDriver) {
    uint32_t table[BoardDeviceTableSize];
    for (uint32_t& entry : table) entry = Garbage;
    table[0] = Entry0;
    vestoq::ReadBoardDeviceTable(table, olderDriver);
    EXPECT_EQ(table[0], Entry0) << "entry 0 is never written";
    return std::vector<uint32_t>(table + 1, table + BoardDeviceTableSize);
  }

  static void Win95() { sim::os::SetVersion(VER_PLATFORM_WIN32_WINDOWS, 4, 0); }
  static void Win98() { sim::os::SetVersion(VER_PLATFORM_WIN32_WINDOWS, 4, 10); }
  static void Nt5() { sim::os::SetVersion(VER_PLATFORM_WIN32_NT, 5, 1); }

  // One device element with one interface of the motion class.
  static void AddDevice(const std::string& path, DWORD devInst) {
    sim::setup::AddInterface(vestoq::MotionDeviceInterfaceClass, path, sim::setup::AddElement(devInst));
  }
  static size_t CallsOf(sim::setup::Function function) {
    size_t n = 0;
    for (const sim::setup::Call& call : sim::setup::Calls()) n += call.function == function;
    return n;
  }
};

// --- Windows version codes --------------------------------------------------

struct OsCase {
  DWORD platform, major, minor;
  bool fails;
  uint32_t code;
};
void PrintTo(const OsCase& c, std::ostream* os) {
  *os << "platform " << c.platform << " " << c.major << "." << c.minor << (c.fails ? " failing" : "");
}

class OsVersionCodeTest : public DeviceTableTest, public ::testing::WithParamInterface<OsCase> {};

TEST_P(OsVersionCodeTest, ClassifiesPlatformAndVersion) {
  const OsCase& c = GetParam();
  sim::os::SetVersion(c.platform, c.major, c.minor);
  if (c.fails) sim::os::Faults().FailAlways();
  EXPECT_EQ(vestoq::GetOsVersionCode(), c.code)
      << "platform " << c.platform << ", version " << c.major << "." << c.minor;
  ASSERT_EQ(sim::os::SizesPassed().size(), 1u);
  EXPECT_EQ(sim::os::SizesPassed()[0], 148u);
}

INSTANTIATE_TEST_SUITE_P(Versions, OsVersionCodeTest,
                         ::testing::Values(OsCase{VER_PLATFORM_WIN32_NT, 5, 0, false, os::OsNt5},
                                           OsCase{VER_PLATFORM_WIN32_NT, 5, 1, false, os::OsNt5},
                                           OsCase{VER_PLATFORM_WIN32_NT, 5, 2, false, os::OsNt5},
                                           OsCase{VER_PLATFORM_WIN32_NT, 4, 0, false, os::OsNtOther},
                                           OsCase{VER_PLATFORM_WIN32_NT, 6, 0, false, os::OsNtOther},
                                           OsCase{VER_PLATFORM_WIN32_NT, 6, 1, false, os::OsNtOther},
                                           OsCase{VER_PLATFORM_WIN32_NT, 10, 0, false, os::OsNtOther},
                                           OsCase{VER_PLATFORM_WIN32_WINDOWS, 4, 0, false, os::OsWin95},
                                           OsCase{VER_PLATFORM_WIN32_WINDOWS, 4, 10, false, os::OsWin98},
                                           OsCase{VER_PLATFORM_WIN32_WINDOWS, 4, 90, false, os::OsUnknown},
                                           OsCase{VER_PLATFORM_WIN32_WINDOWS, 4, 3, false, os::OsUnknown},
                                           OsCase{VER_PLATFORM_WIN32s, 3, 10, false, os::OsUnknown},
                                           OsCase{3, 5, 1, false, os::OsUnknown},
                                           OsCase{VER_PLATFORM_WIN32_NT, 5, 1, true, os::OsUnknown}));

// Where Windows offers no source the table stays empty and nothing is read.
TEST_F(DeviceTableTest, NoSourceLeavesTheTableEmpty) {
  const std::function<void()> versions[] = {
      [] { sim::os::SetVersion(VER_PLATFORM_WIN32_NT, 6, 0); },
      [] { sim::os::SetVersion(VER_PLATFORM_WIN32_WINDOWS, 4, 90); },
      [] { sim::os::Faults().FailAlways(); },
  };
  sim::registry::SetString(Win95OlderKey, "Node1", "1A");
  sim::registry::SetString(SetupOlderKey, "SymbolicLink1", "\\??\\board1");
  AddDevice("\\\\?\\board1", 0x501);
  for (const auto& arrange : versions) {
    arrange();
    for (BOOL older : {TRUE, FALSE}) EXPECT_EQ(Read(older), Slots({}));
  }
  EXPECT_TRUE(sim::registry::Opens().empty());
  EXPECT_TRUE(sim::modules::Loads().empty());
  EXPECT_TRUE(sim::ui::MessageBoxes().empty());
}

// --- Windows 95: the driver's Node values -----------------------------------

TEST_F(DeviceTableTest, Win95OlderDriverReadsNodeValuesAsHexadecimal) {
  Win95();
  struct Node {
    uint32_t n;
    std::vector<uint8_t> bytes;
    uint32_t device;
  };
  const std::string digits255 = std::string(253, '0') + "4C";
  const Node nodes[] = {
      {1, Bytes(std::string("1A", 3)), 0x1A},     // with its NUL
      {2, Bytes("1a"), 0x1A},                     // without one
      {3, Bytes(std::string("0x7fG", 6)), 0x7F},  // "0x" allowed, stops at the first other character
      {4, Bytes(std::string("zz", 3)), 0},        // no hexadecimal digit
      {6, Bytes(std::string(" \t2b", 5)), 0x2B},  // leading white space
      {7, Bytes(std::string("123456789", 10)), 0xFFFFFFFF},  // saturates at 32 bits
      {8, Bytes(std::string("", 1)), 0},                     // empty text
      {9,
       Bytes(std::string("40\0"
                         "99",
                         6)),
       0x40},                           // the text ends at its first NUL
      {10, Bytes(digits255), 0x4C},     // 255 bytes, no NUL: all of them read
      {11, Bytes(digits255 + "1"), 0},  // longer than the buffer: not read
      {12, Bytes({0x31, 0x46}), 0x1F},  // the registry type is not looked at
      {32, Bytes(std::string("FFFFFFFF", 9)), 0xFFFFFFFF},
  };
  for (const Node& node : nodes) {
    sim::registry::SetValue(Win95OlderKey, "Node" + std::to_string(node.n),
                            node.n == 12 ? REG_BINARY : REG_SZ, node.bytes);
  }
  sim::registry::FailQuery(Win95OlderKey, "Node13", ERROR_ACCESS_DENIED);
  sim::registry::SetString(Win95OlderKey, "Node13", "13");
  // Node5 is missing. Values of the newer driver's keys are not read.
  sim::registry::SetString(Win95NodeKey, "Node5", "55");

  Expected expected;
  for (const Node& node : nodes) expected[node.n] = node.device;
  EXPECT_EQ(Read(TRUE), Slots(expected));
  EXPECT_EQ(sim::registry::Opens().size(), 1u);
  for (const sim::registry::QueryRecord& query : sim::registry::Queries()) {
    EXPECT_EQ(query.offered, 255u) << query.name;
  }
}

TEST_F(DeviceTableTest, Win95NewerDriverMapsSlotsToNodeValues) {
  Win95();
  for (uint32_t n = 1; n <= BoardSlotCount; ++n) {
    sim::registry::SetString(Win95NodeKey, "Node" + std::to_string(n), "1" + std::to_string(n));
  }
  sim::registry::SetString(Win95NodeKey, "Node7", "40");
  struct Mapping {
    uint32_t slot;
    std::vector<uint8_t> bytes;
    uint32_t device;
  };
  const Mapping mappings[] = {
      {2, Bytes({7, 0, 0, 0}), 0x40},  // BoardID2Mapping 7, Node7 "40"
      {3, Bytes({0, 0, 0, 0}), 0},     // no value 0
      {4, Bytes({33, 0, 0, 0}), 0},    // no value 33
      {5, Bytes({7, 0}), 0x40},        // a short value fills the low bytes
      {6, Bytes({32}), 0x132},         // the last value
      {8, Bytes({7, 0, 0, 0, 0}), 0},  // longer than 4 bytes: not taken
      {9, Bytes({1, 0, 0, 0}), 0x11},  // little-endian
      {10, Bytes({7, 0, 0, 1}), 0},    // 0x01000007: no such value
      {11, Bytes({0xFF, 0xFF, 0xFF, 0xFF}), 0},
      {12, Bytes({}), 0},                 // empty value
      {13, Bytes({12, 0, 0, 0}), 0x112},  // two slots may name one value
      {14, Bytes({12, 0, 0, 0}), 0x112},
  };
  for (const Mapping& m : mappings) {
    sim::registry::SetValue(Win95MappingKey, "BoardID" + std::to_string(m.slot) + "Mapping", REG_DWORD,
                            m.bytes);
  }
  // BoardID1Mapping is missing: slot 1 gets nothing although Node1 is there.
  Expected expected;
  for (const Mapping& m : mappings) expected[m.slot] = m.device;
  EXPECT_EQ(Read(FALSE), Slots(expected));
  EXPECT_EQ(sim::registry::Opens().size(), 2u);
  for (const sim::registry::QueryRecord& query : sim::registry::Queries()) {
    const DWORD offered = query.name.rfind("BoardID", 0) == 0 ? 4 : 255;
    EXPECT_EQ(query.offered, offered) << query.name;
  }
}

// --- Keys that cannot be opened ---------------------------------------------

struct KeyCase {
  const char* name;
  std::function<void()> os;
  BOOL olderDriver;
  std::string present[2];  // the driver's keys, with content
  std::string refused;     // one of them cannot be opened
};
void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

class DeviceTableKeyTest : public DeviceTableTest, public ::testing::WithParamInterface<KeyCase> {};

// A key that cannot be opened leaves the table empty and every key that was
// opened closed.
TEST_P(DeviceTableKeyTest, UnopenableKeyLeavesTheTableEmpty) {
  const KeyCase& c = GetParam();
  c.os();
  AddDevice("\\\\?\\board1", 0x501);
  for (const std::string& key : c.present) {
    if (key.empty()) continue;
    sim::registry::SetString(key, "Node1", "1A");
    sim::registry::SetString(key, "SymbolicLink1", "\\??\\board1");
    sim::registry::SetDword(key, "BoardID1Mapping", 1);
  }
  // With the key present the table would be filled.
  EXPECT_NE(Read(c.olderDriver), Slots({}));
  sim::registry::FailOpen(c.refused, ERROR_ACCESS_DENIED);
  EXPECT_EQ(Read(c.olderDriver), Slots({}));
  EXPECT_EQ(sim::registry::OpenHandles(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, DeviceTableKeyTest,
    ::testing::Values(
        KeyCase{"Win95Older", [] { sim::os::SetVersion(1, 4, 0); }, TRUE, {Win95OlderKey, ""}, Win95OlderKey},
        KeyCase{"Win95NewerNode",
                [] { sim::os::SetVersion(1, 4, 0); },
                FALSE,
                {Win95NodeKey, Win95MappingKey},
                Win95NodeKey},
        KeyCase{"Win95NewerMapping",
                [] { sim::os::SetVersion(1, 4, 0); },
                FALSE,
                {Win95NodeKey, Win95MappingKey},
                Win95MappingKey},
        KeyCase{"Nt5Older", [] { sim::os::SetVersion(2, 5, 1); }, TRUE, {SetupOlderKey, ""}, SetupOlderKey},
        KeyCase{"Nt5NewerLink",
                [] { sim::os::SetVersion(2, 5, 1); },
                FALSE,
                {SetupLinkKey, SetupMappingKey},
                SetupLinkKey},
        KeyCase{"Nt5NewerMapping",
                [] { sim::os::SetVersion(2, 5, 1); },
                FALSE,
                {SetupLinkKey, SetupMappingKey},
                SetupMappingKey}),
    [](const ::testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

// A user who is not an administrator may read the driver's keys but not open
// them for full access: the table is read all the same.
TEST_F(DeviceTableTest, KeysThatGrantOnlyReadingAreRead) {
  for (const std::string& key : {SetupOlderKey, SetupLinkKey, SetupMappingKey}) {
    sim::registry::CreateKey(key);
    sim::registry::SetGrantedAccess(key, KEY_READ);
  }
  sim::registry::SetString(SetupOlderKey, "SymbolicLink1", "\\??\\board1");
  sim::registry::SetString(SetupLinkKey, "SymbolicLink4", "\\??\\board1");
  sim::registry::SetDword(SetupMappingKey, "BoardID2Mapping", 4);
  AddDevice("\\\\?\\board1", 0x501);
  EXPECT_EQ(Read(TRUE), Slots({{1, 0x501}}));
  EXPECT_EQ(Read(FALSE), Slots({{2, 0x501}}));
}

// --- Windows 98 and NT 5: links matched against device interfaces -----------

TEST_F(DeviceTableTest, Nt5OlderDriverMatchesLinksToInterfacePaths) {
  Nt5();
  const std::string unterminated = "\\??\\" + std::string(251, 'q');  // 255 bytes, no NUL
  const std::string links[BoardDeviceTableSize] = {
      "",
      "\\??\\ZENDRAT#Board#0001",  // letter case apart, and another prefix
      "\\??\\zendrat#board#0002",  // two links equal to one path: the lower one gets it
      "\\??\\zendrat#board#0002",
      "abc",                       // shorter than the prefix: empty, matches nothing
      "\\??\\",                    // just the prefix: empty
      "\\??\\zendrat#board#0006",  // matches no interface
      "\\??\\zendrat#board#\xC9",  // only ASCII letters are folded
      "\\??\\zendrat#board#0008",  // found after an interface whose path is empty
  };
  for (uint32_t n = 1; n <= 8; ++n) {
    sim::registry::SetString(SetupOlderKey, "SymbolicLink" + std::to_string(n), links[n]);
  }
  sim::registry::SetString(SetupOlderKey, "SymbolicLink9", unterminated, false);
  sim::registry::SetString(SetupOlderKey, "SymbolicLink10", "\\??\\zendrat#board#0010");
  // Longer than the buffer: not read, even though its first 255 bytes would match.
  sim::registry::SetString(SetupOlderKey, "SymbolicLink11", "\\??\\" + std::string(252, 'r'));

  AddDevice("\\\\?\\zendrat#board#0001", 0x101);
  AddDevice("\\\\.\\Zendrat#Board#0002", 0x102);
  AddDevice("\\\\?\\zendrat#board#\xE9", 0x107);
  AddDevice("\\\\?\\", 0x1EE);  // an empty path must not match the empty links
  AddDevice("", 0x1EF);
  AddDevice("\\\\?\\zendrat#board#0008", 0x108);
  AddDevice("\\\\?\\" + std::string(251, 'Q'), 0x109);
  AddDevice("\\\\?\\zendrat#board#0010", 0x10A);
  AddDevice("\\\\?\\" + std::string(251, 'r'), 0x10B);

  EXPECT_EQ(Read(TRUE), Slots({{1, 0x101}, {2, 0x102}, {8, 0x108}, {9, 0x109}, {10, 0x10A}}));

  // The whole class, present or not, and every interface's detail read with
  // the sizes a 32-bit caller gives; the set is destroyed.
  const std::vector<sim::setup::Call>& calls = sim::setup::Calls();
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls[0].function, sim::setup::Function::GetClassDevs);
  EXPECT_EQ(calls[0].flags, 0x10u);
  EXPECT_TRUE(calls[0].guid == vestoq::MotionDeviceInterfaceClass);
  for (const sim::setup::Call& call : calls) {
    if (call.function == sim::setup::Function::EnumDeviceInterfaces) {
      EXPECT_EQ(call.cbSize, 28u);
      EXPECT_TRUE(call.deviceInfoNull);
      EXPECT_TRUE(call.guid == vestoq::MotionDeviceInterfaceClass);
    }
    if (call.function == sim::setup::Function::GetDeviceInterfaceDetail && !call.detailNull) {
      EXPECT_EQ(call.cbSize, 5u);
      EXPECT_FALSE(call.deviceInfoNull);
    }
  }
  EXPECT_EQ(CallsOf(sim::setup::Function::EnumDeviceInterfaces), 10u);
  EXPECT_EQ(CallsOf(sim::setup::Function::RemoveDevice), 0u);
  EXPECT_EQ(sim::setup::SetsDestroyed(), 1u);
  EXPECT_EQ(sim::modules::LoadCount(SetupApiPath()), 1u);
  EXPECT_EQ(sim::modules::FreeCount(SetupApiPath()), 1u);
}

// Each interface's device is the one its detail names, whatever the order of
// the device elements and however many interfaces a device has.
TEST_F(DeviceTableTest, DeviceComesFromTheInterfaceNotFromItsIndex) {
  Nt5();
  for (uint32_t n = 1; n <= 4; ++n) {
    sim::registry::SetString(SetupOlderKey, "SymbolicLink" + std::to_string(n),
                             "\\??\\board" + std::to_string(n));
  }
  const uint32_t a = sim::setup::AddElement(0xA);
  const uint32_t b = sim::setup::AddElement(0xB);
  const uint32_t c = sim::setup::AddElement(0xC);
  sim::setup::ElementAt(a).failEnum = true;  // the element walk is not used
  const GUID& motion = vestoq::MotionDeviceInterfaceClass;
  sim::setup::AddInterface(motion, "\\\\?\\board3", c);
  sim::setup::AddInterface(motion, "\\\\?\\board1", b);
  sim::setup::AddInterface(motion, "\\\\?\\board2", b);  // b's second interface
  sim::setup::AddInterface(motion, "\\\\?\\board4", a);
  EXPECT_EQ(Read(TRUE), Slots({{1, 0xB}, {2, 0xB}, {3, 0xC}, {4, 0xA}}));
  EXPECT_EQ(CallsOf(sim::setup::Function::EnumDeviceInfo), 0u);
}

// Windows 98 links carry 12 characters before the part that names the device;
// interface paths still 4.
TEST_F(DeviceTableTest, Win98DropsTwelveCharactersFromEachLink) {
  Win98();
  sim::registry::SetString(SetupOlderKey, "SymbolicLink1", "\\\\.\\ZENDRAT\\board1");
  sim::registry::SetString(SetupOlderKey, "SymbolicLink2", "\\??\\board2");      // only 4: no match
  sim::registry::SetString(SetupOlderKey, "SymbolicLink3", "\\\\.\\ZENDRAT");    // 11: empty
  sim::registry::SetString(SetupOlderKey, "SymbolicLink4", "\\\\.\\ZENDRAT\\");  // 12: empty
  AddDevice("\\\\?\\Board1", 0x981);
  AddDevice("\\\\?\\board2", 0x982);
  AddDevice("\\\\?\\", 0x98E);
  AddDevice("\\\\?\\ZENDRAT\\board1", 0x98F);  // a path keeps all but its first 4 characters
  EXPECT_EQ(Read(TRUE), Slots({{1, 0x981}}));
}

TEST_F(DeviceTableTest, NewerDriverMapsSlotsToLinks) {
  for (const auto& arrange : {std::function<void()>(Nt5), std::function<void()>(Win98)}) {
    sim::Reset();
    arrange();
    const std::string prefix = vestoq::GetOsVersionCode() == os::OsWin98 ? "\\\\.\\ZENDRAT\\" : "\\??\\";
    for (uint32_t n = 1; n <= BoardSlotCount; ++n) {
      sim::registry::SetString(SetupLinkKey, "SymbolicLink" + std::to_string(n),
                               prefix + "b" + std::to_string(n));
      AddDevice("\\\\?\\b" + std::to_string(n), 0x1000 + n);
    }
    // The older driver's key is not read.
    sim::registry::SetString(SetupOlderKey, "SymbolicLink1", prefix + "b1");
    sim::registry::SetDword(SetupMappingKey, "BoardID1Mapping", 32);
    sim::registry::SetDword(SetupMappingKey, "BoardID2Mapping", 7);
    sim::registry::SetDword(SetupMappingKey, "BoardID3Mapping", 0);
    sim::registry::SetDword(SetupMappingKey, "BoardID4Mapping", 33);
    sim::registry::SetValue(SetupMappingKey, "BoardID5Mapping", REG_BINARY, {9, 0});
    sim::registry::SetValue(SetupMappingKey, "BoardID6Mapping", REG_BINARY, {9, 0, 0, 0, 0, 0, 0, 0});
    sim::registry::SetDword(SetupMappingKey, "BoardID7Mapping", 7);
    EXPECT_EQ(Read(FALSE), Slots({{1, 0x1020}, {2, 0x1007}, {5, 0x1009}, {7, 0x1007}}));
  }
}

// --- Failures of the device-setup calls --------------------------------------

struct WalkCase {
  const char* name;
  std::function<void()> arrange;  // after interfaces 0 to 3 for links 1 to 4
  Expected expected;
  size_t detailReads;  // detail calls with a buffer
};
void PrintTo(const WalkCase& c, std::ostream* os) { *os << c.name; }

class DeviceSetupWalkTest : public DeviceTableTest, public ::testing::WithParamInterface<WalkCase> {};

TEST_P(DeviceSetupWalkTest, FailureEndsTheWalk) {
  const WalkCase& c = GetParam();
  Nt5();
  for (uint32_t n = 1; n <= 4; ++n) {
    sim::registry::SetString(SetupOlderKey, "SymbolicLink" + std::to_string(n),
                             "\\??\\b" + std::to_string(n));
    AddDevice("\\\\?\\b" + std::to_string(n), 0x20 + n);
  }
  c.arrange();
  EXPECT_EQ(Read(TRUE), Slots(c.expected));
  size_t detailReads = 0;
  for (const sim::setup::Call& call : sim::setup::Calls()) {
    detailReads += call.function == sim::setup::Function::GetDeviceInterfaceDetail && !call.detailNull;
  }
  EXPECT_EQ(detailReads, c.detailReads);
  EXPECT_EQ(sim::setup::SetsDestroyed(), sim::setup::SetsCreated());
}

INSTANTIATE_TEST_SUITE_P(
    Failures, DeviceSetupWalkTest,
    ::testing::Values(
        WalkCase{"AllFound", [] {}, {{1, 0x21}, {2, 0x22}, {3, 0x23}, {4, 0x24}}, 4},
        // The interfaces after one whose detail cannot be read are not looked at.
        WalkCase{"DetailFails", [] { sim::setup::InterfaceAt(1).failDetail = true; }, {{1, 0x21}}, 2},
        WalkCase{"EnumFails", [] { sim::setup::InterfaceAt(2).failEnum = true; }, {{1, 0x21}, {2, 0x22}}, 2},
        // A required size smaller than the detail's fixed part is not used for a buffer.
        WalkCase{"RequiredSizeTooSmall", [] { sim::setup::InterfaceAt(1).requiredSize = 3; }, {{1, 0x21}}, 1},
        WalkCase{"RequiredSizeFour", [] { sim::setup::InterfaceAt(0).requiredSize = 4; }, {}, 0},
        // Smaller than the path needs: the detail call refuses it.
        WalkCase{"RequiredSizeShort",
                 [] { sim::setup::InterfaceAt(2).requiredSize = 6; },
                 {{1, 0x21}, {2, 0x22}},
                 3},
        WalkCase{"RequiredSizeLarger",
                 [] { sim::setup::InterfaceAt(0).requiredSize = 300; },
                 {{1, 0x21}, {2, 0x22}, {3, 0x23}, {4, 0x24}},
                 4},
        WalkCase{"NoDeviceSet", [] { sim::setup::ClassDevsFaults().FailAlways(); }, {}, 0},
        // An interface of another class is not enumerated.
        WalkCase{"OtherClass",
                 [] { sim::setup::InterfaceAt(0).classGuid.Data1 ^= 1; },
                 {{2, 0x22}, {3, 0x23}, {4, 0x24}},
                 3}),
    [](const ::testing::TestParamInfo<WalkCase>& info) { return std::string(info.param.name); });

// --- The device-setup library and its functions ------------------------------

const char* const LibraryText =
    "SetupAPI.dll could not be loaded.  Make sure it is in the system32 directory";
const char* const LibraryCaption = "Warning: SetupAPI.dll not loaded";

TEST_F(DeviceTableTest, LoadsTheDeviceSetupLibraryFromTheSystemDirectory) {
  Nt5();
  // A library of the same name beside the host, exporting nothing, is never loaded.
  const std::string planted = sim::modules::HostDirectory() + "\\SetupAPI.dll";
  sim::modules::Add(planted);
  sim::registry::SetString(SetupOlderKey, "SymbolicLink1", "\\??\\b1");
  AddDevice("\\\\?\\b1", 0x77);
  EXPECT_EQ(Read(TRUE), Slots({{1, 0x77}}));
  ASSERT_EQ(sim::modules::Loads().size(), 1u);
  EXPECT_EQ(sim::modules::Loads()[0].asked, "C:\\WINDOWS\\system32\\SetupAPI.dll");
  EXPECT_EQ(sim::modules::LoadCount(planted), 0u);
  EXPECT_TRUE(sim::ui::MessageBoxes().empty());
}

// Without the library the user is told on every notification; nothing else happens.
TEST_F(DeviceTableTest, MissingLibraryShowsItsMessageBoxEachTime) {
  const std::function<void()> absences[] = {
      [] { sim::modules::Remove(SetupApiPath()); },
      [] { sim::modules::FailLoad(SetupApiPath()); },
      [] { sim::modules::SystemDirectoryFaults().FailAlways(); },
  };
  for (const auto& absent : absences) {
    sim::Reset();
    sim::registry::SetString(SetupOlderKey, "SymbolicLink1", "\\??\\b1");
    AddDevice("\\\\?\\b1", 0x77);
    absent();
    for (const auto& version : {std::function<void()>(Nt5), std::function<void()>(Win98)}) {
      version();
      EXPECT_EQ(Read(TRUE), Slots({}));
    }
    const std::vector<sim::ui::Box>& boxes = sim::ui::MessageBoxes();
    ASSERT_EQ(boxes.size(), 2u);
    for (const sim::ui::Box& box : boxes) {
      EXPECT_EQ(box.owner, nullptr);
      EXPECT_EQ(box.text, LibraryText);
      EXPECT_EQ(box.caption, LibraryCaption);
      EXPECT_EQ(box.type, static_cast<UINT>(MB_OK));
    }
    EXPECT_TRUE(sim::registry::Opens().empty());
    EXPECT_EQ(sim::modules::References(SetupApiPath()), 0u);
    EXPECT_EQ(sim::LeakReport(), "");
  }
}

struct MissingFunction {
  const char* name;
  const char* text;
  const char* caption;
};
void PrintTo(const MissingFunction& c, std::ostream* os) { *os << c.name; }

class MissingFunctionTest : public DeviceTableTest, public ::testing::WithParamInterface<MissingFunction> {};

TEST_P(MissingFunctionTest, ShowsItsMessageBoxAndFreesTheLibrary) {
  const MissingFunction& f = GetParam();
  Nt5();
  sim::registry::SetString(SetupOlderKey, "SymbolicLink1", "\\??\\b1");
  AddDevice("\\\\?\\b1", 0x77);
  sim::modules::RemoveExport(SetupApiPath(), f.name);
  EXPECT_EQ(Read(TRUE), Slots({}));
  EXPECT_EQ(Read(FALSE), Slots({}));

  const std::vector<sim::ui::Box>& boxes = sim::ui::MessageBoxes();
  ASSERT_EQ(boxes.size(), 2u) << "one box on every notification";
  for (const sim::ui::Box& box : boxes) {
    EXPECT_EQ(box.owner, nullptr);
    EXPECT_EQ(box.text, f.text);
    EXPECT_EQ(box.caption, f.caption);
    EXPECT_EQ(box.type, static_cast<UINT>(MB_OK));
  }
  // Looked up in a fixed order up to the missing one.
  const char* const order[] = {"SetupDiDestroyDeviceInfoList", "SetupDiGetDeviceInterfaceDetailA",
                               "SetupDiEnumDeviceInterfaces",  "SetupDiGetClassDevsA",
                               "SetupDiRemoveDevice",          "SetupDiEnumDeviceInfo"};
  std::vector<std::string> expectedLookups;
  for (const char* name : order) {
    expectedLookups.push_back(name);
    if (std::string(name) == f.name) break;
  }
  std::vector<std::string> lookups;
  for (size_t i = 0; i < expectedLookups.size(); ++i) lookups.push_back(sim::modules::Lookups().at(i).name);
  EXPECT_EQ(lookups, expectedLookups);
  EXPECT_EQ(sim::modules::Lookups().size(), 2 * expectedLookups.size());
  EXPECT_EQ(sim::modules::LoadCount(SetupApiPath()), 2u);
  EXPECT_EQ(sim::modules::FreeCount(SetupApiPath()), 2u);
  EXPECT_TRUE(sim::registry::Opens().empty());
  EXPECT_TRUE(sim::setup::Calls().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Functions, MissingFunctionTest,
    ::testing::Values(MissingFunction{"SetupDiDestroyDeviceInfoList",
                                      "SetupDiDestroyDeviceInfoList could not be loaded.",
                                      "Warning: SetupDiDestroyDeviceInfoList not loaded"},
                      MissingFunction{"SetupDiGetDeviceInterfaceDetailA",
                                      "SetupDiGetDeviceInterfaceDetailA could not be loaded.",
                                      "Warning: SetupDiGetDeviceInterfaceDetailA not loaded"},
                      MissingFunction{"SetupDiEnumDeviceInterfaces",
                                      "SetupDiEnumDeviceInterfaces could not be loaded.",
                                      "Warning: SetupDiEnumDeviceInterfaces not loaded"},
                      MissingFunction{"SetupDiGetClassDevsA", "SetupDiGetClassDevs could not be loaded.",
                                      "Warning: SetupDiGetClassDevs not loaded"},
                      MissingFunction{"SetupDiRemoveDevice", "SetupDiRemoveDevice could not be loaded.",
                                      "Warning: SetupDiRemoveDevice not loaded"},
                      MissingFunction{"SetupDiEnumDeviceInfo", "SetupDiEnumDeviceInfo could not be loaded.",
                                      "Warning: SetupDiEnumDeviceInfo not loaded"}),
    [](const ::testing::TestParamInfo<MissingFunction>& info) { return std::string(info.param.name); });

}  // namespace
