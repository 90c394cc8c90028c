// The stand-in store's semantics, driven through the declared interfaces.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "tests/sim_host_fixture.h"

namespace simtest {
namespace {

using StoreTest = HostTest;

// GetID failing does not stop the test: the failure is recorded and an all-zero id is returned,
// since a gtest ASSERT can't be used in a function that returns a value.
GUID IdOf(IquvObject* o) {
  GUID id{};
  EXPECT_HR(S_OK, o->GetID(&id));
  return id;
}

// Every id that a fresh enumeration of the query returns.
std::vector<GUID> Enumerate(IquvConfiguration* config, IquvQuery* q) {
  // Stays null if EnumObjects fails. The null checks below then give an empty list after the
  // recorded failure, without a crash.
  IquvEnumID* e = nullptr;
  EXPECT_HR(S_OK, config->EnumObjects(q, &e));
  std::vector<GUID> ids;
  GUID id{};
  uint32_t fetched = 0;
  // Reads one id per call and stops at the first result other than S_OK. Next marks the end with
  // S_FALSE, which SUCCEEDED would accept, so testing with that would loop forever.
  while (e != nullptr && e->Next(1, &id, &fetched) == S_OK) {
    EXPECT_EQ(fetched, 1u);
    ids.push_back(id);
  }
  if (e != nullptr) e->Release();
  return ids;
}

// With derived set to 1 the query also finds objects of classes derived from cls, at any depth;
// with 0 it finds only objects of cls itself. The caller owns the returned query.
Ptr<IquvQuery> Query(IquvConfiguration* config, const GUID& cls, uint32_t derived) {
  IquvQuery* q = nullptr;
  EXPECT_HR(S_OK, config->CreateObjectQuery(cls, derived, 0, &q));
  return Ptr<IquvQuery>(q);
}

TEST_F(StoreTest, QueryOnABaseClassFindsDerivedClassesOnlyWhenAsked) {
  const GUID base = host().Create(kBase);
  const GUID derived = host().Create(kDerived);
  const GUID grand = host().Create(kGrandChild);
  host().Create(kOther);

  // The ids come in the order of creation. The temporary query lives until the end of the whole
  // expression, so it is still held while Enumerate uses it.
  EXPECT_EQ(Enumerate(config(), Query(config(), kBase, 1).get()), (std::vector<GUID>{base, derived, grand}));
  EXPECT_EQ(Enumerate(config(), Query(config(), kBase, 0).get()), std::vector<GUID>{base});
  EXPECT_EQ(Enumerate(config(), Query(config(), kDerived, 1).get()), (std::vector<GUID>{derived, grand}));
  EXPECT_EQ(Enumerate(config(), Query(config(), kGrandChild, 0).get()), std::vector<GUID>{grand});
}

TEST_F(StoreTest, CreateObjectMakesTheSubObjectsOfItsClassAndItsBases) {
  IquvObject* raw = nullptr;
  // kGrandChild declares no sub-objects of its own. The part and the settings come from its base
  // kDerived, and the leaf comes from the class of the part.
  ASSERT_HR(S_OK, config()->CreateObject(kGrandChild, 1, &raw));
  Ptr<IquvObject> obj(raw);

  IquvObject* part = nullptr;
  ASSERT_HR(S_OK, obj->GetReference(kPartRef, &part));
  ASSERT_NE(part, nullptr);
  IquvObject* leaf = nullptr;
  EXPECT_HR(S_OK, part->GetReference(kLeafRef, &leaf));  // the part's own sub-object
  ASSERT_NE(leaf, nullptr);

  IquvObject* settings = nullptr;
  ASSERT_HR(S_OK, obj->GetReference(kSettingsRef, &settings));
  ASSERT_NE(settings, nullptr);
  uint32_t count = 0;
  EXPECT_HR(S_OK, settings->GetU32(sim::kAttrElementCount, &count));
  EXPECT_EQ(count, 3u);
  // One slot more than there are elements, so the count of 3 is the real length and not the limit
  // of the buffer.
  IquvObject* elements[4] = {};
  uint32_t got = 0;
  EXPECT_HR(S_OK, settings->GetReferenceArray(sim::kAttrElements, 4, elements, &got));
  ASSERT_EQ(got, 3u);
  for (uint32_t i = 0; i < got; ++i) {
    ASSERT_NE(elements[i], nullptr);
    EXPECT_EQ(host().ClassOf(IdOf(elements[i])), kElement);
    // Each entry of the array arrives with its own reference, which has to be given back one by
    // one.
    elements[i]->Release();
  }
  EXPECT_EQ(host().ClassOf(IdOf(part)), kPart);
  for (IquvObject* o : {part, leaf, settings}) o->Release();

  // 1 + part + leaf + settings + 3 elements; without sub-objects only the object.
  EXPECT_EQ(host().Objects().size(), 7u);
  IquvObject* bare = nullptr;
  ASSERT_HR(S_OK, config()->CreateObject(kDerived, 0, &bare));
  // With the second argument 0 the attribute still exists but refers to nothing: reading it
  // succeeds and gives null.
  IquvObject* none = reinterpret_cast<IquvObject*>(1);
  EXPECT_HR(S_OK, bare->GetReference(kPartRef, &none));
  EXPECT_EQ(none, nullptr);
  bare->Release();
  // The 7 objects from before plus the bare one. A part, leaf, settings and elements made by
  // mistake would give 14.
  EXPECT_EQ(host().Objects().size(), 8u);
}

TEST_F(StoreTest, ObjectsEverMadeKeepsWhatWasRemovedOrReverted) {
  const GUID removed = host().Create(kBase);
  const GUID kept = host().Create(kBase);
  ASSERT_HR(S_OK, config()->RemoveObject(removed, nullptr));
  ASSERT_HR(S_OK, config()->Commit(0, nullptr));
  IquvObject* raw = nullptr;
  ASSERT_HR(S_OK, config()->CreateObject(kDerived, 1, &raw));
  const GUID reverted = IdOf(raw);
  // Given back before the Revert, which takes the new object out of the store again.
  raw->Release();
  ASSERT_HR(S_OK, config()->Revert());

  const std::vector<GUID> made = host().ObjectsEverMade();
  // The two kBase objects and the 7 of the derived one make 9. They are listed in order of
  // creation and an object comes before its sub-objects, so index 2 is the derived object itself.
  ASSERT_EQ(made.size(), 9u);  // the derived object came with its part, leaf, settings and 3 elements
  EXPECT_EQ(made[0], removed);
  EXPECT_EQ(made[1], kept);
  EXPECT_EQ(made[2], reverted);
  EXPECT_EQ(host().Objects(), std::vector<GUID>{kept});
}

// Both classes name a sub-object at kPartRef, and the one nearer to the created class wins. If the
// part of the base were made as well and then replaced, it would stay behind with its own leaf,
// giving 8 objects where 6 are expected.
TEST_F(StoreTest, DerivedClassSubObjectReplacesItsBasesAtTheSameReference) {
  sim::Schema schema = TestSchema();
  const GUID kOverride = MakeId(20);
  schema.Add(sim::ClassDef(kOverride, "Override").Base(kDerived).SubObject(kPartRef, kLeaf));
  // The extra class needs a schema of its own, so the test runs on a second host beside the one of
  // the fixture.
  sim::Host h(schema);
  const GUID id = h.Create(kOverride);
  EXPECT_EQ(h.ClassOf(h.Reference(id, kPartRef)), kLeaf);
  EXPECT_EQ(h.Objects().size(), 6u);  // itself, the leaf, settings and 3 elements: no orphaned part
}

TEST_F(StoreTest, UnknownClassesAndUnsoundSchemasAreRefused) {
  IquvObject* obj = reinterpret_cast<IquvObject*>(1);
  EXPECT_HR(sim::kErrNoClass, config()->CreateObject(MakeId(99), 1, &obj));
  EXPECT_EQ(obj, nullptr);
  IquvQuery* q = nullptr;
  EXPECT_HR(sim::kErrNoClass, config()->CreateObjectQuery(MakeId(99), 1, 0, &q));

  // A derives from B and B from A. The host refuses such a schema when it is constructed, before a
  // class lookup could follow the circle.
  sim::Schema loop;
  loop.Add(sim::ClassDef(kBase, "A").Base(kOther));
  loop.Add(sim::ClassDef(kOther, "B").Base(kBase));
  EXPECT_THROW(sim::Host{loop}, std::invalid_argument);
  // Each Part would own a Leaf and each Leaf a Part, so creating one object with its sub-objects
  // would never end. Check has to report it.
  sim::Schema selfOwning;
  selfOwning.Add(sim::ClassDef(kPart, "Part").SubObject(kPartRef, kLeaf));
  selfOwning.Add(sim::ClassDef(kLeaf, "Leaf").SubObject(kLeafRef, kPart));
  EXPECT_NE(selfOwning.Check(), "");
  // Holds several mistakes at once: a base that was never added, an attribute id that is not
  // accepted, and a sub-object placed at a U32 attribute. Check must list them all and not stop at
  // the first one.
  sim::Schema dangling;
  dangling.Add(sim::ClassDef(kBase, "A").Base(kOther).Attr(0x12000001).SubObject(kU32, kLeaf));
  const std::string problems = dangling.Check();
  EXPECT_NE(problems.find("unknown base"), std::string::npos) << problems;
  EXPECT_NE(problems.find("0x12000001"), std::string::npos) << problems;
  EXPECT_NE(problems.find("non-reference 0x58C00001"), std::string::npos) << problems;
  // The schema the other tests are built on has to be sound itself.
  EXPECT_EQ(TestSchema().Check(), "");
}

TEST_F(StoreTest, IntegersShareTheirBitsAndUnsetValuesReadAsDefaults) {
  Ptr<IquvObject> obj = Open(host().Create(kBase));
  // Starts at 1, as the other out values here start with something other than the expected answer,
  // so that a getter that writes nothing is noticed.
  uint32_t u = 1;
  EXPECT_HR(S_OK, obj->GetU32(kU32, &u));
  EXPECT_EQ(u, 0u);
  EXPECT_HR(S_OK, obj->GetU32(kSeven, &u));
  EXPECT_EQ(u, 7u);  // the class's own default
  double d = 1;
  EXPECT_HR(S_OK, obj->GetF64(kF64, &d));
  EXPECT_EQ(d, 0.0);
  IquvObject* ref = reinterpret_cast<IquvObject*>(1);
  EXPECT_HR(S_OK, obj->GetReference(kRef, &ref));
  EXPECT_EQ(ref, nullptr);
  uint32_t length = 9;
  // A capacity of 0 with no buffer asks only for the length.
  EXPECT_HR(S_OK, obj->GetReferenceArray(kList, 0, nullptr, &length));
  EXPECT_EQ(length, 0u);
  WCHAR* text = nullptr;
  // An unset string reads as an empty text and not as null. It is allocated like any other and has
  // to be freed.
  EXPECT_HR(S_OK, obj->GetString(kName, &text));
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text[0], 0);
  quvFree(text);

