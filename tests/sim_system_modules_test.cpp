/*
 * Checks the simulated module loader behind plat::LoadLibraryA, GetProcAddress and FreeLibrary,
 * and the calls that report the system directory and the host's path. A test places module files
 * by full path through sim::modules, drives the plat calls, then compares the results with the
 * simulator's logs and counters. That state is global, so the fixture resets it before each test
 * and expects an empty leak report afterwards. A test that provokes a report on purpose has to
 * reset once more before it ends.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/system.h"
#include "sim/system/system.h"

namespace {

int WINAPI Answer42() { return 42; }

class SimModules : public ::testing::Test {
 protected:
  // Builds two paths with the same file name, one per directory. Neither file exists until a test
  // adds it.
  void SetUp() override {
    sim::Reset();
    hostCopy = sim::modules::HostDirectory() + "\\Kinetra32.dll";
    systemCopy = sim::modules::SystemDirectory() + "\\Kinetra32.dll";
  }
  void TearDown() override { EXPECT_EQ(sim::LeakReport(), ""); }
  std::string hostCopy;
  std::string systemCopy;
};

// A bare name finds the host's folder before the system directory; a full path
// finds exactly that file, letter case apart.
TEST_F(SimModules, BareNamesSearchHostThenSystemDirectory) {
  // Only the system copy gets the export, so looking up "answer" also reveals which of the two
  // files a handle stands for.
  sim::modules::AddExport(systemCopy, "answer", Answer42);
  sim::modules::Add(hostCopy);
  HMODULE bare = plat::LoadLibraryA("kinetra32");
  ASSERT_NE(bare, nullptr);
  EXPECT_EQ(sim::modules::Loads().back().resolved, hostCopy);
  EXPECT_EQ(plat::GetProcAddress(bare, "answer"), nullptr) << "the host's copy has no export";

  std::string upper = systemCopy;
  for (char& c : upper) c = static_cast<char>(toupper(c));
  HMODULE full = plat::LoadLibraryA(upper.c_str());
  ASSERT_NE(full, nullptr);
  FARPROC answer = plat::GetProcAddress(full, "answer");
  ASSERT_NE(answer, nullptr);
  // The step through void (*)() keeps compilers from warning about a cast between unlike function
  // types.
  EXPECT_EQ(reinterpret_cast<int(WINAPI*)()>(reinterpret_cast<void (*)()>(answer))(), 42);
  EXPECT_EQ(plat::GetProcAddress(full, "ANSWER"), nullptr) << "export names keep their case";

  EXPECT_TRUE(plat::FreeLibrary(bare));
  EXPECT_TRUE(plat::FreeLibrary(full));
  // LoadCount is a tally of loads, not of live references: it is still 1 after the module has been
  // freed.
  EXPECT_EQ(sim::modules::LoadCount(hostCopy), 1u);
  EXPECT_EQ(sim::modules::FreeCount(systemCopy), 1u);
}

TEST_F(SimModules, AbsentModulesExportsAndFailedLoads) {
  EXPECT_EQ(plat::LoadLibraryA("Kinetra32.dll"), nullptr);
  EXPECT_EQ(plat::LoadLibraryA((sim::modules::HostDirectory() + "\\SetupAPI.dll").c_str()), nullptr)
      << "a full path does not search";
  sim::modules::AddExport(systemCopy, "answer", Answer42);
  sim::modules::FailLoad(systemCopy);
  EXPECT_EQ(plat::LoadLibraryA("Kinetra32.dll"), nullptr);
  sim::modules::FailLoad(systemCopy, false);
  sim::modules::RemoveExport(systemCopy, "answer");
  HMODULE m = plat::LoadLibraryA("Kinetra32.dll");
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(plat::GetProcAddress(m, "answer"), nullptr);
  EXPECT_FALSE(sim::modules::Lookups().back().found);
  plat::FreeLibrary(m);
  // Failed loads are logged too: two absent files, one planned failure and one success make 4.
  EXPECT_EQ(sim::modules::Loads().size(), 4u);
}

TEST_F(SimModules, UnbalancedLoadAndFreeAreReported) {
  sim::modules::Add(systemCopy);
  HMODULE first = plat::LoadLibraryA("Kinetra32.dll");
  HMODULE second = plat::LoadLibraryA("Kinetra32.dll");
  ASSERT_EQ(first, second);
  plat::FreeLibrary(first);
  EXPECT_EQ(sim::modules::References(systemCopy), 1u);
  EXPECT_NE(sim::LeakReport().find("not freed: " + systemCopy), std::string::npos) << sim::LeakReport();
  plat::FreeLibrary(first);
  EXPECT_EQ(sim::LeakReport(), "");
  EXPECT_FALSE(plat::FreeLibrary(first)) << "freed once too often";
  EXPECT_NE(sim::LeakReport().find("FreeLibrary"), std::string::npos);
  EXPECT_EQ(plat::GetProcAddress(first, "x"), nullptr) << "an unloaded module has no exports";
  // Clears the report left by the extra FreeLibrary, which would otherwise fail TearDown.
  sim::Reset();
}

TEST_F(SimModules, SystemDirectoryAndHostPathFollowWindowsBufferRules) {
  char buffer[MAX_PATH];
  const std::string dir = sim::modules::SystemDirectory();
  EXPECT_EQ(plat::GetSystemDirectoryA(buffer, MAX_PATH), dir.size());
  EXPECT_EQ(std::string(buffer), dir);
  EXPECT_EQ(plat::GetSystemDirectoryA(buffer, static_cast<UINT>(dir.size())), dir.size() + 1)
      << "too small: the size needed, with the NUL";
  // The count starts when the fault is set: two calls have already been made, yet it is the next
  // one that fails.
  sim::modules::SystemDirectoryFaults().FailCall(1);
  EXPECT_EQ(plat::GetSystemDirectoryA(buffer, MAX_PATH), 0u);

  sim::modules::SetHostExecutable("D:\\Tools\\Host.exe");
  EXPECT_EQ(sim::modules::HostDirectory(), "D:\\Tools");
  EXPECT_EQ(plat::GetModuleFileNameA(nullptr, buffer, MAX_PATH), 17u);
  EXPECT_STREQ(buffer, "D:\\Tools\\Host.exe");
  // Room for 5 means 4 characters and the NUL. The answer is the buffer size, not the 4 copied and
  // not the 17 needed.
  EXPECT_EQ(plat::GetModuleFileNameA(nullptr, buffer, 5), 5u) << "cut short, NUL-terminated";
  EXPECT_STREQ(buffer, "D:\\T");
}

// The simulated device-setup library is a module like any other.
TEST_F(SimModules, SetupApiIsInTheSystemDirectoryWithItsSixFunctions) {
  // No test code adds this module, so it has to be there straight after Reset.
  HMODULE m = plat::LoadLibraryA((sim::modules::SystemDirectory() + "\\setupapi.dll").c_str());
  ASSERT_NE(m, nullptr);
  for (const char* name :
       {"SetupDiGetClassDevsA", "SetupDiEnumDeviceInterfaces", "SetupDiGetDeviceInterfaceDetailA",
        "SetupDiEnumDeviceInfo", "SetupDiDestroyDeviceInfoList", "SetupDiRemoveDevice"}) {
    EXPECT_NE(plat::GetProcAddress(m, name), nullptr) << name;
  }
  plat::FreeLibrary(m);
}

}  // namespace
