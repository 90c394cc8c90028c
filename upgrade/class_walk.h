// The class walk: every object of one class in a configuration, handed to an
// action one at a time. Every configuration-wide step of the upgrade is built
// from it.
//
// The walk calls the host directly and tests each result on the spot; it
// raises nothing of its own. An exception that leaves the action passes
// through, with everything the walk holds released on the way.
#pragma once

#include <cstdint>
#include <type_traits>

#include "platform/win.h"

struct IquvObject;
struct IquvConfiguration;

namespace vestoq {

// A borrowed callable run on each object of a walk: one that returns nothing,
// or one that returns an HRESULT whose failure ends the walk. It refers to the
// callable it was made from, which must outlive the walk (a lambda written in
// the call does).
class ObjectAction {
 public:
  template <class F, class = std::enable_if_t<!std::is_same_v<std::decay_t<F>, ObjectAction>>>
  ObjectAction(F&& action)  // NOLINT: made in place from the caller's callable
      : context_(const_cast<void*>(static_cast<const void*>(&action))),
        call_(&Call<std::remove_reference_t<F>>) {}

  HRESULT operator()(IquvObject* object) const { return call_(context_, object); }

 private:
  template <class F>
  static HRESULT Call(void* context, IquvObject* object) {
    F& action = *static_cast<F*>(context);
    if constexpr (std::is_void_v<decltype(action(object))>) {
      action(object);
      return S_OK;
    } else {
      return action(object);
    }
  }

  void* context_;
  HRESULT (*call_)(void*, IquvObject*);
};

// Visits every object that IquvConfiguration::CreateObjectQuery (classId,
// first, second) finds: the upgrade passes (1, 0), which takes in derived
// classes, except the board walks of the step to version 6, which pass (0, 0).
//
// - A failing query or enumeration ends the walk with that HRESULT.
// - The ids come one at a time from ForEachEnumeratedId (store/enum_walk.h):
//   a failure of IquvEnumID::Next, S_FALSE or a success that fetched no id
//   ends the loop. An id whose object cannot be fetched (a failure, or no
//   object) is passed over.
// - The walk holds its own reference to each object while the action runs.
//   An action's failing HRESULT ends the walk at once and is its result.
// - Otherwise the result is the last answer of IquvEnumID::Next: S_FALSE
//   after a complete walk, or the success that fetched no id.
// The walk commits nothing. A NULL configuration gives E_POINTER, no call.
HRESULT ForEachObjectOfClass(IquvConfiguration* configuration, const GUID& classId, uint32_t first,
                             uint32_t second, ObjectAction action);

}  // namespace vestoq
