/*
 * Checks the simulated registry: keys and values are planted through sim::registry, read back
 * through the plat::Reg calls, and the results compared with what the simulator logged. The log of
 * opens and the log of queries keep what the caller asked as well as the outcome, so refused calls
 * can be examined too. Handles are counted, and one left open or closed twice appears in the leak
 * report that TearDown expects to be empty. State is global and is reset before each test.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/system.h"
#include "sim/system/system.h"

namespace {

// Relative to HKEY_LOCAL_MACHINE: the root is passed separately when opening and appears only in
// the leak report's text.
constexpr char kParameters[] = "SYSTEM\\CurrentControlSet\\Services\\Zendrat\\Parameters";

class SimRegistry : public ::testing::Test {
 protected:
  void SetUp() override { sim::Reset(); }
  void TearDown() override { EXPECT_EQ(sim::LeakReport(), ""); }
};

TEST_F(SimRegistry, PathsAndNamesMatchWithoutLetterCase) {
  sim::registry::SetString(kParameters, "SymbolicLink1", "\\\\?\\abc");
  HKEY key = nullptr;
  ASSERT_EQ(
      plat::RegOpenKeyExA(HKEY_LOCAL_MACHINE, "system\\currentcontrolset\\SERVICES\\zendrat\\parameters", 0,
                          KEY_READ, &key),
      ERROR_SUCCESS);
  char buffer[32] = {};
  DWORD size = sizeof buffer;
  DWORD type = 0;
  EXPECT_EQ(
      plat::RegQueryValueExA(key, "SYMBOLICLINK1", nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size),
      ERROR_SUCCESS);
  EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
  // The size counts bytes with the NUL: seven characters of \\?\abc and one more make 8.
  EXPECT_EQ(size, 8u);
  EXPECT_STREQ(buffer, "\\\\?\\abc");
  EXPECT_EQ(
      plat::RegQueryValueExA(key, "SymbolicLink2", nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size),
      ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(plat::RegCloseKey(key), ERROR_SUCCESS);
}

TEST_F(SimRegistry, SubkeysOpenRelativeToAnOpenKey) {
  sim::registry::SetDword("System\\A\\B", "BoardID7Mapping", 7);
  HKEY a = nullptr;
  HKEY b = nullptr;
  ASSERT_EQ(plat::RegOpenKeyExA(HKEY_LOCAL_MACHINE, "System\\A", 0, KEY_READ, &a), ERROR_SUCCESS);
  ASSERT_EQ(plat::RegOpenKeyExA(a, "b", 0, KEY_READ, &b), ERROR_SUCCESS);
  DWORD value = 0;
  DWORD size = 4;
  EXPECT_EQ(
      plat::RegQueryValueExA(b, "boardid7mapping", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size),
      ERROR_SUCCESS);
  EXPECT_EQ(value, 7u);
  // The logged path joins the parent's path to the subkey as the caller spelled it, hence the
  // small b although the key was created as B.
  EXPECT_EQ(sim::registry::Opens().back().path, "System\\A\\b");
  // Starts as a non-null value so that the check below proves a failed open clears the handle.
  HKEY missing = reinterpret_cast<HKEY>(1);
  EXPECT_EQ(plat::RegOpenKeyExA(HKEY_LOCAL_MACHINE, "System\\Missing", 0, KEY_READ, &missing),
            ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(missing, nullptr);
  plat::RegCloseKey(a);
  EXPECT_EQ(sim::registry::OpenHandles(), 1u) << "closing the parent leaves the subkey open";
  plat::RegCloseKey(b);
}

// Raw bytes of any length: no NUL is added, a value longer than the buffer
// answers ERROR_MORE_DATA with the size it needs.
TEST_F(SimRegistry, ValuesAreRawBytesAndTooLargeOnesAnswerMoreData) {
  // The last argument, false, stores the four letters without a terminating NUL.
  sim::registry::SetString(kParameters, "NoNul", "ABCD", false);
  sim::registry::SetValue(kParameters, "Long", REG_BINARY, std::vector<uint8_t>(300, 'x'));
  HKEY key = nullptr;
  ASSERT_EQ(plat::RegOpenKeyExA(HKEY_LOCAL_MACHINE, kParameters, 0, KEY_READ, &key), ERROR_SUCCESS);

  char buffer[256];
  // The filler shows which bytes a query wrote: after four bytes of data the fifth is still '#'.
  std::memset(buffer, '#', sizeof buffer);
  // One less than the buffer holds, which leaves buffer[255] as a guard byte for the oversized
  // read below.
  DWORD size = 255;
  EXPECT_EQ(plat::RegQueryValueExA(key, "NoNul", nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &size),
            ERROR_SUCCESS);
  EXPECT_EQ(size, 4u);
  EXPECT_EQ(std::string(buffer, 5), "ABCD#");

  // Each query overwrites size with the value's length, so it must be set again before the next
  // call; here it still holds 4.
  size = 255;
  EXPECT_EQ(plat::RegQueryValueExA(key, "Long", nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &size),
            ERROR_MORE_DATA);
  EXPECT_EQ(size, 300u);
  EXPECT_EQ(buffer[255], '#') << "nothing is written past the buffer offered";

  size = 0;
  // A null buffer only asks for the length, so this succeeds where the short buffer got
  // ERROR_MORE_DATA.
  EXPECT_EQ(plat::RegQueryValueExA(key, "Long", nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(size, 300u);
  EXPECT_EQ(sim::registry::Queries().size(), 3u);
  // The log keeps the size passed in, 255, and not the 300 written back over it.
  EXPECT_EQ(sim::registry::Queries()[1].offered, 255u);
  plat::RegCloseKey(key);
}

// A user who is not an administrator: the key opens for reading and refuses
// full access. Every mask asked is logged.
TEST_F(SimRegistry, KeyRefusingFullAccessFailsWhenOpenedAskingIt) {
  sim::registry::CreateKey(kParameters);
  // Limits what the key grants: a request for KEY_READ fits, while KEY_ALL_ACCESS asks for more
  // and is refused.
  sim::registry::SetGrantedAccess(kParameters, KEY_READ);
  HKEY key = reinterpret_cast<HKEY>(1);
  EXPECT_EQ(plat::RegOpenKeyExA(HKEY_LOCAL_MACHINE, kParameters, 0, KEY_ALL_ACCESS, &key),
            ERROR_ACCESS_DENIED);
  EXPECT_EQ(key, nullptr);
  ASSERT_EQ(plat::RegOpenKeyExA(HKEY_LOCAL_MACHINE, kParameters, 0, KEY_READ, &key), ERROR_SUCCESS);
  plat::RegCloseKey(key);

  const auto& opens = sim::registry::Opens();
  ASSERT_EQ(opens.size(), 2u);
  EXPECT_EQ(opens[0].desired, static_cast<REGSAM>(KEY_ALL_ACCESS));
  EXPECT_EQ(opens[0].result, ERROR_ACCESS_DENIED);
  EXPECT_EQ(opens[1].desired, static_cast<REGSAM>(KEY_READ));
  EXPECT_EQ(opens[1].path, kParameters);
}

TEST_F(SimRegistry, PlannedFailuresOfOpenAndRead) {
  sim::registry::SetString(kParameters, "Node1", "1A");
  // The failure is tied to this one value, so the key itself still opens.
  sim::registry::FailQuery(kParameters, "Node1", ERROR_ACCESS_DENIED);
  HKEY key = nullptr;
  ASSERT_EQ(plat::RegOpenKeyExA(HKEY_LOCAL_MACHINE, kParameters, 0, KEY_READ, &key), ERROR_SUCCESS);
  char buffer[8];
  DWORD size = sizeof buffer;
  EXPECT_EQ(plat::RegQueryValueExA(key, "Node1", nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &size),
            ERROR_ACCESS_DENIED);
  plat::RegCloseKey(key);
  // Overrides a key that exists: the same path opened a few lines earlier.
  sim::registry::FailOpen(kParameters, ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(plat::RegOpenKeyExA(HKEY_LOCAL_MACHINE, kParameters, 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
}

TEST_F(SimRegistry, UnclosedKeyAndDoubleCloseAreReported) {
  sim::registry::CreateKey(kParameters);
  HKEY key = nullptr;
  ASSERT_EQ(plat::RegOpenKeyExA(HKEY_LOCAL_MACHINE, kParameters, 0, KEY_READ, &key), ERROR_SUCCESS);
  EXPECT_NE(sim::LeakReport().find(std::string("not closed: HKEY_LOCAL_MACHINE\\") + kParameters),
            std::string::npos)
      << sim::LeakReport();
  EXPECT_EQ(plat::RegCloseKey(key), ERROR_SUCCESS);
  EXPECT_EQ(sim::LeakReport(), "");
  EXPECT_EQ(plat::RegCloseKey(key), ERROR_INVALID_HANDLE);
  EXPECT_NE(sim::LeakReport().find("RegCloseKey"), std::string::npos);
  // Only the close that succeeded is counted; the refused second one goes to the leak report
  // instead.
  EXPECT_EQ(sim::registry::Closes(), 1u);
  // Drops the report of the double close before TearDown looks for one.
  sim::Reset();
}

}  // namespace