  // An I32 on a U32 attribute and a U32 on an I32 attribute are the same 32 bits.
  EXPECT_HR(S_OK, obj->SetI32(kU32, -1));
  EXPECT_HR(S_OK, obj->GetU32(kU32, &u));
  EXPECT_EQ(u, 0xFFFFFFFFu);
  EXPECT_HR(S_OK, obj->SetU32(kI32, 0x80000000u));
  EXPECT_HR(S_OK, obj->GetU32(kI32, &u));
  EXPECT_EQ(u, 0x80000000u);
  EXPECT_HR(S_OK, obj->SetF64(kF64, -2.5));
  EXPECT_HR(S_OK, obj->GetF64(kF64, &d));
  EXPECT_EQ(d, -2.5);
}

TEST_F(StoreTest, CallsOfTheWrongTypeOrOnAMissingAttributeFail) {
  Ptr<IquvObject> obj = Open(host().Create(kOther));
  uint32_t u = 0;
  double d = 0;
  IquvObject* ref = nullptr;
  // The calls run in order while the table is being filled, so the loop below only compares
  // results. kOther has just kU32 and kName. SetI32 on kSeven would fit the type, so its failure
  // comes from the missing attribute alone.
  struct Case {
    const char* what;
    HRESULT expected;
    HRESULT actual;
  } cases[] = {
      {"GetU32 on a string", sim::kErrTypeMismatch, obj->GetU32(kName, &u)},
      {"SetF64 on a U32", sim::kErrTypeMismatch, obj->SetF64(kU32, 1.0)},
      {"SetString on a U32", sim::kErrTypeMismatch, obj->SetString(kU32, W(u"1"))},
      {"GetU32 the class lacks", sim::kErrNoAttribute, obj->GetU32(kI32, &u)},
      {"GetF64 the class lacks", sim::kErrNoAttribute, obj->GetF64(kF64, &d)},
      {"GetReference the class lacks", sim::kErrNoAttribute, obj->GetReference(kRef, &ref)},
      {"SetI32 the class lacks", sim::kErrNoAttribute, obj->SetI32(kSeven, 1)},
      {"GetU32 into NULL", E_POINTER, obj->GetU32(kU32, nullptr)},
  };
  for (const Case& c : cases) EXPECT_HR(c.expected, c.actual) << c.what;
}

TEST_F(StoreTest, StringsComeFromTheTaskAllocatorNulTerminated) {
  Ptr<IquvObject> obj = Open(host().Create(kBase));
  // The accented letter checks that 16-bit characters come back whole and are not narrowed on the
  // way.
  const std::u16string name = u"Axis \u00e9 1";
  ASSERT_HR(S_OK, obj->SetString(kName, W(name.c_str())));
  WCHAR* text = nullptr;
  ASSERT_HR(S_OK, obj->GetString(kName, &text));
  ASSERT_NE(text, nullptr);
  // The text has to come from the task allocator, because that is how the caller's side frees it:
  // after quvFree the same address is no longer a live block. Only the pointer value is looked at
  // then, not the memory.
  EXPECT_TRUE(sim::com::IsTaskBlock(text));
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(text)), name);
  EXPECT_EQ(host().OutstandingStrings(), 1u);
  quvFree(text);
  EXPECT_FALSE(sim::com::IsTaskBlock(text));
  EXPECT_EQ(host().OutstandingStrings(), 0u);
}

