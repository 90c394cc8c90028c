#include "tools/host_run.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <set>
#include <sstream>

#include "experts/object_expert.h"
#include "experts/resource_expert.h"
#include "sim/host/plugin_schema.h"
#include "store/schema_ids.h"

namespace host_tool {
namespace {

using Json = nlohmann::ordered_json;

// The plug-in's data component, the one a component upgrade acts for.
constexpr GUID kDataComponentId = {
    0xA1491D3D, 0xD772, 0x4226, {0x9A, 0x6D, 0xB5, 0x46, 0x1D, 0x4A, 0x8D, 0xA3}};

struct CommandShape {
  const char* name;
  size_t arity;
  const char* args;
};
const CommandShape kCommands[] = {
    {"components", 0, ""},
    {"discover", 0, ""},
    {"discover-always", 0, ""},
    {"rescan", 0, ""},
    {"removed", 1, "KEY"},
    {"upgrade", 2, "FROM TO"},
    {"upgrade-object", 3, "OBJECT FROM TO"},
    {"component-upgrade", 3, "GUID FROM TO"},
    {"created", 1, "OBJECT"},
    {"rename", 2, "OBJECT NAME"},
    {"handled", 1, "OBJECT"},
};

bool ParseNumber(const std::string& text, uint32_t* out) {
  if (text.empty()) return false;
  int base = 10;
  size_t start = 0;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) base = 16, start = 2;
  uint64_t v = 0;
  for (size_t i = start; i < text.size(); ++i) {
    const char c = text[i];
    int d;
    if (c >= '0' && c <= '9')
      d = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f')
      d = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F')
      d = c - 'A' + 10;
    else
      return false;
    v = v * static_cast<uint64_t>(base) + static_cast<uint64_t>(d);
    if (v > 0xFFFFFFFFull) return false;
  }
  *out = static_cast<uint32_t>(v);
  return true;
}

uint32_t Number(const std::string& text) {
  uint32_t v = 0;
  ParseNumber(text, &v);
  return v;
}

std::string Utf8(const std::u16string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    uint32_t cp = text[i];
    if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    }
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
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

std::u16string FromBstr(const WCHAR* text) {
  std::u16string out;
  if (text == nullptr) return out;
  for (const WCHAR* p = text; *p != 0; ++p) out += static_cast<char16_t>(*p);
  return out;
}

std::string Hex32(uint32_t v) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", v);
  return text;
}

// Text that is not UTF-8 (a name from the command line, say) is shown with
// replacement characters rather than stopping the run.
std::string Dump(const Json& value, int indent = -1) {
  return value.dump(indent, ' ', false, Json::error_handler_t::replace);
}

std::string Quoted(const std::string& text) { return Dump(Json(text)); }

// What the tool keeps about the store while it runs.
class HostSession {
 public:
  HostSession(sim::Host& host, std::map<std::string, GUID> refs, uint32_t dataVersion)
      : host_(host), refs_(std::move(refs)), dataVersion_(dataVersion) {}

  sim::Host& host() { return host_; }
  uint32_t dataVersion() const { return dataVersion_; }
  void SetDataVersion(uint32_t v) { dataVersion_ = v; }

  // Calls made by the tool itself, not by the plug-in: left out of the trace and the count.
  void BeginOwnCalls() { ownFrom_ = host_.Log().size(); }
  void EndOwnCalls() {
    for (size_t i = ownFrom_; i < host_.Log().size(); ++i) own_.insert(i);
  }
  bool IsOwn(size_t index) const { return own_.count(index) != 0; }
  size_t PluginCalls(size_t from, size_t to) const {
    size_t n = 0;
    for (size_t i = from; i < to; ++i) n += IsOwn(i) ? 0 : 1;
    return n;
  }

