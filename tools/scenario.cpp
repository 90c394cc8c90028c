/*
 * Turns the JSON text of a scenario into a Scenario, and throws a ScenarioError at the first thing
 * it cannot accept. ParseScenario parses the text and hands each of the three sections to its own
 * function, which passes a Reader and the current place down with the JSON values, so that a
 * message can say where the trouble is. Keys that may be left out keep the defaults of the
 * structures. Two checks depend on order: device interfaces are read after the device elements
 * they index, and refs are checked once all the objects are known. Nothing is created in the store
 * here.
 */
#include "tools/scenario.h"

#include <nlohmann/json.hpp>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <limits>
#include <set>
#include <sstream>

#include "store/schema_ids.h"

namespace host_tool {
namespace {

using Json = nlohmann::json;

// The type codes that the Windows registry gives to these kinds of value.
constexpr DWORD kRegSz = 1;
constexpr DWORD kRegBinary = 3;
constexpr DWORD kRegDword = 4;

// The device interface class of the motion boards.
constexpr GUID kMotionDeviceInterfaceClass = {
    0x367008C3, 0xDF39, 0x11D2, {0x84, 0xB4, 0x00, 0x60, 0x97, 0x05, 0x4B, 0xB9}};

// The keys the driver's installation writes; the plug-in reads nothing else,
// and the tool writes nothing else (under Wine it writes into a real registry).
const char* const kDriverKeys[] = {
    "System\\CurrentControlSet\\Services\\Zendrat",
    "System\\CurrentControlSet\\Services\\Class\\Zendrat",
};

// Checks the kind of a JSON value and converts it. Its one piece of state is the file's name for
// the messages; the place is passed in by the caller with each value.
class Reader {
 public:
  explicit Reader(std::string file) : file_(std::move(file)) {}

  // Never returns, so callers use a value after a failed check without an else. A message reads
  // "a.json: machine.os.major: expected an integer from 0 to 4294967295".
  [[noreturn]] void Fail(const std::string& place, const std::string& expected) const {
    throw ScenarioError(file_ + ": " + place + ": expected " + expected);
  }

  // Refuses a key that is not in the list, so a misspelt optional key is reported and not silently
  // ignored. The caller has to make sure first that the value is an object.
  void OnlyKeys(const Json& object, const std::string& place, std::initializer_list<const char*> keys) const {
    for (auto it = object.begin(); it != object.end(); ++it) {
      bool known = false;
      std::string list;
      // The loop goes on after a match, because the list for the message needs every key.
      for (const char* k : keys) {
        known = known || it.key() == k;
        list += list.empty() ? std::string("\"") + k + "\"" : std::string(", \"") + k + "\"";
      }
      if (!known) Fail(Join(place, it.key()), "no such key here; the keys are " + list);
    }
  }

  // The keys that an entry of a list must have; `what` names the entry in the
  // message ("a registry value"), as tools/README.md names them.
  void RequireKeys(const Json& object, const std::string& place, const char* what,
                   std::initializer_list<const char*> keys) const {
    std::string list;
    size_t n = 0;
    for (const char* k : keys) {
      // Puts the words between the keys: three keys give "a", "b" and "c", and a single key stands
      // alone.
      list += n == 0 ? "" : n + 1 == keys.size() ? " and " : ", ";
      list += std::string("\"") + k + "\"";
      ++n;
    }
    // The first missing key in the order of the list is the one reported.
    for (const char* k : keys) {
      if (!object.contains(k))
        Fail(place, std::string("the key \"") + k + "\" (" + what + " needs " + list + ")");
    }
  }

