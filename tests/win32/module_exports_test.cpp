// The module's export directory and the calling convention of its exports,
// read from the file as the loader mapped it.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

#include "tests/win32/module_support.h"

namespace {

using namespace module_test;

// The whole map is compared with what the directory yields, so an added, lost, renamed or
// renumbered export fails the test. The second test walks the same map to look up each function
// both ways.
const std::map<std::string, WORD> kExports = {
    {"quvCreateObjectExpert", 1},
    {"quvCreateResourceExpert", 2},
    {"quvGetResourceExpertsAsComponents", 3},
    {"quvGetObjectExpertsAsComponents", 4},
};

TEST(ModuleExports, DirectoryNamesTheModuleAndHoldsExactlyTheFourExports) {
  LoadedModule module;
  ASSERT_NE(module.get(), nullptr) << module.path() << " error " << GetLastError();
  const auto* base = reinterpret_cast<const BYTE*>(module.get());
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS32*>(base + dos->e_lfanew);
  ASSERT_EQ(nt->Signature, static_cast<DWORD>(IMAGE_NT_SIGNATURE));
  // Checked before the optional header is read: IMAGE_NT_HEADERS32 has the data directories at the
  // 32-bit offsets, and a 64-bit image keeps them elsewhere.
  ASSERT_EQ(nt->FileHeader.Machine, IMAGE_FILE_MACHINE_I386);
  const IMAGE_DATA_DIRECTORY& entry = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
  ASSERT_NE(entry.VirtualAddress, 0u);
  // Addresses in the export directory are relative to the image base. The loader has already laid
  // the sections out in memory, so adding base is enough and no translation to file offsets is
  // needed.
  const auto* dir = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + entry.VirtualAddress);

  EXPECT_STREQ(reinterpret_cast<const char*>(base + dir->Name), "VESTOQ.qve");
  EXPECT_EQ(dir->Base, 1u);
  EXPECT_EQ(dir->NumberOfFunctions, 4u);
  // Fatal, because the loop below reads this many entries from both tables. Together with the
  // equal function count it also rules out an export that has an ordinal but no name.
  ASSERT_EQ(dir->NumberOfNames, 4u);
  const auto* names = reinterpret_cast<const DWORD*>(base + dir->AddressOfNames);
  const auto* ordinals = reinterpret_cast<const WORD*>(base + dir->AddressOfNameOrdinals);
  std::map<std::string, WORD> found;
  for (DWORD i = 0; i < dir->NumberOfNames; ++i) {
    // The ordinal table holds zero-based indexes into the function table, not the public ordinals.
    // Adding Base turns index 0 into ordinal 1, the number listed for quvCreateObjectExpert.
    found[reinterpret_cast<const char*>(base + names[i])] = static_cast<WORD>(ordinals[i] + dir->Base);
  }
  EXPECT_EQ(found, kExports);
}

TEST(ModuleExports, ByNameAndByOrdinalGiveTheSameFunctionAndNoOtherOrdinalExists) {
  LoadedModule module;
  ASSERT_NE(module.get(), nullptr) << module.path() << " error " << GetLastError();
  for (const auto& [name, ordinal] : kExports) {
    FARPROC byName = GetProcAddress(module.get(), name.c_str());
    FARPROC byOrdinal = GetProcAddress(module.get(), MAKEINTRESOURCEA(ordinal));
    EXPECT_NE(byName, nullptr) << name;
    EXPECT_EQ(byName, byOrdinal) << name << " @" << ordinal;
  }
  // 0 lies just below the directory's base, 5 and 6 just past its four entries.
  for (WORD ordinal : {0, 5, 6}) {
    EXPECT_EQ(GetProcAddress(module.get(), MAKEINTRESOURCEA(ordinal)), nullptr) << "@" << ordinal;
  }
  // Neither the decorated names nor the entry routine are exported.
  for (const char* name : {"_quvCreateObjectExpert@20", "quvCreateObjectExpert@20",
                           "_quvGetObjectExpertsAsComponents@8", "DllMain", "DllMain@12"}) {
    EXPECT_EQ(GetProcAddress(module.get(), name), nullptr) << name;
  }
}