// A setter changes the current value at once, and Commit makes it the committed one. U32 reads the
// current value, GetCommitted the committed one, and Revert goes back from the first to the
// second.
TEST_F(StoreTest, ObjectCommitAndRevertActOnThatObjectOnly) {
  const GUID a = host().Create(kBase);
  const GUID b = host().Create(kBase);
  Ptr<IquvObject> pa = Open(a);
  Ptr<IquvObject> pb = Open(b);
  ASSERT_HR(S_OK, pa->SetU32(kU32, 5));
  ASSERT_HR(S_OK, pb->SetU32(kU32, 6));

  // Commit can hand out a result object. The caller owns it and has to release it.
  IUnknown* result = nullptr;
  EXPECT_HR(S_OK, pa->Commit(&result));
  ASSERT_NE(result, nullptr);
  result->Release();
  // Only a was committed, so a holds 5 while b still has its committed 0 beside the pending 6.
  EXPECT_EQ(std::get<uint32_t>(host().GetCommitted(a, kU32)), 5u);
  EXPECT_EQ(std::get<uint32_t>(host().GetCommitted(b, kU32)), 0u);  // still pending
  EXPECT_EQ(host().U32(b, kU32), 6u);

  EXPECT_HR(S_OK, pb->Revert());
  EXPECT_EQ(host().U32(b, kU32), 0u);
  // The current value goes from 5 to 9 and back to 5: Revert returns to the last commit, not to
  // the default of 0.
  EXPECT_HR(S_OK, pa->SetU32(kU32, 9));
  EXPECT_HR(S_OK, pa->Revert());
  EXPECT_EQ(host().U32(a, kU32), 5u);  // back to the committed value
  EXPECT_HR(S_OK, pa->Commit(nullptr));
}

