// Simulated modules: LoadLibraryA, GetProcAddress, FreeLibrary,
// GetModuleFileNameA, GetSystemDirectoryA.
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "sim/system/state.h"

namespace sim {
namespace {

// Keeps a table of made-up modules that a test fills through the modules functions and the code
// under test loads, queries and frees through the plat functions. A load finds a module by path or
// by search and raises its reference count; its handle is then honoured by lookups and frees until
// the count is back at 0. Modules are keyed by folded path, so paths match whatever their case.
// Loads and lookups are logged whether they succeed or not, and modules still referenced go into
// the leak report.
struct Export {
  std::string name;
  FARPROC address;
  uint16_t ordinal;
};

struct Module {
  std::string path;
  std::map<std::string, Export> exports;  // by exact name: GetProcAddress is case-sensitive
  bool failLoad = false;
  uintptr_t handle = 0;
  uint32_t references = 0;
};

struct ModuleState {
  std::string systemDirectory = "C:\\WINDOWS\\system32";
  std::string hostExecutable = "C:\\Program Files\\Varnex\\Varnex.exe";
  std::map<std::string, Module> modules;  // by folded full path
  std::map<std::string, uint32_t> loads;  // by folded full path; kept when a module is removed
  std::map<std::string, uint32_t> frees;
  uintptr_t nextHandle = 0x10000000;
  std::vector<modules::LoadRecord> loadLog;
  std::vector<modules::LookupRecord> lookupLog;
  FailPlan systemDirectoryFaults;
  FailPlan moduleFileNameFaults;
};

ModuleState& State() {
  static ModuleState state;
  return state;
}

std::string Directory(const std::string& path) {
  const size_t slash = path.find_last_of("\\/");
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string FileName(const std::string& path) {
  // The colon counts as a separator too, so "C:core.dll" gives "core.dll".
  const size_t slash = path.find_last_of("\\/:");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool HasPath(const std::string& name) { return name.find_first_of("\\/:") != std::string::npos; }

Module* ByPath(const std::string& path) {
  ModuleState& s = State();
  auto it = s.modules.find(detail::Fold(path));
  return it == s.modules.end() ? nullptr : &it->second;
}

Module* ByHandle(HMODULE handle) {
  for (auto& m : State().modules) {
    // A module with no references is skipped, so a handle goes stale with its last FreeLibrary
    // even though the module stays in the table.
    if (m.second.handle == reinterpret_cast<uintptr_t>(handle) && m.second.references > 0) {
      return &m.second;
    }
  }
  return nullptr;
}

Module* Search(const std::string& asked) {
  ModuleState& s = State();
  std::string name = asked;
  const std::string file = FileName(name);
  // Only the file name is tested for a dot: "C:\a.b\core" still becomes "C:\a.b\core.dll".
  if (file.find('.') == std::string::npos) name += ".dll";
  // A name with a path is looked up as it stands, with no search through the directories.
  if (HasPath(name)) return ByPath(name);
  const std::string folded = detail::Fold(name);
  for (auto& m : s.modules) {
    // A loaded module with the same file name wins over both directories, wherever it was loaded
    // from.
    if (m.second.references > 0 && detail::Fold(FileName(m.second.path)) == folded) return &m.second;
  }
  // The host's own directory comes before the system directory, so a module there hides one of the
  // same name in the latter.
  if (Module* m = ByPath(Directory(s.hostExecutable) + "\\" + name)) return m;
  return ByPath(s.systemDirectory + "\\" + name);
}

// Copies `text` as Windows does into a buffer of `size` characters: answers the
// length without the NUL, or the size needed with the NUL when it does not fit.
UINT CopyOut(const std::string& text, LPSTR buffer, UINT size) {
  const UINT length = static_cast<UINT>(text.size());
  // The 19 characters of "C:\WINDOWS\system32" need size 20: with 19 nothing is copied and the
  // answer is 20, with 20 the answer is 19.
  if (buffer == nullptr || size <= length) return length + 1;
  std::memcpy(buffer, text.c_str(), length + 1);
  return length;
}

}  // namespace

namespace detail {

void ResetModules() { State() = ModuleState(); }

void ReportModules(std::vector<std::string>& findings) {
  for (const auto& m : State().modules) {
    if (m.second.references > 0) {
      findings.push_back("module loaded and not freed: " + m.second.path + " (" +
                         std::to_string(m.second.references) + " reference(s))");
    }
  }
}

}  // namespace detail

namespace modules {

void SetSystemDirectory(const std::string& path) { State().systemDirectory = path; }
std::string SystemDirectory() { return State().systemDirectory; }
void SetHostExecutable(const std::string& fullPath) { State().hostExecutable = fullPath; }
std::string HostDirectory() { return Directory(State().hostExecutable); }

void Add(const std::string& fullPath) {
  ModuleState& s = State();
  // Adding a path again empties its exports and lifts a planned load failure, but keeps its handle
  // and reference count.
  Module& m = s.modules[detail::Fold(fullPath)];
  m.path = fullPath;
  m.exports.clear();
  m.failLoad = false;
  if (m.handle == 0) {
    m.handle = s.nextHandle;
    // Handles are not reused before a reset, so the handle of a removed module cannot come to mean
    // another one.
    s.nextHandle += 0x10000;
  }
}

// The entry goes whatever its reference count, so its handle stops resolving and the leak report
// no longer lists it.
void Remove(const std::string& fullPath) { State().modules.erase(detail::Fold(fullPath)); }

void AddExportAddress(const std::string& fullPath, const std::string& name, FARPROC address,
                      uint16_t ordinal) {
  // Add is called only for an unknown path, because on a known one it would wipe the exports
  // already there.
  if (ByPath(fullPath) == nullptr) Add(fullPath);
  ByPath(fullPath)->exports[name] = Export{name, address, ordinal};
}

void RemoveExport(const std::string& fullPath, const std::string& name) {
  if (Module* m = ByPath(fullPath)) m->exports.erase(name);
}

void FailLoad(const std::string& fullPath, bool fail) {
  // Has no effect on a path that was not added first.
  if (Module* m = ByPath(fullPath)) m->failLoad = fail;
}

const std::vector<LoadRecord>& Loads() { return State().loadLog; }
const std::vector<LookupRecord>& Lookups() { return State().lookupLog; }

uint32_t LoadCount(const std::string& fullPath) {
  auto it = State().loads.find(detail::Fold(fullPath));
  return it == State().loads.end() ? 0 : it->second;
}
uint32_t FreeCount(const std::string& fullPath) {
  auto it = State().frees.find(detail::Fold(fullPath));
  return it == State().frees.end() ? 0 : it->second;
}
uint32_t References(const std::string& fullPath) {
  Module* m = ByPath(fullPath);
  return m == nullptr ? 0 : m->references;
}
FailPlan& SystemDirectoryFaults() { return State().systemDirectoryFaults; }
FailPlan& ModuleFileNameFaults() { return State().moduleFileNameFaults; }

}  // namespace modules
}  // namespace sim

namespace plat {

HMODULE LoadLibraryA(LPCSTR fileName) {
  sim::ModuleState& s = sim::State();
  const std::string asked = sim::detail::Text(fileName);
  sim::Module* m = fileName == nullptr || asked.empty() ? nullptr : sim::Search(asked);
  if (m == nullptr || m->failLoad) {
    // The logged path tells the two failures apart: empty when no module was found, filled in when
    // the module is set to fail.
    s.loadLog.push_back({asked, m == nullptr ? std::string() : m->path, false});
    return nullptr;
  }
  // Loading again gives the same handle and one more reference, so each successful load needs its
  // own FreeLibrary.
  ++m->references;
  ++s.loads[sim::detail::Fold(m->path)];
  s.loadLog.push_back({asked, m->path, true});
  return reinterpret_cast<HMODULE>(m->handle);
}

FARPROC GetProcAddress(HMODULE module, LPCSTR procName) {
  sim::ModuleState& s = sim::State();
  sim::Module* m = sim::ByHandle(module);
  const uintptr_t raw = reinterpret_cast<uintptr_t>(procName);
  // Windows passes an ordinal as a pointer value below 0x10000. This must be settled before the
  // name is built, since such a value cannot be read as a string; ordinal 7 is logged as "#7".
  const bool byOrdinal = raw < 0x10000;
  const std::string name = byOrdinal ? "#" + std::to_string(raw) : std::string(procName);
  if (m == nullptr) {
    // A null handle fails too, but is not logged as misuse.
    if (module != nullptr) sim::detail::Misuse("GetProcAddress on a module handle that is not loaded");
    s.lookupLog.push_back({std::string(), name, false});
    return nullptr;
  }
  FARPROC found = nullptr;
  if (byOrdinal) {
    for (const auto& e : m->exports) {
      // Ordinal 0 marks an export without one and never matches. The loop runs to the end, so of
      // two exports sharing an ordinal the last by name is taken.
      if (e.second.ordinal != 0 && e.second.ordinal == raw) found = e.second.address;
    }
  } else {
    auto it = m->exports.find(name);
    if (it != m->exports.end()) found = it->second.address;
  }
  s.lookupLog.push_back({m->path, name, found != nullptr});
  return found;
}

BOOL FreeLibrary(HMODULE module) {
  sim::ModuleState& s = sim::State();
  sim::Module* m = sim::ByHandle(module);
  if (m == nullptr) {
    sim::detail::Misuse("FreeLibrary on a module handle that is not loaded (or freed once too often)");
    return FALSE;
  }
  // ByHandle returned a module with at least one reference, so this cannot wrap below 0.
  --m->references;
  ++s.frees[sim::detail::Fold(m->path)];
  return TRUE;
}

DWORD GetModuleFileNameA(HMODULE module, LPSTR fileName, DWORD size) {
  sim::ModuleState& s = sim::State();
  if (s.moduleFileNameFaults.Next()) return 0;
  std::string path;
  if (module == nullptr) {
    // A null handle means the running program, as on Windows.
    path = s.hostExecutable;
  } else if (sim::Module* m = sim::ByHandle(module)) {
    path = m->path;
  } else {
    return 0;
  }
  if (fileName == nullptr || size == 0) return 0;
  // Too small a buffer gets the path cut short and NUL-terminated; the answer is then the size.
  if (path.size() >= size) {
    // Size is at least 1 here, so size - 1 cannot wrap. A 30-character path in a buffer of 10
    // gives 9 characters, the NUL, and the answer 10.
    std::memcpy(fileName, path.data(), size - 1);
    fileName[size - 1] = '\0';
    return size;
  }
  std::memcpy(fileName, path.c_str(), path.size() + 1);
  return static_cast<DWORD>(path.size());
}

UINT GetSystemDirectoryA(LPSTR buffer, UINT size) {
  sim::ModuleState& s = sim::State();
  if (s.systemDirectoryFaults.Next()) return 0;
  return sim::CopyOut(s.systemDirectory, buffer, size);
}

}  // namespace plat