// Each export is called with exactly its argument bytes pushed; the standard
// calling convention makes the callee remove them all.
TEST(ModuleExports, EachExportRemovesExactlyItsArgumentBytes) {
  LoadedModule module;
  ASSERT_NE(module.get(), nullptr) << module.path() << " error " << GetLastError();

  // Each factory with a foreign class id (refused, nothing created) and with
  // its own (an expert comes back and is released).
  const struct {
    const char* name;
    CLSID own;
  } factories[] = {
      {"quvCreateObjectExpert",
       {0x1B85790F, 0x07BC, 0x4546, {0x98, 0xEE, 0x2C, 0xBE, 0xC1, 0xD5, 0xC8, 0xCA}}},
      {"quvCreateResourceExpert",
       {0x86796DEC, 0xB7A4, 0x42F3, {0x8D, 0xC6, 0x76, 0x9D, 0x4B, 0x67, 0x62, 0x81}}},
  };
  for (const auto& factory : factories) {
    void* fn = reinterpret_cast<void*>(GetProcAddress(module.get(), factory.name));
    ASSERT_NE(fn, nullptr) << factory.name;
    void* out = reinterpret_cast<void*>(0x5A5A5A5A);
    // The class id is passed by value: 16 bytes and a 4-byte pointer make the 20 bytes of the @20
    // decoration.
    FactoryArgs args = {{0x01234567, 0x89AB, 0xCDEF, {1, 2, 3, 4, 5, 6, 7, 8}}, &out};
    uint32_t hr = 0;
    EXPECT_EQ(CallMeasuringStack(fn, &args, sizeof args, &hr), 0) << factory.name;
    EXPECT_HR(E_FAIL, static_cast<HRESULT>(hr)) << factory.name;
    // A refused class id must leave the caller's pointer as it was, not set it to null.
    EXPECT_EQ(out, reinterpret_cast<void*>(0x5A5A5A5A)) << factory.name;

    // The same argument block is used again and still points at out, so success has to replace the
    // marker left by the refused call. Measuring both calls covers the failing and the succeeding
    // way out of the function.
    args.clsid = factory.own;
    EXPECT_EQ(CallMeasuringStack(fn, &args, sizeof args, &hr), 0) << factory.name;
    ASSERT_HR(S_OK, static_cast<HRESULT>(hr)) << factory.name;
    ASSERT_NE(out, nullptr);
    // An answer of 0 shows that the factory handed over the only reference.
    EXPECT_EQ(static_cast<IUnknown*>(out)->Release(), 0u) << factory.name;
  }

  for (const char* name : {"quvGetResourceExpertsAsComponents", "quvGetObjectExpertsAsComponents"}) {
    void* fn = reinterpret_cast<void*>(GetProcAddress(module.get(), name));
    ASSERT_NE(fn, nullptr) << name;
    void* records = nullptr;
    uint32_t count = 0;
    ComponentArgs args = {&records, &count};
    uint32_t hr = 0;
    EXPECT_EQ(CallMeasuringStack(fn, &args, sizeof args, &hr), 0) << name;
    ASSERT_HR(S_OK, static_cast<HRESULT>(hr)) << name;
    // Fatal, since the cleanup below frees the strings of one record only.
    ASSERT_EQ(count, 1u);
    ASSERT_NE(records, nullptr);
    // Both kinds carry the display name at 4; the resource kind also its
    // binding text at 44.
    BSTR strings[2] = {};
    // Read by byte offset, independent of any record type; 4 is the size of a BSTR pointer in this
    // 32-bit process.
    std::memcpy(&strings[0], static_cast<BYTE*>(records) + 4, 4);
    if (std::string(name) == "quvGetResourceExpertsAsComponents") {
      std::memcpy(&strings[1], static_cast<BYTE*>(records) + 44, 4);
    }
    // The caller owns the strings as well as the array, and freeing the array alone would leave
    // them allocated. For the object kind strings[1] is still null, which SysFreeString accepts.
    SysFreeString(strings[0]);
    SysFreeString(strings[1]);
    CoTaskMemFree(records);
  }
}

}  // namespace
