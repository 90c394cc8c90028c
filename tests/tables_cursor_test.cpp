// The row generator walks each role's value runs with a cursor: the token of
// a row follows from the one before it. These tables put the places where a
// cursor can slip next to each other: a run that ends within its tokens'
// repetition, a run that starts on the next leaf, an exception in the middle
// of a run on one element only, and the next element, which starts over.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tables/table_engine.h"

namespace vestoq {
namespace tables {
namespace {

// The value texts of one role's rows, element by element.
std::vector<std::vector<std::string>> ValuesOf(const ClassTable& table, Role role) {
  std::vector<std::vector<std::string>> elements(ElementsOf(table, role));
  RowGenerator rows(table);
  while (rows.Next()) {
    if (rows.isNameRow() || rows.role() != role) continue;
    EXPECT_EQ(rows.position(), elements[rows.element()].size() + 1);
    EXPECT_EQ(rows.leafId(), LeafIdAt(LeafListOf(role), rows.position()));
    elements[rows.element()].push_back(rows.valueText());
  }
  return elements;
}

std::vector<std::string> Repeat(std::vector<std::string> tokens, size_t count) {
  std::vector<std::string> out;
  for (size_t i = 0; i < count; ++i) out.push_back(tokens[i % tokens.size()]);
  return out;
}

std::vector<std::string> Join(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

constexpr LeafList Sub31 = LeafListOf(Role::SubObjectBlock31);
constexpr ValueRun Root[] = {{LeafIdAt(LeafListOf(Role::RootBlock), 1), 69, "0"}};
constexpr ValueRun Sub31Runs[] = {
    {LeafIdAt(Sub31, 1), 4, "7 8"},                            // two repetitions
    {LeafIdAt(Sub31, 5), 1, ";single,"},                       // one leaf, separators around
    {LeafIdAt(Sub31, 6), 24, "a, bb; ccc"},                    // eight repetitions
    {LeafIdAt(Sub31, 30), 2, "-1.5 12345678901234567890123"},  // the longest token
};
constexpr ValueOverride Sub31Elements[] = {{1, 3, "x"}, {1, 7, " y "}, {2, 31, "z"}};
constexpr ValueRun Sub81[] = {{LeafIdAt(LeafListOf(Role::SubObjectBlock81), 1), 81, "1 2 3"}};
constexpr ValueRun Frs[] = {{LeafIdAt(LeafListOf(Role::FindReferenceSettings), 1), 224, "4"}};

constexpr ClassTable Cursor = {
    TableForm::Cleared,
    &ReferenceLayoutA,
    3,
    0,
    {Values(Root), Values(Sub31Runs, Sub31Elements), Values(Sub81), Values(Frs), {}, {}}};
static_assert(IsWellFormed(Cursor));

TEST(TablesCursor, EachElementStartsOverAndOnlyItsOwnExceptionsApply) {
  const std::vector<std::string> plain =
      Join(Join(Join(Repeat({"7", "8"}, 4), {"single"}), Repeat({"a", "bb", "ccc"}, 24)),
           {"-1.5", "12345678901234567890123"});
  ASSERT_EQ(plain.size(), 31u);
  std::vector<std::string> one = plain, two = plain;
  one[2] = "x";
  one[6] = "y";
  two[30] = "z";
  const auto values = ValuesOf(Cursor, Role::SubObjectBlock31);
  ASSERT_EQ(values.size(), 3u);
  EXPECT_EQ(values[0], plain);
  EXPECT_EQ(values[1], one);
  EXPECT_EQ(values[2], two);
}

TEST(TablesCursor, RolesAfterOneWithExceptionsStartAtTheirFirstRun) {
  const auto sub81 = ValuesOf(Cursor, Role::SubObjectBlock81);
  ASSERT_EQ(sub81.size(), 3u);
  for (const auto& element : sub81) EXPECT_EQ(element, Repeat({"1", "2", "3"}, 81));
  const auto frs = ValuesOf(Cursor, Role::FindReferenceSettings);
  ASSERT_EQ(frs.size(), 3u);
  for (const auto& element : frs) EXPECT_EQ(element, Repeat({"4"}, 224));
  const auto root = ValuesOf(Cursor, Role::RootBlock);
  ASSERT_EQ(root.size(), 1u);
  EXPECT_EQ(root[0], Repeat({"0"}, 69));
}

}  // namespace
}  // namespace tables
}  // namespace vestoq
