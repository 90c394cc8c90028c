/*
 * Fills a Schema with the classes a simulated host needs for the plug-in: the attributes each one
 * has and the objects that come with it. Two constant tables, one of motion classes and one of
 * board classes, drive AddPluginClasses, which turns their rows into ClassDef values and hands
 * them to Schema::Add. Classes refer to one another by GUID alone, so a definition may name a
 * class that is added later, as the board classes do with their sub-objects. The options change
 * board classes only. PluginElementCount reads the motion table directly and needs no Schema.
 */
#include "sim/host/plugin_schema.h"

#include <string>

#include "store/schema_ids.h"

namespace sim {
namespace {

using namespace vestoq;

// The stand-in's own GUIDs for the host's classes: {5E7A0000-0000-4000-8000-0000000000nn}.
constexpr GUID HostClass(uint8_t n) { return {0x5E7A0000, 0x0000, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, n}}; }

// One row per motion class. Just the first referenceCount entries of references are read, so list
// and count must change together: a class that lists five has zeros in the other five slots, and a
// count of 9 for MotionClass_178A75BF would drop AttrSettingsRef13, its last entry, and with it
// the synchronization settings object.
struct MotionClassDef {
  const GUID* id;
  const char* name;
  uint32_t elementCount;
  uint32_t syncReference;  // 0: none; its settings object is a synchronization settings object
  uint32_t references[10];
  uint32_t referenceCount;
};

// The settings references of each class, as its link tree follows them.
const MotionClassDef kMotionClasses[] = {
    {&MotionClass_178A75BF,
     "MotionClass_178A75BF",
     4,
     AttrSettingsRef13,
     {AttrSettingsRef14, AttrSettingsRef15, AttrSettingsRef16, AttrSettingsRef17, AttrSettingsRef18,
      AttrSettingsRef19, AttrSettingsRef1A, AttrSettingsRef1B, AttrSettingsRef1C, AttrSettingsRef13},
     10},
    {&MotionClass_DC0987F5,
     "MotionClass_DC0987F5",
     4,
     AttrSettingsRef1C,
     {AttrSettingsRef13, AttrSettingsRef14, AttrSettingsRef15, AttrSettingsRef16, AttrSettingsRef17,
      AttrSettingsRef19, AttrSettingsRef1A, AttrSettingsRef1B, AttrSettingsRef1C},
     9},
    {&MotionClass_2CDE2B24,
     "MotionClass_2CDE2B24",
     8,
     AttrSettingsRef1C,
     {AttrSettingsRef13, AttrSettingsRef14, AttrSettingsRef15, AttrSettingsRef16, AttrSettingsRef17,
      AttrSettingsRef18, AttrSettingsRef19, AttrSettingsRef1A, AttrSettingsRef1B, AttrSettingsRef1C},
     10},
    {&MotionClass_FE7FC4BB,
     "MotionClass_FE7FC4BB",
     2,
     AttrSettingsRef1C,
     {AttrSettingsRef13, AttrSettingsRef14, AttrSettingsRef15, AttrSettingsRef16, AttrSettingsRef17,
      AttrSettingsRef18, AttrSettingsRef19, AttrSettingsRef1A, AttrSettingsRef1B, AttrSettingsRef1C},
     10},
    {&MotionClass_3C6D2099,
     "MotionClass_3C6D2099",
     6,
     0,
     {AttrSettingsRef14, AttrSettingsRef15, AttrSettingsRef16, AttrSettingsRef17, AttrSettingsRef18,
      AttrSettingsRef19, AttrSettingsRef1A, AttrSettingsRef1B, AttrSettingsRef1C},
     9},
    {&MotionClass_D2CBE151,
     "MotionClass_D2CBE151",
     4,
     0,
     {AttrSettingsRef13, AttrSettingsRef14, AttrSettingsRef15, AttrSettingsRef16, AttrSettingsRef17},
     5},
    {&MotionClass_6A50E97E,
     "MotionClass_6A50E97E",
     4,
     0,
     {AttrSettingsRef13, AttrSettingsRef14, AttrSettingsRef15, AttrSettingsRef16, AttrSettingsRef17},
     5},
    {&MotionClass_E4FB42BC,
     "MotionClass_E4FB42BC",
     4,
     0,
     {AttrSettingsRef14, AttrSettingsRef15, AttrSettingsRef16, AttrSettingsRef17, AttrSettingsRef13},
     5},
};

// One row per board class. legacyOnly matters only while legacyClassesDeriveFromBoardBase is off;
// with the option on, both kinds of row derive from BoardBaseClass.
struct BoardClassDef {
  const GUID* id;
  const char* name;
  bool legacyOnly;
};

const BoardClassDef kBoardClasses[] = {
    {&BoardClass_AB745077, "BoardClass_AB745077", false},
    {&BoardClass_A4B6482F, "BoardClass_A4B6482F", false},
    {&BoardClass_1DED31C0, "BoardClass_1DED31C0", false},
    {&BoardClass_B887567C, "BoardClass_B887567C", false},
    {&BoardClass_DE423C12, "BoardClass_DE423C12", false},
    {&BoardClass_BE4063D2, "BoardClass_BE4063D2", false},
    {&BoardClass_046B7DD4, "BoardClass_046B7DD4", false},
    {&BoardClass_C3C25ACB, "BoardClass_C3C25ACB", false},
    {&BoardClass_3A93790A, "BoardClass_3A93790A", false},
    {&BoardClass_075BE6E9, "BoardClass_075BE6E9", false},
    {&BoardClass_3085C2A6, "BoardClass_3085C2A6", false},
    {&BoardClass_F664D35E, "BoardClass_F664D35E", false},
    {&BoardClass_F2A14D5A, "BoardClass_F2A14D5A", false},
    {&BoardClass_08538C48, "BoardClass_08538C48", false},
    {&BoardClass_0C531F88, "BoardClass_0C531F88", false},
    {&BoardClass_92F53003, "BoardClass_92F53003", false},
    {&BoardClass_195CABDE, "BoardClass_195CABDE", false},
    {&BoardClass_F5647C9C, "BoardClass_F5647C9C", false},
    {&BoardClass_6F727EF2, "BoardClass_6F727EF2", false},
    {&BoardClass_62B4BAE1, "BoardClass_62B4BAE1", false},
    {&BoardClass_203920E5, "BoardClass_203920E5", false},
    {&BoardClass_AD3D4F35, "BoardClass_AD3D4F35", false},
    {&BoardClass_FA4CBE1D, "BoardClass_FA4CBE1D", false},
    {&BoardClass_AF4010A2, "BoardClass_AF4010A2", false},
    {&BoardClass_DF026FA6, "BoardClass_DF026FA6", false},
    {&BoardClass_7AEF58D4, "BoardClass_7AEF58D4", false},
    {&BoardClass_D6D2A7C3, "BoardClass_D6D2A7C3", true},
    {&BoardClass_E181619B, "BoardClass_E181619B", true},
};

// Indexed by the reference minus AttrSettingsRef13, so the order is fixed: index 0 holds 0x13 and
// index 9 holds 0x1C. SettingsClassAt and the settings loop in AddPluginClasses both count on it.
constexpr GUID kSettingsClasses[10] = {HostClass(0x13), HostClass(0x14), HostClass(0x15), HostClass(0x16),
                                       HostClass(0x17), HostClass(0x18), HostClass(0x19), HostClass(0x1A),
                                       HostClass(0x1B), HostClass(0x1C)};

// The attributes that every object of the plug-in's tree has.
ClassDef TreeClass(const GUID& id, std::string name) {
  ClassDef def(id, std::move(name));
  def.Attr(AttrName).Attr(AttrChildren).Attr(AttrParents).Attr(AttrPluginMark);
  return def;
}

ClassDef BoardClass(const BoardClassDef& board, const PluginSchemaOptions& options) {
  ClassDef def(*board.id, board.name);
  // A row with legacyOnly false derives from the base under either setting. Only
  // BoardClass_D6D2A7C3 and BoardClass_E181619B can reach the other branch, and only with the
  // option off.
  if (!board.legacyOnly || options.legacyClassesDeriveFromBoardBase) {
    def.Base(BoardBaseClass);
  } else {
    // Without the base, the class carries the board attributes itself.
    def = TreeClass(*board.id, board.name);
    // TreeClass has already entered AttrName without a default; this call overwrites that entry
    // with one. The attributes from here on repeat those AddPluginClasses gives BoardBaseClass, so
    // the two lists must change together or the legacy classes will differ from the rest.
    def.Attr(AttrName, Value(std::u16string(u"Board")))
        .Attr(AttrBoardSlot)
        .Attr(AttrBoardType)
        .Attr(AttrBoardIdentity)
        .Attr(AttrBoardPresent);
    def.Attr(AttrCreatedByScan).Attr(AttrMotionObject).Attr(AttrBoardChild).Attr(AttrBoardSubObject);
    def.Attr(AttrBoardOptionalSubObject);
  }
  // Sub-objects are added after the branches because the second branch assigns a whole new
  // ClassDef and would discard them. They are registered on each board class, not on
  // BoardBaseClass, whose own definition has none.
  def.SubObject(AttrBoardChild, kBoardChildClass).SubObject(AttrBoardSubObject, kBoardSubObjectClass);
  // With None neither branch runs: the attribute still exists, but no sub-object is registered for
  // it.
  if (options.optionalSubObject == OptionalSubObject::OnePart) {
    def.SubObject(AttrBoardOptionalSubObject, kOptionalSubObjectOnePartClass);
  } else if (options.optionalSubObject == OptionalSubObject::TwoParts) {
    def.SubObject(AttrBoardOptionalSubObject, kOptionalSubObjectClass);
  }
  return def;
}

}  // namespace

