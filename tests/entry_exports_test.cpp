// The four exports over the simulated system: the component records with
// every failure of the COM allocator and of the text conversion, and the
// factories with the real experts.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "entry/exports.h"
#include "experts/object_expert.h"
#include "experts/resource_expert.h"
#include "sim/system/system.h"

namespace {

using vestoq::ExpertComponentInfo;

// The cast to unsigned keeps the bits of the signed HRESULT, so E_FAIL prints as 0x80004005; those
// ten characters and the terminator fit in the 16-byte buffer.
std::string Hex(HRESULT hr) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(hr));
  return text;
}
// Comparing the texts makes a failed expectation print both codes in hex instead of as negative
// decimals. The ASSERT form also leaves the test, which matters where the next lines dereference
// what the call returned.
#define EXPECT_HR(expected, actual) EXPECT_EQ(Hex(expected), Hex(actual))
#define ASSERT_HR(expected, actual) ASSERT_EQ(Hex(expected), Hex(actual))

// Turns a wide string into one that can be printed and compared. NULL becomes "(null)", which
// keeps it apart from an empty string, and a character above 0x7F becomes '?', so it cannot pass
// for an ASCII one. Reading stops at the first zero, so the result says nothing about the length
// stored with the BSTR.
std::string Narrow(BSTR text) {
  if (text == nullptr) return "(null)";
  std::string out;
  for (const OLECHAR* c = text; *c != 0; ++c) out += *c < 0x80 ? static_cast<char>(*c) : '?';
  return out;
}

// WINAPI is part of the pointer type: on 32-bit Windows a call through the wrong convention would
// unbalance the stack.
typedef HRESULT(WINAPI* ComponentsFn)(ExpertComponentInfo**, uint32_t*);

// One row for each kind of record. Besides its value, bindingText tells the tests which layout to
// expect: they pass bindingText != nullptr as the binding flag to FreeRecord and UnsetBytes.
struct KindCase {
  const char* name;
  ComponentsFn fn;
  uint32_t kind;
  const char* displayName;
  CLSID clsid;
  const char* bindingText;  // NULL for the object expert: u32 1 at 44 and 48
};

const KindCase kKinds[] = {
    {"resource", quvGetResourceExpertsAsComponents, 5, "Plovik Varnex Resource Expert",
     vestoq::CLSID_ResourceExpert, "367008C3-DF39-11d2-84B4-006097054BB9,Zendrat"},
    {"object", quvGetObjectExpertsAsComponents, 4, "Plovik Varnex Object Expert", vestoq::CLSID_ObjectExpert,
     nullptr},
};

// Frees a record the way the host does.
void FreeRecord(ExpertComponentInfo* record, bool binding) {
  // Tests can pass on whatever pointer they got; the strings go before the record because their
  // pointers are read out of it.
  if (record == nullptr) return;
  plat::SysFreeString(record->displayName);
  if (binding) plat::SysFreeString(record->bindingText);
  plat::CoTaskMemFree(record);
}

// Bytes of the record that no field of its kind covers.
std::vector<size_t> UnsetBytes(const ExpertComponentInfo& r, bool binding) {
  // One flag for each byte of the whole record, padding included, so stray data between fields is
  // noticed as well.
  std::vector<bool> covered(sizeof r, false);
  // Marks a field by its distance from the start of r. The field has to lie inside r itself; the
  // address of a copy would give an offset outside the flags.
  auto cover = [&](const void* field, size_t size) {
    const size_t at = static_cast<const char*>(field) - reinterpret_cast<const char*>(&r);
    for (size_t i = 0; i < size; ++i) covered[at + i] = true;
  };
  cover(&r.kind, sizeof r.kind);
  cover(&r.displayName, sizeof r.displayName);
  cover(&r.clsid, sizeof r.clsid);
  if (binding) {
    cover(&r.bindingText, sizeof r.bindingText);
  } else {
    cover(&r.objectValue1, sizeof r.objectValue1);
    cover(&r.objectValue2, sizeof r.objectValue2);
  }
  // Offsets are collected instead of a yes or no, so a failed comparison with the empty vector
  // prints which bytes were set.
  std::vector<size_t> nonzero;
  const auto* bytes = reinterpret_cast<const unsigned char*>(&r);
  for (size_t i = 0; i < sizeof r; ++i) {
    if (!covered[i] && bytes[i] != 0) nonzero.push_back(i);
  }
  return nonzero;
}

