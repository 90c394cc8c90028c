// The classes that the stand-in store knows, declared as data.
//
// A class is named by its GUID, may derive from one base class, and lists the
// attributes its objects have (its base's attributes are inherited; a
// sub-object's reference is an attribute of its owner; a class used for
// settings objects has kAttrElements and kAttrElementCount). An
// attribute's type is given by the top byte of its id (see AttrTypeOf). The
// sub-objects a class lists are created with each of its objects when
// CreateObject is asked for them (flags 1), in the order they are declared.
//
//   sim::Schema schema;
//   schema.Add(sim::ClassDef(kBoardBase, "BoardBase").Attr(kAttrSlot).Attr(kAttrName));
//   schema.Add(sim::ClassDef(kBoardA, "BoardA").Base(kBoardBase).SubObject(kAttrChild, kChildClass));
//   schema.Add(sim::ClassDef(kMotion, "Motion").Attr(kAttrName).Settings(0x20C00013, kSettings, kElement,
//   4));
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <variant>
#include <vector>

#include "platform/win.h"

namespace sim {

// Attribute value types, by the top byte of the id.
enum class AttrType : uint8_t {
  Unknown = 0,
  U32 = 0x58,
  I32 = 0x5A,
  F64 = 0x68,
  String = 0xB8,
  Reference = 0x20,
  ReferenceArray = 0xEE,
  ArrayValue = 0xE2,  // set from text only ("{}": empty)
};
AttrType AttrTypeOf(uint32_t attr);
// U32 and I32 attributes hold the same 32 bits.
inline bool IsInteger(AttrType t) { return t == AttrType::U32 || t == AttrType::I32; }

// The two attributes every settings object carries: its elements, and their number.
constexpr uint32_t kAttrElements = 0xEEC00010;
constexpr uint32_t kAttrElementCount = 0x58C00012;

// The text form of an array value ("{}" is the empty one).
struct ArrayValue {
  std::string text;
  bool operator==(const ArrayValue& o) const { return text == o.text; }
};

// One stored value. A reference is the id of its target (all zero: empty);
// a reference array may hold empty entries.
using Value =
    std::variant<std::monostate, uint32_t, double, std::u16string, GUID, std::vector<GUID>, ArrayValue>;

// The value an unset attribute of this type reads as: 0, 0.0, "", an empty
// reference, an empty array.
Value DefaultValueOf(AttrType t);

// Whether `v` holds the kind of value an attribute of type `t` stores (an
// unset value, std::monostate, holds none).
bool ValueFits(AttrType t, const Value& v);

// A sub-object created with its owner and stored in the owner's reference
// attribute `reference`; it gets its own class's sub-objects in turn.
struct SubObjectDef {
  uint32_t reference;
  GUID classId;
};

// A settings object created with its owner at `reference`, holding
// `elementCount` new objects of `elementClass` in kAttrElements, and that
// number in kAttrElementCount.
struct SettingsDef {
  uint32_t reference;
  GUID settingsClass;
  GUID elementClass;
  uint32_t elementCount;
};

struct ClassDef {
  ClassDef() = default;
  ClassDef(const GUID& id, std::string name) : id(id), name(std::move(name)) {}

  // Builders; each returns the definition for chaining.
  ClassDef& Base(const GUID& base);
  ClassDef& Attr(uint32_t attr);                      // unset: the type's default
  ClassDef& Attr(uint32_t attr, Value defaultValue);  // unset: this value
  ClassDef& SubObject(uint32_t reference, const GUID& classId);
  ClassDef& Settings(uint32_t reference, const GUID& settingsClass, const GUID& elementClass,
                     uint32_t elementCount);
  // Accept every attribute whose id has a known type byte (for quick fixtures).
  ClassDef& AnyAttribute();

  GUID id{};
  std::string name;  // used in logs and reports
  bool hasBase = false;
  GUID base{};
  std::map<uint32_t, Value> attributes;  // id -> default (monostate: the type's default)
  std::vector<SubObjectDef> subObjects;
  std::vector<SettingsDef> settings;
  bool anyAttribute = false;
};

// Every class the store knows. A Host takes a copy when it is made.
class Schema {
 public:
  // Adds or replaces a class. Checked when a Host is made from the schema.
  Schema& Add(ClassDef def);
  const ClassDef* Find(const GUID& id) const;
  const std::vector<ClassDef>& Classes() const { return classes_; }

  // True when `cls` is `base` or derives from it, at any depth.
  bool DerivesFrom(const GUID& cls, const GUID& base) const;
  // Empty when the schema is sound, else what is wrong: unknown base or
  // sub-object classes, base cycles, sub-object cycles, attribute ids whose
  // type byte is unknown, references that are not 0x20 ids.
  std::string Check() const;

 private:
  std::vector<ClassDef> classes_;
};

// "{F43DF302-FF3D-11D2-BFF4-006097B78002}"
std::string GuidText(const GUID& id);

}  // namespace sim