  // An object by the scenario's ref, its id "{...}", or the name that exactly one object bears.
  bool Resolve(const std::string& text, GUID* out, std::string* why) const {
    auto it = refs_.find(text);
    if (it != refs_.end()) {
      if (!host_.Exists(it->second))
        return *why = "the object \"" + text + "\" is no longer in the configuration", false;
      *out = it->second;
      return true;
    }
    GUID id{};
    if (ParseGuid(text, &id)) {
      if (!host_.Exists(id)) return *why = "no object " + text + " in the configuration", false;
      *out = id;
      return true;
    }
    const std::u16string name = Utf16(text);
    std::vector<GUID> found;
    for (const GUID& o : host_.Objects()) {
      const sim::Value v = host_.Get(o, vestoq::AttrName);
      if (const auto* s = std::get_if<std::u16string>(&v); s != nullptr && *s == name) found.push_back(o);
    }
    if (found.size() == 1) {
      *out = found[0];
      return true;
    }
    *why = found.empty() ? "no object with the ref, id or name \"" + text + "\""
                         : "the name \"" + text + "\" is borne by " + std::to_string(found.size()) +
                               " objects; name one by its id";
    return false;
  }

  // The attributes of an object worth showing: those written by anyone and
  // those whose value differs from the type's default.
  std::vector<uint32_t> ShownAttributes(const GUID& id) {
    Absorb();
    std::set<uint32_t> candidates = Declared(host_.ClassOf(id));
    auto w = written_.find(Key(id));
    if (w != written_.end()) candidates.insert(w->second.begin(), w->second.end());
    std::vector<uint32_t> shown;
    for (uint32_t a : candidates) {
      const sim::Value v = host_.Get(id, a);
      if (std::holds_alternative<std::monostate>(v)) continue;
      const bool wasWritten = w != written_.end() && w->second.count(a) != 0;
      if (wasWritten || !(v == sim::DefaultValueOf(sim::AttrTypeOf(a)))) shown.push_back(a);
    }
    return shown;
  }

  void NoteWritten(const GUID& id, uint32_t attr) { written_[Key(id)].insert(attr); }

 private:
  static std::string Key(const GUID& id) { return sim::GuidText(id); }
  static bool IsWrite(const std::string& method) {
    return method.rfind("Set", 0) == 0 || method.rfind("AddTo", 0) == 0 ||
           method.rfind("RemoveFrom", 0) == 0 || method == "quvSetAttributeValueFromString";
  }
  // Takes in the writes of the host calls logged since the last look.
  void Absorb() {
    const std::vector<sim::Call>& log = host_.Log();
    for (; absorbed_ < log.size(); ++absorbed_) {
      const sim::Call& c = log[absorbed_];
      if (c.hasAttribute && c.hr >= 0 && IsWrite(c.method)) written_[Key(c.object)].insert(c.attribute);
    }
  }
  std::set<uint32_t> Declared(const GUID& cls) const {
    std::set<uint32_t> out{sim::kAttrElements, sim::kAttrElementCount};
    const sim::ClassDef* def = host_.GetSchema().Find(cls);
    for (int depth = 0; def != nullptr && depth < 64; ++depth) {
      for (const auto& [a, v] : def->attributes) out.insert(a);
      for (const sim::SubObjectDef& s : def->subObjects) out.insert(s.reference);
      for (const sim::SettingsDef& s : def->settings) out.insert(s.reference);
      def = def->hasBase ? host_.GetSchema().Find(def->base) : nullptr;
    }
    return out;
  }

  sim::Host& host_;
  std::map<std::string, GUID> refs_;
  uint32_t dataVersion_;
  size_t ownFrom_ = 0;
  std::set<size_t> own_;
  std::map<std::string, std::set<uint32_t>> written_;
  size_t absorbed_ = 0;
};

std::string ClassName(const sim::Host& host, const GUID& cls) {
  const sim::ClassDef* def = host.GetSchema().Find(cls);
  return def != nullptr && !def->name.empty() ? def->name : sim::GuidText(cls);
}