// These numbers must differ from each other and from the 0x13 to 0x1C of the settings classes:
// Schema::Add takes an equal id for the same class and would silently replace the earlier
// definition.
const GUID kBoardChildClass = HostClass(0x01);
const GUID kBoardSubObjectClass = HostClass(0x02);
const GUID kOptionalSubObjectClass = HostClass(0x03);
const GUID kOptionalSubObjectOnePartClass = HostClass(0x04);
const GUID kSubObjectPartClass = HostClass(0x05);
const GUID kSettingsElementClass = HostClass(0x06);

GUID SettingsClassAt(uint32_t reference) {
  // The subtraction is unsigned, so a reference below AttrSettingsRef13 wraps to a huge value and
  // fails the same test as one above the range; both give a zero GUID. AttrSettingsRef13 + 7 gives
  // i = 7, the class numbered 0x1A.
  const uint32_t i = reference - AttrSettingsRef13;
  return i < 10 ? kSettingsClasses[i] : GUID{};
}

// MotionClass_2CDE2B24 gives 8, for example. The count leaves out the synchronization settings
// object, which gets one element whatever the class.
uint32_t PluginElementCount(const GUID& motionClass) {
  for (const MotionClassDef& m : kMotionClasses) {
    if (*m.id == motionClass) return m.elementCount;
  }
  return 0;
}

