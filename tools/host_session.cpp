/*
 * Works out what a run did to the store by comparing its state at BeginCommands with its state
 * when Counts is called, and by reading the log entries in between. Objects are keyed by the text
 * of their GUID, so that sets and maps can hold them. Resolve turns a word of a command into an
 * object, and ShownAttributes picks the attributes of one that are worth showing. BeginCommands
 * has to run before Counts, or the objects and calls of the set-up are counted too.
 */
#include "tools/host_session.h"

#include <variant>

#include "store/schema_ids.h"
#include "tools/scenario.h"

namespace host_tool {

bool IsWrite(const sim::Call& call) {
  const std::string& m = call.method;
  // rfind with position 0 tests for a prefix only, so "Set" in the middle of a method's name does
  // not match.
  return call.hasAttribute && (m.rfind("Set", 0) == 0 || m.rfind("AddTo", 0) == 0 ||
                               m.rfind("RemoveFrom", 0) == 0 || m == "quvSetAttributeValueFromString");
}

HostSession::HostSession(sim::Host& host, std::map<std::string, GUID> refs, uint32_t dataVersion)
    : host_(host), refs_(std::move(refs)), dataVersion_(dataVersion) {}

void HostSession::BeginCommands() {
  logFrom_ = host_.Log().size();
  madeBefore_ = host_.ObjectsEverMade().size();
  before_.clear();
  for (const GUID& id : host_.Objects()) before_.insert(sim::GuidText(id));
}

RunCounts HostSession::Counts() const {
  RunCounts n;
  const std::vector<GUID> made = host_.ObjectsEverMade();
  // With 5 objects made before the commands and 8 now, created is 3. If one of those 3 is gone
  // again, it still counts here and adds 1 to removed below.
  n.created = made.size() - madeBefore_;
  // Both the objects there at the start and those made since: the ones gone at the end.
  std::set<std::string> present;
  for (const GUID& id : host_.Objects()) present.insert(sim::GuidText(id));
  for (const std::string& id : before_) n.removed += present.count(id) == 0 ? 1 : 0;
  for (size_t i = madeBefore_; i < made.size(); ++i) n.removed += present.count(sim::GuidText(made[i])) == 0;

  std::set<std::string> changed;
  const std::vector<sim::Call>& log = host_.Log();
  for (size_t i = logFrom_; i < log.size(); ++i) {
    if (IsOwn(i)) continue;
    ++n.hostCalls;
    const sim::Call& c = log[i];
    if (IsWrite(c) && c.hr >= 0 && !c.faulted) changed.insert(sim::GuidText(c.object));
  }
  changed.insert(changedByCommand_.begin(), changedByCommand_.end());
  // An object made during the commands has no entry in before_, so a write to it adds 0.
  for (const std::string& id : changed) n.changed += before_.count(id);
  return n;
}

bool HostSession::Resolve(const std::string& text, GUID* out, std::string* why) const {
  // A ref wins over an id, and an id over a name. A ref whose object is gone fails at once and is
  // not tried as a name.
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

std::vector<uint32_t> HostSession::ShownAttributes(const GUID& id) {
  // Has to come first, or the lookup in written_ misses the writes logged since the last call.
  Absorb();
  std::set<uint32_t> candidates = Declared(host_.ClassOf(id));
  auto w = written_.find(sim::GuidText(id));
  if (w != written_.end()) candidates.insert(w->second.begin(), w->second.end());
  std::vector<uint32_t> shown;
  for (uint32_t a : candidates) {
    const sim::Value v = host_.Get(id, a);
    // An attribute without a value is left out even when it was written.
    if (std::holds_alternative<std::monostate>(v)) continue;
    const bool wasWritten = w != written_.end() && w->second.count(a) != 0;
    if (wasWritten || !(v == sim::DefaultValueOf(sim::AttrTypeOf(a)))) shown.push_back(a);
  }
  return shown;
}

void HostSession::Absorb() {
  const std::vector<sim::Call>& log = host_.Log();
  // absorbed_ lives on between calls, so each log entry is taken in once.
  for (; absorbed_ < log.size(); ++absorbed_) {
    const sim::Call& c = log[absorbed_];
    if (IsWrite(c) && c.hr >= 0) written_[sim::GuidText(c.object)].insert(c.attribute);
  }
}

std::set<uint32_t> HostSession::Declared(const GUID& cls) const {
  std::set<uint32_t> out{sim::kAttrElements, sim::kAttrElementCount};
  const sim::ClassDef* def = host_.GetSchema().Find(cls);
  // Climbs from the class to its bases; the limit of 64 ends the walk if the bases form a circle.
  for (int depth = 0; def != nullptr && depth < 64; ++depth) {
    for (const auto& [a, v] : def->attributes) out.insert(a);
    for (const sim::SubObjectDef& s : def->subObjects) out.insert(s.reference);
    for (const sim::SettingsDef& s : def->settings) out.insert(s.reference);
    def = def->hasBase ? host_.GetSchema().Find(def->base) : nullptr;
  }
  return out;
}

}  // namespace host_tool