Json ValueJson(const sim::Host& host, uint32_t attr, const sim::Value& v) {
  const sim::AttrType type = sim::AttrTypeOf(attr);
  if (const auto* n = std::get_if<uint32_t>(&v)) {
    if (type == sim::AttrType::I32) return Json(static_cast<int32_t>(*n));
    return Json(*n);
  }
  if (const auto* d = std::get_if<double>(&v)) return Json(*d);
  if (const auto* s = std::get_if<std::u16string>(&v)) return Json(Utf8(*s));
  if (const auto* g = std::get_if<GUID>(&v)) {
    if (*g == GUID{} || !host.Exists(*g)) return Json(nullptr);
    return Json(sim::GuidText(*g));
  }
  if (const auto* list = std::get_if<std::vector<GUID>>(&v)) {
    Json out = Json::array();
    for (const GUID& g : *list) out.push_back(g == GUID{} ? Json(nullptr) : Json(sim::GuidText(g)));
    return out;
  }
  if (const auto* a = std::get_if<sim::ArrayValue>(&v)) {
    // "{1,2,3}" as a list of its items: numbers where they read as numbers.
    Json out = Json::array();
    std::string body = a->text;
    if (body.size() >= 2 && body.front() == '{' && body.back() == '}') body = body.substr(1, body.size() - 2);
    std::stringstream items(body);
    std::string item;
    while (!body.empty() && std::getline(items, item, ',')) {
      const size_t b = item.find_first_not_of(' '), e = item.find_last_not_of(' ');
      item = b == std::string::npos ? "" : item.substr(b, e - b + 1);
      try {
        size_t used = 0;
        const double d = std::stod(item, &used);
        if (used == item.size()) {
          out.push_back(d == static_cast<double>(static_cast<int64_t>(d)) &&
                                item.find_first_of(".eE") == std::string::npos
                            ? Json(static_cast<int64_t>(d))
                            : Json(d));
          continue;
        }
      } catch (const std::exception&) {
      }
      out.push_back(Json(item));
    }
    return out;
  }
  return Json(nullptr);
}

Json ConfigurationJson(HostSession& session) {
  sim::Host& host = session.host();
  Json objects = Json::array();
  for (const GUID& id : host.Objects()) {
    Json attributes = Json::object();
    for (uint32_t a : session.ShownAttributes(id)) attributes[Hex32(a)] = ValueJson(host, a, host.Get(id, a));
    Json o = Json::object();
    o["id"] = sim::GuidText(id);
    o["class"] = sim::GuidText(host.ClassOf(id));
    o["className"] = ClassName(host, host.ClassOf(id));
    o["attributes"] = std::move(attributes);
    objects.push_back(std::move(o));
  }
  Json doc = Json::object();
  doc["dataVersion"] = session.dataVersion();
  doc["objects"] = std::move(objects);
  return doc;
}

// The tree: each object under the first object that lists it as a child, or
// failing that under the first that refers to it; the rest are roots.
std::string ConfigurationTree(HostSession& session) {
  sim::Host& host = session.host();
  const std::vector<GUID> objects = host.Objects();
  std::map<std::string, size_t> index;
  for (size_t i = 0; i < objects.size(); ++i) index[sim::GuidText(objects[i])] = i;
  std::vector<long> parent(objects.size(), -1);
  auto place = [&](bool childrenOnly) {
    for (size_t p = 0; p < objects.size(); ++p) {
      for (uint32_t a : session.ShownAttributes(objects[p])) {
        const sim::AttrType t = sim::AttrTypeOf(a);
        if (a == vestoq::AttrParents) continue;
        if (childrenOnly != (a == vestoq::AttrChildren)) continue;
        std::vector<GUID> targets;
        const sim::Value v = host.Get(objects[p], a);
        if (t == sim::AttrType::Reference) targets.push_back(std::get<GUID>(v));
        if (t == sim::AttrType::ReferenceArray) targets = std::get<std::vector<GUID>>(v);
        for (const GUID& g : targets) {
          auto it = index.find(sim::GuidText(g));
          if (it != index.end() && it->second != p && parent[it->second] < 0)
            parent[it->second] = static_cast<long>(p);
        }
      }
    }
  };
  place(true);
  place(false);
  std::vector<std::vector<size_t>> kids(objects.size());
  for (size_t i = 0; i < objects.size(); ++i) {
    if (parent[i] >= 0) kids[static_cast<size_t>(parent[i])].push_back(i);
  }
  std::string out;
  std::vector<bool> shown(objects.size(), false);
  std::function<void(size_t, int)> print = [&](size_t i, int depth) {
    if (shown[i]) return;
    shown[i] = true;
    const GUID& id = objects[i];
    const std::string indent(static_cast<size_t>(depth) * 2, ' ');
    std::string head = indent + "[" + std::to_string(i + 1) + "] " + ClassName(host, host.ClassOf(id));
    const sim::Value name = host.Get(id, vestoq::AttrName);
    if (const auto* s = std::get_if<std::u16string>(&name); s != nullptr && !s->empty())
      head += " " + Quoted(Utf8(*s));
    out += head + " " + sim::GuidText(id) + "\n";
    for (uint32_t a : session.ShownAttributes(id)) {
      if (a == vestoq::AttrName || a == vestoq::AttrChildren || a == vestoq::AttrParents) continue;
      const sim::Value v = host.Get(id, a);
      std::string text;
      auto ref = [&](const GUID& g) {
        auto it = index.find(sim::GuidText(g));
        return g == GUID{}         ? std::string("none")
               : it == index.end() ? sim::GuidText(g)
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
        text = Dump(ValueJson(host, a, v));
      }
      out += indent + "    " + Hex32(a) + " = " + text + "\n";
    }
    for (size_t k : kids[i]) print(k, depth + 1);
  };
  for (size_t i = 0; i < objects.size(); ++i) {
    if (parent[i] < 0) print(i, 0);
  }
  for (size_t i = 0; i < objects.size(); ++i) print(i, 0);  // what a cycle of references left over
  return out;
}

