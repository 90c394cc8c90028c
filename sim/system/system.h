// A simulated Windows behind the plat:: services (platform/system.h), for unit
// tests in both builds. Link the library `sim_system` instead of the real
// services; the plug-in's code does not know the difference.
//
// A fixture resets the machine before each test and checks it after:
//
//   void SetUp() override { sim::Reset(); }
//   void TearDown() override { EXPECT_EQ(sim::LeakReport(), ""); }
//
// Call sim::Reset() before the first use. It gives the default machine: an
// empty local-machine registry, the system directory "C:\WINDOWS\system32",
// the host executable "C:\Program Files\Varnex\Varnex.exe", a module
// "SetupAPI.dll" in the system directory exporting the six device-setup
// functions over empty device lists, no version information for any file,
// Windows NT 5.1 (build 2600), the ANSI code page 1252, no failure planned
// anywhere, all logs and counters empty. It also frees whatever the code under
// test left allocated and releases the calling thread's error record (one
// Release: reset before the record's owner, such as a stand-in store, is torn
// down).
//
// sim::LeakReport() lists what the code under test left behind or misused: keys
// still open, modules loaded more often than freed, COM task blocks and
// automation strings not freed, device information sets not destroyed, and
// calls on handles or pointers that the simulation never gave out (a double
// free, a close of an unknown key). Empty when all is clean; otherwise one line
// per finding.
//
// Names (key paths, value names, module paths, file names) match without regard
// to the letter case of ASCII letters, as on Windows. Key paths are relative to
// HKEY_LOCAL_MACHINE and use backslashes: "SYSTEM\\CurrentControlSet\\...".
//
// The simulation is for one test thread: only the error record is per thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/system.h"

namespace sim {

void Reset();
std::string LeakReport();

// Which calls of one service fail. Calls are counted from the last Reset;
// FailCall(1) fails the next call, FailCall(2) the one after it, and so on.
class FailPlan {
 public:
  void Clear();
  void FailCall(uint32_t n);  // the n-th call from now; may be given several times
  void FailFrom(uint32_t n);  // the n-th call from now and every later one
  void FailAlways() { FailFrom(1); }
  uint32_t Calls() const { return calls_; }  // calls since Reset

  // For the simulation: counts one call; true when it must fail.
  bool Next();

