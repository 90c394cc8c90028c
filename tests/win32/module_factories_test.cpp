// The two factories of the real module, and the reference counting of the
// experts they make, called across the module boundary as the host calls them.
#include <gtest/gtest.h>

#include "tests/win32/module_support.h"

namespace {

using namespace module_test;

// The host's own knowledge of the ids, written out here rather than taken
// from the module's headers.
const CLSID kObjectExpertId = {0x1B85790F, 0x07BC, 0x4546, {0x98, 0xEE, 0x2C, 0xBE, 0xC1, 0xD5, 0xC8, 0xCA}};
const CLSID kResourceExpertId = {
    0x86796DEC, 0xB7A4, 0x42F3, {0x8D, 0xC6, 0x76, 0x9D, 0x4B, 0x67, 0x62, 0x81}};
// Differs from the resource expert's id in the last byte only, 0x82 against 0x81, so a factory
// that compared just part of the id would be caught.
const CLSID kForeignId = {0x86796DEC, 0xB7A4, 0x42F3, {0x8D, 0xC6, 0x76, 0x9D, 0x4B, 0x67, 0x62, 0x82}};
const IID kObjectExpertIid = {0x016A1C61, 0x19F1, 0x11D3, {0xBF, 0xFD, 0x00, 0x60, 0x97, 0xB7, 0x80, 0x02}};
// Ids answered by the resource expert's first table, the one whose pointer the factory returns.
// The object expert must refuse the first of them.
const IID kResourceExpertIids[] = {
    {0x9E56F481, 0x227F, 0x11D3, {0xBF, 0xFF, 0x00, 0x60, 0x97, 0xB7, 0x80, 0x02}},
    {0x7009D101, 0xD533, 0x11D4, {0xAA, 0x68, 0x00, 0x50, 0x04, 0xD1, 0x31, 0xEE}},
    {0x49202F4D, 0x2DBF, 0x465D, {0xA3, 0xA3, 0x77, 0xE2, 0x3E, 0x03, 0xB5, 0x06}},
};
// Ids answered by the resource expert's second table, at an address other than the factory's
// pointer.
const IID kObjectHandlerIids[] = {
    {0x6F3C1492, 0x04EC, 0x11D4, {0xAA, 0x1E, 0x00, 0x50, 0x04, 0xD1, 0x31, 0xEE}},
    {0x7009D103, 0xD533, 0x11D4, {0xAA, 0x68, 0x00, 0x50, 0x04, 0xD1, 0x31, 0xEE}},
};
const IID kUnknownIid = {0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// A marker that tells "left alone" from "set to null". A factory that refuses leaves it in place,
// while a failed QueryInterface must overwrite it with null.
void* const kUntouched = reinterpret_cast<void*>(0x5A5A5A5A);

class ModuleFactories : public ::testing::Test {
 protected:
  // A fatal failure here makes the framework skip the test body, so the tests call both factories
  // without checking them for null.
  void SetUp() override {
    ASSERT_NE(module_.get(), nullptr) << module_.path() << " error " << GetLastError();
    createObject_ = module_.Export<FactoryFn>("quvCreateObjectExpert");
    createResource_ = module_.Export<FactoryFn>("quvCreateResourceExpert");
    ASSERT_NE(createObject_, nullptr);
    ASSERT_NE(createResource_, nullptr);
  }
  LoadedModule module_;
  FactoryFn createObject_ = nullptr;
  FactoryFn createResource_ = nullptr;
};

TEST_F(ModuleFactories, EachFactoryRefusesTheOtherAndAForeignClassId) {
  const struct {
    const char* name;
    FactoryFn create;
    CLSID refused;
  } cases[] = {
      {"object / resource id", createObject_, kResourceExpertId},
      {"object / foreign id", createObject_, kForeignId},
      {"resource / object id", createResource_, kObjectExpertId},
      {"resource / foreign id", createResource_, kForeignId},
  };
  for (const auto& c : cases) {
    void* out = kUntouched;
    EXPECT_HR(E_FAIL, c.create(c.refused, &out)) << c.name;
    EXPECT_EQ(out, kUntouched) << c.name;
  }
}

// Each factory gets its own valid id, so the null pointer is the only reason left to refuse.
TEST_F(ModuleFactories, NullOutIsEPointer) {
  EXPECT_HR(E_POINTER, createObject_(kObjectExpertId, nullptr));
  EXPECT_HR(E_POINTER, createResource_(kResourceExpertId, nullptr));
}

// The count goes 1 from the factory, 2 after AddRef, then 3 and 4 after the two successful
// queries. The refused query adds nothing, so the four releases answer 3, 2, 1 and 0.
TEST_F(ModuleFactories, ObjectExpertStartsWithOneReference) {
  void* out = kUntouched;
  ASSERT_HR(S_OK, createObject_(kObjectExpertId, &out));
  auto* expert = static_cast<IUnknown*>(out);
  ASSERT_NE(expert, nullptr);
  EXPECT_EQ(expert->AddRef(), 2u);
  void* unknown = nullptr;
  ASSERT_HR(S_OK, expert->QueryInterface(kUnknownIid, &unknown));
  void* again = nullptr;
  ASSERT_HR(S_OK, expert->QueryInterface(kObjectExpertIid, &again));
  EXPECT_EQ(again, out);
  void* none = kUntouched;
  EXPECT_HR(E_NOINTERFACE, expert->QueryInterface(kResourceExpertIids[0], &none));
  EXPECT_EQ(none, nullptr);
  EXPECT_EQ(expert->Release(), 3u);
  // Released through the pointer from the IUnknown query, which has to lower the same count as the
  // expert pointer.
  EXPECT_EQ(static_cast<IUnknown*>(unknown)->Release(), 2u);
  EXPECT_EQ(expert->Release(), 1u);
  EXPECT_EQ(expert->Release(), 0u);
}

// One object, two tables sharing one count: every id of the first table
// answers the pointer the factory gave, every id of the second the other
// table, and either table's QueryInterface reaches both.
TEST_F(ModuleFactories, ResourceExpertsTwoTablesShareOneCount) {
  void* out = kUntouched;
  ASSERT_HR(S_OK, createResource_(kResourceExpertId, &out));
  auto* first = static_cast<IUnknown*>(out);
  ASSERT_NE(first, nullptr);

  // Mirrors the object's count: 1 from the factory, 3 queries on the first table, 1 for the
  // handler and 2 made through the second table give 7. The refused query leaves it alone.
  ULONG expected = 1;
  for (const IID& iid : kResourceExpertIids) {
    void* p = nullptr;
    ASSERT_HR(S_OK, first->QueryInterface(iid, &p));
    EXPECT_EQ(p, out);
    ++expected;
  }
  void* handler = nullptr;
  ASSERT_HR(S_OK, first->QueryInterface(kObjectHandlerIids[0], &handler));
  ++expected;
  auto* second = static_cast<IUnknown*>(handler);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(handler, out);

  void* p = nullptr;
  ASSERT_HR(S_OK, second->QueryInterface(kObjectHandlerIids[1], &p));
  EXPECT_EQ(p, handler);
  ++expected;
  // The way back: a query on the second table for an id of the first must return the very pointer
  // the factory gave.
  ASSERT_HR(S_OK, second->QueryInterface(kResourceExpertIids[2], &p));
  EXPECT_EQ(p, out);
  ++expected;
  void* none = kUntouched;
  EXPECT_HR(E_NOINTERFACE, second->QueryInterface(kObjectExpertIid, &none));
  EXPECT_EQ(none, nullptr);

  // The two AddRef calls go through different tables yet must answer consecutive numbers, 8 and
  // then 9, which two separate counts could not do.
  EXPECT_EQ(second->AddRef(), expected + 1);
  EXPECT_EQ(first->AddRef(), expected + 2);
  expected += 2;
  // Release everything, alternating tables; the last one answers 0.
  while (expected > 1) {
    // The table is picked before expected is lowered. At 9 the first table releases and answers 8,
    // at 8 the second answers 7, and so on until the second answers 1 and the loop ends.
    IUnknown* table = (expected % 2 == 0) ? second : first;
    EXPECT_EQ(table->Release(), --expected);
  }
  EXPECT_EQ(first->Release(), 0u);
}

}  // namespace
