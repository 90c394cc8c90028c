// The stand-in of the motion driver library Kinetra32.dll: its configuration
// and call log, one plain structure shared by both forms of the stand-in.
//
// Native form (library sim_driver, sim/driver/kinetra_native.h): the module
// "Kinetra32.dll" of the simulated system; tests reach the State through
// sim::driver::NativeState().
// Windows form (Kinetra32.dll, built only in the Windows build): the test
// loads the real DLL and gets the State through its one extra export,
// "kntr_sim_state" (KntrSimStateFn). The structure holds no pointers and no
// library types, so both sides of the DLL boundary read it the same way.
//
// What the four operations answer:
// - kntr_get_motion_board_info(slot, code, value): the InfoAnswer of (slot,
//   code): its status, and when `writes` is set its value goes to *value. A
//   pair without an answer returns NoAnswer and leaves *value alone, so an
//   unconfigured slot looks empty to a scan.
// - kntr_get_motion_board_name(slot, name, size): the slot's NameAnswer: when
//   `writes` is set, min(length, *size) bytes of `bytes` go to `name` (so a name
//   longer than the buffer arrives cut short, without a NUL); when
//   `writesSize` is set, *size becomes `sizeBack`. Returns `status`.
// - kntr_is_board_virtual(slot): the slot's `isVirtual`.
// - kntr_refresh_resourcelist(): returns `refreshResult`.
// Slots outside 1 to 32 have no board. Every call goes to the log with the
// values that *value and *size held when it came.
#pragma once

#include <cstdint>
#include <cstring>

#include "platform/win.h"

