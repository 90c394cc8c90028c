// The plug-in's object tree in the store: two-way links, element links,
// unique names and the removal of a whole tree.
//
// A parent lists its children in AttrChildren, a child its parents in
// AttrParents; one link is one entry in each, made and removed together, the
// parent's first. Nothing here undoes a half-made link after a failure.
//
// `rethrow` set: a CquvException caught inside goes on to the caller
// unchanged; clear: the operation returns the exception's hr instead.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/win.h"
#include "store/interface_ptr.h"

namespace vestoq {

// Adds child to parent's AttrChildren, then parent to child's AttrParents;
// with `commit` set commits the parent, then the child. S_OK, or the hr of a
// failure when `rethrow` is clear; E_POINTER for an empty pointer.
HRESULT LinkParentChild(ObjectPtr parent, ObjectPtr child, BOOL commit, BOOL rethrow);

// The same with the entries removed, the parent's first.
HRESULT UnlinkParentChild(ObjectPtr parent, ObjectPtr child, BOOL commit, BOOL rethrow);

// Makes each of the `count` entries of the settings object's AttrElements its
// child, committing the settings object and then the element after each link.
// 1 when every element was linked and committed; 0 for a count of 0, an array
// that does not hold exactly `count` entries, an empty entry (nothing is then
// linked), or a failed host call (links made so far stay).
int LinkElements(ObjectPtr settingsObject, uint32_t count);

// Appends the whole reference array `attribute` of the object to `items`, in
// array order, empty entries as empty pointers. S_OK; E_OUTOFMEMORY (never
// thrown) when the array cannot be had; a host failure follows `rethrow`.
HRESULT GetReferenceArrayVector(ObjectPtr object, uint32_t attribute, std::vector<ObjectPtr>& items,
                                BOOL rethrow);

// Takes the object and, depth first and children before their parent, every
// object listed under it in AttrChildren out of the configuration, whatever
// other parents a child has. Each object is committed right before its
// removal. A child already removed in this call (it hangs under two of the
// removed objects) is passed over. Stops at the first failure; what was
// removed stays removed.
HRESULT RemoveObjectTree(ConfigurationPtr configuration, ObjectPtr object, BOOL rethrow);

// Renames the object when another object of its class bears its AttrName: a
// number suffix (the digits at the end after a space, or a name of digits
// only) is dropped, and 1, 2, 3 ... is tried, after a space when the name had
// no suffix, until no other object of the class bears the name. Nothing is
// committed. 1 when the name is unique in its class; 0 when the object has no
// configuration, memory cannot be had or a host call fails (the name then
// holds what the last successful rename gave it).
BOOL MakeNameUnique(IquvObject* object);

// One search and, on a clash, the next numbers in turn, the first being
// lastNumber + 1. `storage` is the object's configuration.
BOOL MakeNameUniqueFrom(ObjectPtr object, StoragePtr storage, int lastNumber);

}  // namespace vestoq