TEST_F(StoreTest, ConfigurationCommitAndRevertActOnEverythingPending) {
  // Objects made with host().Create count as committed, so the Revert below keeps them. Those made
  // with CreateObject are pending until a commit.
  const GUID kept = host().Create(kBase);
  const GUID doomed = host().Create(kBase);
  Ptr<IquvObject> k = Open(kept);
  ASSERT_HR(S_OK, k->SetU32(kU32, 1));
  // Pending as well: the object is gone for lookups at once, but a Revert brings it back until the
  // removal is committed.
  ASSERT_HR(S_OK, config()->RemoveObject(doomed, nullptr));
  IquvObject* raw = nullptr;
  ASSERT_HR(S_OK, config()->CreateObject(kBase, 1, &raw));
  const GUID created = IdOf(raw);
  raw->Release();

  // Revert: values dropped, the removal undone, the creation undone.
  EXPECT_HR(S_OK, config()->Revert());
  EXPECT_EQ(host().U32(kept, kU32), 0u);
  EXPECT_TRUE(host().Exists(doomed));
  EXPECT_FALSE(host().Exists(created));
  IquvObject* gone = nullptr;
  EXPECT_HR(sim::kErrNotFound, config()->GetObject(created, &gone));

  // Commit: all of it stays, and a later Revert has nothing to undo.
  ASSERT_HR(S_OK, k->SetU32(kU32, 2));
  ASSERT_HR(S_OK, config()->RemoveObject(doomed, nullptr));
  ASSERT_HR(S_OK, config()->CreateObject(kBase, 1, &raw));
  const GUID second = IdOf(raw);
  raw->Release();
  IUnknown* result = nullptr;
  EXPECT_HR(S_OK, config()->Commit(0, &result));
  ASSERT_NE(result, nullptr);
  result->Release();
  EXPECT_HR(S_OK, config()->Revert());
  EXPECT_EQ(host().U32(kept, kU32), 2u);
  EXPECT_FALSE(host().Exists(doomed));
  EXPECT_TRUE(host().Exists(second));
  EXPECT_FALSE(host().HasPending(second));

  // A new object removed before any commit does not come back with a Revert.
  ASSERT_HR(S_OK, config()->CreateObject(kBase, 0, &raw));
  // Its creation and its removal are both pending here. Undoing the removal alone would bring back
  // an object that was never committed.
  const GUID brief = IdOf(raw);
  raw->Release();
  ASSERT_HR(S_OK, config()->RemoveObject(brief, nullptr));
  EXPECT_HR(S_OK, config()->Revert());
  EXPECT_FALSE(host().Exists(brief));

  // A new object committed on its own survives the configuration's Revert.
  ASSERT_HR(S_OK, config()->CreateObject(kBase, 0, &raw));
  const GUID own = IdOf(raw);
  // Commits the creation along with the values, so the configuration has nothing left to undo for
  // this object.
  EXPECT_HR(S_OK, raw->Commit(nullptr));
  raw->Release();
  EXPECT_HR(S_OK, config()->Revert());
  EXPECT_TRUE(host().Exists(own));
}

