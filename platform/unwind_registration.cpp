// Registration of the module's unwind tables with its statically linked
// unwinder (platform/unwind_registration.h).
#include "platform/unwind_registration.h"

#include <cstdint>
#include <cstring>

// The static unwinder's registration calls (the compiler's runtime library).
// `record` is storage the unwinder keeps in its list until deregistration.
extern "C" void __register_frame_info(const void* begin, void* record);
extern "C" void* __deregister_frame_info(const void* begin);

namespace plat {
namespace {

constexpr char kSharedRuntime[] = "libgcc_s_dw2-1.dll";

// What _Unwind_Find_FDE fills in beside the entry it finds.
struct FrameBases {
  void* textBase;
  void* dataBase;
  void* function;
};
typedef const void*(__cdecl* FindFrameEntryFn)(void* pc, FrameBases* bases);

// The module's one piece of global state: the record the unwinder keeps for
// the registered tables (its own bookkeeping, 6 words on i686; room is left to
// spare), and where the tables begin, or NULL when nothing is registered.
struct Registration {
  alignas(8) unsigned char record[64];
  const void* tables;
};
Registration registration;

// The bytes of the section of `module`'s image that holds `address`; empty
// when no section does.
struct Section {
  const BYTE* begin = nullptr;
  const BYTE* end = nullptr;
};
Section SectionHolding(HMODULE module, const void* address) {
  const auto* base = reinterpret_cast<const BYTE*>(module);
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  if (dos->e_magic != IMAGE_DOS_SIGNATURE) return {};
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  if (nt->Signature != IMAGE_NT_SIGNATURE) return {};
  const uintptr_t offset = reinterpret_cast<uintptr_t>(address) - reinterpret_cast<uintptr_t>(base);
  const IMAGE_SECTION_HEADER* section = IMAGE_FIRST_SECTION(nt);
  for (WORD i = 0; i < nt->FileHeader.NumberOfSections; ++i, ++section) {
    const uintptr_t start = section->VirtualAddress;
    if (offset >= start && offset < start + section->Misc.VirtualSize) {
      return {base + start, base + start + section->Misc.VirtualSize};
    }
  }
  return {};
}

// Whether the unwind records from the start of `section`, each stepped over by
// its length, reach `entry` before a terminator (length 0) or the end: only
// then does the section begin with whole records, as registration needs.
bool RecordsReach(const Section& section, const BYTE* entry) {
  const BYTE* at = section.begin;
  while (at < entry && section.end - at >= 4) {
    uint32_t length = 0;
    std::memcpy(&length, at, sizeof length);
    // 0 ends the records; 0xFFFFFFFF would start a 64-bit record, which no i686 table holds.
    if (length == 0 || length == 0xFFFFFFFFu || length > static_cast<uintptr_t>(section.end - at) - 4) {
      return false;
    }
    at += 4 + length;
  }
  return at == entry;
}

}  // namespace

bool RegisterOwnUnwindTables(HMODULE module) {
  if (registration.tables != nullptr) return false;
  HMODULE shared = ::GetModuleHandleA(kSharedRuntime);
  if (shared == nullptr) return false;
  auto find = reinterpret_cast<FindFrameEntryFn>(
      reinterpret_cast<void*>(::GetProcAddress(shared, "_Unwind_Find_FDE")));
  if (find == nullptr) return false;
  // The start-up code gave the shared runtime the module's tables: its entry
  // for a function of the module lies in the section that holds them all.
  FrameBases bases = {};
  const void* entry = find(reinterpret_cast<void*>(&RegisterOwnUnwindTables), &bases);
  if (entry == nullptr) return false;
  const Section tables = SectionHolding(module, entry);
  if (tables.begin == nullptr || !RecordsReach(tables, static_cast<const BYTE*>(entry))) return false;
  __register_frame_info(tables.begin, registration.record);
  registration.tables = tables.begin;
  return true;
}

void DeregisterOwnUnwindTables() {
  if (registration.tables == nullptr) return;
  __deregister_frame_info(registration.tables);
  registration.tables = nullptr;
}

void TrackUnwindTables(HMODULE module, DWORD reason, LPVOID reserved) {
  if (reason == DLL_PROCESS_ATTACH) {
    RegisterOwnUnwindTables(module);
  } else if (reason == DLL_PROCESS_DETACH && reserved == nullptr) {
    DeregisterOwnUnwindTables();
  }
}

}  // namespace plat