std::map<std::string, std::string> Snapshot(HostSession& session) {
  std::map<std::string, std::string> out;
  for (const GUID& id : session.host().Objects()) {
    Json attributes = Json::object();
    for (uint32_t a : session.ShownAttributes(id))
      attributes[Hex32(a)] = ValueJson(session.host(), a, session.host().Get(id, a));
    out[sim::GuidText(id)] = Dump(attributes);
  }
  return out;
}

std::string RecordText(const vestoq::ExpertComponentInfo& r) {
  std::string text = "kind " + std::to_string(r.kind) + ", " + Quoted(Utf8(FromBstr(r.displayName))) + ", " +
                     sim::GuidText(r.clsid);
  if (r.kind == vestoq::ComponentKindResourceExpert) {
    text += ", binding " + Quoted(Utf8(FromBstr(r.bindingText)));
  } else {
    text += ", values " + std::to_string(r.objectValue1) + " " + std::to_string(r.objectValue2);
  }
  return text;
}

}  // namespace

std::string Command::Text() const {
  std::string text = name;
  for (const std::string& a : args)
    text += " " + (a.find(' ') == std::string::npos && !a.empty() ? a : Quoted(a));
  return text;
}

std::string UsageText() {
  std::string text =
      "usage: vestoq-host [--json] [--trace] [--no-initialize] [--stop-on-error] SCENARIO [COMMAND "
      "ARGS...]...\n"
      "Runs the plug-in as the host would on the machine and configuration of SCENARIO (JSON),\n"
      "applies the commands in order and prints the configuration after them.\n"
      "commands:\n";
  for (const CommandShape& c : kCommands)
    text += std::string("  ") + c.name + (c.arity ? " " : "") + c.args + "\n";
  text +=
      "options:\n"
      "  --json           print the configuration as one JSON document\n"
      "  --trace          print every host call the plug-in made\n"
      "  --no-initialize  do not hand the configuration to the resource expert first\n"
      "  --stop-on-error  run no command after one that failed\n"
      "exit status: 0 all commands succeeded, 1 a command failed, 2 bad arguments or scenario\n";
  return text;
}

