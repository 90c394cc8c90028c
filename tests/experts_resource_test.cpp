// The resource expert towards the host: its two interface tables, the
// reference count, the kept configuration, the discovery entries, the
// notifications and the object hooks.
#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>

#include "discovery/device_table.h"
#include "tests/experts_support.h"
#include "upgrade/cascade.h"

namespace vestoq {
namespace {

using namespace testing_support;

constexpr IID kIidUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
constexpr IID kIidOther = {0x12345678, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// The reference count as the host can read it: one more, one less, and the
// count that Release answers.
ULONG CountOf(IUnknown* object) {
  object->AddRef();
  return object->Release();
}

class ResourceExpertTest : public ExpertTest {
 protected:
  IquvResourceExpert* First() { return expert_; }
  IquvObjectHandler* Second() { return expert_; }
  char* Base() { return reinterpret_cast<char*>(static_cast<IquvResourceExpert*>(expert_)); }
};

// ---- Interface tables and the count.

TEST_F(ResourceExpertTest, QueryInterfaceAnswersBothTablesOnOneCount) {
  struct Case {
    const char* what;
    const IID* iid;
    HRESULT hr;
    ptrdiff_t offset;  // from the object's address, in pointers; -1: NULL
  };
  const Case cases[] = {
      {"IUnknown", &kIidUnknown, S_OK, 0},
      {"IquvResourceExpert", &IID_IquvResourceExpert, S_OK, 0},
      {"IquvResourceExpert2", &IID_IquvResourceExpert2, S_OK, 0},
      {"IquvResourceExpert3", &IID_IquvResourceExpert3, S_OK, 0},
      {"IquvObjectHandler", &IID_IquvObjectHandler, S_OK, 1},
      {"IquvObjectHandler2", &IID_IquvObjectHandler2, S_OK, 1},
      {"another interface", &kIidOther, E_NOINTERFACE, -1},
      {"the object expert's", &IID_IquvObject, E_NOINTERFACE, -1},
  };
  for (IUnknown* through : {static_cast<IUnknown*>(First()), static_cast<IUnknown*>(Second())}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      const ULONG before = CountOf(First());
      void* out = reinterpret_cast<void*>(1);
      EXPECT_EQ(Hex(through->QueryInterface(*c.iid, &out)), Hex(c.hr));
      if (c.offset < 0) {
        EXPECT_EQ(out, nullptr);
        EXPECT_EQ(CountOf(First()), before);
      } else {
        EXPECT_EQ(out, Base() + c.offset * static_cast<ptrdiff_t>(sizeof(void*)));
        EXPECT_EQ(CountOf(Second()), before + 1);
        EXPECT_EQ(static_cast<IUnknown*>(out)->Release(), before);
      }
    }
  }
  EXPECT_EQ(Hex(First()->QueryInterface(IID_IquvResourceExpert, nullptr)), Hex(E_POINTER));
  EXPECT_EQ(Hex(Second()->QueryInterface(IID_IquvResourceExpert, nullptr)), Hex(E_POINTER));
}

TEST_F(ResourceExpertTest, CountIsSharedAndTheLastReleaseThroughEitherTableDestroys) {
  EXPECT_EQ(CountOf(First()), 1u);
  EXPECT_EQ(Second()->AddRef(), 2u);
  EXPECT_EQ(First()->AddRef(), 3u);
  EXPECT_EQ(Second()->Release(), 2u);
  EXPECT_EQ(First()->Release(), 1u);
  EXPECT_EQ(CountOf(Second()), 1u);

  // A new expert starts at 0; its first reference comes from QueryInterface.
  ResourceExpert* fresh = new ResourceExpert();
  void* handler = nullptr;
  ASSERT_EQ(Hex(fresh->QueryInterface(IID_IquvObjectHandler2, &handler)), Hex(S_OK));
  EXPECT_EQ(CountOf(static_cast<IquvObjectHandler*>(handler)), 1u);
  EXPECT_EQ(static_cast<IquvObjectHandler*>(handler)->Release(), 0u);  // destroyed: ASan checks the rest
}

// The slots as the host reaches them: by number, through each table.
template <class Fn>
Fn Slot(void* object, int slot) {
  void** table = *static_cast<void***>(object);
  return reinterpret_cast<Fn>(table[slot]);
}

TEST_F(ResourceExpertTest, SlotsByNumber) {
  void* first = First();
  void* second = Second();
  using Unary = HRESULT(STDMETHODCALLTYPE*)(void*, uint32_t);
  using Binary = HRESULT(STDMETHODCALLTYPE*)(void*, uint32_t, uint32_t);
  using ConfigFn = HRESULT(STDMETHODCALLTYPE*)(void*, IquvConfiguration*, uint32_t);
  using NotifyFn = HRESULT(STDMETHODCALLTYPE*)(void*, uint32_t, uint32_t, uint32_t);
  using UpgradeFn = HRESULT(STDMETHODCALLTYPE*)(void*, IquvConfiguration*, uint32_t, uint32_t, uint32_t);
  using ComponentFn =
      HRESULT(STDMETHODCALLTYPE*)(void*, IquvConfiguration*, uint32_t, GUID, uint32_t, uint32_t);
  using ObjectFn = HRESULT(STDMETHODCALLTYPE*)(void*, IquvObject*);
  using NoArgs = HRESULT(STDMETHODCALLTYPE*)(void*);
  using UpgradeObjectFn = HRESULT(STDMETHODCALLTYPE*)(void*, IquvObject*, uint32_t, uint32_t);

  EXPECT_EQ(Hex(Slot<ConfigFn>(first, 3)(first, nullptr, 0)), Hex(E_INVALIDARG));  // Initialize
  EXPECT_EQ(Hex(Slot<Unary>(first, 4)(first, 1)), Hex(S_OK));
  EXPECT_EQ(Hex(Slot<Binary>(first, 5)(first, 1, 2)), Hex(S_OK));
  EXPECT_EQ(Hex(Slot<Binary>(first, 6)(first, 1, 2)), Hex(S_OK));
  EXPECT_EQ(Hex(Slot<NotifyFn>(first, 7)(first, NotifyRescan, 0, 0)), Hex(E_INVALIDARG));  // Notify
  EXPECT_EQ(Hex(Slot<ConfigFn>(first, 8)(first, Config(), 1)), Hex(S_OK));         // Discover, skipped
  EXPECT_EQ(Hex(Slot<ConfigFn>(first, 9)(first, nullptr, 1)), Hex(E_INVALIDARG));  // DiscoverAlways
  EXPECT_EQ(Hex(Slot<UpgradeFn>(first, 10)(first, nullptr, 0, 0, 7)),
            Hex(E_INVALIDARG));  // UpgradeConfiguration
  EXPECT_EQ(Hex(Slot<ComponentFn>(first, 11)(first, nullptr, 0, GUID{}, 0, 7)),
            Hex(S_OK));  // not our component
  EXPECT_EQ(Hex(Slot<ComponentFn>(first, 11)(first, nullptr, 0, DataComponentId, 0, 7)), Hex(E_INVALIDARG));

  EXPECT_EQ(Hex(Slot<ObjectFn>(second, 3)(second, nullptr)), Hex(E_POINTER));  // OnObjectCreated
  EXPECT_EQ(Hex(Slot<ObjectFn>(second, 4)(second, nullptr)), Hex(E_POINTER));  // IsHandledObject
  for (int slot = 5; slot <= 8; ++slot) EXPECT_EQ(Hex(Slot<NoArgs>(second, slot)(second)), Hex(S_OK)) << slot;
  EXPECT_EQ(Hex(Slot<UpgradeObjectFn>(second, 9)(second, nullptr, 0, 7)), Hex(E_POINTER));  // UpgradeObject
  EXPECT_EQ(Driver().infoCalls, 0u);
  EXPECT_EQ(host().CallCount(), 0u);
}

#if defined(_WIN32) && defined(__i386__)
// Calls `fn` with `self` and `count` 32-bit arguments pushed as stdcall does
// and answers how many bytes the callee took off the stack.
struct CallFrame {
  void* fn;
  void* self;
  uint32_t count;
  const uint32_t* args;
};

__attribute__((noinline)) uint32_t BytesTheCalleeRemoves(void* fn, void* self, uint32_t count,
                                                         const uint32_t* args) {
  CallFrame frame = {fn, self, count, args};
  uint32_t left;
  // esi holds the frame and edi the stack pointer before the pushes: both
  // survive a stdcall callee.
  asm volatile(
      "movl %%esp, %%edi\n\t"
      "movl 8(%%esi), %%ecx\n\t"
      "1:\n\t"
      "testl %%ecx, %%ecx\n\t"
      "jz 2f\n\t"
      "decl %%ecx\n\t"
      "movl 12(%%esi), %%edx\n\t"
      "pushl (%%edx,%%ecx,4)\n\t"
      "jmp 1b\n\t"
      "2:\n\t"
      "pushl 4(%%esi)\n\t"
      "call *(%%esi)\n\t"
      "movl %%edi, %%eax\n\t"
      "subl %%esp, %%eax\n\t"
      "movl %%edi, %%esp\n\t"
      : "=&a"(left)
      : "S"(&frame)
      : "ecx", "edx", "edi", "memory", "cc");
  return (count + 1) * 4 - left;
}

// The harness's own check: a C-convention function removes nothing, a
// stdcall one with two arguments removes them and the pointer.
extern "C" __attribute__((noinline, cdecl)) HRESULT CallerCleans(void*, uint32_t) { return S_OK; }
__attribute__((noinline, stdcall)) HRESULT CalleeCleans(void*, uint32_t, uint32_t) { return S_OK; }

TEST(ArgumentBytes, HarnessTellsTheConventionsApart) {
  const uint32_t args[2] = {1, 2};
  EXPECT_EQ(BytesTheCalleeRemoves(reinterpret_cast<void*>(&CallerCleans), nullptr, 1, args), 0u);
  EXPECT_EQ(BytesTheCalleeRemoves(reinterpret_cast<void*>(&CalleeCleans), nullptr, 2, args), 12u);
}

TEST_F(ResourceExpertTest, EverySlotRemovesExactlyItsArgumentBytes) {
  struct Case {
    int table;
    int slot;
    uint32_t words;  // arguments after this, in 32-bit words
  };
  // The arguments make each call end at once: NULL where a pointer is checked, skip set.
  const Case cases[] = {
      {1, 3, 2},  {1, 4, 1}, {1, 5, 2}, {1, 6, 2}, {1, 7, 3}, {1, 8, 2}, {1, 9, 2}, {1, 10, 4},
      {1, 11, 8}, {2, 3, 1}, {2, 4, 1}, {2, 5, 0}, {2, 6, 0}, {2, 7, 0}, {2, 8, 0}, {2, 9, 3},
  };
  uint32_t args[8] = {};
  for (const Case& c : cases) {
    void* self = c.table == 1 ? static_cast<void*>(First()) : static_cast<void*>(Second());
    args[0] = 0;
    args[1] = c.table == 1 && c.slot == 8 ? 1 : 0;  // Discover: skip
    if (c.table == 1 && c.slot == 7) args[0] = 99;  // Notify: an ignored event
    void* fn = (*static_cast<void***>(self))[c.slot];
    EXPECT_EQ(BytesTheCalleeRemoves(fn, self, c.words, args), 4 * (c.words + 1))
        << "table " << c.table << " slot " << c.slot;
  }
}
#endif

// ---- The kept configuration and the gating of the notifications.

// The kept configuration is the one that the rescan notification works on.
// Keeping it takes no reference of its own and gives none back, which the
// configuration's count shows.
TEST_F(ResourceExpertTest, InitializeKeepsTheLastConfigurationWithoutAReference) {
  sim::Host other(sim::PluginSchema());
  PlugBoard(2, 3, 1);
  const ULONG before = CountOf(Config());
  const ULONG otherBefore = CountOf(other.Configuration());

  EXPECT_EQ(Hex(expert_->Initialize(other.Configuration(), 0)), Hex(S_OK));
  EXPECT_EQ(Hex(expert_->Initialize(Config(), 0)), Hex(S_OK));  // replaces the first
  EXPECT_EQ(CountOf(Config()), before);
  EXPECT_EQ(CountOf(other.Configuration()), otherBefore);
  EXPECT_EQ(Hex(expert_->Notify(NotifyRescan, 0, 0)), Hex(S_OK));
  EXPECT_EQ(BoardObjectsInSlot(host(), 2).size(), 1u);
  EXPECT_TRUE(BoardObjects(other).empty());

  EXPECT_EQ(Hex(expert_->Initialize(nullptr, 0)), Hex(E_INVALIDARG));  // the kept one stays
  UnplugBoard(2);
  EXPECT_EQ(Hex(expert_->Notify(NotifyRescan, 0, 0)), Hex(S_OK));
  EXPECT_TRUE(BoardObjects(host()).empty());
  EXPECT_EQ(CountOf(Config()), before);
  EXPECT_EQ(other.Report(), "");
}

TEST_F(ResourceExpertTest, NotificationsWithoutAKeptConfiguration) {
  struct Case {
    uint32_t event;
    HRESULT hr;
  };
  const Case cases[] = {{NotifyRescan, E_INVALIDARG},
                        {NotifyDeviceRemoved, E_INVALIDARG},
                        {0, S_OK},
                        {7, S_OK},
                        {0xFFFFFFFF, S_OK}};
  for (const Case& c : cases) {
    EXPECT_EQ(Hex(expert_->Notify(c.event, 1, 0)), Hex(c.hr)) << c.event;
  }
  EXPECT_EQ(Driver().refreshCalls + Driver().infoCalls, 0u);
  EXPECT_TRUE(sim::modules::Loads().empty());
  EXPECT_TRUE(sim::registry::Opens().empty());
  EXPECT_EQ(host().CallCount(), 0u);
}

TEST_F(ResourceExpertTest, RescanWorksOnTheKeptConfiguration) {
  PlugBoard(2, 3, 1);
  ASSERT_EQ(Hex(expert_->Initialize(Config(), 0)), Hex(S_OK));
  EXPECT_EQ(Hex(expert_->Notify(NotifyRescan, 0, 0)), Hex(S_OK));
  EXPECT_EQ(Driver().refreshCalls, 1u);
  EXPECT_EQ(BoardObjectsInSlot(host(), 2).size(), 1u);
  EXPECT_TRUE(sim::version::Calls().empty());  // the version is read by Discover only

  PlugBoard(3, 10, 1);  // no board class
  EXPECT_EQ(Hex(expert_->Notify(NotifyRescan, 0, 0)), Hex(E_FAIL));
}

// ---- Discover.

TEST_F(ResourceExpertTest, DiscoverEntries) {
  PlugBoard(1, 3, 1);
  EXPECT_EQ(Hex(expert_->Discover(Config(), 1)), Hex(S_OK));  // skipped
  EXPECT_EQ(Hex(expert_->Discover(nullptr, 1)), Hex(S_OK));
  EXPECT_TRUE(sim::version::Calls().empty());
  EXPECT_TRUE(sim::modules::Loads().empty());
  EXPECT_EQ(host().CallCount(), 0u);

  EXPECT_EQ(Hex(expert_->Discover(nullptr, 0)), Hex(E_INVALIDARG));
  EXPECT_EQ(Hex(expert_->DiscoverAlways(nullptr, 1)), Hex(E_INVALIDARG));

  EXPECT_EQ(Hex(expert_->DiscoverAlways(Config(), 1)), Hex(S_OK));  // the second argument is not read
  EXPECT_EQ(BoardObjects(host()).size(), 1u);
  EXPECT_EQ(Driver().refreshCalls, 1u);
  // The configuration given is not kept: the rescan has none to work on.
  EXPECT_EQ(Hex(expert_->Notify(NotifyRescan, 0, 0)), Hex(E_INVALIDARG));
  EXPECT_EQ(Driver().refreshCalls, 1u);
}

// Each Discover probes the older driver library's version for the scan and
// for the notifications after it; the rescan notification keeps it. At a
// major version below 5 board objects get no motion objects.
TEST_F(ResourceExpertTest, DiscoverProbesTheOlderDriverVersionForTheScansAfterIt) {
  SetRudvakVersion(4);
  PlugBoard(1, 3, 1);
  ASSERT_EQ(Hex(Discover()), Hex(S_OK));
  EXPECT_EQ(BoardObjects(host()).size(), 1u);
  EXPECT_TRUE(MotionObjects(host()).empty());

  SetRudvakVersion(6);
  ASSERT_EQ(Hex(expert_->Initialize(Config(), 0)), Hex(S_OK));
  EXPECT_EQ(Hex(expert_->Notify(NotifyRescan, 0, 0)), Hex(S_OK));
  EXPECT_TRUE(MotionObjects(host()).empty());  // still the older driver

  ASSERT_EQ(Hex(Discover()), Hex(S_OK));
  EXPECT_EQ(MotionObjects(host()).size(), 1u);

  sim::version::Remove("Rudvak32.dll");  // no version to read: the newer driver
  PlugBoard(2, 3, 2);
  ASSERT_EQ(Hex(Discover()), Hex(S_OK));
  EXPECT_EQ(MotionObjects(host()).size(), 2u);
}

// The driver library that the scans bound stays loaded until the host's last
// Release of the expert.
TEST_F(ResourceExpertTest, TheDriverLibraryIsHeldUntilTheExpertGoes) {
  const std::string path = DriverPathIn(sim::modules::SystemDirectory());
  PlugBoard(1, 3, 1);
  ASSERT_EQ(Hex(Discover()), Hex(S_OK));
  ASSERT_EQ(Hex(expert_->Initialize(Config(), 0)), Hex(S_OK));
  EXPECT_EQ(Hex(expert_->Notify(NotifyRescan, 0, 0)), Hex(S_OK));
  EXPECT_EQ(sim::modules::LoadCount(path), 1u);
  EXPECT_EQ(sim::modules::References(path), 1u);

  DropExpert();
  EXPECT_EQ(sim::modules::FreeCount(path), 1u);
  EXPECT_EQ(sim::modules::References(path), 0u);
}

// ---- The device-removal notification, through the board device table.

class DeviceRemovalTest : public ResourceExpertTest {
 protected:
  static constexpr const char* kOlderKey = "System\\CurrentControlSet\\Services\\Class\\Zendrat";
  static constexpr const char* kNodeKey = "System\\CurrentControlSet\\Services\\Class\\Zendrat\\PlugInClass";
  static constexpr const char* kMappingKey =
      "System\\CurrentControlSet\\Services\\Class\\Zendrat\\UserMappings";

