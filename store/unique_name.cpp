#include <climits>
#include <cstddef>
#include <new>

#include "store/configuration_of.h"
#include "store/cquv_exception.h"
#include "store/enum_walk.h"
#include "store/host_text.h"
#include "store/name_search.h"
#include "store/object_links.h"
#include "store/schema_ids.h"

namespace vestoq {
namespace {

size_t Length(const WCHAR* text) {
  size_t n = 0;
  while (text[n]) ++n;
  return n;
}

// Writes into `out` (room for length + 100) the name with `number` as its
// suffix: the digits at the end are cut when a space stands before them or
// they are the whole name; otherwise a space goes between name and number.
void FormName(const WCHAR* name, size_t length, int number, WCHAR* out) {
  size_t keep = length;
  while (keep > 0 && name[keep - 1] >= u'0' && name[keep - 1] <= u'9') --keep;
  size_t n = 0;
  if (keep == 0 || name[keep - 1] == u' ') {
    for (; n < keep; ++n) out[n] = name[n];
  } else {
    for (; n < length; ++n) out[n] = name[n];
    out[n++] = u' ';
  }
  WCHAR digits[16];
  size_t d = 0;
  unsigned value = static_cast<unsigned>(number);
  do {
    digits[d++] = static_cast<WCHAR>(u'0' + value % 10);
    value /= 10;
  } while (value);
  while (d) out[n++] = digits[--d];
  out[n] = 0;
}

}  // namespace

NameSearch SearchName(const ObjectPtr& object, const StoragePtr& storage, const QueryPtr& query,
                      const WCHAR* name) {
  ThrowIfFailed(query->AddStringTerm(AttrName, name), host_method::QueryAddStringTerm, query.get());
  EnumIDPtr ids = storage.EnumObjects(query.get());
  if (!ids) return NameSearch::NoAnswer;
  NameSearch search = NameSearch::Unique;
  const HRESULT hr = ForEachEnumeratedId(ids, [&](const GUID& id) {
    if (id == object.GetID()) return true;
    search = NameSearch::Taken;
    return false;
  });
  ThrowIfFailed(hr, host_method::EnumIDNext, ids.get());
  return search;
}

BOOL MakeNameUnique(IquvObject* object) {
  if (!object) return FALSE;
  const ConfigurationPtr configuration = ConfigurationOf(object);
  if (!configuration) return FALSE;
  return MakeNameUniqueFrom(ObjectPtr(object), StoragePtr(configuration), 0);
}

// The attempts run as a loop, one per number, rather than one nested call per
// clash: the names, their order and the result are the same, and the stack
// stays flat however many names are taken.
BOOL MakeNameUniqueFrom(ObjectPtr object, StoragePtr storage, int lastNumber) {
  if (!object || !storage) return FALSE;
  try {
    for (int number = lastNumber;;) {
      // A success that hands out no interface where one is due counts as a
      // failed call: there is nothing to go on with.
      ClassPtr objectClass = object.GetClass();
      if (!objectClass) return FALSE;
      QueryPtr query = storage.CreateObjectQuery(objectClass.GetID(), 1, 0);
      if (!query) return FALSE;
      HostText name;
      name.Read(object.get(), AttrName);
      const NameSearch search = SearchName(object, storage, query, name.get());
      if (search == NameSearch::NoAnswer) return FALSE;
      if (search == NameSearch::Unique) return TRUE;

      if (number == INT_MAX) return FALSE;  // no number left to try
      ++number;
      const size_t length = Length(name.get());
      WCHAR* renamed = new (std::nothrow) WCHAR[length + 100];
      if (!renamed) return FALSE;
      FormName(name.get(), length, number, renamed);
      const HRESULT hr = object->SetString(AttrName, renamed);
      delete[] renamed;
      ThrowIfFailed(hr, host_method::ObjectSetString, object.get());
    }
  } catch (CquvException&) {
    return FALSE;
  } catch (std::bad_alloc&) {
    return FALSE;
  }
}

}  // namespace vestoq