  // Gives back the value it was given, so a check and the use of its result fit in one statement.
  const Json& Object(const Json& value, const std::string& place) const {
    if (!value.is_object()) Fail(place, "an object");
    return value;
  }
  const Json& Array(const Json& value, const std::string& place) const {
    if (!value.is_array()) Fail(place, "a list");
    return value;
  }
  bool Bool(const Json& value, const std::string& place) const {
    if (!value.is_boolean()) Fail(place, "true or false");
    return value.get<bool>();
  }
  std::string String(const Json& value, const std::string& place) const {
    if (!value.is_string()) Fail(place, "a string");
    return value.get<std::string>();
  }
  // Takes only numbers that JSON holds as integers: 3.0 is refused although its value is whole.
  int64_t Integer(const Json& value, const std::string& place, int64_t low, int64_t high) const {
    const std::string range = "an integer from " + std::to_string(low) + " to " + std::to_string(high);
    if (value.is_number_unsigned()) {
      const uint64_t v = value.get<uint64_t>();
      // Compared as unsigned before the cast, so that 18446744073709551615 is refused and does not
      // turn into -1.
      if (v > static_cast<uint64_t>(high)) Fail(place, range);
      return static_cast<int64_t>(v);
    }
    if (!value.is_number_integer()) Fail(place, range);
    const int64_t v = value.get<int64_t>();
    if (v < low || v > high) Fail(place, range);
    return v;
  }
  // The upper bound is the largest 32-bit value, so the cast loses nothing.
  uint32_t U32(const Json& value, const std::string& place) const {
    return static_cast<uint32_t>(Integer(value, place, 0, 0xFFFFFFFFll));
  }

  // An empty place is the top level, where a key stands without a dot before it: "machine", but
  // then "machine.os".
  static std::string Join(const std::string& place, const std::string& key) {
    return place.empty() ? key : place + "." + key;
  }
  static std::string At(const std::string& place, size_t index) {
    return place + "[" + std::to_string(index) + "]";
  }

  const std::string& file() const { return file_; }

 private:
  std::string file_;
};

// Compares without regard to case, as Windows does with the names of registry keys. The casts to
// unsigned char are needed because std::tolower is undefined for negative values, which a plain
// char above 0x7F can have.
bool StartsWithFolded(const std::string& text, const std::string& prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[i])) !=
        std::tolower(static_cast<unsigned char>(prefix[i])))
      return false;
  }
  return true;
}

bool IsDriverKey(const std::string& path) {
  for (const char* key : kDriverKeys) {
    const std::string k = key;
    // The character after the prefix has to be a backslash or the end of the path. Otherwise a
    // sibling such as "System\CurrentControlSet\Services\Zendrat2" would pass as a driver key.
    if (StartsWithFolded(path, k) && (path.size() == k.size() || path[k.size()] == '\\')) {
      // Every part named, none of them "." or "..".
      std::stringstream parts(path);
      std::string part;
      while (std::getline(parts, part, '\\')) {
        if (part.empty() || part == "." || part == "..") return false;
      }
      // getline yields no empty part after a final backslash, so that case needs a test of its
      // own.
      return path.back() != '\\';
    }
  }
  return false;
}

OsVersion ReadOs(const Reader& r, const Json& j, const std::string& place) {
  r.Object(j, place);
  r.OnlyKeys(j, place, {"platform", "major", "minor", "build"});
  OsVersion os;
  if (j.contains("platform")) os.platform = r.U32(j["platform"], Reader::Join(place, "platform"));
  if (j.contains("major")) os.major = r.U32(j["major"], Reader::Join(place, "major"));
  if (j.contains("minor")) os.minor = r.U32(j["minor"], Reader::Join(place, "minor"));
  if (j.contains("build")) os.build = r.U32(j["build"], Reader::Join(place, "build"));
  return os;
}

// Null leaves hasRudvak as it was, so the machine has no such file. The flag is set at the end,
// once all four parts have passed.
void ReadRudvak(const Reader& r, const Json& j, const std::string& place, Machine& m) {
  if (j.is_null()) return;
  const std::string expected = "null or a version \"a.b.c.d\" of four numbers from 0 to 65535";
  if (!j.is_string()) r.Fail(place, expected);
  const std::string text = j.get<std::string>();
  unsigned long parts[4];
  char tail = 0;
  if (std::sscanf(text.c_str(), "%lu.%lu.%lu.%lu%c", &parts[0], &parts[1], &parts[2], &parts[3], &tail) != 4)
    r.Fail(place, expected);
  for (size_t i = 0; i < 4; ++i) {
    if (parts[i] > 0xFFFF) r.Fail(place, expected);
    m.rudvakVersion[i] = static_cast<uint16_t>(parts[i]);
  }
  // sscanf also accepts blanks and signs before a number, so "1.+2.3.4" gets as far as this loop,
  // which lets through digits and dots alone.
  for (char c : text) {
    if (!std::isdigit(static_cast<unsigned char>(c)) && c != '.') r.Fail(place, expected);
  }
  m.hasRudvak = true;
}

