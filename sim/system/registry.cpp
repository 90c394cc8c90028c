// The simulated local-machine registry.
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "sim/system/state.h"

namespace sim {
namespace {

// Holds a key tree in memory that a test builds through the registry functions and the code under
// test reads through the plat functions. Opening a key checks the planned failure and the granted
// rights, then gives out a handle that stands for a folded path and the rights obtained; queries
// go through that handle. Keys and values are found by folded name, but keep the spelling they
// were first given for logs and reports. Opens and queries are logged with their outcome, and
// handles not closed end up in the leak report.
struct Value {
  std::string name;
  DWORD type = REG_NONE;
  std::vector<uint8_t> bytes;
  LONG failStatus = ERROR_SUCCESS;
  bool exists = false;  // false: only a planned failure is recorded for the name
};

struct Key {
  std::string path;                     // as first created
  std::map<std::string, Value> values;  // by folded name
  REGSAM granted = 0xFFFFFFFFu;
  LONG openFailStatus = ERROR_SUCCESS;
};

// Holds the path and not a pointer to the Key, so a handle survives DeleteKey: queries through it
// then answer ERROR_FILE_NOT_FOUND, and it must still be closed.
struct OpenKey {
  std::string folded;  // folded path of the key
  REGSAM access;
};

struct RegistryState {
  std::map<std::string, Key> keys;  // by folded path; "" is the root
  std::map<uintptr_t, OpenKey> handles;
  uintptr_t nextHandle = 0x1000;
  uint32_t closes = 0;
  std::vector<registry::OpenRecord> opens;
  std::vector<registry::QueryRecord> queries;
};

RegistryState& State() {
  static RegistryState state;
  return state;
}

// "A\\B\\" and "\\A\\B" name the key A\B.
std::string Normalise(const std::string& path) {
  std::string out;
  size_t i = 0;
  while (i < path.size()) {
    size_t j = path.find('\\', i);
    if (j == std::string::npos) j = path.size();
    // Empty pieces are dropped, which removes leading, trailing and doubled backslashes.
    if (j > i) {
      if (!out.empty()) out += '\\';
      out += path.substr(i, j - i);
    }
    i = j + 1;
  }
  return out;
}

std::string Join(const std::string& parent, const std::string& child) {
  if (parent.empty()) return child;
  if (child.empty()) return parent;
  return parent + "\\" + child;
}

bool IsRoot(HKEY key) { return key == HKEY_LOCAL_MACHINE; }

// The key a handle stands for: "" for the root; false for an unknown handle.
bool Resolve(HKEY key, std::string* folded, REGSAM* access) {
  // HKEY_LOCAL_MACHINE is the one predefined root here; any other is treated as an unknown handle.
  if (IsRoot(key)) {
    *folded = "";
    *access = 0xFFFFFFFFu;
    return true;
  }
  RegistryState& s = State();
  auto it = s.handles.find(reinterpret_cast<uintptr_t>(key));
  if (it == s.handles.end()) return false;
  *folded = it->second.folded;
  *access = it->second.access;
  return true;
}

// Creates the key and each missing parent: "A\B\C" makes "A", "A\B" and "A\B\C". The reference
// stays valid while other keys are added, because std::map does not move its entries.
Key& Ensure(const std::string& path) {
  RegistryState& s = State();
  const std::string normal = Normalise(path);
  std::string partial;
  size_t i = 0;
  while (true) {
    size_t j = normal.find('\\', i);
    if (j == std::string::npos) j = normal.size();
    partial = normal.substr(0, j);
    Key& k = s.keys[detail::Fold(partial)];
    // The spelling is set only once, so a later path in another case finds the same key and leaves
    // its name alone.
    if (k.path.empty()) k.path = partial;
    if (j >= normal.size()) return k;
    i = j + 1;
  }
}

Key* Find(const std::string& path) {
  RegistryState& s = State();
  auto it = s.keys.find(detail::Fold(Normalise(path)));
  return it == s.keys.end() ? nullptr : &it->second;
}

std::string DisplayPath(const std::string& folded) {
  RegistryState& s = State();
  auto it = s.keys.find(folded);
  // The folded path stands in when the key was deleted while a handle to it was still open.
  return it == s.keys.end() ? folded : it->second.path;
}

}  // namespace

namespace detail {

void ResetRegistry() {
  State() = RegistryState();
  // Opening the root with an empty subkey looks up the "" entry, so it has to be put back once the
  // tables are replaced.
  State().keys[""].path = "";
}

void ReportRegistry(std::vector<std::string>& findings) {
  for (const auto& h : State().handles) {
    findings.push_back("registry key not closed: HKEY_LOCAL_MACHINE\\" + DisplayPath(h.second.folded));
  }
}

}  // namespace detail

namespace registry {

void CreateKey(const std::string& path) { Ensure(path); }

void DeleteKey(const std::string& path) {
  RegistryState& s = State();
  const std::string folded = detail::Fold(Normalise(path));
  // The root cannot be deleted.
  if (folded.empty()) return;
  for (auto it = s.keys.begin(); it != s.keys.end();) {
    const std::string& k = it->first;
    // The backslash in the comparison limits this to real subkeys: deleting "a\b" takes "a\b\c"
    // along but leaves "a\bc".
    if (k == folded || k.compare(0, folded.size() + 1, folded + "\\") == 0) {
      it = s.keys.erase(it);
    } else {
      ++it;
    }
  }
}

void SetValue(const std::string& path, const std::string& name, DWORD type,
              const std::vector<uint8_t>& bytes) {
  // A failure planned by FailQuery is not touched here, so it still applies after the value is
  // set.
  Value& v = Ensure(path).values[detail::Fold(name)];
  v.name = name;
  v.type = type;
  v.bytes = bytes;
  v.exists = true;
}

void SetString(const std::string& path, const std::string& name, const std::string& text, bool withNul) {
  std::vector<uint8_t> bytes(text.begin(), text.end());
  // Without the NUL, "abc" is stored as 3 bytes instead of 4, so a caller can be tested on
  // unterminated data.
  if (withNul) bytes.push_back(0);
  SetValue(path, name, REG_SZ, bytes);
}

void SetDword(const std::string& path, const std::string& name, DWORD value) {
  std::vector<uint8_t> bytes(4);
  // The low byte comes first: 0x01020304 is stored as 04 03 02 01.
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<uint8_t>(value >> (8 * i));
  SetValue(path, name, REG_DWORD, bytes);
}

void DeleteValue(const std::string& path, const std::string& name) {
  if (Key* k = Find(path)) {
    auto it = k->values.find(detail::Fold(name));
    // The entry is marked and not erased, so a failure planned for this name outlives the value.
    if (it != k->values.end()) it->second.exists = false;
  }
}

void SetGrantedAccess(const std::string& path, REGSAM granted) { Ensure(path).granted = granted; }

// Ensure creates the key if it is missing; passing ERROR_SUCCESS lifts the failure but leaves the
// key in place.
void FailOpen(const std::string& path, LONG status) { Ensure(path).openFailStatus = status; }

void FailQuery(const std::string& path, const std::string& name, LONG status) {
  Key& k = Ensure(path);
  // A name new to the key gets exists = false, so planning a failure does not make the value
  // appear.
  Value& v = k.values[detail::Fold(name)];
  if (v.name.empty()) v.name = name;
  v.failStatus = status;
}

const std::vector<OpenRecord>& Opens() { return State().opens; }
const std::vector<QueryRecord>& Queries() { return State().queries; }
uint32_t Closes() { return State().closes; }
uint32_t OpenHandles() { return static_cast<uint32_t>(State().handles.size()); }

}  // namespace registry
}  // namespace sim

