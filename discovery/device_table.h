// The board device table: for each board slot 1 to 32, the device-instance
// number of the Windows device that is the board in that slot, read from the
// driver's registry values and, where the Windows version calls for it, the
// device-setup library. The scanner builds one per device-removal
// notification to learn which slot's board went away.
#pragma once

#include <cstdint>

#include "platform/win.h"

namespace vestoq {

constexpr uint32_t BoardSlotCount = 32;
// Indexed by board slot; entry 0 is never read or written.
constexpr uint32_t BoardDeviceTableSize = BoardSlotCount + 1;

// Which source of the table this Windows has.
namespace OsVersionCode {
constexpr uint32_t OsWin95 = 0;         // platform 1, minor 0: the driver's "Node%d" values
constexpr uint32_t OsWin98 = 2;         // platform 1, minor 10: device setup, 12 characters dropped
constexpr uint32_t OsNtOther = 3;       // platform 2, major other than 5: no table
constexpr uint32_t OsNt5 = 4;           // platform 2, major 5: device setup, 4 characters dropped
constexpr uint32_t OsUnknown = 0xFFFF;  // version call failed, or any other platform
}  // namespace OsVersionCode

// The device interface class the board driver registers its devices under:
// {367008C3-DF39-11D2-84B4-006097054BB9}.
extern const GUID MotionDeviceInterfaceClass;

// Classifies the running Windows from GetVersionExA.
uint32_t GetOsVersionCode();

// Sets entries 1 to 32 to the device-instance number of the board in each slot,
// or 0 where none is known. olderDriver selects the older driver's registry
// layout, in which value n belongs to slot n; the newer driver maps each slot
// to its value through "BoardID%dMapping". Reports nothing: every failure
// leaves 0 in the entries it did not fill.
void ReadBoardDeviceTable(uint32_t table[BoardDeviceTableSize], BOOL olderDriver);

// The device-setup form of ReadBoardDeviceTable: matches the driver's
// "SymbolicLink%d" values against the device paths of the interfaces of
// MotionDeviceInterfaceClass. A missing library or function shows a message
// box and leaves the table empty.
void ReadBoardDeviceTableSetupApi(uint32_t table[BoardDeviceTableSize], BOOL olderDriver);

}  // namespace vestoq
