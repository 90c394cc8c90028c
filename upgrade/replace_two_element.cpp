#include "upgrade/replace_two_element.h"

#include <cstdint>
#include <iterator>
#include <new>
#include <vector>

#include "store/cquv_exception.h"
#include "store/host_text.h"
#include "store/interfaces.h"
#include "store/object_links.h"
#include "store/reference_array.h"
#include "store/schema_ids.h"
#include "upgrade/class_walk.h"

namespace vestoq {
namespace {

enum class SettingsAction {
  Move,   // the old elements 0 and 1 go into the new settings object
  Share,  // the new reference is pointed at the old settings object itself
};

// One reference of the old object and the one of the new object that carries
// the same role. The old layout is the new one with its first reference moved
// to the end, so old reference k is new reference k + 1 and the last old one
// is the first new one.
struct ReferenceMapRow {
  uint32_t oldReference;
  uint32_t newReference;
  SettingsAction action;
  bool checkElements;  // afterwards the new settings object must hold four elements
};

// Applied in this order.
constexpr ReferenceMapRow kReferenceMap[] = {
    {AttrSettingsRef13, AttrSettingsRef14, SettingsAction::Move, true},    // SubObjectBlock31
    {AttrSettingsRef14, AttrSettingsRef15, SettingsAction::Move, false},   // SubObjectBlock81
    {AttrSettingsRef15, AttrSettingsRef16, SettingsAction::Move, false},   //
    {AttrSettingsRef16, AttrSettingsRef17, SettingsAction::Move, false},   // FindReferenceSettings
    {AttrSettingsRef17, AttrSettingsRef18, SettingsAction::Share, false},  //
    {AttrSettingsRef18, AttrSettingsRef19, SettingsAction::Move, false},   //
    {AttrSettingsRef19, AttrSettingsRef1A, SettingsAction::Move, false},   //
    {AttrSettingsRef1A, AttrSettingsRef1B, SettingsAction::Move, false},   // SubObjectBlock15
    {AttrSettingsRef1B, AttrSettingsRef1C, SettingsAction::Share, false},  //
    {AttrSettingsRef1C, AttrSettingsRef13, SettingsAction::Share, false},  // SynchronizationSettings
};
static_assert(std::size(kReferenceMap) == 10, "one row per settings reference");

// The settings references of the new object, for taking a failed one apart.
constexpr uint32_t kNewObjectReferences[] = {
    AttrSettingsRef13, AttrSettingsRef14, AttrSettingsRef15, AttrSettingsRef16, AttrSettingsRef17,
    AttrSettingsRef18, AttrSettingsRef19, AttrSettingsRef1A, AttrSettingsRef1B, AttrSettingsRef1C,
};

// The board classes whose board child gets its setting in this step. Their
// walks find objects of these classes only.
constexpr const GUID* kBoardChildSettingClasses[] = {&BoardClass_DF026FA6, &BoardClass_AF4010A2};

constexpr int32_t kBoardChildSettingValue = 2;
constexpr double kMovedElementValue = 3.0;

// The old settings objects hold two elements, the new ones four. The new side
// is read with room for one more, so that a fifth element shows.
constexpr uint32_t kOldElements = 2;
constexpr uint32_t kNewElements = 4;
constexpr uint32_t kOldCapacity = 4;
constexpr uint32_t kNewCapacity = kNewElements + 1;

GUID IdOf(IquvObject* object) {
  GUID id{};
  ThrowIfFailed(object->GetID(&id), host_method::ObjectGetID, object);
  return id;
}

// Removes one object; what the store answers is not read, and what it hands
// back is let go at once. After a failed call the out-pointer is not used.
void RemoveFromConfiguration(IquvConfiguration* configuration, const GUID& id) {
  IUnknown* out = nullptr;
  if (SUCCEEDED(configuration->RemoveObject(id, &out)) && out) out->Release();
}

// Reads up to `capacity` entries of the settings object's AttrElements.
// True when exactly `expected` came back and none of them is empty.
bool ReadElements(IquvObject* settings, uint32_t capacity, uint32_t expected, HandedOutArray& elements) {
  if (!elements.Allocate(capacity)) throw std::bad_alloc();
  uint32_t reported = 0;
  ThrowIfFailed(elements.Read(settings, AttrElements, &reported), host_method::ObjectGetReferenceArray,
                settings);
  if (reported != expected || elements.size() != expected) return false;
  for (uint32_t i = 0; i < expected; ++i) {
    if (!elements[i]) return false;
  }
  return true;
}

// The whole reference array, read the two-call way; empty entries stay.
std::vector<ObjectPtr> ReadReferenceArray(const ObjectPtr& object, uint32_t attribute) {
  std::vector<ObjectPtr> items;
  if (GetReferenceArrayVector(object, attribute, items, TRUE) == E_OUTOFMEMORY) throw std::bad_alloc();
  return items;
}

void WriteReferenceArray(const ObjectPtr& object, uint32_t attribute, const std::vector<ObjectPtr>& items) {
  std::vector<IquvObject*> raw;
  raw.reserve(items.size());
  for (const ObjectPtr& item : items) raw.push_back(item.get());
  object.SetReferenceArray(attribute, static_cast<uint32_t>(raw.size()), raw.empty() ? nullptr : raw.data());
}

// Copies the old object's name to the new one and makes it unique in its
// class. A read that hands back no text leaves the name that the store gave.
void CopyName(IquvObject* old, const ObjectPtr& created) {
  HostText name;
  name.Read(old, AttrName);
  if (name.handedOut()) {
    ThrowIfFailed(created->SetString(AttrName, name.get()), host_method::ObjectSetString, created.get());
  }
  name.Free();
  (void)MakeNameUnique(created.get());
}

// The element check of the first row: the new settings object holds exactly
// four elements, and the first two get the moved elements' value.
bool SetMovedElementValue(const ObjectPtr& settings) {
  if (!settings) return false;
  HandedOutArray elements;
  if (!ReadElements(settings.get(), kNewCapacity, kNewElements, elements)) return false;
  for (uint32_t i = 0; i < 2; ++i) {
    ThrowIfFailed(elements[i]->SetF64(AttrElementValue4F, kMovedElementValue), host_method::ObjectSetF64,
                  elements[i]);
  }
  return true;
}

// Takes a new object that could not be completed out of the configuration
// again: its settings objects with their elements, then the object. It holds
// nothing of the old object then, since only the first row has been worked
// and its move did not happen. Nothing is committed.
void RemoveUnfinished(const ObjectPtr& created, IquvConfiguration* configuration) {
  for (uint32_t reference : kNewObjectReferences) {
    const ObjectPtr settings = created.GetReference(reference);
    if (!settings) continue;
    for (const ObjectPtr& element : ReadReferenceArray(settings, AttrElements)) {
      if (element) RemoveFromConfiguration(configuration, IdOf(element.get()));
    }
    RemoveFromConfiguration(configuration, IdOf(settings.get()));
  }
  RemoveFromConfiguration(configuration, IdOf(created.get()));
}

// Puts the new object in the old one's place under each of its parents.
// Empty entries are passed over and stay where they stand.
void HandOverParents(const ObjectPtr& old, const GUID& oldId, const ObjectPtr& created) {
  const std::vector<ObjectPtr> parents = ReadReferenceArray(old, AttrParents);
  WriteReferenceArray(created, AttrParents, parents);
  for (const ObjectPtr& parent : parents) {
    if (!parent) continue;
    std::vector<ObjectPtr> children = ReadReferenceArray(parent, AttrChildren);
    for (ObjectPtr& child : children) {
      if (child && IdOf(child.get()) == oldId) {
        child = created;
        break;
      }
    }
    WriteReferenceArray(parent, AttrChildren, children);
    parent.SetReference(AttrMotionObject, created.get());
  }
}

void SetBoardChildSetting(IquvObject* board) {
  ObjectPtr child;
  const HRESULT hr = board->GetReference(AttrBoardChild, child.put());
  if (FAILED(hr)) child.Abandon();
  ThrowIfFailed(hr, host_method::ObjectGetReference, board);
  if (!child) return;
  ThrowIfFailed(child->SetI32(AttrBoardChildSetting, kBoardChildSettingValue), host_method::ObjectSetI32,
                child.get());
}

}  // namespace

HRESULT MoveElementsIntoSettings(ObjectPtr oldSettings, ObjectPtr newSettings,
                                 IquvConfiguration* configuration) {
  if (!oldSettings || !newSettings || !configuration) return E_POINTER;

  HandedOutArray oldElements;
  if (!ReadElements(oldSettings.get(), kOldCapacity, kOldElements, oldElements)) return E_FAIL;
  HandedOutArray newElements;
  if (!ReadElements(newSettings.get(), kNewCapacity, kNewElements, newElements)) return E_FAIL;

  // The new object's own first two elements make room for the old ones.
  RemoveFromConfiguration(configuration, IdOf(newElements[0]));
  RemoveFromConfiguration(configuration, IdOf(newElements[1]));

  IquvObject* merged[kNewElements] = {oldElements[0], oldElements[1], newElements[2], newElements[3]};
  newSettings.SetReferenceArray(AttrElements, kNewElements, merged);
  for (IquvObject* element : merged) LinkParentChild(newSettings, ObjectPtr(element), FALSE, TRUE);

  RemoveFromConfiguration(configuration, IdOf(oldSettings.get()));
  return S_OK;
}

HRESULT ReplaceTwoElementObject(IquvObject* old, IquvConfiguration* configuration) {
  if (!old || !configuration) return E_POINTER;

  ObjectPtr created;
  const HRESULT hr = configuration->CreateObject(MotionClass_178A75BF, 1, created.put());
  if (FAILED(hr)) {
    created.Abandon();
    return hr;
  }
  // A success that hands out no object leaves nothing to build on.
  if (!created) return E_FAIL;

  const ObjectPtr oldObject(old);
  CopyName(old, created);

  for (const ReferenceMapRow& row : kReferenceMap) {
    const ObjectPtr oldSettings = oldObject.GetReference(row.oldReference);
    if (row.action == SettingsAction::Move) {
      const ObjectPtr newSettings = created.GetReference(row.newReference);
      // A row whose elements do not fit keeps both settings objects as they are.
      if (oldSettings && newSettings) (void)MoveElementsIntoSettings(oldSettings, newSettings, configuration);
      if (newSettings) LinkParentChild(created, newSettings, FALSE, TRUE);
      if (row.checkElements && !SetMovedElementValue(newSettings)) {
        RemoveUnfinished(created, configuration);
        return E_FAIL;
      }
    } else if (oldSettings) {
      // The new object's own settings object at this reference stays in the
      // configuration, neither unlinked nor removed.
      created.SetReference(row.newReference, oldSettings.get());
      LinkParentChild(created, oldSettings, FALSE, TRUE);
    }
  }

  const GUID oldId = IdOf(old);
  HandOverParents(oldObject, oldId, created);
  RemoveFromConfiguration(configuration, oldId);
  return S_OK;
}

HRESULT UpgradeConfigurationToVersion6(IquvConfiguration* configuration) {
  if (!configuration) return E_POINTER;

  HRESULT failed = S_OK;
  (void)ForEachObjectOfClass(configuration, MotionClass_FE7FC4BB, 1, 0, [&](IquvObject* object) {
    const HRESULT hr = ReplaceTwoElementObject(object, configuration);
    if (FAILED(hr)) failed = hr;
    return hr;
  });
  if (FAILED(failed)) return failed;

  for (const GUID* boardClass : kBoardChildSettingClasses) {
    (void)ForEachObjectOfClass(configuration, *boardClass, 0, 0,
                               [](IquvObject* board) { SetBoardChildSetting(board); });
  }
  return S_OK;
}

}  // namespace vestoq
