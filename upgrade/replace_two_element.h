// The step to data version 6: every two-element motion object
// (MotionClass_FE7FC4BB) is replaced by a four-element one
// (MotionClass_178A75BF) that takes over its name, its settings and its place
// under its parents; then the board child of two board classes gets its
// setting. Nothing here commits: the upgrade method commits after the step.
//
// Failing host calls raise CquvException (store/cquv_exception.h) unless a
// function below says otherwise; nothing here catches them.
#pragma once

#include "platform/win.h"
#include "store/interface_ptr.h"

namespace vestoq {

// Replaces each MotionClass_FE7FC4BB object of the configuration, then sets
// AttrBoardChildSetting = 2 on the board child of every BoardClass_DF026FA6
// and BoardClass_AF4010A2 object that has one. Answers S_OK, or the HRESULT of
// the first replacement that fails, in which case nothing further is done;
// E_POINTER for a NULL configuration.
HRESULT UpgradeConfigurationToVersion6(IquvConfiguration* configuration);

// Replaces one MotionClass_FE7FC4BB object of `configuration` (the one that
// holds it) and removes it. A settings row whose objects are missing or do not
// fit is left as it stands. Answers the HRESULT of a failing CreateObject, or
// E_FAIL for one that hands out no object (nothing changed either way);
// E_FAIL when the new object's first per-element settings object is missing
// or does not hold exactly four elements (what was built is removed again;
// the old object is untouched); E_POINTER for a NULL argument; else S_OK.
HRESULT ReplaceTwoElementObject(IquvObject* old, IquvConfiguration* configuration);

// Moves the two elements of `oldSettings` into element places 0 and 1 of
// `newSettings` (whose own elements 0 and 1 are removed), links all four under
// `newSettings` and removes `oldSettings`. Answers E_FAIL with nothing changed
// unless the old one holds exactly two elements and the new one exactly four,
// none of them an empty entry (the new one is read with room for a fifth, so
// that more than four show); E_POINTER for an empty pointer.
HRESULT MoveElementsIntoSettings(ObjectPtr oldSettings, ObjectPtr newSettings,
                                 IquvConfiguration* configuration);

}  // namespace vestoq