Options ParseArguments(const std::vector<std::string>& args) {
  Options o;
  for (size_t i = 0; i < args.size();) {
    const std::string& a = args[i];
    if (a == "--help" || a == "-h") throw UsageError(UsageText());
    if (a.rfind("--", 0) == 0) {
      if (a == "--json")
        o.json = true;
      else if (a == "--trace")
        o.trace = true;
      else if (a == "--no-initialize")
        o.noInitialize = true;
      else if (a == "--stop-on-error")
        o.stopOnError = true;
#ifdef _WIN32
      else if (a == "--staged")
        o.staged = true;
#endif
      else
        throw UsageError("unknown option " + a + "\n" + UsageText());
      if (a != "--staged") o.passOn.push_back(a);
      ++i;
      continue;
    }
    o.passOn.push_back(a);
    if (o.scenarioFile.empty()) {
      o.scenarioFile = a;
      ++i;
      continue;
    }
    const CommandShape* shape = nullptr;
    for (const CommandShape& c : kCommands) {
      if (a == c.name) shape = &c;
    }
    if (shape == nullptr) throw UsageError("unknown command \"" + a + "\"\n" + UsageText());
    if (i + shape->arity >= args.size())
      throw UsageError(std::string("command ") + shape->name + ": expected " + shape->args);
    Command c;
    c.name = shape->name;
    for (size_t k = 1; k <= shape->arity; ++k) c.args.push_back(args[i + k]);
    for (size_t k = 1; k <= shape->arity; ++k) o.passOn.push_back(args[i + k]);
    // Numbers and ids are checked now, so that a bad one stops the run before it starts.
    std::vector<std::string> numbers;
    if (c.name == "removed") numbers = {c.args[0]};
    if (c.name == "upgrade") numbers = {c.args[0], c.args[1]};
    if (c.name == "upgrade-object" || c.name == "component-upgrade") numbers = {c.args[1], c.args[2]};
    for (const std::string& n : numbers) {
      uint32_t v;
      if (!ParseNumber(n, &v))
        throw UsageError("command " + c.name + ": \"" + n + "\" is not a number; expected " + shape->args);
    }
    GUID g;
    if (c.name == "component-upgrade" && !ParseGuid(c.args[0], &g))
      throw UsageError("command component-upgrade: \"" + c.args[0] +
                       "\" is not a GUID {...}; expected GUID FROM TO");
    o.commands.push_back(std::move(c));
    i += 1 + shape->arity;
  }
  if (o.scenarioFile.empty()) throw UsageError("no scenario given\n" + UsageText());
  return o;
}

std::string HresultText(HRESULT hr) {
  struct Name {
    uint32_t value;
    const char* name;
  };
  static const Name kNames[] = {
      {0x00000000, "S_OK"},         {0x00000001, "S_FALSE"},       {0x80004005, "E_FAIL"},
      {0x80004003, "E_POINTER"},    {0x80004002, "E_NOINTERFACE"}, {0x8007000E, "E_OUTOFMEMORY"},
      {0x80070057, "E_INVALIDARG"}, {0x80004001, "E_NOTIMPL"},     {0x8000FFFF, "E_UNEXPECTED"},
  };
  const uint32_t v = static_cast<uint32_t>(hr);
  const char* name = hr < 0 ? "failure" : "success";
  for (const Name& n : kNames) {
    if (n.value == v) name = n.name;
  }
  return std::string(name) + " (" + Hex32(v) + ")";
}

std::map<std::string, GUID> BuildConfiguration(sim::Host& host, const Scenario& scenario,
                                               std::vector<GUID>* created) {
  std::map<std::string, GUID> refs;
  std::vector<GUID> ids;
  for (const ObjectSpec& entry : scenario.configuration.objects) {
    GUID id;
    try {
      id = host.Create(entry.classId, entry.withSubObjects, true);
    } catch (const std::exception& e) {
      throw ScenarioError(scenario.file + ": " + entry.place + ": expected an object the store can create (" +
                          e.what() + ")");
    }
    ids.push_back(id);
    if (!entry.ref.empty()) {
      refs[entry.ref] = id;
      host.SetLabel(id, entry.ref);
    }
  }
  for (size_t i = 0; i < ids.size(); ++i) {
    const ObjectSpec& entry = scenario.configuration.objects[i];
    for (const AttributeSetting& a : entry.attributes) {
      sim::Value v = a.value;
      const sim::AttrType t = sim::AttrTypeOf(a.attribute);
      if (t == sim::AttrType::Reference) v = a.targets[0].empty() ? GUID{} : refs.at(a.targets[0]);
      if (t == sim::AttrType::ReferenceArray) {
        std::vector<GUID> list;
        for (const std::string& r : a.targets) list.push_back(refs.at(r));
        v = list;
      }
      try {
        host.Set(ids[i], a.attribute, v);
      } catch (const std::exception& e) {
        throw ScenarioError(scenario.file + ": " + a.place + ": expected a value the store accepts (" +
                            e.what() + ")");
      }
    }
    for (const std::string& child : entry.children) {
      const GUID c = refs.at(child);
      std::vector<GUID> kids = host.References(ids[i], vestoq::AttrChildren);
      kids.push_back(c);
      host.Set(ids[i], vestoq::AttrChildren, kids);
      std::vector<GUID> parents = host.References(c, vestoq::AttrParents);
      parents.push_back(ids[i]);
      host.Set(c, vestoq::AttrParents, parents);
    }
  }
  if (created != nullptr) *created = ids;
  return refs;
}