 private:
  uint32_t calls_ = 0;
  uint32_t from_ = 0;  // 0: none
  std::vector<uint32_t> single_;
};

// The local-machine registry.
namespace registry {
// Creates the key and its parents when missing.
void CreateKey(const std::string& path);
void DeleteKey(const std::string& path);  // with its subkeys and values
// A value of any type holding exactly `bytes` (no NUL is added).
void SetValue(const std::string& path, const std::string& name, DWORD type,
              const std::vector<uint8_t>& bytes);
// REG_SZ; with `withNul` the stored bytes end in one NUL.
void SetString(const std::string& path, const std::string& name, const std::string& text,
               bool withNul = true);
void SetDword(const std::string& path, const std::string& name, DWORD value);  // REG_DWORD, 4 bytes
void DeleteValue(const std::string& path, const std::string& name);
// Opens of the key that ask for any right outside `granted` fail with
// ERROR_ACCESS_DENIED. Example, a user who is not an administrator:
// SetGrantedAccess(path, KEY_READ) lets KEY_READ through and refuses KEY_ALL_ACCESS.
// MAXIMUM_ALLOWED asks for what is granted.
void SetGrantedAccess(const std::string& path, REGSAM granted);
// Every open of the key fails with `status` (ERROR_SUCCESS: opens work again).
void FailOpen(const std::string& path, LONG status);
// Every read of the value fails with `status` (ERROR_SUCCESS: reads work again).
void FailQuery(const std::string& path, const std::string& name, LONG status);

struct OpenRecord {
  std::string path;  // full path from the root, as asked
  DWORD options;
  REGSAM desired;
  LONG result;
};
struct QueryRecord {
  std::string path;  // of the key the handle stands for
  std::string name;
  DWORD offered;  // *dataSize when the call came; 0 when dataSize was NULL
  bool dataNull;
  LONG result;
};
const std::vector<OpenRecord>& Opens();     // every RegOpenKeyExA, in order
const std::vector<QueryRecord>& Queries();  // every RegQueryValueExA, in order
uint32_t Closes();                          // successful RegCloseKey calls
uint32_t OpenHandles();                     // keys open now
}  // namespace registry

// Modules and their exports, for LoadLibraryA, GetProcAddress, FreeLibrary
// and GetModuleFileNameA.
//
// A module is known by its full path. LoadLibraryA with a path (a name holding
// a backslash, slash or colon) finds exactly that file; a bare name (".dll"
// is added when it has no extension) finds, in this order, a loaded module of
// that file name, the file in the host executable's directory, the file in the
// system directory.
namespace modules {
void SetSystemDirectory(const std::string& path);  // without a final backslash
std::string SystemDirectory();
void SetHostExecutable(const std::string& fullPath);  // GetModuleFileNameA(NULL)
std::string HostDirectory();                          // its folder, without a final backslash

// Adds (or replaces with an empty export table) the module at `fullPath`.
void Add(const std::string& fullPath);
void Remove(const std::string& fullPath);  // absent from now on
void AddExportAddress(const std::string& fullPath, const std::string& name, FARPROC address,
                      uint16_t ordinal = 0);
template <class Function>
void AddExport(const std::string& fullPath, const std::string& name, Function function,
               uint16_t ordinal = 0) {
  // Through void(*)(): the one conversion between function types that GCC accepts silently.
  AddExportAddress(fullPath, name, reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(function)),
                   ordinal);
}
void RemoveExport(const std::string& fullPath, const std::string& name);
// The module is there but LoadLibraryA fails for it (as when its entry routine fails).
void FailLoad(const std::string& fullPath, bool fail = true);

struct LoadRecord {
  std::string asked;     // the argument of LoadLibraryA
  std::string resolved;  // the module's full path; empty when none was found
  bool loaded;
};
struct LookupRecord {
  std::string module;  // full path; empty for an unknown handle
  std::string name;    // "#n" for an ordinal
  bool found;
};
const std::vector<LoadRecord>& Loads();
const std::vector<LookupRecord>& Lookups();
uint32_t LoadCount(const std::string& fullPath);   // successful LoadLibraryA calls
uint32_t FreeCount(const std::string& fullPath);   // successful FreeLibrary calls
uint32_t References(const std::string& fullPath);  // loads not yet freed
FailPlan& SystemDirectoryFaults();                 // GetSystemDirectoryA answers 0
FailPlan& ModuleFileNameFaults();                  // GetModuleFileNameA answers 0
}  // namespace modules

