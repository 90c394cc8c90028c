/*
 * Implements the class descriptions of the simulated store and the checks on them. ClassDef is
 * filled through chained calls, Schema keeps the definitions and finds them by GUID, and Check
 * reports contradictions among them as text. An attribute's type is read from its number, so no
 * separate type table has to be kept. Add verifies nothing, which lets classes arrive in any
 * order; Check therefore belongs after the last Add.
 */
#include "sim/host/schema.h"

#include <cstdio>
#include <set>

namespace sim {

// The top byte of the number carries the type: 0x58C00010 >> 24 is 0x58, so U32, and 0xE2C00016
// gives ArrayValue.
AttrType AttrTypeOf(uint32_t attr) {
  switch (attr >> 24) {
    case 0x58:
      return AttrType::U32;
    case 0x5A:
      return AttrType::I32;
    case 0x68:
      return AttrType::F64;
    case 0xB8:
      return AttrType::String;
    case 0x20:
      return AttrType::Reference;
    case 0xEE:
      return AttrType::ReferenceArray;
    case 0xE2:
      return AttrType::ArrayValue;
    default:
      return AttrType::Unknown;
  }
}

// I32 values are held as uint32_t too, so a signed alternative would not fit. A monostate fits no
// type.
bool ValueFits(AttrType t, const Value& v) {
  switch (t) {
    case AttrType::U32:
    case AttrType::I32:
      return std::holds_alternative<uint32_t>(v);
    case AttrType::F64:
      return std::holds_alternative<double>(v);
    case AttrType::String:
      return std::holds_alternative<std::u16string>(v);
    case AttrType::Reference:
      return std::holds_alternative<GUID>(v);
    case AttrType::ReferenceArray:
      return std::holds_alternative<std::vector<GUID>>(v);
    case AttrType::ArrayValue:
      return std::holds_alternative<ArrayValue>(v);
    case AttrType::Unknown:
      break;
  }
  return false;
}

Value DefaultValueOf(AttrType t) {
  switch (t) {
    case AttrType::U32:
    case AttrType::I32:
      return uint32_t{0};
    case AttrType::F64:
      return 0.0;
    case AttrType::String:
      return std::u16string();
    case AttrType::Reference:
      return GUID{};
    case AttrType::ReferenceArray:
      return std::vector<GUID>();
    case AttrType::ArrayValue:
      return ArrayValue{"{}"};
    case AttrType::Unknown:
      break;
  }
  return std::monostate{};
}

ClassDef& ClassDef::Base(const GUID& b) {
  hasBase = true;
  base = b;
  return *this;
}

// Stores monostate, meaning no explicit default. Calling it for an attribute that already has a
// default erases that default.
ClassDef& ClassDef::Attr(uint32_t attr) {
  attributes[attr] = std::monostate{};
  return *this;
}

ClassDef& ClassDef::Attr(uint32_t attr, Value defaultValue) {
  attributes[attr] = std::move(defaultValue);
  return *this;
}

ClassDef& ClassDef::SubObject(uint32_t reference, const GUID& classId) {
  subObjects.push_back({reference, classId});
  return *this;
}

ClassDef& ClassDef::Settings(uint32_t reference, const GUID& settingsClass, const GUID& elementClass,
                             uint32_t elementCount) {
  settings.push_back({reference, settingsClass, elementClass, elementCount});
  return *this;
}

ClassDef& ClassDef::AnyAttribute() {
  anyAttribute = true;
  return *this;
}

// Replacing keeps the class's position, and ids stay unique, so Find has at most one match.
Schema& Schema::Add(ClassDef def) {
  for (ClassDef& c : classes_) {
    if (c.id == def.id) {
      c = std::move(def);
      return *this;
    }
  }
  classes_.push_back(std::move(def));
  return *this;
}

// The pointer leads into the schema's own storage, and a later Add may overwrite what it points
// to.
const ClassDef* Schema::Find(const GUID& id) const {
  for (const ClassDef& c : classes_) {
    if (c.id == id) return &c;
  }
  return nullptr;
}

// A class counts as derived from itself. The depth limit ends the walk when bases form a cycle:
// with two classes naming each other it stops after three steps and returns false.
bool Schema::DerivesFrom(const GUID& cls, const GUID& base) const {
  const ClassDef* c = Find(cls);
  for (size_t depth = 0; c != nullptr && depth <= classes_.size(); ++depth) {
    if (c->id == base) return true;
    if (!c->hasBase) return false;
    c = Find(c->base);
  }
  return false;
}

namespace {

std::string Hex(uint32_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%08X", static_cast<unsigned>(v));
  return buf;
}

}  // namespace

// Returns one line per problem, and an empty string when there are none.
std::string Schema::Check() const {
  std::string errors;
  auto fail = [&errors](const ClassDef& c, const std::string& what) {
    errors += "class " + c.name + " " + GuidText(c.id) + ": " + what + "\n";
  };
  for (const ClassDef& c : classes_) {
    if (c.hasBase) {
      if (Find(c.base) == nullptr) fail(c, "unknown base " + GuidText(c.base));
      std::set<const ClassDef*> seen;
      for (const ClassDef* b = &c; b != nullptr && b->hasBase; b = Find(b->base)) {
        if (!seen.insert(b).second) {
          fail(c, "its base classes form a cycle");
          break;
        }
      }
    }
    for (const auto& [attr, def] : c.attributes) {
      if (AttrTypeOf(attr) == AttrType::Unknown)
        fail(c, "attribute " + Hex(attr) + " has no known type byte");
      // An attribute without an explicit default is skipped. One with a default and an unknown
      // type gets both messages, since no value fits Unknown.
      if (!std::holds_alternative<std::monostate>(def) && !ValueFits(AttrTypeOf(attr), def))
        fail(c, "default of " + Hex(attr) + " does not fit its type");
    }
    for (const SubObjectDef& s : c.subObjects) {
      if (AttrTypeOf(s.reference) != AttrType::Reference)
        fail(c, "sub-object at non-reference " + Hex(s.reference));
      if (Find(s.classId) == nullptr) fail(c, "unknown sub-object class " + GuidText(s.classId));
    }
    for (const SettingsDef& s : c.settings) {
      if (AttrTypeOf(s.reference) != AttrType::Reference)
        fail(c, "settings at non-reference " + Hex(s.reference));
      if (Find(s.settingsClass) == nullptr) fail(c, "unknown settings class " + GuidText(s.settingsClass));
      if (Find(s.elementClass) == nullptr) fail(c, "unknown element class " + GuidText(s.elementClass));
    }
  }
  // A class whose sub-objects contain itself would be created forever.
  for (const ClassDef& c : classes_) {
    // Depth-first walk with its own stack; each entry holds a class and the index of its next
    // child. onPath holds only the classes on the current path, so one class used at two
    // references, like the two parts of a sub-object, is not taken for a cycle.
    std::vector<std::pair<const ClassDef*, size_t>> stack{{&c, 0}};
    std::set<const ClassDef*> onPath{&c};
    bool cycle = false;
    while (!stack.empty() && !cycle) {
      auto& [cur, next] = stack.back();
      std::vector<GUID> kids;
      for (const SubObjectDef& s : cur->subObjects) kids.push_back(s.classId);
      for (const SettingsDef& s : cur->settings) {
        kids.push_back(s.settingsClass);
        kids.push_back(s.elementClass);
      }
      if (next >= kids.size()) {
        // Must precede pop_back, because cur refers into the stack entry being removed.
        onPath.erase(cur);
        stack.pop_back();
        continue;
      }
      // next is advanced in the stack entry itself before push_back below, which may move the
      // entries and leave cur and next dangling.
      const ClassDef* k = Find(kids[next++]);
      // Unknown classes were already reported in the first pass.
      if (k == nullptr) continue;
      if (onPath.count(k) != 0) {
        cycle = true;
      } else {
        onPath.insert(k);
        stack.push_back({k, 0});
      }
    }
    if (cycle) fail(c, "its sub-objects contain their own owner's class");
  }
  return errors;
}

std::string GuidText(const GUID& id) {
  // The text takes 38 characters plus the terminator.
  char buf[40];
  std::snprintf(buf, sizeof buf, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                static_cast<unsigned>(id.Data1), id.Data2, id.Data3, id.Data4[0], id.Data4[1], id.Data4[2],
                id.Data4[3], id.Data4[4], id.Data4[5], id.Data4[6], id.Data4[7]);
  return buf;
}

}  // namespace sim