int Run(const Plugin& plugin, const Scenario& scenario, const Options& options) {
  sim::Host host(sim::PluginSchema());
  std::vector<GUID> ids;
  HostSession session(host, BuildConfiguration(host, scenario, &ids), scenario.configuration.dataVersion);
  for (size_t i = 0; i < ids.size(); ++i) {
    for (const AttributeSetting& a : scenario.configuration.objects[i].attributes)
      session.NoteWritten(ids[i], a.attribute);
  }
  const auto before = Snapshot(session);

  // Command lines go beside the result: with --json, standard output holds the document alone.
  auto say = [&](const std::string& text) { options.json ? WriteErr(text) : WriteOut(text); };

  IquvResourceExpert* resource = nullptr;
  IquvObjectHandler* handler = nullptr;
  IquvObjectExpert* objectExpert = nullptr;
  const HRESULT hrResource =
      plugin.createResourceExpert(vestoq::CLSID_ResourceExpert, reinterpret_cast<void**>(&resource));
  const HRESULT hrObject =
      plugin.createObjectExpert(vestoq::CLSID_ObjectExpert, reinterpret_cast<void**>(&objectExpert));
  if (hrResource < 0 || resource == nullptr || hrObject < 0 || objectExpert == nullptr) {
    WriteErr("vestoq-host: the experts cannot be created: quvCreateResourceExpert " +
             HresultText(hrResource) + ", quvCreateObjectExpert " + HresultText(hrObject) + "\n");
    if (resource != nullptr) resource->Release();
    if (objectExpert != nullptr) objectExpert->Release();
    return 1;
  }
  const HRESULT hrHandler =
      resource->QueryInterface(IID_IquvObjectHandler, reinterpret_cast<void**>(&handler));

  IquvConfiguration* config = host.Configuration();
  size_t failed = 0, run = 0;
  const auto started = std::chrono::steady_clock::now();
  const size_t logStart = host.Log().size();

  auto finish = [&](const std::string& text, HRESULT hr, bool failure, const std::string& note, size_t from) {
    say(text + ": " + HresultText(hr) + (note.empty() ? "" : " " + note) + "\n");
    if (options.trace) {
      for (size_t i = from; i < host.Log().size(); ++i) {
        if (!session.IsOwn(i)) say("  " + host.Log()[i].ToString() + "\n");
      }
    }
    ++run;
    if (failure) ++failed;
  };
  auto refuse = [&](const std::string& text, const std::string& why) {
    say(text + ": not run: " + why + "\n");
    ++run;
    ++failed;
  };

  if (!options.noInitialize) {
    const size_t from = host.Log().size();
    const HRESULT hr = resource->Initialize(config, 0);
    finish("initialize", hr, hr < 0, "", from);
  }

  for (const Command& c : options.commands) {
    if (options.stopOnError && failed != 0) break;
    const std::string text = c.Text();
    const size_t from = host.Log().size();
    GUID object{};
    std::string why;
    const bool needsObject =
        c.name == "upgrade-object" || c.name == "created" || c.name == "rename" || c.name == "handled";
    if (needsObject && !session.Resolve(c.args[0], &object, &why)) {
      refuse(text, why);
      continue;
    }
    if (needsObject && c.name != "rename" && (hrHandler < 0 || handler == nullptr)) {
      refuse(text, "the resource expert answers no object handler: " + HresultText(hrHandler));
      continue;
    }
    if (c.name == "components") {
      vestoq::ExpertComponentInfo* records = nullptr;
      uint32_t count = 0;
      HRESULT hr = plugin.resourceComponents(&records, &count);
      std::string lines;
      for (uint32_t i = 0; hr >= 0 && records != nullptr && i < count; ++i)
        lines += "  resource expert: " + RecordText(records[i]) + "\n";
      if (records != nullptr) plugin.freeRecords(records, count);
      const HRESULT hr1 = hr;
      records = nullptr;
      count = 0;
      hr = plugin.objectComponents(&records, &count);
      for (uint32_t i = 0; hr >= 0 && records != nullptr && i < count; ++i)
        lines += "  object expert: " + RecordText(records[i]) + "\n";
      if (records != nullptr) plugin.freeRecords(records, count);
      say(text + ": resource experts " + HresultText(hr1) + ", object experts " + HresultText(hr) + "\n" +
          lines);
      ++run;
      if (hr1 < 0 || hr < 0) ++failed;
      continue;
    }
    HRESULT hr = S_OK;
    std::string note;
    bool failure = false;
    if (c.name == "discover") {
      hr = resource->Discover(config, 0);
    } else if (c.name == "discover-always") {
      hr = resource->DiscoverAlways(config, 0);
    } else if (c.name == "rescan") {
      hr = resource->Notify(vestoq::NotifyRescan, 0, 0);
    } else if (c.name == "removed") {
      hr = resource->Notify(vestoq::NotifyDeviceRemoved, Number(c.args[0]), 0);
    } else if (c.name == "upgrade") {
      hr = resource->UpgradeConfiguration(config, 0, Number(c.args[0]), Number(c.args[1]));
      if (hr >= 0) session.SetDataVersion(Number(c.args[1]));
    } else if (c.name == "component-upgrade") {
      GUID component{};
      ParseGuid(c.args[0], &component);
      hr = resource->UpgradeComponent(config, 0, component, Number(c.args[1]), Number(c.args[2]));
      if (hr >= 0 && component == kDataComponentId) session.SetDataVersion(Number(c.args[2]));
    } else if (c.name == "upgrade-object") {
      hr = handler->UpgradeObject(host.Object(object), Number(c.args[1]), Number(c.args[2]));
    } else if (c.name == "created") {
      hr = handler->OnObjectCreated(host.Object(object));
    } else if (c.name == "handled") {
      hr = handler->IsHandledObject(host.Object(object));
      note = hr == S_OK ? "handled" : hr == S_FALSE ? "not handled" : "";
    } else if (c.name == "rename") {
      // As the host does: the new name goes in uncommitted, the object expert
      // looks at it, and the host keeps it or drops it by the answer.
      IquvObject* o = host.Object(object);
      const std::u16string name = Utf16(c.args[1]);
      std::basic_string<WCHAR> wide(name.begin(), name.end());
      session.BeginOwnCalls();
      const HRESULT set = o->SetString(vestoq::AttrName, wide.c_str());
      session.EndOwnCalls();
      if (set < 0) {
        refuse(text, "the store refuses the name: " + HresultText(set));
        continue;
      }
      const uint32_t changed[] = {vestoq::AttrName};
      hr = objectExpert->ValidateChanges(o, 1, changed);
      session.BeginOwnCalls();
      if (hr >= 0) {
        o->Commit(nullptr);
        session.NoteWritten(object, vestoq::AttrName);
      } else {
        o->Revert();
      }
      session.EndOwnCalls();
      note = hr >= 0 ? "accepted" : "refused";
      finish(text, hr, false, note, from);
      continue;
    }
    failure = hr < 0;
    finish(text, hr, failure, note, from);
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

  if (handler != nullptr) handler->Release();
  objectExpert->Release();
  resource->Release();

  const auto after = Snapshot(session);
  size_t created = 0, changed = 0, removed = 0;
  for (const auto& [id, attrs] : after) {
    auto it = before.find(id);
    if (it == before.end())
      ++created;
    else if (it->second != attrs)
      ++changed;
  }
  for (const auto& [id, attrs] : before) removed += after.count(id) == 0 ? 1 : 0;

  if (options.json) {
    WriteOut(Dump(ConfigurationJson(session), 2) + "\n");
  } else {
    say("\ndata version " + std::to_string(session.dataVersion()) + ", " + std::to_string(after.size()) +
        " objects\n");
    WriteOut(ConfigurationTree(session));
  }
  char summary[256];
  std::snprintf(summary, sizeof summary,
                "vestoq-host: %zu commands, %zu failed; objects: %zu created, %zu changed, %zu removed; "
                "%zu host calls; %.3f s\n",
                run, failed, created, changed, removed, session.PluginCalls(logStart, host.Log().size()),
                seconds);
  WriteErr(summary);
  return failed != 0 ? 1 : 0;
}

}  // namespace host_tool
