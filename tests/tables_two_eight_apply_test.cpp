// The version-5 tables of the two- and eight-element classes applied to motion
// objects in the stand-in store: what every row leaves there, and a fault
// sweep over the eight-element table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "sim/host/host.h"
#include "sim/host/plugin_schema.h"
#include "store/cquv_exception.h"
#include "store/schema_ids.h"
#include "tables/table_engine.h"
#include "tables/version5_tables.h"
#include "tests/store_test_support.h"

namespace vestoq {
namespace {

using testing::Hr;
using testing::Narrow;
using testing::StoreTest;

std::string Hex(uint32_t value) { return Hr(static_cast<HRESULT>(value)); }

constexpr const char* kSetFromText = "quvutils::quvSetAttributeValueFromString";

struct ClassCase {
  const char* name;
  const GUID* motionClass;
  const tables::ClassTable* table;
  void (*apply)(IquvObject*);
  uint32_t elements;
};

const ClassCase kTwo = {"FE7FC4BB", &MotionClass_FE7FC4BB, &tables::Version5Table_FE7FC4BB,
                        &ApplyVersion5Defaults_FE7FC4BB, 2};
const ClassCase kEight = {"2CDE2B24", &MotionClass_2CDE2B24, &tables::Version5Table_2CDE2B24,
                          &ApplyVersion5Defaults_2CDE2B24, 8};

// The value a row's text stands for, as the store keeps it.
sim::Value ValueOfText(uint32_t leaf, const char* text) {
  switch (leaf >> 24) {
    case 0x58:
      return static_cast<uint32_t>(std::strtoul(text, nullptr, 10));
    case 0x68:
      return std::strtod(text, nullptr);
    case 0xE2:
      return sim::ArrayValue{text};
    default:
      return sim::Value{};
  }
}

// The object a row writes, found by the store's own records.
GUID TargetOf(sim::Host& host, const GUID& motion, const tables::RowGenerator& row) {
  if (row.role() == tables::Role::RootBlock) return motion;
  const GUID settings = host.Reference(motion, row.records()[0].attributeId);
  const std::vector<GUID> elements = host.References(settings, AttrElements);
  return row.element() < elements.size() ? elements[row.element()] : GUID{};
}

// The rows' own writes: the rescale's three leaves per element, which no row
// writes, are left out.
size_t RowWrites(const sim::Host& host) {
  size_t writes = 0;
  for (const sim::Call& call : host.Log()) {
    if (call.Name() != kSetFromText) continue;
    if (call.attribute >= 0x68C000D5 && call.attribute <= 0x68C000D7) continue;
    ++writes;
  }
  return writes;
}

class TwoEightTableApply : public StoreTest {
 public:
  // A committed motion object of the class, with its settings objects, and
  // the values the rescale works from.
  GUID MakeMotion(const ClassCase& c) {
    const GUID motion = host().Create(*c.motionClass);
    const GUID block31 = host().Reference(motion, AttrSettingsRef13);
    host().Set(host().References(block31, AttrElements)[0], AttrElementValue10, 3.0);
    const GUID block81 = host().Reference(motion, AttrSettingsRef14);
    for (const GUID& element : host().References(block81, AttrElements)) {
      host().Set(element, AttrElementValueD4, 400.0);
      host().Set(element, 0x68C000D7, 7.0);
    }
    return motion;
  }
};

// Every row's leaf holds the row's text afterwards, on the object the row
// names; the name row names the FindReferenceSettings object; the
// SynchronizationSettings rows land on the new object of the preamble; the
// rescale's results are still in place; and every row was one write.
TEST_F(TwoEightTableApply, EveryRowLeavesItsValue) {
  for (const ClassCase* c : {&kTwo, &kEight}) {
    SCOPED_TRACE(c->name);
    Reset();
    const GUID motion = MakeMotion(*c);
    const GUID oldSync = host().Reference(motion, AttrSettingsRef1C);

    c->apply(host().Object(motion));

    const GUID sync = host().Reference(motion, AttrSettingsRef1C);
    EXPECT_FALSE(sync == oldSync);
    EXPECT_TRUE(host().ClassOf(sync) == SyncSettingsClass);
    EXPECT_EQ(Narrow(host().String(host().Reference(motion, AttrSettingsRef16), AttrName)),
              "Find Reference Settings");
    EXPECT_EQ(RowWrites(host()), tables::RowCount(*c->table));

    tables::RowGenerator row(*c->table);
    ASSERT_TRUE(row.Next());  // the name row, checked above
    size_t checked = 0;
    while (row.Next()) {
      const GUID target = TargetOf(host(), motion, row);
      SCOPED_TRACE("element " + std::to_string(row.element()) + " leaf " + Hex(row.leafId()));
      ASSERT_FALSE(target == GUID{});
      EXPECT_TRUE(host().Get(target, row.leafId()) == ValueOfText(row.leafId(), row.valueText()))
          << "text " << row.valueText();
      ++checked;
    }
    EXPECT_EQ(checked + 1, tables::RowCount(*c->table));

    // Not written by any row: the rescale's results (400 * 4 * 0.0625 + 0.5,
    // the fraction dropped) and its 0, 2500 and 10.
    const GUID block81 = host().Reference(motion, AttrSettingsRef14);
    for (const GUID& element : host().References(block81, AttrElements)) {
      EXPECT_EQ(host().F64(element, AttrElementValueD4), 100.0);
      EXPECT_EQ(host().F64(element, 0x68C000D5), 0.0);
      EXPECT_EQ(host().F64(element, 0x68C000D6), 2500.0);
      EXPECT_EQ(host().F64(element, 0x68C000D7), 10.0);
    }
    const GUID block31 = host().Reference(motion, AttrSettingsRef13);
    EXPECT_EQ(host().F64(host().References(block31, AttrElements)[0], AttrElementValue10), 3.0);
    ExpectClean(c->name);
  }
}

// A settings object with fewer elements than the class has: the rows of the
// missing elements set nothing, and every other row is still made.
TEST_F(TwoEightTableApply, MissingElementsLoseOnlyTheirOwnRows) {
  const GUID motion = MakeMotion(kEight);
  const GUID frs = host().Reference(motion, AttrSettingsRef16);
  std::vector<GUID> elements = host().References(frs, AttrElements);
  elements.resize(5);
  host().Set(frs, AttrElements, elements);

  ApplyVersion5Defaults_2CDE2B24(host().Object(motion));

  // Elements 5 to 7 of FindReferenceSettings: 3 x 224 rows that reach no leaf.
  EXPECT_EQ(RowWrites(host()), tables::RowCount(tables::Version5Table_2CDE2B24) - 3 * 224);
  EXPECT_EQ(host().U32(elements[4], 0x58C00193), 1u);
  EXPECT_EQ(
      host().U32(host().References(host().Reference(motion, AttrSettingsRef1A), AttrElements)[0], 0x58C0001C),
      0u);
}

// Both classes hand AddSynchronizationSettings a variant other than 6: an old
// "Synchronization Settings" object that ends a list of exactly ten children
// is dropped and removed, and the new object takes its place at the end.
TEST_F(TwoEightTableApply, OldSynchronizationSettingsAtTheTenthChildIsReplaced) {
  for (const ClassCase* c : {&kTwo, &kEight}) {
    SCOPED_TRACE(c->name);
    Reset();
    const GUID motion = MakeMotion(*c);
    std::vector<GUID> children;
    for (uint32_t ref = AttrSettingsRef13; ref <= AttrSettingsRef1B; ++ref)
      children.push_back(host().Reference(motion, ref));
    const GUID oldSync = host().Reference(motion, AttrSettingsRef1C);
    children.push_back(oldSync);
    ASSERT_EQ(children.size(), 10u);
    host().Set(motion, AttrChildren, children);

    c->apply(host().Object(motion));

    EXPECT_TRUE(host().IsRemoved(oldSync));
    const std::vector<GUID> after = host().References(motion, AttrChildren);
    ASSERT_EQ(after.size(), 10u);
    EXPECT_TRUE(std::equal(children.begin(), children.begin() + 9, after.begin()));
    EXPECT_TRUE(after[9] == host().Reference(motion, AttrSettingsRef1C));
    EXPECT_EQ(RowWrites(host()), tables::RowCount(*c->table));
  }
}

// A CquvException raised by AddSynchronizationSettings leaves the table at
// once, for either class: no row and no rescale follow it.
TEST_F(TwoEightTableApply, PreambleExceptionReachesTheCaller) {
  for (const ClassCase* c : {&kTwo, &kEight}) {
    SCOPED_TRACE(c->name);
    Reset();
    const GUID motion = MakeMotion(*c);
    host().Inject(sim::Fault::On("IquvObject::SetReference").Hr(E_OUTOFMEMORY));
    bool raised = false;
    try {
      c->apply(host().Object(motion));
    } catch (const CquvException& e) {
      raised = true;
      EXPECT_STREQ(e.what(), "IquvObject::SetReference");
      EXPECT_EQ(Hr(e.hr), Hr(E_OUTOFMEMORY));
    }
    EXPECT_TRUE(raised);
    EXPECT_EQ(RowWrites(host()), 0u);
    EXPECT_EQ(host().CountCalls("IquvObject::GetF64"), 0u);
    ExpectClean(c->name);
  }
}

// Fault sweeps over the eight-element table. A full sweep fails each of its
// 8,600 host calls in turn, which takes far too long here; the rows all go
// through the same walk, so the sweeps fail every call up to the first root
// row (AddSynchronizationSettings, the name row, RescaleElementValues) and, in
// the rows, every call of the rows at the ends of each section and element
// and a stride of calls between them.
class TwoEightTableFaults : public TwoEightTableApply {
 public:
  static constexpr size_t kRows = 2887;

