// The board scan: the configuration mirrors the boards that the motion driver
// library sees in its 32 slots.
//
// A BoardScanner holds what lasts from one scan to the next: the binding to
// the driver library, the file version of the older driver library as the
// last Discover probed it, and, while a scan runs, the board objects that it
// confirmed. The board type of the slot being mirrored is passed along from
// call to call; nothing else is kept. The configuration is handed in to each
// call, borrowed for that call.
//
// Every operation that mirrors or removes answers 1 or 0 as its steps say;
// none raises CquvException.
#pragma once

#include <cstdint>
#include <vector>

#include "discovery/driver_binding.h"
#include "platform/win.h"
#include "store/interfaces.h"

namespace vestoq {

// The driver writes a board's name into a buffer of this many bytes.
constexpr uint32_t BoardNameBufferSize = 50;

// Composes the board name from what the driver wrote into a buffer of
// BoardNameBufferSize bytes (which may lack its NUL): the driver's name alone
// for a virtual board, else followed by " (slot)". The driver's part is
// shortened so that the suffix stays whole and the name holds at most 49
// characters. A cut (to 49 bytes, or before the suffix) keeps whole characters
// of the ANSI code page: no double-byte character and no UTF-8 sequence loses
// its last bytes.
void ComposeBoardName(char (&name)[BoardNameBufferSize], uint32_t slot, bool isVirtual);

class BoardScanner {
 public:
  // Until the first Discover the version is 0.0.0: the older driver.
  BoardScanner() = default;
  BoardScanner(const BoardScanner&) = delete;
  BoardScanner& operator=(const BoardScanner&) = delete;

  // Probes the older driver library's version, binds the driver library,
  // refreshes its resource list (skipped without the library) and runs
  // SyncAllBoards.
  BOOL Discover(IquvConfiguration* configuration);
  // The same without the version probe: the version of the last Discover holds.
  BOOL Rescan(IquvConfiguration* configuration);

  // The first of slots 1 to 32 whose board device has this device-instance
  // number (read from the board device table in the form of the driver
  // probed last); 0 when none has.
  uint32_t SlotOfDevice(uint32_t deviceInstance) const;
  // Removes every board object of the slot from the configuration. 1 when the
  // removal completed (also when it found nothing), 0 when a store failure
  // stopped it.
  BOOL RemoveBoard(uint32_t slot, IquvConfiguration* configuration);

  // The version that the last Discover probed: major, minor and the low 32
  // bits of the file version. Only the major part is read: below 5 the driver
  // is the older one, whose board objects get no motion objects.
  uint32_t rudvakMajor() const { return rudvakMajor_; }
  uint32_t rudvakMinor() const { return rudvakMinor_; }
  uint32_t rudvakBuild() const { return rudvakBuild_; }
  bool olderDriver() const { return rudvakMajor_ < 5; }
  const DriverBinding& driver() const { return driver_; }

 private:
  // Clears the present flags, mirrors every used slot, removes the board
  // objects that no slot confirmed. 1, or 0 when a slot or a store call failed.
  // An exception other than CquvException that reaches it reverts the
  // configuration and gives 0.
  BOOL SyncAllBoards(IquvConfiguration* configuration);
  BOOL ClearBoardPresentFlags(IquvConfiguration* configuration);
  BOOL SyncBoard(uint32_t slot, IquvConfiguration* configuration);
  BOOL RefreshExistingBoard(uint32_t slot, uint32_t boardType, IquvConfiguration* configuration);
  BOOL RemoveAbsentBoards(IquvConfiguration* configuration);
  void NoteConfirmed(const GUID& boardId);
  bool ConfirmedInThisScan(const GUID& boardId) const;

  uint32_t rudvakMajor_ = 0;
  uint32_t rudvakMinor_ = 0;
  uint32_t rudvakBuild_ = 0;
  DriverBinding driver_;
  // The board objects that the running scan confirmed or created: the removal
  // of absent boards passes over them even when a revert dropped their flag.
  std::vector<GUID> confirmedInScan_;
};

}  // namespace vestoq
