// Board objects as the scan and the upgrade make and remove them: the board
// type mapping applied to the board type code of a slot, the one sequence by
// which a board object leaves the configuration, and the removal of the
// plug-in's board objects of the legacy board classes.
#pragma once

#include <cstdint>

#include "platform/win.h"
#include "store/interface_ptr.h"

namespace vestoq {

// The motion class of the board type code: writes it and answers 1; 0 for a
// code without one, the GUID left as it was. No store access.
BOOL GetClassIdForBoardType(uint32_t boardType, GUID* classId);

// Creates a board object of the board class of the board type code; 1 when the
// store made one (the caller owns its reference), 0 when the call failed or
// gave no object. A code without a board class answers 0 without a store call.
BOOL CreateBoardObject(uint32_t boardType, IquvObject** board, IquvConfiguration* configuration);

// The one sequence by which a board object leaves the configuration: its
// motion object is detached and stays, the board object goes with everything
// linked under it. Raises CquvException on a failed store call.
void DetachAndRemoveBoard(ConfigurationPtr configuration, ObjectPtr board);

// Removes the plug-in's board objects of the legacy board classes: 1 when all
// the classes were walked, 0 when a store call failed (what was removed before
// stays removed).
BOOL RemoveLegacyBoards(IquvConfiguration* configuration);

}  // namespace vestoq
