/*
 * Renders the session's configuration as text that is returned, not written out. Both printers
 * walk the host's objects, take the attributes to show from HostSession::ShownAttributes, and get
 * their names from AttributeNames, which builds one table per class and keeps it. The JSON printer
 * turns values into JSON through ValueJson; the tree printer writes references and arrays in its
 * own short form and leaves the other values to ValueJson. The tree printer first gives each
 * object at most one parent and then prints recursively from the roots. Text passes through Utf8
 * and then Dump, so both forms quote and escape strings alike.
 */
#include "tools/host_print.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <functional>
#include <sstream>
#include <vector>

#include "discovery/board_types.h"
#include "store/schema_ids.h"

namespace host_tool {
namespace {

using Json = nlohmann::ordered_json;

// Each kind's names, together with the tree's, name one attribute per id:
// the lookup by class and id relies on it.
template <size_t N>
constexpr bool OneNamePerId(const vestoq::AttributeName (&kind)[N], bool withTree = true) {
  // Each pair within the table is compared once; the inner loop then compares the entry with the
  // tree's table, since Of puts both into one map.
  for (size_t i = 0; i < N; ++i) {
    for (size_t k = i + 1; k < N; ++k) {
      if (kind[i].id == kind[k].id) return false;
    }
    for (const vestoq::AttributeName& t : vestoq::TreeAttributeNames) {
      if (withTree && kind[i].id == t.id) return false;
    }
  }
  return true;
}
// For two tables that can both apply to one class: a shared id would leave one of its two names
// unreachable.
template <size_t N, size_t M>
constexpr bool Disjoint(const vestoq::AttributeName (&a)[N], const vestoq::AttributeName (&b)[M]) {
  for (const vestoq::AttributeName& x : a) {
    for (const vestoq::AttributeName& y : b) {
      if (x.id == y.id) return false;
    }
  }
  return true;
}
// The tree's table is not compared with itself here, as every id would match its own entry.
static_assert(OneNamePerId(vestoq::TreeAttributeNames, false));
static_assert(OneNamePerId(vestoq::MotionAttributeNames));
static_assert(OneNamePerId(vestoq::SettingsAttributeNames));
static_assert(OneNamePerId(vestoq::SyncSettingsAttributeNames));
static_assert(OneNamePerId(vestoq::ElementAttributeNames));
static_assert(OneNamePerId(vestoq::BoardAttributeNames));
static_assert(OneNamePerId(vestoq::BoardChildAttributeNames));
static_assert(OneNamePerId(vestoq::BoardSubObjectAttributeNames));
// A synchronization settings object is a settings object too.
static_assert(Disjoint(vestoq::SettingsAttributeNames, vestoq::SyncSettingsAttributeNames));

// emplace leaves an id that is already in the map alone, so the first table added wins and a later
// one cannot rename it.
template <size_t N>
void AddNames(std::map<uint32_t, const char*>& names, const vestoq::AttributeName (&list)[N]) {
  for (const vestoq::AttributeName& a : list) names.emplace(a.id, a.name);
}

// Text that is not UTF-8 (a name from the command line, say) is shown with
// replacement characters rather than stopping the run.
std::string Dump(const Json& value, int indent = -1) {
  return value.dump(indent, ' ', false, Json::error_handler_t::replace);
}

// Falls back to the GUID text when the schema does not know the class or gives it no name, so the
// result still identifies the class.
std::string ClassName(const sim::Host& host, const GUID& cls) {
  const sim::ClassDef* def = host.GetSchema().Find(cls);
  return def != nullptr && !def->name.empty() ? def->name : sim::GuidText(cls);
}

// A reference or an entry of a reference array: null when unset, the target's
// id when the target is in the configuration, and {"missing": id} when it is
// not (removed since the reference was written), so that a reader tells the
// three apart without looking the id up.
Json ReferenceJson(const sim::Host& host, const GUID& target) {
  if (target == GUID{}) return Json(nullptr);
  if (!host.Exists(target)) return Json{{"missing", sim::GuidText(target)}};
  return Json(sim::GuidText(target));
}

// The alternative held by the variant decides the JSON form. The attribute id is needed just for
// the sign of 32-bit integers, which the variant holds as uint32_t either way.
Json ValueJson(const sim::Host& host, uint32_t attr, const sim::Value& v) {
  const sim::AttrType type = sim::AttrTypeOf(attr);
  if (const auto* n = std::get_if<uint32_t>(&v)) {
    // A stored 0xFFFFFFFF is shown as -1 for a signed attribute and as 4294967295 otherwise.
    if (type == sim::AttrType::I32) return Json(static_cast<int32_t>(*n));
    return Json(*n);
  }
  if (const auto* d = std::get_if<double>(&v)) return Json(*d);
  if (const auto* s = std::get_if<std::u16string>(&v)) return Json(Utf8(*s));
  if (const auto* g = std::get_if<GUID>(&v)) return ReferenceJson(host, *g);
  if (const auto* list = std::get_if<std::vector<GUID>>(&v)) {
    Json out = Json::array();
    for (const GUID& g : *list) out.push_back(ReferenceJson(host, g));
    return out;
  }
  if (const auto* a = std::get_if<sim::ArrayValue>(&v)) {
    // "{1,2,3}" as a list of its items: numbers where they read as numbers.
    Json out = Json::array();
    std::string body = a->text;
    // "{}" leaves an empty body, which the loop below does not enter, so the result is an empty
    // list.
    if (body.size() >= 2 && body.front() == '{' && body.back() == '}') body = body.substr(1, body.size() - 2);
    std::stringstream items(body);
    std::string item;
    while (!body.empty() && std::getline(items, item, ',')) {
      const size_t b = item.find_first_not_of(' '), e = item.find_last_not_of(' ');
      // Cuts spaces at both ends: " 2 " gives b = 1 and e = 1, hence "2". An item of nothing but
      // spaces becomes "".
      item = b == std::string::npos ? "" : item.substr(b, e - b + 1);
      try {
        size_t used = 0;
        const double d = std::stod(item, &used);
        // stod stops at the first character it cannot use: "12ab" gives 12 with used = 2 of 4, so
        // the item stays text.
        if (used == item.size()) {
          // An item written as a whole number becomes a JSON integer, so "3" prints as 3. A point
          // or an exponent keeps it floating: "3.0" prints as 3.0 and "1e3" as 1000.0.
          out.push_back(d == static_cast<double>(static_cast<int64_t>(d)) &&
                                item.find_first_of(".eE") == std::string::npos
                            ? Json(static_cast<int64_t>(d))
                            : Json(d));
          continue;
        }
      } catch (const std::exception&) {
      }
      // Reached by items that are not entirely a number, and by those for which stod throws: empty
      // ones, plain words and numbers out of range for a double.
      out.push_back(Json(item));
    }
    return out;
  }
  return Json(nullptr);
}

}  // namespace

// The table for a class is put together at the first question about it and reused afterwards. The
// key is the GUID's text because GUID has no ordering that std::map could use.
const char* AttributeNames::Of(const GUID& cls, uint32_t attr) {
  auto known = byClass_.find(sim::GuidText(cls));
  if (known == byClass_.end()) {
    std::map<uint32_t, const char*> names;
    AddNames(names, vestoq::TreeAttributeNames);
    if (vestoq::IsMotionClassId(cls)) AddNames(names, vestoq::MotionAttributeNames);
    const bool board = schema_.DerivesFrom(cls, vestoq::BoardBaseClass);
    if (board) AddNames(names, vestoq::BoardAttributeNames);
    if (cls == vestoq::SyncSettingsClass) AddNames(names, vestoq::SyncSettingsAttributeNames);
    // Nothing in a class itself says that it serves as a settings object, an element or a board's
    // sub-object. That shows in the classes that refer to it, so the whole schema is searched.
    bool settings = false, element = false, child = false, subObject = false;
    for (const sim::ClassDef& def : schema_.Classes()) {
      for (const sim::SettingsDef& s : def.settings) {
        settings = settings || s.settingsClass == cls;
        element = element || s.elementClass == cls;
      }
      // Settings and elements count whichever class comes with them, so they are looked at before
      // this test; sub-objects count just when their owner is a board class.
      if (!schema_.DerivesFrom(def.id, vestoq::BoardBaseClass)) continue;
      for (const sim::SubObjectDef& s : def.subObjects) {
        if (s.classId != cls) continue;
        child = child || s.reference == vestoq::AttrBoardChild;
        subObject = subObject || s.reference == vestoq::AttrBoardSubObject ||
                    s.reference == vestoq::AttrBoardOptionalSubObject;
      }
    }
    if (settings) AddNames(names, vestoq::SettingsAttributeNames);
    if (element) AddNames(names, vestoq::ElementAttributeNames);
    if (child) AddNames(names, vestoq::BoardChildAttributeNames);
    if (subObject) AddNames(names, vestoq::BoardSubObjectAttributeNames);
    known = byClass_.emplace(sim::GuidText(cls), std::move(names)).first;
  }
  // find rather than operator[], so that asking for an unknown id does not add an empty entry to
  // the kept table.
  auto it = known->second.find(attr);
  return it == known->second.end() ? nullptr : it->second;
}

std::string ConfigurationJson(HostSession& session) {
  sim::Host& host = session.host();
  AttributeNames names(host.GetSchema());
  Json objects = Json::array();
  // By class in the order the classes first appear, by id within each.
  std::vector<std::string> classOrder;
  // Keyed by the class name as printed, so classes that share a name share one entry. The inner
  // map sorts by the Hex32 text, which has a fixed width and therefore sorts like the numbers.
  std::map<std::string, std::map<std::string, std::string>> namesByClass;
  for (const GUID& id : host.Objects()) {
    const GUID cls = host.ClassOf(id);
    const std::string className = ClassName(host, cls);
    Json attributes = Json::object();
    for (uint32_t a : session.ShownAttributes(id)) {
      attributes[Hex32(a)] = ValueJson(host, a, host.Get(id, a));
      const char* name = names.Of(cls, a);
      if (name == nullptr) continue;
      // Must come before the next line, whose operator[] creates the entry and would make the
      // class look already listed. A class none of whose shown attributes has a name does not get
      // here and is left out.
      if (namesByClass.count(className) == 0) classOrder.push_back(className);
      namesByClass[className][Hex32(a)] = name;
    }
    Json o = Json::object();
    o["id"] = sim::GuidText(id);
    o["class"] = sim::GuidText(cls);
    o["className"] = className;
    o["attributes"] = std::move(attributes);
    objects.push_back(std::move(o));
  }
  // ordered_json keeps keys in the order they are inserted, so the order of these assignments is
  // the order in the output.
  Json doc = Json::object();
  doc["dataVersion"] = session.dataVersion();
  doc["objects"] = std::move(objects);
  Json attributeNames = Json::object();
  for (const std::string& className : classOrder) {
    for (const auto& [attr, name] : namesByClass[className]) attributeNames[className][attr] = name;
  }
  doc["attributeNames"] = std::move(attributeNames);
  return Dump(doc, 2) + "\n";
}

// The tree: each object under the first object that lists it as a child, or
// failing that under the first that refers to it; the rest are roots.
std::string ConfigurationTree(HostSession& session) {
  sim::Host& host = session.host();
  AttributeNames names(host.GetSchema());
  const std::vector<GUID> objects = host.Objects();
  // From an object's id to its position. The printed [n] is this position plus one, so it follows
  // the host's order and not the order of the lines in the tree.
  std::map<std::string, size_t> index;
  for (size_t i = 0; i < objects.size(); ++i) index[sim::GuidText(objects[i])] = i;
  std::vector<long> parent(objects.size(), -1);
  // One pass over all links: child lists when childrenOnly is true, every other reference except
  // the parents list when it is false.
  auto place = [&](bool childrenOnly) {
    for (size_t p = 0; p < objects.size(); ++p) {
      for (uint32_t a : session.ShownAttributes(objects[p])) {
        const sim::AttrType t = sim::AttrTypeOf(a);
        // This link points upwards; following it would hang a parent below its own child.
        if (a == vestoq::AttrParents) continue;
        if (childrenOnly != (a == vestoq::AttrChildren)) continue;
        std::vector<GUID> targets;
        const sim::Value v = host.Get(objects[p], a);
        if (t == sim::AttrType::Reference) targets.push_back(std::get<GUID>(v));
        if (t == sim::AttrType::ReferenceArray) targets = std::get<std::vector<GUID>>(v);
        for (const GUID& g : targets) {
          auto it = index.find(sim::GuidText(g));
          // Unset references and removed targets are not in the index, and an object cannot be its
          // own parent. The first claim stands: if object 0 refers to object 2 and object 1 lists
          // it as a child, the first pass sets parent[2] = 1 and the second leaves it.
          if (it != index.end() && it->second != p && parent[it->second] < 0)
            parent[it->second] = static_cast<long>(p);
        }
      }
    }
  };
  // Child lists go first, because a parent once set is not replaced.
  place(true);
  place(false);
  std::vector<std::vector<size_t>> kids(objects.size());
  for (size_t i = 0; i < objects.size(); ++i) {
    if (parent[i] >= 0) kids[static_cast<size_t>(parent[i])].push_back(i);
  }
  std::string out;
  std::vector<bool> shown(objects.size(), false);
  std::function<void(size_t, int)> print = [&](size_t i, int depth) {
    // Prints an object at most once, which also ends the recursion when parents form a cycle.
    if (shown[i]) return;
    shown[i] = true;
    const GUID& id = objects[i];
    const GUID cls = host.ClassOf(id);
    const std::string indent(static_cast<size_t>(depth) * 2, ' ');
    std::string head = indent + "[" + std::to_string(i + 1) + "] " + ClassName(host, cls);
    const sim::Value name = host.Get(id, vestoq::AttrName);
    if (const auto* s = std::get_if<std::u16string>(&name); s != nullptr && !s->empty())
      head += " " + Quoted(Utf8(*s));
    out += head + " " + sim::GuidText(id) + "\n";
    for (uint32_t a : session.ShownAttributes(id)) {
      if (a == vestoq::AttrName || a == vestoq::AttrChildren || a == vestoq::AttrParents) continue;
      const sim::Value v = host.Get(id, a);
      std::string text;
      // "none" when unset, the target's [n], or its id marked when it is no longer in the configuration.
      auto ref = [&](const GUID& g) {
        auto it = index.find(sim::GuidText(g));
        return g == GUID{}         ? std::string("none")
               : it == index.end() ? sim::GuidText(g) + " (missing)"
                                   : "[" + std::to_string(it->second + 1) + "]";
      };
      if (const auto* g = std::get_if<GUID>(&v)) {
        text = ref(*g);
      } else if (const auto* list = std::get_if<std::vector<GUID>>(&v)) {
        for (const GUID& g : *list) text += (text.empty() ? "" : " ") + ref(g);
        text = "(" + text + ")";
      } else if (const auto* a2 = std::get_if<sim::ArrayValue>(&v)) {
        text = a2->text;
      } else {
        // Numbers and strings take the same form as in the JSON document, so strings appear quoted
        // and escaped.
        text = Dump(ValueJson(host, a, v));
      }
      const char* attrName = names.Of(cls, a);
      out += indent + "    " +
             (attrName != nullptr ? std::string(attrName) + " (" + Hex32(a) + ")" : Hex32(a)) + " = " + text +
             "\n";
    }
    for (size_t k : kids[i]) print(k, depth + 1);
  };
  for (size_t i = 0; i < objects.size(); ++i) {
    if (parent[i] < 0) print(i, 0);
  }
  // If A and B refer to each other and nothing else claims them, each is the other's parent and
  // neither is a root. This loop then prints the earlier one at depth 0 with the other below it;
  // objects already shown return at once.
  for (size_t i = 0; i < objects.size(); ++i) print(i, 0);  // what a cycle of references left over
  return out;
}

std::string Utf8(const std::u16string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    uint32_t cp = text[i];
    // A high and a low surrogate make one code point: D83D DE00 gives 0x10000 + (0x3D << 10) +
    // 0x200 = 0x1F600, and the extra step of i skips the low half. A surrogate without its partner
    // goes on as it is into the three-byte form, which Dump later shows as replacement characters.
    if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    }
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      // The lead byte carries the top bits and each following byte six more: U+00E9 becomes C3 A9,
      // and in the next branch U+20AC becomes E2 82 AC.
      out += static_cast<char>(0xC0 | cp >> 6);
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | cp >> 12);
      out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | cp >> 18);
      out += static_cast<char>(0x80 | (cp >> 12 & 0x3F));
      out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  return out;
}

std::string Hex32(uint32_t v) {
  // The text needs 11 bytes: "0x", eight digits and the closing NUL.
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", v);
  return text;
}

std::string Quoted(const std::string& text) { return Dump(Json(text)); }

}  // namespace host_tool
