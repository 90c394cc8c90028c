// Simulated version information: GetFileVersionInfoSizeA, GetFileVersionInfoA,
// VerQueryValueA.
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "sim/system/state.h"

namespace sim {
namespace {

// Answers version queries from a table of simulated files instead of reading disk. A test
// registers a file under its folded name, GetFileVersionInfoA builds a version block from that
// entry and copies it into the caller's buffer, and VerQueryValueA accepts only a buffer address
// noted by such a copy. Files, copies and the call log share one static state, which ResetVersion
// replaces as a whole.
constexpr DWORD HeaderSize = 40;  // lengths, type, L"VS_VERSION_INFO", padding

struct VersionState {
  std::map<std::string, version::File> files;  // by folded name
  // The blocks GetFileVersionInfoA filled: where, for which file, how many bytes.
  struct Copy {
    std::string file;
    DWORD bytes;
  };
  std::map<const void*, Copy> copies;
  std::vector<version::Call> calls;
};

VersionState& State() {
  static VersionState state;
  return state;
}

// A bare name is tried as given, then in the host directory, then in the system directory, and the
// first hit wins. A name with a slash or colon is tried only as given. The folded key lets a later
// query find the same file without repeating this search.
version::File* Find(const std::string& name, std::string* key) {
  VersionState& s = State();
  std::vector<std::string> candidates{name};
  if (name.find_first_of("\\/:") == std::string::npos) {
    candidates.push_back(modules::HostDirectory() + "\\" + name);
    candidates.push_back(modules::SystemDirectory() + "\\" + name);
  }
  for (const std::string& c : candidates) {
    auto it = s.files.find(detail::Fold(c));
    if (it != s.files.end()) {
      if (key != nullptr) *key = it->first;
      return &it->second;
    }
  }
  return nullptr;
}

std::vector<uint8_t> Block(const version::File& file) {
  std::vector<uint8_t> block(version::BlockSize(file), 0);
  const uint16_t total = static_cast<uint16_t>(block.size());
  std::memcpy(&block[0], &total, 2);
  std::memcpy(&block[2], &file.fixedLength, 2);
  const char key[] = "VS_VERSION_INFO";
  // Each character fills the low byte of a UTF-16 unit and the zeroed block supplies the high
  // byte. The 16 units, terminator included, take bytes 6 to 37, so they fit the header even when
  // fixedLength is 0.
  for (size_t i = 0; i < sizeof key; ++i) block[6 + 2 * i] = static_cast<uint8_t>(key[i]);
  // A longer fixedLength leaves zeros after the structure, a shorter one cuts it off.
  const size_t fixed =
      file.fixedLength < sizeof(VS_FIXEDFILEINFO) ? file.fixedLength : sizeof(VS_FIXEDFILEINFO);
  std::memcpy(&block[HeaderSize], &file.info, fixed);
  return block;
}

BOOL Record(version::Call call, BOOL result) {
  call.result = result;
  State().calls.push_back(call);
  return result;
}

}  // namespace

namespace detail {
void ResetVersion() { State() = VersionState(); }
}  // namespace detail

namespace version {

File& SetFileVersion(const std::string& fileName, uint16_t a, uint16_t b, uint16_t c, uint16_t d) {
  File& f = State().files[detail::Fold(fileName)];
  // Registering a name again also drops the options set on its earlier entry. The returned
  // reference stays valid while other files are added, until Remove or ResetVersion.
  f = File();
  f.info.dwSignature = VS_FFI_SIGNATURE;
  f.info.dwStrucVersion = 0x00010000;
  f.info.dwFileVersionMS = static_cast<DWORD>(a) << 16 | b;
  f.info.dwFileVersionLS = static_cast<DWORD>(c) << 16 | d;
  f.info.dwProductVersionMS = f.info.dwFileVersionMS;
  f.info.dwProductVersionLS = f.info.dwFileVersionLS;
  f.info.dwFileFlagsMask = 0x3F;
  f.info.dwFileOS = 0x40004;  // NT, 32-bit
  f.info.dwFileType = 2;      // a DLL
  return f;
}

void Remove(const std::string& fileName) { State().files.erase(detail::Fold(fileName)); }

DWORD BlockSize(const File& file) { return HeaderSize + file.fixedLength; }

const std::vector<Call>& Calls() { return State().calls; }

}  // namespace version
}  // namespace sim

namespace plat {

DWORD GetFileVersionInfoSizeA(LPCSTR fileName, LPDWORD handle) {
  const std::string name = sim::detail::Text(fileName);
  if (handle != nullptr) *handle = 0;
  sim::version::File* f = sim::Find(name, nullptr);
  DWORD size = 0;
  if (f != nullptr) size = f->sizeSet ? f->reportedSize : sim::version::BlockSize(*f);
  sim::Record({sim::version::Call::Size, name, 0}, size != 0);
  return size;
}

BOOL GetFileVersionInfoA(LPCSTR fileName, DWORD /*handle*/, DWORD size, LPVOID data) {
  const std::string name = sim::detail::Text(fileName);
  std::string key;
  sim::version::File* f = sim::Find(name, &key);
  const sim::version::Call call{sim::version::Call::Read, name, size};
  if (f == nullptr || !f->readable || data == nullptr) return sim::Record(call, FALSE);
  // Like Windows, copies no more than the caller says its buffer holds.
  const std::vector<uint8_t> block = sim::Block(*f);
  const DWORD bytes = size < block.size() ? size : static_cast<DWORD>(block.size());
  std::memcpy(data, block.data(), bytes);
  // Filling the same buffer again replaces its entry.
  sim::State().copies[data] = {key, bytes};
  return sim::Record(call, TRUE);
}

BOOL VerQueryValueA(LPCVOID block, LPCSTR subBlock, LPVOID* buffer, PUINT length) {
  sim::VersionState& s = sim::State();
  const std::string sub = sim::detail::Text(subBlock);
  const sim::version::Call call{sim::version::Call::Query, sub, 0};
  auto copy = s.copies.find(block);
  if (copy == s.copies.end() || buffer == nullptr || length == nullptr) return sim::Record(call, FALSE);
  // The file is looked up again, so a removal or a queryFails set after the read still makes the
  // query fail.
  auto file = s.files.find(copy->second.file);
  if (file == s.files.end() || file->second.queryFails || sub != "\\") return sim::Record(call, FALSE);
  uint16_t valueLength = 0;
  if (copy->second.bytes < 4) return sim::Record(call, FALSE);
  std::memcpy(&valueLength, static_cast<const uint8_t*>(block) + 2, 2);
  // With a value length of 52 the copy must hold 92 bytes; a buffer filled with only 50 fails
  // here.
  if (valueLength == 0 || copy->second.bytes < sim::HeaderSize + valueLength) {
    return sim::Record(call, FALSE);
  }
  *buffer = const_cast<uint8_t*>(static_cast<const uint8_t*>(block)) + sim::HeaderSize;
  *length = valueLength;
  return sim::Record(call, TRUE);
}

}  // namespace plat
