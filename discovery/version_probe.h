// The file version of the older driver library, which tells the board scan
// whether the installed driver is the older one (major version below 5).
#pragma once

#include <cstdint>

namespace vestoq {

// Major version given when the version cannot be read: the newer driver.
constexpr uint32_t RudvakDefaultMajor = 5;
constexpr uint32_t RudvakDefaultMinor = 1;

// Reads the fixed file version of "Rudvak32.dll", found along the usual library
// search path. On success writes all three: major and minor from the most
// significant dword, build as the whole least significant dword (third number
// in the high half). When the version cannot be read writes major 5 and minor 1
// and leaves build as it was.
void GetRudvakVersion(uint32_t* major, uint32_t* minor, uint32_t* build);

}  // namespace vestoq
