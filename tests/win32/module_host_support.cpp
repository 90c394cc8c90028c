/*
 * Runs the real module inside a simulated host and checks the objects that discovery leaves in the
 * store. SetUp loads the module, binds the utility DLL and fills the simulated driver from the
 * table of three boards; the same table later serves as the expected result. A test then calls
 * Discover, which picks a folder, creates the expert and runs it, and ExpectThreeBoards compares
 * the store with the table. TearDown checks the reports and undoes the setup. The registry fixture
 * stands apart: it writes its keys on construction and deletes them on destruction.
 */
#include "tests/win32/module_host_support.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

#include "sim/host/plugin_schema.h"
#include "sim/host/quvutils_binding.h"
#include "sim/system/system.h"

namespace module_host_test {

// The text is 38 characters long, so it fits the buffer with its terminator. Comparing ids as text
// makes a failed expectation print them readably.
std::string Text(const GUID& id) {
  char text[40];
  std::snprintf(text, sizeof text, "{%08lX-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                static_cast<unsigned long>(id.Data1), id.Data2, id.Data3, id.Data4[0], id.Data4[1],
                id.Data4[2], id.Data4[3], id.Data4[4], id.Data4[5], id.Data4[6], id.Data4[7]);
  return text;
}

// Each UTF-16 unit outside ASCII becomes one '?', so a surrogate pair gives two. Texts that differ
// only in such units come out alike; the names in the board table are plain ASCII.
std::string Narrow(const std::u16string& text) {
  std::string out;
  for (char16_t c : text) out += c < 0x80 ? static_cast<char>(c) : '?';
  return out;
}

// The last field is the name expected in the store: a real board gets its slot appended, as in
// "Bench card (12)", while the virtual board in slot 4 keeps the driver's name unchanged.
const std::vector<Board>& ThreeBoards() {
  // Two boards of one motion class and one of another, so that unique names
  // are given within a class and not across classes; one virtual board, and
  // a slot of two digits.
  static const std::vector<Board> boards = {
      {1, 25, 0x00A1, "Axis card", false, 11, kBoardClass25, kMotionClassDC0987F5, u"Axis card (1)"},
      {4, 27, 0x00A4, "Servo sim", true, 44, kBoardClass27, kMotionClass178A75BF, u"Servo sim"},
      {12, 32, 0x00AC, "Bench card", false, 0, kBoardClass32, kMotionClassDC0987F5, u"Bench card (12)"},
  };
  return boards;
}

void HostSession::SetUp() {
  char directory[MAX_PATH] = {};
  // The call returns the length without the terminator, or 0 on failure. The string then stays
  // empty, and TearDown takes that as nothing to restore.
  startDirectory_.assign(directory, GetCurrentDirectoryA(MAX_PATH, directory));
  sim::Reset();
  ASSERT_TRUE(module_.Load()) << module_.path() << " error " << GetLastError();
  // GetModuleHandleA only finds a DLL that is already in the process and never loads one, so
  // success here means the DLL is present before the binding looks for it.
  ASSERT_NE(GetModuleHandleA("quvutils.dll"), nullptr) << "the module did not import quvutils.dll";
  std::string error;
  ASSERT_TRUE(sim::BindQuvutilsDll(&error)) << error;

  const std::string kinetra = module_test::BesideThisProgram("Kinetra32.dll");
  kinetra_ = LoadLibraryA(kinetra.c_str());
  ASSERT_NE(kinetra_, nullptr) << kinetra << " error " << GetLastError();
  auto state = reinterpret_cast<sim::driver::KntrSimStateFn>(
      reinterpret_cast<void*>(GetProcAddress(kinetra_, sim::driver::KntrSimStateName)));
  ASSERT_NE(state, nullptr);
  driver_ = state();
  // Emptied first, so that the driver holds exactly the boards of the table.
  sim::driver::Clear(*driver_);
  for (const Board& b : ThreeBoards()) {
    sim::driver::AddBoard(*driver_, b.slot, b.type, b.identity, b.driverName, b.childValue, b.isVirtual);
  }
  NewStore();
}

// Runs even when SetUp stopped at a fatal failure, hence the checks for a missing host, library or
// directory. The host is destroyed before the leak report, so that what it still holds is not
// taken for a leak.
void HostSession::TearDown() {
  if (host_ != nullptr) {
    EXPECT_EQ(host_->Report(), "");
  }
  host_.reset();
  EXPECT_EQ(sim::LeakReport(), "");
  sim::UnbindQuvutilsDll();
  if (kinetra_ != nullptr) FreeLibrary(kinetra_);
  if (!startDirectory_.empty()) SetCurrentDirectoryA(startDirectory_.c_str());
}

void HostSession::NewStore() {
  if (host_ != nullptr) {
    EXPECT_EQ(host_->Report(), "");
  }
  // Destroyed in a step of its own: assigning the new host directly would build it while the old
  // one was still alive.
  host_.reset();
  host_ = std::make_unique<sim::Host>(sim::PluginSchema());
}

// The framework's fatal assertions cannot be used in a function that returns a value, so failures
// are recorded and an empty holder comes back. Callers have to test for null before using the
// expert.
Held<HostResourceExpert> HostSession::CreateResourceExpert() {
  auto create = module_.Export<module_test::FactoryFn>("quvCreateResourceExpert");
  void* out = nullptr;
  EXPECT_NE(create, nullptr);
  if (create != nullptr) {
    EXPECT_EQ(Hex(S_OK), Hex(create(kResourceExpertId, &out)));
  }
  return Held<HostResourceExpert>(static_cast<HostResourceExpert*>(out));
}

Held<HostObjectExpert> HostSession::CreateObjectExpert() {
  auto create = module_.Export<module_test::FactoryFn>("quvCreateObjectExpert");
  void* out = nullptr;
  EXPECT_NE(create, nullptr);
  if (create != nullptr) {
    EXPECT_EQ(Hex(S_OK), Hex(create(kObjectExpertId, &out)));
  }
  return Held<HostObjectExpert>(static_cast<HostObjectExpert*>(out));
}

// Changes the current directory of the whole process, so the choice lasts until another call or
// until TearDown restores the old one. Checking for the DLL here reports a missing file by its
// path instead of as a puzzling discovery result later.
void HostSession::UseRudvak(const char* folder) {
  const std::string path = module_test::BesideThisProgram(folder);
  ASSERT_TRUE(SetCurrentDirectoryA(path.c_str())) << path;
  ASSERT_NE(GetFileAttributesA((path + "\\Rudvak32.dll").c_str()), INVALID_FILE_ATTRIBUTES) << path;
}

Held<HostResourceExpert> HostSession::Discover(const char* rudvakFolder) {
  UseRudvak(rudvakFolder);
  Held<HostResourceExpert> expert = CreateResourceExpert();
  if (expert == nullptr) return expert;
  // Cleared after the expert is created, so the count of refresh calls below covers the Discover
  // call alone.
  sim::driver::ClearLog(*driver_);
  const HRESULT hr = expert->Discover(config(), 0);
  EXPECT_EQ(Hex(S_OK), Hex(hr)) << "Discover with " << rudvakFolder;
  EXPECT_EQ(sim::driver::CountCalls(*driver_, sim::driver::OpRefresh), 1u);
  // A failed discovery gives an empty holder, so the caller has one check for both kinds of
  // failure.
  if (FAILED(hr)) expert.reset();
  return expert;
}

// Gives the null id when no board has the slot, which callers must check. Searching from the base
// class with derived classes included finds boards of every type. Two boards in one slot fail the
// test, and the later one is returned.
GUID HostSession::BoardInSlot(uint32_t slot) {
  GUID found{};
  int count = 0;
  for (const GUID& id : host_->Objects(kBoardBaseClass, /*derived=*/true)) {
    if (host_->U32(id, kAttrBoardSlot) == slot) {
      found = id;
      ++count;
    }
  }
  EXPECT_LE(count, 1) << "board objects in slot " << slot;
  return found;
}

namespace {

bool Lists(const std::vector<GUID>& list, const GUID& id) {
  return std::find(list.begin(), list.end(), id) != list.end();
}

}  // namespace

void HostSession::ExpectThreeBoards(bool withMotion) {
  sim::Host& h = *host_;
  // Without the total, a surplus board in some other slot would go unnoticed, because the loop
  // looks up only the slots of the table.
  EXPECT_EQ(h.Objects(kBoardBaseClass, true).size(), ThreeBoards().size());
  for (const Board& b : ThreeBoards()) {
    SCOPED_TRACE("slot " + std::to_string(b.slot));
    const GUID board = BoardInSlot(b.slot);
    ASSERT_NE(board, GUID{});
    EXPECT_EQ(Text(h.ClassOf(board)), Text(b.boardClass));
    EXPECT_EQ(h.U32(board, kAttrBoardType), b.type);
    EXPECT_EQ(h.U32(board, kAttrBoardIdentity), b.identity);
    EXPECT_EQ(Narrow(h.String(board, kAttrName)), Narrow(b.name));
    EXPECT_EQ(h.U32(board, kAttrBoardPresent), 1u);
    EXPECT_EQ(h.U32(board, kAttrPluginMark), 1u);
    const GUID child = h.Reference(board, kAttrBoardChild);
    ASSERT_NE(child, GUID{});
    EXPECT_EQ(h.U32(child, kAttrBoardChildInfo), b.childValue);
    // The link has to be recorded on both sides: the child in the board's children and the board
    // in the child's parents.
    EXPECT_TRUE(Lists(h.References(board, kAttrChildren), child));
    EXPECT_TRUE(Lists(h.References(child, kAttrParents), board));

    const GUID motion = h.Reference(board, kAttrMotionObject);
    if (!withMotion) {
      EXPECT_EQ(motion, GUID{});
      continue;
    }
    ASSERT_NE(motion, GUID{});
    EXPECT_EQ(Text(h.ClassOf(motion)), Text(b.motionClass));
    EXPECT_EQ(h.U32(motion, kAttrPluginMark), 1u);
    EXPECT_TRUE(Lists(h.References(board, kAttrChildren), motion));
    EXPECT_TRUE(Lists(h.References(motion, kAttrParents), board));
    EXPECT_FALSE(h.References(motion, kAttrChildren).empty()) << "settings objects not linked";
  }
  if (!withMotion) {
    // The loop only shows that no board refers to a motion object; this also catches one created
    // but never linked.
    EXPECT_TRUE(MotionObjects().empty());
  }
}

std::vector<GUID> HostSession::MotionObjects() const {
  std::vector<GUID> all;
  for (const GUID& cls : kMotionClasses) {
    for (const GUID& id : host_->Objects(cls)) all.push_back(id);
  }
  return all;
}

// Empty when nothing is pending. Otherwise it lists the labels of the objects concerned, so
// comparing it with an empty string names them in the failure message.
std::string HostSession::Uncommitted() const {
  std::string text;
  for (const GUID& id : host_->Objects()) {
    if (host_->HasPending(id)) text += host_->Label(id) + " ";
  }
  return text;
}

namespace {

constexpr char kClassKey[] = "System\\CurrentControlSet\\Services\\Class";

// Success gives an empty string, so results can simply be added together. Status 5 for Node4 would
// give "Node4: error 5; ".
std::string Written(const char* name, LONG status) {
  return status == ERROR_SUCCESS ? "" : std::string(name) + ": error " + std::to_string(status) + "; ";
}

// The size passed for a REG_SZ value includes the terminator, so "2B" is written as 3 bytes.
std::string SetText(HKEY key, const char* name, const char* text) {
  return Written(name, RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                                      static_cast<DWORD>(std::strlen(text) + 1)));
}

std::string SetNumber(HKEY key, const char* name, DWORD value) {
  return Written(
      name, RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value));
}

}  // namespace

