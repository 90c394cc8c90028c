// A board object's motion object: created for the board type code of its
// slot, named, hung under the board and linked with its settings objects,
// their elements and the board's sub-objects.
#pragma once

#include <cstdint>

#include "platform/win.h"
#include "store/interface_ptr.h"

namespace vestoq {

// Creates the motion object of the motion class of the board type code,
// makes its name unique, sets it as the board's motion object, marks it,
// attaches it with its link tree, links the board's sub-objects and commits
// the motion object, the board and the configuration. 1 when that went
// through (a link tree not linked whole included); 0 when no motion object
// could be made or a store call failed, after reverting the configuration.
BOOL CreateMotionObjectForBoard(IquvConfiguration* configuration, IquvObject* board, uint32_t boardType);

// Links the settings objects of the motion object's class, and their elements
// where the class's row asks for them. 1 when the whole row was linked, 0 when
// the class has no row, a settings reference is unset, or a link failed. A
// failed class read is not caught.
int LinkObjectTree(ObjectPtr motionObject);

// Mark the board's sub-object (or its optional sub-object) and its parts as
// the plug-in's, link each under its parent once, and commit them. An unset
// reference, or a failed store call, ends them quietly where it arose.
void LinkBoardSubObjects(ObjectPtr board);
void LinkOptionalBoardSubObjects(ObjectPtr board);

}  // namespace vestoq
