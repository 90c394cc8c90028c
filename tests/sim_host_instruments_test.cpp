// The stand-in store's instruments: call log, faults, empty answers, the
// removed-object switch, and the accounting of references and texts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/sim_host_fixture.h"

namespace simtest {
namespace {

using InstrumentTest = HostTest;

// Copies up to the first NUL and ignores the length a BSTR carries, so a text with an embedded NUL
// would be cut there. Null gives an empty string. The caller still has to free the BSTR.
std::u16string FromBstr(BSTR b) {
  std::u16string s;
  for (; b != nullptr && *b != 0; ++b) s += static_cast<char16_t>(*b);
  return s;
}

// Only calls made through the store's own interfaces and utility functions are logged. Create and
// SetLabel belong to the test's side of the host and add no entry, which is why the four entries
// start with GetObject.
TEST_F(InstrumentTest, LogKeepsEveryHostCallInOrder) {
  const GUID id = host().Create(kBase);
  host().SetLabel(id, "axis");
  Ptr<IquvObject> o = Open(id);
  ASSERT_HR(S_OK, o->SetI32(kI32, -4));
  uint32_t u = 0;
  // No class in the schema has this attribute, so the call fails, yet it still takes its place in
  // the log as entry 2 with its result.
  EXPECT_HR(sim::kErrNoAttribute, o->GetU32(0x58C0FFFF, &u));
  ASSERT_HR(S_OK, quvSetAttributeValueFromString(o.get(), kF64, "0.5"));

  const std::vector<sim::Call>& log = host().Log();
  ASSERT_EQ(log.size(), 4u) << host().LogText();
  EXPECT_EQ(log[0].Name(), "IquvConfiguration::GetObject");
  EXPECT_EQ(log[1].Name(), "IquvObject::SetI32");
  EXPECT_EQ(log[1].target, "axis");
  EXPECT_EQ(log[1].object, id);
  EXPECT_TRUE(log[1].hasAttribute);
  EXPECT_EQ(log[1].attribute, kI32);
  EXPECT_EQ(log[1].value, "-4");
  EXPECT_HR(S_OK, log[1].hr);
  EXPECT_HR(sim::kErrNoAttribute, log[2].hr);
  EXPECT_EQ(log[3].ToString(),
            "quvutils::quvSetAttributeValueFromString axis 0x68C00003 \"0.5\" = 0x00000000");
  EXPECT_EQ(host().CountCalls("IquvObject::SetI32", "axis"), 1u);
  EXPECT_EQ(host().CallCount(), 4u);
  host().ClearLog();
  EXPECT_TRUE(host().Log().empty());
  EXPECT_EQ(host().CallCount(), 4u);  // the count goes on
}

TEST_F(InstrumentTest, NthCallFailsOnceCountedFromArming) {
  Ptr<IquvObject> o = Open(host().Create(kBase));
  // The count starts here, so the GetObject made by Open does not use it up: the first SetU32 is
  // call 1 and the second is call 2.
  host().FailCall(2, kDenied);
  EXPECT_HR(S_OK, o->SetU32(kU32, 1));
  EXPECT_FALSE(host().FaultFired());
  EXPECT_HR(kDenied, o->SetU32(kU32, 2));
  EXPECT_TRUE(host().FaultFired());
  EXPECT_HR(S_OK, o->SetU32(kU32, 3));  // once only
  EXPECT_EQ(host().U32(host().IdOf(o.get()), kU32), 3u);
  // The log does include the GetObject from Open at index 0, so the faulted second SetU32 is at
  // index 2, not 1.
  EXPECT_TRUE(host().Log()[2].faulted);
  EXPECT_EQ(host().FaultsFired(), 1u);
}

TEST_F(InstrumentTest, NamedFaultHitsOnlyItsMethodObjectAndAttribute) {
  const GUID a = host().Create(kBase);
  const GUID b = host().Create(kBase);
  Ptr<IquvObject> pa = Open(a);
  Ptr<IquvObject> pb = Open(b);
  // All the conditions must match together. Each of the three calls that pass below differs from
  // the fault in just one of them, so a condition that was ignored would show up as a wrong
  // failure.
  host().Inject(sim::Fault::On("IquvObject::SetI32")
                    .Object(host().Label(b))
                    .Attribute(kI32)
                    .Hr(E_OUTOFMEMORY)
                    .Always());
  EXPECT_HR(S_OK, pa->SetI32(kI32, 1));  // other object
  EXPECT_HR(S_OK, pb->SetI32(kU32, 1));  // other attribute
  EXPECT_HR(S_OK, pb->SetU32(kI32, 1));  // other method
  EXPECT_HR(E_OUTOFMEMORY, pb->SetI32(kI32, 1));
  EXPECT_HR(E_OUTOFMEMORY, pb->SetI32(kI32, 2));  // from then on
  // The 1 comes from the SetU32 above, which wrote the same attribute under another method name.
  // The last faulted call would have made it 2.
  EXPECT_EQ(host().U32(b, kI32), 1u);             // the failed calls changed nothing

  // By id text, letting the first match pass.
  host().ClearFaults();
  // Without Always a fault fires once, and without Hr it answers E_FAIL. With Skip(1) the first
  // Commit passes, the second fails and the third passes again.
  host().Inject(sim::Fault::On("IquvObject::Commit").Object(sim::GuidText(a)).Skip(1));
  EXPECT_HR(S_OK, pa->Commit(nullptr));
  EXPECT_HR(E_FAIL, pa->Commit(nullptr));
  EXPECT_HR(S_OK, pa->Commit(nullptr));

  // The configuration's calls bear one name, whichever of its interfaces is held;
  // a name no host call bears is refused rather than never firing.
  host().Inject(sim::Fault::On("IquvStorage::CreateObjectQuery"));
  // A non-null preset, so that the null check after the call proves that a failing call clears its
  // out pointer. The same trick is used in the tests below.
  IquvQuery* q = reinterpret_cast<IquvQuery*>(1);
  EXPECT_HR(E_FAIL, config()->CreateObjectQuery(kBase, 1, 0, &q));
  EXPECT_EQ(q, nullptr);
  EXPECT_EQ(host().CountCalls("IquvStorage::CreateObjectQuery"), 1u);
  EXPECT_THROW(host().Inject(sim::Fault::On("IquvObject::GetI32")), std::invalid_argument);
}

// Follows the usual COM order for reading an error: ask the failing object for ISupportErrorInfo,
// ask that whether the interface in question is covered, and only then fetch the record with
// GetErrorInfo.
TEST_F(InstrumentTest, FaultLeavesAnErrorRecordReachableThroughSupportErrorInfo) {
  Ptr<IquvObject> o = Open(host().Create(kBase));
  sim::ErrorRecord rec;
  rec.description = u"store is locked";
  rec.guid = kBase;
  rec.helpContext = 42;
  rec.helpFile = u"help.hlp";
  rec.source = u"Store";
  host().Inject(sim::Fault::On("IquvObject::GetU32").Hr(E_FAIL).WithRecord(rec));
  uint32_t u = 0;
  ASSERT_HR(E_FAIL, o->GetU32(kU32, &u));

  ISupportErrorInfo* support = nullptr;
  ASSERT_HR(S_OK, o->QueryInterface(IID_ISupportErrorInfo, reinterpret_cast<void**>(&support)));
  EXPECT_HR(S_OK, support->InterfaceSupportsErrorInfo(IID_IquvObject));
  // S_FALSE counts as success for SUCCEEDED, so a caller has to compare with S_OK to learn whether
  // the interface is covered.
  EXPECT_HR(S_FALSE, support->InterfaceSupportsErrorInfo(IID_IquvQuery));
  support->Release();
  // The configuration supports it for both of its interfaces.
  ASSERT_HR(S_OK, config()->QueryInterface(IID_ISupportErrorInfo, reinterpret_cast<void**>(&support)));
  EXPECT_HR(S_OK, support->InterfaceSupportsErrorInfo(IID_IquvConfiguration));
  EXPECT_HR(S_OK, support->InterfaceSupportsErrorInfo(IID_IquvStorage));
  support->Release();
  IErrorInfo* info = nullptr;
  ASSERT_HR(S_OK, plat::GetErrorInfo(0, &info));
  ASSERT_NE(info, nullptr);
  BSTR description = nullptr, helpFile = nullptr, source = nullptr;
  GUID guid{};
  DWORD context = 0;
  EXPECT_HR(S_OK, info->GetDescription(&description));
  EXPECT_HR(S_OK, info->GetGUID(&guid));
  EXPECT_HR(S_OK, info->GetHelpContext(&context));
  EXPECT_HR(S_OK, info->GetHelpFile(&helpFile));
  EXPECT_HR(S_OK, info->GetSource(&source));
  EXPECT_EQ(FromBstr(description), u"store is locked");
  EXPECT_EQ(guid, kBase);
  EXPECT_EQ(context, 42u);
  EXPECT_EQ(FromBstr(helpFile), u"help.hlp");
  EXPECT_EQ(FromBstr(source), u"Store");
  // Each text read from the record belongs to the reader and is freed here, before the record
  // itself is released.
  for (BSTR b : {description, helpFile, source}) plat::SysFreeString(b);
  info->Release();

  // A failure without a record leaves none behind, not a stale one.
  host().Inject(sim::Fault::On("IquvObject::GetU32").WithRecord(rec));
  // This record is left unread on purpose. It would still be there for GetErrorInfo if neither of
  // the next two calls had cleared it.
  ASSERT_HR(E_FAIL, o->GetU32(kU32, &u));
  EXPECT_HR(S_OK, o->GetU32(kU32, &u));
  EXPECT_HR(sim::kErrNoAttribute, o->GetU32(0x58C0FFFF, &u));
  info = nullptr;
  EXPECT_HR(S_FALSE, plat::GetErrorInfo(0, &info));
  EXPECT_EQ(info, nullptr);
}

// A caller that reports errors must cope when the report itself is broken: a description that
// succeeds but is null, a read that fails, and an object that refuses ISupportErrorInfo or
// declines its own interface.
TEST_F(InstrumentTest, ErrorRecordReadsAndSupportCanBeBroken) {
  Ptr<IquvObject> o = Open(host().Create(kBase));
  sim::ErrorRecord rec;
  rec.nullDescription = true;
  rec.failingRead = 4;  // GetHelpFile
  rec.readHr = E_OUTOFMEMORY;
  host().Inject(sim::Fault::Nth(1).WithRecord(rec));
  uint32_t u = 0;
  ASSERT_HR(E_FAIL, o->GetU32(kU32, &u));
  IErrorInfo* info = nullptr;
  ASSERT_HR(S_OK, plat::GetErrorInfo(0, &info));
  BSTR text = reinterpret_cast<BSTR>(1);
  EXPECT_HR(S_OK, info->GetDescription(&text));
  EXPECT_EQ(text, nullptr);
  EXPECT_HR(E_OUTOFMEMORY, info->GetHelpFile(&text));
  info->Release();

  void* support = nullptr;
  host().SetErrorInfoSupport(sim::ErrorInfoSupport::NoInterface);
  EXPECT_HR(E_NOINTERFACE, o->QueryInterface(IID_ISupportErrorInfo, &support));
  // Unlike NoInterface, the query for ISupportErrorInfo succeeds here and the refusal only comes
  // from the answer S_FALSE. The interface pointer is then real and has to be released.
  host().SetErrorInfoSupport(sim::ErrorInfoSupport::Declined);
  ASSERT_HR(S_OK, o->QueryInterface(IID_ISupportErrorInfo, &support));
  EXPECT_HR(S_FALSE, static_cast<ISupportErrorInfo*>(support)->InterfaceSupportsErrorInfo(IID_IquvObject));
  static_cast<ISupportErrorInfo*>(support)->Release();
}

// An empty answer reports success but hands back null or a count of zero, so a caller that checks
// only the HRESULT would go on to use a null pointer.
TEST_F(InstrumentTest, EmptyAnswersSucceedAndHandBackNothing) {
  const GUID owner = host().Create(kDerived);
  host().Set(owner, kName, std::u16string(u"x"));
  Ptr<IquvObject> o = Open(owner);

  // Create gave the owner its part, so without this fault the call would return an object and not
  // null.
  host().Inject(sim::Fault::On("IquvObject::GetReference").Empty());
  IquvObject* ref = reinterpret_cast<IquvObject*>(1);
  EXPECT_HR(S_OK, o->GetReference(kPartRef, &ref));
  EXPECT_EQ(ref, nullptr);

  // The result can be chosen too: S_FALSE still passes SUCCEEDED. Nothing is allocated for the
  // empty answer, or the unfreed text would make the report in TearDown fail.
  host().Inject(sim::Fault::On("IquvObject::GetString").Empty(S_FALSE));
  WCHAR* text = reinterpret_cast<WCHAR*>(1);
  EXPECT_HR(S_FALSE, o->GetString(kName, &text));
  EXPECT_EQ(text, nullptr);

  host().Inject(sim::Fault::On("IquvEnumID::Next").Empty());
  IquvQuery* q = nullptr;
  ASSERT_HR(S_OK, config()->CreateObjectQuery(kBase, 1, 0, &q));
  IquvEnumID* e = nullptr;
  ASSERT_HR(S_OK, config()->EnumObjects(q, &e));
  GUID id{};
  // Preset to 7 so that the 0 below must have been written by the call.
  uint32_t fetched = 7;
  EXPECT_HR(S_OK, e->Next(1, &id, &fetched));
  EXPECT_EQ(fetched, 0u);
  EXPECT_EQ(id, GUID{});
  // The empty answer did not move the enumeration on: the first id is still delivered.
  EXPECT_HR(S_OK, e->Next(1, &id, &fetched));  // once: the next call is real
  EXPECT_EQ(id, owner);
  e->Release();
  q->Release();

  host().Inject(sim::Fault::On("IquvConfiguration::CreateObject").Empty());
  IquvObject* made = reinterpret_cast<IquvObject*>(1);
  EXPECT_HR(S_OK, config()->CreateObject(kBase, 1, &made));
  EXPECT_EQ(made, nullptr);
  // The owner is of class kDerived and is not counted here, so this lists objects of exactly
  // kBase.
  EXPECT_EQ(host().Objects(kBase).size(), 0u);  // nothing was created
}

// In the writing mode a failing call writes every out-parameter first, and
// whatever it wrote is known again: a caller that frees, releases, calls or
// hands back any of it is reported, naming the call that wrote it.
TEST_F(InstrumentTest, WritingFailuresLeaveDecoysThatAreReportedWhenUsed) {
  expectClean_ = false;  // every case leaves its misuse behind on purpose
  const GUID owner = host().Create(kDerived);
  host().SetLabel(owner, "owner");
  host().Set(owner, kName, std::u16string(u"x"));
  host().Set(owner, kList, std::vector<GUID>{host().Create(kBase)});
  Ptr<IquvObject> o = Open(owner);
  const auto failNext = [&](const char* method) {
    host().Inject(sim::Fault::On(method).Hr(kDenied).Writing());
  };
  // The violations since the last look, joined.
  size_t seen = 0;
  const auto misuse = [&]() {
    std::string text;
    for (; seen < host().Violations().size(); ++seen) text += host().Violations()[seen] + "\n";
    return text;
  };
  const auto expectMisuse = [&](const std::string& what) {
    const std::string found = misuse();
    EXPECT_NE(found.find(what), std::string::npos) << found;
  };

  failNext("IquvObject::GetString");
  WCHAR* text = nullptr;
  EXPECT_HR(kDenied, o->GetString(kName, &text));
  ASSERT_NE(text, nullptr);
  EXPECT_HR(S_OK, o->SetString(kName, text));
  expectMisuse("SetString was given the text written by a failed IquvObject::GetString on owner");
  quvFree(text);
  expectMisuse("quvFree of the text written by a failed IquvObject::GetString on owner");
  EXPECT_EQ(host().OutstandingStrings(), 0u);

  failNext("IquvObject::GetReference");
  IquvObject* ref = nullptr;
  EXPECT_HR(kDenied, o->GetReference(kPartRef, &ref));
  ASSERT_NE(ref, nullptr);
  uint32_t u = 0;
  EXPECT_HR(sim::kErrReleased, ref->GetU32(kU32, &u));
  expectMisuse("IquvObject::GetU32 called on object written by a failed IquvObject::GetReference on owner");
  ref->Release();
  expectMisuse("Release on object written by a failed IquvObject::GetReference on owner");
  EXPECT_HR(S_OK, o->SetReference(kRef, ref));
  expectMisuse("SetReference was given object written by a failed IquvObject::GetReference");
  o->AddToReferenceArray(kList, ref);
  expectMisuse("AddToReferenceArray was given object written by a failed IquvObject::GetReference");

  failNext("IquvObject::GetReferenceArray");
  IquvObject* entries[3] = {};
  uint32_t count = 0;
  EXPECT_HR(kDenied, o->GetReferenceArray(kList, 3, entries, &count));
  EXPECT_EQ(count, 3u);
  ASSERT_NE(entries[2], nullptr);
  entries[2]->Release();
  expectMisuse("Release on object written by a failed IquvObject::GetReferenceArray on owner");
  failNext("IquvObject::GetReferenceArray");
  EXPECT_HR(kDenied, o->GetReferenceArray(kList, 0, nullptr, &count));
  EXPECT_EQ(count, sim::kDecoyCount);

  failNext("IquvObject::GetClass");
  IquvClass* cls = nullptr;
  EXPECT_HR(kDenied, o->GetClass(&cls));
  ASSERT_NE(cls, nullptr);
  cls->AddRef();
  expectMisuse("AddRef on class written by a failed IquvObject::GetClass on owner");
  ASSERT_HR(S_OK, o->GetClass(&cls));
  failNext("IquvClass::GetID");
  GUID classId{};
  EXPECT_HR(kDenied, cls->GetID(&classId));
  cls->Release();
  EXPECT_EQ(classId, sim::kDecoyId);
  IquvObject* made = nullptr;
  EXPECT_HR(sim::kErrNoClass, config()->CreateObject(classId, 1, &made));
  expectMisuse("CreateObject was given the id that a failed call wrote");
  IquvQuery* byClass = nullptr;
  EXPECT_HR(sim::kErrNoClass, config()->CreateObjectQuery(classId, 1, 0, &byClass));
  expectMisuse("CreateObjectQuery was given the id that a failed call wrote");

  failNext("IquvObject::GetID");
  GUID id{};
  EXPECT_HR(kDenied, o->GetID(&id));
  EXPECT_EQ(id, sim::kDecoyId);
  IquvObject* opened = nullptr;
  EXPECT_HR(sim::kErrNotFound, config()->GetObject(id, &opened));
  expectMisuse("GetObject was given the id that a failed call wrote");
  EXPECT_HR(sim::kErrNotFound, config()->RemoveObject(id, nullptr));
  expectMisuse("RemoveObject was given the id that a failed call wrote");
  failNext("IquvObject::GetU32");
  EXPECT_HR(kDenied, o->GetU32(kU32, &u));
  EXPECT_EQ(u, sim::kDecoyU32);
  EXPECT_HR(S_OK, o->SetU32(kU32, u));
  expectMisuse("SetU32 was given the number that a failed call wrote");
  double f = 0;
  failNext("IquvObject::GetF64");
  EXPECT_HR(kDenied, o->GetF64(kF64, &f));
  EXPECT_EQ(f, sim::kDecoyF64);

  failNext("IquvObject::GetConfiguration");
  IquvConfiguration* where = nullptr;
  EXPECT_HR(kDenied, o->GetConfiguration(&where));
  ASSERT_NE(where, nullptr);
  where->Release();
  expectMisuse("Release on configuration written by a failed IquvObject::GetConfiguration on owner");

  failNext("IquvConfiguration::CreateObjectQuery");
  IquvQuery* q = nullptr;
  EXPECT_HR(kDenied, config()->CreateObjectQuery(kBase, 1, 0, &q));
  ASSERT_NE(q, nullptr);
  IquvEnumID* e = nullptr;
  ASSERT_HR(S_OK, config()->EnumObjects(q, &e));  // reported, not refused
  expectMisuse("EnumObjects was given query written by a failed IquvConfiguration::CreateObjectQuery");
  e->Release();

  ASSERT_HR(S_OK, config()->CreateObjectQuery(kBase, 1, 0, &q));
  failNext("IquvObject::GetString");
  EXPECT_HR(kDenied, o->GetString(kName, &text));
  EXPECT_HR(S_OK, q->AddStringTerm(kName, text));
  expectMisuse("AddStringTerm was given the text written by a failed IquvObject::GetString");
  failNext("IquvConfiguration::EnumObjects");
  EXPECT_HR(kDenied, config()->EnumObjects(q, &e));
  ASSERT_NE(e, nullptr);
  e->Release();
  expectMisuse("Release on enumeration written by a failed IquvConfiguration::EnumObjects");
  ASSERT_HR(S_OK, config()->EnumObjects(q, &e));
  q->Release();
  failNext("IquvEnumID::Next");
  GUID ids[2] = {};
  uint32_t fetched = 0;
  EXPECT_HR(kDenied, e->Next(2, ids, &fetched));
  EXPECT_EQ(fetched, 2u);
  EXPECT_EQ(ids[1], sim::kDecoyId);
  e->Release();

  for (const char* method : {"IquvConfiguration::CreateObject", "IquvConfiguration::GetObject"}) {
    failNext(method);
    IquvObject* made = nullptr;
    const HRESULT hr = std::string(method).find("Create") != std::string::npos
                           ? config()->CreateObject(kBase, 1, &made)
                           : config()->GetObject(owner, &made);
    EXPECT_HR(kDenied, hr);
    ASSERT_NE(made, nullptr) << method;
    made->Release();
    expectMisuse(std::string("Release on object written by a failed ") + method);
  }
  EXPECT_EQ(host().Objects(kBase).size(), 1u) << "the failed creation made nothing";
  for (const char* method :
       {"IquvConfiguration::Commit", "IquvObject::Commit", "IquvConfiguration::RemoveObject"}) {
    failNext(method);
    IUnknown* result = nullptr;
    const std::string name = method;
    const HRESULT hr = name == "IquvObject::Commit"          ? o->Commit(&result)
                       : name == "IquvConfiguration::Commit" ? config()->Commit(0, &result)
                                                             : config()->RemoveObject(owner, &result);
    EXPECT_HR(kDenied, hr);
    ASSERT_NE(result, nullptr) << method;
    result->Release();
    expectMisuse(std::string("Release on result written by a failed ") + method);
  }
  // What nobody touched is no misuse and no leak.
  o.reset();
  EXPECT_EQ(host().LeakReport(), "");
  EXPECT_EQ(misuse(), "");
}

// What a caller under test might do: five host calls, each result checked.
HRESULT SmallScenario(IquvConfiguration* config) {
  IquvObject* o = nullptr;
  HRESULT hr = config->CreateObject(kBase, 1, &o);
  // A failed CreateObject leaves nothing to release, so returning at once is correct here. From
  // this point on the reference has to be given back on every path.
  if (FAILED(hr)) return hr;
  // The chain stops at the first failure and keeps its code in hr, so the faulted call is the last
  // one logged. The Release below runs either way.
  if (SUCCEEDED(hr = o->SetU32(kU32, 1)) && SUCCEEDED(hr = quvSetAttributeValueFromString(o, kName, "n")) &&
      SUCCEEDED(hr = o->Commit(nullptr))) {
    hr = config->Commit(0, nullptr);
  }
  o->Release();
  return hr;
}

// Runs the scenario on a new host for n = 1, 2, 3 and so on, failing call n each time. The sweep
// ends at the first n beyond the number of calls: with five calls, n = 6 is the run in which no
// fault fires and the scenario succeeds.
TEST_F(InstrumentTest, FaultSweepFailsEachCallInTurnUntilNoneIsLeft) {
  std::vector<std::string> failed;
  uint64_t n = 1;
  for (;; ++n) {
    sim::Host h(TestSchema());
    h.FailCall(n, kAborted);
    const HRESULT hr = SmallScenario(h.Configuration());
    // Checked for the failing runs as well: whichever call fails, the scenario must have given
    // back its references and texts.
    EXPECT_EQ(h.Report(), "") << "call " << n;
    if (!h.FaultFired()) {
      EXPECT_HR(S_OK, hr);
      break;
    }
    EXPECT_HR(kAborted, hr) << "call " << n;
    // The Release at the end of the scenario comes after the faulted call and still is not the
    // last entry, because reference counting calls are not logged.
    failed.push_back(h.Log().back().Name());
    // Bounds the loop in case the fault keeps firing, which would otherwise never end.
    ASSERT_LT(n, 50u);
  }
  EXPECT_EQ(n, 6u);
  EXPECT_EQ(failed, (std::vector<std::string>{"IquvConfiguration::CreateObject", "IquvObject::SetU32",
                                              "quvutils::quvSetAttributeValueFromString",
                                              "IquvObject::Commit", "IquvConfiguration::Commit"}));
}

// The object is removed and the removal committed while a reference to it is still held. The
// switch decides what calls through that reference do; by default they go on working.
TEST_F(InstrumentTest, CallsOnRemovedObjectsWorkOrFailAsSwitched) {
  const GUID id = host().Create(kBase);
  Ptr<IquvObject> o = Open(id);
  ASSERT_HR(S_OK, config()->RemoveObject(id, nullptr));
  ASSERT_HR(S_OK, config()->Commit(0, nullptr));
  EXPECT_HR(S_OK, o->SetU32(kU32, 3));  // still referenced: it keeps working
  uint32_t u = 0;
  EXPECT_HR(S_OK, o->GetU32(kU32, &u));
  EXPECT_EQ(u, 3u);

  host().SetRemovedObjectCalls(sim::RemovedObjectCalls::Fail);
  EXPECT_HR(sim::kErrRemoved, o->GetU32(kU32, &u));
  EXPECT_HR(sim::kErrRemoved, quvSetAttributeValueFromString(o.get(), kU32, "1"));
  // The switch must affect removed objects only, so an object that still exists has to answer as
  // before.
  Ptr<IquvObject> live = Open(host().Create(kBase));
  EXPECT_HR(S_OK, live->GetU32(kU32, &u));
}

TEST_F(InstrumentTest, LeakedReferenceIsReportedByName) {
  const GUID id = host().Create(kBase);
  host().SetLabel(id, "leaky");
  IquvObject* o = nullptr;
  ASSERT_HR(S_OK, config()->GetObject(id, &o));
  IquvObject* again = nullptr;
  ASSERT_HR(S_OK, config()->GetObject(id, &again));
  again->Release();
  // Two references were handed out and one was given back. The host's own reference is left out of
  // this count, so it reads 1, and 0 once the last one is released.
  EXPECT_EQ(host().References(id), 1);
  EXPECT_EQ(host().LeakReport(), "leaked: object leaky holds 1 reference beyond the host's\n");

  IquvQuery* q = nullptr;
  ASSERT_HR(S_OK, config()->CreateObjectQuery(kBase, 1, 0, &q));
  EXPECT_NE(host().LeakReport().find("query Query#1"), std::string::npos) << host().LeakReport();
  q->Release();
  o->Release();
  EXPECT_EQ(host().References(id), 0);
}

TEST_F(InstrumentTest, UnfreedAndDoublyFreedTextsAreReported) {
  expectClean_ = false;  // it leaves misuse behind on purpose
  const GUID id = host().Create(kBase);
  host().SetLabel(id, "named");
  host().Set(id, kName, std::u16string(u"Axis 2"));
  Ptr<IquvObject> o = Open(id);
  WCHAR* text = nullptr;
  ASSERT_HR(S_OK, o->GetString(kName, &text));
  EXPECT_EQ(host().OutstandingStrings(), 1u);
  // The report names the text, the call that handed it out, the object's label and the attribute,
  // which is enough to find the caller that forgot to free it.
  EXPECT_EQ(host().StringReport(),
            "unfreed text: \"Axis 2\" from IquvObject::GetString on named 0xB8C0000B\n");
  EXPECT_NE(host().Report(), "");

  quvFree(text);
  EXPECT_EQ(host().StringReport(), "");
  quvFree(text);  // twice
  // Freeing null is allowed: it is logged as the third quvFree, but the only violation is the
  // second free of the same text.
  quvFree(nullptr);
  ASSERT_EQ(host().Violations().size(), 1u);
  EXPECT_NE(host().Violations()[0].find("freed twice"), std::string::npos);
  EXPECT_EQ(host().CountCalls("quvutils::quvFree"), 3u);

  // A text left unfreed is reported and still goes with the host: the machine stays clean.
  ASSERT_HR(S_OK, o->GetString(kName, &text));
  EXPECT_EQ(host().OutstandingStrings(), 1u);
}

TEST_F(InstrumentTest, CallsAfterTheLastReleaseAreCaughtNotCrashes) {
  expectClean_ = false;  // it leaves misuse behind on purpose
  const GUID id = host().Create(kBase);
  IquvObject* o = nullptr;
  ASSERT_HR(S_OK, config()->GetObject(id, &o));
  ASSERT_HR(S_OK, config()->RemoveObject(id, nullptr));
  ASSERT_HR(S_OK, config()->Commit(0, nullptr));  // the host lets go of it
  // The count reaches 0 only because the committed removal made the host drop its own reference.
  // Without the commit the object would stay alive, and the calls below would not be misuse.
  EXPECT_EQ(o->Release(), 0u);                    // the last reference

  uint32_t u = 0;
  EXPECT_HR(sim::kErrReleased, o->GetU32(kU32, &u));
  // The second violation: a Release on a released object is recorded just like the GetU32 before
  // it.
  o->Release();
  ASSERT_EQ(host().Violations().size(), 2u);
  EXPECT_NE(host().Violations()[0].find("IquvObject::GetU32 called on released object Base#1"),
            std::string::npos)
      << host().Violations()[0];
  EXPECT_NE(host().Violations()[1].find("Release on released"), std::string::npos);
  // Handing the released object to the host is the same misuse.
  Ptr<IquvObject> owner = Open(host().Create(kBase));
  // The call answers S_OK all the same, so this misuse can be seen only in the list of violations,
  // not from the result.
  EXPECT_HR(S_OK, owner->SetReference(kRef, o));
  ASSERT_EQ(host().Violations().size(), 3u);
  EXPECT_NE(host().Violations()[2].find("SetReference was given released object Base#1"), std::string::npos)
      << host().Violations()[2];

  // Releasing a live object once too often touches the host's own reference.
  Ptr<IquvObject> live = Open(host().Create(kBase));
  // This pair is balanced and must not be reported. Of the two calls through raw below, the first
  // gives back the reference from Open and the second is the one too many.
  live->AddRef();
  live->Release();
  // Takes the pointer out of the smart pointer, which would otherwise release it again at the end
  // of the test.
  IquvObject* raw = live.release();
  raw->Release();
  raw->Release();
  EXPECT_NE(host().Report().find("released once too often"), std::string::npos) << host().Report();
}

}  // namespace
}  // namespace simtest
