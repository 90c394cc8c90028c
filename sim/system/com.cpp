// COM task memory, automation strings and the per-thread error record.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>

#include "sim/system/state.h"

namespace sim {
namespace {

// Hands out real heap blocks and records their pointers, so that a free can be checked against
// what was given out and whatever is still recorded can be reported as a leak. The plat functions
// stand in for the system calls, while the com functions let a test plan failures and read the
// counts. They share one ComState, except for the error object, which sits in a thread-local slot
// that owns one reference to it.
struct ComState {
  std::map<const void*, size_t> blocks;  // task blocks: size
  std::set<const void*> strings;         // automation strings: the text pointer
  FailPlan taskFaults;
  FailPlan stringFaults;
  FailPlan errorInfoFaults;
  uint32_t errorInfoCalls = 0;
};

ComState& State() {
  static ComState state;
  return state;
}

thread_local IErrorInfo* threadErrorInfo = nullptr;

// An automation string: a 4-byte length in bytes, the text, a 16-bit NUL.
uint8_t* StringBase(const OLECHAR* text) {
  return const_cast<uint8_t*>(reinterpret_cast<const uint8_t*>(text)) - 4;
}

}  // namespace

namespace detail {

void ResetCom() {
  ComState& s = State();
  // The tables hold the only record of these pointers, so the memory must be freed before the
  // state is replaced.
  for (auto& block : s.blocks) std::free(const_cast<void*>(block.first));
  for (const void* text : s.strings) std::free(StringBase(static_cast<const OLECHAR*>(text)));
  s = ComState();
  // This clears the slot of the calling thread only.
  com::SetThreadErrorInfo(nullptr);
}

void ReportCom(std::vector<std::string>& findings) {
  const ComState& s = State();
  if (!s.blocks.empty()) {
    findings.push_back("COM task memory: " + std::to_string(s.blocks.size()) + " block(s) not freed");
  }
  if (!s.strings.empty()) {
    findings.push_back("automation strings: " + std::to_string(s.strings.size()) + " not freed");
  }
}

}  // namespace detail

namespace com {
FailPlan& TaskAllocFaults() { return State().taskFaults; }
FailPlan& StringAllocFaults() { return State().stringFaults; }
FailPlan& GetErrorInfoFaults() { return State().errorInfoFaults; }
size_t OutstandingTaskBlocks() { return State().blocks.size(); }
size_t OutstandingStrings() { return State().strings.size(); }
bool IsTaskBlock(const void* block) { return State().blocks.count(block) != 0; }
bool IsString(const OLECHAR* text) { return State().strings.count(text) != 0; }
uint32_t GetErrorInfoCalls() { return State().errorInfoCalls; }

void SetThreadErrorInfo(IErrorInfo* info) {
  // AddRef comes before the Release below, so that setting the object already in the slot cannot
  // drop its last reference.
  if (info != nullptr) info->AddRef();
  IErrorInfo* old = threadErrorInfo;
  threadErrorInfo = info;
  if (old != nullptr) old->Release();
}
}  // namespace com

}  // namespace sim

namespace plat {

LPVOID CoTaskMemAlloc(SIZE_T size) {
  sim::ComState& s = sim::State();
  if (s.taskFaults.Next()) return nullptr;
  // Windows gives a usable block for 0 bytes too.
  void* block = std::malloc(size == 0 ? 1 : size);
  if (block == nullptr) return nullptr;
  // The size asked for is recorded, so a request for 0 bytes is stored as 0 although one byte was
  // allocated.
  s.blocks[block] = size;
  return block;
}

void CoTaskMemFree(LPVOID block) {
  if (block == nullptr) return;
  sim::ComState& s = sim::State();
  auto it = s.blocks.find(block);
  // An unknown pointer is reported and never reaches std::free, so a double free leaves the heap
  // intact.
  if (it == s.blocks.end()) {
    sim::detail::Misuse("CoTaskMemFree of a block that CoTaskMemAlloc did not give out (or freed twice)");
    return;
  }
  s.blocks.erase(it);
  std::free(block);
}

BSTR SysAllocString(const OLECHAR* text) {
  // Null returns before the failure plan is asked, so it does not count as a call there.
  if (text == nullptr) return nullptr;
  sim::ComState& s = sim::State();
  if (s.stringFaults.Next()) return nullptr;
  size_t length = 0;
  while (text[length] != 0) ++length;
  const uint32_t bytes = static_cast<uint32_t>(length * sizeof(OLECHAR));
  // For "abc" the prefix holds 6 and the block is 4 + 6 + 2 = 12 bytes; the caller gets the
  // address 4 bytes in.
  uint8_t* base = static_cast<uint8_t*>(std::malloc(4 + bytes + sizeof(OLECHAR)));
  if (base == nullptr) return nullptr;
  std::memcpy(base, &bytes, 4);
  std::memcpy(base + 4, text, bytes + sizeof(OLECHAR));
  BSTR result = reinterpret_cast<BSTR>(base + 4);
  s.strings.insert(result);
  return result;
}

void SysFreeString(BSTR text) {
  if (text == nullptr) return;
  sim::ComState& s = sim::State();
  auto it = s.strings.find(text);
  if (it == s.strings.end()) {
    sim::detail::Misuse("SysFreeString of a string that SysAllocString did not give out (or freed twice)");
    return;
  }
  s.strings.erase(it);
  std::free(sim::StringBase(text));
}

UINT SysStringLen(BSTR text) {
  if (text == nullptr) return 0;
  uint32_t bytes = 0;
  std::memcpy(&bytes, sim::StringBase(text), 4);
  return bytes / sizeof(OLECHAR);
}

HRESULT GetErrorInfo(ULONG /*reserved*/, IErrorInfo** info) {
  sim::ComState& s = sim::State();
  ++s.errorInfoCalls;
  if (info == nullptr) return E_INVALIDARG;
  *info = nullptr;
  // A planned failure leaves the error object in the slot, so a later call can still fetch it.
  if (s.errorInfoFaults.Next()) return E_FAIL;
  if (sim::threadErrorInfo == nullptr) return S_FALSE;
  *info = sim::threadErrorInfo;  // the slot's reference goes to the caller
  // The slot is emptied without a Release because the caller now owns that reference; a second
  // call answers S_FALSE.
  sim::threadErrorInfo = nullptr;
  return S_OK;
}

HRESULT SetErrorInfo(ULONG /*reserved*/, IErrorInfo* info) {
  sim::com::SetThreadErrorInfo(info);
  return S_OK;
}

}  // namespace plat
