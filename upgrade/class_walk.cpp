/*
 * Builds a query for one class, enumerates the ids it finds and fetches each id's object for the
 * action, stopping at the first failure the action reports.
 */
#include "upgrade/class_walk.h"

#include "store/enum_walk.h"
#include "store/interface_ptr.h"
#include "store/interfaces.h"

namespace vestoq {

HRESULT ForEachObjectOfClass(IquvConfiguration* configuration, const GUID& classId, uint32_t first,
                             uint32_t second, ObjectAction action) {
  if (configuration == nullptr) return E_POINTER;

  QueryPtr query;
  HRESULT hr = configuration->CreateObjectQuery(classId, first, second, query.put());
  if (FAILED(hr)) {
    query.Abandon();
    return hr;
  }

  EnumIDPtr ids;
  hr = configuration->EnumObjects(query.get(), ids.put());
  if (FAILED(hr)) {
    ids.Abandon();
    return hr;
  }
  // A success without an enumerator has nothing to enumerate: a complete walk.
  if (!ids) return S_FALSE;

  HRESULT result = S_OK;
  hr = ForEachEnumeratedId(ids, [&](const GUID& id) {
    ObjectPtr object;
    if (FAILED(configuration->GetObject(id, object.put()))) {
      object.Abandon();
      // Returning true moves on to the next id.
      return true;
    }
    if (!object) return true;
    result = action(object.get());
    return !FAILED(result);
  });
  // The action's failure goes first, since hr may still hold the success of the fetch that came
  // before it.
  return FAILED(result) ? result : hr;
}

}  // namespace vestoq
