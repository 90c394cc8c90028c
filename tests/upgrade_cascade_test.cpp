// The data-version cascade with its steps replaced by recorders: which steps
// run for each (fromVersion, toVersion), where the commits fall, and what
// ends a cascade early. The real steps are tested on the store elsewhere.
#include <gtest/gtest.h>

#include <algorithm>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "sim/host/host.h"
#include "store/cquv_exception.h"
#include "store/schema_ids.h"
#include "tests/store_test_support.h"
#include "tests/upgrade_support.h"
#include "upgrade/cascade.h"

namespace vestoq {
namespace {

using upgrade_test::Hex;

constexpr HRESULT kRefused = static_cast<HRESULT>(0x80004004);

// What the recording steps saw, placed among the host calls of the log.
struct Recording {
  sim::Host* host = nullptr;
  std::vector<std::pair<size_t, std::string>> events;  // (calls made before it, name)
  std::vector<GUID> classes;                           // the class each object step was given
  // Armed by a step: the fault to inject when that step has run, and whether
  // the step throws instead.
  int faultAfter = 0;
  sim::Fault fault = sim::Fault::On("IquvObject::Revert");
  int throwAt = 0;
  bool throwForeign = false;

  void Note(const std::string& name, int target) {
    events.emplace_back(host->Log().size(), name);
    if (throwAt == target) {
      if (throwForeign) throw std::bad_alloc();
      throw CquvException("IquvObject::SetI32", host->Configuration(), IID_IquvObject, kRefused);
    }
    if (faultAfter == target) host->Inject(fault);
  }

  // The events and the configuration commits of the log, in the order they
  // happened: "to3 commit legacy to4 ...". A commit that failed ends in "!".
  std::string Sequence() const {
    std::vector<std::pair<size_t, std::string>> all;
    for (const auto& e : events) all.emplace_back(2 * e.first + 1, e.second);
    const std::vector<sim::Call>& log = host->Log();
    for (size_t i = 0; i < log.size(); ++i)
      if (log[i].Name() == "IquvConfiguration::Commit")
        all.emplace_back(2 * (i + 1), log[i].hr < 0 ? "commit!" : "commit");
    std::stable_sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::string text;
    for (const auto& e : all) text += (text.empty() ? "" : " ") + e.second;
    return text;
  }
};

Recording* g_recording = nullptr;

template <int Target>
HRESULT RecordConfigurationStep(IquvConfiguration*) {
  g_recording->Note("to" + std::to_string(Target), Target);
  return kRefused;  // not read
}

BOOL RecordLegacyRemoval(IquvConfiguration*) {
  g_recording->Note("legacy", -1);
  return FALSE;  // not read
}

template <int Target>
void RecordObjectStep(IquvObject*, const GUID& classId) {
  g_recording->classes.push_back(classId);
  g_recording->Note("to" + std::to_string(Target), Target);
}

constexpr UpgradeActions kRecordingActions = {
    {&RecordConfigurationStep<3>, &RecordConfigurationStep<4>, &RecordConfigurationStep<5>,
     &RecordConfigurationStep<6>, &RecordConfigurationStep<7>},
    &RecordLegacyRemoval,
    {&RecordObjectStep<3>, &RecordObjectStep<4>, &RecordObjectStep<5>, &RecordObjectStep<6>,
     &RecordObjectStep<7>},
};

class CascadeTest : public testing::StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    Fresh();
  }
  void TearDown() override {
    g_recording = nullptr;
    StoreTest::TearDown();
  }
  void Fresh() {
    Reset();
    recording_ = Recording{};
    recording_.host = &host();
    g_recording = &recording_;
  }

  HRESULT Configuration(uint32_t from, uint32_t to) {
    return UpgradeConfigurationCascade(configuration(), from, to, kRecordingActions);
  }
  HRESULT Object(const GUID& id, uint32_t from, uint32_t to) {
    return UpgradeObjectCascade(host().Object(id), from, to, kRecordingActions);
  }

  Recording recording_;
};

// Configurations: only toVersion 7 runs steps, and only from 0, 3, 4, 5 or
// 6; a commit after the step to 3 (before the legacy removal) and one at the
// end, whatever ran.
TEST_F(CascadeTest, ConfigurationSteps) {
  struct Case {
    uint32_t from;
    uint32_t to;
    const char* sequence;
  };
  const Case cases[] = {
      {0, 7, "to3 commit legacy to4 to5 to6 to7 commit"},
      {3, 7, "to4 to5 to6 to7 commit"},
      {4, 7, "to5 to6 to7 commit"},
      {5, 7, "to6 to7 commit"},
      {6, 7, "to7 commit"},
      {1, 7, "commit"},
      {2, 7, "commit"},
      {7, 7, "commit"},
      {8, 7, "commit"},
      {0xFFFFFFFF, 7, "commit"},
      {0, 6, "commit"},
      {0, 8, "commit"},
      {3, 4, "commit"},
      {0, 0, "commit"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.from) + " to " + std::to_string(c.to));
    Fresh();
    EXPECT_EQ(Hex(Configuration(c.from, c.to)), Hex(S_OK));
    EXPECT_EQ(recording_.Sequence(), c.sequence);
  }
}

