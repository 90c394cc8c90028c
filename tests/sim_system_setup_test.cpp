/*
 * Drives a simulated SetupAPI through function pointers that the fixture looks up by name in a
 * loaded module. A test fills two lists, elements and interfaces, opens a set for a class GUID,
 * walks both lists by index and reads device paths with a size query followed by the real read.
 * The simulation's state is global, so SetUp resets it before loading the module. TearDown demands
 * an empty leak report, so an opened set has to be destroyed, or the simulation reset, before a
 * test ends.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/setupapi.h"
#include "platform/system.h"
#include "sim/system/system.h"

namespace {

constexpr GUID kClass = {0x367008C3, 0xDF39, 0x11D2, {0x84, 0xB4, 0x00, 0x60, 0x97, 0x05, 0x4B, 0xB9}};
constexpr GUID kOther = {0x11111111, 0x2222, 0x3333, {4, 4, 4, 4, 4, 4, 4, 4}};

// The cast goes through void (*)(), the generic function type, to avoid mismatch warnings; nothing
// checks that F fits the export.
template <class F>
F Find(HMODULE m, const char* name) {
  return reinterpret_cast<F>(reinterpret_cast<void (*)()>(plat::GetProcAddress(m, name)));
}

class SimSetup : public ::testing::Test {
 protected:
  void SetUp() override {
    sim::Reset();
    module = plat::LoadLibraryA((sim::modules::SystemDirectory() + "\\SetupAPI.dll").c_str());
    ASSERT_NE(module, nullptr);
    getClassDevs = Find<plat::SetupDiGetClassDevsAFn>(module, "SetupDiGetClassDevsA");
    enumInterfaces = Find<plat::SetupDiEnumDeviceInterfacesFn>(module, "SetupDiEnumDeviceInterfaces");
    getDetail = Find<plat::SetupDiGetDeviceInterfaceDetailAFn>(module, "SetupDiGetDeviceInterfaceDetailA");
    enumInfo = Find<plat::SetupDiEnumDeviceInfoFn>(module, "SetupDiEnumDeviceInfo");
    destroy = Find<plat::SetupDiDestroyDeviceInfoListFn>(module, "SetupDiDestroyDeviceInfoList");
  }
  void TearDown() override {
    plat::FreeLibrary(module);
    EXPECT_EQ(sim::LeakReport(), "");
  }

  // The device path of interface i of the set, through the two detail calls.
  std::string Path(HDEVINFO set, SP_DEVICE_INTERFACE_DATA* data) {
    // A null buffer of size 0 makes the call fail by design, yet it fills in the size that the
    // second call needs.
    DWORD required = 0;
    EXPECT_FALSE(getDetail(set, data, nullptr, 0, &required, nullptr));
    std::vector<char> buffer(required);
    auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_A*>(buffer.data());
    // The size of the fixed part, not of the buffer: a 4-byte size field plus the first character
    // of the path, packed, gives 5.
    detail->cbSize = 5;
    // A marker instead of a test failure, so that a caller can expect a read that fails.
    if (!getDetail(set, data, detail, required, nullptr, nullptr)) return "<failed>";
    return std::string(detail->DevicePath);
  }

  HMODULE module = nullptr;
  plat::SetupDiGetClassDevsAFn getClassDevs = nullptr;
  plat::SetupDiEnumDeviceInterfacesFn enumInterfaces = nullptr;
  plat::SetupDiGetDeviceInterfaceDetailAFn getDetail = nullptr;
  plat::SetupDiEnumDeviceInfoFn enumInfo = nullptr;
  plat::SetupDiDestroyDeviceInfoListFn destroy = nullptr;
};

// Interfaces and elements are two lists: interface 0 may belong to element 1.
TEST_F(SimSetup, InterfacesAndElementsAreSeparateOrderedLists) {
  const uint32_t e0 = sim::setup::AddElement(0x100);
  const uint32_t e1 = sim::setup::AddElement(0x200, /*present=*/false);
  // An index follows the order of registration within one class: board_b gets 0, board_a gets 1,
  // and the kOther interface between them takes up no number.
  sim::setup::AddInterface(kClass, "\\\\?\\pci#board_b", e1);
  sim::setup::AddInterface(kOther, "\\\\?\\other", e0);
  sim::setup::AddInterface(kClass, "\\\\?\\pci#board_a", e0);

  HDEVINFO set = getClassDevs(&kClass, nullptr, nullptr, DIGCF_DEVICEINTERFACE);
  ASSERT_NE(set, INVALID_HANDLE_VALUE);
  SP_DEVICE_INTERFACE_DATA data{};
  // With 4-byte pointers the structure has 4 + 16 (GUID) + 4 + 4 = 28 bytes; with 8-byte pointers
  // it would have 32.
  data.cbSize = 28;
  ASSERT_TRUE(enumInterfaces(set, nullptr, &kClass, 0, &data));
  EXPECT_EQ(Path(set, &data), "\\\\?\\pci#board_b");
  ASSERT_TRUE(enumInterfaces(set, nullptr, &kClass, 1, &data));
  EXPECT_EQ(Path(set, &data), "\\\\?\\pci#board_a");
  EXPECT_FALSE(enumInterfaces(set, nullptr, &kClass, 2, &data)) << "the other class is not listed";

  SP_DEVINFO_DATA element{};
  element.cbSize = 28;
  ASSERT_TRUE(enumInfo(set, 0, &element));
  EXPECT_EQ(element.DevInst, 0x100u);
  ASSERT_TRUE(enumInfo(set, 1, &element)) << "without DIGCF_PRESENT, absent devices are listed";
  EXPECT_EQ(element.DevInst, 0x200u);
  EXPECT_FALSE(enumInfo(set, 2, &element));
  EXPECT_TRUE(destroy(set));

  // DIGCF_PRESENT drops the absent element 0x200, so the list shrinks to one entry and index 1 is
  // already past its end.
  set = getClassDevs(&kClass, nullptr, nullptr, DIGCF_DEVICEINTERFACE | DIGCF_PRESENT);
  EXPECT_TRUE(enumInfo(set, 0, &element));
  EXPECT_FALSE(enumInfo(set, 1, &element));
  EXPECT_TRUE(destroy(set));
  EXPECT_EQ(sim::setup::SetsCreated(), 2u);
  EXPECT_EQ(sim::setup::SetsDestroyed(), 2u);

  const auto& calls = sim::setup::Calls();
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls[0].function, sim::setup::Function::GetClassDevs);
  EXPECT_EQ(calls[0].flags, static_cast<DWORD>(DIGCF_DEVICEINTERFACE));
  EXPECT_TRUE(calls[0].guid == kClass);
  EXPECT_EQ(calls[1].cbSize, 28u);
}

