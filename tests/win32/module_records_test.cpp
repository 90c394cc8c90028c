// The component records as the host receives them from the real module: read
// byte by byte at the offsets the host uses, never through our own struct.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/win32/module_support.h"

namespace {

using namespace module_test;

// Calls the module's two component exports and checks the 72-byte record that comes back: a number
// at 0, a name BSTR at 4, the CLSID at 8, a BSTR or a number at 44, a number at 48, and zeros
// between and after. The kRecords rows hold the expected values and drive the tests. Records makes
// the call and frees the result, while U32At, BstrAt and Narrow read fields out of the raw bytes.
// The last test calls the exports itself, because its records have to live longer than the loaded
// module.
struct RecordCase {
  const char* exportName;
  uint32_t kind;
  const char* displayName;
  BYTE clsid[16];  // in-memory form: u32, two u16, eight bytes, little-endian
  // Offset 44: a BSTR holding this text, or (when NULL) the u32 value44.
  const char* bindingText;
  // Compared only when bindingText is NULL, so the 0 in the first row is never checked.
  uint32_t value44;
  uint32_t value48;
};

const RecordCase kRecords[] = {
    {"quvGetResourceExpertsAsComponents",
     5,
     "Plovik Varnex Resource Expert",
     {0xEC, 0x6D, 0x79, 0x86, 0xA4, 0xB7, 0xF3, 0x42, 0x8D, 0xC6, 0x76, 0x9D, 0x4B, 0x67, 0x62, 0x81},
     "367008C3-DF39-11d2-84B4-006097054BB9,Zendrat",
     0,
     0},
    {"quvGetObjectExpertsAsComponents",
     4,
     "Plovik Varnex Object Expert",
     {0x0F, 0x79, 0x85, 0x1B, 0xBC, 0x07, 0x46, 0x45, 0x98, 0xEE, 0x2C, 0xBE, 0xC1, 0xD5, 0xC8, 0xCA},
     nullptr,
     1,
     1},
};

// Copying the bytes out avoids reading the BYTE buffer through a pointer of another type.
uint32_t U32At(const BYTE* record, size_t offset) {
  uint32_t value;
  std::memcpy(&value, record + offset, 4);
  return value;
}
// Copies exactly four bytes, so this holds only where a pointer is 32 bits wide. The BSTR still
// belongs to the record.
BSTR BstrAt(const BYTE* record, size_t offset) {
  BSTR value;
  std::memcpy(&value, record + offset, 4);
  return value;
}
// Goes by the stored BSTR length, so an embedded zero is kept and a NULL BSTR gives an empty
// string. A character of 0x80 or above becomes '?', which none of the expected texts contain, so
// it shows up as a mismatch.
std::string Narrow(BSTR text) {
  std::string out;
  for (UINT i = 0; i < SysStringLen(text); ++i) {
    out += text[i] < 0x80 ? static_cast<char>(text[i]) : '?';
  }
  return out;
}

// One record handed out by an export; frees what the caller owns.
struct Records {
  BYTE* record = nullptr;
  uint32_t count = 0xFFFFFFFF;
  // Starts as a failure: if the export is not found, the constructor returns early, the test's
  // S_OK check fails and the destructor frees nothing.
  HRESULT hr = E_UNEXPECTED;
  bool binding = false;

