// The Host: its state built from the schema, and the setup, inspection, log,
// fault and accounting methods of host.h. What lies behind them: host_state.h.
#include "sim/host/host.h"

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/system.h"
#include "sim/host/host_state.h"

namespace sim {

using detail::ClassImpl;
using detail::ClassInfo;
using detail::ConfigurationImpl;
using detail::Hex;
using detail::LiveHosts;
using detail::ObjectImpl;

// The attribute is printed whenever hasAttribute is set, so an attribute numbered 0 still shows.
// An empty target or value leaves no stray space in the line.
std::string Call::ToString() const {
  std::string s = Name();
  if (!target.empty()) s += " " + target;
  if (hasAttribute) s += " " + Hex(attribute);
  if (!value.empty()) s += " " + value;
  // HRESULT is signed and failures are negative, so the cast gives Hex the raw bits: E_FAIL comes
  // out as 0x80004005.
  s += " = " + Hex(static_cast<uint32_t>(hr));
  if (faulted) s += " (fault)";
  return s;
}

namespace detail {

// Never destroyed: a Host kept in a static may outlive every other static.
std::vector<Host::State*>& LiveHosts() {
  // The vector is created on the first call and deliberately left allocated. Its entries are
  // borrowed: the Host constructor appends its state and the destructor takes it out again.
  static auto* hosts = new std::vector<Host::State*>();
  return *hosts;
}

}  // namespace detail

namespace {

// The configuration answers for IquvStorage as well: one name for both.
std::string CanonicalName(const std::string& method) {
  static const std::string storage = "IquvStorage::";
  // Only a leading "IquvStorage::" counts: "IquvStorage::Commit" becomes
  // "IquvConfiguration::Commit". A name shorter than the prefix compares unequal and is returned
  // unchanged.
  if (method.compare(0, storage.size(), storage) == 0)
    return "IquvConfiguration::" + method.substr(storage.size());
  return method;
}

// The names are in canonical form, so callers pass the method through CanonicalName first. An
// entry has to equal the Call::Name() that the interface method logs; a new host call left out of
// this table makes Inject refuse faults aimed at it.
bool IsHostCall(const std::string& method) {
  static const char* const kNames[] = {
      "IquvObject::GetID",
      "IquvObject::GetClass",
      "IquvObject::Commit",
      "IquvObject::Revert",
      "IquvObject::SetI32",
      "IquvObject::SetU32",
      "IquvObject::SetF64",
      "IquvObject::SetString",
      "IquvObject::SetReference",
      "IquvObject::SetReferenceArray",
      "IquvObject::GetU32",
      "IquvObject::GetF64",
      "IquvObject::GetString",
      "IquvObject::GetReference",
      "IquvObject::GetReferenceArray",
      "IquvObject::AddToReferenceArray",
      "IquvObject::RemoveFromReferenceArray",
      "IquvObject::GetConfiguration",
      "IquvClass::GetID",
      "IquvConfiguration::CreateObjectQuery",
      "IquvConfiguration::Commit",
      "IquvConfiguration::Revert",
      "IquvConfiguration::CreateObject",
      "IquvConfiguration::RemoveObject",
      "IquvConfiguration::GetObject",
      "IquvConfiguration::EnumObjects",
      "IquvQuery::AddI32Term",
      "IquvQuery::AddU32Term",
      "IquvQuery::AddStringTerm",
      "IquvEnumID::Next",
      "quvutils::quvSetAttributeValueFromString",
      "quvutils::quvFree",
  };
  for (const char* n : kNames) {
    if (method == n) return true;
  }
  return false;
}

}  // namespace

// ---------------------------------------------------------------- Host

Host::Host(Schema schema) : state_(std::make_unique<State>(std::move(schema))) {
  // The check comes before anything is derived from the schema. A throw here skips ~Host, which
  // does no harm because the state is not yet in LiveHosts and is freed by its unique_ptr.
  const std::string problems = state_->schema.Check();
  if (!problems.empty()) throw std::invalid_argument("unsound schema:\n" + problems);
  State& st = *state_;
  // The settings classes of the whole schema are gathered first, because a class may be named as
  // one by a class that comes later in the list.
  std::vector<GUID> settingsClasses;
  for (const ClassDef& c : st.schema.Classes()) {
    for (const SettingsDef& s : c.settings) settingsClasses.push_back(s.settingsClass);
  }
  for (const ClassDef& c : st.schema.Classes()) {
    auto info = std::make_unique<ClassInfo>();
    // This points into the schema owned by the state, so the schema's class list must stay
    // unchanged while the host lives.
    info->def = &c;
    std::vector<const ClassDef*> chain;  // the class, then its bases
    // The walk runs from the class up to its root, and lineage keeps that order: the class itself
    // first, the root last.
    for (const ClassDef* d = &c; d != nullptr; d = d->hasBase ? st.schema.Find(d->base) : nullptr) {
      chain.push_back(d);
      info->lineage.push_back(d->id);
    }
    // Going root first lets a derived class overwrite what it inherits: if the base defaults an
    // attribute to 1 and the derived class to 2, the assignment below leaves 2.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
      const ClassDef* d = *it;
      for (const auto& [attr, def] : d->attributes) info->attrs[attr] = def;
      // A derived class's sub-object at a reference replaces its base's there.
      auto drop = [&info](uint32_t reference) {
        auto& subs = info->subObjects;
        subs.erase(std::remove_if(subs.begin(), subs.end(),
                                  [reference](const SubObjectDef& s) { return s.reference == reference; }),
                   subs.end());
        auto& sets = info->settings;
        sets.erase(std::remove_if(sets.begin(), sets.end(),
                                  [reference](const SettingsDef& s) { return s.reference == reference; }),
                   sets.end());
      };
      for (const SubObjectDef& s : d->subObjects) {
        // Drop clears the reference from both lists, so a derived class can put a plain sub-object
        // where its base had settings, or the reverse. Without it, one reference would have two
        // sub-objects.
        drop(s.reference);
        info->subObjects.push_back(s);
        // Unlike the assignment for plain attributes, emplace keeps an entry that is already
        // there, so a default declared for this reference survives.
        info->attrs.emplace(s.reference, std::monostate{});
      }
      for (const SettingsDef& s : d->settings) {
        drop(s.reference);
        info->settings.push_back(s);
        info->attrs.emplace(s.reference, std::monostate{});
      }
      info->any = info->any || d->anyAttribute;
      // The test is made for each class in the chain, so a class derived from a settings class
      // gets the two element attributes as well.
      if (std::find(settingsClasses.begin(), settingsClasses.end(), d->id) != settingsClasses.end()) {
        info->attrs.emplace(kAttrElements, std::monostate{});
        info->attrs.emplace(kAttrElementCount, std::monostate{});
      }
    }
    auto object = std::make_unique<ClassImpl>(&st, &c);
    // Held counts the host's own references. References and LeakReport subtract it from refs, so
    // it has to match what the host really keeps.
    object->held = 1;
    // The plain pointer is taken before the move; ownership goes to counted, and the class info
    // only borrows the object.
    info->object = object.get();
    st.counted.push_back(std::move(object));
    st.classes[c.id] = std::move(info);
  }
  auto config = std::make_unique<ConfigurationImpl>(&st);
  config->held = 1;
  st.config = config.get();
  st.counted.push_back(std::move(config));
  // Registration comes last, so a constructor that throws leaves no dangling entry, and the newest
  // host is at the back.
  LiveHosts().push_back(&st);
}

