// The board scan: slot gating, the present-flag cycle, refresh and
// replacement, board creation, names, and the scan's repairs of what a failed
// host call or an earlier scan left.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/discovery_support.h"

namespace vestoq {
namespace {

using namespace testing_support;

// Runs whole scans over a simulated driver and configuration store and compares the stored objects
// with the plugged slots. A scan clears the present flag of marked boards, visits the slots in
// order to refresh, replace or create board objects, and last removes the boards whose flag is
// still 0. Tests set up the slots and leftover objects, inject host faults where needed, call
// Discover or Rescan, and then inspect the store. Host, driver slots and scanner carry over
// between scans within a test, so repeated calls show what a later scan finds and repairs.
class BoardScanTest : public ScanTest {
 protected:
  // A board object as an earlier scan, or someone else, left it.
  GUID PutBoard(uint32_t slot, uint32_t type, uint32_t identity, int32_t mark, int32_t present) {
    // The type must have a board class because the result is dereferenced at once; code 3 has one,
    // code 10 does not.
    const GUID* boardClass = BoardClassForBoardType(type);
    const GUID board = host().Create(*boardClass);
    host().Set(board, AttrBoardSlot, slot);
    host().Set(board, AttrBoardType, type);
    host().Set(board, AttrBoardIdentity, identity);
    // Negative values are allowed and stored as their 32-bit pattern, so -1 would become
    // 0xFFFFFFFF.
    host().Set(board, AttrPluginMark, static_cast<uint32_t>(mark));
    host().Set(board, AttrBoardPresent, static_cast<uint32_t>(present));
    return board;
  }
};

// ---- Which slots the scan mirrors.

TEST_F(BoardScanTest, SlotGatingByExcludedAndStatusCodes) {
  struct Case {
    const char* what;
    int32_t excludedResult;
    // When false, the call leaves the caller's variable alone, which shows what value the scan
    // starts from.
    bool excludedWrites;
    uint32_t excluded;
    int32_t statusResult;
    uint32_t status;
    bool used;
  };
  // A slot is left out when the excluded value is exactly 1, whatever the call returned. The
  // status is stricter: the call's result and the value must both be 0 for the slot to be used.
  const Case cases[] = {
      {"plain used slot", 0, true, 0, 0, 0, true},
      {"excluded", 0, true, 1, 0, 0, false},
      {"excluded although its call failed", 5, true, 1, 0, 0, false},
      {"excluded call fails without writing", 5, false, 0, 0, 0, true},
      {"excluded value other than 1", 0, true, 2, 0, 0, true},
      {"excluded value all bits", 0, true, 0xFFFFFFFF, 0, 0, true},
      {"status call fails", 0, true, 0, 7, 0, false},
      {"status value not 0", 0, true, 0, 0, 3, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MakeHost();
    NewScanner();
    // A board object of the slot from an earlier scan: kept only when the slot is used.
    const GUID earlier = PutBoard(4, 3, 77, 1, 1);
    // Slot, identity and type equal those of the earlier object, so a used slot refreshes that
    // object instead of creating another.
    PlugBoard(4, 3, 77);
    FakeSlot& slot = Driver().slots[4];
    slot.excludedResult = c.excludedResult;
    slot.excludedWrites = c.excludedWrites;
    slot.excluded = c.excluded;
    slot.statusResult = c.statusResult;
    slot.status = c.status;

    // A slot that is left out is not a failure; the scan goes on to its removal step, which takes
    // the earlier object.
    EXPECT_TRUE(Discover());
    EXPECT_EQ(host().Exists(earlier), c.used);
    EXPECT_EQ(BoardObjectsInSlot(host(), 4).size(), c.used ? 1u : 0u);
    if (c.used) {
      EXPECT_EQ(host().U32(earlier, AttrBoardPresent), 1u);
    }
  }
}

// ---- The present-flag cycle over board objects whose boards are gone.

TEST_F(BoardScanTest, PresentFlagCycleOverMarkedAndUnmarkedBoards) {
  struct Case {
    int32_t mark;
    int32_t present;
    bool kept;
  };
  // Marked objects lose their flag and go; unmarked ones keep the flag they have.
  const Case cases[] = {{1, 1, false}, {1, 0, false}, {0, 1, true}, {0, 0, false}};
  std::vector<GUID> boards;
  std::vector<GUID> motions;
  uint32_t slot = 1;
  for (const Case& c : cases) {
    // Each board gets its own slot and identity, 11 to 14, so none can be mistaken for another.
    const GUID board = PutBoard(slot, 3, 10 + slot, c.mark, c.present);
    ++slot;
    const GUID motion = host().Create(MotionClass_E4FB42BC);
    host().Set(board, AttrMotionObject, motion);
    host().Set(board, AttrChildren, std::vector<GUID>{motion});
    host().Set(motion, AttrParents, std::vector<GUID>{board});
    boards.push_back(board);
    motions.push_back(motion);
  }

  ASSERT_TRUE(Discover());  // no slot is used
  for (size_t i = 0; i < boards.size(); ++i) {
    SCOPED_TRACE(i);
    // Removal looks at the present flag alone. The mark only decides whether the flag is cleared
    // first, so an unmarked board with flag 1 stays while an unmarked one with flag 0 goes.
    EXPECT_EQ(host().Exists(boards[i]), cases[i].kept);
    EXPECT_TRUE(host().Exists(motions[i]));  // motion objects always stay
    EXPECT_EQ(host().References(motions[i], AttrParents).empty(), !cases[i].kept);
  }
  EXPECT_EQ(host().U32(boards[2], AttrBoardPresent), 1u);
  EXPECT_EQ(Join(LinkProblems(host())), "");
}

TEST_F(BoardScanTest, ScanThatStopsEarlyRemovesNothing) {
  const GUID absent = PutBoard(9, 3, 1, 1, 1);
  PlugBoard(1, 3, 5);
  PlugBoard(2, 10, 6);  // no board class: the slot fails
  PlugBoard(3, 3, 7);

  EXPECT_FALSE(Discover());
  EXPECT_EQ(BoardObjectsInSlot(host(), 1).size(), 1u);  // done before the failure
  EXPECT_TRUE(BoardObjectsInSlot(host(), 3).empty());   // not visited
  // The removal step runs only after all slots were visited without failure; otherwise a board in
  // a slot not yet reached would be taken for a missing one.
  EXPECT_TRUE(host().Exists(absent));
  EXPECT_EQ(host().U32(absent, AttrBoardPresent), 0u);  // cleared
}

// A host that ends the board enumeration with a success that fetched no id:
// the walk ends there and the scan goes on. The first walk clears only the
// board it was given; the removal walk then takes only that board.
TEST_F(BoardScanTest, BoardWalkEndsAtASuccessWithoutAnId) {
  const GUID first = PutBoard(3, 3, 13, 1, 1);
  const GUID second = PutBoard(4, 3, 14, 1, 1);
  // The first call of Next hands out the first board, and the second reports success without an
  // id.
  host().Inject(sim::Fault::On("IquvEnumID::Next").Skip(1).Empty());

  ASSERT_TRUE(Discover());  // no slot is used
  EXPECT_FALSE(host().Exists(first));
  EXPECT_TRUE(host().Exists(second));
  // The flag was never cleared, because the walk ended before this board; that is what saves it
  // from the removal.
  EXPECT_EQ(host().U32(second, AttrBoardPresent), 1u);
  // No object was asked for after the empty answer: one for each walk's board.
  EXPECT_EQ(host().CountCalls("IquvConfiguration::GetObject"), 2u);
}

// ---- A new board object.

TEST_F(BoardScanTest, NewBoardObjectWithItsAttributesChildAndMotionObject) {
  PlugBoard(7, 25, 0x1234, "Plovik PCI-7");
  ASSERT_TRUE(Discover());

  const std::vector<GUID> boards = BoardObjectsInSlot(host(), 7);
  ASSERT_EQ(boards.size(), 1u);
  const GUID board = boards[0];
  EXPECT_EQ(host().ClassOf(board), BoardClass_0C531F88);
  EXPECT_EQ(host().U32(board, AttrBoardType), 25u);
  EXPECT_EQ(host().U32(board, AttrBoardIdentity), 0x1234u);
  EXPECT_EQ(host().U32(board, AttrCreatedByScan), 1u);
  EXPECT_EQ(host().U32(board, AttrPluginMark), 1u);
  EXPECT_EQ(host().U32(board, AttrBoardPresent), 1u);
  EXPECT_EQ(host().String(board, AttrName), u"Plovik PCI-7 (7)");
  EXPECT_FALSE(host().HasPending(board));

  const GUID child = host().Reference(board, AttrBoardChild);
  EXPECT_EQ(host().U32(child, AttrPluginMark), 1u);
  EXPECT_EQ(host().U32(child, AttrBoardChildInfo), 107u);

  const GUID motion = host().Reference(board, AttrMotionObject);
  ASSERT_TRUE(host().Exists(motion));
  EXPECT_EQ(host().ClassOf(motion), MotionClass_DC0987F5);
  EXPECT_EQ(host().U32(motion, AttrPluginMark), 1u);
  EXPECT_FALSE(host().HasPending(motion));

  const GUID sub = host().Reference(board, AttrBoardSubObject);
  // Only the number of occurrences is checked for each child, not the order in which the scan adds
  // them.
  const std::vector<GUID> boardChildren = host().References(board, AttrChildren);
  EXPECT_EQ(CountOf(boardChildren, child), 1u);
  EXPECT_EQ(CountOf(boardChildren, motion), 1u);
  EXPECT_EQ(CountOf(boardChildren, sub), 1u);
  for (const GUID& part :
       {host().Reference(sub, AttrSubObjectRef10), host().Reference(sub, AttrSubObjectRef11)}) {
    EXPECT_EQ(host().U32(part, AttrPluginMark), 1u);
    EXPECT_EQ(CountOf(host().References(sub, AttrChildren), part), 1u);
  }
  EXPECT_EQ(Join(LinkProblems(host())), "");
}

TEST_F(BoardScanTest, BoardTypeCodesWithoutBoardClassFailTheSlot) {
  std::vector<uint32_t> codes = {0, 1, 2, 6, 10, 14, 15, 16, 22, 23, 24, 26, 33, 38, 39, 40, 65, 0xFFFFFFFF};
  // Together with the codes above, the range from 42 to 60 gives 37 codes that must fail.
  for (uint32_t code = 42; code <= 60; ++code) codes.push_back(code);
  for (uint32_t code : codes) {
    SCOPED_TRACE(code);
    MakeHost();
    NewScanner();
    // A good board in slot 1 shows that the failure belongs to slot 2 and leaves earlier work in
    // place.
    PlugBoard(1, 3, 1);
    PlugBoard(2, code, 2);
    EXPECT_FALSE(Discover());
    EXPECT_EQ(BoardObjects(host()).size(), 1u);
    // A third creation would mean that the scan asked the store for an object before it knew the
    // class.
    EXPECT_EQ(host().CountCalls("IquvConfiguration::CreateObject"), 2u);  // slot 1's board and motion object
    EXPECT_EQ(host().CountCalls("IquvConfiguration::Revert"), 1u);
  }
}

TEST_F(BoardScanTest, CreationThatSucceedsWithoutAnObjectIsAFailure) {
  PlugBoard(1, 3, 1);
  // The call reports success but hands out no object, so a check of the result code alone would go
  // on with a null pointer.
  host().Inject(sim::Fault::On("IquvConfiguration::CreateObject").Empty());
  EXPECT_FALSE(Discover());
  EXPECT_TRUE(BoardObjects(host()).empty());

  // The motion object's creation: the board object stays, without one, until the next scan.
  MakeHost();
  NewScanner();
  PlugBoard(1, 3, 1);
  // The first creation, the board object, passes; the second, its motion object, comes back empty.
  host().Inject(sim::Fault::On("IquvConfiguration::CreateObject").Skip(1).Empty());
  EXPECT_FALSE(Discover());
  ASSERT_EQ(BoardObjects(host()).size(), 1u);
  const GUID board = BoardObjects(host())[0];
  EXPECT_EQ(host().Reference(board, AttrMotionObject), GUID{});
  EXPECT_TRUE(MotionObjects(host()).empty());

  // The fault hit one call and is spent. This scan finds the stored board by slot and identity and
  // supplies the missing motion object.
  EXPECT_TRUE(Discover());
  EXPECT_NE(host().Reference(board, AttrMotionObject), GUID{});
  EXPECT_EQ(MotionObjects(host()).size(), 1u);
}

// ---- Board names.

TEST_F(BoardScanTest, BoardNames) {
  struct Case {
    const char* what;
    uint32_t slot;
    std::string driverName;
    bool unterminated;
    int32_t nameResult;
    bool isVirtual;
    bool conversionFails;
    std::u16string expected;
  };
  const std::string long60(60, 'A');
  // A name holds at most 49 characters and the driver's text gives way to the suffix: " (12)"
  // takes 5 and leaves 44, " (5)" takes 4 and leaves 45. A virtual board has no suffix and may use
  // all 49.
  const Case cases[] = {
      {"suffix", 3, "Plovik PCI", false, 0, false, false, u"Plovik PCI (3)"},
      {"two-digit suffix", 12, "Plovik PCI", false, 0, false, false, u"Plovik PCI (12)"},
      {"virtual board", 12, "Plovik Sim", false, 0, true, false, u"Plovik Sim"},
      {"failed name call keeps the store's name", 12, "Ignored", false, 1, false, false, u"Board"},
      {"failed conversion keeps the store's name", 12, "Plovik", false, 0, false, true, u"Board"},
      {"empty name gets the suffix", 3, "", false, 0, false, false, u" (3)"},
      {"empty name of a virtual board is set", 3, "", false, 0, true, false, u""},
      {"ANSI text widened", 1, "\xC4xis", false, 0, false, false, u"\u00C4xis (1)"},
      {"driver cuts a long name to its buffer", 12, long60, false, 0, false, false,
       std::u16string(44, u'A') + u" (12)"},
      {"unterminated name of a virtual board", 5, "B", true, 0, true, false, std::u16string(49, u'B')},
      {"unterminated name with suffix", 5, "B", true, 0, false, false, std::u16string(45, u'B') + u" (5)"},
      {"unterminated name, slot 32", 32, "C", true, 0, false, false, std::u16string(44, u'C') + u" (32)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fresh();
    PlugBoard(c.slot, 3, 1, c.driverName);
    FakeSlot& slot = Driver().slots[c.slot];
    slot.nameUnterminated = c.unterminated;
    slot.nameResult = c.nameResult;
    slot.isVirtual = c.isVirtual;
    if (c.conversionFails) sim::text::MultiByteToWideCharFaults().FailAlways();

    // A name that cannot be read or converted does not fail the slot; the board is created and
    // keeps the name the store gave it.
    ASSERT_TRUE(Discover());
    const std::vector<GUID> boards = BoardObjectsInSlot(host(), c.slot);
    ASSERT_EQ(boards.size(), 1u);
    const std::u16string name = host().String(boards[0], AttrName);
    EXPECT_EQ(name, c.expected);
    EXPECT_LE(name.size(), 49u);
  }
}

// On a UTF-8 or double-byte ANSI code page a character may take several bytes: a cut keeps whole
// characters only, and UTF-8 is converted without a composition flag, which Windows refuses there.
TEST_F(BoardScanTest, BoardNamesOnMultiByteAnsiCodePages) {
  const auto repeat = [](const std::string& text, size_t times) {
    std::string out;
    for (size_t i = 0; i < times; ++i) out += text;
    return out;
  };
  const auto repeat16 = [](const std::u16string& text, size_t times) {
    std::u16string out;
    for (size_t i = 0; i < times; ++i) out += text;
    return out;
  };
  struct Case {
    const char* what;
    UINT codePage;
    uint32_t slot;
    std::string driverName;  // the driver cuts it to 49 bytes; repeated when unterminated
    bool unterminated;
    bool isVirtual;
    std::u16string expected;
  };
  // With the suffix " (3)", 45 bytes remain for the name. A two-byte character fits 22 times in 44
  // bytes, and the byte left over is dropped, not converted alone. Three-byte characters before "
  // (10)" have 44 bytes: 14 of them use 42, and with "xx" in front they fill the space exactly.
  // Without a suffix, four-byte characters fit 12 times into 49.
  const Case cases[] = {
      {"UTF-8 name", CP_UTF8, 3, "\xC3\x84rm", false, false, u"\u00C4rm (3)"},
      {"UTF-8 two-byte character cut by the suffix", CP_UTF8, 3, repeat("\xC3\xA9", 30), false, false,
       repeat16(u"\u00E9", 22) + u" (3)"},
      {"UTF-8 three-byte character cut by the suffix", CP_UTF8, 10, repeat("\xE2\x82\xAC", 20), false, false,
       repeat16(u"\u20AC", 14) + u" (10)"},
      {"UTF-8 character that ends at the cut", CP_UTF8, 10, "xx" + repeat("\xE2\x82\xAC", 20), false, false,
       u"xx" + repeat16(u"\u20AC", 14) + u" (10)"},
      {"UTF-8 unterminated name with suffix", CP_UTF8, 5, "\xC3\xA9", true, false,
       repeat16(u"\u00E9", 22) + u" (5)"},
      {"UTF-8 unterminated name of a virtual board", CP_UTF8, 5, "\xF0\x9F\x98\x80", true, true,
       repeat16(u"\U0001F600", 12)},
      {"double-byte name", 932, 3, "\x82\xA0\x82\xA2", false, false, u"\u4FA0\u4FA2 (3)"},
      {"double-byte character cut by the suffix", 932, 3, repeat("\x82\xA0", 30), false, false,
       repeat16(u"\u4FA0", 22) + u" (3)"},
      {"trail bytes with the value of lead bytes", 932, 3, "x" + repeat("\x81\x81", 30), false, false,
       u"x" + repeat16(u"\u4E81", 22) + u" (3)"},
      {"double-byte unterminated name of a virtual board", 932, 5, "\x82\xA0", true, true,
       repeat16(u"\u4FA0", 24)},
      {"half-width katakana are single bytes", 932, 5, "\xB1", true, true, repeat16(u"\uFF71", 49)},
      {"every byte is a character on 1252", 1252, 3, repeat("\xE0", 60), false, false,
       repeat16(u"\u00E0", 45) + u" (3)"},
      {"no UTF-8 rule on 1252", 1252, 5, "\xC3\xA9", true, true, repeat16(u"\u00C3\u00A9", 24) + u"\u00C3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fresh();
    sim::text::SetAnsiCodePage(c.codePage);
    PlugBoard(c.slot, 3, 1, c.driverName);
    FakeSlot& slot = Driver().slots[c.slot];
    slot.nameUnterminated = c.unterminated;
    slot.isVirtual = c.isVirtual;

    // The double-byte results follow the simulated conversion: the bytes 82 A0 come out as U+4FA0
    // here, where code page 932 on Windows gives U+3042.
    ASSERT_TRUE(Discover());
    const std::vector<GUID> boards = BoardObjectsInSlot(host(), c.slot);
    ASSERT_EQ(boards.size(), 1u);
    EXPECT_EQ(host().String(boards[0], AttrName), c.expected);
    ASSERT_EQ(sim::text::Conversions().size(), 1u);
    // The conversion is asked for with CP_ACP, yet its flags depend on which code page that stands
    // for, so the scan has to find out the active one first.
    EXPECT_EQ(sim::text::Conversions()[0].codePage, static_cast<UINT>(CP_ACP));
    EXPECT_EQ(sim::text::Conversions()[0].flags, c.codePage == CP_UTF8 ? 0u : DWORD{MB_PRECOMPOSED});
  }
}

TEST(ComposeBoardName, SuffixStaysWholeWithinFortyNineCharacters) {
  struct Case {
    size_t driverLength;
    uint32_t slot;
    size_t expectedDriverPart;
  };
  // 46 characters with " (1)" would make 50, so one is cut; 44 with " (10)" make exactly 49 and
  // stay whole.
  const Case cases[] = {{0, 1, 0},   {10, 1, 10},  {45, 1, 45}, {46, 1, 45},
                        {49, 9, 45}, {44, 10, 44}, {50, 32, 44}};
  for (const Case& c : cases) {
    char name[BoardNameBufferSize];
    std::memset(name, 'x', sizeof name);
    // A length that reaches the buffer size leaves the buffer filled without a terminator, as the
    // driver may return it.
    if (c.driverLength < BoardNameBufferSize) name[c.driverLength] = '\0';
    ComposeBoardName(name, c.slot, false);
    const std::string suffix = " (" + std::to_string(c.slot) + ")";
    // Building the string from the bare pointer relies on ComposeBoardName having terminated the
    // buffer, also when it arrived without a terminator.
    EXPECT_EQ(std::string(name), std::string(c.expectedDriverPart, 'x') + suffix) << c.driverLength;
  }
}

// ---- Refresh of a board object that an earlier scan made.

TEST_F(BoardScanTest, RefreshWithTheSameBoardType) {
  PlugBoard(2, 27, 0x55, "First name");
  ASSERT_TRUE(Discover());
  const GUID board = BoardObjectsInSlot(host(), 2).at(0);
  const GUID motion = host().Reference(board, AttrMotionObject);
  // The creations of the first scan must not count in the check below that the refresh creates
  // nothing.
  host().ClearLog();

  Driver().slots[2].name = "Second name";
  ASSERT_TRUE(Discover());
  EXPECT_EQ(BoardObjects(host()), std::vector<GUID>{board});
  EXPECT_EQ(host().Reference(board, AttrMotionObject), motion);
  // A refresh leaves the stored name alone, although the driver now reports another one.
  EXPECT_EQ(host().String(board, AttrName), u"First name (2)");
  EXPECT_EQ(host().U32(board, AttrBoardPresent), 1u);
  EXPECT_EQ(host().CountCalls("IquvConfiguration::CreateObject"), 0u);
  EXPECT_EQ(MotionObjects(host()).size(), 1u);
}

TEST_F(BoardScanTest, RefreshWithAnotherBoardTypeReplacesTheBoardAndKeepsItsMotionObject) {
  PlugBoard(2, 27, 0x55);
  ASSERT_TRUE(Discover());
  const GUID oldBoard = BoardObjectsInSlot(host(), 2).at(0);
  const GUID oldMotion = host().Reference(oldBoard, AttrMotionObject);
  const GUID oldChild = host().Reference(oldBoard, AttrBoardChild);
  const GUID oldSub = host().Reference(oldBoard, AttrBoardSubObject);
  const std::vector<GUID> oldSettings = host().References(oldMotion, AttrChildren);

  // Slot and identity still match, so the scan finds the old object, but the board class depends
  // on the type, so it has to be replaced.
  Driver().slots[2].type = 34;
  ASSERT_TRUE(Discover());
  EXPECT_FALSE(host().Exists(oldBoard));
  EXPECT_FALSE(host().Exists(oldChild));
  EXPECT_FALSE(host().Exists(oldSub));
  ASSERT_TRUE(host().Exists(oldMotion));
  EXPECT_TRUE(host().References(oldMotion, AttrParents).empty());
  // The motion object is detached from the board but keeps its own settings tree.
  EXPECT_EQ(host().References(oldMotion, AttrChildren), oldSettings);

  const std::vector<GUID> boards = BoardObjectsInSlot(host(), 2);
  ASSERT_EQ(boards.size(), 1u);
  EXPECT_EQ(host().ClassOf(boards[0]), BoardClass_AD3D4F35);
  const GUID newMotion = host().Reference(boards[0], AttrMotionObject);
  EXPECT_EQ(host().ClassOf(newMotion), MotionClass_2CDE2B24);
  EXPECT_EQ(Join(LinkProblems(host())), "");
}

// A replacement whose detach fails halfway: the commits of the new board
// object must not store the old board without its motion object reference
// while the motion object still hangs under it, or the old board's removal
// would take the motion object along.
TEST_F(BoardScanTest, FailedDetachInAReplacementKeepsTheMotionObject) {
  // The detach removes one entry on the board's side and then one on the motion object's side;
  // skipping 0 or 1 calls makes the first or the second of them fail.
  for (int half = 0; half < 2; ++half) {
    SCOPED_TRACE(half == 0 ? "board side fails" : "motion side fails");
    Fresh();
    PlugBoard(2, 25, 0x55);
    ASSERT_TRUE(Discover());
    const GUID oldMotion = MotionObjects(host()).at(0);
    Driver().slots[2].type = 28;
    host().Inject(sim::Fault::On("IquvObject::RemoveFromReferenceArray").Skip(half));
    // The result is left open on purpose: what counts is the state after the next scan, which runs
    // without faults.
    Discover();
    host().ClearFaults();
    ASSERT_TRUE(Discover());
    EXPECT_TRUE(host().Exists(oldMotion));
    ASSERT_EQ(BoardObjectsInSlot(host(), 2).size(), 1u);
    EXPECT_EQ(host().U32(BoardObjectsInSlot(host(), 2)[0], AttrBoardType), 28u);
    // A failed half may leave one stale link behind, so a single problem is tolerated here, but
    // not the loss of the motion object.
    EXPECT_LE(LinkProblems(host()).size(), 1u) << Join(LinkProblems(host()));
  }
}

TEST_F(BoardScanTest, RefreshMatchesIdentityAndSlotWhateverTheMark) {
  // Unmarked, same identity and slot: refreshed like any other.
  const GUID foreign = PutBoard(6, 3, 0x42, 0, 0);
  // A second object with the same pair: only the first found is refreshed.
  const GUID twin = PutBoard(6, 3, 0x42, 1, 1);
  PlugBoard(6, 3, 0x42);
  ASSERT_TRUE(Discover());
  // With mark 0 and flag 0 this object would be removed at the end, had the refresh not set its
  // flag.
  EXPECT_TRUE(host().Exists(foreign));
  EXPECT_EQ(host().U32(foreign, AttrBoardPresent), 1u);
  EXPECT_NE(host().Reference(foreign, AttrMotionObject), GUID{});  // given its motion object
  // The twin is marked, so its flag was cleared at the start; as it is not the one refreshed, the
  // removal step takes it.
  EXPECT_FALSE(host().Exists(twin));
  EXPECT_EQ(BoardObjects(host()).size(), 1u);
}

TEST_F(BoardScanTest, FailedIdentityCallGivesIdentityZero) {
  PlugBoard(3, 3, 0x99);
  Driver().slots[3].identityResult = 4;
  ASSERT_TRUE(Discover());
  const GUID board = BoardObjectsInSlot(host(), 3).at(0);
  // The failed call does not fail the slot, and 0 is stored instead of the 0x99 that the slot
  // holds.
  EXPECT_EQ(host().U32(board, AttrBoardIdentity), 0u);
  // The next scan finds it by identity 0 again.
  ASSERT_TRUE(Discover());
  EXPECT_EQ(BoardObjects(host()), std::vector<GUID>{board});
}

// ---- Older and newer driver.

// Discover reads the older driver library's version each time; a rescan keeps
// what the last Discover read. Until the first Discover the driver counts as
// the older one.
TEST_F(BoardScanTest, DiscoverProbesTheOlderDriverVersionAndARescanKeepsIt) {
  EXPECT_EQ(scanner_->rudvakMajor(), 0u);
  EXPECT_EQ(scanner_->rudvakMinor(), 0u);
  EXPECT_EQ(scanner_->rudvakBuild(), 0u);
  EXPECT_TRUE(scanner_->olderDriver());

  EXPECT_TRUE(Discover());
  EXPECT_EQ(scanner_->rudvakMajor(), 5u);  // no version to read: the newer driver
  EXPECT_EQ(scanner_->rudvakMinor(), 1u);
  // A failed read falls back to 5.1 but leaves the build as it was, which is still the initial 0
  // here.
  EXPECT_EQ(scanner_->rudvakBuild(), 0u);
  EXPECT_FALSE(scanner_->olderDriver());

  sim::version::SetFileVersion("Rudvak32.dll", 4, 0, 2, 7);
  EXPECT_TRUE(Discover());
  EXPECT_EQ(scanner_->rudvakMajor(), 4u);
  EXPECT_EQ(scanner_->rudvakMinor(), 0u);
  // The third number fills the high half and the fourth the low half: 2 and 7 give 0x00020007.
  EXPECT_EQ(scanner_->rudvakBuild(), 0x00020007u);
  EXPECT_TRUE(scanner_->olderDriver());

  sim::version::SetFileVersion("Rudvak32.dll", 6, 0, 0, 0);
  // Version 6 is already registered, so an unchanged number of calls and a major of 4 both show
  // that the rescan did not look.
  const size_t probes = sim::version::Calls().size();
  EXPECT_TRUE(Rescan());
  EXPECT_EQ(sim::version::Calls().size(), probes);
  EXPECT_EQ(scanner_->rudvakMajor(), 4u);

  sim::version::Remove("Rudvak32.dll");
  EXPECT_TRUE(Discover());
  EXPECT_EQ(scanner_->rudvakMajor(), 5u);
  EXPECT_EQ(scanner_->rudvakBuild(), 0x00020007u);  // kept when the version cannot be read
}

TEST_F(BoardScanTest, OlderDriverMakesNoMotionObjectsUntilANewerOneIsSeen) {
  SetRudvakVersion(4);
  PlugBoard(1, 3, 1);
  PlugBoard(2, 28, 2);
  ASSERT_TRUE(Discover());
  EXPECT_EQ(BoardObjects(host()).size(), 2u);
  EXPECT_TRUE(MotionObjects(host()).empty());
  EXPECT_EQ(scanner_->rudvakMajor(), 4u);

  SetRudvakVersion(6);
  // Neither board changed, so both are refreshed rather than created; the refresh supplies the
  // motion objects that the older driver had ruled out.
  ASSERT_TRUE(Discover());
  EXPECT_EQ(BoardObjects(host()).size(), 2u);
  for (const GUID& board : BoardObjects(host())) {
    const GUID motion = host().Reference(board, AttrMotionObject);
    ASSERT_TRUE(host().Exists(motion));
    EXPECT_EQ(CountOf(host().References(board, AttrChildren), motion), 1u);
  }
  EXPECT_EQ(Join(LinkProblems(host())), "");
}

// ---- Removal.

TEST_F(BoardScanTest, RemovedBoardKeepsItsMotionObjectAndAReturningBoardGetsANewOne) {
  PlugBoard(4, 36, 8);
  ASSERT_TRUE(Discover());
  const GUID board = BoardObjectsInSlot(host(), 4).at(0);
  const GUID motion = host().Reference(board, AttrMotionObject);
  const std::u16string motionName = host().String(motion, AttrName);
  const std::vector<GUID> settings = host().References(motion, AttrChildren);
  const GUID sub = host().Reference(board, AttrBoardSubObject);
  const GUID firstPart = host().Reference(sub, AttrSubObjectRef10);

  UnplugBoard(4);
  ASSERT_TRUE(Discover());
  EXPECT_FALSE(host().Exists(board));
  EXPECT_FALSE(host().Exists(sub));
  EXPECT_FALSE(host().Exists(firstPart));
  ASSERT_TRUE(host().Exists(motion));
  EXPECT_TRUE(host().References(motion, AttrParents).empty());
  EXPECT_EQ(host().References(motion, AttrChildren), settings);
  for (const GUID& s : settings) {
    EXPECT_TRUE(host().Exists(s));
  }
  EXPECT_EQ(host().String(motion, AttrName), motionName);

  // Slot, type and identity are the same as before, but the old board object is gone, so there is
  // nothing to match and a new one is created.
  PlugBoard(4, 36, 8);
  ASSERT_TRUE(Discover());
  const GUID newBoard = BoardObjectsInSlot(host(), 4).at(0);
  const GUID newMotion = host().Reference(newBoard, AttrMotionObject);
  // The motion object left behind is not taken up again, even though it came from the same board.
  EXPECT_NE(newMotion, motion);
  EXPECT_TRUE(host().Exists(motion));
  // Both motion objects now exist side by side, so the new one needs a name of its own.
  EXPECT_NE(host().String(newMotion, AttrName), host().String(motion, AttrName));
  EXPECT_EQ(Join(LinkProblems(host())), "");
}

// ---- What a failed host call or a changed configuration must not break.

// A revert inside the scan (a motion object that cannot be made in a refresh)
// drops the present flags set before it; boards confirmed in this scan stay.
TEST_F(BoardScanTest, RevertInsideTheScanDoesNotRemoveConfirmedBoards) {
  PlugBoard(2, 3, 20);
  PlugBoard(3, 3, 30);
  ASSERT_TRUE(Discover());
  const GUID second = BoardObjectsInSlot(host(), 2).at(0);
  const GUID third = BoardObjectsInSlot(host(), 3).at(0);
  host().Set(third, AttrMotionObject, GUID{});  // its motion object is remade in the refresh

  PlugBoard(1, 3, 10);  // new: its commits store the cleared flags of the others
  // The two creations let through are slot 1's board and motion object; the third is the motion
  // object remade for slot 3.
  host().Inject(sim::Fault::On("IquvConfiguration::CreateObject").Skip(2));  // the refresh's motion object
  ASSERT_TRUE(Discover());
  // The revert comes at slot 3, after slot 2 was confirmed. The cleared flags were already
  // committed with slot 1, so the store falls back to 0 for slot 2, and the scan must set the flag
  // again before the removal step.
  EXPECT_EQ(host().CountCalls("IquvConfiguration::Revert"), 1u);
  EXPECT_TRUE(host().Exists(second));
  EXPECT_TRUE(host().Exists(third));
  EXPECT_EQ(host().U32(second, AttrBoardPresent), 1u);
  EXPECT_EQ(host().U32(third, AttrBoardPresent), 1u);
  EXPECT_EQ(BoardObjects(host()).size(), 3u);

  host().ClearFaults();
  ASSERT_TRUE(Discover());
  EXPECT_NE(host().Reference(third, AttrMotionObject), GUID{});
  EXPECT_EQ(BoardObjects(host()).size(), 3u);
}

// A motion object remade for a board whose sub-objects are linked already
// links them once, and later scans still remove the board.
TEST_F(BoardScanTest, RemadeMotionObjectDoesNotLinkSubObjectsTwice) {
  MakeHost({true, sim::OptionalSubObject::TwoParts});
  PlugBoard(5, 31, 9);
  ASSERT_TRUE(Discover());
  const GUID board = BoardObjectsInSlot(host(), 5).at(0);
  const GUID firstMotion = host().Reference(board, AttrMotionObject);
  // Only the reference is cleared; the sub-objects stay in the board's child array, so linking
  // them again without a check would add second entries.
  host().Set(board, AttrMotionObject, GUID{});

  ASSERT_TRUE(Discover());
  const GUID secondMotion = host().Reference(board, AttrMotionObject);
  EXPECT_NE(secondMotion, firstMotion);
  EXPECT_EQ(Join(LinkProblems(host())), "");
  const GUID sub = host().Reference(board, AttrBoardSubObject);
  const GUID optional = host().Reference(board, AttrBoardOptionalSubObject);
  EXPECT_EQ(CountOf(host().References(board, AttrChildren), sub), 1u);
  EXPECT_EQ(CountOf(host().References(board, AttrChildren), optional), 1u);
  // The parent side is checked as well, since a repeated link could be added there alone.
  EXPECT_EQ(host().References(sub, AttrParents).size(), 1u);

  UnplugBoard(5);
  EXPECT_TRUE(Discover());
  EXPECT_FALSE(host().Exists(board));
  EXPECT_FALSE(host().Exists(sub));
  EXPECT_FALSE(host().Exists(optional));
  EXPECT_TRUE(Discover());
  EXPECT_EQ(Join(LinkProblems(host())), "");
}

TEST_F(BoardScanTest, BoardWithoutItsChildObjectIsStillWrittenAndCommitted) {
  PlugBoard(1, 3, 1);
  // The scan gets a success without a child object, though the store still holds the reference
  // that the test reads below.
  host().Inject(sim::Fault::On("IquvObject::GetReference").Attribute(AttrBoardChild).Empty());
  ASSERT_TRUE(Discover());
  const GUID board = BoardObjectsInSlot(host(), 1).at(0);
  const GUID child = host().Reference(board, AttrBoardChild);
  // The child is neither marked nor linked, and the board's remaining steps are carried out all
  // the same.
  EXPECT_EQ(host().U32(child, AttrPluginMark), 0u);
  EXPECT_EQ(CountOf(host().References(board, AttrChildren), child), 0u);
  EXPECT_NE(host().Reference(board, AttrMotionObject), GUID{});
  EXPECT_FALSE(host().HasPending(board));
  EXPECT_EQ(Join(LinkProblems(host())), "");
}

TEST_F(BoardScanTest, UnsetSubObjectReferencesEndTheirLinkersQuietly) {
  struct Case {
    const char* what;
    bool clearSub;
    bool clearFirstPart;
    bool clearSecondPart;
  };
  const Case cases[] = {{"no sub-object", true, false, false},
                        {"no first part", false, true, false},
                        {"no second part", false, false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MakeHost();
    NewScanner();
    // This board has no motion object yet, so the refresh makes one and then runs the sub-object
    // linkers that the test is after.
    const GUID board = PutBoard(2, 3, 4, 1, 1);
    // Looked up before the references are cleared, because the later checks need the id even when
    // the board no longer refers to it.
    const GUID sub = host().Reference(board, AttrBoardSubObject);
    if (c.clearSub) host().Set(board, AttrBoardSubObject, GUID{});
    if (c.clearFirstPart) host().Set(sub, AttrSubObjectRef10, GUID{});
    if (c.clearSecondPart) host().Set(sub, AttrSubObjectRef11, GUID{});
    PlugBoard(2, 3, 4);

    ASSERT_TRUE(Discover());
    EXPECT_NE(host().Reference(board, AttrMotionObject), GUID{});
    const bool subLinked = CountOf(host().References(board, AttrChildren), sub) == 1;
    // A missing part ends only the linking of the parts; the sub-object itself still hangs under
    // the board.
    EXPECT_EQ(subLinked, !c.clearSub);
    EXPECT_EQ(Join(LinkProblems(host())), "");
  }
}

TEST_F(BoardScanTest, OptionalSubObjectWithOneOrTwoParts) {
  for (sim::OptionalSubObject kind : {sim::OptionalSubObject::OnePart, sim::OptionalSubObject::TwoParts}) {
    MakeHost({true, kind});
    NewScanner();
    PlugBoard(1, 3, 1);
    ASSERT_TRUE(Discover());
    const GUID board = BoardObjectsInSlot(host(), 1).at(0);
    const GUID optional = host().Reference(board, AttrBoardOptionalSubObject);
    EXPECT_EQ(host().U32(optional, AttrPluginMark), 1u);
    EXPECT_EQ(CountOf(host().References(board, AttrChildren), optional), 1u);
    // The child count must follow the kind: an absent second part is neither an error nor an empty
    // entry in the array.
    const size_t parts = kind == sim::OptionalSubObject::OnePart ? 1 : 2;
    EXPECT_EQ(host().References(optional, AttrChildren).size(), parts);
    for (const GUID& part : host().References(optional, AttrChildren)) {
      EXPECT_EQ(host().U32(part, AttrPluginMark), 1u);
      // Each part is an object of its own, so its mark has to be committed separately from that of
      // the optional sub-object.
      EXPECT_FALSE(host().HasPending(part));
    }
    EXPECT_FALSE(host().HasPending(optional));
  }
}

}  // namespace
}  // namespace vestoq