// The device-setup library (the exports of "SetupAPI.dll" in the system
// directory). Two independent ordered lists: device interfaces, each owned by
// a device element, and device elements, each with its device-instance number.
// An interface's index and its element's index need not be the same.
//
// SetupDiGetClassDevsA makes a set holding the elements (with DIGCF_PRESENT,
// the present ones only) and the interfaces of the class asked (with
// DIGCF_DEVICEINTERFACE; otherwise none). SetupDiEnumDeviceInterfaces(set, NULL,
// class, i) answers the set's i-th interface of that class; SetupDiEnumDeviceInfo
// (set, i) the set's i-th element. Both check cbSize (28) and answer FALSE past
// the end. SetupDiGetDeviceInterfaceDetailA answers the required size with
// FALSE when it gets no buffer or too small a one (checked against the bytes the
// path really needs), checks the detail's cbSize (5), and writes the path with
// its NUL.
namespace setup {
struct Element {
  DWORD devInst = 0;  // the device-instance number (DEVINST)
  bool present = true;
  bool failEnum = false;  // SetupDiEnumDeviceInfo fails at this element's index
  GUID classGuid{};
};
struct Interface {
  GUID classGuid{};
  std::string path;
  uint32_t element = 0;  // index into the element list
  DWORD flags = SPINT_ACTIVE;
  bool failEnum = false;    // SetupDiEnumDeviceInterfaces fails at this interface's index
  bool failDetail = false;  // the detail call with a buffer fails (the size query still works)
  // The size that the detail call reports as required; 0: the true size
  // (4 + path length + 1). Any value may be chosen, smaller than the truth included.
  DWORD requiredSize = 0;
};
uint32_t AddElement(DWORD devInst, bool present = true);  // returns its index
uint32_t AddInterface(const GUID& classGuid, const std::string& path,
                      uint32_t element);  // returns its index
Element& ElementAt(uint32_t index);
Interface& InterfaceAt(uint32_t index);
FailPlan& ClassDevsFaults();  // SetupDiGetClassDevsA answers INVALID_HANDLE_VALUE
FailPlan& DestroyFaults();    // SetupDiDestroyDeviceInfoList answers FALSE (the set stays)

enum class Function {
  GetClassDevs,
  EnumDeviceInterfaces,
  GetDeviceInterfaceDetail,
  EnumDeviceInfo,
  DestroyDeviceInfoList,
  RemoveDevice
};
struct Call {
  Function function;
  GUID guid{};  // GetClassDevs, EnumDeviceInterfaces: the class passed (zero for NULL)
  bool guidNull = false;
  DWORD flags = 0;       // GetClassDevs
  DWORD index = 0;       // EnumDeviceInterfaces, EnumDeviceInfo: the member index
  DWORD cbSize = 0;      // the cbSize of the structure passed (interface, detail or element data)
  DWORD detailSize = 0;  // GetDeviceInterfaceDetail: the buffer size passed
  bool detailNull = false;
  bool requiredSizeNull = false;
  bool deviceInfoNull = true;  // GetDeviceInterfaceDetail, EnumDeviceInterfaces: the element argument
  BOOL result = FALSE;
};
const std::vector<Call>& Calls();
uint32_t SetsCreated();
uint32_t SetsDestroyed();
const std::vector<DWORD>& RemovedDevices();  // by SetupDiRemoveDevice, in order
}  // namespace setup

// Version information of files, for GetFileVersionInfoSizeA,
// GetFileVersionInfoA and VerQueryValueA. A file name is matched as given; a
// bare name also matches an entry registered under the host executable's or
// the system directory.
//
// The block holds a 40-byte header (its first WORD is the block's length, the
// second the length of the fixed part) and the fixed part, so
// VerQueryValueA(block, "\\") points 40 bytes into the caller's buffer. It fails
// when the copy the caller got is shorter than that, and for any other sub-block.
namespace version {
struct File {
  bool readable = true;       // false: GetFileVersionInfoA fails
  bool queryFails = false;    // VerQueryValueA fails
  bool sizeSet = false;       // reportedSize holds the size to report
  DWORD reportedSize = 0;     // what GetFileVersionInfoSizeA answers (any value, 0xFFFFFFFF included)
  uint16_t fixedLength = 52;  // bytes of the fixed part in the block; below 52: a short block
  VS_FIXEDFILEINFO info{};
};
// A file with the version a.b.c.d (file and product version).
File& SetFileVersion(const std::string& fileName, uint16_t a, uint16_t b, uint16_t c, uint16_t d);
void Remove(const std::string& fileName);
// The size of the block GetFileVersionInfoA copies (40 + fixedLength).
DWORD BlockSize(const File& file);

struct Call {
  enum Kind { Size, Read, Query } kind;
  std::string name;  // file name, or for Query the sub-block
  DWORD size = 0;    // Read: the size passed
  BOOL result = FALSE;
};
const std::vector<Call>& Calls();
}  // namespace version

// GetVersionExA.
namespace os {
void SetVersion(DWORD platformId, DWORD major, DWORD minor, DWORD build = 0);
FailPlan& Faults();                       // GetVersionExA answers FALSE
const std::vector<DWORD>& SizesPassed();  // dwOSVersionInfoSize of each call
}  // namespace os