Host::~Host() {
  auto& hosts = LiveHosts();
  // The host leaves the list before its texts are freed and its state is destroyed, so a lookup
  // through LiveHosts cannot reach a state that is half gone.
  hosts.erase(std::remove(hosts.begin(), hosts.end(), state_.get()), hosts.end());
  // Texts nobody freed were reported; they go with the host.
  for (const auto& [p, what] : state_->strings) plat::CoTaskMemFree(const_cast<void*>(p));
}

IquvConfiguration* Host::Configuration() { return state_->config; }
const Schema& Host::GetSchema() const { return state_->schema; }

namespace {

// Turns a failed lookup into an exception for the setup and inspection methods. Removed objects
// are still found, so a test can inspect them after the run.
ObjectImpl& Need(const Host::State& st, const GUID& id) {
  ObjectImpl* o = st.ById(id);
  if (o == nullptr) throw std::invalid_argument("no object " + GuidText(id));
  return *o;
}

}  // namespace

GUID Host::Create(const GUID& cls, bool withSubObjects, bool committed) {
  if (state_->ClassFor(cls) == nullptr) throw std::invalid_argument("unknown class " + GuidText(cls));
  return state_->NewObject(cls, withSubObjects, committed)->id;
}

IquvObject* Host::Object(const GUID& id) { return state_->ById(id); }