// Converts the data to the bytes that the registry holds for the type. The path is limited to the
// driver's own keys before anything else of the value is read.
RegistryValue ReadRegistryValue(const Reader& r, const Json& j, const std::string& place) {
  r.Object(j, place);
  r.OnlyKeys(j, place, {"path", "name", "type", "data"});
  r.RequireKeys(j, place, "a registry value", {"path", "name", "type", "data"});
  RegistryValue v;
  v.path = r.String(j["path"], Reader::Join(place, "path"));
  if (!IsDriverKey(v.path))
    r.Fail(Reader::Join(place, "path"),
           "a key of the board driver, \"System\\CurrentControlSet\\Services\\Zendrat\" or "
           "\"System\\CurrentControlSet\\Services\\Class\\Zendrat\" or one below them");
  v.name = r.String(j["name"], Reader::Join(place, "name"));
  if (v.name.empty()) r.Fail(Reader::Join(place, "name"), "a value name");
  const std::string type = r.String(j["type"], Reader::Join(place, "type"));
  const std::string dataPlace = Reader::Join(place, "data");
  if (type == "REG_SZ") {
    v.type = kRegSz;
    const std::string text = r.String(j["data"], dataPlace);
    // The terminating NUL is added below. One inside the text would end the string early for a
    // reader that stops at the first.
    if (text.find('\0') != std::string::npos) r.Fail(dataPlace, "a text without NUL characters");
    v.bytes.assign(text.begin(), text.end());
    v.bytes.push_back(0);
  } else if (type == "REG_DWORD") {
    v.type = kRegDword;
    const uint32_t n = r.U32(j["data"], dataPlace);
    // Lowest byte first, as Windows stores a REG_DWORD: 0x01020304 becomes 04 03 02 01.
    for (int i = 0; i < 4; ++i) v.bytes.push_back(static_cast<uint8_t>(n >> (8 * i)));
  } else if (type == "REG_BINARY") {
    v.type = kRegBinary;
    const Json& bytes = r.Array(j["data"], dataPlace);
    for (size_t i = 0; i < bytes.size(); ++i)
      v.bytes.push_back(static_cast<uint8_t>(r.Integer(bytes[i], Reader::At(dataPlace, i), 0, 255)));
  } else {
    r.Fail(Reader::Join(place, "type"), "\"REG_SZ\", \"REG_DWORD\" or \"REG_BINARY\"");
  }
  return v;
}

Machine ReadMachine(const Reader& r, const Json& j, const std::string& place) {
  r.Object(j, place);
  r.OnlyKeys(j, place, {"os", "rudvak", "registry", "deviceElements", "deviceInterfaces"});
  Machine m;
  if (j.contains("os")) m.os = ReadOs(r, j["os"], Reader::Join(place, "os"));
  if (j.contains("rudvak")) ReadRudvak(r, j["rudvak"], Reader::Join(place, "rudvak"), m);
  if (j.contains("registry")) {
    const std::string p = Reader::Join(place, "registry");
    const Json& list = r.Array(j["registry"], p);
    std::set<std::string> seen;
    for (size_t i = 0; i < list.size(); ++i) {
      RegistryValue v = ReadRegistryValue(r, list[i], Reader::At(p, i));
      std::string key;
      // The key is folded to lower case, since two spellings that differ only in case name the
      // same registry value. An accepted path has no empty part, so the first double backslash
      // marks where the path ends, and value "c" below "a\b" cannot be mixed up with value "b\c"
      // below "a".
      for (char c : v.path + "\\\\" + v.name)
        key += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      if (!seen.insert(key).second) r.Fail(Reader::At(p, i), "each value once; this one is given twice");
      m.registry.push_back(std::move(v));
    }
  }
  if (j.contains("deviceElements")) {
    const std::string p = Reader::Join(place, "deviceElements");
    const Json& list = r.Array(j["deviceElements"], p);
    for (size_t i = 0; i < list.size(); ++i) {
      const std::string ep = Reader::At(p, i);
      r.Object(list[i], ep);
      r.OnlyKeys(list[i], ep, {"devInst", "present"});
      r.RequireKeys(list[i], ep, "a device element", {"devInst"});
      DeviceElement e;
      e.devInst = r.U32(list[i]["devInst"], Reader::Join(ep, "devInst"));
      if (list[i].contains("present")) e.present = r.Bool(list[i]["present"], Reader::Join(ep, "present"));
      m.deviceElements.push_back(e);
    }
  }
  // Comes after the device elements, because the index of each interface is checked against their
  // number. The order of the two keys in the file does not matter.
  if (j.contains("deviceInterfaces")) {
    const std::string p = Reader::Join(place, "deviceInterfaces");
    const Json& list = r.Array(j["deviceInterfaces"], p);
    for (size_t i = 0; i < list.size(); ++i) {
      const std::string ip = Reader::At(p, i);
      r.Object(list[i], ip);
      r.OnlyKeys(list[i], ip, {"path", "element", "class"});
      r.RequireKeys(list[i], ip, "a device interface", {"path", "element"});
      DeviceInterface d;
      // The default holds unless the entry has a "class" of its own, which overwrites it below.
      d.classGuid = kMotionDeviceInterfaceClass;
      d.path = r.String(list[i]["path"], Reader::Join(ip, "path"));
      // Computed as signed, so that an empty list gives -1 and gets its own message. With two
      // elements last is 1, and the indices 0 and 1 are accepted.
      const int64_t last = static_cast<int64_t>(m.deviceElements.size()) - 1;
      if (last < 0)
        r.Fail(Reader::Join(ip, "element"), "an index into machine.deviceElements, which is empty");
      d.element = static_cast<uint32_t>(r.Integer(list[i]["element"], Reader::Join(ip, "element"), 0, last));
      if (list[i].contains("class")) {
        const std::string cp = Reader::Join(ip, "class");
        if (!ParseGuid(r.String(list[i]["class"], cp), &d.classGuid)) r.Fail(cp, "a GUID \"{...}\"");
      }
      m.deviceInterfaces.push_back(std::move(d));
    }
  }
  return m;
}

