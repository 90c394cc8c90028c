// The preamble of the full version-5 tables: a fresh "Synchronization
// Settings" object, and the rescale of one value on each SubObjectBlock81
// element.
#include "tables/preamble.h"

#include <cmath>
#include <cstddef>

#include "store/attribute_path.h"
#include "store/configuration_of.h"
#include "store/host_calls.h"
#include "store/host_text.h"
#include "store/interface_ptr.h"
#include "store/object_links.h"
#include "store/reference_array.h"
#include "store/schema_ids.h"

namespace vestoq {
namespace {

// A narrow literal as a NUL-terminated WCHAR text, built at compile time.
template <size_t N>
struct WideText {
  WCHAR text[N];
};
template <size_t N>
constexpr WideText<N> Widen(const char (&narrow)[N]) {
  WideText<N> wide{};
  for (size_t i = 0; i < N; ++i) wide.text[i] = static_cast<WCHAR>(narrow[i]);
  return wide;
}

constexpr auto kSyncSettingsName = Widen("Synchronization Settings");

// The whole text, case-sensitive.
bool IsSyncSettingsName(const WCHAR* text) {
  for (size_t i = 0;; ++i) {
    if (text[i] != kSyncSettingsName.text[i]) return false;
    if (text[i] == 0) return true;
  }
}

// A new object of `classId` with its sub-objects; empty when the host cannot
// make one.
ObjectPtr CreateObject(IquvConfiguration* configuration, const GUID& classId) {
  ObjectPtr created;
  if (FAILED(configuration->CreateObject(classId, 1, created.put()))) created.Abandon();
  return created;
}

// Takes an object that this call made out of the configuration again. Neither
// call's answer is read: there is nothing more to be done about either.
void RemoveMadeObject(IquvConfiguration* configuration, const ObjectPtr& object) {
  GUID id{};
  if (object->GetID(&id) >= 0) configuration->RemoveObject(id, nullptr);
}

// The object at a reference, or empty when it is unset or the read fails;
// `read`, when given, tells the two apart. Raises nothing.
ObjectPtr ReferenceOf(IquvObject* object, uint32_t reference, bool* read = nullptr) {
  ObjectPtr referenced;
  const bool succeeded = SUCCEEDED(object->GetReference(reference, referenced.put()));
  if (!succeeded) referenced.Abandon();
  if (read) *read = succeeded;
  return referenced;
}

// The decimal text of an element index.
void IndexText(uint32_t index, char (&out)[11]) {
  char digits[10];
  size_t n = 0;
  do {
    digits[n++] = static_cast<char>('0' + index % 10);
    index /= 10;
  } while (index != 0);
  for (size_t i = 0; i < n; ++i) out[i] = digits[n - 1 - i];
  out[n] = '\0';
}

// The rescaled value: 1.0 below 1 (and for a sum that is not a number), 2500.0
// from 2500 on, the whole part otherwise.
double RescaledValue(double factor, double value) {
  const double x = factor * 0.0625 * value + 0.5;
  if (!(x >= 1.0)) return 1.0;
  if (x >= 2500.0) return 2500.0;
  return std::trunc(x);
}

// Factor = element 0's AttrElementValue10 of the settings object at `reference`,
// plus 1. A missing settings object, element or value counts as 0, a factor of 1.
double LoadRescaleFactor(IquvObject* object, uint32_t reference) {
  double source = 0.0;
  const ObjectPtr settings = ReferenceOf(object, reference);
  if (settings) {
    HandedOutArray first;
    if (first.Allocate(1)) {
      first.Read(settings.get(), AttrElements, nullptr);
      // A failed read leaves the source as it was: what it wrote is not a value.
      double read = 0.0;
      if (first.size() == 1 && first[0] && first[0]->GetF64(AttrElementValue10, &read) >= 0) source = read;
    }
  }
  return source + 1.0;
}

}  // namespace

void AddSynchronizationSettings(IquvObject* object, uint32_t reference, uint32_t variant) {
  const ObjectPtr motion(object);
  const ConfigurationPtr configuration = ConfigurationOf(object);
  if (!configuration) return;

  // A list the class's linking built holds `base` other settings objects, then
  // the synchronization settings. Room for one more entry than that tells a
  // list of exactly base + 1 from a longer one.
  const uint32_t base = variant == 6 ? 8 : 9;
  HandedOutArray children;
  if (!children.Allocate(base + 2)) return;
  ThrowIfFailed(children.Read(object, AttrChildren, nullptr), host_method::ObjectGetReferenceArray, object);

  bool replacing = false;
  if (children.size() == base + 1 && children[base]) {
    HostText name;
    name.Read(children[base], AttrName);
    replacing = IsSyncSettingsName(name.get());
  }
  // What the reference names now, so that a failure below can give it back.
  // The read serves only that: when the host refuses it, the work goes on.
  bool earlierKnown = false;
  const ObjectPtr earlierTarget = ReferenceOf(object, reference, &earlierKnown);

  // Both new objects exist before anything is changed.
  const ObjectPtr settings = CreateObject(configuration.get(), SyncSettingsClass);
  if (!settings) return;
  const ObjectPtr element = CreateObject(configuration.get(), SyncElementClass);
  if (!element) {
    RemoveMadeObject(configuration.get(), settings);
    return;
  }

  // From here a failure leaves the motion object as it was found: its list of
  // children is written back, and so is its reference when its earlier target
  // could be read (else it names the old object, or nothing); the old object
  // is still in the configuration, and both new objects are taken out again.
  // The old object leaves the configuration only once the new one is
  // committed. A write back that the host refuses as well leaves its part as
  // the failed step left it.
  //
  // Kept, yet out of the motion object's list: the old object lets go of the
  // motion object as its parent too, so that no half of that link is left.
  const auto unlinkOld = [&] { children[base]->RemoveFromReferenceArray(AttrParents, object); };
  GUID oldId{};
  bool dropped = false;
  bool referenced = false;
  bool linking = false;
  try {
    if (replacing) {
      // Its id, for its removal once the new object is committed: read only
      // once both new objects exist, so that a refused read ends no run that
      // a refused creation lets go on.
      ThrowIfFailed(children[base]->GetID(&oldId), host_method::ObjectGetID, children[base]);
      // Drops the last entry; the old object's AttrParents is left as it is.
      IquvObject* kept[10];
      for (uint32_t i = 0; i < base; ++i) kept[i] = children[i];
      motion.SetReferenceArray(AttrChildren, base, kept);
      dropped = true;
    }

    motion.SetReference(reference, settings.get());
    referenced = true;
    IquvObject* elements[1] = {element.get()};
    settings.SetReferenceArray(AttrElements, 1, elements);
    settings.SetU32(AttrSyncSettingsValue11, 10);
    settings.SetU32(AttrElementCount, 1);
    ThrowIfFailed(settings->SetString(AttrName, kSyncSettingsName.text), host_method::ObjectSetString,
                  settings.get());
    settings.SetI32(AttrPluginMark, 1);

    linking = true;
    LinkParentChild(motion, settings, FALSE, TRUE);

    settings.Commit();
    element.Commit();
    motion.Commit();
  } catch (...) {
    // The failure that brought us here is the one reported; what these calls
    // answer only decides what else can be done.
    bool listed = false;  // the motion object's list is the one it had
    if (dropped) {
      // The entries as they were read, the old object's last: an entry whose
      // object is gone reads back as NULL, as in the list the drop wrote.
      IquvObject* all[11];
      for (uint32_t i = 0; i <= base; ++i) all[i] = children[i];
      listed = SUCCEEDED(motion->SetReferenceArray(AttrChildren, base + 1, all));
      if (!listed) unlinkOld();
    }
    if (!listed && linking) motion->RemoveFromReferenceArray(AttrChildren, settings.get());
    if (referenced) {
      // An earlier target that could not be read is not given back. The old
      // object takes its place when there is one (what the reference names
      // in a list the class's linking built; it is still in the
      // configuration), and nothing otherwise: the reference is never left
      // naming a new object removed below.
      IquvObject* const restored = earlierKnown ? earlierTarget.get() : replacing ? children[base] : nullptr;
      motion->SetReference(reference, restored);
    }
    RemoveMadeObject(configuration.get(), element);
    RemoveMadeObject(configuration.get(), settings);
    throw;
  }
  // Kept when the host refuses to remove it.
  if (replacing && FAILED(configuration->RemoveObject(oldId, nullptr))) unlinkOld();
}

void RescaleElementValues(IquvObject* object, uint32_t elementCount, uint32_t referenceA,
                          uint32_t referenceB) {
  if (elementCount == 0) return;
  const ObjectPtr settings = ReferenceOf(object, referenceA);
  if (!settings) return;
  HandedOutArray elements;
  if (!elements.Allocate(elementCount)) return;
  elements.Read(settings.get(), AttrElements, nullptr);

  // Loaded when the first element needs it, and again while it is exactly 0.
  double factor = 0.0;
  for (uint32_t i = 0; i < elements.size(); ++i) {
    IquvObject* element = elements[i];
    if (element) {
      double value = 0.0;
      double referenceValue = 0.0;
      // An element whose values cannot be read keeps its value.
      const HRESULT readValue = element->GetF64(AttrElementValueD4, &value);
      const HRESULT readReference = element->GetF64(AttrElementValueD7, &referenceValue);
      if (readValue >= 0 && readReference >= 0) {
        if (referenceValue == value) {
          element->SetF64(AttrElementValueD4, 10.0);
        } else {
          if (factor == 0.0) factor = LoadRescaleFactor(object, referenceB);
          element->SetF64(AttrElementValueD4, RescaledValue(factor, value));
        }
      }
    }

    char index[11];
    IndexText(i, index);
    struct Leaf {
      uint32_t id;
      const char* text;
    };
    static constexpr Leaf kLeaves[] = {
        {AttrElementValueD5, "0"}, {AttrElementValueD6, "2500"}, {AttrElementValueD7, "10"}};
    for (const Leaf& leaf : kLeaves) {
      const AttributePathRecord path[3] = {
          {referenceA, AttributeKind::Reference, ""},
          {AttrElements, AttributeKind::Element, index},
          {leaf.id, AttributeKind::Float, leaf.text},
      };
      ApplyAttributePath(object, path, 3);  // its result is not read
    }
  }
}

}  // namespace vestoq
