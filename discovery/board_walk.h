// The query walks of the board scan and the board removals.
#pragma once

#include <cstdint>

#include "store/enum_walk.h"
#include "store/host_calls.h"
#include "store/interface_ptr.h"

namespace vestoq {

// A query on `objectClass` and every class derived from it. A host that
// answers success without a query counts as having failed the call.
inline QueryPtr CreateClassQuery(const ConfigurationPtr& configuration, const GUID& objectClass) {
  QueryPtr query = configuration.CreateObjectQuery(objectClass, 1, 0);
  if (!query) ThrowIfFailed(E_POINTER, host_method::ConfigurationCreateObjectQuery, configuration.get());
  return query;
}

// Adds a term; the term calls are made directly and a failure raises on the spot.
inline void AddI32Term(const QueryPtr& query, uint32_t attribute, int32_t value) {
  ThrowIfFailed(query->AddI32Term(attribute, value), host_method::QueryAddI32Term, query.get());
}
inline void AddU32Term(const QueryPtr& query, uint32_t attribute, uint32_t value) {
  ThrowIfFailed(query->AddU32Term(attribute, value), host_method::QueryAddU32Term, query.get());
}

// Runs visit(id, object) for every object that the query finds, opening each
// id with IquvConfiguration::GetObject; an id that opens to no object is
// passed over. The ids come from ForEachEnumeratedId, so the walk also ends
// at a success that fetched no id. The enumeration keeps giving the remaining
// ids while the walk removes objects it returned. Store failures raise
// CquvException.
template <class Visit>
void ForEachFound(const ConfigurationPtr& configuration, const QueryPtr& query, Visit visit) {
  EnumIDPtr ids = configuration.EnumObjects(query.get());
  if (!ids) return;
  const HRESULT hr = ForEachEnumeratedId(ids, [&](const GUID& id) {
    ObjectPtr object = configuration.GetObject(id);
    if (object) visit(id, object);
    return true;
  });
  ThrowIfFailed(hr, host_method::EnumIDNext, ids.get());
}

}  // namespace vestoq
