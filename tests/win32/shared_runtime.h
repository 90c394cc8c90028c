// The shared MinGW runtime libgcc_s_dw2-1.dll, loaded into a test program the
// way another component of the host's process would have it: before our DLLs,
// or between their load and their first exception.
//
// Both i686 compilers have a runtime of that name: the -win32 one and the
// -posix one, which needs libwinpthread-1.dll. The build copies each into a
// folder of its own (never beside the test programs, where the loader would
// find it for every program), and builds beside it, in a folder of its own,
// a client DLL of the same source as roundtrip.dll linked against that runtime.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "platform/win.h"

namespace shared_runtime {

enum class Runtime { Win32, Posix };
inline const char* Name(Runtime r) { return r == Runtime::Win32 ? "win32" : "posix"; }

inline constexpr char kRuntimeFile[] = "libgcc_s_dw2-1.dll";
inline constexpr char kClientFile[] = "roundtrip_shared.dll";

// <build>\shared-runtimes\<name>\ and <build>\shared-runtime-clients\<name>\,
// the test programs lying in <build>\win32-bin.
inline std::string BuildFolder() {
  char path[MAX_PATH] = {};
  const DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string program(path, n);
  std::string folder = program.substr(0, program.find_last_of("\\/"));
  return folder.substr(0, folder.find_last_of("\\/") + 1);
}
inline std::string RuntimePath(Runtime r) {
  return BuildFolder() + "shared-runtimes\\" + Name(r) + "\\" + kRuntimeFile;
}
inline std::string ClientPath(Runtime r) {
  return BuildFolder() + "shared-runtime-clients\\" + Name(r) + "\\" + kClientFile;
}

// What _Unwind_Find_FDE fills in beside the entry it finds.
struct FrameBases {
  void* textBase;
  void* dataBase;
  void* function;
};

// The runtime, loaded from its folder (its own dependencies are looked for
// there too) and freed again.
class LoadedRuntime {
 public:
  LoadedRuntime() = default;
  ~LoadedRuntime() { Free(); }
  LoadedRuntime(const LoadedRuntime&) = delete;
  LoadedRuntime& operator=(const LoadedRuntime&) = delete;

  bool Load(Runtime r) {
    const std::string path = RuntimePath(r);
    module_ = LoadLibraryExA(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    EXPECT_NE(module_, nullptr) << path << " error " << GetLastError();
    return module_ != nullptr;
  }
  void Free() {
    if (module_ != nullptr) FreeLibrary(module_);
    module_ = nullptr;
  }
  bool loaded() const { return module_ != nullptr; }

  // The runtime's own search for the unwind entry of the code at `pc`: NULL
  // when no DLL registered tables that cover it.
  const void* FindFrameEntry(const void* pc) const {
    typedef const void*(__cdecl * FindFn)(const void*, FrameBases*);
    auto find =
        reinterpret_cast<FindFn>(reinterpret_cast<void*>(GetProcAddress(module_, "_Unwind_Find_FDE")));
    EXPECT_NE(find, nullptr) << "the runtime exports no _Unwind_Find_FDE";
    if (find == nullptr) return nullptr;
    FrameBases bases = {};
    return find(pc, &bases);
  }

 private:
  HMODULE module_ = nullptr;
};

// The order of a test's loads.
enum class Preload {
  None,          // no shared runtime: the answers every other case must match
  BeforeModule,  // the runtime first, then our DLL
  BeforeThrow,   // our DLL first, then the runtime, then the first exception
};
inline const char* Name(Preload p) {
  return p == Preload::None ? "none" : p == Preload::BeforeModule ? "before_module" : "before_throw";
}

// One case of the tests: which runtime, loaded when.
struct Variant {
  Preload preload;
  Runtime runtime;
};
inline std::string Name(const Variant& v) {
  if (v.preload == Preload::None) return "none";
  return std::string(Name(v.preload)) + "_" + Name(v.runtime);
}
inline void PrintTo(const Variant& v, std::ostream* out) { *out << Name(v); }
inline std::string VariantName(const ::testing::TestParamInfo<Variant>& info) { return Name(info.param); }

// Without the runtime (the answers every other case must match), then each
// runtime loaded before our DLL and between its load and its first exception.
inline const Variant kVariants[] = {
    {Preload::None, Runtime::Win32},        {Preload::BeforeModule, Runtime::Win32},
    {Preload::BeforeThrow, Runtime::Win32}, {Preload::BeforeModule, Runtime::Posix},
    {Preload::BeforeThrow, Runtime::Posix},
};

}  // namespace shared_runtime
