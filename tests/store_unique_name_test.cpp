// MakeNameUnique: the number-suffix rules, the search within the class, and
// its failures.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "store/object_links.h"
#include "store/schema_ids.h"
#include "tests/store_test_support.h"

namespace vestoq {
namespace {

using testing::Narrow;
using testing::StoreTest;

class UniqueNameTest : public StoreTest {
 public:
  // The names that IquvObject::SetString wrote, in order.
  std::vector<std::string> NamesSet() {
    std::vector<std::string> names;
    for (const sim::Call& call : host().Log()) {
      if (call.Name() == "IquvObject::SetString") names.push_back(call.value);
    }
    return names;
  }
};

TEST_F(UniqueNameTest, AClashingNameLosesItsNumberSuffixAndCountsUpFromOne) {
  struct Case {
    std::u16string name;
    std::vector<std::u16string> others;  // names of the other objects of the class
    std::u16string result;
    size_t renames;  // SetString calls
  };
  const std::vector<Case> cases = {
      {u"Axis", {}, u"Axis", 0},
      {u"Axis", {u"Axis"}, u"Axis 1", 1},
      {u"Axis", {u"Axis", u"Axis 1", u"Axis 2"}, u"Axis 3", 3},
      // An old number is dropped, not continued.
      {u"Axis 7", {u"Axis 7"}, u"Axis 1", 1},
      {u"Axis 7", {u"Axis 7", u"Axis 1"}, u"Axis 2", 2},
      // " 1" that clashes is set to the same text once more, then to " 2".
      {u"Axis 1", {u"Axis 1"}, u"Axis 2", 2},
      // Digits after anything but a space are no suffix.
      {u"Axis2", {u"Axis2"}, u"Axis2 1", 1},
      {u"X-15", {u"X-15"}, u"X-15 1", 1},
      // A trailing space without digits takes the number straight after it.
      {u"Axis ", {u"Axis "}, u"Axis 1", 1},
      // Digits only, or nothing: the bare number.
      {u"123", {u"123"}, u"1", 1},
      {u"", {u""}, u"1", 1},
      {u"", {u"", u"1"}, u"2", 2},
      {u"Axis  12", {u"Axis  12"}, u"Axis  1", 1},
  };
  for (const Case& c : cases) {
    Reset();
    const GUID object = Named(MotionClass_178A75BF, c.name);
    std::vector<GUID> others;
    for (const std::u16string& name : c.others) others.push_back(Named(MotionClass_178A75BF, name));
    host().ClearLog();
    EXPECT_EQ(MakeNameUnique(host().Object(object)), TRUE) << Narrow(c.name);
    EXPECT_EQ(Narrow(host().String(object, AttrName)), Narrow(c.result)) << Narrow(c.name);
    EXPECT_EQ(NamesSet().size(), c.renames) << Narrow(c.name);
    for (size_t i = 0; i < others.size(); ++i) {
      EXPECT_EQ(Narrow(host().String(others[i], AttrName)), Narrow(c.others[i])) << Narrow(c.name);
    }
    // Nothing is committed here.
    EXPECT_EQ(host().CountCalls("IquvObject::Commit"), 0u);
    ExpectClean(Narrow(c.name));
  }
}

TEST_F(UniqueNameTest, TwoNamesEndingInSpaceOneSetTheSameTextOnceMore) {
  const GUID object = Named(MotionClass_DC0987F5, u"Drive 1");
  const GUID other = Named(MotionClass_DC0987F5, u"Drive 1");
  host().ClearLog();
  EXPECT_EQ(MakeNameUnique(host().Object(object)), TRUE);
  EXPECT_EQ(NamesSet(), (std::vector<std::string>{"\"Drive 1\"", "\"Drive 2\""}));
  EXPECT_EQ(Narrow(host().String(other, AttrName)), "Drive 1");
}

TEST_F(UniqueNameTest, OnlyObjectsOfTheSameClassCount) {
  const GUID object = Named(MotionClass_178A75BF, u"Axis");
  Named(MotionClass_DC0987F5, u"Axis");
  Named(BoardClass_0C531F88, u"Axis");
  EXPECT_EQ(MakeNameUnique(host().Object(object)), TRUE);
  EXPECT_EQ(Narrow(host().String(object, AttrName)), "Axis");
  EXPECT_EQ(host().CountCalls("IquvObject::SetString"), 0u);
}

TEST_F(UniqueNameTest, ManyTakenNumbersAreTriedInTurn) {
  const GUID object = Named(MotionClass_6A50E97E, u"Axis");
  Named(MotionClass_6A50E97E, u"Axis");
  for (int i = 1; i <= 40; ++i) {
    const std::string number = std::to_string(i);
    Named(MotionClass_6A50E97E, u"Axis " + std::u16string(number.begin(), number.end()));
  }
  EXPECT_EQ(MakeNameUnique(host().Object(object)), TRUE);
  EXPECT_EQ(Narrow(host().String(object, AttrName)), "Axis 41");
  EXPECT_EQ(host().CountCalls("IquvObject::SetString"), 41u);
}

TEST_F(UniqueNameTest, WhatTheHostHandsBackEmptyIsHandledWithoutReadingThroughIt) {
  // A name read that succeeds without a text counts as the empty name.
  GUID object = Named(MotionClass_178A75BF, u"Axis");
  Named(MotionClass_178A75BF, u"");
  host().Inject(sim::Fault::On("IquvObject::GetString").Empty());
  EXPECT_EQ(MakeNameUnique(host().Object(object)), TRUE);
  EXPECT_EQ(Narrow(host().String(object, AttrName)), "1");

  // No configuration: 0, nothing set.
  Reset();
  object = Named(MotionClass_178A75BF, u"Axis");
  Named(MotionClass_178A75BF, u"Axis");
  host().Inject(sim::Fault::On("IquvObject::GetConfiguration").Empty());
  EXPECT_EQ(MakeNameUnique(host().Object(object)), FALSE);
  EXPECT_EQ(Narrow(host().String(object, AttrName)), "Axis");

  // An enumeration that succeeds without an id has ended.
  Reset();
  object = Named(MotionClass_178A75BF, u"Axis");
  Named(MotionClass_178A75BF, u"Axis");
  host().Inject(sim::Fault::On("IquvEnumID::Next").Empty());
  EXPECT_EQ(MakeNameUnique(host().Object(object)), TRUE);
  EXPECT_EQ(Narrow(host().String(object, AttrName)), "Axis");
}

TEST_F(UniqueNameTest, ASuccessWithoutTheInterfaceDueCountsAsAFailure) {
  for (const char* method :
       {"IquvObject::GetClass", "IquvConfiguration::CreateObjectQuery", "IquvConfiguration::EnumObjects"}) {
    Reset();
    const GUID object = Named(MotionClass_178A75BF, u"Axis");
    Named(MotionClass_178A75BF, u"Axis");
    host().Inject(sim::Fault::On(method).Empty());
    EXPECT_EQ(MakeNameUnique(host().Object(object)), FALSE) << method;
    EXPECT_EQ(Narrow(host().String(object, AttrName)), "Axis") << method;
    ExpectClean(method);
  }
}

TEST_F(UniqueNameTest, EveryFailurePointAnswersZeroAndKeepsTheLastNameSet) {
  // Two clashes: "Axis" becomes "Axis 1", then "Axis 2".
  GUID object{};
  BOOL result = TRUE;
  const uint64_t points = testing::Sweep(
      *this,
      [&](StoreTest& t) {
        object = t.Named(MotionClass_178A75BF, u"Axis");
        t.Named(MotionClass_178A75BF, u"Axis");
        t.Named(MotionClass_178A75BF, u"Axis 1");
      },
      [&](StoreTest& t) { result = MakeNameUnique(t.host().Object(object)); },
      [&](StoreTest& t, const testing::SweepRun& run) {
        // Only a failed quvFree, which reports nothing, leaves the result alone.
        const bool failed = run.fired && run.faultedMethod != "quvutils::quvFree";
        EXPECT_EQ(result, failed ? FALSE : TRUE) << run.n << " " << run.faultedMethod;
        const std::string name = Narrow(t.host().String(object, AttrName));
        EXPECT_TRUE(name == "Axis" || name == "Axis 1" || name == "Axis 2") << run.n << ": " << name;
        if (!run.fired) {
          EXPECT_EQ(name, "Axis 2");
        }
      });
  RecordProperty("failure_points", static_cast<int>(points));
  // GetConfiguration; then three attempts of six calls (GetClass, GetID,
  // CreateObjectQuery, GetString, AddStringTerm, EnumObjects), the walk (the
  // object itself, then the clash: four calls; at the last attempt the object
  // itself and the end: three), SetString after a clash, and quvFree.
  EXPECT_EQ(points, 1u + (6u + 4u + 2u) + (6u + 4u + 2u) + (6u + 3u + 1u));
}

TEST_F(UniqueNameTest, EveryCallAnsweredEmptyIsSurvived) {
  GUID object{};
  const uint64_t points = testing::Sweep(
      *this,
      [&](StoreTest& t) {
        object = t.Named(MotionClass_178A75BF, u"Axis");
        t.Named(MotionClass_178A75BF, u"Axis");
        t.Named(MotionClass_178A75BF, u"Axis 1");
      },
      [&](StoreTest& t) { MakeNameUnique(t.host().Object(object)); },
      [&](StoreTest& t, const testing::SweepRun& run) {
        const std::string name = Narrow(t.host().String(object, AttrName));
        // A zero id handed back for the object itself reads as another object.
        EXPECT_TRUE(name.rfind("Axis", 0) == 0 || name == "1") << run.n << ": " << name;
      },
      S_OK, true);
  RecordProperty("failure_points", static_cast<int>(points));
  EXPECT_GT(points, 20u);
}

}  // namespace
}  // namespace vestoq
