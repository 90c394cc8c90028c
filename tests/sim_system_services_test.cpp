/*
 * Checks the simulated Windows services outside modules and registry: file versions, the OS
 * version, message boxes, text conversion, task memory, strings and the per-thread error record.
 * Each test sets the simulator up through a sim namespace, calls the plat function a program would
 * use, and compares the result with the expected value or the simulator's log. Planned faults are
 * counted from the moment they are set, so where they are placed among the calls matters.
 * Settings, faults and leak records are global; the fixture resets them first and expects nothing
 * outstanding at the end.
 */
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
  // Three calls in a fixed order: ask the size, read the block, query it. Only a size of 0 gives
  // an empty string; a later failure returns a text naming the step, so a test can tell how far
  // the reading got.
  DWORD handle = 1;
  const DWORD size = plat::GetFileVersionInfoSizeA(file, &handle);
  // Sizes above 4096 are returned as text before the vector is made, so a reported 4294967295
  // never becomes an allocation.
  if (size == 0 || size > 4096) return size == 0 ? "" : "size " + std::to_string(size);
  std::vector<uint8_t> block(size);
  if (!plat::GetFileVersionInfoA(file, handle, size, block.data())) return "unreadable";
  void* info = nullptr;
  UINT length = 0;
  // The backslash asks for the root block, which holds the fixed version data. On success info
  // points into block, so block must stay alive while fixed is read.
  if (!plat::VerQueryValueA(block.data(), "\\", &info, &length)) return "query failed";
  // The length is checked before any field is touched, since a shorter block would be read past
  // its end.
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
  // With the bare entry gone, the lookup has to fall back to the one in the system directory.
  sim::version::Remove("Rudvak32.dll");
  EXPECT_EQ(ReadVersion("Rudvak32.dll"), "5.2.1.3") << "a bare name finds the system directory";

  // The returned reference is the live entry: changes made through f apply to the next read. Each
  // flag is put back before the next case, so that only one thing is wrong at a time.
  sim::version::File& f = sim::version::SetFileVersion("Rudvak32.dll", 5, 0, 0, 0);
  f.readable = false;
  EXPECT_EQ(ReadVersion("Rudvak32.dll"), "unreadable");
  f.readable = true;
  f.queryFails = true;
  EXPECT_EQ(ReadVersion("Rudvak32.dll"), "query failed");
  f.queryFails = false;
  f.fixedLength = 8;
  EXPECT_EQ(ReadVersion("Rudvak32.dll"), "short 8");
  // 52 is the full size of VS_FIXEDFILEINFO, thirteen 32-bit fields.
  f.fixedLength = 52;
  f.sizeSet = true;
  f.reportedSize = 0xFFFFFFFFu;
  EXPECT_EQ(ReadVersion("Rudvak32.dll"), "size 4294967295");
  f.reportedSize = 20;  // fewer bytes than the fixed part needs: the copy is cut short
  EXPECT_EQ(ReadVersion("Rudvak32.dll"), "query failed");

  const auto& calls = sim::version::Calls();
  ASSERT_GE(calls.size(), 3u);
  // The first ReadVersion left entries 0 to 2: size, read and query. BlockSize gives the real
  // length of the block, not the reportedSize of 20 that f still carries.
  EXPECT_EQ(calls[1].kind, sim::version::Call::Read);
  EXPECT_EQ(calls[1].size, sim::version::BlockSize(f));
  EXPECT_EQ(calls[2].name, "\\");
}

TEST_F(SimServices, OsVersionAndItsSizeField) {
  OSVERSIONINFOA info{};
  // The caller must state the structure's size before the call; a wrong value is refused further
  // down.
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
  // Failed calls are logged as well. 148 is sizeof OSVERSIONINFOA: five 32-bit fields and 128
  // characters.
  EXPECT_EQ(sim::os::SizesPassed(), (std::vector<DWORD>{148, 148, 148, 100}));
}