Driver ReadDriver(const Reader& r, const Json& j, const std::string& place) {
  r.Object(j, place);
  r.OnlyKeys(j, place, {"present", "refreshResult", "slots"});
  Driver d;
  if (j.contains("present")) d.present = r.Bool(j["present"], Reader::Join(place, "present"));
  if (j.contains("refreshResult"))
    d.refreshResult = static_cast<int32_t>(
        r.Integer(j["refreshResult"], Reader::Join(place, "refreshResult"), INT32_MIN, INT32_MAX));
  // The slots are read and checked even when "present" is false, so mistakes in them are reported
  // all the same.
  if (!j.contains("slots")) return d;
  const std::string p = Reader::Join(place, "slots");
  const Json& list = r.Array(j["slots"], p);
  std::set<uint32_t> used;
  for (size_t i = 0; i < list.size(); ++i) {
    const std::string sp = Reader::At(p, i);
    const Json& s = r.Object(list[i], sp);
    r.OnlyKeys(s, sp, {"slot", "type", "identity", "name", "virtual", "excluded", "status", "child"});
    r.RequireKeys(s, sp, "a driver slot", {"slot", "type", "identity"});
    DriverSlot slot;
    slot.slot = static_cast<uint32_t>(r.Integer(s["slot"], Reader::Join(sp, "slot"), 1, 32));
    // insert answers false in second when the slot number is already there, which refuses a second
    // entry for one slot.
    if (!used.insert(slot.slot).second) r.Fail(Reader::Join(sp, "slot"), "a slot that no other entry names");
    slot.type = r.U32(s["type"], Reader::Join(sp, "type"));
    slot.identity = r.U32(s["identity"], Reader::Join(sp, "identity"));
    // Null and a missing key mean the same: slot.name stays without a value, while "" is a name
    // that happens to be empty.
    if (s.contains("name") && !s["name"].is_null()) {
      const std::string np = Reader::Join(sp, "name");
      std::string name = r.String(s["name"], np);
      // size() counts bytes of UTF-8, so a name with accented letters reaches the limit with fewer
      // than 100 characters. NUL is refused because the name is later passed on as a C string,
      // which would end there.
      if (name.size() > 100 || name.find('\0') != std::string::npos)
        r.Fail(np, "null or a name of at most 100 bytes without NUL characters");
      slot.name = std::move(name);
    }
    if (s.contains("virtual")) slot.isVirtual = r.Bool(s["virtual"], Reader::Join(sp, "virtual"));
    if (s.contains("excluded")) slot.excluded = r.U32(s["excluded"], Reader::Join(sp, "excluded"));
    if (s.contains("status")) slot.status = r.U32(s["status"], Reader::Join(sp, "status"));
    if (s.contains("child")) slot.childValue = r.U32(s["child"], Reader::Join(sp, "child"));
    d.slots.push_back(std::move(slot));
  }
  return d;
}

