// The board type mapping as the scan applies it, and the removal of board
// objects.
#include "discovery/board_objects.h"

#include "discovery/board_types.h"
#include "discovery/board_walk.h"
#include "store/object_links.h"

namespace vestoq {

BOOL GetClassIdForBoardType(uint32_t boardType, GUID* classId) {
  const GUID* motionClass = MotionClassForBoardType(boardType);
  if (motionClass == nullptr) return FALSE;
  *classId = *motionClass;
  return TRUE;
}

BOOL CreateBoardObject(uint32_t boardType, IquvObject** board, IquvConfiguration* configuration) {
  const GUID* boardClass = BoardClassForBoardType(boardType);
  if (boardClass == nullptr) return FALSE;
  IquvObject* created = nullptr;
  const HRESULT hr = configuration->CreateObject(*boardClass, 1, &created);
  // A success needs an object too; what a failed call left behind is not used.
  if (FAILED(hr) || created == nullptr) return FALSE;
  *board = created;
  return TRUE;
}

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

BOOL RemoveLegacyBoards(IquvConfiguration* configuration) {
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