  // Runs the table with host call n (counted from the table's first call)
  // failed; with `writing` the failing call writes its out-parameters first.
  // Nothing may leak either way.
  bool RunFailing(uint64_t n, bool writing = false) {
    SCOPED_TRACE(testing::SweepPoint(n, writing));
    Reset();
    motion_ = MakeMotion(kEight);
    host().Inject(sim::Fault::Nth(n).Writing(writing));
    bool raised = false;
    try {
      ApplyVersion5Defaults_2CDE2B24(host().Object(motion_));
    } catch (const CquvException& e) {
      raised = true;
      EXPECT_LT(e.hr, 0) << Hr(e.hr);
    }
    EXPECT_TRUE(host().FaultFired());
    ExpectClean();
    return raised;
  }

  // The number of the first root row's call, from a run without faults.
  uint64_t FirstRowCall() {
    Reset();
    motion_ = MakeMotion(kEight);
    ApplyVersion5Defaults_2CDE2B24(host().Object(motion_));
    const std::vector<sim::Call>& log = host().Log();
    for (size_t i = 0; i < log.size(); ++i)
      if (log[i].Name() == kSetFromText && log[i].attribute == 0x58C0001E) return i + 1;
    ADD_FAILURE() << "no root row";
    return 0;
  }

  GUID motion_{};
};

TEST_F(TwoEightTableFaults, EveryCallOfThePreamble) {
  ASSERT_EQ(kRows, tables::RowCount(tables::Version5Table_2CDE2B24));
  const uint64_t firstRow = FirstRowCall();
  ASSERT_GT(firstRow, 1u);
  uint64_t raised = 0;
  for (uint64_t n = 1; n < firstRow; ++n) {
    // The failing call leaves its out-parameters alone, then writes them first.
    for (const bool writing : {false, true}) {
      const bool raisedHere = RunFailing(n, writing);
      if (raisedHere) {
        // Raised by AddSynchronizationSettings: no row was made.
        EXPECT_EQ(RowWrites(host()), 0u);
      } else {
        // At most the name row is lost.
        const size_t writes = RowWrites(host());
        EXPECT_TRUE(writes == kRows || writes == kRows - 1) << writes;
      }
      if (!writing && raisedHere) ++raised;
      if (HasFatalFailure()) return;
    }
  }
  testing::PrintSweep(firstRow - 1, true);
  EXPECT_GT(raised, 0u);
  EXPECT_LT(raised, firstRow - 1);  // failures that return quietly let the rows run
}

TEST_F(TwoEightTableFaults, CallsOfTheRows) {
  const uint64_t firstRow = FirstRowCall();
  ASSERT_GT(firstRow, 1u);
  // Rows are numbered from 1 at the name row; the root rows (2 to 70) make one
  // call each, every other row three.
  auto firstCallOf = [&](uint32_t row) -> uint64_t {
    return row <= 70 ? firstRow + (row - 2) : firstRow + 69 + 3 * uint64_t{row - 71};
  };
  auto callsOf = [](uint32_t row) -> uint32_t { return row <= 70 ? 1 : 3; };
  const uint32_t ends[] = {2,    3,    69,   70,   71,   72,   102,  287,  318,  319,
                           400,  885,  966,  967,  1103, 1104, 1190, 1191, 2535, 2672,
                           2758, 2759, 2760, 2863, 2878, 2879, 2880, 2886, 2887};
  std::vector<uint32_t> sample(std::begin(ends), std::end(ends));
  for (uint32_t row = 71; row < kRows; row += 97) sample.push_back(row);

  for (uint32_t row : sample) {
    for (uint32_t k = 0; k < callsOf(row); ++k) {
      const uint64_t n = firstCallOf(row) + k;
      SCOPED_TRACE("row " + std::to_string(row) + ", failing call " + std::to_string(n));
      EXPECT_FALSE(RunFailing(n));
      // The failed call belongs to the row: its walk or its write.
      const sim::Call& failed = host().Log()[n - 1];
      EXPECT_TRUE(failed.faulted) << failed.ToString();
      EXPECT_EQ(RowWrites(host()), k + 1 == callsOf(row) ? kRows : kRows - 1);

      // Every other row left its value.
      tables::RowGenerator rows(tables::Version5Table_2CDE2B24);
      ASSERT_TRUE(rows.Next());
      for (uint32_t number = 2; rows.Next(); ++number) {
        if (number == row) {
          const GUID target = TargetOf(host(), motion_, rows);
          if (!(host().Get(target, rows.leafId()) == ValueOfText(rows.leafId(), rows.valueText()))) continue;
          // The failed row's leaf may hold its text by chance, when the text is
          // the attribute's unset value.
          EXPECT_TRUE(host().Get(target, rows.leafId()) ==
                      sim::DefaultValueOf(sim::AttrTypeOf(rows.leafId())));
          continue;
        }
        const GUID target = TargetOf(host(), motion_, rows);
        ASSERT_TRUE(host().Get(target, rows.leafId()) == ValueOfText(rows.leafId(), rows.valueText()))
            << "row " << number << " leaf " << Hex(rows.leafId());
      }
      if (HasFatalFailure()) return;
    }
  }
}

}  // namespace
}  // namespace vestoq
