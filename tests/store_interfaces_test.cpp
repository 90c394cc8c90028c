// The store interfaces keep the host's vtable slots: each method is called
// here by its slot number, not by name, on the stand-in store, and the call
// must reach the method that the slot belongs to.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/sim_host_fixture.h"

namespace simtest {
namespace {

// Calls slot `slot` of the interface `self` with `args`, as the host's callers do.
template <class... Args>
HRESULT Slot(void* self, int slot, Args... args) {
  using Fn = HRESULT(STDMETHODCALLTYPE*)(void*, Args...);
  void** vtable = *static_cast<void***>(self);
  return reinterpret_cast<Fn>(vtable[slot])(self, args...);
}

using ULONGFn = ULONG(STDMETHODCALLTYPE*)(void*);
ULONG SlotCount(void* self, int slot) {
  return reinterpret_cast<ULONGFn>((*static_cast<void***>(self))[slot])(self);
}

class SlotTest : public HostTest {
 protected:
  // Runs `call` and checks that it reached `method`, with the answer `hr`.
  void ExpectReached(const std::string& method, HRESULT hr, const std::function<HRESULT()>& call) {
    const size_t before = host().Log().size();
    EXPECT_HR(hr, call()) << method;
    ASSERT_EQ(host().Log().size(), before + 1) << method << " was not logged";
    EXPECT_EQ(host().Log().back().Name(), method);
  }
  // The same, after a first run under a fault aimed at `method`: the slot's
  // method must answer the fault, so it passes through the instruments too.
  void Expect(const std::string& method, HRESULT hr, const std::function<HRESULT()>& call) {
    host().Inject(sim::Fault::On(method).Hr(kDenied));
    EXPECT_HR(kDenied, call()) << method << " under a fault";
    EXPECT_TRUE(host().FaultFired()) << method;
    EXPECT_TRUE(host().Log().back().faulted) << method;
    host().ClearFaults();
    ExpectReached(method, hr, call);
  }
};

TEST_F(SlotTest, EveryMethodAnswersAtItsSlot) {
  const GUID boardId = host().Create(kDerived);
  const GUID leafId = host().Create(kLeaf);
  host().Set(boardId, kName, std::u16string(u"n"));
  IquvConfiguration* cfg = config();

  // IquvConfiguration (as IquvStorage): 7, 17, 22 first, for the objects below.
  IquvQuery* query = nullptr;
  Expect("IquvConfiguration::CreateObjectQuery", S_OK,
         [&] { return Slot(cfg, 7, kBase, uint32_t{1}, uint32_t{0}, &query); });
  ASSERT_NE(query, nullptr);
  IquvObject* made = nullptr;
  Expect("IquvConfiguration::CreateObject", S_OK, [&] { return Slot(cfg, 17, kLeaf, uint32_t{1}, &made); });
  ASSERT_NE(made, nullptr);
  IquvObject* obj = nullptr;
  Expect("IquvConfiguration::GetObject", S_OK, [&] { return Slot(cfg, 22, boardId, &obj); });
  ASSERT_NE(obj, nullptr);
  IquvObject* leaf = nullptr;
  ASSERT_HR(S_OK, Slot(cfg, 22, leafId, &leaf));

  // IquvObject.
  GUID id{};
  Expect("IquvObject::GetID", S_OK, [&] { return Slot(obj, 3, &id); });
  EXPECT_EQ(id, boardId);
  IquvClass* cls = nullptr;
  Expect("IquvObject::GetClass", S_OK, [&] { return Slot(obj, 4, &cls); });
  ASSERT_NE(cls, nullptr);
  Expect("IquvObject::SetI32", S_OK, [&] { return Slot(obj, 10, kI32, int32_t{-2}); });
  Expect("IquvObject::SetU32", S_OK, [&] { return Slot(obj, 11, kU32, uint32_t{5}); });
  Expect("IquvObject::SetF64", S_OK, [&] { return Slot(obj, 12, kF64, 0.25); });
  Expect("IquvObject::SetString", S_OK, [&] { return Slot(obj, 14, kName, W(u"m")); });
  Expect("IquvObject::SetReference", S_OK, [&] { return Slot(obj, 16, kRef, leaf); });
  IquvObject* items[2] = {leaf, leaf};
  Expect("IquvObject::SetReferenceArray", S_OK, [&] { return Slot(obj, 22, kList, uint32_t{2}, items); });
  uint32_t u = 0;
  Expect("IquvObject::GetU32", S_OK, [&] { return Slot(obj, 24, kU32, &u); });
  EXPECT_EQ(u, 5u);
  double d = 0;
  Expect("IquvObject::GetF64", S_OK, [&] { return Slot(obj, 25, kF64, &d); });
  EXPECT_EQ(d, 0.25);
  WCHAR* text = nullptr;
  Expect("IquvObject::GetString", S_OK, [&] { return Slot(obj, 27, kName, &text); });
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text[0], static_cast<WCHAR>(u'm'));
  quvFree(text);
  IquvObject* ref = nullptr;
  Expect("IquvObject::GetReference", S_OK, [&] { return Slot(obj, 29, kRef, &ref); });
  EXPECT_EQ(ref, leaf);
  IquvObject* out[2] = {};
  uint32_t count = 0;
  Expect("IquvObject::GetReferenceArray", S_OK,
         [&] { return Slot(obj, 35, kList, uint32_t{2}, out, &count); });
  EXPECT_EQ(count, 2u);
  Expect("IquvObject::AddToReferenceArray", S_OK, [&] { return Slot(obj, 36, kList, made); });
  Expect("IquvObject::RemoveFromReferenceArray", S_OK, [&] { return Slot(obj, 37, kList, made); });
  IquvConfiguration* owner = nullptr;
  Expect("IquvObject::GetConfiguration", S_OK, [&] { return Slot(obj, 42, &owner); });
  EXPECT_EQ(owner, cfg);
  IUnknown* result = nullptr;
  Expect("IquvObject::Commit", S_OK, [&] { return Slot(obj, 7, &result); });
  Expect("IquvObject::Revert", S_OK, [&] { return Slot(obj, 8); });

