// A board object's motion object: created, named, hung under the board and
// linked with its settings objects, their elements and the board's sub-objects.
#include "discovery/motion_objects.h"

#include <vector>

#include "discovery/board_objects.h"
#include "discovery/board_types.h"
#include "store/host_calls.h"
#include "store/object_links.h"

namespace vestoq {
namespace {

// True when `child` already lists `parent` among its AttrParents.
bool ListsParent(const ObjectPtr& child, const ObjectPtr& parent) {
  std::vector<ObjectPtr> parents;
  const HRESULT hr = GetReferenceArrayVector(child, AttrParents, parents, TRUE);
  if (FAILED(hr)) ThrowIfFailed(hr, host_method::ObjectGetReferenceArray, child.get());
  if (parents.empty()) return false;
  const GUID parentId = parent.GetID();
  for (const ObjectPtr& entry : parents) {
    if (entry && SameGuid(entry.GetID(), parentId)) return true;
  }
  return false;
}

// Links a board's sub-object or part under its parent, unless it already hangs
// there: a motion object re-created for a known board must not link them twice.
void LinkOnce(const ObjectPtr& parent, const ObjectPtr& child) {
  if (!ListsParent(child, parent)) LinkParentChild(parent, child, FALSE, TRUE);
}

// The object at `reference` of `parent`, marked as the plug-in's and linked
// under it; empty (and nothing done) when the reference is unset.
ObjectPtr MarkAndLinkUnder(const ObjectPtr& parent, uint32_t reference) {
  ObjectPtr child = parent.GetReference(reference);
  if (!child) return child;
  child.SetI32(AttrPluginMark, 1);
  LinkOnce(parent, child);
  return child;
}

// Creates a motion object of the motion class of the board type code; 1 when
// the store made one (the caller owns its reference), 0 for a code without a
// motion class (no store call) or a call that failed or gave no object.
BOOL CreateMotionObject(uint32_t boardType, IquvObject** motionObject, IquvConfiguration* configuration) {
  GUID motionClass{};
  if (!GetClassIdForBoardType(boardType, &motionClass)) return FALSE;
  IquvObject* created = nullptr;
  const HRESULT hr = configuration->CreateObject(motionClass, 1, &created);
  // A success needs an object too; what a failed call left behind is not used.
  if (FAILED(hr) || created == nullptr) return FALSE;
  *motionObject = created;
  return TRUE;
}

// Links the motion object under the board and, with `linkTree`, its link
// tree. 1, or 0 when a link failed or the tree was not linked whole.
BOOL AttachMotionObject(ObjectPtr board, ObjectPtr motionObject, BOOL linkTree) {
  try {
    LinkParentChild(board, motionObject, FALSE, TRUE);
    if (linkTree && !LinkObjectTree(motionObject)) return FALSE;
    return TRUE;
  } catch (const CquvException&) {
    return FALSE;
  }
}

}  // namespace

BOOL CreateMotionObjectForBoard(IquvConfiguration* configuration, IquvObject* board, uint32_t boardType) {
  ObjectPtr motionObject;
  if (!CreateMotionObject(boardType, motionObject.put(), configuration) || !motionObject) {
    configuration->Revert();
    return FALSE;
  }
  ObjectPtr heldBoard(board);
  ConfigurationPtr heldConfiguration(configuration);

  MakeNameUnique(motionObject.get());
  try {
    heldBoard.SetReference(AttrMotionObject, motionObject.get());
    motionObject.SetI32(AttrPluginMark, 1);
    AttachMotionObject(heldBoard, motionObject, TRUE);  // a tree not linked whole does not stop the creation
    LinkBoardSubObjects(heldBoard);
    LinkOptionalBoardSubObjects(heldBoard);
    motionObject.Commit();
    heldBoard.Commit();
    heldConfiguration.Commit(0);
    return TRUE;
  } catch (const CquvException&) {
    configuration->Revert();
    return FALSE;
  }
}

int LinkObjectTree(ObjectPtr motionObject) {
  ClassPtr motionClass = motionObject.GetClass();  // a failure here goes to the caller
  if (!motionClass) return 0;
  try {
    const SettingsLinkRow* row = FindSettingsLinkRow(motionClass.GetID());
    if (row == nullptr) return 0;
    for (uint32_t i = 0; i < row->count; ++i) {
      const SettingsLink& link = row->links[i];
      ObjectPtr settings = motionObject.GetReference(link.reference);
      if (!settings) return 0;  // an unset settings reference ends the walk
      LinkParentChild(motionObject, settings, FALSE, TRUE);
      settings.Commit();
      if (link.linkElements && !LinkElements(settings, settings.GetU32(AttrElementCount))) return 0;
    }
    return 1;
  } catch (const CquvException&) {
    return 0;
  }
}

void LinkBoardSubObjects(ObjectPtr board) {
  try {
    ObjectPtr subObject = MarkAndLinkUnder(board, AttrBoardSubObject);
    if (!subObject) return;
    ObjectPtr firstPart = MarkAndLinkUnder(subObject, AttrSubObjectRef10);
    if (!firstPart) return;
    ObjectPtr secondPart = MarkAndLinkUnder(subObject, AttrSubObjectRef11);
    if (!secondPart) return;

    board.Commit();
    firstPart.Commit();
    secondPart.Commit();
    subObject.Commit();
  } catch (const CquvException&) {
    // Ends quietly where the failure arose.
  }
}

void LinkOptionalBoardSubObjects(ObjectPtr board) {
  try {
    ObjectPtr subObject = MarkAndLinkUnder(board, AttrBoardOptionalSubObject);
    if (!subObject) return;
    ObjectPtr firstPart = MarkAndLinkUnder(subObject, AttrSubObjectRef10);
    if (!firstPart) return;
    // The second part is optional: without it the commits still run.
    ObjectPtr secondPart = MarkAndLinkUnder(subObject, AttrSubObjectRef11);

    board.Commit();
    firstPart.Commit();
    subObject.Commit();
    if (secondPart) secondPart.Commit();
  } catch (const CquvException&) {
    // Ends quietly where the failure arose.
  }
}

}  // namespace vestoq