namespace plat {

LONG RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD options, REGSAM desired, PHKEY result) {
  using sim::State;
  sim::RegistryState& s = State();
  std::string parent;
  REGSAM parentAccess = 0;
  const bool known = sim::Resolve(key, &parent, &parentAccess);
  const std::string asked = sim::Join(known ? sim::DisplayPath(parent) : std::string("?"),
                                      sim::Normalise(sim::detail::Text(subKey)));
  // Each return below goes through this, so failed opens are logged with their status as well.
  auto record = [&](LONG status) {
    s.opens.push_back({asked, options, desired, status});
    return status;
  };
  if (result == nullptr) return record(ERROR_INVALID_PARAMETER);
  *result = nullptr;
  if (!known) {
    sim::detail::Misuse("RegOpenKeyExA on a key handle that is not open");
    return record(ERROR_INVALID_HANDLE);
  }
  const std::string folded = sim::detail::Fold(sim::Join(parent, sim::Normalise(sim::detail::Text(subKey))));
  auto it = s.keys.find(folded);
  if (it == s.keys.end()) return record(ERROR_FILE_NOT_FOUND);
  const sim::Key& k = it->second;
  if (k.openFailStatus != ERROR_SUCCESS) return record(k.openFailStatus);
  // The WOW64 flags pick a registry view and are not rights, so they must not count in the
  // comparison with the granted ones.
  REGSAM wanted = desired & ~static_cast<REGSAM>(KEY_WOW64_64KEY | KEY_WOW64_32KEY);
  // MAXIMUM_ALLOWED gives the handle whatever the key grants, so this open cannot be denied.
  if (wanted & MAXIMUM_ALLOWED) wanted = k.granted;
  // Any right beyond the granted ones denies the whole open: wanting 3 where 1 is granted leaves
  // 2.
  if ((wanted & ~k.granted) != 0) return record(ERROR_ACCESS_DENIED);
  const uintptr_t handle = s.nextHandle;
  // Numbers are not reused before a reset, so a closed handle stays unknown and its later use is
  // caught.
  s.nextHandle += 8;
  s.handles[handle] = {folded, wanted};
  *result = reinterpret_cast<HKEY>(handle);
  return record(ERROR_SUCCESS);
}

