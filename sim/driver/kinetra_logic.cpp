// The four driver operations over a State, shared by both forms of the stand-in.
#include <cstdint>
#include <cstring>

#include "sim/driver/kinetra_state.h"

namespace sim::driver {
namespace {

// A full log keeps the earliest MaxLog calls in order and only counts later ones, so CountCalls
// does not see those.
void Log(State& s, const Call& call) {
  if (s.logCount < MaxLog) {
    s.log[s.logCount++] = call;
  } else {
    ++s.logDropped;
  }
}

// Tested before slots[slot] is read: the array ends at index 32, and element 0 exists but stands
// for no board.
bool InUse(uint32_t slot) { return slot >= 1 && slot <= Slots; }

}  // namespace

int32_t RefreshResourceList(State& s) {
  Log(s, Call{OpRefresh, 0, 0, 0, 0, 0, s.refreshResult});
  return s.refreshResult;
}

int32_t GetMotionBoardInfo(State& s, uint32_t slot, uint32_t code, uint32_t* value) {
  // *value is captured here because the answer below may overwrite it. A NULL pointer is logged as
  // pointerNull 1 with valueBefore 0.
  Call call{OpInfo, slot, code, value == nullptr ? 1u : 0u, value == nullptr ? 0u : *value, 0, NoAnswer};
  const InfoAnswer* a = FindAnswer(s, slot, code);
  if (a != nullptr) {
    call.result = a->status;
    if (a->writes != 0 && value != nullptr) *value = a->value;
  }
  Log(s, call);
  return call.result;
}

int32_t GetMotionBoardName(State& s, uint32_t slot, char* name, uint32_t* size) {
  Call call{OpName,  slot, 0, (name == nullptr || size == nullptr) ? 1u : 0u, 0, size == nullptr ? 0u : *size,
            NoAnswer};
  if (InUse(slot)) {
    const NameAnswer& n = s.slots[slot].name;
    call.result = n.status;
    if (n.writes != 0 && name != nullptr && size != nullptr) {
      // Copies before *size is replaced below, since *size is still the buffer's capacity here.
      // "Board" with its NUL is 6 bytes; a *size of 4 delivers "Boar" unterminated.
      std::memcpy(name, n.bytes, n.length < *size ? n.length : *size);
    }
    if (n.writesSize != 0 && size != nullptr) *size = n.sizeBack;
  }
  Log(s, call);
  return call.result;
}

int32_t IsBoardVirtual(State& s, uint32_t slot) {
  const int32_t result = InUse(slot) ? s.slots[slot].isVirtual : 0;
  Log(s, Call{OpVirtual, slot, 0, 0, 0, 0, result});
  return result;
}

}  // namespace sim::driver
