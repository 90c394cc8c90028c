// ApplyAttributePath: walking references and elements from a motion object
// and setting the value at the end, over the stand-in store.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "store/attribute_path.h"
#include "store/schema_ids.h"
#include "tests/store_test_support.h"

namespace vestoq {
namespace {

using testing::Hr;
using testing::StoreTest;

// Attributes of an element object at which the paths below end. The U32 one reads 0 until it is
// set, so a 0 in a check means that the element was not touched.
constexpr uint32_t kLeafU32 = 0x58C00050;
constexpr uint32_t kLeafF64 = 0x68C00055;

// A motion object of MotionClass_178A75BF: its settings object at
// AttrSettingsRef15 holds four elements.
class AttributePathTest : public StoreTest {
 public:
  void SetUp() override {
    StoreTest::SetUp();
    CreateMotion();
  }

  // Kept apart from SetUp because the sweeps call it again before their runs; it renews the ids
  // that the checks read afterwards.
  void CreateMotion() {
    motion = host().Create(MotionClass_178A75BF);
    settings = host().Reference(motion, AttrSettingsRef15);
    elements = host().References(settings, AttrElements);
    ASSERT_EQ(elements.size(), 4u);
  }

  HRESULT Apply(const std::vector<AttributePathRecord>& path) {
    return ApplyAttributePath(host().Object(motion), path.data(), static_cast<uint32_t>(path.size()));
  }