TEST_F(StoreTest, QueryTermsSeeUncommittedValues) {
  const GUID a = host().Create(kBase);
  const GUID b = host().Create(kBase);
  // Set through the host and not through a reference, whereas the values of a below are only
  // pending. The string term has to find both.
  host().Set(b, kName, std::u16string(u"Axis"));
  Ptr<IquvObject> pa = Open(a);
  ASSERT_HR(S_OK, pa->SetI32(kI32, -3));  // pending only
  ASSERT_HR(S_OK, pa->SetString(kName, W(u"Axis")));

  // An empty optional means that no such term is added, which is not the same as a term for 0. The
  // U32 value 0xFFFFFFFD has the same 32 bits as -3, so both kinds of term find a. Object b never
  // got a value for kI32 and therefore matches 0.
  struct Case {
    const char* what;
    std::optional<int32_t> i32;   // I32 term on kI32
    std::optional<uint32_t> u32;  // U32 term on kI32
    const char16_t* name;         // string term on kName
    std::vector<GUID> found;
  } cases[] = {
      {"I32 term on a pending value", -3, {}, nullptr, {a}},
      {"U32 term with the same bits", {}, 0xFFFFFFFDu, nullptr, {a}},
      {"unset reads 0", 0, {}, nullptr, {b}},
      {"string term", {}, {}, u"Axis", {a, b}},
      {"every term must hold", -3, {}, u"Axis", {a}},
      {"no match", 4, {}, nullptr, {}},
      {"strings match exactly", {}, {}, u"axis", {}},
  };
  for (const Case& c : cases) {
    // A new query for every case, because terms add up on a query and all of them must hold.
    Ptr<IquvQuery> q = Query(config(), kBase, 1);
    if (c.i32) {
      ASSERT_HR(S_OK, q->AddI32Term(kI32, *c.i32));
    }
    if (c.u32) {
      ASSERT_HR(S_OK, q->AddU32Term(kI32, *c.u32));
    }
    if (c.name != nullptr) {
      ASSERT_HR(S_OK, q->AddStringTerm(kName, W(c.name)));
    }
    EXPECT_EQ(Enumerate(config(), q.get()), c.found) << c.what;
  }
  Ptr<IquvQuery> q = Query(config(), kBase, 1);
  // A term of the wrong type is refused when it is added, so the mistake shows before any
  // enumeration runs.
  EXPECT_HR(sim::kErrTypeMismatch, q->AddI32Term(kName, 1));
  EXPECT_HR(sim::kErrTypeMismatch, q->AddStringTerm(kU32, W(u"1")));
  q.reset();
}