// Throws nothing on a registry failure but collects the messages in error_, which stays empty when
// all keys and values were written.
ZendratRegistry::ZendratRegistry() {
  HKEY classKey = nullptr;
  DWORD disposition = 0;
  LONG status = RegCreateKeyExA(HKEY_LOCAL_MACHINE, kClassKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                &classKey, &disposition);
  if (status != ERROR_SUCCESS) {
    error_ = std::string(kClassKey) + ": error " + std::to_string(status);
    return;
  }
  RegCloseKey(classKey);
  // Only the disposition tells whether this key existed before. Remove deletes it only if it was
  // created here, so a key that was already on the system is kept.
  createdClassKey_ = disposition == REG_CREATED_NEW_KEY;

  const std::string root = kRoot;
  HKEY node = nullptr, plugIn = nullptr, mappings = nullptr;
  for (auto [path, key] : {std::pair<std::string, HKEY*>{root, &node},
                           {root + "\\PlugInClass", &plugIn},
                           {root + "\\UserMappings", &mappings}}) {
    status = RegCreateKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, key,
                             nullptr);
    if (status != ERROR_SUCCESS) error_ += path + ": error " + std::to_string(status) + "; ";
  }
  // Values are written only when all three keys opened, so no null handle reaches the setters.
  if (error_.empty()) {
    // The numbers 1, 4 and 12 here and in the mappings are the slots of the three boards, while 2,
    // 7 and 9 under PlugInClass match none. The texts vary on purpose: "zz" is not a hexadecimal
    // number, and " 0x3c" has a leading space and a prefix.
    error_ += SetText(node, "Node1", "zz");
    error_ += SetText(node, "Node4", "2B");
    error_ += SetText(node, "Node12", " 0x3c");
    error_ += SetText(plugIn, "Node2", "1A");
    error_ += SetText(plugIn, "Node7", "5E");
    error_ += SetText(plugIn, "Node9", "77");
    error_ += SetNumber(mappings, "BoardID1Mapping", 33);
    error_ += SetNumber(mappings, "BoardID4Mapping", 2);
    error_ += SetNumber(mappings, "BoardID12Mapping", 7);
  }
  for (HKEY key : {node, plugIn, mappings}) {
    if (key != nullptr) RegCloseKey(key);
  }
}

ZendratRegistry::~ZendratRegistry() { Remove(); }

// RegDeleteKeyA refuses a key that still has subkeys, so the order runs from the innermost keys
// outwards. Results are ignored: a key that is already gone just gives an error, so calling this
// before the destructor does no harm.
void ZendratRegistry::Remove() {
  const std::string root = kRoot;
  RegDeleteKeyA(HKEY_LOCAL_MACHINE, (root + "\\PlugInClass").c_str());
  RegDeleteKeyA(HKEY_LOCAL_MACHINE, (root + "\\UserMappings").c_str());
  RegDeleteKeyA(HKEY_LOCAL_MACHINE, root.c_str());
  if (createdClassKey_) RegDeleteKeyA(HKEY_LOCAL_MACHINE, kClassKey);
}

}  // namespace module_host_test