  // IquvClass.
  GUID classId{};
  Expect("IquvClass::GetID", S_OK, [&] { return Slot(cls, 3, &classId); });
  EXPECT_EQ(classId, kDerived);

  // IquvQuery.
  Expect("IquvQuery::AddI32Term", S_OK, [&] { return Slot(query, 3, kI32, int32_t{-2}); });
  Expect("IquvQuery::AddU32Term", S_OK, [&] { return Slot(query, 4, kU32, uint32_t{5}); });
  Expect("IquvQuery::AddStringTerm", S_OK, [&] { return Slot(query, 6, kName, W(u"m")); });

  // IquvConfiguration: 30, IquvEnumID: 3, then 12, 13, 20.
  IquvEnumID* ids = nullptr;
  Expect("IquvConfiguration::EnumObjects", S_OK, [&] { return Slot(cfg, 30, query, &ids); });
  ASSERT_NE(ids, nullptr);
  GUID found{};
  uint32_t fetched = 0;
  Expect("IquvEnumID::Next", S_OK, [&] { return Slot(ids, 3, uint32_t{1}, &found, &fetched); });
  EXPECT_EQ(found, boardId);
  Expect("IquvEnumID::Next", S_FALSE, [&] { return Slot(ids, 3, uint32_t{1}, &found, &fetched); });
  IUnknown* committed = nullptr;
  Expect("IquvConfiguration::Commit", S_OK, [&] { return Slot(cfg, 12, uint32_t{0}, &committed); });
  Expect("IquvConfiguration::Revert", S_OK, [&] { return Slot(cfg, 13); });
  IUnknown* removed = nullptr;
  Expect("IquvConfiguration::RemoveObject", S_OK, [&] { return Slot(cfg, 20, leafId, &removed); });

  // Slot 2 is Release: everything handed out goes back through it.
  for (void* p : std::vector<void*>{query, made, obj, leaf, cls, ref, out[0], out[1], owner, result, ids,
                                    committed, removed}) {
    ASSERT_NE(p, nullptr);
    SlotCount(p, 2);
  }
}

TEST_F(SlotTest, PlaceholderSlotsAnswerNotImplementedAndAreReported) {
  expectClean_ = false;  // it leaves misuse behind on purpose
  // Each interface's placeholders sit exactly between the methods above; a
  // call to one is reported as misuse.
  Ptr<IquvObject> obj = Open(host().Create(kBase));
  ExpectReached("IquvObject::Reserved5", E_NOTIMPL, [&] { return Slot(obj.get(), 5); });
  ExpectReached("IquvObject::Reserved41", E_NOTIMPL, [&] { return Slot(obj.get(), 41); });
  ExpectReached("IquvConfiguration::Reserved29", E_NOTIMPL, [&] { return Slot(config(), 29); });
  EXPECT_EQ(host().Violations().size(), 3u);
  EXPECT_EQ(SlotCount(obj.get(), 1), 3u);  // AddRef at 1: host + ours + this one
  EXPECT_EQ(SlotCount(obj.get(), 2), 2u);  // Release at 2
}

}  // namespace
}  // namespace simtest