// EnumObjects fixes the list of ids when it is called. Objects created later are not added, and
// objects removed later are still returned, so a caller may remove objects while it walks the
// list.
TEST_F(StoreTest, EnumerationIsASnapshotThatSurvivesRemovals) {
  std::vector<GUID> ids;
  for (int i = 0; i < 3; ++i) ids.push_back(host().Create(kBase));
  Ptr<IquvQuery> q = Query(config(), kBase, 0);
  IquvEnumID* raw = nullptr;
  ASSERT_HR(S_OK, config()->EnumObjects(q.get(), &raw));
  Ptr<IquvEnumID> e(raw);
  host().Create(kBase);  // not in the snapshot

  GUID id{};
  uint32_t fetched = 0;
  ASSERT_HR(S_OK, e->Next(1, &id, &fetched));
  EXPECT_EQ(id, ids[0]);
  // Remove the one returned and the next one: the snapshot still returns the rest.
  ASSERT_HR(S_OK, config()->RemoveObject(ids[0], nullptr));
  ASSERT_HR(S_OK, config()->RemoveObject(ids[1], nullptr));
  ASSERT_HR(S_OK, config()->Commit(0, nullptr));
  ASSERT_HR(S_OK, e->Next(1, &id, &fetched));
  // The id of a removed object is still delivered. Whoever walks the list has to expect GetObject
  // to fail with kErrNotFound and go on with the next id.
  EXPECT_EQ(id, ids[1]);
  IquvObject* obj = reinterpret_cast<IquvObject*>(1);
  EXPECT_HR(sim::kErrNotFound, config()->GetObject(id, &obj));  // removed: GetObject fails
  EXPECT_EQ(obj, nullptr);
  ASSERT_HR(S_OK, e->Next(1, &id, &fetched));
  EXPECT_EQ(id, ids[2]);
  EXPECT_HR(S_FALSE, e->Next(1, &id, &fetched));
  EXPECT_EQ(fetched, 0u);
  // Asking again after the end is allowed and gives the same answer.
  EXPECT_HR(S_FALSE, e->Next(1, &id, &fetched));
  // Four objects were created in all and two removed. The fourth, which the snapshot did not
  // contain, is found now.
  EXPECT_EQ(Enumerate(config(), q.get()).size(), 2u);  // a new enumeration: the remaining two
  e.reset();
  q.reset();
}

TEST_F(StoreTest, RemoveObjectRemovesThatObjectOnlyAndLeavesEmptyEntries) {
  const GUID owner = host().Create(kDerived);
  const GUID target = host().Create(kBase);
  const GUID other = host().Create(kBase);
  host().Set(owner, kRef, target);
  // The target appears twice, around another object, so the test can tell emptied entries from
  // removed ones by their position.
  host().Set(owner, kList, std::vector<GUID>{target, other, target});
  const GUID part = host().Reference(owner, kPartRef);

  ASSERT_HR(S_OK, config()->RemoveObject(target, nullptr));
  ASSERT_HR(S_OK, config()->RemoveObject(owner, nullptr));
  EXPECT_TRUE(host().Exists(part));  // no cascade
  // A second removal fails although the first is not committed yet: a pending removal already
  // hides the object.
  EXPECT_HR(sim::kErrNotFound, config()->RemoveObject(owner, nullptr));
  ASSERT_HR(S_OK, config()->Revert());  // bring the owner back, the target too

  ASSERT_HR(S_OK, config()->RemoveObject(target, nullptr));
  Ptr<IquvObject> o = Open(owner);
  IquvObject* ref = reinterpret_cast<IquvObject*>(1);
  // A reference to a removed object is not an error. The call succeeds with null, so success alone
  // does not mean there is an object.
  EXPECT_HR(S_OK, o->GetReference(kRef, &ref));
  EXPECT_EQ(ref, nullptr);
  IquvObject* entries[3] = {};
  uint32_t count = 0;
  // The count stays 3 and the two entries of the removed target are null. Callers have to check
  // each entry before using it, and indexes keep their meaning.
  EXPECT_HR(S_OK, o->GetReferenceArray(kList, 3, entries, &count));
  ASSERT_EQ(count, 3u);
  EXPECT_EQ(entries[0], nullptr);
  ASSERT_NE(entries[1], nullptr);
  EXPECT_EQ(IdOf(entries[1]), other);
  EXPECT_EQ(entries[2], nullptr);
  entries[1]->Release();
  EXPECT_EQ(host().References(owner, kList).size(), 3u);  // the entries themselves stay
  o.reset();
}

