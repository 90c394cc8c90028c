// The real module against the stand-ins under Wine's default Windows version
// (the NT platform): the object expert's name check over the store, full
// discoveries with either Rudvak32.dll, and the device-removal notification,
// which finds no device table on this Windows version.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/win32/module_host_support.h"

namespace module_host_test {
namespace {

using module_test::Hex;

class ModuleHost : public HostSession {};

// ---- ObjectExpert::ValidateChanges

// A change made through the store's interface, then shown to the object
// expert with the ids of the changed attributes, as the host does. The name
// texts the expert reads come back through the quvutils.dll stand-in's
// quvFree, or the store reports them as leaked.
TEST_F(ModuleHost, ValidateChangesAcceptsAFreeNameAndRefusesATakenOne) {
  enum Target { MotionA, BoardA };
  const uint32_t kOtherAttr = 0x58C00012;
  const struct Case {
    const char* what;
    Target target;
    const wchar_t* newName;
    std::vector<uint32_t> ids;
    HRESULT expected;
  } cases[] = {
      {"a name no object bears", MotionA, L"Axis D", {kAttrName}, S_OK},
      {"the name of a motion object of another class", MotionA, L"Axis C", {kAttrName}, S_OK},
      {"the name of another object of its class", MotionA, L"Axis B", {kAttrName}, E_FAIL},
      {"the same, the name not the first id", MotionA, L"Axis B", {kOtherAttr, kAttrName}, E_FAIL},
      {"a taken name, but the name not among the ids", MotionA, L"Axis B", {kOtherAttr}, S_OK},
      {"a board object given another board's name", BoardA, L"Board B", {kAttrName}, S_OK},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NewStore();
    sim::Host& h = host();
    const GUID motionA = h.Create(kMotionClassDC0987F5);
    const GUID motionB = h.Create(kMotionClassDC0987F5);
    const GUID motionC = h.Create(kMotionClass178A75BF);
    const GUID boardA = h.Create(kBoardClass25);
    const GUID boardB = h.Create(kBoardClass25);
    h.Set(motionA, kAttrName, std::u16string(u"Axis A"));
    h.Set(motionB, kAttrName, std::u16string(u"Axis B"));
    h.Set(motionC, kAttrName, std::u16string(u"Axis C"));
    h.Set(boardA, kAttrName, std::u16string(u"Board A"));
    h.Set(boardB, kAttrName, std::u16string(u"Board B"));
    const GUID target = c.target == MotionA ? motionA : boardA;
    const std::u16string before = h.String(target, kAttrName);

    Held<HostObjectExpert> expert = CreateObjectExpert();
    ASSERT_NE(expert, nullptr);
    IquvObject* raw = nullptr;
    ASSERT_EQ(Hex(S_OK), Hex(config()->GetObject(target, &raw)));
    Held<IquvObject> object(raw);
    ASSERT_EQ(Hex(S_OK), Hex(object->SetString(kAttrName, c.newName)));
    h.ClearLog();

    EXPECT_EQ(Hex(c.expected),
              Hex(expert->ValidateChanges(object.get(), static_cast<uint32_t>(c.ids.size()), c.ids.data())));
    const bool refused = c.expected == E_FAIL;
    EXPECT_EQ(h.CountCalls("IquvObject::Revert"), refused ? 1u : 0u);
    const std::wstring wanted(c.newName);
    EXPECT_EQ(Narrow(h.String(target, kAttrName)),
              refused ? Narrow(before) : Narrow(std::u16string(wanted.begin(), wanted.end())));
    EXPECT_EQ(h.CountCalls("quvutils::quvFree"), h.CountCalls("IquvObject::GetString"));
    object.reset();
    expert.reset();
    EXPECT_EQ(h.Report(), "");
  }
}

// ---- Discover

TEST_F(ModuleHost, DiscoverWithTheNewerDriverMirrorsThreeBoardsWithMotionObjects) {
  Held<HostResourceExpert> expert = Discover(kRudvak5);
  ASSERT_NE(expert, nullptr);
  ExpectThreeBoards(/*withMotion=*/true);
  EXPECT_EQ(MotionObjects().size(), 3u);
  // Unique within a class: the two motion objects of one class are told
  // apart, the one of the other class keeps the store's name.
  sim::Host& h = host();
  EXPECT_EQ(Narrow(h.String(h.Reference(BoardInSlot(1), kAttrMotionObject), kAttrName)), "Motion");
  EXPECT_EQ(Narrow(h.String(h.Reference(BoardInSlot(4), kAttrMotionObject), kAttrName)), "Motion");
  EXPECT_EQ(Narrow(h.String(h.Reference(BoardInSlot(12), kAttrMotionObject), kAttrName)), "Motion 1");
  EXPECT_EQ(Uncommitted(), "");
}

// The file version is read afresh on every Discover: 4.0.2.7 makes board
// objects without motion objects, and a later Discover that finds 5.1.3.12
// gives the same board objects theirs.
TEST_F(ModuleHost, DiscoverWithTheOlderDriverMakesNoMotionObjectsUntilTheNewerOneIsFound) {
  Held<HostResourceExpert> expert = Discover(kRudvak4);
  ASSERT_NE(expert, nullptr);
  ExpectThreeBoards(/*withMotion=*/false);
  EXPECT_EQ(Uncommitted(), "");
  std::vector<GUID> boards;
  for (const Board& b : ThreeBoards()) boards.push_back(BoardInSlot(b.slot));

  UseRudvak(kRudvak5);
  ASSERT_EQ(Hex(S_OK), Hex(expert->Discover(config(), 0)));
  ExpectThreeBoards(/*withMotion=*/true);
  for (size_t i = 0; i < boards.size(); ++i) {
    EXPECT_EQ(BoardInSlot(ThreeBoards()[i].slot), boards[i]) << "board object replaced";
  }
  EXPECT_EQ(MotionObjects().size(), 3u);
}

// ---- The device-removal notification on the NT platform

// Wine's default version is on the NT platform and is not Windows 2000 or
// XP (major version 5): there is no device table there, so no key matches,
// not even one that the Windows 95 records in the registry would give.
TEST_F(ModuleHost, DeviceRemovedFindsNoTableOnTheDefaultNtVersion) {
  OSVERSIONINFOA os{};
  os.dwOSVersionInfoSize = sizeof os;
  ASSERT_TRUE(GetVersionExA(&os));
  ASSERT_EQ(os.dwPlatformId, 2u) << "not the NT platform";
  ASSERT_NE(os.dwMajorVersion, 5u) << "a version that reads the table through the device-setup library";

  ZendratRegistry registry;
  ASSERT_EQ(registry.error(), "");
  for (const char* folder : {kRudvak5, kRudvak4}) {
    SCOPED_TRACE(folder);
    NewStore();
    Held<HostResourceExpert> expert = Discover(folder);
    ASSERT_NE(expert, nullptr);
    ASSERT_EQ(Hex(S_OK), Hex(expert->Initialize(config(), 0)));
    host().ClearLog();
    for (uint32_t key : {0x1Au, 0x2Bu, 0x5Eu, 0u}) {
      EXPECT_EQ(Hex(E_FAIL), Hex(expert->Notify(kNotifyDeviceRemoved, key, 0)))
          << "key 0x" << std::hex << key;
    }
    EXPECT_EQ(host().Log().size(), 0u) << host().LogText();
    EXPECT_EQ(host().Objects(kBoardBaseClass, true).size(), 3u);
  }
}

}  // namespace
}  // namespace module_host_test
