// The store operations when the plug-in's own memory cannot be had. The test
// program replaces the non-throwing array allocation, which these operations
// use for their arrays and buffers, so that a test can make one of them fail.
#include <gtest/gtest.h>

#include <cstddef>
#include <new>
#include <vector>

#include "store/attribute_path.h"
#include "store/object_links.h"
#include "store/schema_ids.h"
#include "tests/store_test_support.h"

namespace {
// 0: allocations work; n: the n-th non-throwing array allocation from now fails.
int g_failArrayAllocation = 0;
}  // namespace

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  if (g_failArrayAllocation > 0 && --g_failArrayAllocation == 0) return nullptr;
  try {
    return ::operator new[](size);
  } catch (...) {
    return nullptr;
  }
}

namespace vestoq {
namespace {

using testing::Hr;
using testing::StoreTest;

class OutOfMemoryTest : public StoreTest {
 public:
  void SetUp() override {
    StoreTest::SetUp();
    motion = host().Create(MotionClass_178A75BF);
    settings = host().Reference(motion, AttrSettingsRef15);
    host().ClearLog();
  }
  void TearDown() override {
    g_failArrayAllocation = 0;
    StoreTest::TearDown();
  }
  GUID motion{}, settings{};
};

// An element step holds the array of up to eight entries (indices 0 to 7) on
// the stack; a larger index needs the heap, and without it the walk stops
// before its first host call.
TEST_F(OutOfMemoryTest, AnElementStepWithoutItsArrayAnswersOutOfMemory) {
  const AttributePathRecord path[] = {{AttrSettingsRef15, AttributeKind::Reference, ""},
                                      {AttrElements, AttributeKind::Element, "8"},
                                      {0x58C00050, AttributeKind::Integer, "3"}};
  g_failArrayAllocation = 1;
  EXPECT_EQ(Hr(ApplyAttributePath(host().Object(motion), path, 3)), Hr(E_OUTOFMEMORY));
  EXPECT_EQ(host().CountCalls("IquvObject::GetReferenceArray"), 0u);
  EXPECT_EQ(host().CountCalls("quvutils::quvSetAttributeValueFromString"), 0u);
}

TEST_F(OutOfMemoryTest, AnElementStepWithinTheStackRoomNeedsNoHeap) {
  const AttributePathRecord path[] = {{AttrSettingsRef15, AttributeKind::Reference, ""},
                                      {AttrElements, AttributeKind::Element, "3"},
                                      {0x58C00050, AttributeKind::Integer, "3"}};
  g_failArrayAllocation = 1;
  EXPECT_EQ(Hr(ApplyAttributePath(host().Object(motion), path, 3)), Hr(S_OK));
  EXPECT_EQ(g_failArrayAllocation, 1);  // no array allocation was asked for
  EXPECT_EQ(host().CountCalls("IquvObject::GetReferenceArray"), 1u);
  EXPECT_EQ(host().CountCalls("quvutils::quvSetAttributeValueFromString"), 1u);
}

TEST_F(OutOfMemoryTest, ArraysThatCannotBeHadAreReportedNotThrown) {
  g_failArrayAllocation = 1;
  EXPECT_EQ(LinkElements(Object(settings), 4), 0);
  EXPECT_TRUE(host().Log().empty());

  std::vector<ObjectPtr> items;
  g_failArrayAllocation = 1;
  EXPECT_EQ(Hr(GetReferenceArrayVector(Object(settings), AttrElements, items, TRUE)), Hr(E_OUTOFMEMORY));
  EXPECT_TRUE(items.empty());
  EXPECT_EQ(host().CountCalls("IquvObject::GetReferenceArray"), 1u);  // the length only

  // The removal stops before it removes anything.
  host().Set(settings, AttrChildren, host().References(settings, AttrElements));
  g_failArrayAllocation = 1;
  EXPECT_EQ(Hr(RemoveObjectTree(Configuration(), Object(settings), FALSE)), Hr(E_OUTOFMEMORY));
  EXPECT_TRUE(host().Exists(settings));
}

TEST_F(OutOfMemoryTest, ARenameWithoutItsBufferAnswersZeroAndKeepsTheName) {
  const GUID object = Named(MotionClass_DC0987F5, u"Axis");
  Named(MotionClass_DC0987F5, u"Axis");
  g_failArrayAllocation = 1;
  EXPECT_EQ(MakeNameUnique(host().Object(object)), FALSE);
  EXPECT_EQ(testing::Narrow(host().String(object, AttrName)), "Axis");
  EXPECT_EQ(host().CountCalls("IquvObject::SetString"), 0u);
}

}  // namespace
}  // namespace vestoq
