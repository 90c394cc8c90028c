// The data the module carries for the host: the binding-classes resource and
// the version block, read back through the system's own resource functions.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/win32/module_support.h"

namespace {

using namespace module_test;

// Checks two resources of the shipped module. The binding-classes test loads the module and
// compares the resource's bytes with a text file beside the test program. The ModuleVersion tests
// read the version block from the file on disk into block_ and look items up in it through Query.
// The module is loaded there only at the end, to check the language of the version resource. This
// value is 0x0409, US English, the same language the translation entry must name.
const WORD kEnglishUs = 1033;

// Binary mode keeps line endings as they are, which a byte-for-byte comparison needs. A file that
// cannot be opened gives an empty string, which the caller's size check then catches.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(ModuleResources, BindingClassesAreTheTextFileByteForByte) {
  LoadedModule module;
  ASSERT_NE(module.get(), nullptr) << module.path() << " error " << GetLastError();
  HRSRC found = FindResourceExA(module.get(), "COMPONENT_INFO", "BINDING_CLASSES", kEnglishUs);
  ASSERT_NE(found, nullptr) << "error " << GetLastError();
  // This call takes name before type, the reverse of FindResourceExA. Searching without a language
  // must lead to the same resource.
  EXPECT_EQ(FindResourceA(module.get(), "BINDING_CLASSES", "COMPONENT_INFO"), found);
  const DWORD size = SizeofResource(module.get(), found);
  HGLOBAL loaded = LoadResource(module.get(), found);
  ASSERT_NE(loaded, nullptr);
  // The pointer leads into the loaded module's image, so it is valid only while `module` stays
  // loaded, and there is nothing to free.
  const char* bytes = static_cast<const char*>(LockResource(loaded));
  ASSERT_NE(bytes, nullptr);

  const std::string expected = ReadFile(BesideThisProgram("binding_classes.txt"));
  // Checks the reference file first, so a missing or different copy is reported as such and not as
  // a fault of the module.
  ASSERT_EQ(expected.size(), 1678u) << "binding_classes.txt beside the test program";
  EXPECT_EQ(size, 1678u);
  // The length is passed explicitly because resource data need not end in a zero.
  EXPECT_EQ(std::string(bytes, size), expected);
}

class ModuleVersion : public ::testing::Test {
 protected:
  // A fatal failure here makes googletest skip the test body, so the tests can count on a filled
  // block_.
  void SetUp() override {
    path_ = ShippedModule();
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeA(path_.c_str(), &ignored);
    ASSERT_NE(size, 0u) << path_ << " error " << GetLastError();
    block_.resize(size);
    ASSERT_TRUE(GetFileVersionInfoA(path_.c_str(), 0, size, block_.data())) << GetLastError();
  }
  // The item at `sub`, or NULL with *length 0 when there is none.
  const void* Query(const std::string& sub, UINT* length) {
    void* value = nullptr;
    *length = 0;
    // On success the pointer leads into block_, not to a copy.
    if (!VerQueryValueA(block_.data(), sub.c_str(), &value, length)) return nullptr;
    return value;
  }

  std::string path_;
  // Must not be resized while a result of Query is in use.
  std::vector<BYTE> block_;
};

TEST_F(ModuleVersion, FixedPartGivesVersionsFlagsSystemAndType) {
  UINT length = 0;
  const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(Query("\\", &length));
  ASSERT_NE(fixed, nullptr);
  ASSERT_EQ(length, sizeof(VS_FIXEDFILEINFO));
  EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
  EXPECT_EQ(fixed->dwFileVersionMS, (6u << 16) | 1u);
  // Two 16-bit halves per word: with the line above this is 6.1.1.3002, the same version the
  // FileVersion string must show.
  EXPECT_EQ(fixed->dwFileVersionLS, (1u << 16) | 3002u);
  EXPECT_EQ(fixed->dwProductVersionMS, (6u << 16) | 1u);
  // The product version differs from the file version: 6.1.3.3001.
  EXPECT_EQ(fixed->dwProductVersionLS, (3u << 16) | 3001u);
  EXPECT_EQ(fixed->dwFileFlagsMask, 0x3Fu);
  EXPECT_EQ(fixed->dwFileFlags, 0u);
  EXPECT_EQ(fixed->dwFileOS, 0x00040004u);
  // 2 is VFT_DLL, a dynamic-link library.
  EXPECT_EQ(fixed->dwFileType, 2u);
  EXPECT_EQ(fixed->dwFileSubtype, 0u);
  EXPECT_EQ(fixed->dwFileDateMS, 0u);
  EXPECT_EQ(fixed->dwFileDateLS, 0u);
}

TEST_F(ModuleVersion, StringTableAndTranslationAreEnglishUnicode) {
  UINT length = 0;
  const auto* translation = static_cast<const WORD*>(Query("\\VarFileInfo\\Translation", &length));
  ASSERT_NE(translation, nullptr);
  // Four bytes are one pair of WORDs, so exactly one translation is listed: language 0x0409 with
  // code page 0x04B0 (1200, Unicode). Together they spell the 040904B0 key used below.
  ASSERT_EQ(length, 4u);
  EXPECT_EQ(translation[0], 0x0409);
  EXPECT_EQ(translation[1], 0x04B0);

  struct Item {
    const char* name;
    const char* value;  // NULL: ours to choose, but present and not empty
  };
  const Item items[] = {
      {"FileVersion", "6.1.1.3002"},
      {"ProductVersion", "6.1.3.3001"},
      {"InternalName", "VESTOQ.qve"},
      {"OriginalFilename", "VESTOQ.qve"},
      {"Comments", ""},
      {"LegalTrademarks", ""},
      {"SpecialBuild", ""},
      {"CompanyName", nullptr},
      {"FileDescription", nullptr},
      {"ProductName", nullptr},
      {"LegalCopyright", nullptr},
  };
  for (const Item& item : items) {
    const auto* text =
        static_cast<const char*>(Query(std::string("\\StringFileInfo\\040904B0\\") + item.name, &length));
    // Comes before the comparison, so an item expected to be empty must still exist in the table.
    ASSERT_NE(text, nullptr) << item.name;
    if (item.value != nullptr) {
      EXPECT_STREQ(text, item.value) << item.name;
    } else {
      EXPECT_GT(std::strlen(text), 0u) << item.name;
    }
  }

  // The version resource itself is tagged with the same language.
  LoadedModule module;
  ASSERT_NE(module.get(), nullptr);
  // Type 16 is RT_VERSION and 1 is the resource's name. The search names the language explicitly.
  EXPECT_NE(FindResourceExA(module.get(), MAKEINTRESOURCEA(16), MAKEINTRESOURCEA(1), kEnglishUs), nullptr);
}

}  // namespace
