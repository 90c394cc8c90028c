// The resource expert's three upgrade methods towards the host: the component
// upgrade acts for the plug-in's own data component only, and each method
// runs its cascade of upgrade/ with the real steps, call for call.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "experts/resource_expert.h"
#include "sim/host/host.h"
#include "store/schema_ids.h"
#include "tests/store_test_support.h"
#include "upgrade/cascade.h"
#include "upgrade/upgrade_actions.h"

namespace vestoq {
namespace {

using testing::Hr;

constexpr HRESULT kRefused = static_cast<HRESULT>(0x80004004);

// The resource expert as the host holds it: both interfaces, one reference.
class Expert {
 public:
  Expert() : expert_(new ResourceExpert) { expert_->AddRef(); }
  ~Expert() { expert_->Release(); }
  Expert(const Expert&) = delete;
  Expert& operator=(const Expert&) = delete;

  IquvResourceExpert* configurations() const { return expert_; }
  IquvObjectHandler* objects() const { return expert_; }

 private:
  ResourceExpert* expert_;
};

class ExpertUpgradeTest : public testing::StoreTest {
 protected:
  // A two-element motion object under a board whose class has a board child,
  // and a 3C6D2099 object; the two-element one.
  GUID SmallConfiguration() {
    const GUID board = host().Create(BoardClass_DF026FA6);
    const GUID two = host().Create(MotionClass_FE7FC4BB);
    host().Set(board, AttrChildren, std::vector<GUID>{two});
    host().Set(two, AttrParents, std::vector<GUID>{board});
    host().Set(board, AttrMotionObject, two);
    host().Create(MotionClass_3C6D2099);
    return two;
  }
};

// A foreign component, differing from the plug-in's in any one byte, is
// answered S_OK with no host call, a NULL configuration included. The
// plug-in's own gives exactly what UpgradeConfiguration gives for the same
// arguments, the second one passed on, and both exactly what the
// configuration cascade with the real steps gives.
TEST_F(ExpertUpgradeTest, ComponentAndConfigurationUpgradeRunTheConfigurationCascade) {
  Expert expert;
  for (size_t byte = 0; byte < sizeof(GUID); ++byte) {
    GUID foreign = DataComponentId;
    reinterpret_cast<unsigned char*>(&foreign)[byte] ^= 0x01;
    EXPECT_EQ(Hr(expert.configurations()->UpgradeComponent(configuration(), 0, foreign, 0, 7)), Hr(S_OK))
        << byte;
    EXPECT_EQ(Hr(expert.configurations()->UpgradeComponent(nullptr, 0, foreign, 0, 7)), Hr(S_OK)) << byte;
  }
  EXPECT_EQ(host().CallCount(), 0u);

  struct Case {
    uint32_t second;
    uint32_t from;
    uint32_t to;
    const char* fault;  // a host method failing from the start, or NULL
    HRESULT result;
  };
  const Case cases[] = {
      {0, 0, 7, nullptr, S_OK},
      {5, 3, 7, nullptr, S_OK},
      {0, 1, 7, nullptr, S_OK},
      {9, 6, 7, "IquvConfiguration::Commit", kRefused},
      {0, 0, 6, "IquvConfiguration::Commit", kRefused},
      // The replacement's element value cannot be set: a CquvException.
      {0, 5, 7, "IquvObject::SetF64", E_FAIL},
  };
  enum Way { Cascade, Configuration, Component, Ways };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.from) + " to " + std::to_string(c.to));
    std::string logs[Ways];
    HRESULT results[Ways] = {};
    for (int way = Cascade; way < Ways; ++way) {
      Reset();
      SmallConfiguration();
      if (c.fault) host().Inject(sim::Fault::On(c.fault).Always().Hr(kRefused));
      switch (way) {
        case Cascade:
          results[way] = UpgradeConfigurationCascade(configuration(), c.from, c.to, DefaultUpgradeActions);
          break;
        case Configuration:
          results[way] =
              expert.configurations()->UpgradeConfiguration(configuration(), c.second, c.from, c.to);
          break;
        default:
          results[way] = expert.configurations()->UpgradeComponent(configuration(), c.second, DataComponentId,
                                                                   c.from, c.to);
          break;
      }
      logs[way] = host().LogText();
    }
    EXPECT_EQ(Hr(results[Cascade]), Hr(c.result));
    for (int way = Configuration; way < Ways; ++way) {
      EXPECT_EQ(Hr(results[way]), Hr(results[Cascade])) << way;
      EXPECT_EQ(logs[way], logs[Cascade]) << way;
    }
  }
  EXPECT_EQ(Hr(expert.configurations()->UpgradeComponent(nullptr, 0, DataComponentId, 0, 7)),
            Hr(E_INVALIDARG));
  EXPECT_EQ(Hr(expert.configurations()->UpgradeConfiguration(nullptr, 0, 0, 7)), Hr(E_INVALIDARG));
}