GUID Host::IdOf(IUnknown* object) const {
  ObjectImpl* o = state_->FindObject(static_cast<void*>(object));
  return o != nullptr ? o->id : GUID{};
}

// Both checks precede the write, so a throw leaves the object as it was. A pending value of the
// same attribute is left in place and keeps hiding the new committed one from Get.
void Host::Set(const GUID& id, uint32_t attr, Value value) {
  ObjectImpl& o = Need(*state_, id);
  if (!o.cls->Has(attr)) throw std::invalid_argument(o.label + " has no attribute " + Hex(attr));
  if (!ValueFits(AttrTypeOf(attr), value)) throw std::invalid_argument("value does not fit " + Hex(attr));
  o.committed[attr] = std::move(value);
}

// An attribute the class lacks yields an empty Value here, where Set throws; an unknown id throws
// in both.
Value Host::Get(const GUID& id, uint32_t attr) const {
  const ObjectImpl& o = Need(*state_, id);
  return o.cls->Has(attr) ? o.Read(attr) : Value{};
}

Value Host::GetCommitted(const GUID& id, uint32_t attr) const {
  const ObjectImpl& o = Need(*state_, id);
  return o.cls->Has(attr) ? o.ReadCommitted(attr) : Value{};
}

// The stored type has to match exactly, as nothing is converted: an attribute holding a double
// reads as 0 here. A result of 0 therefore does not tell a stored zero from an unset value. The
// typed getters below work the same way.
uint32_t Host::U32(const GUID& id, uint32_t attr) const {
  Value v = Get(id, attr);
  return std::holds_alternative<uint32_t>(v) ? std::get<uint32_t>(v) : 0;
}
double Host::F64(const GUID& id, uint32_t attr) const {
  Value v = Get(id, attr);
  return std::holds_alternative<double>(v) ? std::get<double>(v) : 0.0;
}
std::u16string Host::String(const GUID& id, uint32_t attr) const {
  Value v = Get(id, attr);
  return std::holds_alternative<std::u16string>(v) ? std::get<std::u16string>(v) : std::u16string();
}
GUID Host::Reference(const GUID& id, uint32_t attr) const {
  Value v = Get(id, attr);
  return std::holds_alternative<GUID>(v) ? std::get<GUID>(v) : GUID{};
}
std::vector<GUID> Host::References(const GUID& id, uint32_t attr) const {
  Value v = Get(id, attr);
  return std::holds_alternative<std::vector<GUID>>(v) ? std::get<std::vector<GUID>>(v) : std::vector<GUID>();
}

// A removal that awaits a commit counts as pending too. An object created and removed without a
// commit in between does not, because RemoveObject marks its removal committed at once.
bool Host::HasPending(const GUID& id) const {
  const ObjectImpl& o = Need(*state_, id);
  return !o.pending.empty() || (!o.removed && !o.existenceCommitted) || (o.removed && !o.removalCommitted);
}
bool Host::Exists(const GUID& id) const { return state_->Live(id) != nullptr; }
// Also true for an object whose creation was reverted, since RevertAll sets the same flag. An
// unknown id gives false instead of an exception.
bool Host::IsRemoved(const GUID& id) const {
  const ObjectImpl* o = state_->ById(id);
  return o != nullptr && o->removed;
}
GUID Host::ClassOf(const GUID& id) const { return Need(*state_, id).cls->def->id; }