// Wants exactly ten characters, so leading zeros must be written out. Writes to out only on
// success.
bool ParseAttributeId(const std::string& text, uint32_t* out) {
  if (text.size() != 10 || text[0] != '0' || (text[1] != 'x' && text[1] != 'X')) return false;
  uint32_t v = 0;
  for (size_t i = 2; i < text.size(); ++i) {
    const char c = text[i];
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    // Shifts the digits in from the left: the end of "0x0000001A" gives 1, then 1 * 16 + 10 = 26.
    // Eight digits fill 32 bits exactly, so nothing overflows.
    v = v * 16 + static_cast<uint32_t>(
                     std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : std::tolower(c) - 'a' + 10);
  }
  *out = v;
  return true;
}

// The id comes before the value: it has to parse, have a known type and belong to the class, and
// its type then decides which JSON value is accepted. References are kept as text in targets,
// because they may name an object that stands later in the file.
AttributeSetting ReadAttribute(const Reader& r, const sim::Schema& schema, const GUID& cls,
                               const std::string& key, const Json& value, const std::string& place) {
  AttributeSetting a;
  a.place = place;
  if (!ParseAttributeId(key, &a.attribute))
    r.Fail(place, "an attribute id written as \"0x\" and 8 hex digits");
  const sim::AttrType type = sim::AttrTypeOf(a.attribute);
  if (type == sim::AttrType::Unknown)
    r.Fail(place, "an attribute id whose top byte is a value type (58, 5A, 68, B8, 20, EE or E2)");
  if (!ClassHasAttribute(schema, cls, a.attribute)) r.Fail(place, "an attribute of the object's class");
  switch (type) {
    case sim::AttrType::U32:
      a.value = r.U32(value, place);
      break;
    case sim::AttrType::I32:
      // A signed value is stored by its bit pattern in the same unsigned form as U32, so -1
      // becomes 0xFFFFFFFF. The type in the attribute id tells the two apart.
      a.value = static_cast<uint32_t>(static_cast<int32_t>(r.Integer(value, place, INT32_MIN, INT32_MAX)));
      break;
    case sim::AttrType::F64:
      // Integers are numbers too, so 3 is accepted and stored as 3.0.
      if (!value.is_number()) r.Fail(place, "a number");
      a.value = value.get<double>();
      break;
    case sim::AttrType::String: {
      const std::string text = r.String(value, place);
      const std::u16string wide = Utf16(text);
      a.value = wide;
      break;
    }
    case sim::AttrType::ArrayValue:
      a.value = sim::ArrayValue{r.String(value, place)};
      break;
    case sim::AttrType::Reference:
      if (value.is_null()) {
        // A null link is one empty target, unlike an empty reference array, which has no targets
        // at all.
        a.targets.push_back("");
      } else {
        a.targets.push_back(r.String(value, place + " (a reference)"));
      }
      break;
    case sim::AttrType::ReferenceArray: {
      const Json& list = r.Array(value, place + " (a reference array)");
      for (size_t i = 0; i < list.size(); ++i) a.targets.push_back(r.String(list[i], Reader::At(place, i)));
      break;
    }
    // Refused above already; the case is here to keep the switch complete over the enumeration.
    case sim::AttrType::Unknown:
      break;
  }
  return a;
}