  void SetUp() override {
    ResourceExpertTest::SetUp();
    sim::os::SetVersion(1, 4, 0);  // the table from the driver's Node values
  }

  // The newer driver's table: slot -> device number.
  static void MapSlot(uint32_t slot, uint32_t node, const std::string& device) {
    sim::registry::SetString(kNodeKey, "Node" + std::to_string(node), device);
    sim::registry::SetDword(kMappingKey, "BoardID" + std::to_string(slot) + "Mapping", node);
  }
};

TEST_F(DeviceRemovalTest, RemovesTheBoardObjectsOfTheSlotWhoseDeviceWent) {
  PlugBoard(3, 3, 30);
  PlugBoard(4, 27, 40);
  ASSERT_EQ(Hex(expert_->Initialize(Config(), 0)), Hex(S_OK));
  ASSERT_EQ(Hex(Discover()), Hex(S_OK));  // newer driver from here on
  // A second board object of slot 3, unmarked and of another identity: it goes too.
  const GUID stray = host().Create(BoardClass_AB745077);
  host().Set(stray, AttrBoardSlot, 3u);
  const GUID board3 = BoardObjectsInSlot(host(), 3).at(0);
  const GUID motion3 = host().Reference(board3, AttrMotionObject);
  const GUID board4 = BoardObjectsInSlot(host(), 4).at(0);
  MapSlot(3, 7, "1A");
  MapSlot(4, 8, "2B");

  EXPECT_EQ(Hex(expert_->Notify(NotifyDeviceRemoved, 0x1A, 0)), Hex(S_OK));
  EXPECT_TRUE(BoardObjectsInSlot(host(), 3).empty());
  EXPECT_FALSE(host().Exists(stray));
  EXPECT_TRUE(host().Exists(motion3));
  EXPECT_TRUE(host().References(motion3, AttrParents).empty());
  EXPECT_TRUE(host().Exists(board4));
  EXPECT_EQ(MotionObjects(host()).size(), 2u);
  EXPECT_EQ(Join(LinkProblems(host())), "");

  // The slot's device again, with nothing left in it: the removal completes.
  EXPECT_EQ(Hex(expert_->Notify(NotifyDeviceRemoved, 0x1A, 0)), Hex(S_OK));
  // A device in no slot, and key 0, remove nothing.
  EXPECT_EQ(Hex(expert_->Notify(NotifyDeviceRemoved, 0x99, 0)), Hex(E_FAIL));
  EXPECT_EQ(Hex(expert_->Notify(NotifyDeviceRemoved, 0, 0)), Hex(E_FAIL));
  EXPECT_TRUE(host().Exists(board4));
}

TEST_F(DeviceRemovalTest, StoreFailureDuringTheRemovalIsReported) {
  PlugBoard(3, 3, 30);
  ASSERT_EQ(Hex(expert_->Initialize(Config(), 0)), Hex(S_OK));
  ASSERT_EQ(Hex(Discover()), Hex(S_OK));
  MapSlot(3, 3, "1A");
  host().Inject(sim::Fault::On("IquvConfiguration::RemoveObject"));
  EXPECT_EQ(Hex(expert_->Notify(NotifyDeviceRemoved, 0x1A, 0)), Hex(E_FAIL));
  host().ClearFaults();
  EXPECT_EQ(Hex(expert_->Notify(NotifyDeviceRemoved, 0x1A, 0)), Hex(S_OK));
  EXPECT_TRUE(BoardObjectsInSlot(host(), 3).empty());
}

TEST_F(DeviceRemovalTest, BeforeTheFirstDiscoverTheTableIsReadInTheOlderDriversForm) {
  ASSERT_EQ(Hex(expert_->Initialize(Config(), 0)), Hex(S_OK));
  const GUID board = host().Create(BoardClass_AB745077);
  host().Set(board, AttrBoardSlot, 5u);
  sim::registry::SetString(kOlderKey, "Node5", "3C");
  EXPECT_EQ(Hex(expert_->Notify(NotifyDeviceRemoved, 0x3C, 0)), Hex(S_OK));
  EXPECT_FALSE(host().Exists(board));
  ASSERT_FALSE(sim::registry::Opens().empty());
  EXPECT_EQ(sim::registry::Opens()[0].path, kOlderKey);
}

TEST_F(DeviceRemovalTest, WindowsWithoutATableMatchesNoKey) {
  for (DWORD major : {6u, 10u}) {
    sim::os::SetVersion(2, major, 0);
    ASSERT_EQ(Hex(expert_->Initialize(Config(), 0)), Hex(S_OK));
    EXPECT_EQ(Hex(expert_->Notify(NotifyDeviceRemoved, 0, 0)), Hex(E_FAIL));
    EXPECT_EQ(Hex(expert_->Notify(NotifyDeviceRemoved, 0x1A, 0)), Hex(E_FAIL));
  }
}

// ---- The object hooks.

TEST_F(ResourceExpertTest, ObjectHooksByClass) {
  struct Case {
    const char* what;
    const GUID* objectClass;
    HRESULT created;
    HRESULT handled;
  };
  const Case cases[] = {
      {"motion class E4FB42BC", &MotionClass_E4FB42BC, S_OK, S_OK},
      {"motion class 3C6D2099, chosen by no code", &MotionClass_3C6D2099, S_OK, S_OK},
      {"motion class FE7FC4BB", &MotionClass_FE7FC4BB, S_OK, S_OK},
      {"board object", &BoardClass_AB745077, S_FALSE, S_FALSE},
      {"board child object", &sim::kBoardChildClass, S_FALSE, S_FALSE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MakeHost();
    const GUID first = host().Create(*c.objectClass);
    const GUID second = host().Create(*c.objectClass);
    host().Set(first, AttrName, std::u16string(u"Axis"));
    host().Set(second, AttrName, std::u16string(u"Axis"));
    IquvObject* object = host().Object(second);
    EXPECT_EQ(Hex(expert_->IsHandledObject(object)), Hex(c.handled));
    EXPECT_EQ(host().String(second, AttrName), u"Axis");
    EXPECT_EQ(Hex(expert_->OnObjectCreated(object)), Hex(c.created));
    // Only a motion object is renamed apart.
    EXPECT_EQ(host().String(second, AttrName), c.created == S_OK ? u"Axis 1" : u"Axis");
    EXPECT_EQ(host().String(first, AttrName), u"Axis");
  }
  EXPECT_EQ(Hex(expert_->OnObjectCreated(nullptr)), Hex(E_POINTER));
  EXPECT_EQ(Hex(expert_->IsHandledObject(nullptr)), Hex(E_POINTER));
}

TEST_F(ResourceExpertTest, ObjectHooksAnswerFailures) {
  const GUID motion = host().Create(MotionClass_D2CBE151);
  IquvObject* object = host().Object(motion);
  host().Inject(sim::Fault::On("IquvObject::GetClass"));
  EXPECT_EQ(Hex(expert_->OnObjectCreated(object)), Hex(E_FAIL));
  host().Inject(sim::Fault::On("IquvClass::GetID"));
  EXPECT_EQ(Hex(expert_->IsHandledObject(object)), Hex(E_FAIL));
  // The renaming fails: S_FALSE.
  host().Inject(sim::Fault::On("IquvObject::GetConfiguration"));
  EXPECT_EQ(Hex(expert_->OnObjectCreated(object)), Hex(S_FALSE));
}

// An object whose class read throws something other than the host-call
// exception: nothing may leave the interface method.
struct ThrowingObject final : IquvObject {
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++count; }
  ULONG STDMETHODCALLTYPE Release() override { return --count; }
  HRESULT STDMETHODCALLTYPE GetID(GUID*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetClass(IquvClass**) override { throw std::length_error("no class"); }
  HRESULT STDMETHODCALLTYPE Reserved5() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Reserved6() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Commit(IUnknown**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Revert() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Reserved9() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetI32(uint32_t, int32_t) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetU32(uint32_t, uint32_t) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetF64(uint32_t, double) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Reserved13() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetString(uint32_t, const WCHAR*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Reserved15() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetReference(uint32_t, IquvObject*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Reserved17() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Reserved18() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Reserved19() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Reserved20() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Reserved21() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetReferenceArray(uint32_t, uint32_t, IquvObject**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Reserved23() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetU32(uint32_t, uint32_t*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetF64(uint32_t, double*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Reserved26() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetString(uint32_t, WCHAR**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Reserved28() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetReference(uint32_t, IquvObject**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Reserved30() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Reserved31() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Reserved32() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Reserved33() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Reserved34() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetReferenceArray(uint32_t, uint32_t, IquvObject**, uint32_t*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE AddToReferenceArray(uint32_t, IquvObject*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE RemoveFromReferenceArray(uint32_t, IquvObject*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Reserved38() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Reserved39() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Reserved40() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Reserved41() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetConfiguration(IquvConfiguration**) override { return E_NOTIMPL; }
  ULONG count = 1;
};

TEST_F(ResourceExpertTest, NoExceptionLeavesAnInterfaceMethod) {
  ThrowingObject object;
  EXPECT_EQ(Hex(expert_->OnObjectCreated(&object)), Hex(E_FAIL));
  EXPECT_EQ(Hex(expert_->IsHandledObject(&object)), Hex(E_FAIL));
  EXPECT_EQ(object.count, 1u);  // the reference held for the call was given back
}

}  // namespace
}  // namespace vestoq
