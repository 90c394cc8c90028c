#include "upgrade/class_walk.h"

#include "store/enum_walk.h"
#include "store/interface_ptr.h"
#include "store/interfaces.h"

namespace vestoq {

HRESULT ForEachObjectOfClass(IquvConfiguration* configuration, const GUID& classId, uint32_t first,
                             uint32_t second, ObjectAction action) {
  if (configuration == nullptr) return E_POINTER;

  IquvQuery* rawQuery = nullptr;
  HRESULT hr = configuration->CreateObjectQuery(classId, first, second, &rawQuery);
  if (FAILED(hr)) return hr;
  const QueryPtr query = QueryPtr::Adopt(rawQuery);

  IquvEnumID* rawIds = nullptr;
  hr = configuration->EnumObjects(query.get(), &rawIds);
  if (FAILED(hr)) return hr;
  const EnumIDPtr ids = EnumIDPtr::Adopt(rawIds);
  // A success without an enumerator has nothing to enumerate: a complete walk.
  if (!ids) return S_FALSE;

  HRESULT result = S_OK;
  hr = ForEachEnumeratedId(ids, [&](const GUID& id) {
    IquvObject* rawObject = nullptr;
    if (FAILED(configuration->GetObject(id, &rawObject)) || rawObject == nullptr) return true;
    const ObjectPtr object = ObjectPtr::Adopt(rawObject);
    result = action(object.get());
    return !FAILED(result);
  });
  return FAILED(result) ? result : hr;
}

}  // namespace vestoq
