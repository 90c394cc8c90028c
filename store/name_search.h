// The search behind both name checks of the plug-in: the object expert's
// refusal of a duplicate name and the renaming of MakeNameUnique.
#pragma once

#include "platform/win.h"
#include "store/interface_ptr.h"

namespace vestoq {

enum class NameSearch {
  Unique,    // no object of the query's class but `object` bears the name
  Taken,     // another object bears it
  NoAnswer,  // the host succeeded without handing out the enumeration
};

// Restricts `query` (made for the object's class) to the name, enumerates it
// on `storage` and walks the ids one at a time, reading the object's own id
// on every pass. A failed host call throws CquvException; every interface the
// search obtains is given back before it returns, also when it throws.
NameSearch SearchName(const ObjectPtr& object, const StoragePtr& storage, const QueryPtr& query,
                      const WCHAR* name);

}  // namespace vestoq
