// InterfacePtr's reference rules, the throwing wrappers and the error
// information that CquvException collects.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "store/configuration_of.h"
#include "store/cquv_exception.h"
#include "store/enum_walk.h"
#include "store/interface_ptr.h"
#include "store/object_links.h"
#include "store/schema_ids.h"
#include "tests/store_test_support.h"

namespace vestoq {
namespace {

using testing::Hr;
using testing::StoreTest;

// An object that counts its references and records any use after the last
// Release, so that an AddRef that comes too late is seen, not survived.
class CountedObject : public IUnknown {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override {
    if (count == 0) usedAfterRelease = true;
    ++addRefs;
    return ++count;
  }
  ULONG STDMETHODCALLTYPE Release() override {
    if (count == 0) usedAfterRelease = true;
    ++releases;
    return count == 0 ? 0 : --count;
  }
  ULONG count = 0;
  int addRefs = 0;
  int releases = 0;
  bool usedAfterRelease = false;
};

using CountedPtr = InterfacePtr<IUnknown>;

TEST(InterfacePtrTest, EveryStoreTakesItsOwnReferenceAndEveryHolderGivesItBack) {
  static_assert(sizeof(CountedPtr) == sizeof(void*), "one field: the raw pointer");
  CountedObject a, b;
  a.count = b.count = 1;  // the creator's reference
  {
    CountedPtr fromRaw(&a);
    EXPECT_EQ(a.count, 2u);
    CountedPtr copy(fromRaw);
    EXPECT_EQ(a.count, 3u);
    copy = &b;  // raw assignment: AddRef the new one, Release the old one
    EXPECT_EQ(a.count, 2u);
    EXPECT_EQ(b.count, 2u);
    copy = fromRaw;
    EXPECT_EQ(a.count, 3u);
    EXPECT_EQ(b.count, 1u);
    CountedPtr moved(std::move(copy));
    EXPECT_EQ(a.count, 3u);
    EXPECT_FALSE(copy);
    copy = nullptr;
    EXPECT_EQ(a.count, 3u);
  }
  EXPECT_EQ(a.count, 1u);
  EXPECT_EQ(b.count, 1u);
  EXPECT_FALSE(a.usedAfterRelease || b.usedAfterRelease);
}

TEST(InterfacePtrTest, SelfAssignmentKeepsTheObjectAliveAndItsCountUnchanged) {
  CountedObject only;
  CountedPtr held = CountedPtr::Adopt(&only);  // the pointer's is the only reference
  only.count = 1;
  CountedPtr& alias = held;
  held = alias;
  EXPECT_EQ(only.count, 1u);
  held = alias.get();
  EXPECT_EQ(only.count, 1u);
  EXPECT_FALSE(only.usedAfterRelease);
  EXPECT_EQ(held.get(), &only);
}

TEST(InterfacePtrTest, AdoptTakesOverAHandedOutReferenceWithoutCounting) {
  CountedObject handedOut;
  handedOut.count = 1;  // the reference that came with the out-pointer
  {
    CountedPtr adopted = CountedPtr::Adopt(&handedOut);
    EXPECT_EQ(handedOut.addRefs, 0);
  }
  EXPECT_EQ(handedOut.count, 0u);
  EXPECT_EQ(handedOut.releases, 1);

  CountedPtr* array = new CountedPtr[3];
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(array[i]) << i;
  delete[] array;
}

// put() lets go of what the pointer held and hands out its empty slot, which
// then owns what a call writes there; Abandon() forgets what a failed call
// left there without releasing it.
TEST(InterfacePtrTest, PutReleasesTheHeldPointerAndAbandonForgetsWithoutARelease) {
  CountedObject held, written, strayed;
  held.count = 1;  // the pointer's reference
  CountedPtr pointer = CountedPtr::Adopt(&held);

  IUnknown** slot = pointer.put();
  EXPECT_EQ(held.count, 0u);
  EXPECT_EQ(held.releases, 1);
  EXPECT_FALSE(pointer);
  ASSERT_NE(slot, nullptr);
  EXPECT_EQ(*slot, nullptr);

  // A call that succeeds writes an interface with a reference for the caller.
  written.count = 1;
  *slot = &written;
  EXPECT_EQ(pointer.get(), &written);
  EXPECT_EQ(written.addRefs, 0);

  // The next call: what the first wrote is given back first.
  slot = pointer.put();
  EXPECT_EQ(written.count, 0u);
  EXPECT_EQ(*slot, nullptr);
  // It fails, and leaves a pointer behind that carries no reference of ours.
  strayed.count = 1;  // its owner's
  *slot = &strayed;
  pointer.Abandon();
  EXPECT_FALSE(pointer);
  pointer.Reset();
  EXPECT_EQ(strayed.count, 1u);
  EXPECT_EQ(strayed.releases + strayed.addRefs, 0);
  EXPECT_FALSE(held.usedAfterRelease || written.usedAfterRelease || strayed.usedAfterRelease);
}

// Every wrapper, failed by the store: the exception names the host method
// exactly, carries the failure's HRESULT and the error record of the object
// and interface that failed.
class WrapperTest : public StoreTest {};

TEST_F(WrapperTest, AFailedWrapperRaisesItsMethodTextWithTheHresult) {
  const GUID motion = host().Create(MotionClass_178A75BF);
  const HRESULT failure = static_cast<HRESULT>(0x80041234);
  ObjectPtr object = Object(motion);
  ConfigurationPtr configuration = Configuration();
  StoragePtr storage(configuration);
  QueryPtr query = configuration.CreateObjectQuery(MotionClass_178A75BF, 1, 0);
  EnumIDPtr ids = configuration.EnumObjects(query.get());
  ClassPtr objectClass = object.GetClass();

  struct Case {
    const char* method;
    std::function<void()> call;
  };
  GUID id{};
  uint32_t fetched = 0;
  IquvObject* items[1] = {object.get()};
  const std::vector<Case> cases = {
      {"IquvObject::GetID", [&] { object.GetID(); }},
      {"IquvObject::GetClass", [&] { object.GetClass(); }},
      {"IquvObject::Commit", [&] { object.Commit(); }},
      {"IquvObject::Revert", [&] { object.Revert(); }},
      {"IquvObject::SetI32", [&] { object.SetI32(AttrPluginMark, 1); }},
      {"IquvObject::SetU32", [&] { object.SetU32(0x58C0001E, 1); }},
      {"IquvObject::SetReference", [&] { object.SetReference(AttrSettingsRef18, nullptr); }},
      {"IquvObject::SetReferenceArray", [&] { object.SetReferenceArray(AttrChildren, 1, items); }},
      {"IquvObject::GetU32", [&] { object.GetU32(0x58C0001E); }},
      {"IquvObject::GetReference", [&] { object.GetReference(AttrSettingsRef14); }},
      {"IquvClass::GetID", [&] { objectClass.GetID(); }},
      {"IquvStorage::CreateObjectQuery", [&] { storage.CreateObjectQuery(MotionClass_178A75BF, 1, 0); }},
      {"IquvStorage::EnumObjects", [&] { storage.EnumObjects(query.get()); }},
      {"IquvConfiguration::CreateObjectQuery",
       [&] { configuration.CreateObjectQuery(MotionClass_178A75BF, 1, 0); }},
      {"IquvConfiguration::Commit", [&] { configuration.Commit(0); }},
      {"IquvConfiguration::RemoveObject", [&] { configuration.RemoveObject(motion); }},
      {"IquvConfiguration::GetObject", [&] { configuration.GetObject(motion); }},
      {"IquvConfiguration::EnumObjects", [&] { configuration.EnumObjects(query.get()); }},
      {"IquvEnumID::Next", [&] { ids.Next(1, &id, &fetched); }},
  };
  sim::ErrorRecord record;
  record.description = u"Refused by the store";
  for (const Case& c : cases) {
    // The storage texts name calls that the stand-in logs as the
    // configuration's: the same slots of the same object.
    std::string logged = c.method;
    if (logged.rfind("IquvStorage::", 0) == 0) logged.replace(0, 11, "IquvConfiguration");
    host().ClearFaults();
    host().Inject(sim::Fault::On(logged).Hr(failure).WithRecord(record));
    try {
      c.call();
      ADD_FAILURE() << c.method << " did not throw";
    } catch (const CquvException& e) {
      EXPECT_STREQ(e.what(), c.method);
      EXPECT_EQ(Hr(e.hr), Hr(failure)) << c.method;
      // The stand-in hands the record only to a question about the interface
      // the object was called through: another object, or another interface
      // id, would leave the description empty.
      EXPECT_TRUE(e.description == testing::Wide(record.description))
          << c.method << ": the error record was not read through the called interface";
    }
    EXPECT_TRUE(host().FaultFired()) << c.method;
  }
}

TEST_F(WrapperTest, SuccessCodesPassThroughAndAnUnsetReferenceIsEmpty) {
  const GUID motion = host().Create(MotionClass_178A75BF);
  ObjectPtr object = Object(motion);

  EXPECT_TRUE(object.GetReference(AttrSettingsRef14));
  ObjectPtr withoutRef18 = Object(host().Create(MotionClass_DC0987F5));
  EXPECT_FALSE(withoutRef18.GetReference(AttrSettingsRef18));  // the class has none there

  host().Inject(sim::Fault::On("IquvObject::SetI32").Empty(static_cast<HRESULT>(2)));
  EXPECT_EQ(Hr(object.SetI32(AttrPluginMark, 1)), Hr(2));

  // A success that hands back no interface gives an empty pointer.
  host().Inject(sim::Fault::On("IquvObject::GetReference").Empty());
  EXPECT_FALSE(object.GetReference(AttrSettingsRef14));

  // Next past the last id: S_FALSE reaches the caller.
  ConfigurationPtr configuration = Configuration();
  QueryPtr query = configuration.CreateObjectQuery(MotionClass_3C6D2099, 1, 0);
  EnumIDPtr ids = configuration.EnumObjects(query.get());
  GUID id{};
  uint32_t fetched = 0;
  EXPECT_EQ(Hr(ids.Next(1, &id, &fetched)), Hr(S_FALSE));
}

// A host call that fails and yet writes its out-parameter hands out no
// reference: the failure is answered or raised as any other, and what the
// call wrote is dropped without a Release. The proxy's host holds a reference
// of its own on what it wrote, so a Release shows in the store's report.
TEST_F(WrapperTest, WhatAFailedCallWroteIsDroppedWithoutARelease) {
  const GUID motion = host().Create(MotionClass_178A75BF);
  const HRESULT failure = static_cast<HRESULT>(0x80041234);
  auto raises = [&](const std::function<void()>& call) {
    try {
      call();
    } catch (const CquvException& e) {
      return e.hr == failure;
    }
    return false;
  };
  struct Case {
    const char* method;
    const char* what;
    std::function<bool(IquvObject*)> answersTheFailure;
  };
  const Case cases[] = {
      {"GetConfiguration", "ConfigurationOf", [](IquvObject* o) { return !ConfigurationOf(o); }},
      {"GetConfiguration", "MakeNameUnique", [](IquvObject* o) { return MakeNameUnique(o) == FALSE; }},
      {"GetClass", "the GetClass wrapper",
       [&](IquvObject* o) { return raises([&] { ObjectPtr(o).GetClass(); }); }},
      {"GetReference", "the GetReference wrapper",
       [&](IquvObject* o) { return raises([&] { ObjectPtr(o).GetReference(AttrSettingsRef14); }); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    {
      testing::ObjectProxy proxy(host().Object(motion), "motion");
      proxy.failWriting = c.method;
      proxy.failWritingHr = failure;
      EXPECT_TRUE(c.answersTheFailure(&proxy));
      EXPECT_EQ(proxy.references(), 0u);
    }
    EXPECT_EQ(host().Report(), "");
  }
}

TEST_F(WrapperTest, WhatOfAFailedGetObjectIsItsMethodText) {
  ConfigurationPtr configuration = Configuration();
  const GUID unknown = {0x12345678, 0, 0, {0, 0, 0, 0, 0, 0, 0, 1}};
  try {
    configuration.GetObject(unknown);
    FAIL() << "no exception";
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "IquvConfiguration::GetObject");
    ASSERT_NE(dynamic_cast<const std::runtime_error*>(&e), nullptr);
    EXPECT_LT(static_cast<const CquvException&>(e).hr, 0);
  }
}

// ---- The id walk

class EnumWalkTest : public StoreTest {
 protected:
  // Walks three objects A, B, C, stopping after the one labelled `stopAt`.
  HRESULT Walk(const std::string& stopAt, std::string* visited) {
    for (const char* label : {"A", "B", "C"})
      host().SetLabel(host().Create(MotionClass_178A75BF, false), label);
    ConfigurationPtr configuration = Configuration();
    QueryPtr query = configuration.CreateObjectQuery(MotionClass_178A75BF, 1, 0);
    EnumIDPtr ids = configuration.EnumObjects(query.get());
    host().ClearLog();
    return ForEachEnumeratedId(ids, [&](const GUID& id) {
      *visited += host().Label(id);
      return host().Label(id) != stopAt;
    });
  }
};

// Where the walk ends, what it returns and how often it asks for an id.
TEST_F(EnumWalkTest, EndsAtAFailureTheEndASuccessWithoutAnIdOrTheVisitorsStop) {
  constexpr HRESULT kRefused = static_cast<HRESULT>(0x80004004);
  constexpr HRESULT kOtherSuccess = 2;
  struct Case {
    const char* what;
    std::vector<sim::Fault> faults;
    const char* stopAt;
    const char* visited;
    HRESULT result;
    size_t nexts;
  };
  const Case cases[] = {
      {"to the end", {}, "", "ABC", S_FALSE, 4},
      {"second Next fails", {sim::Fault::On("IquvEnumID::Next").Skip(1).Hr(kRefused)}, "", "A", kRefused, 2},
      {"first Next without an id", {sim::Fault::On("IquvEnumID::Next").Empty()}, "", "", S_OK, 1},
      {"every Next without an id", {sim::Fault::On("IquvEnumID::Next").Always().Empty()}, "", "", S_OK, 1},
      {"another success without an id",
       {sim::Fault::On("IquvEnumID::Next").Skip(2).Empty(kOtherSuccess)},
       "",
       "AB",
       kOtherSuccess,
       3},
      {"visitor stops at B", {}, "B", "AB", S_OK, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Reset();
    for (const sim::Fault& fault : c.faults) host().Inject(fault);
    std::string visited;
    EXPECT_EQ(Hr(Walk(c.stopAt, &visited)), Hr(c.result));
    EXPECT_EQ(visited, c.visited);
    EXPECT_EQ(host().CountCalls("IquvEnumID::Next"), c.nexts);
    EXPECT_EQ(host().Log().size(), c.nexts) << "no other host call";
    ExpectClean(c.what);
  }
}

// The error-information fill, through the stand-in's error records.
class ErrorInfoTest : public StoreTest {
 protected:
  // Fails SetU32 on a fresh object with the record; returns what was thrown.
  // With `writing`, the record's failing read writes its out-parameter first.
  CquvException FailWith(const sim::ErrorRecord& record, sim::ErrorInfoSupport support,
                         bool writing = false) {
    host().SetErrorInfoSupport(support);
    ObjectPtr object = Object(host().Create(MotionClass_178A75BF));
    sim::Fault fault = sim::Fault::On("IquvObject::SetU32").Hr(E_INVALIDARG).WithRecord(record);
    fault.Writing(writing);
    host().Inject(fault);
    try {
      object.SetU32(0x58C0001E, 5);
    } catch (const CquvException& e) {
      return e;
    }
    ADD_FAILURE() << "no exception";
    return CquvException("none", object.get(), IID_IquvObject, E_FAIL);
  }
};

TEST_F(ErrorInfoTest, TheRecordFillsTheFieldsOnlyWhenEveryReadSucceeds) {
  const GUID recordGuid = {0xA1B2C3D4, 0x1111, 0x2222, {1, 2, 3, 4, 5, 6, 7, 8}};
  const GUID zero{};
  struct Case {
    const char* what;
    sim::ErrorInfoSupport support;
    int failingRead;  // 1 GetDescription ... 5 GetSource
    bool nullDescription;
    bool strings;  // description, help file and source copied
    bool guid;     // errorGuid filled
    bool context;  // helpContext filled
  };
  const Case cases[] = {
      {"all reads succeed", sim::ErrorInfoSupport::Supported, 0, false, true, true, true},
      {"NULL description", sim::ErrorInfoSupport::Supported, 0, true, true, true, true},
      {"GetDescription fails", sim::ErrorInfoSupport::Supported, 1, false, false, false, false},
      {"GetGUID fails", sim::ErrorInfoSupport::Supported, 2, false, false, false, false},
      {"GetHelpContext fails", sim::ErrorInfoSupport::Supported, 3, false, false, true, false},
      {"GetHelpFile fails", sim::ErrorInfoSupport::Supported, 4, false, false, true, true},
      {"GetSource fails", sim::ErrorInfoSupport::Supported, 5, false, false, true, true},
      {"no ISupportErrorInfo", sim::ErrorInfoSupport::NoInterface, 0, false, false, false, false},
      {"interface declined", sim::ErrorInfoSupport::Declined, 0, false, false, false, false},
  };
  // Each case twice: the failing read leaves its out-parameter alone, then writes it
  // first; what it wrote is neither kept nor freed.
  for (const bool writing : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(writing ? "the failing read writes" : "");
      Reset();
      sim::ErrorRecord record;
      record.description = u"Value out of range";
      record.guid = recordGuid;
      record.helpContext = 77;
      record.helpFile = u"store.hlp";
      record.source = u"Varnex";
      record.nullDescription = c.nullDescription;
      record.failingRead = c.failingRead;
      const CquvException e = FailWith(record, c.support, writing);
      EXPECT_STREQ(e.what(), "IquvObject::SetU32") << c.what;
      EXPECT_EQ(Hr(e.hr), Hr(E_INVALIDARG)) << c.what;
      const WideString empty;
      const WideString description =
          c.strings && !c.nullDescription ? testing::Wide(u"Value out of range") : empty;
      EXPECT_TRUE(e.description == description) << c.what;
      EXPECT_TRUE(e.helpFile == (c.strings ? testing::Wide(u"store.hlp") : empty)) << c.what;
      EXPECT_TRUE(e.source == (c.strings ? testing::Wide(u"Varnex") : empty)) << c.what;
      EXPECT_TRUE(e.errorGuid == (c.guid ? recordGuid : zero)) << c.what;
      EXPECT_EQ(e.helpContext, c.context ? 77u : 0u) << c.what;
      // Every automation string that a read returned has been freed.
      ExpectClean(c.what);
    }
  }
}

TEST_F(ErrorInfoTest, AFailureWithoutARecordStillThrowsWithTextAndHresult) {
  ObjectPtr object = Object(host().Create(MotionClass_178A75BF));
  host().Inject(sim::Fault::On("IquvObject::Commit").Hr(E_OUTOFMEMORY));
  try {
    object.Commit();
    FAIL() << "no exception";
  } catch (const CquvException& e) {
    EXPECT_STREQ(e.what(), "IquvObject::Commit");
    EXPECT_EQ(Hr(e.hr), Hr(E_OUTOFMEMORY));
    EXPECT_TRUE(e.description.empty() && e.helpFile.empty() && e.source.empty());
    EXPECT_EQ(e.helpContext, 0u);
  }
}

// The error record is asked for the interface that the failed method's text
// names: IquvStorage for a storage call on a configuration.
class RecordingErrorSource : public ISupportErrorInfo {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (iid == IID_ISupportErrorInfo) {
      *out = static_cast<ISupportErrorInfo*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++count; }
  ULONG STDMETHODCALLTYPE Release() override { return --count; }
  HRESULT STDMETHODCALLTYPE InterfaceSupportsErrorInfo(REFIID iid) override {
    asked.push_back(iid);
    return S_FALSE;
  }
  ULONG count = 0;
  std::vector<IID> asked;
};

TEST(HostMethodTest, ThrowIfFailedNamesTheMethodAndAsksForItsInterface) {
  sim::Reset();
  RecordingErrorSource source;
  EXPECT_NO_THROW(ThrowIfFailed(S_FALSE, host_method::StorageEnumObjects, static_cast<IUnknown*>(&source)));
  EXPECT_TRUE(source.asked.empty());
  try {
    ThrowIfFailed(E_FAIL, host_method::StorageEnumObjects, static_cast<IUnknown*>(&source));
    FAIL() << "no exception";
  } catch (const CquvException& e) {
    EXPECT_STREQ(e.what(), "IquvStorage::EnumObjects");
  }
  ASSERT_EQ(source.asked.size(), 1u);
  EXPECT_TRUE(source.asked[0] == IID_IquvStorage);
  EXPECT_EQ(source.count, 0u);  // the ISupportErrorInfo reference was given back
  EXPECT_EQ(sim::LeakReport(), "");
}

}  // namespace
}  // namespace vestoq
