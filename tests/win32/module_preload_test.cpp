// The module that ships in a process that holds the shared MinGW runtime
// libgcc_s_dw2-1.dll, as a host does that loaded another MinGW-built component
// first: the paths on which the module throws a C++ exception and catches it
// inside itself answer exactly as they do without the runtime, leak nothing,
// and the process ends normally. Each case is its own process (an uncaught
// exception would end it with status 3).
#include <gtest/gtest.h>

#include <string>

#include "sim/host/host.h"
#include "sim/host/quvutils_binding.h"
#include "sim/system/system.h"
#include "tests/win32/module_host_support.h"
#include "tests/win32/shared_runtime.h"

namespace module_host_test {
namespace {

using shared_runtime::LoadedRuntime;
using shared_runtime::Preload;
using shared_runtime::Runtime;
using shared_runtime::Variant;

// The runtime loaded before the module or after it, as the variant says; at
// the end the module is freed while the runtime is still loaded.
class ModulePreload : public HostSession, public ::testing::WithParamInterface<Variant> {
 protected:
  void SetUp() override {
    if (GetParam().preload == Preload::BeforeModule) {
      ASSERT_TRUE(runtime_.Load(GetParam().runtime));
    }
    HostSession::SetUp();
    if (HasFatalFailure()) return;
    if (GetParam().preload == Preload::BeforeThrow) {
      ASSERT_TRUE(runtime_.Load(GetParam().runtime));
    }
  }
  void TearDown() override {
    HostSession::TearDown();
    module_.Free();
    if (!keptUntilExit_) {
      EXPECT_EQ(GetModuleHandleA(module_test::kModuleFile), nullptr) << "the module is still loaded";
    }
    runtime_.Free();
  }

  // Two motion objects of one class, the first renamed to the second's name
  // through the store's interface, ready for ValidateChanges.
  GUID RenamedToTakenName(Held<IquvObject>* object) {
    sim::Host& h = host();
    const GUID a = h.Create(kMotionClassDC0987F5);
    const GUID b = h.Create(kMotionClassDC0987F5);
    h.Set(a, kAttrName, std::u16string(u"Axis A"));
    h.Set(b, kAttrName, std::u16string(u"Axis B"));
    h.SetLabel(a, "Renamed");
    IquvObject* raw = nullptr;
    EXPECT_EQ(Hex(S_OK), Hex(config()->GetObject(a, &raw)));
    object->reset(raw);
    EXPECT_EQ(Hex(S_OK), Hex(raw->SetString(kAttrName, L"Axis B")));
    h.ClearLog();
    return a;
  }

  // The object expert's check of a rename whose name read fails: the store
  // call's exception is caught inside the module, the change refused and
  // reverted.
  void ExpectNameCheckFailureRefused() {
    Held<IquvObject> object;
    const GUID renamed = RenamedToTakenName(&object);
    Held<HostObjectExpert> expert = CreateObjectExpert();
    ASSERT_NE(expert, nullptr);
    host().Inject(sim::Fault::On("IquvObject::GetString").Object("Renamed").Attribute(kAttrName));
    EXPECT_EQ(Hex(E_FAIL), Hex(expert->ValidateChanges(object.get(), 1, &kAttrName)));
    EXPECT_TRUE(host().FaultFired());
    EXPECT_EQ(host().CountCalls("IquvObject::Revert"), 1u);
    EXPECT_EQ(Narrow(host().String(renamed, kAttrName)), "Axis A");
    object.reset();
    expert.reset();
    EXPECT_EQ(host().Report(), "");
  }