// Each test starts from a reset system and must end with nothing outstanding, so a test has to
// free the records it was given, even when it checks something else.
class ComponentExports : public ::testing::Test {
 protected:
  void SetUp() override { sim::Reset(); }
  void TearDown() override { EXPECT_EQ(sim::LeakReport(), ""); }
};

TEST_F(ComponentExports, RecordHoldsItsKindsFieldsAndZeroEverywhereElse) {
  for (const KindCase& c : kKinds) {
    SCOPED_TRACE(c.name);
    ExpertComponentInfo* records = nullptr;
    // Starts at a value other than the expected 1, so the check below proves that the call wrote
    // the count.
    uint32_t count = 7;
    ASSERT_HR(S_OK, c.fn(&records, &count));
    ASSERT_EQ(count, 1u);
    ASSERT_NE(records, nullptr);
    // The caller releases the record with CoTaskMemFree, so it must come from the task allocator
    // and not from new or malloc.
    EXPECT_TRUE(sim::com::IsTaskBlock(records));
    const ExpertComponentInfo& r = records[0];
    EXPECT_EQ(r.kind, c.kind);
    EXPECT_TRUE(sim::com::IsString(r.displayName));
    EXPECT_EQ(Narrow(r.displayName), c.displayName);
    // This reads the length stored with the BSTR. A string whose length counted its terminator
    // would pass the comparison above, which stops at the zero, and fail here.
    EXPECT_EQ(plat::SysStringLen(r.displayName), std::strlen(c.displayName));
    EXPECT_TRUE(r.clsid == c.clsid);
    if (c.bindingText != nullptr) {
      EXPECT_TRUE(sim::com::IsString(r.bindingText));
      EXPECT_EQ(Narrow(r.bindingText), c.bindingText);
    } else {
      EXPECT_EQ(r.objectValue1, 1u);
      EXPECT_EQ(r.objectValue2, 1u);
    }
    EXPECT_EQ(UnsetBytes(r, c.bindingText != nullptr), std::vector<size_t>{});
    FreeRecord(records, c.bindingText != nullptr);
  }
}

TEST_F(ComponentExports, TextsAreConvertedWholeThroughTheAnsiCodePage) {
  ExpertComponentInfo* records = nullptr;
  uint32_t count = 0;
  ASSERT_HR(S_OK, quvGetResourceExpertsAsComponents(&records, &count));
  const auto& calls = sim::text::Conversions();
  // The loop below indexes a two-entry array by the number of recorded calls, so any other number
  // has to end the test here.
  ASSERT_EQ(calls.size(), 2u);
  const int lengths[] = {29, 44};  // display name, binding text
  for (size_t i = 0; i < calls.size(); ++i) {
    EXPECT_EQ(calls[i].codePage, static_cast<UINT>(CP_ACP));
    EXPECT_EQ(calls[i].flags, 0u);
    // A count of -1 asks for conversion up to and including the terminator. That is why the wide
    // counts are one above the text lengths: 29 + 1 = 30 for the name and 44 + 1 = 45 for the
    // binding text.
    EXPECT_EQ(calls[i].multiByteCount, -1);
    EXPECT_EQ(calls[i].wideCount, lengths[i] + 1);
    EXPECT_EQ(calls[i].result, lengths[i] + 1);
  }
  FreeRecord(records, true);
}

TEST_F(ComponentExports, TwoCallsGiveTwoRecordsWithTheirOwnStrings) {
  for (const KindCase& c : kKinds) {
    SCOPED_TRACE(c.name);
    ExpertComponentInfo* first = nullptr;
    ExpertComponentInfo* second = nullptr;
    uint32_t count = 0;
    ASSERT_HR(S_OK, c.fn(&first, &count));
    ASSERT_HR(S_OK, c.fn(&second, &count));
    // The first record is still allocated while the second is made, so differing addresses show
    // separate blocks and not one block used again.
    EXPECT_NE(first, second);
    EXPECT_NE(first->displayName, second->displayName);
    if (c.bindingText != nullptr) {
      EXPECT_NE(first->bindingText, second->bindingText);
    }
    FreeRecord(first, c.bindingText != nullptr);
    FreeRecord(second, c.bindingText != nullptr);
  }
}