TEST_F(StoreTest, GetReferenceArrayHandsOutTheFirstEntriesCounted) {
  const GUID owner = host().Create(kBase);
  std::vector<GUID> items{host().Create(kLeaf), host().Create(kLeaf), host().Create(kLeaf)};
  host().Set(owner, kList, items);
  Ptr<IquvObject> o = Open(owner);

  // The capacities run from too small to larger than the list: with three items the counts are 1,
  // 2, 3 and 3.
  for (uint32_t capacity : {1u, 2u, 3u, 5u}) {
    IquvObject* out[5] = {};
    uint32_t count = 99;
    ASSERT_HR(S_OK, o->GetReferenceArray(kList, capacity, out, &count)) << capacity;
    // The count tells how many entries were handed out, not how many there are. A short buffer
    // still gives S_OK, so a caller that needs them all has to ask for the length first.
    ASSERT_EQ(count, std::min(capacity, 3u)) << capacity;
    for (uint32_t i = 0; i < count; ++i) {
      EXPECT_EQ(IdOf(out[i]), items[i]);
      // Checked before the Release below: the host's own reference is not counted, so the 1 is the
      // one that came with the entry.
      EXPECT_EQ(host().References(items[i]), 1) << "each entry carries a reference";
      out[i]->Release();
    }
    for (uint32_t i = count; i < 5; ++i) EXPECT_EQ(out[i], nullptr) << "nothing written past the count";
  }
  uint32_t length = 0;
  EXPECT_HR(S_OK, o->GetReferenceArray(kList, 0, nullptr, &length));
  EXPECT_EQ(length, 3u);
  // A missing buffer is accepted only with a capacity of 0; with room claimed for 2 entries it is
  // an error.
  EXPECT_HR(E_POINTER, o->GetReferenceArray(kList, 2, nullptr, &length));
}

TEST_F(StoreTest, ReferenceArrayEditsKeepDuplicatesAndRemoveOneEntry) {
  Ptr<IquvObject> o = Open(host().Create(kBase));
  const GUID x = host().Create(kLeaf);
  const GUID y = host().Create(kLeaf);
  Ptr<IquvObject> px = Open(x);
  Ptr<IquvObject> py = Open(y);
  ASSERT_HR(S_OK, o->AddToReferenceArray(kList, px.get()));
  ASSERT_HR(S_OK, o->AddToReferenceArray(kList, py.get()));
  ASSERT_HR(S_OK, o->AddToReferenceArray(kList, px.get()));
  const GUID id = IdOf(o.get());
  EXPECT_EQ(host().References(id, kList), (std::vector<GUID>{x, y, x}));
  // Removes only the first match: {x, y, x} becomes {y, x}, and the later x stays.
  ASSERT_HR(S_OK, o->RemoveFromReferenceArray(kList, px.get()));
  EXPECT_EQ(host().References(id, kList), (std::vector<GUID>{y, x}));

  const GUID z = host().Create(kLeaf);
  Ptr<IquvObject> pz = Open(z);
  EXPECT_HR(S_OK, o->RemoveFromReferenceArray(kList, pz.get()));  // absent: S_OK
  // Whether removing an absent entry counts as success can be switched, so callers can be tested
  // against both answers. The list is left as it was in either case.
  host().SetAbsentEntryResult(E_INVALIDARG);
  EXPECT_HR(E_INVALIDARG, o->RemoveFromReferenceArray(kList, pz.get()));
  EXPECT_EQ(host().References(id, kList), (std::vector<GUID>{y, x}));

  // The new list replaces {y, x} completely. The null entry is kept as an all-zero id, so the
  // length is 2 and not 1.
  IquvObject* both[2] = {py.get(), nullptr};
  ASSERT_HR(S_OK, o->SetReferenceArray(kList, 2, both));  // replaces; NULL is an empty entry
  EXPECT_EQ(host().References(id, kList), (std::vector<GUID>{y, GUID{}}));
  ASSERT_HR(S_OK, o->SetReference(kRef, px.get()));
  EXPECT_EQ(host().Reference(id, kRef), x);
  ASSERT_HR(S_OK, o->SetReference(kRef, nullptr));  // NULL clears
  EXPECT_EQ(host().Reference(id, kRef), GUID{});
}