// A second run on the same schema with other options replaces these classes in place, since
// Schema::Add matches by id; classes with other ids stay as they were.
void AddPluginClasses(Schema& schema, const PluginSchemaOptions& options) {
  // Board objects and what the host creates with them.
  ClassDef base = TreeClass(BoardBaseClass, "BoardBaseClass");
  base.Attr(AttrBoardSlot).Attr(AttrBoardType).Attr(AttrBoardIdentity).Attr(AttrBoardPresent);
  base.Attr(AttrCreatedByScan).Attr(AttrMotionObject).Attr(AttrBoardChild).Attr(AttrBoardSubObject);
  base.Attr(AttrBoardOptionalSubObject).Attr(AttrName, Value(std::u16string(u"Board")));
  schema.Add(std::move(base));
  for (const BoardClassDef& board : kBoardClasses) schema.Add(BoardClass(board, options));

  schema.Add(TreeClass(kBoardChildClass, "BoardChild").Attr(AttrBoardChildInfo).Attr(AttrBoardChildSetting));
  schema.Add(TreeClass(kBoardSubObjectClass, "BoardSubObject")
                 .Attr(AttrSubObjectRef10)
                 .Attr(AttrSubObjectRef11)
                 .SubObject(AttrSubObjectRef10, kSubObjectPartClass)
                 .SubObject(AttrSubObjectRef11, kSubObjectPartClass));
  schema.Add(TreeClass(kOptionalSubObjectClass, "OptionalSubObject")
                 .Attr(AttrSubObjectRef10)
                 .Attr(AttrSubObjectRef11)
                 .SubObject(AttrSubObjectRef10, kSubObjectPartClass)
                 .SubObject(AttrSubObjectRef11, kSubObjectPartClass));
  // Both references are attributes here too, but only AttrSubObjectRef10 gets a part, so
  // AttrSubObjectRef11 has no object registered.
  schema.Add(TreeClass(kOptionalSubObjectOnePartClass, "OptionalSubObjectOnePart")
                 .Attr(AttrSubObjectRef10)
                 .Attr(AttrSubObjectRef11)
                 .SubObject(AttrSubObjectRef10, kSubObjectPartClass));
  schema.Add(TreeClass(kSubObjectPartClass, "SubObjectPart"));

  // Settings objects and their elements.
  for (uint32_t i = 0; i < 10; ++i) {
    static const char kDigits[] = "0123456789ABCDEF";
    // Builds the two-digit hex suffix: i = 7 gives n = 0x1A, whose high digit 1 and low digit 10
    // make "Settings1A".
    const uint32_t n = 0x13 + i;
    std::string name = "Settings";
    name += kDigits[n >> 4];
    name += kDigits[n & 15];
    schema.Add(TreeClass(kSettingsClasses[i], name).Attr(AttrElements).Attr(AttrElementCount).AnyAttribute());
  }
  schema.Add(TreeClass(kSettingsElementClass, "Element").AnyAttribute());
  schema.Add(TreeClass(SyncSettingsClass, "SyncSettingsClass")
                 .Attr(AttrElements)
                 .Attr(AttrElementCount)
                 .Attr(AttrSyncSettingsValue11)
                 .Attr(AttrName, Value(std::u16string(u"Synchronization Settings"))));
  ClassDef syncElement = TreeClass(SyncElementClass, "SyncElementClass");
  // This class does not call AnyAttribute, so these six, the three below and the four from
  // TreeClass are all it declares.
  for (uint32_t attr = 0x58C00010; attr <= 0x58C00015; ++attr) syncElement.Attr(attr);
  syncElement.Attr(0xE2C00016).Attr(0xE2C00017).Attr(0x58C00018);
  schema.Add(std::move(syncElement));

  // Motion objects.
  for (const MotionClassDef& m : kMotionClasses) {
    ClassDef def = TreeClass(*m.id, m.name);
    def.Attr(AttrName, Value(std::u16string(u"Motion"))).AnyAttribute();
    // All ten references become attributes, listed or not: MotionClass_D2CBE151 has
    // AttrSettingsRef18 to AttrSettingsRef1C as attributes with no settings object registered.
    for (uint32_t ref = AttrSettingsRef13; ref <= AttrSettingsRef1C; ++ref) def.Attr(ref);
    // Created in reference order.
    for (uint32_t ref = AttrSettingsRef13; ref <= AttrSettingsRef1C; ++ref) {
      // The outer loop sets the order, not the table: MotionClass_178A75BF lists AttrSettingsRef13
      // last, yet its settings object is registered first.
      bool listed = false;
      for (uint32_t k = 0; k < m.referenceCount; ++k) listed = listed || m.references[k] == ref;
      if (!listed) continue;
      // A syncReference of 0 matches no reference, so such a class gets ordinary settings objects
      // only. For MotionClass_DC0987F5, AttrSettingsRef1C gets the synchronization class with one
      // element and the other eight references get host classes with four each.
      if (ref == m.syncReference) {
        def.Settings(ref, SyncSettingsClass, SyncElementClass, 1);
      } else {
        def.Settings(ref, SettingsClassAt(ref), kSettingsElementClass, m.elementCount);
      }
    }
    schema.Add(std::move(def));
  }
}

Schema PluginSchema(const PluginSchemaOptions& options) {
  Schema schema;
  AddPluginClasses(schema, options);
  return schema;
}

}  // namespace sim
