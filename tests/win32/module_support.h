// What the tests of the real module share: loading the module that ships
// (build/dist/VESTOQ.qve, the bytes the dist preset made) as the host would,
// and calling an export with an exact argument block while watching the stack.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/win.h"
#include "shipped_module.h"

namespace module_test {

inline std::string Hex(HRESULT hr) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(static_cast<uint32_t>(hr)));
  return text;
}
#define EXPECT_HR(expected, actual) EXPECT_EQ(module_test::Hex(expected), module_test::Hex(actual))
#define ASSERT_HR(expected, actual) ASSERT_EQ(module_test::Hex(expected), module_test::Hex(actual))

inline std::string BesideThisProgram(const char* file) {
  char path[MAX_PATH] = {};
  DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string dir(path, n);
  return dir.substr(0, dir.find_last_of("\\/") + 1) + file;
}

inline const char kModuleFile[] = "VESTOQ.qve";

// The module that ships; a missing file fails the calling test with one line
// that names the command that builds it.
inline std::string ShippedModule() {
  if (GetFileAttributesA(vestoq_build::kShippedModulePath) == INVALID_FILE_ATTRIBUTES) {
    ADD_FAILURE() << vestoq_build::kShippedModuleMissing;
  }
  return vestoq_build::kShippedModulePath;
}

// The module, loaded for the length of one test, or from Load() to Free().
class LoadedModule {
 public:
  enum When { Now, Later };
  explicit LoadedModule(When when = Now) : path_(ShippedModule()) {
    if (when == Now) Load();
  }
  ~LoadedModule() { Free(); }
  LoadedModule(const LoadedModule&) = delete;
  LoadedModule& operator=(const LoadedModule&) = delete;

  bool Load() {
    if (module_ == nullptr) module_ = LoadLibraryA(path_.c_str());
    return module_ != nullptr;
  }
  void Free() {
    if (module_ != nullptr) FreeLibrary(module_);
    module_ = nullptr;
  }
  HMODULE get() const { return module_; }
  const std::string& path() const { return path_; }
  template <class Fn>
  Fn Export(const char* name) const {
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module_, name)));
  }

 private:
  std::string path_;
  HMODULE module_ = nullptr;
};

// Pushes `bytes` bytes from `args` as the argument block, calls fn, stores its
// EAX in *result and answers how far the stack pointer after the call lies
// from where it was before the block was pushed: 0 when the callee removed
// exactly its arguments, as the standard calling convention requires.
extern "C" int32_t CallMeasuringStack(const void* fn, const void* args, uint32_t bytes, uint32_t* result);

// The exports' argument blocks, in stack order.
struct FactoryArgs {
  CLSID clsid;
  void** out;
};
static_assert(sizeof(FactoryArgs) == 20);
struct ComponentArgs {
  void** records;
  uint32_t* count;
};
static_assert(sizeof(ComponentArgs) == 8);

typedef HRESULT(WINAPI* FactoryFn)(CLSID, void**);
typedef HRESULT(WINAPI* ComponentsFn)(void** records, uint32_t* count);

}  // namespace module_test