// Goes over the objects twice: first to read them and collect their refs, then to check the names
// they use. This lets an object refer to one further down, or to itself.
Configuration ReadConfiguration(const Reader& r, const Json& j, const std::string& place,
                                const sim::Schema& schema) {
  r.Object(j, place);
  r.OnlyKeys(j, place, {"dataVersion", "objects"});
  Configuration c;
  if (j.contains("dataVersion"))
    c.dataVersion =
        static_cast<uint32_t>(r.Integer(j["dataVersion"], Reader::Join(place, "dataVersion"), 0, 7));
  if (!j.contains("objects")) return c;
  const std::string p = Reader::Join(place, "objects");
  const Json& list = r.Array(j["objects"], p);
  // Maps each ref to the object's index in c.objects. The index i of the JSON list serves for
  // both, because every turn of the loop either appends one entry or throws.
  std::map<std::string, size_t> refs;
  for (size_t i = 0; i < list.size(); ++i) {
    const std::string op = Reader::At(p, i);
    const Json& o = r.Object(list[i], op);
    r.OnlyKeys(o, op, {"ref", "class", "subObjects", "attributes", "children"});
    ObjectEntry entry;
    entry.place = op;
    if (o.contains("ref")) {
      entry.ref = r.String(o["ref"], Reader::Join(op, "ref"));
      // Braces mark an id elsewhere: HostSession::Resolve tries refs before ids, so a ref written
      // like an id could hide the object that has that id.
      if (entry.ref.empty() || entry.ref[0] == '{')
        r.Fail(Reader::Join(op, "ref"), "a name that is not empty and does not begin with \"{\"");
      if (!refs.emplace(entry.ref, i).second)
        r.Fail(Reader::Join(op, "ref"), "a name that no other object bears");
    }
    r.RequireKeys(o, op, "a configuration object", {"class"});
    const std::string cp = Reader::Join(op, "class");
    // The class is settled before the attributes and children, since both are checked against it.
    const sim::ClassDef* def = FindClass(schema, r.String(o["class"], cp));
    if (def == nullptr)
      r.Fail(cp, "a class of the store, by its GUID \"{...}\" or its name such as MotionClass_178A75BF");
    entry.classId = def->id;
    if (o.contains("subObjects"))
      entry.withSubObjects = r.Bool(o["subObjects"], Reader::Join(op, "subObjects"));
    if (o.contains("attributes")) {
      const std::string ap = Reader::Join(op, "attributes");
      const Json& attrs = r.Object(o["attributes"], ap);
      // nlohmann::json keeps the members of an object sorted by key, so the settings follow the
      // order of the ids' text and not that of the file.
      for (auto it = attrs.begin(); it != attrs.end(); ++it)
        entry.attributes.push_back(
            ReadAttribute(r, schema, entry.classId, it.key(), it.value(), Reader::Join(ap, it.key())));
    }
    if (o.contains("children")) {
      const std::string chp = Reader::Join(op, "children");
      const Json& kids = r.Array(o["children"], chp);
      // An empty list is accepted for any class; only actual children need a class with a children
      // list.
      if (!kids.empty() && !ClassHasAttribute(schema, entry.classId, vestoq::AttrChildren))
        r.Fail(chp, "no children: the object's class has no children list");
      for (size_t k = 0; k < kids.size(); ++k)
        entry.children.push_back(r.String(kids[k], Reader::At(chp, k)));
    }
    c.objects.push_back(std::move(entry));
  }
  // Every name used must be an object of the scenario.
  for (const ObjectEntry& entry : c.objects) {
    for (const AttributeSetting& a : entry.attributes) {
      for (size_t k = 0; k < a.targets.size(); ++k) {
        // Empty stands for a null link in a single reference only. In a reference array an empty
        // text goes on to the lookup and fails there, because no object can have an empty ref.
        if (a.targets[k].empty() && sim::AttrTypeOf(a.attribute) == sim::AttrType::Reference) continue;
        if (refs.count(a.targets[k]) == 0)
          r.Fail(a.targets.size() == 1 && sim::AttrTypeOf(a.attribute) == sim::AttrType::Reference
                     ? a.place
                     : Reader::At(a.place, k),
                 "the ref of an object of the configuration (\"" + a.targets[k] + "\" is none)");
      }
    }
    for (size_t k = 0; k < entry.children.size(); ++k) {
      const std::string chp = Reader::At(Reader::Join(entry.place, "children"), k);
      auto it = refs.find(entry.children[k]);
      if (it == refs.end())
        r.Fail(chp, "the ref of an object of the configuration (\"" + entry.children[k] + "\" is none)");
      // The link between parent and child needs both ends: the parent's class was checked for a
      // children list in the first pass, and the child's class is known only now.
      if (!ClassHasAttribute(schema, c.objects[it->second].classId, vestoq::AttrParents))
        r.Fail(chp, "a child whose class has a parents list");
    }
  }
  return c;
}