namespace sim::driver {

inline constexpr uint32_t LayoutVersion = 0x4B4E0001;
inline constexpr uint32_t Slots = 32;
inline constexpr uint32_t MaxAnswers = 512;
inline constexpr uint32_t MaxName = 128;
inline constexpr uint32_t MaxLog = 4096;
inline constexpr int32_t NoAnswer = -1;

// The information codes the plug-in asks for.
inline constexpr uint32_t InfoExcluded = 2050;
inline constexpr uint32_t InfoStatus = 1100;
inline constexpr uint32_t InfoType = 1120;
inline constexpr uint32_t InfoIdentity = 2040;
inline constexpr uint32_t InfoChildValue = 1510;

struct InfoAnswer {
  uint32_t slot;
  uint32_t code;
  int32_t status;
  uint32_t writes;  // 1: the value is written
  uint32_t value;
};

struct NameAnswer {
  int32_t status;
  uint32_t writes;  // 1: the bytes are written
  uint32_t length;  // bytes to write, a NUL among them only if the test put one there
  char bytes[MaxName];
  uint32_t writesSize;  // 1: *size is set to sizeBack
  uint32_t sizeBack;
};

struct SlotState {
  NameAnswer name;
  int32_t isVirtual;
};

enum Operation : uint32_t { OpRefresh = 1, OpInfo = 2, OpName = 3, OpVirtual = 4 };

struct Call {
  uint32_t operation;  // Operation
  uint32_t slot;
  uint32_t code;         // OpInfo
  uint32_t pointerNull;  // 1: value (OpInfo) or name/size (OpName) was NULL
  uint32_t valueBefore;  // OpInfo: *value when the call came
  uint32_t sizeBefore;   // OpName: *size when the call came
  int32_t result;
};

struct State {
  uint32_t layout;  // LayoutVersion once set up
  int32_t refreshResult;
  uint32_t answerCount;
  InfoAnswer answers[MaxAnswers];
  SlotState slots[Slots + 1];  // [0] unused
  uint32_t logCount;
  uint32_t logDropped;  // calls beyond MaxLog, not logged
  Call log[MaxLog];
};

// The Windows form's extra export: the DLL's own State.
typedef State*(WINAPI* KntrSimStateFn)();
inline constexpr char KntrSimStateName[] = "kntr_sim_state";

// --- Configuration, for both forms -------------------------------------------

// No board anywhere, refresh answers 0, empty log.
inline void Clear(State& s) {
  std::memset(&s, 0, sizeof s);
  s.layout = LayoutVersion;
  for (SlotState& slot : s.slots) slot.name.status = NoAnswer;
}

inline void ClearLog(State& s) {
  s.logCount = 0;
  s.logDropped = 0;
}

inline InfoAnswer* FindAnswer(State& s, uint32_t slot, uint32_t code) {
  for (uint32_t i = 0; i < s.answerCount; ++i) {
    if (s.answers[i].slot == slot && s.answers[i].code == code) return &s.answers[i];
  }
  return nullptr;
}

// The answer to (slot, code): `status`, and the value when `writes`.
inline void SetInfo(State& s, uint32_t slot, uint32_t code, int32_t status, uint32_t value,
                    bool writes = true) {
  InfoAnswer* a = FindAnswer(s, slot, code);
  if (a == nullptr) {
    if (s.answerCount == MaxAnswers) return;
    a = &s.answers[s.answerCount++];
  }
  *a = InfoAnswer{slot, code, status, writes ? 1u : 0u, value};
}

// Back to NoAnswer for (slot, code).
inline void RemoveInfo(State& s, uint32_t slot, uint32_t code) {
  InfoAnswer* a = FindAnswer(s, slot, code);
  if (a != nullptr) *a = s.answers[--s.answerCount];
}

// Exactly `length` bytes of `bytes` (a NUL only if among them), with `status`.
inline void SetNameBytes(State& s, uint32_t slot, const char* bytes, uint32_t length, int32_t status = 0) {
  if (slot < 1 || slot > Slots) return;
  NameAnswer& n = s.slots[slot].name;
  n.status = status;
  n.writes = 1;
  n.length = length < MaxName ? length : MaxName;
  std::memcpy(n.bytes, bytes, n.length);
}

// The text with its NUL.
inline void SetName(State& s, uint32_t slot, const char* text, int32_t status = 0) {
  SetNameBytes(s, slot, text, static_cast<uint32_t>(std::strlen(text) + 1), status);
}

// The name call fails with `status` and writes nothing.
inline void FailName(State& s, uint32_t slot, int32_t status = NoAnswer) {
  if (slot < 1 || slot > Slots) return;
  s.slots[slot].name = NameAnswer{};
  s.slots[slot].name.status = status;
}

inline void SetVirtual(State& s, uint32_t slot, bool isVirtual) {
  if (slot >= 1 && slot <= Slots) s.slots[slot].isVirtual = isVirtual ? 1 : 0;
}

// A board in use: not excluded, status 0, its type, identity, child value and name.
inline void AddBoard(State& s, uint32_t slot, uint32_t type, uint32_t identity, const char* name,
                     uint32_t childValue = 0, bool isVirtual = false) {
  SetInfo(s, slot, InfoExcluded, 0, 0);
  SetInfo(s, slot, InfoStatus, 0, 0);
  SetInfo(s, slot, InfoType, 0, type);
  SetInfo(s, slot, InfoIdentity, 0, identity);
  SetInfo(s, slot, InfoChildValue, 0, childValue);
  SetName(s, slot, name);
  SetVirtual(s, slot, isVirtual);
}

inline uint32_t CountCalls(const State& s, Operation operation) {
  uint32_t n = 0;
  for (uint32_t i = 0; i < s.logCount; ++i) n += s.log[i].operation == operation ? 1 : 0;
  return n;
}

// --- The operations (kinetra_logic.cpp) --------------------------------------
int32_t RefreshResourceList(State& s);
int32_t GetMotionBoardInfo(State& s, uint32_t slot, uint32_t code, uint32_t* value);
int32_t GetMotionBoardName(State& s, uint32_t slot, char* name, uint32_t* size);
int32_t IsBoardVirtual(State& s, uint32_t slot);

}  // namespace sim::driver