TEST_F(SimServices, MessageBoxesAreRecordedNotShown) {
  // The answer is returned whatever buttons the box has: an MB_OK box answers IDCANCEL here.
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
  // The filler makes the eighth unit show that nothing is written after the NUL.
  std::memset(wide, 0xAA, sizeof wide);
  EXPECT_EQ(plat::MultiByteToWideChar(CP_ACP, MB_PRECOMPOSED, text, -1, nullptr, 0), 7);
  ASSERT_EQ(plat::MultiByteToWideChar(CP_ACP, MB_PRECOMPOSED, text, -1, wide, 8), 7);
  // Byte 0x80 becomes the euro sign, 0x20AC, and 0x9F becomes 0x178. Byte 0x81 has no character in
  // 1252 and passes through with its own value.
  const std::vector<uint16_t> expected{0x41, 0x20AC, 0x81, 0x178, 0xE9, 0xFF, 0};
  EXPECT_EQ(std::vector<uint16_t>(wide, wide + 7), expected);
  EXPECT_EQ(static_cast<uint16_t>(wide[7]), 0xAAAA);

  // Zeroed so that 0x81 in the third unit can only come from the call that fails.
  std::memset(wide, 0, sizeof wide);
  EXPECT_EQ(plat::MultiByteToWideChar(CP_ACP, 0, text, -1, wide, 3), 0) << "too small";
  EXPECT_EQ(static_cast<uint16_t>(wide[2]), 0x81) << "filled as far as it goes";
  EXPECT_EQ(plat::MultiByteToWideChar(CP_ACP, 0, text, 2, wide, 8), 2) << "no NUL when counted";
  EXPECT_EQ(plat::MultiByteToWideChar(CP_ACP, 0, text, 0, wide, 8), 0);
  EXPECT_EQ(plat::MultiByteToWideChar(932, 0, text, -1, wide, 8), 0) << "other code pages fail";

  // Of the next two conversions the first still works, giving 'x' and the NUL, and the second
  // fails.
  sim::text::MultiByteToWideCharFaults().FailCall(2);
  EXPECT_EQ(plat::MultiByteToWideChar(CP_ACP, 0, "x", -1, wide, 8), 2);
  EXPECT_EQ(plat::MultiByteToWideChar(CP_ACP, 0, "x", -1, wide, 8), 0);
  EXPECT_EQ(sim::text::Conversions().back().result, 0);

  EXPECT_EQ(plat::lstrlenA("abc"), 3);
  EXPECT_EQ(plat::lstrlenA(nullptr), 0);
  sim::text::LstrlenFaults().FailCall(1);
  EXPECT_EQ(plat::lstrlenA("abc"), 0);
}