std::vector<GUID> Host::Objects() const {
  std::vector<GUID> ids;
  for (const ObjectImpl* o : state_->order) {
    // The order list keeps removed objects for good, which ObjectsEverMade relies on, so they are
    // filtered out here.
    if (!o->removed) ids.push_back(o->id);
  }
  return ids;
}

std::vector<GUID> Host::ObjectsEverMade() const {
  std::vector<GUID> ids;
  for (const ObjectImpl* o : state_->order) ids.push_back(o->id);
  return ids;
}

std::vector<GUID> Host::Objects(const GUID& cls, bool derived) const {
  std::vector<GUID> ids;
  for (const ObjectImpl* o : state_->order) {
    if (!o->removed && o->cls->IsA(cls, derived)) ids.push_back(o->id);
  }
  return ids;
}

std::string Host::Label(const GUID& id) const { return state_->LabelOf(id); }
void Host::SetLabel(const GUID& id, const std::string& label) { Need(*state_, id).label = label; }

const std::vector<Call>& Host::Log() const { return state_->log; }
std::string Host::LogText() const {
  std::string s;
  for (const Call& c : state_->log) s += c.ToString() + "\n";
  return s;
}
// Only the log is emptied. The call count goes on, so faults already armed with Nth still hit the
// call they were meant for.
void Host::ClearLog() { state_->log.clear(); }
size_t Host::CountCalls(const std::string& name, const std::string& target) const {
  // The log holds configuration calls under IquvConfiguration only, so a name given as IquvStorage
  // would otherwise count as zero.
  const std::string method = CanonicalName(name);
  return static_cast<size_t>(std::count_if(state_->log.begin(), state_->log.end(), [&](const Call& c) {
    return c.Name() == method && (target.empty() || c.target == target);
  }));
}
uint64_t Host::CallCount() const { return state_->callCount; }

void Host::Inject(Fault fault) {
  if (!fault.method.empty()) {
    fault.method = CanonicalName(fault.method);
    if (!IsHostCall(fault.method)) throw std::invalid_argument("no host call is named " + fault.method);
  }
  // The current call count is stored as the fault's starting point. With 40 calls made so far,
  // Nth(3) hits the call that raises the count to 43.
  state_->faults.push_back({std::move(fault), state_->callCount});
  // The flag is shared by all armed faults, so arming another one also forgets that an earlier one
  // fired. The total behind FaultsFired is kept.
  state_->firedSinceArm = false;
}
void Host::ClearFaults() {
  state_->faults.clear();
  state_->firedSinceArm = false;
}
bool Host::FaultFired() const { return state_->firedSinceArm; }
size_t Host::FaultsFired() const { return state_->fired; }

void Host::SetRemovedObjectCalls(RemovedObjectCalls mode) { state_->removedCalls = mode; }
void Host::SetErrorInfoSupport(ErrorInfoSupport mode) { state_->errorInfo = mode; }
void Host::SetAbsentEntryResult(HRESULT hr) { state_->absentEntryResult = hr; }

long Host::References(const GUID& id) const {
  const ObjectImpl& o = Need(*state_, id);
  return o.refs - o.held;
}

// Goes through everything counted, removed objects included. With refs 3 and held 1 the line says
// "holds 2 references beyond the host's". A count at or below the host's share is no leak and
// gives no line.
std::string Host::LeakReport() const {
  std::string s;
  for (const auto& c : state_->counted) {
    long extra = c->refs - c->held;
    if (extra > 0) {
      s += "leaked: " + c->Describe() + " holds " + std::to_string(extra) + " reference" +
           (extra == 1 ? "" : "s") + " beyond the host's\n";
    }
  }
  return s;
}

size_t Host::OutstandingStrings() const { return state_->strings.size(); }

std::string Host::StringReport() const {
  std::string s;
  for (const auto& [p, what] : state_->strings) s += "unfreed text: " + what + "\n";
  return s;
}

const std::vector<std::string>& Host::Violations() const { return state_->violations; }

// Each part ends its lines with a newline and adds nothing when it has no findings, so the whole
// is empty exactly when all three are.
std::string Host::Report() const {
  std::string s = LeakReport() + StringReport();
  for (const std::string& v : state_->violations) s += "misuse: " + v + "\n";
  return s;
}

}  // namespace sim
