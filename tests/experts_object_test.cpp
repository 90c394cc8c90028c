// The object expert: its interface table, its reference count and the
// duplicate-name refusal.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "experts/object_expert.h"
#include "store/schema_ids.h"
#include "tests/store_test_support.h"

namespace vestoq {
namespace {

using testing::Hr;
using testing::Narrow;
using testing::StoreTest;

// {9E56F481-227F-11D3-BFFF-006097B78002}
constexpr IID kResourceExpertId = {
    0x9E56F481, 0x227F, 0x11D3, {0xBF, 0xFF, 0x00, 0x60, 0x97, 0xB7, 0x80, 0x02}};
// The standard id of IUnknown.
constexpr IID kUnknownId = {0, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

TEST(ObjectExpertTest, QueryInterfaceAnswersTheTwoInterfacesWithTheObjectItself) {
  auto* expert = new ObjectExpert();  // count 0, as the factory makes it
  // A non-null start value, so the NULL expected after the refused request must have been written
  // by the call.
  void* out = reinterpret_cast<void*>(1);
  EXPECT_EQ(Hr(expert->QueryInterface(IID_IquvObjectExpert, nullptr)), Hr(E_POINTER));
  EXPECT_EQ(Hr(expert->QueryInterface(kResourceExpertId, &out)), Hr(E_NOINTERFACE));
  EXPECT_EQ(out, nullptr);

  EXPECT_EQ(Hr(expert->QueryInterface(IID_IquvObjectExpert, &out)), Hr(S_OK));
  EXPECT_EQ(out, static_cast<IquvObjectExpert*>(expert));
  void* unknown = nullptr;
  EXPECT_EQ(Hr(expert->QueryInterface(kUnknownId, &unknown)), Hr(S_OK));
  // COM requires a request for IUnknown to give the same pointer each time, since callers compare
  // those pointers to tell whether two interfaces belong to one object.
  EXPECT_EQ(unknown, out);
  // Two requests succeeded and two failed, and one release leaves 1. The count was therefore 2,
  // and the failed requests added nothing.
  EXPECT_EQ(expert->Release(), 1u);

  // As after the factory: one reference. AddRef gives 2, then 1 and 0.
  EXPECT_EQ(expert->AddRef(), 2u);
  EXPECT_EQ(expert->Release(), 1u);
  EXPECT_EQ(expert->Release(), 0u);  // destroyed here; the sanitizers see a leak or a double free
}

TEST(ObjectExpertTest, TheNoOpSlotsAcceptEverything) {
  auto* expert = new ObjectExpert();
  IquvObjectExpert* table = expert;
  // Takes the count from 0 to 1, so the Release at the end reaches 0 and destroys the expert.
  expert->AddRef();
  EXPECT_EQ(Hr(table->NoOp3(1)), Hr(S_OK));
  EXPECT_EQ(Hr(table->NoOp4(2)), Hr(S_OK));
  EXPECT_EQ(Hr(table->NoOp5(3, 4)), Hr(S_OK));
  EXPECT_EQ(Hr(table->NoOp6(5, 6)), Hr(S_OK));
  EXPECT_EQ(Hr(table->NoOp7(7, 8, 9)), Hr(S_OK));
  EXPECT_EQ(Hr(table->NoOp9(10, 11, 12)), Hr(S_OK));
  EXPECT_EQ(expert->Release(), 0u);
}

#if defined(_WIN32) && defined(__i386__)
// Calls slot `slot` of the interface with `words` 32-bit zero arguments after
// `this`, as the host would, and answers how many argument bytes were left on
// the stack (0 when the method removed all of them, `this` included).
uint32_t BytesLeftOnStack(void* self, uint32_t slot, uint32_t words) {
  // The first word of a COM object points to its method table. Slots 0 to 2 belong to IUnknown, so
  // the interface's own methods start at 3.
  void* method = (*reinterpret_cast<void***>(self))[slot];
  uint32_t left;
  // EDI keeps the stack pointer from before the pushes; a called function must preserve that
  // register. Afterwards EDI minus ESP is what the callee left: 0 if it removed everything, 4 if
  // one word remained. ESP is then restored from EDI, so a wrong slot gives a number and not a
  // broken stack. The word count is loaded before the first push because its operand may be
  // addressed relative to ESP.
  asm volatile(
      "movl %%esp, %%edi\n\t"
      "movl %[words], %%ecx\n\t"
      "1:\n\t"
      "testl %%ecx, %%ecx\n\t"
      "jz 2f\n\t"
      "pushl $0\n\t"
      "decl %%ecx\n\t"
      "jmp 1b\n\t"
      "2:\n\t"
      "pushl %[self]\n\t"
      "call *%[method]\n\t"
      "movl %%edi, %%eax\n\t"
      "subl %%esp, %%eax\n\t"
      "movl %%edi, %%esp\n\t"
      : "=a"(left)
      : [self] "r"(self), [method] "r"(method), [words] "m"(words)
      : "ecx", "edx", "edi", "memory", "cc");
  return left;
}

TEST(ObjectExpertTest, EachNoOpSlotRemovesExactlyItsArgumentBytes) {
  auto* expert = new ObjectExpert();
  expert->AddRef();
  IquvObjectExpert* table = expert;
  struct Slot {
    uint32_t slot;
    // Counts the arguments without the object pointer, which BytesLeftOnStack pushes itself; slot
    // 7 with 3 words must therefore remove 16 bytes.
    uint32_t words;
  };
  for (Slot s : {Slot{3, 1}, Slot{4, 1}, Slot{5, 2}, Slot{6, 2}, Slot{7, 3}, Slot{9, 3}}) {
    EXPECT_EQ(BytesLeftOnStack(table, s.slot, s.words), 0u) << "slot " << s.slot;
  }
  EXPECT_EQ(expert->Release(), 0u);
}
#endif

// ValidateChanges over the stand-in store with the plug-in's classes.
class ValidateChangesTest : public StoreTest {
 public:
  void SetUp() override {
    // The store has to stand before a test uses it, and TearDown goes the other way round.
    StoreTest::SetUp();
    expert = new ObjectExpert();
    expert->AddRef();
  }
  void TearDown() override {
    // An answer of 0 shows that no call in the test kept or dropped a reference to the expert.
    EXPECT_EQ(expert->Release(), 0u);
    StoreTest::TearDown();
  }

  // A committed object whose name is then changed, uncommitted, to `name`.
  GUID Renamed(const GUID& cls, const std::u16string& committed, const std::u16string& name) {
    const GUID id = Named(cls, committed);
    // The new name is set on top of the committed one and stays pending. That gives a revert
    // something to undo: the tests recognise it by the committed name coming back.
    ObjectPtr(host().Object(id))->SetString(AttrName, testing::Wide(name).c_str());
    return id;
  }

  HRESULT Validate(const GUID& id, std::initializer_list<uint32_t> ids) {
    // The copy gives the ids an array that lasts for the whole call, with the count taken from the
    // same list.
    const std::vector<uint32_t> list(ids);
    return expert->ValidateChanges(host().Object(id), static_cast<uint32_t>(list.size()), list.data());
  }

  ObjectExpert* expert = nullptr;
};

TEST_F(ValidateChangesTest, ChangesThatDoNotTouchAMotionObjectsNameAreAcceptedWithoutALook) {
  const GUID motion = Renamed(MotionClass_178A75BF, u"Axis", u"Other");
  // Makes the pending name a duplicate, so the change would be refused if the name were looked at
  // in either call below.
  Named(MotionClass_178A75BF, u"Other");
  // Drops the calls made by the preparation, so an empty log afterwards means that ValidateChanges
  // itself asked the host nothing.
  host().ClearLog();
  // With a count of 0 the null list is accepted; with a count of 1 the same null gives E_POINTER,
  // as a later test shows.
  EXPECT_EQ(Hr(expert->ValidateChanges(host().Object(motion), 0, nullptr)), Hr(S_OK));
  EXPECT_EQ(Hr(Validate(motion, {0x58C0001E, AttrPluginMark})), Hr(S_OK));
  EXPECT_TRUE(host().Log().empty()) << host().LogText();

  // A board object's name: the class is read, nothing is searched.
  const GUID board = Renamed(BoardClass_0C531F88, u"Board", u"Other");
  Named(BoardClass_0C531F88, u"Other");
  host().ClearLog();
  EXPECT_EQ(Hr(Validate(board, {AttrName})), Hr(S_OK));
  EXPECT_EQ(host().CountCalls("IquvConfiguration::CreateObjectQuery"), 0u);
  // An accepted change stays pending, so accepting neither reverts nor commits it.
  EXPECT_TRUE(host().HasPending(board));
}

TEST_F(ValidateChangesTest, ANameThatNoOtherObjectOfTheClassBearsIsAccepted) {
  const GUID motion = Renamed(MotionClass_DC0987F5, u"Axis", u"Spindle");
  Named(MotionClass_178A75BF, u"Spindle");  // another class does not count
  // Another object of the same class bears the old name "Axis", which is no clash, because the
  // pending name "Spindle" is what counts.
  Named(MotionClass_DC0987F5, u"Axis");
  EXPECT_EQ(Hr(Validate(motion, {AttrName})), Hr(S_OK));
  EXPECT_EQ(host().CountCalls("IquvObject::Revert"), 0u);
  EXPECT_EQ(Narrow(host().String(motion, AttrName)), "Spindle");
}

TEST_F(ValidateChangesTest, ADuplicateNameIsRefusedAndTheObjectReverted) {
  const GUID motion = Renamed(MotionClass_E4FB42BC, u"Axis", u"Spindle");
  const GUID other = Named(MotionClass_E4FB42BC, u"Spindle");
  // The name stands between two other attributes, so the list has to be searched past its first
  // entry.
  EXPECT_EQ(Hr(Validate(motion, {0x58C0001E, AttrName, AttrPluginMark})), Hr(E_FAIL));
  EXPECT_EQ(host().CountCalls("IquvObject::Revert"), 1u);
  EXPECT_EQ(Narrow(host().String(motion, AttrName)), "Axis");
  // Nothing is pending after the refusal: the revert dropped the change instead of leaving it for
  // the caller.
  EXPECT_FALSE(host().HasPending(motion));
  EXPECT_EQ(Narrow(host().String(other, AttrName)), "Spindle");
}

TEST_F(ValidateChangesTest, TheNameIsCheckedOnceForEveryTimeItIsListed) {
  const GUID motion = Renamed(MotionClass_3C6D2099, u"Axis", u"Spindle");
  EXPECT_EQ(Hr(Validate(motion, {AttrName, AttrName})), Hr(S_OK));
  // The answer for the first entry is not remembered for the second: two entries cost two queries.
  EXPECT_EQ(host().CountCalls("IquvConfiguration::CreateObjectQuery"), 2u);
}

TEST_F(ValidateChangesTest, MissingArgumentsAndAMissingConfiguration) {
  const uint32_t name = AttrName;
  EXPECT_EQ(Hr(expert->ValidateChanges(nullptr, 1, &name)), Hr(E_POINTER));
  const GUID motion = Renamed(MotionClass_178A75BF, u"Axis", u"Spindle");
  EXPECT_EQ(Hr(expert->ValidateChanges(host().Object(motion), 1, nullptr)), Hr(E_POINTER));
  // A null list is turned down before the object is touched, so its change survives. The E_FAIL
  // refusals, by contrast, revert it.
  EXPECT_TRUE(host().HasPending(motion));

  // The host call reports success but hands over no configuration, which must count as a failure
  // and not as "no duplicate found".
  host().Inject(sim::Fault::On("IquvObject::GetConfiguration").Empty());
  EXPECT_EQ(Hr(Validate(motion, {AttrName})), Hr(E_FAIL));
  EXPECT_EQ(host().CountCalls("IquvObject::Revert"), 1u);
  EXPECT_FALSE(host().HasPending(motion));
}

TEST_F(ValidateChangesTest, ASuccessWithoutTheInterfaceDueRefusesLikeAFailure) {
  for (const char* method : {"IquvObject::GetClass", "IquvObject::GetConfiguration",
                             "IquvConfiguration::CreateObjectQuery", "IquvConfiguration::EnumObjects"}) {
    // Each method gets a fresh store, so neither the fault nor the renamed object of the previous
    // round carries over.
    Reset();
    const GUID motion = Renamed(MotionClass_178A75BF, u"Axis", u"Spindle");
    host().Inject(sim::Fault::On(method).Empty());
    EXPECT_EQ(Hr(Validate(motion, {AttrName})), Hr(E_FAIL)) << method;
    EXPECT_EQ(Narrow(host().String(motion, AttrName)), "Axis") << method;
    ExpectClean(method);
  }
}

TEST_F(ValidateChangesTest, AFailedRevertOfADuplicateStillRefuses) {
  const GUID motion = Renamed(MotionClass_2CDE2B24, u"Axis", u"Spindle");
  Named(MotionClass_2CDE2B24, u"Spindle");
  // The fault hits one call: the first revert fails, the handler's second one succeeds, and so
  // nothing is left pending.
  host().Inject(sim::Fault::On("IquvObject::Revert"));
  EXPECT_EQ(Hr(Validate(motion, {AttrName})), Hr(E_FAIL));
  EXPECT_EQ(host().CountCalls("IquvObject::Revert"), 2u);  // the refusal's, and the handler's
  EXPECT_FALSE(host().HasPending(motion));
}

// Whatever a call throws, not only a failed host call's exception, stays
// inside: the change is refused with the object reverted.
TEST_F(ValidateChangesTest, AnyOtherExceptionRevertsAndRefuses) {
  struct Case {
    const char* method;  // the object's method that throws
    // A callable instead of a stored exception, because the cases throw different types. The int 7
    // does not derive from std::exception, so a handler for that base class alone would let it
    // through.
    std::function<void()> toss;
  };
  const Case cases[] = {
      {"GetClass", [] { throw std::bad_alloc(); }},
      {"GetConfiguration", [] { throw std::bad_alloc(); }},
      {"GetString", [] { throw std::logic_error("unexpected"); }},
      // In the walk, with the configuration, the query, the name and the
      // enumeration held.
      {"GetID", [] { throw std::bad_alloc(); }},
      {"GetID", [] { throw 7; }},
  };
  for (const Case& c : cases) {
    Reset();
    const GUID motion = Renamed(MotionClass_6A50E97E, u"Axis", u"Spindle");
    host().ClearLog();
    {
      testing::ObjectProxy proxy(host().Object(motion), "motion");
      // The hook runs as the named method is called on the proxy and throws out of that call, so
      // ValidateChanges meets the exception at exactly this step.
      proxy.before = [&](const std::string& method) {
        if (method == c.method) c.toss();
      };
      const uint32_t name = AttrName;
      HRESULT result = S_OK;
      // An exception must not cross the interface to the host. The result starts as S_OK, so the
      // E_FAIL expected below has to come from the call.
      EXPECT_NO_THROW(result = expert->ValidateChanges(&proxy, 1, &name)) << c.method;
      EXPECT_EQ(Hr(result), Hr(E_FAIL)) << c.method;
      // Counts what was taken on the proxy and not returned; an exception must not skip a release.
      EXPECT_EQ(proxy.references(), 0u) << c.method;
    }
    EXPECT_EQ(host().CountCalls("IquvObject::Revert"), 1u) << c.method;
    EXPECT_EQ(Narrow(host().String(motion, AttrName)), "Axis") << c.method;
    ExpectClean(c.method);
  }
}

// A failed check reverts the object while it still holds the configuration and
// the name text, and gives them back only after the revert; a duplicate gives
// them back first.
TEST_F(ValidateChangesTest, AFailureRevertsBeforeTheNameAndConfigurationAreGivenBack) {
  struct Case {
    // The empty name is also the switch: *c.failing is its terminating zero, hence false, and no
    // fault is injected.
    const char* failing;  // "" for the duplicate name, which fails nothing
    bool heldAtRevert;
  };
  const Case cases[] = {{"IquvQuery::AddStringTerm", true},
                        {"IquvConfiguration::EnumObjects", true},
                        {"IquvEnumID::Next", true},
                        {"IquvObject::GetID", true},
                        {"", false}};
  for (const Case& c : cases) {
    Reset();
    const GUID motion = Renamed(MotionClass_FE7FC4BB, u"Axis", u"Spindle");
    // When a call is to fail, the neighbour is named "Other", so the refusal can come from the
    // fault alone. In the last case it is "Spindle", so the refusal comes from the duplicate
    // alone.
    Named(MotionClass_FE7FC4BB, *c.failing ? u"Other" : u"Spindle");
    host().ClearLog();
    if (*c.failing) host().Inject(sim::Fault::On(c.failing));
    size_t textsAtRevert = 0;
    bool configurationAtRevert = false;
    {
      testing::ObjectProxy proxy(host().Object(motion), "motion");
      proxy.before = [&](const std::string& method) {
        // The samples have to be taken at the moment of the revert; once ValidateChanges has
        // returned, both cases have given everything back and look alike.
        if (method != "Revert") return;
        textsAtRevert = host().OutstandingStrings();
        configurationAtRevert = host().LeakReport().find("Configuration") != std::string::npos;
      };
      const uint32_t name = AttrName;
      EXPECT_EQ(Hr(expert->ValidateChanges(&proxy, 1, &name)), Hr(E_FAIL)) << c.failing;
    }
    // The one string that may be outstanding is the text of the name: 1 when a failure reverts, 0
    // when a duplicate does.
    EXPECT_EQ(textsAtRevert, c.heldAtRevert ? 1u : 0u) << c.failing;
    EXPECT_EQ(configurationAtRevert, c.heldAtRevert) << c.failing;
    // In the call log: the revert before the text's quvFree, or after it.
    std::vector<std::string> order;
    // Keeps just the two calls whose order matters, so the lists below also fail if either one is
    // missing or made twice.
    for (const sim::Call& call : host().Log()) {
      if (call.Name() == "IquvObject::Revert" || call.Name() == "quvutils::quvFree")
        order.push_back(call.Name());
    }
    const std::vector<std::string> expected =
        c.heldAtRevert ? std::vector<std::string>{"IquvObject::Revert", "quvutils::quvFree"}
                       : std::vector<std::string>{"quvutils::quvFree", "IquvObject::Revert"};
    EXPECT_EQ(order, expected) << c.failing;
    EXPECT_EQ(Narrow(host().String(motion, AttrName)), "Axis") << c.failing;
    ExpectClean(c.failing);
  }
}

// Fail every host call of a check in turn: each failure refuses the change
// with the object reverted, and nothing is left outstanding.
class ValidateChangesSweep : public ValidateChangesTest,
                             public ::testing::WithParamInterface<bool /* duplicate */> {};

TEST_P(ValidateChangesSweep, EveryFailurePointRefusesWithTheObjectReverted) {
  const bool duplicate = GetParam();
  GUID motion{};
  HRESULT result = S_OK;
  // The three callbacks prepare the store, make the one call under test and check its outcome.
  // motion and result sit outside them because one callback sets what the next one reads.
  const uint64_t points = testing::Sweep(
      *this,
      [&](StoreTest& t) {
        // The sweep hands over the base fixture, while Renamed belongs to the derived one; the
        // object passed in is this test, so the cast holds.
        auto& self = static_cast<ValidateChangesSweep&>(t);
        motion = self.Renamed(MotionClass_D2CBE151, u"Axis", u"Spindle");
        t.Named(MotionClass_D2CBE151, duplicate ? u"Spindle" : u"Other");
        t.host().ClearLog();
      },
      [&](StoreTest&) { result = Validate(motion, {AttrName}); },
      [&](StoreTest& t, const testing::SweepRun& run) {
        // Only a failed quvFree, which reports nothing, leaves the answer alone.
        const bool failed = run.fired && run.faultedMethod != "quvutils::quvFree";
        // A duplicate is refused whether or not the fault fired; without one, the answer depends
        // on the fault alone.
        const HRESULT expected = duplicate || failed ? E_FAIL : S_OK;
        EXPECT_EQ(Hr(result), Hr(expected)) << run.n << " " << run.faultedMethod;
        const bool reverted = expected == E_FAIL;
        // The name shows whether the object was reverted: "Axis" was committed and "Spindle" was
        // pending. This holds even when Revert is the failing call, since the handler reverts
        // again.
        EXPECT_EQ(Narrow(t.host().String(motion, AttrName)), reverted ? "Axis" : "Spindle")
            << run.n << " " << run.faultedMethod;
      });
  // The sums checked below come to 13 points for a duplicate and 11 without one. A host call added
  // to or removed from the check changes them and has to be counted there.
  RecordProperty("failure_points", static_cast<int>(points));
  // GetClass, GetID, GetConfiguration, CreateObjectQuery, GetString,
  // AddStringTerm, EnumObjects, the walk, quvFree and, for a duplicate, Revert.
  EXPECT_EQ(points, duplicate ? 7u + 4u + 1u + 1u : 7u + 3u + 1u);
}

TEST_P(ValidateChangesSweep, EveryCallAnsweredEmptyIsSurvived) {
  const bool duplicate = GetParam();
  GUID motion{};
  HRESULT result = S_OK;
  const uint64_t points = testing::Sweep(
      *this,
      [&](StoreTest& t) {
        auto& self = static_cast<ValidateChangesSweep&>(t);
        motion = self.Renamed(MotionClass_D2CBE151, u"Axis", u"Spindle");
        t.Named(MotionClass_D2CBE151, duplicate ? u"Spindle" : u"Other");
      },
      [&](StoreTest&) { result = Validate(motion, {AttrName}); },
      [&](StoreTest& t, const testing::SweepRun& run) {
        // An empty answer may or may not change the outcome, depending on the call, so either
        // result is allowed, but no other code.
        EXPECT_TRUE(result == S_OK || result == E_FAIL) << run.n << " " << Hr(result);
        const std::string name = Narrow(t.host().String(motion, AttrName));
        // When Revert itself is the call answered emptily, the committed name cannot be relied on,
        // so that run is left out of the comparison.
        if (result == E_FAIL && run.faultedMethod != "IquvObject::Revert") {
          EXPECT_EQ(name, "Axis") << run.n << " " << run.faultedMethod;
        }
      },
      S_OK, true);
  RecordProperty("failure_points", static_cast<int>(points));
  // The number is not fixed here; the test insists just that the sweep found calls to tamper with,
  // as it would otherwise pass without testing anything.
  EXPECT_GT(points, 0u);
}

// The parameter false gives the neighbour another name, and true gives it the same one.
INSTANTIATE_TEST_SUITE_P(UniqueAndDuplicate, ValidateChangesSweep, ::testing::Values(false, true));

TEST(ObjectExpertTest, IsForeignClassIsZeroExactlyForTheMotionClasses) {
  // The table holds pointers to the class ids, hence the dereference. Going through the table
  // itself also covers any class added to it later.
  for (const GUID* motionClass : MotionClassTable)
    EXPECT_EQ(ObjectExpert::IsForeignClass(*motionClass), FALSE);
  EXPECT_EQ(ObjectExpert::IsForeignClass(BoardBaseClass), TRUE);
  EXPECT_EQ(ObjectExpert::IsForeignClass(BoardClass_0C531F88), TRUE);
  EXPECT_EQ(ObjectExpert::IsForeignClass(SyncSettingsClass), TRUE);
  // One byte off is another class.
  GUID nearly = MotionClass_E4FB42BC;
  // Flips the lowest bit of the last byte, so a comparison that stopped short of the full 16 bytes
  // would still take this for a motion class.
  nearly.Data4[7] ^= 1;
  EXPECT_EQ(ObjectExpert::IsForeignClass(nearly), TRUE);
}

}  // namespace
}  // namespace vestoq