  GUID motion{}, settings{};
  std::vector<GUID> elements;
};

// A null path pointer is valid when the count is 0. Success must come without a single host call
// and without a reference kept on the start object.
TEST_F(AttributePathTest, AnEmptyPathTouchesNothing) {
  const uint64_t calls = host().CallCount();
  const long references = host().References(motion);
  EXPECT_EQ(Hr(ApplyAttributePath(host().Object(motion), nullptr, 0)), Hr(S_OK));
  EXPECT_EQ(host().CallCount(), calls);
  EXPECT_EQ(host().References(motion), references);
}

// With no step before it, the record acts on the start object itself. The text that cannot be
// converted must leave the earlier 42 in place.
TEST_F(AttributePathTest, ASetRecordAloneSetsTheStartObjectAndAnswersTheSet) {
  EXPECT_EQ(Hr(Apply({{0x58C0001E, AttributeKind::Integer, "42"}})), Hr(S_OK));
  EXPECT_EQ(host().U32(motion, 0x58C0001E), 42u);
  // The set's own failure is the answer.
  EXPECT_EQ(Hr(Apply({{0x58C0001E, AttributeKind::Integer, "not a number"}})), Hr(sim::kErrTypeMismatch));
  EXPECT_EQ(host().U32(motion, 0x58C0001E), 42u);
}

// Index 3 needs a capacity of 3 + 1 = 4, the smallest array that includes the entry. The host
// hands out a reference for each entry it fills, so the walk has to release the three it does not
// follow as well as the one it does.
TEST_F(AttributePathTest, AnElementStepAsksForIndexPlusOneAndGivesEveryOtherEntryBack) {
  host().ClearLog();
  EXPECT_EQ(Hr(Apply({{AttrSettingsRef15, AttributeKind::Reference, ""},
                      {AttrElements, AttributeKind::Element, "3"},
                      {kLeafU32, AttributeKind::Integer, "7"}})),
            Hr(S_OK));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(host().U32(elements[i], kLeafU32), 0u) << i;
  EXPECT_EQ(host().U32(elements[3], kLeafU32), 7u);
  bool asked = false;
  for (const sim::Call& call : host().Log()) {
    if (call.Name() == "IquvObject::GetReferenceArray") {
      // rfind with position 0 matches only at the start of the text, so this tests a prefix and
      // ignores what the log adds after the capacity.
      EXPECT_EQ(call.value.rfind("capacity 4", 0), 0u) << call.ToString();
      asked = true;
    }
  }
  EXPECT_TRUE(asked);
  // A count of 0 means that no reference from the walk is left, on the skipped elements as on the
  // chosen one.
  for (const GUID& e : elements) EXPECT_EQ(host().References(e), 0) << host().Label(e);
  EXPECT_EQ(host().References(settings), 0);
}

TEST_F(AttributePathTest, APathThatCannotBeFollowedSetsNothingFurther) {
  const GUID dc = host().Create(MotionClass_DC0987F5);  // no settings object at AttrSettingsRef18
  struct Case {
    const char* what;
    std::vector<AttributePathRecord> path;
    HRESULT expected;
    bool fromDc = false;
  };
  // Two kinds of refusal: E_FAIL when the path is well formed but leads to nothing, such as index
  // 5 among four elements, and E_INVALIDARG when the index text itself is unusable. For 4294967295
  // the count would be 2^32, which wraps to 0 in 32 bits; the 25-digit text exceeds even a 64-bit
  // integer.
  const std::vector<Case> cases = {
      {"index past the elements",
       {{AttrSettingsRef15, AttributeKind::Reference, ""},
        {AttrElements, AttributeKind::Element, "5"},
        {kLeafU32, AttributeKind::Integer, "9"}},
       E_FAIL},
      {"unset reference",
       {{AttrSettingsRef18, AttributeKind::Reference, ""}, {kLeafU32, AttributeKind::Integer, "9"}},
       E_FAIL,
       true},
      {"negative index",
       {{AttrSettingsRef15, AttributeKind::Reference, ""},
        {AttrElements, AttributeKind::Element, "-1"},
        {kLeafU32, AttributeKind::Integer, "9"}},
       E_INVALIDARG},
      {"index whose count does not fit in 32 bits",
       {{AttrSettingsRef15, AttributeKind::Reference, ""},
        {AttrElements, AttributeKind::Element, "4294967295"},
        {kLeafU32, AttributeKind::Integer, "9"}},
       E_INVALIDARG},
      {"index of 25 digits",
       {{AttrSettingsRef15, AttributeKind::Reference, ""},
        {AttrElements, AttributeKind::Element, "9999999999999999999999999"},
        {kLeafU32, AttributeKind::Integer, "9"}},
       E_INVALIDARG},
  };
  for (const Case& c : cases) {
    IquvObject* start = host().Object(c.fromDc ? dc : motion);
    EXPECT_EQ(Hr(ApplyAttributePath(start, c.path.data(), static_cast<uint32_t>(c.path.size()))),
              Hr(c.expected))
        << c.what;
    // The cases share one motion object, so all four leaves are checked after each of them: a
    // write to a neighbouring element would show too.
    for (const GUID& e : elements) EXPECT_EQ(host().U32(e, kLeafU32), 0u) << c.what;
    EXPECT_EQ(host().Report(), "") << c.what;
  }
  // With 4-byte pointers, 2^30 entries take 2^32 bytes, which wraps to 0 in size_t. With 8-byte
  // pointers the same count is 8 GiB and does not wrap, so the case applies to 32-bit builds
  // alone.
  if (SIZE_MAX == UINT32_MAX) {
    // 2^30 pointers do not fit in a 32-bit allocation's byte size.
    EXPECT_EQ(Hr(Apply({{AttrSettingsRef15, AttributeKind::Reference, ""},
                        {AttrElements, AttributeKind::Element, "1073741823"},
                        {kLeafU32, AttributeKind::Integer, "9"}})),
              Hr(E_INVALIDARG));
  }
}

TEST_F(AttributePathTest, AnEmptyEntryAtTheIndexEndsTheWalk) {
  // Removing an element leaves its entry in the array; it reads back empty.
  Configuration().RemoveObject(elements[2]);
  EXPECT_EQ(Hr(Apply({{AttrSettingsRef15, AttributeKind::Reference, ""},
                      {AttrElements, AttributeKind::Element, "2"},
                      {kLeafU32, AttributeKind::Integer, "9"}})),
            Hr(E_FAIL));
  // The array is not closed up after the removal, so index 3 still means the same element, and the
  // empty entry before it does not matter.
  EXPECT_EQ(Hr(Apply({{AttrSettingsRef15, AttributeKind::Reference, ""},
                      {AttrElements, AttributeKind::Element, "3"},
                      {kLeafU32, AttributeKind::Integer, "9"}})),
            Hr(S_OK));
  EXPECT_EQ(host().U32(elements[3], kLeafU32), 9u);
}

TEST_F(AttributePathTest, AFailingStepEndsTheWalkWithItsResult) {
  const HRESULT failure = static_cast<HRESULT>(0x8004BEEF);
  host().Inject(sim::Fault::On("IquvObject::GetReference").Hr(failure));
  EXPECT_EQ(
      Hr(Apply({{AttrSettingsRef15, AttributeKind::Reference, ""}, {kLeafU32, AttributeKind::Integer, "9"}})),
      Hr(failure));
  // The reference step failed, so the walk must not go on to set the leaf on the object it had
  // reached until then.
  EXPECT_EQ(host().CountCalls("quvutils::quvSetAttributeValueFromString"), 0u);

  // Two set records act on the same object in order; a failing first stops the second.
  EXPECT_EQ(Hr(Apply({{0x58C0001E, AttributeKind::Integer, "1"}, {0x58C0001F, AttributeKind::Integer, "2"}})),
            Hr(S_OK));
  // A set record does not move the walk: the second record still acts on the motion object.
  EXPECT_EQ(host().U32(motion, 0x58C0001E), 1u);
  EXPECT_EQ(host().U32(motion, 0x58C0001F), 2u);
  EXPECT_EQ(Hr(Apply({{0x58C0001E, AttributeKind::Integer, "x"}, {0x58C0001F, AttributeKind::Integer, "3"}})),
            Hr(sim::kErrTypeMismatch));
  // Still the 2 from the call before, not 3, so the second record never ran.
  EXPECT_EQ(host().U32(motion, 0x58C0001F), 2u);
}

TEST_F(AttributePathTest, TheIndexTextIsReadAsASignedDecimalPrefix) {
  struct Case {
    const char* text;
    int element;
  };
  // Leading white space and a sign are accepted, reading stops at the first character that is not
  // a digit, and text without digits counts as 0. "-0" passes because the value is tested for
  // being negative, not the sign.
  const Case cases[] = {{"  3", 3}, {"\t2", 2}, {"1abc", 1}, {"+2", 2},
                        {"", 0},    {"x7", 0},  {"03", 3},   {"-0", 0}};
  uint32_t value = 100;
  for (const Case& c : cases) {
    // A fresh value for each case, 101 to 108. Several texts lead to the same element, for example
    // "  3" and "03", and a repeated value would let an earlier write pass for the current one.
    const std::string text = std::to_string(++value);
    EXPECT_EQ(Hr(Apply({{AttrSettingsRef15, AttributeKind::Reference, ""},
                        {AttrElements, AttributeKind::Element, c.text},
                        {kLeafU32, AttributeKind::Integer, text.c_str()}})),
              Hr(S_OK))
        << '"' << c.text << '"';
    EXPECT_EQ(host().U32(elements[c.element], kLeafU32), value) << '"' << c.text << '"';
  }
}

// 2147483647 is 2^31 - 1, which a single-precision float would round to 2147483648, so a detour
// through float would show. In the second part even 77, given without a named kind, sets the F64
// leaf.
TEST_F(AttributePathTest, TheKindDoesNotChooseTheConversion) {
  // Kind 3 (Float) on a U32 leaf sets it exactly as kind 2 would.
  EXPECT_EQ(Hr(Apply({{AttrSettingsRef15, AttributeKind::Reference, ""},
                      {AttrElements, AttributeKind::Element, "0"},
                      {kLeafU32, AttributeKind::Float, "2147483647"}})),
            Hr(S_OK));
  EXPECT_EQ(host().U32(elements[0], kLeafU32), 2147483647u);
  EXPECT_EQ(Hr(Apply({{AttrSettingsRef15, AttributeKind::Reference, ""},
                      {AttrElements, AttributeKind::Element, "1"},
                      {kLeafF64, 77, "0.5"}})),
            Hr(S_OK));
  EXPECT_EQ(host().F64(elements[1], kLeafF64), 0.5);
}

TEST_F(AttributePathTest, EveryFailurePointOfAThreeStepPathAnswersItsHresult) {
  const HRESULT failure = static_cast<HRESULT>(0x8004C0DE);
  const std::vector<AttributePathRecord> path = {{AttrSettingsRef15, AttributeKind::Reference, ""},
                                                 {AttrElements, AttributeKind::Element, "2"},
                                                 {kLeafU32, AttributeKind::Integer, "5"}};
  HRESULT result = S_OK;
  // Each of the three steps makes one host call, so there are three places to fail: the reference,
  // the element array and the set. The store's objects are made anew for a run, and run.fired
  // tells whether the fault was met in it.
  const uint64_t points = testing::Sweep(
      *this, [](StoreTest& t) { static_cast<AttributePathTest&>(t).CreateMotion(); },
      [&](StoreTest& t) {
        auto& self = static_cast<AttributePathTest&>(t);
        result = self.Apply(path);
      },
      [&](StoreTest& t, const testing::SweepRun& run) {
        auto& self = static_cast<AttributePathTest&>(t);
        EXPECT_EQ(Hr(result), Hr(run.fired ? failure : S_OK)) << run.n;
        EXPECT_EQ(self.host().U32(self.elements[2], kLeafU32), run.fired ? 0u : 5u) << run.n;
      },
      failure);
  RecordProperty("failure_points", static_cast<int>(points));
  EXPECT_EQ(points, 3u);
}

// Here the faulted call answers S_OK but hands nothing out, so the walk has to look at the
// returned pointer and not only at the HRESULT.
TEST_F(AttributePathTest, EveryCallAnsweredEmptyEndsTheWalkWithoutALeak) {
  const std::vector<AttributePathRecord> path = {{AttrSettingsRef15, AttributeKind::Reference, ""},
                                                 {AttrElements, AttributeKind::Element, "2"},
                                                 {kLeafU32, AttributeKind::Integer, "5"}};
  HRESULT result = S_OK;
  const uint64_t points = testing::Sweep(
      *this, [](StoreTest& t) { static_cast<AttributePathTest&>(t).CreateMotion(); },
      [&](StoreTest& t) { result = static_cast<AttributePathTest&>(t).Apply(path); },
      [&](StoreTest& t, const testing::SweepRun& run) {
        auto& self = static_cast<AttributePathTest&>(t);
        // The reference or the elements not handed out: the path cannot be followed.
        const bool followed = !run.fired || run.faultedMethod == "quvutils::quvSetAttributeValueFromString";
        EXPECT_EQ(Hr(result), Hr(followed ? S_OK : E_FAIL)) << run.n;
        // The set hands nothing out, so its empty answer looks like success: that run returns S_OK
        // although the leaf is still 0. The other two faulted runs return E_FAIL.
        EXPECT_EQ(self.host().U32(self.elements[2], kLeafU32), run.fired ? 0u : 5u) << run.n;
      },
      S_OK, true);
  RecordProperty("failure_points", static_cast<int>(points));
  EXPECT_EQ(points, 3u);
}

}  // namespace
}  // namespace vestoq