  Records(const LoadedModule& module, const RecordCase& c) : binding(c.bindingText != nullptr) {
    auto fn = module.Export<ComponentsFn>(c.exportName);
    if (fn == nullptr) return;
    // The out pointer starts non-null. If the call fails and leaves it alone, the destructor looks
    // at hr first and so never follows this value.
    void* out = reinterpret_cast<void*>(0x5A5A5A5A);
    hr = fn(&out, &count);
    record = static_cast<BYTE*>(out);
  }
  ~Records() {
    if (FAILED(hr) || record == nullptr) return;
    // The strings go before the record, because their pointers are read from the record's own
    // memory.
    SysFreeString(BstrAt(record, 4));
    // Without a binding text, offset 44 holds a plain number (1 in the object experts row), which
    // must not reach SysFreeString as if it were a pointer.
    if (binding) SysFreeString(BstrAt(record, 44));
    CoTaskMemFree(record);
  }
};

TEST(ModuleRecords, EachRecordHoldsItsFieldsAtTheirOffsetsAndZeroElsewhere) {
  LoadedModule module;
  ASSERT_NE(module.get(), nullptr) << module.path() << " error " << GetLastError();
  IMalloc* malloc = nullptr;
  // The task allocator's own interface can tell whether it allocated a block and how large that
  // block is. CoGetMalloc requires 1 as its first argument.
  ASSERT_HR(S_OK, CoGetMalloc(1, &malloc));
  for (const RecordCase& c : kRecords) {
    SCOPED_TRACE(c.exportName);
    Records got(module, c);
    ASSERT_HR(S_OK, got.hr);
    ASSERT_EQ(got.count, 1u);
    ASSERT_NE(got.record, nullptr);
    const BYTE* r = got.record;
    // The caller frees the record with the COM task allocator.
    EXPECT_EQ(malloc->DidAlloc(got.record), 1);
    EXPECT_EQ(malloc->GetSize(got.record), 72u);

    EXPECT_EQ(U32At(r, 0), c.kind);
    BSTR name = BstrAt(r, 4);
    ASSERT_NE(name, nullptr);
    // The length is checked apart from the text, against the stored BSTR length rather than the
    // position of the first zero.
    EXPECT_EQ(SysStringLen(name), std::strlen(c.displayName));
    EXPECT_EQ(Narrow(name), c.displayName);
    // Reads one character past the counted length, where a BSTR keeps its terminator.
    EXPECT_EQ(name[SysStringLen(name)], 0);
    EXPECT_EQ(std::memcmp(r + 8, c.clsid, 16), 0);
    // The CLSID ends at 8 + 16 = 24, so these are the 20 bytes between it and the field at 44.
    for (size_t i = 24; i < 44; ++i) EXPECT_EQ(r[i], 0) << "byte " << i;
    if (c.bindingText != nullptr) {
      BSTR binding = BstrAt(r, 44);
      ASSERT_NE(binding, nullptr);
      EXPECT_EQ(SysStringLen(binding), std::strlen(c.bindingText));
      EXPECT_EQ(Narrow(binding), c.bindingText);
    } else {
      EXPECT_EQ(U32At(r, 44), c.value44);
    }
    EXPECT_EQ(U32At(r, 48), c.value48);
    // The number at 48 ends at 52; the rest, up to the allocated size of 72, must be zero.
    for (size_t i = 52; i < 72; ++i) EXPECT_EQ(r[i], 0) << "byte " << i;
  }
  malloc->Release();
}

// Both records are alive at once. Were the first freed before the second call, the allocator could
// hand out the same address again and the comparison would prove nothing.
TEST(ModuleRecords, EveryCallGivesANewRecordWithItsOwnStrings) {
  LoadedModule module;
  ASSERT_NE(module.get(), nullptr) << module.path() << " error " << GetLastError();
  for (const RecordCase& c : kRecords) {
    SCOPED_TRACE(c.exportName);
    Records first(module, c);
    Records second(module, c);
    ASSERT_HR(S_OK, first.hr);
    ASSERT_HR(S_OK, second.hr);
    EXPECT_NE(first.record, second.record);
    EXPECT_NE(BstrAt(first.record, 4), BstrAt(second.record, 4));
    if (c.bindingText != nullptr) {
      EXPECT_NE(BstrAt(first.record, 44), BstrAt(second.record, 44));
    }
    EXPECT_EQ(std::memcmp(first.record, second.record, 4), 0);
    // Covers 8 + 36 = 44, that is the CLSID and the zero bytes after it. The name pointer at 4 is
    // left out and the range stops before 44, since those pointers have to differ.
    EXPECT_EQ(std::memcmp(first.record + 8, second.record + 8, 36), 0);
  }
}

TEST(ModuleRecords, NullRecordsOrCountIsEPointerAndNothingIsWritten) {
  LoadedModule module;
  ASSERT_NE(module.get(), nullptr) << module.path() << " error " << GetLastError();
  for (const RecordCase& c : kRecords) {
    SCOPED_TRACE(c.exportName);
    auto fn = module.Export<ComponentsFn>(c.exportName);
    ASSERT_NE(fn, nullptr);
    // Both outputs start with marker values, so a write made before the NULL check would show even
    // though the call returns E_POINTER.
    void* records = reinterpret_cast<void*>(0x5A5A5A5A);
    uint32_t count = 0xA5A5A5A5;
    EXPECT_HR(E_POINTER, fn(&records, nullptr));
    EXPECT_EQ(records, reinterpret_cast<void*>(0x5A5A5A5A));
    EXPECT_HR(E_POINTER, fn(nullptr, &count));
    EXPECT_EQ(count, 0xA5A5A5A5u);
    EXPECT_HR(E_POINTER, fn(nullptr, nullptr));
  }
}

// The module keeps no pointer into a record and builds none from its own
// memory: what the host holds stays valid after the module is gone.
TEST(ModuleRecords, RecordsOutliveTheModule) {
  // Raw pointers instead of Records, freed by hand at the end. Index i matches the row in
  // kRecords.
  BYTE* kept[2] = {};
  {
    // Declared in an inner block so that its destructor frees the library at the closing brace,
    // before the records are read.
    LoadedModule module;
    ASSERT_NE(module.get(), nullptr) << module.path() << " error " << GetLastError();
    for (int i = 0; i < 2; ++i) {
      void* out = nullptr;
      uint32_t count = 0;
      ASSERT_HR(S_OK, module.Export<ComponentsFn>(kRecords[i].exportName)(&out, &count));
      kept[i] = static_cast<BYTE*>(out);
    }
  }
  // Proves the module really was unloaded; if something still held it, the reads below would show
  // nothing.
  ASSERT_EQ(GetModuleHandleA(kModuleFile), nullptr);
  EXPECT_EQ(Narrow(BstrAt(kept[0], 4)), kRecords[0].displayName);
  EXPECT_EQ(Narrow(BstrAt(kept[0], 44)), kRecords[0].bindingText);
  EXPECT_EQ(Narrow(BstrAt(kept[1], 4)), kRecords[1].displayName);
  SysFreeString(BstrAt(kept[0], 4));
  // Only the first row has a string at 44. The second record holds a number there, so it has one
  // string to free.
  SysFreeString(BstrAt(kept[0], 44));
  SysFreeString(BstrAt(kept[1], 4));
  CoTaskMemFree(kept[0]);
  CoTaskMemFree(kept[1]);
}

}  // namespace