// The top byte of the attribute id selects the conversion: 0x68 reads a floating-point number,
// 0x5A a signed and 0x58 an unsigned 32-bit integer, 0xB8 takes the text as it is. References and
// lists of references accept no text.
TEST_F(StoreTest, SetFromTextConvertsByTheTypeByteOfTheId) {
  Ptr<IquvObject> o = Open(host().Create(kBase));
  const GUID id = IdOf(o.get());
  // The table goes to the edges of each range: 2147483647 fits an I32 and 2147483648 does not,
  // 4294967295 fits a U32 and 4294967296 does not. An I32 is compared by its bits, so -2147483648
  // is expected as 0x80000000.
  struct Case {
    uint32_t attr;
    const char* text;
    HRESULT hr;
    sim::Value value;  // read back on success
  } cases[] = {
      {kF64, "0.5", S_OK, 0.5},
      {kF64, "-10", S_OK, -10.0},
      {kF64, "32767", S_OK, 32767.0},
      {kF64, "1e3", S_OK, 1000.0},
      {kI32, "2147483647", S_OK, uint32_t{0x7FFFFFFF}},
      {kI32, "-2147483648", S_OK, uint32_t{0x80000000}},
      {kU32, "4294967295", S_OK, uint32_t{0xFFFFFFFF}},
      {kU32, "6", S_OK, uint32_t{6}},
      {kName, "Axis 1", S_OK, std::u16string(u"Axis 1")},
      {kName, "", S_OK, std::u16string()},
      {kArray, "{}", S_OK, sim::ArrayValue{"{}"}},
      {kF64, "0,5", sim::kErrTypeMismatch, {}},  // the C locale only
      {kF64, "", sim::kErrTypeMismatch, {}},
      {kF64, "nan", sim::kErrTypeMismatch, {}},
      {kI32, "2147483648", sim::kErrTypeMismatch, {}},
      {kI32, "1.5", sim::kErrTypeMismatch, {}},
      {kU32, "-1", sim::kErrTypeMismatch, {}},
      {kU32, "4294967296", sim::kErrTypeMismatch, {}},
      {kU32, " 1", sim::kErrTypeMismatch, {}},
      {kU32, "abc", sim::kErrTypeMismatch, {}},
      {kArray, "{1}", sim::kErrTypeMismatch, {}},
      {kRef, "", sim::kErrTypeMismatch, {}},
      {kList, "{}", sim::kErrTypeMismatch, {}},
      {0x58C0FFFF, "1", sim::kErrNoAttribute, {}},  // the class has no such attribute
  };
  for (const Case& c : cases) {
    // Hex takes an HRESULT, so the attribute id is cast only to print it in the same 0x form.
    const std::string what = simtest::Hex(static_cast<HRESULT>(c.attr)) + " \"" + c.text + "\"";
    EXPECT_HR(c.hr, quvSetAttributeValueFromString(o.get(), c.attr, c.text)) << what;
    // A refused text has no value to compare, which is why those rows leave it empty.
    if (c.hr == S_OK) {
      EXPECT_EQ(host().Get(id, c.attr), c.value) << what;
    }
  }
  // A null text and a null object are both answered with an error code and not with a crash.
  EXPECT_HR(E_POINTER, quvSetAttributeValueFromString(o.get(), kU32, nullptr));
  EXPECT_HR(E_POINTER, quvSetAttributeValueFromString(nullptr, kU32, "1"));
  // The value is pending, as a setter's is.
  EXPECT_TRUE(host().HasPending(id));
}

// Both kinds of Commit and RemoveObject can hand out a result object, and a caller that does not
// want it passes null.
TEST_F(StoreTest, EveryOutPointerOfCommitAndRemoveMayBeNull) {
  const GUID a = host().Create(kBase);
  Ptr<IquvObject> o = Open(a);
  EXPECT_HR(S_OK, o->Commit(nullptr));
  EXPECT_HR(S_OK, config()->Commit(0, nullptr));
  o.reset();
  EXPECT_HR(S_OK, config()->RemoveObject(a, nullptr));
}

TEST_F(StoreTest, ObjectAnswersForItsConfigurationAndClass) {
  Ptr<IquvObject> o = Open(host().Create(kDerived));
  IquvConfiguration* c = nullptr;
  ASSERT_HR(S_OK, o->GetConfiguration(&c));
  EXPECT_EQ(c, config());
  void* storage = nullptr;
  EXPECT_HR(S_OK, c->QueryInterface(IID_IquvStorage, &storage));  // serves as both
  // The cast goes through IquvStorage first, because converting to void* keeps the address of
  // whichever interface the pointer has, and the two interfaces need not share one.
  EXPECT_EQ(storage, static_cast<void*>(static_cast<IquvStorage*>(config())));
  // Every COM interface begins with the IUnknown methods, so the untyped pointer can be released
  // through that type.
  static_cast<IUnknown*>(storage)->Release();
  c->Release();

  IquvClass* cls = nullptr;
  ASSERT_HR(S_OK, o->GetClass(&cls));
  GUID id{};
  EXPECT_HR(S_OK, cls->GetID(&id));
  EXPECT_EQ(id, kDerived);
  cls->Release();
  void* none = nullptr;
  // An interface the object does not implement is refused, so no reference is handed out and there
  // is nothing to release.
  EXPECT_HR(E_NOINTERFACE, o->QueryInterface(IID_IquvQuery, &none));
}

}  // namespace
}  // namespace simtest