std::string LineAndColumn(const std::string& text, size_t byte) {
  size_t line = 1, column = 1;
  for (size_t i = 0; i < byte && i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++line;
      column = 1;
    } else {
      ++column;
    }
  }
  return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

}  // namespace

// Never fails: a byte that begins no valid UTF-8 sequence becomes U+FFFD, and reading resumes at
// the very next byte, so one bad byte does not swallow the good text after it.
std::u16string Utf16(const std::string& text) {
  std::u16string wide;
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    uint32_t cp = 0;
    size_t n = 0;
    if (c < 0x80) {
      cp = c, n = 1;
    } else if (c >= 0xC2 && c < 0xE0) {
      cp = c & 0x1F, n = 2;
    } else if (c >= 0xE0 && c < 0xF0) {
      cp = c & 0x0F, n = 3;
    } else if (c >= 0xF0 && c < 0xF5) {
      cp = c & 0x07, n = 4;
    }
    // The length is tested before the continuation bytes are read, so a sequence cut off at the
    // end of the text is not read past it.
    bool valid = n != 0 && i + n <= text.size();
    for (size_t k = 1; valid && k < n; ++k) {
      const unsigned char next = static_cast<unsigned char>(text[i + k]);
      valid = (next & 0xC0) == 0x80;
      cp = cp << 6 | (next & 0x3F);
    }
    // The smallest code point that needs n bytes, indexed by n. E0 80 80 decodes to 0, which is
    // below 0x800, and is refused as overlong. The next line also refuses the surrogates, which
    // UTF-8 must not encode.
    const uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    valid = valid && cp >= least[n] && cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF);
    if (!valid) {
      wide += u'\uFFFD';
      ++i;
      continue;
    }
    if (cp >= 0x10000) {
      // Beyond 16 bits a surrogate pair is needed. U+1F600 less 0x10000 is 0xF600: its upper bits
      // 0x3D give D83D and its lower ten bits 0x200 give DE00.
      cp -= 0x10000;
      wide += static_cast<char16_t>(0xD800 + (cp >> 10));
      wide += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
      wide += static_cast<char16_t>(cp);
    }
    i += n;
  }
  return wide;
}

// Takes only the form with braces and hyphens, in either case of hex digits. On failure out is
// left untouched, so a caller's default survives.
bool ParseGuid(const std::string& text, GUID* out) {
  // {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}
  if (text.size() != 38 || text.front() != '{' || text.back() != '}') return false;
  uint8_t bytes[16];
  size_t n = 0;
  for (size_t i = 1; i < 37;) {
    // The hyphens' positions, counted with the opening brace as 0. Every group between them has an
    // even number of digits, so reading two at a time never runs across a hyphen, and the 32
    // digits fill the 16 bytes exactly.
    if (i == 9 || i == 14 || i == 19 || i == 24) {
      if (text[i] != '-') return false;
      ++i;
      continue;
    }
    if (!std::isxdigit(static_cast<unsigned char>(text[i])) ||
        !std::isxdigit(static_cast<unsigned char>(text[i + 1])))
      return false;
    bytes[n++] = static_cast<uint8_t>(std::stoul(text.substr(i, 2), nullptr, 16));
    i += 2;
  }
  GUID g{};
  // The text writes the first three fields with the highest byte first, so they are put together
  // by shifts, whatever the byte order of the machine. The last eight bytes are copied in the
  // order written.
  g.Data1 = static_cast<uint32_t>(bytes[0]) << 24 | static_cast<uint32_t>(bytes[1]) << 16 |
            static_cast<uint32_t>(bytes[2]) << 8 | bytes[3];
  g.Data2 = static_cast<uint16_t>(bytes[4] << 8 | bytes[5]);
  g.Data3 = static_cast<uint16_t>(bytes[6] << 8 | bytes[7]);
  for (int i = 0; i < 8; ++i) g.Data4[i] = bytes[8 + i];
  *out = g;
  return true;
}

// A text that parses as a GUID is looked up by id alone and never compared with the names. Gives
// null when no class fits.
const sim::ClassDef* FindClass(const sim::Schema& schema, const std::string& nameOrGuid) {
  GUID id{};
  if (ParseGuid(nameOrGuid, &id)) return schema.Find(id);
  for (const sim::ClassDef& def : schema.Classes()) {
    if (def.name == nameOrGuid) return &def;
  }
  return nullptr;
}

