// The binding-classes text as it lies in the source tree, before the resource
// compiler copies it into the module: its bytes are the host's, and a checkout
// that rewrote its line ends would change them without any build error.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool IsGuidText(const std::string& line) {
  if (line.size() != 36) return false;
  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    if (dash ? c != '-' : !hex) return false;
  }
  return true;
}

TEST(BindingClassesText, TwoBlocksOfTwentyOneClassesWithCrLfBetweenLinesOnly) {
  const std::string text = ReadFile(VESTOQ_BINDING_CLASSES_FILE);
  ASSERT_EQ(text.size(), 1678u) << VESTOQ_BINDING_CLASSES_FILE;

  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t at; (at = text.find("\r\n", start)) != std::string::npos; start = at + 2) {
    lines.push_back(text.substr(start, at - start));
  }
  lines.push_back(text.substr(start));
  ASSERT_EQ(lines.size(), 46u);
  for (const std::string& line : lines) {
    EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << "stray line end in '" << line << "'";
    for (char c : line) EXPECT_EQ(c & 0x80, 0) << line;
  }

  EXPECT_EQ(lines[0], "86796DEC-b7a4-42f3-8dc6-769d4b676281");
  EXPECT_EQ(lines[23], "1B85790F-07bc-4546-98ee-2cbec1d5c8ca");
  for (size_t block : {0u, 23u}) {
    EXPECT_EQ(lines[block + 1], "21");
    for (size_t i = 0; i < 21; ++i) EXPECT_TRUE(IsGuidText(lines[block + 2 + i])) << lines[block + 2 + i];
  }
  const std::vector<std::string> first(lines.begin() + 2, lines.begin() + 23);
  const std::vector<std::string> second(lines.begin() + 25, lines.end());
  EXPECT_EQ(first, second);
  EXPECT_EQ(first.front(), "70FF49DB-58AD-4728-BF1A-D4ABD5C7F8A8");
  EXPECT_EQ(second.back(), "3461fe07-a421-4d53-a405-59bdb3ba6cf9");
}

}  // namespace