// Single objects: every step t runs while the version reached is below t and
// below toVersion, each followed by a commit; a toVersion between targets
// gets the step that covers it; nothing lies beyond 7.
TEST_F(CascadeTest, ObjectSteps) {
  struct Case {
    uint32_t from;
    uint32_t to;
    const char* sequence;
  };
  const Case cases[] = {
      {0, 7, "to3 commit to4 commit to5 commit to6 commit to7 commit"},
      {0, 1, "to3 commit"},
      {1, 3, "to3 commit"},
      {2, 3, "to3 commit"},
      {2, 4, "to3 commit to4 commit"},
      {3, 5, "to4 commit to5 commit"},
      {4, 9, "to5 commit to6 commit to7 commit"},
      {4, 5, "to5 commit"},
      {5, 6, "to6 commit"},
      {6, 7, "to7 commit"},
      {6, 0xFFFFFFFF, "to7 commit"},
      {3, 3, ""},
      {5, 4, ""},
      {7, 9, ""},
      {8, 9, ""},
      {0, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.from) + " to " + std::to_string(c.to));
    Fresh();
    const GUID motion = host().Create(MotionClass_DC0987F5);
    EXPECT_EQ(Hex(Object(motion, c.from, c.to)), Hex(S_OK));
    EXPECT_EQ(recording_.Sequence(), c.sequence);
    for (const GUID& cls : recording_.classes) EXPECT_TRUE(cls == MotionClass_DC0987F5);
  }
}

// What ends a configuration's cascade: an exception of any kind in a step
// (E_FAIL, no later step, no final commit); a failing final commit (its
// HRESULT). A failing commit after the step to 3 is not read; a NULL
// configuration is refused before any host call.
TEST_F(CascadeTest, ConfigurationEndings) {
  for (bool foreign : {false, true}) {
    SCOPED_TRACE(foreign ? "bad_alloc" : "CquvException");
    Fresh();
    recording_.throwAt = 5;
    recording_.throwForeign = foreign;
    EXPECT_EQ(Hex(Configuration(0, 7)), Hex(E_FAIL));
    EXPECT_EQ(recording_.Sequence(), "to3 commit legacy to4 to5");
  }

  Fresh();
  host().Inject(sim::Fault::On("IquvConfiguration::Commit").Hr(kRefused));
  EXPECT_EQ(Hex(Configuration(6, 7)), Hex(kRefused));
  EXPECT_EQ(recording_.Sequence(), "to7 commit!");

  Fresh();
  host().Inject(sim::Fault::On("IquvConfiguration::Commit").Skip(1).Hr(kRefused));
  EXPECT_EQ(Hex(Configuration(0, 7)), Hex(kRefused));
  EXPECT_EQ(recording_.Sequence(), "to3 commit legacy to4 to5 to6 to7 commit!");

  Fresh();
  host().Inject(sim::Fault::On("IquvConfiguration::Commit").Hr(kRefused));
  EXPECT_EQ(Hex(Configuration(0, 7)), Hex(S_OK));
  EXPECT_EQ(recording_.Sequence(), "to3 commit! legacy to4 to5 to6 to7 commit");

  Fresh();
  host().Inject(sim::Fault::On("IquvConfiguration::Commit").Empty(S_FALSE));
  EXPECT_EQ(Hex(Configuration(1, 7)), Hex(S_OK));

  Fresh();
  EXPECT_EQ(Hex(UpgradeConfigurationCascade(nullptr, 0, 7, kRecordingActions)), Hex(E_INVALIDARG));
  EXPECT_EQ(recording_.Sequence(), "");
  EXPECT_EQ(host().CallCount(), 0u);
}

