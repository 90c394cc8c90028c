#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/system.h"
#include "sim/system/system.h"

namespace {

class SimServices : public ::testing::Test {
 protected:
  void SetUp() override { sim::Reset(); }
  void TearDown() override { EXPECT_EQ(sim::LeakReport(), ""); }
};

// Reads the fixed file version the way a careful caller does; "" on any failure.
std::string ReadVersion(const char* file) {
  DWORD handle = 1;
  const DWORD size = plat::GetFileVersionInfoSizeA(file, &handle);
  if (size == 0 || size > 4096) return size == 0 ? "" : "size " + std::to_string(size);
  std::vector<uint8_t> block(size);
  if (!plat::GetFileVersionInfoA(file, handle, size, block.data())) return "unreadable";
  void* info = nullptr;
  UINT length = 0;
  if (!plat::VerQueryValueA(block.data(), "\\", &info, &length)) return "query failed";
  if (length < sizeof(VS_FIXEDFILEINFO)) return "short " + std::to_string(length);
  const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(info);
  return std::to_string(fixed->dwFileVersionMS >> 16) + "." +
         std::to_string(fixed->dwFileVersionMS & 0xFFFF) + "." +
         std::to_string(fixed->dwFileVersionLS >> 16) + "." + std::to_string(fixed->dwFileVersionLS & 0xFFFF);
}

TEST_F(SimServices, VersionInformationCases) {
  sim::version::SetFileVersion("Rudvak32.dll", 4, 0, 2, 7);
  EXPECT_EQ(ReadVersion("rudvak32.DLL"), "4.0.2.7");
  EXPECT_EQ(ReadVersion("Missing.dll"), "");

  sim::version::SetFileVersion(sim::modules::SystemDirectory() + "\\Rudvak32.dll", 5, 2, 1, 3);
  sim::version::Remove("Rudvak32.dll");
  EXPECT_EQ(ReadVersion("Rudvak32.dll"), "5.2.1.3") << "a bare name finds the system directory";

  sim::version::File& f = sim::version::SetFileVersion("Rudvak32.dll", 5, 0, 0, 0);
  f.readable = false;
  EXPECT_EQ(ReadVersion("Rudvak32.dll"), "unreadable");
  f.readable = true;
  f.queryFails = true;
  EXPECT_EQ(ReadVersion("Rudvak32.dll"), "query failed");
  f.queryFails = false;
  f.fixedLength = 8;
  EXPECT_EQ(ReadVersion("Rudvak32.dll"), "short 8");
  f.fixedLength = 52;
  f.sizeSet = true;
  f.reportedSize = 0xFFFFFFFFu;
  EXPECT_EQ(ReadVersion("Rudvak32.dll"), "size 4294967295");
  f.reportedSize = 20;  // fewer bytes than the fixed part needs: the copy is cut short
  EXPECT_EQ(ReadVersion("Rudvak32.dll"), "query failed");

  const auto& calls = sim::version::Calls();
  ASSERT_GE(calls.size(), 3u);
  EXPECT_EQ(calls[1].kind, sim::version::Call::Read);
  EXPECT_EQ(calls[1].size, sim::version::BlockSize(f));
  EXPECT_EQ(calls[2].name, "\\");
}

TEST_F(SimServices, OsVersionAndItsSizeField) {
  OSVERSIONINFOA info{};
  info.dwOSVersionInfoSize = sizeof info;
  ASSERT_TRUE(plat::GetVersionExA(&info));
  EXPECT_EQ(info.dwPlatformId, 2u);
  EXPECT_EQ(info.dwMajorVersion, 5u);
  sim::os::SetVersion(VER_PLATFORM_WIN32_WINDOWS, 4, 90);
  ASSERT_TRUE(plat::GetVersionExA(&info));
  EXPECT_EQ(info.dwPlatformId, 1u);
  EXPECT_EQ(info.dwMinorVersion, 90u);
  sim::os::Faults().FailCall(1);
  EXPECT_FALSE(plat::GetVersionExA(&info));
  info.dwOSVersionInfoSize = 100;
  EXPECT_FALSE(plat::GetVersionExA(&info)) << "a wrong size field fails, as on Windows";
  EXPECT_EQ(sim::os::SizesPassed(), (std::vector<DWORD>{148, 148, 148, 100}));
}

TEST_F(SimServices, MessageBoxesAreRecordedNotShown) {
  sim::ui::SetAnswer(IDCANCEL);
  EXPECT_EQ(plat::MessageBoxA(nullptr, "text", "caption", MB_OK), IDCANCEL);
  ASSERT_EQ(sim::ui::MessageBoxes().size(), 1u);
  EXPECT_EQ(sim::ui::MessageBoxes()[0].text, "text");
  EXPECT_EQ(sim::ui::MessageBoxes()[0].caption, "caption");
  EXPECT_EQ(sim::ui::MessageBoxes()[0].type, static_cast<UINT>(MB_OK));
}

TEST_F(SimServices, AnsiCodePageIsWindows1252) {
  const char text[] = "A\x80\x81\x9F\xE9\xFF";
  WCHAR wide[8];
  std::memset(wide, 0xAA, sizeof wide);
  EXPECT_EQ(plat::MultiByteToWideChar(CP_ACP, MB_PRECOMPOSED, text, -1, nullptr, 0), 7);
  ASSERT_EQ(plat::MultiByteToWideChar(CP_ACP, MB_PRECOMPOSED, text, -1, wide, 8), 7);
  const std::vector<uint16_t> expected{0x41, 0x20AC, 0x81, 0x178, 0xE9, 0xFF, 0};
  EXPECT_EQ(std::vector<uint16_t>(wide, wide + 7), expected);
  EXPECT_EQ(static_cast<uint16_t>(wide[7]), 0xAAAA);

  std::memset(wide, 0, sizeof wide);
  EXPECT_EQ(plat::MultiByteToWideChar(CP_ACP, 0, text, -1, wide, 3), 0) << "too small";
  EXPECT_EQ(static_cast<uint16_t>(wide[2]), 0x81) << "filled as far as it goes";
  EXPECT_EQ(plat::MultiByteToWideChar(CP_ACP, 0, text, 2, wide, 8), 2) << "no NUL when counted";
  EXPECT_EQ(plat::MultiByteToWideChar(CP_ACP, 0, text, 0, wide, 8), 0);
  EXPECT_EQ(plat::MultiByteToWideChar(932, 0, text, -1, wide, 8), 0) << "other code pages fail";

  sim::text::MultiByteToWideCharFaults().FailCall(2);
  EXPECT_EQ(plat::MultiByteToWideChar(CP_ACP, 0, "x", -1, wide, 8), 2);
  EXPECT_EQ(plat::MultiByteToWideChar(CP_ACP, 0, "x", -1, wide, 8), 0);
  EXPECT_EQ(sim::text::Conversions().back().result, 0);

  EXPECT_EQ(plat::lstrlenA("abc"), 3);
  EXPECT_EQ(plat::lstrlenA(nullptr), 0);
  sim::text::LstrlenFaults().FailCall(1);
  EXPECT_EQ(plat::lstrlenA("abc"), 0);
}

TEST_F(SimServices, TaskMemoryAndStringsAreCountedAndCanFail) {
  void* block = plat::CoTaskMemAlloc(72);
  ASSERT_NE(block, nullptr);
  EXPECT_TRUE(sim::com::IsTaskBlock(block));
  const OLECHAR text[] = {'a', 'b', 'c', 0};
  BSTR s = plat::SysAllocString(text);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(plat::SysStringLen(s), 3u);
  uint32_t prefix = 0;
  std::memcpy(&prefix, reinterpret_cast<const uint8_t*>(s) - 4, 4);
  EXPECT_EQ(prefix, 6u) << "the length prefix counts bytes";
  EXPECT_EQ(plat::SysAllocString(nullptr), nullptr);

  const std::string report = sim::LeakReport();
  EXPECT_NE(report.find("1 block(s) not freed"), std::string::npos) << report;
  EXPECT_NE(report.find("strings: 1 not freed"), std::string::npos) << report;
  plat::CoTaskMemFree(block);
  plat::SysFreeString(s);
  EXPECT_EQ(sim::LeakReport(), "");

  sim::com::TaskAllocFaults().FailCall(2);
  sim::com::StringAllocFaults().FailFrom(1);
  void* first = plat::CoTaskMemAlloc(4);
  EXPECT_EQ(plat::CoTaskMemAlloc(4), nullptr);
  EXPECT_EQ(plat::SysAllocString(text), nullptr);
  EXPECT_EQ(plat::SysAllocString(text), nullptr);
  plat::CoTaskMemFree(first);
  plat::CoTaskMemFree(first);
  EXPECT_NE(sim::LeakReport().find("CoTaskMemFree"), std::string::npos) << "double free";
  sim::Reset();
}

struct Record : IErrorInfo {
  ULONG refs = 1;
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
  ULONG STDMETHODCALLTYPE Release() override { return --refs; }
  HRESULT STDMETHODCALLTYPE GetGUID(GUID*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE GetSource(BSTR*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE GetDescription(BSTR*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE GetHelpFile(BSTR*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE GetHelpContext(DWORD*) override { return S_OK; }
};

// The record is the calling thread's; GetErrorInfo hands it over and empties the slot.
TEST_F(SimServices, ErrorRecordBelongsToTheThread) {
  Record record;
  IErrorInfo* out = nullptr;
  EXPECT_EQ(plat::GetErrorInfo(0, &out), S_FALSE);
  EXPECT_EQ(plat::SetErrorInfo(0, &record), S_OK);
  EXPECT_EQ(record.refs, 2u);

  HRESULT other = S_OK;
  std::thread([&] {
    IErrorInfo* seen = nullptr;
    other = plat::GetErrorInfo(0, &seen);
  }).join();
  EXPECT_EQ(other, S_FALSE) << "another thread has its own slot";

  sim::com::GetErrorInfoFaults().FailCall(1);
  EXPECT_EQ(plat::GetErrorInfo(0, &out), E_FAIL);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(plat::GetErrorInfo(0, &out), S_OK);
  EXPECT_EQ(out, &record);
  EXPECT_EQ(plat::GetErrorInfo(0, &out), S_FALSE);
  EXPECT_EQ(out, nullptr);
  record.Release();
  EXPECT_EQ(record.refs, 1u);

  sim::com::SetThreadErrorInfo(&record);
  sim::Reset();
  EXPECT_EQ(record.refs, 1u) << "Reset drops the thread's record";
  EXPECT_EQ(sim::com::GetErrorInfoCalls(), 0u);
}

}  // namespace