// What CP_ACP converts to on each simulated ANSI code page; 0 in `result` when the call fails.
TEST_F(SimServices, AnsiCodePagesConvertAsWindowsDoes) {
  // One conversion under one ANSI code page. Since result counts the NUL and expected leaves it
  // out, a successful case has a result one larger than the length of expected.
  struct Case {
    const char* what;
    UINT codePage;
    DWORD flags;
    std::string bytes;  // converted with their NUL
    int result;
    std::u16string expected;  // without the NUL
  };
  // Expected units for 932 pairs follow a pattern: 0x4E00, plus 0x100 for each lead byte before
  // this one, plus the trail byte. 82 A0 has the second lead byte, so 0x4E00 + 0x100 + 0xA0 =
  // 0x4FA0. In UTF-8 a sequence cut short gives one U+FFFD for all its bytes, as E2 82 does, while
  // overlong, surrogate and out-of-range forms give one per byte: ten bytes, ten replacements, and
  // 11 with the NUL.
  const Case cases[] = {
      {"1252 takes the precomposed flag", 1252, MB_PRECOMPOSED, "\xE0\x81", 3, u"\u00E0\u0081"},
      {"1252 has no invalid bytes", 1252, MB_ERR_INVALID_CHARS, "\x81\x8D", 3, u"\u0081\u008D"},
      {"932 pairs, half-width and plain bytes", 932, MB_PRECOMPOSED, "\x82\xA0\xE0\x40\xFC\xFC\xB1z", 6,
       u"\u4FA0\u6D40\u89FC\uFF71z"},
      {"932 trail bytes in the lead range", 932, 0, "\x81\x81\x81\x81", 3, u"\u4E81\u4E81"},
      {"932 lead byte before the NUL", 932, 0, "ab\x82", 4, u"ab\u30FB"},
      {"932 lead byte before a byte that is no trail", 932, 0, "\x82\x7Fz", 3, u"\u30FBz"},
      {"932 invalid bytes refused on request", 932, MB_ERR_INVALID_CHARS, "ab\x82", 0, u""},
      {"UTF-8 one to four bytes", CP_UTF8, 0, "a\xC3\x84\xE2\x82\xAC\xF0\x9F\x98\x80", 6,
       u"a\u00C4\u20AC\U0001F600"},
      {"UTF-8 incomplete sequences", CP_UTF8, 0, "\xC3\xE2\x82!\xF0\x9F\x98", 5, u"\uFFFD\uFFFD!\uFFFD"},
      {"UTF-8 stray and impossible bytes", CP_UTF8, 0, "\x80\xC0\xAF\xFF", 5, u"\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"UTF-8 overlong, surrogate, beyond U+10FFFF", CP_UTF8, 0, "\xE0\x80\xAF\xED\xA0\x80\xF4\x90\x80\x80",
       11, u"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"UTF-8 checks on request", CP_UTF8, MB_ERR_INVALID_CHARS, "a\xC3", 0, u""},
      {"UTF-8 well-formed on request", CP_UTF8, MB_ERR_INVALID_CHARS, "a\xC3\x84", 3, u"a\u00C4"},
      {"UTF-8 refuses MB_PRECOMPOSED", CP_UTF8, MB_PRECOMPOSED, "abc", 0, u""},
      {"UTF-8 refuses MB_COMPOSITE", CP_UTF8, MB_COMPOSITE, "abc", 0, u""},
      {"UTF-8 refuses MB_USEGLYPHCHARS", CP_UTF8, MB_USEGLYPHCHARS, "abc", 0, u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Every case starts from a fresh simulator, so neither the code page nor a report carries over
    // from the one before.
    sim::Reset();
    sim::text::SetAnsiCodePage(c.codePage);
    EXPECT_EQ(plat::GetACP(), c.codePage);
    // Sixteen units are enough for every row; the longest result is 11.
    WCHAR wide[16];
    std::memset(wide, 0, sizeof wide);
    EXPECT_EQ(plat::MultiByteToWideChar(CP_ACP, c.flags, c.bytes.c_str(), -1, nullptr, 0), c.result)
        << "the size asked";
    ASSERT_EQ(plat::MultiByteToWideChar(CP_ACP, c.flags, c.bytes.c_str(), -1, wide, 16), c.result);
    // A refused conversion has no output to compare, and result - 1 would point before the array.
    if (c.result > 0) {
      EXPECT_EQ(std::u16string(wide, wide + c.result - 1), c.expected);
      EXPECT_EQ(static_cast<uint16_t>(wide[c.result - 1]), 0);
    }
  }
}

TEST_F(SimServices, AnsiCodePageChoosesLeadBytesAndConvertibleCodePages) {
  const auto leadBytes = [] {
    std::string leads;
    // The counter is an int because a BYTE would wrap at 255 and never end the loop.
    for (int byte = 0; byte < 256; ++byte) {
      if (plat::IsDBCSLeadByte(static_cast<BYTE>(byte))) leads += static_cast<char>(byte);
    }
    return leads;
  };
  EXPECT_EQ(plat::GetACP(), 1252u) << "after Reset";
  EXPECT_EQ(leadBytes(), "");
  WCHAR wide[8];
  // A code page given by number converts only while it is the ANSI one; CP_UTF8 works below, once
  // it has been selected.
  EXPECT_EQ(plat::MultiByteToWideChar(CP_UTF8, 0, "a", -1, wide, 8), 0) << "not the ANSI code page";

  sim::text::SetAnsiCodePage(932);
  std::string expected;
  // Built in ascending order, as leadBytes collects them, so the two strings can be compared
  // directly. The gap from 0xA0 to 0xDF is not lead bytes.
  for (int byte = 0x81; byte <= 0x9F; ++byte) expected += static_cast<char>(byte);
  for (int byte = 0xE0; byte <= 0xFC; ++byte) expected += static_cast<char>(byte);
  EXPECT_EQ(leadBytes(), expected);
  EXPECT_EQ(plat::MultiByteToWideChar(932, 0, "\x82\xA0", -1, wide, 8), 2) << "by its number";
  EXPECT_EQ(plat::MultiByteToWideChar(1252, 0, "a", -1, wide, 8), 0) << "1252 is gone";
  // Two pairs and the NUL need three units. With room for two the call answers 0, yet both
  // characters are written.
  EXPECT_EQ(plat::MultiByteToWideChar(CP_ACP, 0, "\x82\xA0\x82\xA0", -1, wide, 2), 0) << "too small";
  EXPECT_EQ(static_cast<uint16_t>(wide[1]), 0x4FA0) << "filled as far as it goes";

  sim::text::SetAnsiCodePage(CP_UTF8);
  EXPECT_EQ(leadBytes(), "") << "UTF-8 is no double-byte code page";
  EXPECT_EQ(plat::MultiByteToWideChar(CP_UTF8, 0, "\xF0\x9F\x98\x80", -1, nullptr, 0), 3)
      << "a surrogate pair and the NUL";
  // A count of 1 passes only C3, the first half of a two-byte character, so the result is a single
  // U+FFFD.
  EXPECT_EQ(plat::MultiByteToWideChar(CP_UTF8, 0, "\xC3\x84", 1, wide, 8), 1)
      << "counted bytes cut a sequence";
  EXPECT_EQ(static_cast<uint16_t>(wide[0]), 0xFFFD);

  // The refused page is also noted in the leak report, so the Reset below is needed before
  // TearDown; it brings back 1252 as well.
  sim::text::SetAnsiCodePage(437);
  EXPECT_EQ(plat::GetACP(), static_cast<UINT>(CP_UTF8)) << "an unknown code page changes nothing";
  EXPECT_NE(sim::LeakReport().find("SetAnsiCodePage(437)"), std::string::npos) << sim::LeakReport();
  sim::Reset();
  EXPECT_EQ(plat::GetACP(), 1252u);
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
  // A BSTR keeps its length in the four bytes before its first character: three characters of two
  // bytes make 6.
  std::memcpy(&prefix, reinterpret_cast<const uint8_t*>(s) - 4, 4);
  EXPECT_EQ(prefix, 6u) << "the length prefix counts bytes";
  // A null source gives null and allocates nothing, which is why the report below counts one
  // string.
  EXPECT_EQ(plat::SysAllocString(nullptr), nullptr);

  const std::string report = sim::LeakReport();
  EXPECT_NE(report.find("1 block(s) not freed"), std::string::npos) << report;
  EXPECT_NE(report.find("strings: 1 not freed"), std::string::npos) << report;
  plat::CoTaskMemFree(block);
  plat::SysFreeString(s);
  EXPECT_EQ(sim::LeakReport(), "");

  // FailCall(2) fails just the second allocation, while FailFrom(1) fails the first and those
  // after it: both SysAllocString calls below return null.
  sim::com::TaskAllocFaults().FailCall(2);
  sim::com::StringAllocFaults().FailFrom(1);
  void* first = plat::CoTaskMemAlloc(4);
  EXPECT_EQ(plat::CoTaskMemAlloc(4), nullptr);
  EXPECT_EQ(plat::SysAllocString(text), nullptr);
  EXPECT_EQ(plat::SysAllocString(text), nullptr);
  plat::CoTaskMemFree(first);
  // Frees the same block again on purpose; the simulator reports this, and the Reset at the end
  // clears it.
  plat::CoTaskMemFree(first);
  EXPECT_NE(sim::LeakReport().find("CoTaskMemFree"), std::string::npos) << "double free";
  sim::Reset();
}

// A bare error record whose reference count the test can read. Release never deletes, so the
// object can live on the stack; refs starts at 1 for the test's own reference. The getters return
// S_OK without filling in anything.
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
  // The slot holds a reference of its own beside the test's.
  EXPECT_EQ(record.refs, 2u);

  HRESULT other = S_OK;
  // The join comes before other is read, so the thread has finished writing it.
  std::thread([&] {
    IErrorInfo* seen = nullptr;
    other = plat::GetErrorInfo(0, &seen);
  }).join();
  EXPECT_EQ(other, S_FALSE) << "another thread has its own slot";

  // A planned failure leaves the slot alone: the next call still finds the record.
  sim::com::GetErrorInfoFaults().FailCall(1);
  EXPECT_EQ(plat::GetErrorInfo(0, &out), E_FAIL);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(plat::GetErrorInfo(0, &out), S_OK);
  EXPECT_EQ(out, &record);
  EXPECT_EQ(plat::GetErrorInfo(0, &out), S_FALSE);
  EXPECT_EQ(out, nullptr);
  // GetErrorInfo passed the slot's reference to the caller, so the test must release it; the count
  // goes from 2 to 1.
  record.Release();
  EXPECT_EQ(record.refs, 1u);

  // Leaves a record in the slot so that Reset has one to drop. The count is 1 before and after, so
  // no reference is lost or left over.
  sim::com::SetThreadErrorInfo(&record);
  sim::Reset();
  EXPECT_EQ(record.refs, 1u) << "Reset drops the thread's record";
  EXPECT_EQ(sim::com::GetErrorInfoCalls(), 0u);
}

}  // namespace
