#include "discovery/version_probe.h"

#include <cstring>
#include <memory>
#include <new>

#include "platform/system.h"

namespace vestoq {

namespace {

constexpr const char* RudvakFileName = "Rudvak32.dll";

// Reads the fixed file version; false when any step fails or the block the
// system hands back is too short to hold it.
bool ReadFixedFileVersion(DWORD* mostSignificant, DWORD* leastSignificant) {
  DWORD handle = 0;
  const DWORD size = plat::GetFileVersionInfoSizeA(RudvakFileName, &handle);
  // One byte more than the block, as the block is read; a size at the top of
  // the 32-bit range would wrap to nothing.
  const DWORD allocation = size + 1;
  if (size == 0 || allocation == 0) return false;

  std::unique_ptr<char[]> buffer(new (std::nothrow) char[allocation]);
  if (!buffer) return false;
  if (!plat::GetFileVersionInfoA(RudvakFileName, handle, size, buffer.get())) return false;

  void* info = nullptr;
  UINT length = 0;
  if (!plat::VerQueryValueA(buffer.get(), "\\", &info, &length)) return false;
  if (info == nullptr || length < sizeof(VS_FIXEDFILEINFO)) return false;

  VS_FIXEDFILEINFO fixed;
  std::memcpy(&fixed, info, sizeof fixed);
  *mostSignificant = fixed.dwFileVersionMS;
  *leastSignificant = fixed.dwFileVersionLS;
  return true;
}

}  // namespace

void GetRudvakVersion(uint32_t* major, uint32_t* minor, uint32_t* build) {
  DWORD mostSignificant = 0;
  DWORD leastSignificant = 0;
  if (!ReadFixedFileVersion(&mostSignificant, &leastSignificant)) {
    *major = RudvakDefaultMajor;
    *minor = RudvakDefaultMinor;
    return;
  }
  *major = mostSignificant >> 16;
  *minor = mostSignificant & 0xFFFFu;
  *build = leastSignificant;
}

}  // namespace vestoq
