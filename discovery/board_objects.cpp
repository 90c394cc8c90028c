// The board type mapping as the resource expert applies it, and the removal of
// board objects.
#include "discovery/board_types.h"
#include "discovery/board_walk.h"
#include "experts/resource_expert.h"
#include "store/object_links.h"

namespace vestoq {

BOOL ResourceExpert::GetClassIdForBoardType(GUID* classId) const {
  const GUID* motionClass = MotionClassForBoardType(boardTypeCode_);
  if (motionClass == nullptr) return FALSE;
  *classId = *motionClass;
  return TRUE;
}

BOOL ResourceExpert::CreateBoardObject(IquvObject** board, IquvConfiguration* configuration) {
  const GUID* boardClass = BoardClassForBoardType(boardTypeCode_);
  if (boardClass == nullptr) return FALSE;
  IquvObject* created = nullptr;
  const HRESULT hr = configuration->CreateObject(*boardClass, 1, &created);
  // A success needs an object too; what a failed call left behind is not used.
  if (FAILED(hr) || created == nullptr) return FALSE;
  *board = created;
  return TRUE;
}

BOOL ResourceExpert::IsMotionClass(GUID classId) { return IsMotionClassId(classId) ? TRUE : FALSE; }

void DetachAndRemoveBoard(ConfigurationPtr configuration, ObjectPtr board) {
  ObjectPtr motionObject = board.GetReference(AttrMotionObject);
  // The link goes before the reference: if either step fails, the board still
  // names its motion object or no longer lists it as a child, so no later
  // commit can leave the motion object under a board that does not name it,
  // where the tree removal would take it along.
  if (motionObject) UnlinkParentChild(board, motionObject, FALSE, TRUE);
  board.SetReference(AttrMotionObject, nullptr);
  board.Commit();
  if (motionObject) motionObject.Commit();
  configuration.Commit(0);
  RemoveObjectTree(configuration, board, TRUE);
  configuration.Commit(0);
}

BOOL ResourceExpert::RemoveLegacyBoards(IquvConfiguration* configuration) {
  try {
    ConfigurationPtr held(configuration);
    for (const GUID* legacyClass : LegacyBoardClassTable) {
      QueryPtr query = CreateClassQuery(held, *legacyClass);
      AddI32Term(query, AttrPluginMark, 1);
      ForEachFound(held, query,
                   [&](const GUID&, const ObjectPtr& board) { DetachAndRemoveBoard(held, board); });
    }
    return TRUE;
  } catch (const CquvException&) {
    return FALSE;
  }
}

}  // namespace vestoq
