// The board scan: the configuration mirrors the boards in the driver's slots.
#include "discovery/board_scanner.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "discovery/board_objects.h"
#include "discovery/board_types.h"
#include "discovery/board_walk.h"
#include "discovery/device_table.h"
#include "discovery/motion_objects.h"
#include "discovery/version_probe.h"
#include "platform/kinetra32.h"
#include "platform/system.h"
#include "store/enum_walk.h"
#include "store/object_links.h"

namespace vestoq {

namespace {

// The longest start of `text`, at most `length` bytes, that ends on a whole
// character of the ANSI code page. A cut that kept the lead byte of a
// double-byte character without its trail byte, or the start of a UTF-8
// sequence without the rest of it, would widen to a character that was never
// in the name.
size_t WholeCharacters(const char* text, size_t length) {
  if (plat::GetACP() == CP_UTF8) {
    // The cut can only break the last sequence: back over its continuation bytes to its first byte.
    size_t first = length;
    while (first > 0 && length - first < 3 && (static_cast<uint8_t>(text[first - 1]) & 0xC0) == 0x80) {
      --first;
    }
    if (first == 0) return length;
    --first;
    const uint8_t byte = static_cast<uint8_t>(text[first]);
    const size_t sequence = byte >= 0xF8 ? 1 : byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
    return length - first < sequence ? first : length;
  }
  // A trail byte may have the value of a lead byte: characters are found from the start.
  size_t kept = 0;
  while (kept < length) {
    const size_t width = plat::IsDBCSLeadByte(static_cast<BYTE>(text[kept])) ? 2 : 1;
    if (kept + width > length) break;
    kept += width;
  }
  return kept;
}

}  // namespace

void ComposeBoardName(char (&name)[BoardNameBufferSize], uint32_t slot, bool isVirtual) {
  // The driver may have filled the whole buffer without a NUL: the name is then cut to 49 bytes.
  const bool filled = std::memchr(name, '\0', BoardNameBufferSize) == nullptr;
  name[BoardNameBufferSize - 1] = '\0';
  if (filled) name[WholeCharacters(name, BoardNameBufferSize - 1)] = '\0';
  if (isVirtual) return;
  char suffix[16];
  const int suffixLength = std::snprintf(suffix, sizeof suffix, " (%u)", static_cast<unsigned>(slot));
  if (suffixLength <= 0) return;
  // At most 49 characters: the driver's part gives way, the suffix stays whole.
  const size_t room = BoardNameBufferSize - 1 - static_cast<size_t>(suffixLength);
  const size_t length = std::strlen(name);
  const size_t nameLength = length <= room ? length : WholeCharacters(name, room);
  std::memcpy(name + nameLength, suffix, static_cast<size_t>(suffixLength) + 1);
}

BOOL BoardScanner::Discover(IquvConfiguration* configuration) {
  GetRudvakVersion(&rudvakMajor_, &rudvakMinor_, &rudvakBuild_);
  return Rescan(configuration);
}

BOOL BoardScanner::Rescan(IquvConfiguration* configuration) {
  driver_.Bind();
  driver_.RefreshResourceList();  // skipped without the library
  return SyncAllBoards(configuration);
}

void BoardScanner::NoteConfirmed(const GUID& boardId) { confirmedInScan_.push_back(boardId); }

bool BoardScanner::ConfirmedInThisScan(const GUID& boardId) const {
  return std::any_of(confirmedInScan_.begin(), confirmedInScan_.end(),
                     [&](const GUID& confirmed) { return SameGuid(confirmed, boardId); });
}

BOOL BoardScanner::SyncAllBoards(IquvConfiguration* configuration) {
  confirmedInScan_.clear();
  try {
    if (!ClearBoardPresentFlags(configuration)) return FALSE;
    for (uint32_t slot = 1; slot <= BoardSlotCount; ++slot) {
      // Without the driver the scan stops at its first driver call.
      if (!driver_.bound()) return FALSE;
      uint32_t value = 0xFFFFFFFFu;
      driver_.GetMotionBoardInfo(slot, plat::BoardInfoExcluded, &value);
      if (value == 1) continue;
      value = 0xFFFFFFFFu;
      if (driver_.GetMotionBoardInfo(slot, plat::BoardInfoStatus, &value) != 0 || value != 0) continue;
      if (!SyncBoard(slot, configuration)) return FALSE;
    }
    const BOOL removed = RemoveAbsentBoards(configuration);
    confirmedInScan_.clear();
    return removed;
  } catch (const CquvException&) {
    throw;  // the parts answer their own store failures; this path stays theirs
  } catch (...) {
    // Anything else, an allocation failure say, ends the scan as a failed
    // store call in SyncBoard does: the configuration's pending changes go.
    confirmedInScan_.clear();
    configuration->Revert();
    return FALSE;
  }
}

BOOL BoardScanner::ClearBoardPresentFlags(IquvConfiguration* configuration) {
  try {
    ConfigurationPtr held(configuration);
    QueryPtr query = CreateClassQuery(held, BoardBaseClass);
    AddI32Term(query, AttrPluginMark, 1);
    ForEachFound(held, query, [](const GUID&, const ObjectPtr& board) { board.SetI32(AttrBoardPresent, 0); });
    return TRUE;
  } catch (const CquvException&) {
    return FALSE;
  }
}

BOOL BoardScanner::SyncBoard(uint32_t slot, IquvConfiguration* configuration) {
  uint32_t boardType = 0;
  if (driver_.GetMotionBoardInfo(slot, plat::BoardInfoType, &boardType) != 0) return FALSE;

  if (RefreshExistingBoard(slot, boardType, configuration)) return TRUE;

  ObjectPtr board;
  if (!CreateBoardObject(boardType, board.put(), configuration)) {
    configuration->Revert();
    return FALSE;
  }
  ConfigurationPtr held(configuration);
  try {
    NoteConfirmed(board.GetID());
    board.SetU32(AttrBoardSlot, slot);

    char name[BoardNameBufferSize] = {};
    uint32_t size = BoardNameBufferSize;
    const bool named = driver_.GetMotionBoardName(slot, name, &size) == 0;
    const bool isVirtual = driver_.IsBoardVirtual(slot) != 0;
    if (named) ComposeBoardName(name, slot, isVirtual);

    board.SetI32(AttrCreatedByScan, 1);
    board.SetI32(AttrPluginMark, 1);
    board.SetI32(AttrBoardPresent, 1);
    board.SetU32(AttrBoardType, boardType);

    if (named) {
      WCHAR wide[BoardNameBufferSize] = {};
      // Windows refuses MB_PRECOMPOSED for UTF-8 (ERROR_INVALID_FLAGS); on every other code page it is
      // what a conversion does anyway.
      const DWORD flags = plat::GetACP() == CP_UTF8 ? 0 : MB_PRECOMPOSED;
      // The count includes the NUL, so an empty name converts to one character and is set too.
      if (plat::MultiByteToWideChar(CP_ACP, flags, name, -1, wide, BoardNameBufferSize) > 0) {
        ThrowIfFailed(board->SetString(AttrName, wide), host_method::ObjectSetString, board.get());
      }
    }

    uint32_t identity = 0;
    if (driver_.GetMotionBoardInfo(slot, plat::BoardInfoIdentity, &identity) != 0) identity = 0;
    board.SetU32(AttrBoardIdentity, identity);

    uint32_t childValue = 0;
    driver_.GetMotionBoardInfo(slot, plat::BoardInfoChildValue, &childValue);

    ObjectPtr child = board.GetReference(AttrBoardChild);
    if (child) {
      child.SetI32(AttrPluginMark, 1);
      child.SetU32(AttrBoardChildInfo, childValue);
      LinkParentChild(board, child, FALSE, TRUE);
    }
    board.SetReference(AttrMotionObject, nullptr);
    if (child) child.Commit();
    board.Commit();
    configuration->Commit(0, nullptr);  // its result is not checked
  } catch (const CquvException&) {
    configuration->Revert();
    return FALSE;
  }

  if (olderDriver()) return TRUE;
  return CreateMotionObjectForBoard(configuration, board.get(), boardType);
}

BOOL BoardScanner::RefreshExistingBoard(uint32_t slot, uint32_t boardType, IquvConfiguration* configuration) {
  try {
    ConfigurationPtr held(configuration);
    QueryPtr query = CreateClassQuery(held, BoardBaseClass);
    uint32_t identity = 0;
    if (driver_.GetMotionBoardInfo(slot, plat::BoardInfoIdentity, &identity) != 0) identity = 0;
    AddU32Term(query, AttrBoardIdentity, identity);
    AddU32Term(query, AttrBoardSlot, slot);

    EnumIDPtr ids = held.EnumObjects(query.get());
    if (!ids) return FALSE;
    // Only the first id is looked at; the enumeration's end, S_FALSE or a
    // success that fetched nothing, means none was found.
    GUID id{};
    bool found = false;
    const HRESULT next = ForEachEnumeratedId(ids, [&](const GUID& first) {
      id = first;
      found = true;
      return false;
    });
    ThrowIfFailed(next, host_method::EnumIDNext, ids.get());
    if (!found) return FALSE;
    ObjectPtr board = held.GetObject(id);
    if (!board) return FALSE;

    if (board.GetU32(AttrBoardType) != boardType) {
      // Another kind of board in the slot: the caller makes a new board object.
      DetachAndRemoveBoard(held, board);
      return FALSE;
    }
    board.SetI32(AttrBoardPresent, 1);
    NoteConfirmed(id);
    if (!board.GetReference(AttrMotionObject) && !olderDriver()) {
      CreateMotionObjectForBoard(configuration, board.get(), boardType);  // its result is not used
    }
    return TRUE;
  } catch (const CquvException&) {
    return FALSE;
  }
}

BOOL BoardScanner::RemoveAbsentBoards(IquvConfiguration* configuration) {
  try {
    ConfigurationPtr held(configuration);
    QueryPtr query = CreateClassQuery(held, BoardBaseClass);
    AddI32Term(query, AttrBoardPresent, 0);
    ForEachFound(held, query, [&](const GUID& id, const ObjectPtr& board) {
      if (ConfirmedInThisScan(id)) {
        // Confirmed a moment ago; a revert later in the scan dropped its flag.
        board.SetI32(AttrBoardPresent, 1);
        return;
      }
      DetachAndRemoveBoard(held, board);
    });
    return TRUE;
  } catch (const CquvException&) {
    return FALSE;
  }
}

uint32_t BoardScanner::SlotOfDevice(uint32_t deviceInstance) const {
  uint32_t table[BoardDeviceTableSize] = {};
  ReadBoardDeviceTable(table, olderDriver() ? TRUE : FALSE);
  for (uint32_t slot = 1; slot <= BoardSlotCount; ++slot) {
    if (table[slot] != 0 && table[slot] == deviceInstance) return slot;
  }
  return 0;
}

BOOL BoardScanner::RemoveBoard(uint32_t slot, IquvConfiguration* configuration) {
  try {
    ConfigurationPtr held(configuration);
    QueryPtr query = CreateClassQuery(held, BoardBaseClass);
    AddU32Term(query, AttrBoardSlot, slot);
    ForEachFound(held, query,
                 [&](const GUID&, const ObjectPtr& board) { DetachAndRemoveBoard(held, board); });
    return TRUE;
  } catch (const CquvException&) {
    return FALSE;
  }
}

}  // namespace vestoq