// MessageBoxA: recorded, never shown, answered at once.
namespace ui {
struct Box {
  HWND owner;
  std::string text;
  std::string caption;
  UINT type;
};
const std::vector<Box>& MessageBoxes();
void SetAnswer(int answer);  // what MessageBoxA returns; IDOK after Reset
}  // namespace ui

// GetACP, IsDBCSLeadByte, MultiByteToWideChar and lstrlenA. The machine has
// one code page, its ANSI code page: CP_ACP, CP_THREAD_ACP and that code
// page's own number convert, other code pages fail. After Reset it is 1252;
// SetAnsiCodePage chooses one of:
//   1252   Windows-1252: bytes below 0x80 and from 0xA0 map to the same code
//          point, 0x80 to 0x9F to the characters of that code page.
//   932    a double-byte code page with the lead bytes of Japanese Windows,
//          0x81-0x9F and 0xE0-0xFC, and trail bytes 0x40-0xFC except 0x7F.
//          A pair is not the real table: it maps to U+4E00 + (n << 8 | trail),
//          n being the lead byte's place among the lead bytes (0x81 is 0, 0xE0
//          is 31), so 0x82 0xA0 gives U+4FA0. 0xA1-0xDF are the half-width
//          katakana U+FF61-U+FF9F, other single bytes the same code point. A
//          lead byte takes the byte after it as its trail byte; when that is
//          no trail byte, the pair gives U+30FB, the code page's default
//          character, and so does a lead byte at the end or before the NUL.
//   65001  UTF-8, decoded strictly (no overlong forms, surrogates or code
//          points above U+10FFFF); above U+FFFF a surrogate pair. A sequence
//          that breaks off gives one U+FFFD for its bytes up to the break, a
//          byte that starts none gives one too (Unicode's recommended
//          practice; Windows may count ill-formed bytes otherwise). The
//          composition flags (MB_PRECOMPOSED, MB_COMPOSITE, MB_USEGLYPHCHARS)
//          are refused: the call answers 0, as Windows does with
//          ERROR_INVALID_FLAGS.
// With MB_ERR_INVALID_CHARS a conversion that meets bytes forming no character
// answers 0. On 1252 and 932 the composition flags change nothing: the
// simulation neither composes nor decomposes. IsDBCSLeadByte is TRUE for the
// lead bytes of 932 and FALSE on the other two code pages.
// MultiByteToWideChar follows Windows: count -1 includes the NUL, a wide count
// of 0 asks for the size, too small a buffer is filled and the call answers 0.
namespace text {
struct Conversion {
  UINT codePage;
  DWORD flags;
  int multiByteCount;
  int wideCount;
  int result;
};
void SetAnsiCodePage(UINT codePage);    // 1252, 932 or 65001 (CP_UTF8)
FailPlan& MultiByteToWideCharFaults();  // answers 0
FailPlan& LstrlenFaults();              // answers 0
const std::vector<Conversion>& Conversions();
}  // namespace text

// COM task memory, automation strings and the per-thread error record.
namespace com {
FailPlan& TaskAllocFaults();     // CoTaskMemAlloc answers NULL
FailPlan& StringAllocFaults();   // SysAllocString answers NULL (a NULL argument never counts)
FailPlan& GetErrorInfoFaults();  // GetErrorInfo answers E_FAIL and leaves the record in place
size_t OutstandingTaskBlocks();
size_t OutstandingStrings();
bool IsTaskBlock(const void* block);  // allocated by CoTaskMemAlloc and not freed
bool IsString(const OLECHAR* text);   // allocated by SysAllocString and not freed
// Puts `info` in the calling thread's slot, as SetErrorInfo does (NULL empties it).
void SetThreadErrorInfo(IErrorInfo* info);
uint32_t GetErrorInfoCalls();
}  // namespace com

}  // namespace sim