// Looks through the class and then its bases, up to 64 levels, so that a circle of bases cannot
// keep it running. The checks on a scenario's attributes, children and parents all rest on this
// answer.
bool ClassHasAttribute(const sim::Schema& schema, const GUID& cls, uint32_t attribute) {
  const sim::ClassDef* def = schema.Find(cls);
  for (int depth = 0; def != nullptr && depth < 64; ++depth) {
    // A class with anyAttribute takes every id whose type is known, whether it is declared or not.
    if (def->anyAttribute && sim::AttrTypeOf(attribute) != sim::AttrType::Unknown) return true;
    if (def->attributes.count(attribute) != 0) return true;
    // The links to sub-objects and settings objects are declared apart from the plain attributes,
    // but count as attributes of the class.
    for (const sim::SubObjectDef& s : def->subObjects) {
      if (s.reference == attribute) return true;
    }
    for (const sim::SettingsDef& s : def->settings) {
      if (s.reference == attribute) return true;
    }
    // The two element attributes are not declared on a class. It has them when some class of the
    // schema names it as its settings class, which is why all the classes are searched.
    if (sim::AttrTypeOf(attribute) != sim::AttrType::Unknown &&
        (attribute == sim::kAttrElements || attribute == sim::kAttrElementCount)) {
      for (const sim::ClassDef& other : schema.Classes()) {
        for (const sim::SettingsDef& s : other.settings) {
          if (s.settingsClass == def->id) return true;
        }
      }
    }
    def = def->hasBase ? schema.Find(def->base) : nullptr;
  }
  return false;
}

bool UsesDeviceSetup(const OsVersion& os) {
  return (os.platform == 1 && os.minor == 10) || (os.platform == 2 && os.major == 5);
}

Scenario ParseScenario(const std::string& file, const std::string& text, const sim::Schema& schema) {
  // The Reader carries the file's name into every message that the section functions raise.
  Reader r(file);
  Json j;
  try {
    j = Json::parse(text);
  } catch (const Json::parse_error& e) {
    // The reader's own words without its prefix ("[json.exception...] parse error at line 3, column 19: ").
    std::string what = e.what();
    // Looks for the colon after "column ", not for the first one, because the prefix being cut has
    // an earlier colon of its own. If the wording does not fit, the message is kept whole.
    const size_t column = what.find("column ");
    const size_t words = column == std::string::npos ? std::string::npos : what.find(": ", column);
    if (words != std::string::npos) what = what.substr(words + 2);
    // The parser counts bytes from 1 and LineAndColumn takes an offset from 0, hence the
    // subtraction. The test for 0 keeps the unsigned value from wrapping round.
    throw ScenarioError(file + ": " + LineAndColumn(text, e.byte == 0 ? 0 : e.byte - 1) +
                        ": expected well-formed JSON (" + what + ")");
  } catch (const Json::out_of_range& e) {
    // A number beyond any type ("1E999") is refused as a whole too, not thrown on.
    std::string what = e.what();
    const size_t words = what.find("] ");
    if (words != std::string::npos) what = what.substr(words + 2);
    throw ScenarioError(file + ": the text: expected numbers within range (" + what + ")");
  }
  r.Object(j, "the top level");
  // The place is empty here, so an unknown key is reported by its bare name.
  r.OnlyKeys(j, "", {"machine", "driver", "configuration"});
  Scenario s;
  s.file = file;
  // Each section may be missing, and its part of the Scenario then keeps its defaults. Only the
  // configuration needs the schema.
  if (j.contains("machine")) s.machine = ReadMachine(r, j["machine"], "machine");
  if (j.contains("driver")) s.driver = ReadDriver(r, j["driver"], "driver");
  if (j.contains("configuration"))
    s.configuration = ReadConfiguration(r, j["configuration"], "configuration", schema);
  return s;
}

Scenario ReadScenario(const std::string& file, const sim::Schema& schema) {
  // Opened as binary so that line ends are not converted and the parser's byte positions match the
  // file.
  std::ifstream in(file, std::ios::binary);
  if (!in) throw ScenarioError(file + ": cannot be read: expected a readable scenario file");
  std::stringstream text;
  text << in.rdbuf();
  return ParseScenario(file, text.str(), schema);
}

}  // namespace host_tool