LONG RegQueryValueExA(HKEY key, LPCSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data,
                      LPDWORD dataSize) {
  sim::RegistryState& s = sim::State();
  std::string folded;
  REGSAM access = 0;
  const bool known = sim::Resolve(key, &folded, &access);
  const std::string name = sim::detail::Text(valueName);
  // The buffer size is recorded now because *dataSize is overwritten further down.
  sim::registry::QueryRecord rec{known ? sim::DisplayPath(folded) : std::string("?"), name,
                                 dataSize != nullptr ? *dataSize : 0, data == nullptr, 0};
  auto record = [&](LONG status) {
    rec.result = status;
    s.queries.push_back(rec);
    return status;
  };
  if (!known) {
    sim::detail::Misuse("RegQueryValueExA on a key handle that is not open");
    return record(ERROR_INVALID_HANDLE);
  }
  if (reserved != nullptr) return record(ERROR_INVALID_PARAMETER);
  if (data != nullptr && dataSize == nullptr) return record(ERROR_INVALID_PARAMETER);
  // The rights are those obtained at the open; a later SetGrantedAccess does not change handles
  // already given out.
  if ((access & KEY_QUERY_VALUE) == 0) return record(ERROR_ACCESS_DENIED);
  auto k = s.keys.find(folded);
  if (k == s.keys.end()) return record(ERROR_FILE_NOT_FOUND);
  auto v = k->second.values.find(sim::detail::Fold(name));
  if (v == k->second.values.end()) return record(ERROR_FILE_NOT_FOUND);
  const sim::Value& value = v->second;
  // Tested before exists, so a failure can be planned for a value that was never set.
  if (value.failStatus != ERROR_SUCCESS) return record(value.failStatus);
  if (!value.exists) return record(ERROR_FILE_NOT_FOUND);
  // The type is written even when the buffer turns out too small.
  if (type != nullptr) *type = value.type;
  const DWORD size = static_cast<DWORD>(value.bytes.size());
  if (data == nullptr) {
    // Without a buffer the call only tells the size, so a caller can allocate and ask again.
    if (dataSize != nullptr) *dataSize = size;
    return record(ERROR_SUCCESS);
  }
  // dataSize cannot be null here, as data without it was refused above. A 10-byte value with room
  // for 4 copies 4 bytes, sets the size to 10 and answers ERROR_MORE_DATA.
  if (*dataSize < size) {
    // Windows leaves the buffer's content undefined here: the start of the data,
    // without a NUL, is the worst a caller can meet.
    std::memcpy(data, value.bytes.data(), *dataSize);
    *dataSize = size;
    return record(ERROR_MORE_DATA);
  }
  // An empty vector may give a null data pointer, which must not be passed to memcpy.
  if (size != 0) std::memcpy(data, value.bytes.data(), size);
  *dataSize = size;
  return record(ERROR_SUCCESS);
}

LONG RegCloseKey(HKEY key) {
  sim::RegistryState& s = sim::State();
  // The root is not in the handle table, so closing it succeeds and is not counted.
  if (sim::IsRoot(key)) return ERROR_SUCCESS;
  auto it = s.handles.find(reinterpret_cast<uintptr_t>(key));
  if (it == s.handles.end()) {
    sim::detail::Misuse("RegCloseKey on a key handle that is not open (or closed twice)");
    return ERROR_INVALID_HANDLE;
  }
  s.handles.erase(it);
  ++s.closes;
  return ERROR_SUCCESS;
}

}  // namespace plat
