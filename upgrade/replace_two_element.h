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
// the first replacement that fails, in which case nothing further is done.
HRESULT UpgradeConfigurationToVersion6(IquvConfiguration* configuration);

// Replaces one MotionClass_FE7FC4BB object of `configuration` (the one that
// holds it) and removes it. Answers the HRESULT of a failing CreateObject
// (nothing changed), E_FAIL when the new object's first per-element settings
// object does not hold exactly four elements (what was built is removed again;
// the old object is untouched), otherwise S_OK.
HRESULT ReplaceTwoElementObject(IquvObject* old, IquvConfiguration* configuration);

// Moves the two elements of `oldSettings` into element places 0 and 1 of
// `newSettings` (whose own elements 0 and 1 are removed), links all four under
// `newSettings` and removes `oldSettings`. Answers E_FAIL with nothing changed
// unless the old one holds exactly two elements and the new one exactly four.
HRESULT MoveElementsIntoSettings(ObjectPtr oldSettings, ObjectPtr newSettings,
                                 IquvConfiguration* configuration);

}  // namespace vestoq