  LoadedRuntime runtime_;
  bool keptUntilExit_ = false;  // the test keeps the module loaded until the process ends
};

TEST_P(ModulePreload, ObjectExpertRefusesTheChangeWhenAStoreCallFails) { ExpectNameCheckFailureRefused(); }

// Every board write fails: each slot's mirroring throws inside the module,
// reverts and stops the scan, and Discover answers E_FAIL with nothing left
// pending.
TEST_P(ModulePreload, DiscoverAnswersEFailWhenAStoreCallFails) {
  UseRudvak(kRudvak5);
  Held<HostResourceExpert> expert = CreateResourceExpert();
  ASSERT_NE(expert, nullptr);
  host().Inject(sim::Fault::On("IquvObject::SetU32").Always());
  EXPECT_EQ(Hex(E_FAIL), Hex(expert->Discover(config(), 0)));
  EXPECT_TRUE(host().FaultFired());
  EXPECT_EQ(host().Objects(kBoardBaseClass, true).size(), 0u);
  EXPECT_EQ(Uncommitted(), "");
  expert.reset();
  EXPECT_EQ(host().Report(), "");
}

// The version-5 table of a motion object reads the object's children first;
// that read fails, the table's exception reaches the upgrade's own boundary
// inside the module, and no row is applied.
TEST_P(ModulePreload, UpgradeAnswersEFailWhenTheTablePreambleFails) {
  sim::Host& h = host();
  const GUID motion = h.Create(kMotionClass178A75BF);
  h.SetLabel(motion, "Motion");
  Held<HostResourceExpert> expert = CreateResourceExpert();
  ASSERT_NE(expert, nullptr);
  h.ClearLog();
  h.Inject(sim::Fault::On("IquvObject::GetReferenceArray").Object("Motion").Attribute(kAttrChildren));
  EXPECT_EQ(Hex(E_FAIL), Hex(expert->UpgradeConfiguration(config(), 0, 4, 7)));
  EXPECT_TRUE(h.FaultFired());
  EXPECT_EQ(h.CountCalls("quvutils::quvSetAttributeValueFromString"), 0u) << "a row after a failed preamble";
  expert.reset();
  EXPECT_EQ(h.Report(), "");
}

INSTANTIATE_TEST_SUITE_P(SharedRuntime, ModulePreload, ::testing::ValuesIn(shared_runtime::kVariants),
                         shared_runtime::VariantName);

// Twenty rounds of load, a throwing use and free with the runtime held all
// along: afterwards the runtime knows no unwind entry at an address of the
// freed module, and a DLL linked against the runtime still throws and catches
// its own exception.
class ModulePreloadRounds : public ModulePreload {};

TEST_P(ModulePreloadRounds, RepeatedLoadUseAndFreeLeavesTheRuntimeClean) {
  DWORD handlesBefore = 0;
  ASSERT_TRUE(GetProcessHandleCount(GetCurrentProcess(), &handlesBefore));
  const void* freedCode = nullptr;
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    if (round > 0) {
      NewStore();
      ASSERT_TRUE(module_.Load()) << module_.path() << " error " << GetLastError();
    }
    ExpectNameCheckFailureRefused();
    freedCode = reinterpret_cast<const void*>(GetProcAddress(module_.get(), "quvCreateObjectExpert"));
    ASSERT_NE(freedCode, nullptr);
    module_.Free();
    ASSERT_EQ(GetModuleHandleA(module_test::kModuleFile), nullptr);
  }
  EXPECT_EQ(runtime_.FindFrameEntry(freedCode), nullptr) << "the freed module's tables are still registered";
  DWORD handlesAfter = 0;
  ASSERT_TRUE(GetProcessHandleCount(GetCurrentProcess(), &handlesAfter));
  EXPECT_EQ(handlesAfter, handlesBefore);

  const std::string client = shared_runtime::ClientPath(GetParam().runtime);
  HMODULE dll = LoadLibraryA(client.c_str());
  ASSERT_NE(dll, nullptr) << client << " error " << GetLastError();
  typedef int(WINAPI * ThrowAndCatchFn)(int);
  auto throwAndCatch =
      reinterpret_cast<ThrowAndCatchFn>(reinterpret_cast<void*>(GetProcAddress(dll, "ThrowAndCatch")));
  ASSERT_NE(throwAndCatch, nullptr);
  EXPECT_EQ(throwAndCatch(5), 5);
  EXPECT_TRUE(FreeLibrary(dll));
}

INSTANTIATE_TEST_SUITE_P(SharedRuntime, ModulePreloadRounds,
                         ::testing::Values(Variant{Preload::BeforeModule, Runtime::Win32},
                                           Variant{Preload::BeforeModule, Runtime::Posix}),
                         shared_runtime::VariantName);

// The module and the runtime still loaded when the process ends: the module
// then leaves its registration alone, and the process ends normally (ctest
// sees its exit status).
class ModulePreloadAtExit : public ModulePreload {};

TEST_P(ModulePreloadAtExit, TheProcessEndsNormallyWithTheModuleAndTheRuntimeLoaded) {
  ExpectNameCheckFailureRefused();
  // References of their own, never given back: both stay until the process ends.
  keptUntilExit_ = true;
  ASSERT_NE(LoadLibraryA(module_.path().c_str()), nullptr);
  ASSERT_NE(LoadLibraryExA(shared_runtime::RuntimePath(GetParam().runtime).c_str(), nullptr,
                           LOAD_WITH_ALTERED_SEARCH_PATH),
            nullptr);
}

INSTANTIATE_TEST_SUITE_P(SharedRuntime, ModulePreloadAtExit,
                         ::testing::Values(Variant{Preload::BeforeModule, Runtime::Win32},
                                           Variant{Preload::BeforeModule, Runtime::Posix}),
                         shared_runtime::VariantName);

}  // namespace
}  // namespace module_host_test