// What ends an object's cascade: a failing class read before a step (its
// HRESULT, the steps before it committed); a failing commit after a step
// (its HRESULT, no later step); an exception in a step (E_FAIL, no commit
// for it). An object without a configuration goes on without commits.
TEST_F(CascadeTest, ObjectEndings) {
  struct Case {
    const char* name;
    sim::Fault fault;  // injected once the step to 4 has run
    HRESULT result;
    const char* sequence;
  };
  const Case cases[] = {
      {"GetClass fails", sim::Fault::On("IquvObject::GetClass").Hr(kRefused), kRefused,
       "to3 commit to4 commit"},
      {"GetClass gives no class", sim::Fault::On("IquvObject::GetClass").Empty(), E_FAIL,
       "to3 commit to4 commit"},
      {"GetID fails", sim::Fault::On("IquvClass::GetID").Hr(kRefused), kRefused, "to3 commit to4 commit"},
      {"commit fails", sim::Fault::On("IquvConfiguration::Commit").Hr(kRefused), kRefused,
       "to3 commit to4 commit!"},
      {"no configuration", sim::Fault::On("IquvObject::GetConfiguration").Always().Hr(kRefused), S_OK,
       "to3 commit to4 to5 to6 to7"},
      {"empty configuration", sim::Fault::On("IquvObject::GetConfiguration").Always().Empty(), S_OK,
       "to3 commit to4 to5 to6 to7"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    const GUID motion = host().Create(MotionClass_178A75BF);
    recording_.faultAfter = 4;
    recording_.fault = c.fault;
    EXPECT_EQ(Hex(Object(motion, 0, 7)), Hex(c.result));
    EXPECT_EQ(recording_.Sequence(), c.sequence);
    ExpectClean(c.name);
  }

  for (bool foreign : {false, true}) {
    SCOPED_TRACE(foreign ? "bad_alloc" : "CquvException");
    Fresh();
    const GUID motion = host().Create(MotionClass_178A75BF);
    recording_.throwAt = 5;
    recording_.throwForeign = foreign;
    EXPECT_EQ(Hex(Object(motion, 3, 7)), Hex(E_FAIL));
    EXPECT_EQ(recording_.Sequence(), "to4 commit to5");
  }

  Fresh();
  EXPECT_EQ(Hex(UpgradeObjectCascade(nullptr, 0, 7, kRecordingActions)), Hex(E_POINTER));
  EXPECT_EQ(host().CallCount(), 0u);
}

// A class or configuration read that fails and yet writes its out-parameter:
// the failed class read is the result, the failed configuration read makes
// no commit, and what either wrote is dropped without a Release (which the
// store would report as a Release of its own reference).
TEST_F(CascadeTest, ReadsThatFailAfterWritingTheirOutParameter) {
  struct Case {
    const char* method;
    HRESULT result;
    const char* sequence;
  };
  const Case cases[] = {
      {"GetClass", kRefused, ""},
      {"GetConfiguration", S_OK, "to3 to4 to5 to6 to7"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.method);
    Fresh();
    const GUID motion = host().Create(MotionClass_178A75BF);
    {
      testing::ObjectProxy proxy(host().Object(motion), "motion");
      proxy.failWriting = c.method;
      proxy.failWritingHr = kRefused;
      EXPECT_EQ(Hex(UpgradeObjectCascade(&proxy, 0, 7, kRecordingActions)), Hex(c.result));
      EXPECT_EQ(proxy.references(), 0u);
    }
    EXPECT_EQ(recording_.Sequence(), c.sequence);
    ExpectClean(c.method);
  }
}

// The name is made unique first, whatever the versions and the class, and
// its result changes nothing.
TEST_F(CascadeTest, ObjectNameMadeUniqueFirst) {
  const GUID first = Named(MotionClass_178A75BF, u"Axis");
  const GUID second = Named(MotionClass_178A75BF, u"Axis");
  EXPECT_EQ(Hex(Object(second, 7, 7)), Hex(S_OK));
  EXPECT_EQ(testing::Narrow(host().String(second, AttrName)), "Axis 1");
  EXPECT_EQ(testing::Narrow(host().String(first, AttrName)), "Axis");
  EXPECT_EQ(recording_.Sequence(), "");

  Fresh();
  const GUID board = Named(BoardClass_0C531F88, u"Board");
  const GUID twin = Named(BoardClass_0C531F88, u"Board");
  EXPECT_EQ(Hex(Object(twin, 2, 3)), Hex(S_OK));
  EXPECT_EQ(testing::Narrow(host().String(twin, AttrName)), "Board 1");
  EXPECT_EQ(testing::Narrow(host().String(board, AttrName)), "Board");
  EXPECT_EQ(recording_.Sequence(), "to3 commit");

  // The renaming fails: the steps run all the same.
  Fresh();
  const GUID lone = Named(MotionClass_178A75BF, u"Axis");
  host().Inject(sim::Fault::On("IquvObject::GetString").Hr(kRefused));
  EXPECT_EQ(Hex(Object(lone, 6, 7)), Hex(S_OK));
  EXPECT_EQ(recording_.Sequence(), "to7 commit");
}

}  // namespace
}  // namespace vestoq
