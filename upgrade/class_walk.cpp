#include "upgrade/class_walk.h"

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

  for (;;) {
    GUID id{};
    uint32_t fetched = 0;
    hr = ids->Next(1, &id, &fetched);
    if (FAILED(hr) || hr == S_FALSE) break;

    IquvObject* rawObject = nullptr;
    if (FAILED(configuration->GetObject(id, &rawObject)) || rawObject == nullptr) continue;
    const ObjectPtr object = ObjectPtr::Adopt(rawObject);
    const HRESULT result = action(object.get());
    if (FAILED(result)) return result;
  }
  return hr;
}

}  // namespace vestoq