TEST_F(ComponentExports, NullRecordsOrCountIsEPointerAndNothingIsWrittenOrAllocated) {
  for (const KindCase& c : kKinds) {
    SCOPED_TRACE(c.name);
    // A local record serves as a recognisable address: if the call cleared or replaced the
    // pointer, it would no longer equal &kept.
    ExpertComponentInfo kept{};
    ExpertComponentInfo* records = &kept;
    uint32_t count = 0xA5A5A5A5;
    EXPECT_HR(E_POINTER, c.fn(&records, nullptr));
    EXPECT_EQ(records, &kept);
    EXPECT_HR(E_POINTER, c.fn(nullptr, &count));
    EXPECT_EQ(count, 0xA5A5A5A5u);
    EXPECT_HR(E_POINTER, c.fn(nullptr, nullptr));
  }
  // The count runs over both kinds and all three calls for each, so the argument check has to come
  // before the first allocation.
  EXPECT_EQ(sim::com::TaskAllocFaults().Calls(), 0u);
}

TEST_F(ComponentExports, RecordAllocationFailureIsOutOfMemoryWithNothingHandedOut) {
  for (const KindCase& c : kKinds) {
    SCOPED_TRACE(c.name);
    // The plan is armed inside the loop, since each kind makes its own record allocation.
    sim::com::TaskAllocFaults().FailCall(1);
    ExpertComponentInfo kept{};
    ExpertComponentInfo* records = &kept;
    uint32_t count = 9;
    EXPECT_HR(E_OUTOFMEMORY, c.fn(&records, &count));
    // Unlike the E_POINTER case, both outputs are overwritten here: the old pointer becomes NULL
    // and the count 9 becomes 0, so a caller cannot take stale values for a result.
    EXPECT_EQ(records, nullptr);
    EXPECT_EQ(count, 0u);
  }
  EXPECT_EQ(sim::com::OutstandingStrings(), 0u);
}

// A string that cannot be had leaves its field NULL; the record still comes
// back with the rest in place. Failing each string in turn, then all of them.
TEST_F(ComponentExports, StringFailuresLeaveTheirFieldNullAndTheRecordStands) {
  for (const KindCase& c : kKinds) {
    const bool binding = c.bindingText != nullptr;
    const int strings = binding ? 2 : 1;
    // The round after the last string fails them all. For the resource kind the rounds are 1 name,
    // 2 binding text, 3 both; for the object kind they are 1 name, 2 all, which is the name again.
    for (int failed = 1; failed <= strings + 1; ++failed) {
      SCOPED_TRACE(std::string(c.name) + " failing string " + std::to_string(failed));
      // SetUp runs once for the whole loop, so each round clears the previous failure plan itself.
      sim::Reset();
      if (failed <= strings) {
        sim::com::StringAllocFaults().FailCall(static_cast<uint32_t>(failed));
      } else {
        sim::com::StringAllocFaults().FailAlways();
      }
      ExpertComponentInfo* records = nullptr;
      uint32_t count = 0;
      ASSERT_HR(S_OK, c.fn(&records, &count));
      ASSERT_EQ(count, 1u);
      EXPECT_EQ(records->kind, c.kind);
      EXPECT_TRUE(records->clsid == c.clsid);
      // The name is the first string allocated, so it is missing in round 1 and in the round that
      // fails everything, but present when just the second string fails.
      const bool nameFails = failed == 1 || failed > strings;
      EXPECT_EQ(records->displayName == nullptr, nameFails);
      if (binding) {
        // Rounds 2 and 3 cost the binding text; in round 1 it must still be made although the name
        // before it failed.
        EXPECT_EQ(records->bindingText == nullptr, failed >= 2);
      } else {
        EXPECT_EQ(records->objectValue1, 1u);
      }
      EXPECT_EQ(UnsetBytes(*records, binding), std::vector<size_t>{});
      FreeRecord(records, binding);
      // Checking inside the loop ties a leak to the kind and string named in the trace.
      EXPECT_EQ(sim::LeakReport(), "");
    }
  }
}

