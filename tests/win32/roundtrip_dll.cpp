// A DLL whose one export throws a C++ exception and catches it again inside
// the DLL. Returns the number of exceptions caught, or a negative code.
#include <stdexcept>
#include <string>

#include "platform/win.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }

namespace {
[[noreturn]] void Fail(int round) { throw std::runtime_error("round " + std::to_string(round)); }
}  // namespace

extern "C" int WINAPI ThrowAndCatch(int rounds) {
  int caught = 0;
  for (int i = 0; i < rounds; ++i) {
    try {
      Fail(i);
    } catch (const std::runtime_error& e) {
      if (std::string(e.what()) == "round " + std::to_string(i)) ++caught;
    } catch (...) {
      return -1;
    }
  }
  return caught;
}