TEST_F(SimSetup, DetailSizesAndSizeFieldsAreCheckedAndRecorded) {
  sim::setup::AddInterface(kClass, "\\\\?\\abc", sim::setup::AddElement(7));
  // Far more than the short path needs, so a 200 in the answer can only come from this override.
  sim::setup::InterfaceAt(0).requiredSize = 200;
  HDEVINFO set = getClassDevs(&kClass, nullptr, nullptr, DIGCF_DEVICEINTERFACE);
  SP_DEVICE_INTERFACE_DATA data{};
  data.cbSize = 32;
  EXPECT_FALSE(enumInterfaces(set, nullptr, &kClass, 0, &data)) << "cbSize must be 28";
  data.cbSize = 28;
  ASSERT_TRUE(enumInterfaces(set, nullptr, &kClass, 0, &data));

  DWORD required = 0;
  EXPECT_FALSE(getDetail(set, &data, nullptr, 0, &required, nullptr));
  EXPECT_EQ(required, 200u) << "the size the test chose";
  std::vector<char> buffer(200);
  auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_A*>(buffer.data());
  detail->cbSize = 200;
  EXPECT_FALSE(getDetail(set, &data, detail, 200, nullptr, nullptr)) << "cbSize must be 5";
  detail->cbSize = 5;
  // The path's 7 characters, its terminator and the 4-byte size field need 12 bytes, so 8 cannot
  // hold them.
  EXPECT_FALSE(getDetail(set, &data, detail, 8, nullptr, nullptr)) << "too small for the path";
  SP_DEVINFO_DATA element{};
  element.cbSize = 28;
  ASSERT_TRUE(getDetail(set, &data, detail, 200, nullptr, &element));
  EXPECT_STREQ(detail->DevicePath, "\\\\?\\abc");
  EXPECT_EQ(element.DevInst, 7u);

  const auto& calls = sim::setup::Calls();
  const sim::setup::Call& last = calls.back();
  EXPECT_EQ(last.function, sim::setup::Function::GetDeviceInterfaceDetail);
  EXPECT_EQ(last.cbSize, 5u);
  EXPECT_EQ(last.detailSize, 200u);
  EXPECT_TRUE(last.requiredSizeNull);
  EXPECT_FALSE(last.deviceInfoNull);
  destroy(set);
}

// Each call can fail at a chosen index; an undestroyed set is reported.
TEST_F(SimSetup, PlannedFailuresAndUndestroyedSets) {
  const uint32_t e = sim::setup::AddElement(1);
  sim::setup::AddElement(2);
  sim::setup::AddInterface(kClass, "\\\\?\\one", e);
  sim::setup::AddInterface(kClass, "\\\\?\\two", e);
  sim::setup::InterfaceAt(1).failDetail = true;
  // A failure at one index does not end the list: below, index 0 fails and index 1 still answers.
  sim::setup::ElementAt(0).failEnum = true;

  // Calls count from 1, so the first open fails and the next one succeeds.
  sim::setup::ClassDevsFaults().FailCall(1);
  EXPECT_EQ(getClassDevs(&kClass, nullptr, nullptr, DIGCF_DEVICEINTERFACE), INVALID_HANDLE_VALUE);
  HDEVINFO set = getClassDevs(&kClass, nullptr, nullptr, DIGCF_DEVICEINTERFACE);
  ASSERT_NE(set, INVALID_HANDLE_VALUE);
  SP_DEVICE_INTERFACE_DATA data{};
  data.cbSize = 28;
  ASSERT_TRUE(enumInterfaces(set, nullptr, &kClass, 1, &data));
  EXPECT_EQ(Path(set, &data), "<failed>") << "the size query works, the read fails";
  SP_DEVINFO_DATA element{};
  element.cbSize = 28;
  EXPECT_FALSE(enumInfo(set, 0, &element));
  EXPECT_TRUE(enumInfo(set, 1, &element));

  EXPECT_NE(sim::LeakReport().find("not destroyed: 1"), std::string::npos) << sim::LeakReport();
  // The failed destroy leaves the set alive, so the second call succeeds and the third finds no
  // set, which the report keeps as an entry.
  sim::setup::DestroyFaults().FailCall(1);
  EXPECT_FALSE(destroy(set));
  EXPECT_TRUE(destroy(set));
  EXPECT_FALSE(destroy(set)) << "destroyed twice";
  EXPECT_NE(sim::LeakReport().find("does not exist"), std::string::npos);
  // That entry would fail TearDown, so the simulation is reset here; the module is loaded again
  // because TearDown frees it.
  plat::FreeLibrary(module);
  sim::Reset();
  module = plat::LoadLibraryA("SetupAPI.dll");
}

}  // namespace