// The conversion writes into a cleared buffer: a conversion that fails gives
// an empty string, and a length answered too short gives a terminated prefix,
// never a read past the buffer.
TEST_F(ComponentExports, FailedConversionStepsStillGiveTerminatedStrings) {
  struct Fault {
    const char* name;
    // A pointer to the accessor function lets one loop body arm either plan, after the reset.
    sim::FailPlan& (*plan)();
  };
  const Fault faults[] = {{"MultiByteToWideChar", sim::text::MultiByteToWideCharFaults},
                          {"lstrlenA", sim::text::LstrlenFaults}};
  for (const Fault& fault : faults) {
    SCOPED_TRACE(fault.name);
    sim::Reset();
    fault.plan().FailAlways();
    ExpertComponentInfo* records = nullptr;
    uint32_t count = 0;
    ASSERT_HR(S_OK, quvGetResourceExpertsAsComponents(&records, &count));
    const std::string name = Narrow(records->displayName);
    const std::string binding = Narrow(records->bindingText);
    EXPECT_LT(name.size(), 29u);
    // Accepts any prefix, the empty one included. A NULL name would be narrowed to "(null)" and
    // fail here, so the field must hold a string even when the conversion failed.
    EXPECT_EQ(std::string("Plovik Varnex Resource Expert").compare(0, name.size(), name), 0) << name;
    EXPECT_LT(binding.size(), 44u);
    FreeRecord(records, true);
  }
}

class FactoryExports : public ::testing::Test {
 protected:
  void SetUp() override { sim::Reset(); }
  void TearDown() override { EXPECT_EQ(sim::LeakReport(), ""); }
};

// An address that is compared but not dereferenced. Being neither NULL nor a real object, it shows
// whether a factory wrote to its output at all.
void* const kUntouched = reinterpret_cast<void*>(static_cast<uintptr_t>(0x5A5A5A5A));

TEST_F(FactoryExports, EachFactoryAcceptsOnlyItsOwnClassId) {
  const CLSID foreign = {0x01234567, 0x89AB, 0xCDEF, {1, 2, 3, 4, 5, 6, 7, 8}};
  struct Case {
    const char* name;
    HRESULT(WINAPI* create)(CLSID, void**);
    // The first refused id belongs to the other factory, which would expose two swapped exports;
    // the second belongs to neither.
    CLSID refused[2];
  };
  const Case cases[] = {
      {"object", quvCreateObjectExpert, {vestoq::CLSID_ResourceExpert, foreign}},
      {"resource", quvCreateResourceExpert, {vestoq::CLSID_ObjectExpert, foreign}},
  };
  for (const Case& c : cases) {
    for (const CLSID& id : c.refused) {
      SCOPED_TRACE(c.name);
      void* out = kUntouched;
      EXPECT_HR(E_FAIL, c.create(id, &out));
      EXPECT_EQ(out, kUntouched);
    }
  }
}

TEST_F(FactoryExports, ObjectExpertComesWithOneReferenceOnItsInterface) {
  void* out = kUntouched;
  ASSERT_HR(S_OK, quvCreateObjectExpert(vestoq::CLSID_ObjectExpert, &out));
  auto* expert = static_cast<IquvObjectExpert*>(out);
  ASSERT_NE(expert, nullptr);
  void* again = nullptr;
  // QueryInterface adds a reference of its own. The two releases below answering 1 and then 0
  // therefore prove that the factory handed over exactly one.
  ASSERT_HR(S_OK, expert->QueryInterface(IID_IquvObjectExpert, &again));
  EXPECT_EQ(again, out);
  EXPECT_EQ(expert->Release(), 1u);
  EXPECT_EQ(expert->Release(), 0u);  // destroyed: LeakSanitizer sees no leak
}

TEST_F(FactoryExports, ResourceExpertComesWithOneReferenceOnItsFirstTable) {
  void* out = kUntouched;
  ASSERT_HR(S_OK, quvCreateResourceExpert(vestoq::CLSID_ResourceExpert, &out));
  auto* expert = static_cast<IquvResourceExpert*>(out);
  ASSERT_NE(expert, nullptr);
  void* first = nullptr;
  ASSERT_HR(S_OK, expert->QueryInterface(IID_IquvResourceExpert, &first));
  // Equal pointers show that the factory returned the address of this very interface, which the
  // cast from void* above relies on, since such a cast adjusts nothing.
  EXPECT_EQ(first, out);
  EXPECT_EQ(expert->Release(), 1u);
  EXPECT_EQ(expert->Release(), 0u);
}

TEST_F(FactoryExports, NullOutIsEPointerAndTheNewExpertIsDestroyed) {
  // LeakSanitizer fails the test if either expert were left alive.
  EXPECT_HR(E_POINTER, quvCreateObjectExpert(vestoq::CLSID_ObjectExpert, nullptr));
  // The class id is the right one, so the call gets past the id check and the null output is what
  // makes it fail.
  EXPECT_HR(E_POINTER, quvCreateResourceExpert(vestoq::CLSID_ResourceExpert, nullptr));
}

}  // namespace