// The version-5 table's read of what the synchronization reference names only
// serves to give it back after a later failure: a host that refuses that read
// gets the whole upgrade, every row written, and S_OK.
TEST_F(ExpertUpgradeTest, ConfigurationUpgradeWhoseSynchronizationTargetCannotBeReadWritesEveryRow) {
  Expert expert;
  size_t rows[2] = {};
  for (const bool unread : {false, true}) {
    SCOPED_TRACE(unread ? "earlier target unread" : "clean host");
    Reset();
    const GUID motion = host().Create(MotionClass_178A75BF);
    host().SetLabel(motion, "Motion");
    const GUID oldSync = host().Reference(motion, AttrSettingsRef13);
    host().ClearLog();
    if (unread) {
      host().Inject(sim::Fault::On("IquvObject::GetReference")
                        .Object("Motion")
                        .Attribute(AttrSettingsRef13)
                        .Hr(kRefused));
    }
    EXPECT_EQ(Hr(expert.configurations()->UpgradeConfiguration(configuration(), 0, 4, 7)), Hr(S_OK));
    EXPECT_EQ(host().FaultsFired(), unread ? 1u : 0u);
    rows[unread] = host().CountCalls("quvutils::quvSetAttributeValueFromString");
    const GUID sync = host().Reference(motion, AttrSettingsRef13);
    EXPECT_NE(sync, oldSync);
    EXPECT_TRUE(host().Exists(sync));
    EXPECT_EQ(testing::Narrow(host().String(sync, AttrName)), "Synchronization Settings");
    EXPECT_FALSE(host().HasPending(motion));
    ExpectClean();
  }
  EXPECT_GT(rows[0], 1000u);
  EXPECT_EQ(rows[1], rows[0]);
}

// UpgradeObject gives exactly what the object cascade with the real steps
// gives, call for call.
TEST_F(ExpertUpgradeTest, ObjectUpgradeRunsTheObjectCascade) {
  Expert expert;
  struct Case {
    uint32_t from;
    uint32_t to;
    const char* fault;  // a host method failing from the start, or NULL
    HRESULT result;
  };
  const Case cases[] = {
      {0, 7, nullptr, S_OK},
      {5, 7, nullptr, S_OK},
      {7, 9, nullptr, S_OK},
      {0, 7, "IquvObject::GetClass", kRefused},
      {3, 7, "IquvConfiguration::Commit", kRefused},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.from) + " to " + std::to_string(c.to));
    std::string logs[2];
    HRESULT results[2] = {};
    for (int viaExpert = 0; viaExpert < 2; ++viaExpert) {
      Reset();
      IquvObject* two = host().Object(SmallConfiguration());
      if (c.fault) host().Inject(sim::Fault::On(c.fault).Always().Hr(kRefused));
      results[viaExpert] = viaExpert ? expert.objects()->UpgradeObject(two, c.from, c.to)
                                     : UpgradeObjectCascade(two, c.from, c.to, DefaultUpgradeActions);
      logs[viaExpert] = host().LogText();
    }
    EXPECT_EQ(Hr(results[0]), Hr(c.result));
    EXPECT_EQ(Hr(results[1]), Hr(results[0]));
    EXPECT_EQ(logs[1], logs[0]);
  }
  EXPECT_EQ(Hr(expert.objects()->UpgradeObject(nullptr, 0, 7)), Hr(E_POINTER));
}

}  // namespace
}  // namespace vestoq
