/*
 * Edits the two-way parent/child links of store objects and takes whole subtrees out of a
 * configuration. Linking and unlinking share one routine, and array reads go through a holder that
 * releases whatever is not handed on. Tree removal builds on both: it copies an object's child
 * list, unlinks and removes each child in turn, then the object itself. Host failures travel
 * inside as CquvException, and each public function turns them into its own result or lets them
 * pass.
 */
#include "store/object_links.h"

#include <algorithm>
#include <new>

#include "store/cquv_exception.h"
#include "store/reference_array.h"
#include "store/schema_ids.h"

namespace vestoq {
namespace {

// The empty-pointer check comes before the try, so E_POINTER is returned even with `rethrow` set.
// Without `commit` both entries stay pending, and the caller has to commit both objects.
HRESULT ChangeLink(const ObjectPtr& parent, const ObjectPtr& child, BOOL commit, BOOL rethrow, bool add) {
  if (!parent || !child) return E_POINTER;
  try {
    if (add) {
      ThrowIfFailed(parent->AddToReferenceArray(AttrChildren, child.get()),
                    host_method::ObjectAddToReferenceArray, parent.get());
      ThrowIfFailed(child->AddToReferenceArray(AttrParents, parent.get()),
                    host_method::ObjectAddToReferenceArray, child.get());
    } else {
      ThrowIfFailed(parent->RemoveFromReferenceArray(AttrChildren, child.get()),
                    host_method::ObjectRemoveFromReferenceArray, parent.get());
      ThrowIfFailed(child->RemoveFromReferenceArray(AttrParents, parent.get()),
                    host_method::ObjectRemoveFromReferenceArray, child.get());
    }
    if (commit) {
      parent.Commit();
      child.Commit();
    }
    return S_OK;
  } catch (CquvException& e) {
    if (rethrow) throw;
    return e.hr;
  }
}

// The objects removed so far by one RemoveObjectTree call. They stay held
// until the call ends, so no other object can take their address meanwhile.
using RemovedObjects = std::vector<ObjectPtr>;

bool WasRemoved(const RemovedObjects& removed, const ObjectPtr& object) {
  return std::find(removed.begin(), removed.end(), object) != removed.end();
}

// With A over B and C, and D under both, the removal order is D, B, C, A: at C, D is already in
// `removed` and is skipped.
void RemoveTree(const ConfigurationPtr& configuration, const ObjectPtr& object, RemovedObjects& removed) {
  std::vector<ObjectPtr> children;
  // The children are copied first, so unlinking in the loop cannot shift the list being walked.
  if (GetReferenceArrayVector(object, AttrChildren, children, TRUE) == E_OUTOFMEMORY) throw std::bad_alloc();
  for (const ObjectPtr& child : children) {
    // An empty entry, or a child that hangs under an object removed before.
    if (!child || WasRemoved(removed, child)) continue;
    // Left uncommitted here: the recursive call commits the child, and the commit after the loop
    // stores the parent's side.
    UnlinkParentChild(object, child, FALSE, TRUE);
    RemoveTree(configuration, child, removed);
  }
  object.Commit();
  configuration.RemoveObject(object.GetID());
  removed.push_back(object);
}

}  // namespace

HRESULT LinkParentChild(ObjectPtr parent, ObjectPtr child, BOOL commit, BOOL rethrow) {
  return ChangeLink(parent, child, commit, rethrow, true);
}

HRESULT UnlinkParentChild(ObjectPtr parent, ObjectPtr child, BOOL commit, BOOL rethrow) {
  return ChangeLink(parent, child, commit, rethrow, false);
}

int LinkElements(ObjectPtr settingsObject, uint32_t count) {
  if (count == 0 || !settingsObject) return 0;
  HandedOutArray elements;
  if (!elements.Allocate(count)) return 0;
  try {
    uint32_t reported = 0;
    ThrowIfFailed(elements.Read(settingsObject.get(), AttrElements, &reported),
                  host_method::ObjectGetReferenceArray, settingsObject.get());
    // With `count` 4 and an array of 3, the host reports 3 and nothing is linked.
    if (reported != count) return 0;
    for (uint32_t i = 0; i < count; ++i) {
      if (!elements[i]) return 0;
    }
    for (uint32_t i = 0; i < count; ++i) {
      // `elements` still releases this entry itself, so adopting it here would give one reference
      // back twice.
      ObjectPtr element(elements[i]);
      LinkParentChild(settingsObject, element, FALSE, TRUE);
      settingsObject.Commit();
      element.Commit();
    }
    return 1;
  } catch (CquvException&) {
    return 0;
  }
}

HRESULT GetReferenceArrayVector(ObjectPtr object, uint32_t attribute, std::vector<ObjectPtr>& items,
                                BOOL rethrow) {
  if (!object) return E_POINTER;
  try {
    uint32_t length = 0;
    ThrowIfFailed(object->GetReferenceArray(attribute, 0, nullptr, &length),
                  host_method::ObjectGetReferenceArray, object.get());
    if (length == 0) return S_OK;

    HandedOutArray entries;
    if (!entries.Allocate(length)) return E_OUTOFMEMORY;
    ThrowIfFailed(entries.Read(object.get(), attribute, nullptr), host_method::ObjectGetReferenceArray,
                  object.get());
    try {
      // Reserving before the first append means a memory failure leaves `items` as it was.
      items.reserve(items.size() + entries.size());
    } catch (std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
    // Each entry's handed-out reference becomes the reference of its pointer.
    for (uint32_t i = 0; i < entries.size(); ++i) items.push_back(ObjectPtr::Adopt(entries.Take(i)));
    return S_OK;
  } catch (CquvException& e) {
    if (rethrow) throw;
    return e.hr;
  }
}

HRESULT RemoveObjectTree(ConfigurationPtr configuration, ObjectPtr object, BOOL rethrow) {
  if (!configuration || !object) return E_POINTER;
  try {
    RemovedObjects removed;
    RemoveTree(configuration, object, removed);
    return S_OK;
  } catch (CquvException& e) {
    if (rethrow) throw;
    return e.hr;
  } catch (std::bad_alloc&) {
    // Unlike in GetReferenceArrayVector, a memory failure follows `rethrow` too.
    if (rethrow) throw;
    return E_OUTOFMEMORY;
  }
}

}  // namespace vestoq
