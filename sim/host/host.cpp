#include "sim/host/host.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <stdexcept>
#include <unordered_map>

#include "platform/system.h"

namespace sim {

namespace {

constexpr IID kIID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
constexpr IID kIID_ISupportErrorInfo = {
    0xDF0B3D60, 0x548F, 0x101B, {0x8E, 0x65, 0x08, 0x00, 0x2B, 0x2B, 0xD1, 0x19}};
constexpr IID kIID_IErrorInfo = {
    0x1CF2B120, 0x547D, 0x101B, {0x8E, 0x65, 0x08, 0x00, 0x2B, 0x2B, 0xD1, 0x19}};

struct GuidLess {
  bool operator()(const GUID& a, const GUID& b) const { return std::memcmp(&a, &b, sizeof(GUID)) < 0; }
};

std::string Hex(uint32_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%08X", static_cast<unsigned>(v));
  return buf;
}

bool IsZero(const GUID& g) { return g == GUID{}; }

std::string Utf8(const std::u16string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    uint32_t c = s[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (s[++i] - 0xDC00);
    }
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

std::u16string Wide(const WCHAR* p) {
  std::u16string s;
  for (; p != nullptr && *p != 0; ++p) s += static_cast<char16_t>(*p);
  return s;
}

std::string Quoted(const WCHAR* p) { return p == nullptr ? "NULL" : "\"" + Utf8(Wide(p)) + "\""; }

std::string Number(double d) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.17g", d);
  return buf;
}

// The error record a fault leaves on the thread: a COM object of its own that
// lives as long as somebody holds it.
class ErrorRecordImpl final : public IErrorInfo {
 public:
  explicit ErrorRecordImpl(const ErrorRecord& r) : r_(r) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (out == nullptr) return E_POINTER;
    if (riid == kIID_IUnknown || riid == kIID_IErrorInfo) {
      *out = static_cast<IErrorInfo*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    ULONG n = --refs_;
    if (n == 0) delete this;
    return n;
  }
  HRESULT STDMETHODCALLTYPE GetGUID(GUID* guid) override {
    if (r_.failingRead == 2) return r_.readHr;
    if (guid == nullptr) return E_POINTER;
    *guid = r_.guid;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetSource(BSTR* text) override { return Text(5, r_.source, text); }
  HRESULT STDMETHODCALLTYPE GetDescription(BSTR* text) override {
    if (r_.nullDescription && r_.failingRead != 1) {
      if (text == nullptr) return E_POINTER;
      *text = nullptr;
      return S_OK;
    }
    return Text(1, r_.description, text);
  }
  HRESULT STDMETHODCALLTYPE GetHelpFile(BSTR* text) override { return Text(4, r_.helpFile, text); }
  HRESULT STDMETHODCALLTYPE GetHelpContext(DWORD* context) override {
    if (r_.failingRead == 3) return r_.readHr;
    if (context == nullptr) return E_POINTER;
    *context = r_.helpContext;
    return S_OK;
  }

 private:
  ~ErrorRecordImpl() = default;
  HRESULT Text(int read, const std::u16string& s, BSTR* text) {
    if (r_.failingRead == read) return r_.readHr;
    if (text == nullptr) return E_POINTER;
    std::basic_string<OLECHAR> w(s.begin(), s.end());
    *text = plat::SysAllocString(w.c_str());
    return *text != nullptr ? S_OK : E_OUTOFMEMORY;
  }

  ErrorRecord r_;
  ULONG refs_ = 1;
};

}  // namespace

std::string Call::ToString() const {
  std::string s = Name();
  if (!target.empty()) s += " " + target;
  if (hasAttribute) s += " " + Hex(attribute);
  if (!value.empty()) s += " " + value;
  s += " = " + Hex(static_cast<uint32_t>(hr));
  if (faulted) s += " (fault)";
  return s;
}

// ---------------------------------------------------------------- faults

Fault Fault::Nth(uint64_t n) {
  Fault f;
  f.nth = n;
  return f;
}
Fault Fault::On(const std::string& m) {
  Fault f;
  f.method = m;
  return f;
}
Fault& Fault::Object(const std::string& labelOrId) {
  object = labelOrId;
  return *this;
}
Fault& Fault::Attribute(uint32_t attr) {
  hasAttribute = true;
  attribute = attr;
  return *this;
}
Fault& Fault::Hr(HRESULT h) {
  hr = h;
  return *this;
}
Fault& Fault::Always() {
  always = true;
  return *this;
}
Fault& Fault::Skip(uint64_t matches) {
  skip = matches;
  return *this;
}
Fault& Fault::WithRecord(ErrorRecord r) {
  hasRecord = true;
  record = std::move(r);
  return *this;
}
Fault& Fault::Empty(HRESULT success) {
  answer = Answer::Empty;
  hr = success;
  return *this;
}

// ---------------------------------------------------------------- the state

namespace {

class ObjectImpl;
class ClassImpl;
class QueryImpl;
class ConfigurationImpl;

// Everything the host hands out: counted, and kept until the host goes, so
// that a call on a released one is caught rather than a crash.
class Counted {
 public:
  Counted(Host::State* s, const char* k, std::string l) : st(s), kind(k), label(std::move(l)) {}
  virtual ~Counted() = default;

  ULONG DoAddRef();
  ULONG DoRelease();
  // The host lets go of its own reference.
  void HostRelease() {
    if (held > 0) {
      --held;
      --refs;
    }
  }
  std::string Describe() const { return std::string(kind) + " " + label; }

  Host::State* st;
  const char* kind;
  std::string label;
  long refs = 1;  // the first reference: the host's own, or the caller's
  long held = 0;  // how many of them are the host's (0 or 1)
};

// One class, with what it inherits resolved.
struct ClassInfo {
  const ClassDef* def = nullptr;
  std::unordered_map<uint32_t, Value> attrs;  // attribute -> default (monostate: the type's)
  bool any = false;
  std::vector<GUID> lineage;             // itself, its base, its base's base, ...
  std::vector<SubObjectDef> subObjects;  // the bases' first
  std::vector<SettingsDef> settings;
  ClassImpl* object = nullptr;
  int serial = 0;

  bool Has(uint32_t attr) const {
    return attrs.count(attr) != 0 || (any && AttrTypeOf(attr) != AttrType::Unknown);
  }
  Value Default(uint32_t attr) const {
    auto it = attrs.find(attr);
    if (it != attrs.end() && !std::holds_alternative<std::monostate>(it->second)) return it->second;
    return DefaultValueOf(AttrTypeOf(attr));
  }
  bool IsA(const GUID& cls, bool derived) const {
    if (!derived) return def->id == cls;
    return std::find(lineage.begin(), lineage.end(), cls) != lineage.end();
  }
};

struct Armed {
  Fault fault;
  uint64_t armedAt;
  uint64_t passed = 0;
};

}  // namespace

struct Host::State {
  explicit State(Schema s) : schema(std::move(s)) {}

  Schema schema;
  std::map<GUID, std::unique_ptr<ClassInfo>, GuidLess> classes;
  std::vector<std::unique_ptr<Counted>> counted;
  std::vector<ObjectImpl*> order;  // creation order
  std::map<GUID, ObjectImpl*, GuidLess> byId;
  std::unordered_map<const void*, ObjectImpl*> objects;  // by IquvObject pointer
  std::unordered_map<const void*, QueryImpl*> queries;   // by IquvQuery pointer
  ConfigurationImpl* config = nullptr;
  uint32_t objectSerial = 0;
  int querySerial = 0;
  int enumSerial = 0;

  std::vector<Call> log;
  uint64_t callCount = 0;
  std::vector<Armed> faults;
  size_t fired = 0;
  bool firedSinceArm = false;

  RemovedObjectCalls removedCalls = RemovedObjectCalls::Work;
  ErrorInfoSupport errorInfo = ErrorInfoSupport::Supported;
  HRESULT absentEntryResult = S_OK;

  std::map<const void*, std::string> strings;  // texts handed out by GetString
  std::vector<std::string> violations;

  void Violation(const std::string& what) { violations.push_back(what); }
  // An object handed to a host call: one whose last reference was released is misuse.
  template <class T>
  T* Argument(T* p, const char* method) {
    if (p != nullptr && p->refs <= 0) Violation(std::string(method) + " was given released " + p->Describe());
    return p;
  }
  std::optional<Fault> MatchFault(const Call& call);
  ClassInfo* ClassFor(const GUID& cls) const {
    auto it = classes.find(cls);
    return it == classes.end() ? nullptr : it->second.get();
  }
  ObjectImpl* FindObject(const void* p) const {
    auto it = objects.find(p);
    return it == objects.end() ? nullptr : it->second;
  }
  QueryImpl* FindQuery(const void* p) const {
    auto it = queries.find(p);
    return it == queries.end() ? nullptr : it->second;
  }
  ObjectImpl* ById(const GUID& id) const {
    auto it = byId.find(id);
    return it == byId.end() ? nullptr : it->second;
  }
  ObjectImpl* Live(const GUID& id) const;
  std::string LabelOf(const GUID& id) const;
  ObjectImpl* NewObject(const GUID& cls, bool withSubObjects, bool committed);
  void CommitAll();
  void RevertAll();
  std::string ValueText(const Value& v) const;
};

namespace {

// Never destroyed: a Host kept in a static may outlive every other static.
std::vector<Host::State*>& LiveHosts() {
  static auto* hosts = new std::vector<Host::State*>();
  return *hosts;
}

ULONG Counted::DoAddRef() {
  if (refs <= 0) {
    st->Violation("AddRef on released " + Describe());
    return 0;
  }
  return static_cast<ULONG>(++refs);
}

ULONG Counted::DoRelease() {
  if (refs <= 0) {
    st->Violation("Release on released " + Describe());
    return 0;
  }
  if (refs <= held) {
    st->Violation("Release of the host's own reference on " + Describe() + ": released once too often");
    return static_cast<ULONG>(refs);
  }
  return static_cast<ULONG>(--refs);
}

// The intercept that every host call passes through: counting, released
// objects, faults, removed objects and the log.
class CallScope {
 public:
  CallScope(Host::State* st, Counted* self, const char* iface, const char* method, const GUID* objectId,
            bool removed, bool hasAttr, uint32_t attr, std::string value)
      : st_(st) {
    call_.interfaceName = iface;
    call_.method = method;
    if (self != nullptr) call_.target = self->label;
    if (objectId != nullptr) call_.object = *objectId;
    call_.hasAttribute = hasAttr;
    call_.attribute = attr;
    call_.value = std::move(value);
    ++st_->callCount;
    if (self != nullptr && self->refs <= 0) {
      st_->Violation(call_.Name() + " called on released " + self->Describe());
      Stop(kErrReleased);
      return;
    }
    if (std::optional<Fault> f = st_->MatchFault(call_)) {
      call_.faulted = true;
      Stop(f->hr);
      if (f->answer == Fault::Answer::Empty) {
        empty_ = true;
      } else if (f->hasRecord) {
        IErrorInfo* rec = new ErrorRecordImpl(f->record);
        plat::SetErrorInfo(0, rec);
        rec->Release();
        recordSet_ = true;
      }
      return;
    }
    if (removed && st_->removedCalls == RemovedObjectCalls::Fail) Stop(kErrRemoved);
  }

  // The call answers at once: a fault, a released or a removed object.
  bool Stopped() const { return stopped_; }
  // A stopped call that succeeds and hands back nothing.
  bool Empty() const { return empty_; }

  // Records the answer, logs the call and returns the answer.
  HRESULT Finish(HRESULT hr, const std::string& out = "") {
    call_.hr = hr;
    if (!out.empty()) call_.value += (call_.value.empty() ? "-> " : " -> ") + out;
    if (FAILED(hr) && !recordSet_) plat::SetErrorInfo(0, nullptr);
    st_->log.push_back(std::move(call_));
    return hr;
  }
  HRESULT Finish() { return Finish(hr_); }

 private:
  void Stop(HRESULT hr) {
    stopped_ = true;
    hr_ = hr;
  }

  Host::State* st_;
  Call call_;
  bool stopped_ = false;
  bool empty_ = false;
  HRESULT hr_ = S_OK;
  bool recordSet_ = false;
};

template <class T>
void ClearOut(T** out) {
  if (out != nullptr) *out = nullptr;
}

// What a Commit or RemoveObject hands back; the caller releases it unused.
class ResultImpl final : public IUnknown, public Counted {
 public:
  ResultImpl(Host::State* s, std::string l) : Counted(s, "result", std::move(l)) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    if (refs <= 0) {
      st->Violation("QueryInterface called on released " + Describe());
      return kErrReleased;
    }
    if (!(riid == kIID_IUnknown)) return E_NOINTERFACE;
    *out = static_cast<IUnknown*>(this);
    DoAddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return DoAddRef(); }
  ULONG STDMETHODCALLTYPE Release() override { return DoRelease(); }
};

void HandResult(Host::State* st, IUnknown** out, const std::string& what) {
  if (out == nullptr) return;
  auto r = std::make_unique<ResultImpl>(st, what);
  *out = static_cast<IUnknown*>(r.get());
  st->counted.push_back(std::move(r));
}

// QueryInterface, AddRef, Release and ISupportErrorInfo, the same for every
// interface of the store. `Own` is the interface's IID; `Also` a base
// interface the object answers for as well.
template <class Own>
class StoreObject : public Own, public ISupportErrorInfo, public Counted {
 public:
  StoreObject(Host::State* s, const char* kind, std::string label, const IID& own, const IID* also = nullptr)
      : Counted(s, kind, std::move(label)), own_(own), also_(also) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    if (refs <= 0) {
      st->Violation("QueryInterface called on released " + Describe());
      return kErrReleased;
    }
    if (riid == kIID_IUnknown || riid == own_ || (also_ != nullptr && riid == *also_)) {
      *out = static_cast<Own*>(this);
    } else if (riid == kIID_ISupportErrorInfo && st->errorInfo != ErrorInfoSupport::NoInterface) {
      *out = static_cast<ISupportErrorInfo*>(this);
    } else {
      return E_NOINTERFACE;
    }
    DoAddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return DoAddRef(); }
  ULONG STDMETHODCALLTYPE Release() override { return DoRelease(); }
  HRESULT STDMETHODCALLTYPE InterfaceSupportsErrorInfo(REFIID riid) override {
    if (refs <= 0) {
      st->Violation("InterfaceSupportsErrorInfo called on released " + Describe());
      return kErrReleased;
    }
    if (st->errorInfo == ErrorInfoSupport::Declined) return S_FALSE;
    return riid == own_ || (also_ != nullptr && riid == *also_) ? S_OK : S_FALSE;
  }

 private:
  IID own_;
  const IID* also_;
};

class ClassImpl final : public StoreObject<IquvClass> {
 public:
  ClassImpl(Host::State* s, const ClassDef* d) : StoreObject(s, "class", d->name, IID_IquvClass), def(d) {}

  HRESULT STDMETHODCALLTYPE GetID(GUID* id) override {
    CallScope c(st, this, "IquvClass", "GetID", nullptr, false, false, 0, "");
    if (c.Stopped()) return c.Finish();
    if (id == nullptr) return c.Finish(E_POINTER);
    *id = def->id;
    return c.Finish(S_OK, GuidText(def->id));
  }

  const ClassDef* def;
};

#define SIM_RESERVED(Iface, n)                                                         \
  HRESULT STDMETHODCALLTYPE Reserved##n() override {                                   \
    CallScope c(st, this, Iface, "Reserved" #n, nullptr, false, false, 0, "");         \
    st->Violation(std::string(Iface) + "::Reserved" #n " called: a placeholder slot"); \
    return c.Finish(E_NOTIMPL);                                                        \
  }

class ObjectImpl final : public StoreObject<IquvObject> {
 public:
  ObjectImpl(Host::State* s, const GUID& i, ClassInfo* c, std::string label)
      : StoreObject(s, "object", std::move(label), IID_IquvObject), id(i), cls(c) {}

  GUID id;
  ClassInfo* cls;
  std::map<uint32_t, Value> committed;
  std::map<uint32_t, Value> pending;
  bool existenceCommitted = false;
  bool removed = false;
  bool removalCommitted = false;

  Value Read(uint32_t attr) const {
    auto p = pending.find(attr);
    return p != pending.end() ? p->second : ReadCommitted(attr);
  }
  Value ReadCommitted(uint32_t attr) const {
    auto c = committed.find(attr);
    return c != committed.end() ? c->second : cls->Default(attr);
  }
  void CommitValues() {
    for (auto& [attr, v] : pending) committed[attr] = std::move(v);
    pending.clear();
    if (!removed) existenceCommitted = true;
  }
  // S_OK when the class has `attr` and its type is one of `types`.
  HRESULT Check(uint32_t attr, std::initializer_list<AttrType> types) const {
    if (!cls->Has(attr)) return kErrNoAttribute;
    AttrType t = AttrTypeOf(attr);
    return std::find(types.begin(), types.end(), t) != types.end() ? S_OK : kErrTypeMismatch;
  }
  HRESULT Write(uint32_t attr, std::initializer_list<AttrType> types, Value v) {
    HRESULT hr = Check(attr, types);
    if (SUCCEEDED(hr)) pending[attr] = std::move(v);
    return hr;
  }
  CallScope Scope(const char* method, uint32_t attr, std::string value = "") {
    return CallScope(st, this, "IquvObject", method, &id, removed, true, attr, std::move(value));
  }
  CallScope Scope(const char* method) {
    return CallScope(st, this, "IquvObject", method, &id, removed, false, 0, "");
  }
  static std::string Name(const ObjectImpl* t) { return t == nullptr ? "NULL" : t->label; }

  // ---- IquvObject
  HRESULT STDMETHODCALLTYPE GetID(GUID* out) override {
    CallScope c = Scope("GetID");
    if (c.Stopped()) return c.Finish();
    if (out == nullptr) return c.Finish(E_POINTER);
    *out = id;
    return c.Finish(S_OK, GuidText(id));
  }
  HRESULT STDMETHODCALLTYPE GetClass(IquvClass** out) override {
    CallScope c = Scope("GetClass");
    ClearOut(out);
    if (c.Stopped()) return c.Finish();
    if (out == nullptr) return c.Finish(E_POINTER);
    cls->object->DoAddRef();
    *out = cls->object;
    return c.Finish(S_OK, cls->def->name);
  }
  HRESULT STDMETHODCALLTYPE Commit(IUnknown** out) override {
    CallScope c = Scope("Commit");
    ClearOut(out);
    if (c.Stopped()) return c.Finish();
    CommitValues();
    HandResult(st, out, "of IquvObject::Commit on " + label);
    return c.Finish(S_OK);
  }
  HRESULT STDMETHODCALLTYPE Revert() override {
    CallScope c = Scope("Revert");
    if (c.Stopped()) return c.Finish();
    pending.clear();
    return c.Finish(S_OK);
  }
  HRESULT STDMETHODCALLTYPE SetI32(uint32_t attr, int32_t value) override {
    CallScope c = Scope("SetI32", attr, std::to_string(value));
    if (c.Stopped()) return c.Finish();
    return c.Finish(Write(attr, {AttrType::U32, AttrType::I32}, static_cast<uint32_t>(value)));
  }
  HRESULT STDMETHODCALLTYPE SetU32(uint32_t attr, uint32_t value) override {
    CallScope c = Scope("SetU32", attr, std::to_string(value));
    if (c.Stopped()) return c.Finish();
    return c.Finish(Write(attr, {AttrType::U32, AttrType::I32}, value));
  }
  HRESULT STDMETHODCALLTYPE SetF64(uint32_t attr, double value) override {
    CallScope c = Scope("SetF64", attr, Number(value));
    if (c.Stopped()) return c.Finish();
    return c.Finish(Write(attr, {AttrType::F64}, value));
  }
  HRESULT STDMETHODCALLTYPE SetString(uint32_t attr, const WCHAR* value) override {
    CallScope c = Scope("SetString", attr, Quoted(value));
    if (c.Stopped()) return c.Finish();
    if (value == nullptr) return c.Finish(E_POINTER);
    return c.Finish(Write(attr, {AttrType::String}, Wide(value)));
  }
  HRESULT STDMETHODCALLTYPE SetReference(uint32_t attr, IquvObject* value) override {
    ObjectImpl* t = value == nullptr ? nullptr : st->Argument(st->FindObject(value), "SetReference");
    bool foreign = value != nullptr && t == nullptr;
    CallScope c = Scope("SetReference", attr, foreign ? "foreign pointer" : Name(t));
    if (c.Stopped()) return c.Finish();
    if (foreign) return c.Finish(kErrForeign);
    return c.Finish(Write(attr, {AttrType::Reference}, t == nullptr ? GUID{} : t->id));
  }
  HRESULT STDMETHODCALLTYPE SetReferenceArray(uint32_t attr, uint32_t count, IquvObject** values) override {
    std::vector<GUID> ids;
    bool foreign = false;
    std::string text = "[";
    for (uint32_t i = 0; values != nullptr && i < count; ++i) {
      ObjectImpl* t =
          values[i] == nullptr ? nullptr : st->Argument(st->FindObject(values[i]), "SetReferenceArray");
      bool bad = values[i] != nullptr && t == nullptr;
      foreign = foreign || bad;
      ids.push_back(t == nullptr ? GUID{} : t->id);
      text += (i == 0 ? "" : ", ") + (bad ? std::string("foreign") : Name(t));
    }
    CallScope c = Scope("SetReferenceArray", attr, text + "]");
    if (c.Stopped()) return c.Finish();
    if (count != 0 && values == nullptr) return c.Finish(E_POINTER);
    if (foreign) return c.Finish(kErrForeign);
    return c.Finish(Write(attr, {AttrType::ReferenceArray}, std::move(ids)));
  }
  HRESULT STDMETHODCALLTYPE GetU32(uint32_t attr, uint32_t* value) override {
    CallScope c = Scope("GetU32", attr);
    if (c.Stopped()) return c.Finish();
    if (value == nullptr) return c.Finish(E_POINTER);
    HRESULT hr = Check(attr, {AttrType::U32, AttrType::I32});
    if (FAILED(hr)) return c.Finish(hr);
    *value = std::get<uint32_t>(Read(attr));
    return c.Finish(S_OK, std::to_string(*value));
  }
  HRESULT STDMETHODCALLTYPE GetF64(uint32_t attr, double* value) override {
    CallScope c = Scope("GetF64", attr);
    if (c.Stopped()) return c.Finish();
    if (value == nullptr) return c.Finish(E_POINTER);
    HRESULT hr = Check(attr, {AttrType::F64});
    if (FAILED(hr)) return c.Finish(hr);
    *value = std::get<double>(Read(attr));
    return c.Finish(S_OK, Number(*value));
  }
  HRESULT STDMETHODCALLTYPE GetString(uint32_t attr, WCHAR** value) override {
    CallScope c = Scope("GetString", attr);
    ClearOut(value);
    if (c.Stopped()) return c.Finish();
    if (value == nullptr) return c.Finish(E_POINTER);
    HRESULT hr = Check(attr, {AttrType::String});
    if (FAILED(hr)) return c.Finish(hr);
    const std::u16string text = std::get<std::u16string>(Read(attr));
    auto* copy = static_cast<WCHAR*>(plat::CoTaskMemAlloc((text.size() + 1) * sizeof(WCHAR)));
    if (copy == nullptr) return c.Finish(E_OUTOFMEMORY);
    for (size_t i = 0; i < text.size(); ++i) copy[i] = static_cast<WCHAR>(text[i]);
    copy[text.size()] = 0;
    st->strings[copy] = "\"" + Utf8(text) + "\" from IquvObject::GetString on " + label + " " + Hex(attr);
    *value = copy;
    return c.Finish(S_OK, "\"" + Utf8(text) + "\"");
  }
  HRESULT STDMETHODCALLTYPE GetReference(uint32_t attr, IquvObject** value) override {
    CallScope c = Scope("GetReference", attr);
    ClearOut(value);
    if (c.Stopped()) return c.Finish();
    if (value == nullptr) return c.Finish(E_POINTER);
    HRESULT hr = Check(attr, {AttrType::Reference});
    if (FAILED(hr)) return c.Finish(hr);
    ObjectImpl* t = st->Live(std::get<GUID>(Read(attr)));
    if (t != nullptr) {
      t->DoAddRef();
      *value = t;
    }
    return c.Finish(S_OK, Name(t));
  }
  HRESULT STDMETHODCALLTYPE GetReferenceArray(uint32_t attr, uint32_t capacity, IquvObject** values,
                                              uint32_t* count) override {
    CallScope c = Scope("GetReferenceArray", attr, "capacity " + std::to_string(capacity));
    if (c.Stopped()) {
      if (count != nullptr) *count = 0;
      return c.Finish();
    }
    if (count == nullptr || (capacity != 0 && values == nullptr)) return c.Finish(E_POINTER);
    HRESULT hr = Check(attr, {AttrType::ReferenceArray});
    if (FAILED(hr)) return c.Finish(hr);
    const std::vector<GUID> ids = std::get<std::vector<GUID>>(Read(attr));
    if (capacity == 0) {
      *count = static_cast<uint32_t>(ids.size());
      return c.Finish(S_OK, "length " + std::to_string(ids.size()));
    }
    const uint32_t n = std::min<uint32_t>(capacity, static_cast<uint32_t>(ids.size()));
    std::string text = "[";
    for (uint32_t i = 0; i < n; ++i) {
      ObjectImpl* t = st->Live(ids[i]);
      if (t != nullptr) t->DoAddRef();
      values[i] = t;
      text += (i == 0 ? "" : ", ") + Name(t);
    }
    *count = n;
    return c.Finish(S_OK, text + "]");
  }
  HRESULT STDMETHODCALLTYPE AddToReferenceArray(uint32_t attr, IquvObject* value) override {
    return Edit("AddToReferenceArray", attr, value, true);
  }
  HRESULT STDMETHODCALLTYPE RemoveFromReferenceArray(uint32_t attr, IquvObject* value) override {
    return Edit("RemoveFromReferenceArray", attr, value, false);
  }
  HRESULT STDMETHODCALLTYPE GetConfiguration(IquvConfiguration** out) override;

  SIM_RESERVED("IquvObject", 5)
  SIM_RESERVED("IquvObject", 6)
  SIM_RESERVED("IquvObject", 9)
  SIM_RESERVED("IquvObject", 13)
  SIM_RESERVED("IquvObject", 15)
  SIM_RESERVED("IquvObject", 17)
  SIM_RESERVED("IquvObject", 18)
  SIM_RESERVED("IquvObject", 19)
  SIM_RESERVED("IquvObject", 20)
  SIM_RESERVED("IquvObject", 21)
  SIM_RESERVED("IquvObject", 23)
  SIM_RESERVED("IquvObject", 26)
  SIM_RESERVED("IquvObject", 28)
  SIM_RESERVED("IquvObject", 30)
  SIM_RESERVED("IquvObject", 31)
  SIM_RESERVED("IquvObject", 32)
  SIM_RESERVED("IquvObject", 33)
  SIM_RESERVED("IquvObject", 34)
  SIM_RESERVED("IquvObject", 38)
  SIM_RESERVED("IquvObject", 39)
  SIM_RESERVED("IquvObject", 40)
  SIM_RESERVED("IquvObject", 41)

 private:
  // Appends an entry (duplicates kept) or removes the first equal one.
  HRESULT Edit(const char* method, uint32_t attr, IquvObject* value, bool add) {
    ObjectImpl* t = value == nullptr ? nullptr : st->Argument(st->FindObject(value), method);
    CallScope c = Scope(method, attr, value != nullptr && t == nullptr ? "foreign pointer" : Name(t));
    if (c.Stopped()) return c.Finish();
    if (value == nullptr) return c.Finish(E_POINTER);
    if (t == nullptr) return c.Finish(kErrForeign);
    HRESULT hr = Check(attr, {AttrType::ReferenceArray});
    if (FAILED(hr)) return c.Finish(hr);
    std::vector<GUID> ids = std::get<std::vector<GUID>>(Read(attr));
    if (add) {
      ids.push_back(t->id);
    } else {
      auto it = std::find(ids.begin(), ids.end(), t->id);
      if (it == ids.end()) return c.Finish(st->absentEntryResult, "absent");
      ids.erase(it);
    }
    pending[attr] = std::move(ids);
    return c.Finish(S_OK);
  }
};

class QueryImpl final : public StoreObject<IquvQuery> {
 public:
  QueryImpl(Host::State* s, std::string label, const GUID& c, bool d)
      : StoreObject(s, "query", std::move(label), IID_IquvQuery), cls(c), derived(d) {}

  struct Term {
    uint32_t attr;
    bool isString;
    uint32_t number;
    std::u16string text;
  };
  GUID cls;
  bool derived;
  std::vector<Term> terms;

  HRESULT STDMETHODCALLTYPE AddI32Term(uint32_t attr, int32_t value) override {
    return AddNumber("AddI32Term", attr, static_cast<uint32_t>(value), std::to_string(value));
  }
  HRESULT STDMETHODCALLTYPE AddU32Term(uint32_t attr, uint32_t value) override {
    return AddNumber("AddU32Term", attr, value, std::to_string(value));
  }
  HRESULT STDMETHODCALLTYPE AddStringTerm(uint32_t attr, const WCHAR* value) override {
    CallScope c(st, this, "IquvQuery", "AddStringTerm", nullptr, false, true, attr, Quoted(value));
    if (c.Stopped()) return c.Finish();
    if (value == nullptr) return c.Finish(E_POINTER);
    if (AttrTypeOf(attr) != AttrType::String) return c.Finish(kErrTypeMismatch);
    terms.push_back({attr, true, 0, Wide(value)});
    return c.Finish(S_OK);
  }
  SIM_RESERVED("IquvQuery", 5)

  // Every term's attribute equals its value, pending values included.
  bool Matches(const ObjectImpl& o) const {
    if (!o.cls->IsA(cls, derived)) return false;
    for (const Term& t : terms) {
      if (!o.cls->Has(t.attr)) return false;
      const Value v = o.Read(t.attr);
      if (t.isString ? std::get<std::u16string>(v) != t.text : std::get<uint32_t>(v) != t.number)
        return false;
    }
    return true;
  }

 private:
  HRESULT AddNumber(const char* method, uint32_t attr, uint32_t value, const std::string& text) {
    CallScope c(st, this, "IquvQuery", method, nullptr, false, true, attr, text);
    if (c.Stopped()) return c.Finish();
    if (!IsInteger(AttrTypeOf(attr))) return c.Finish(kErrTypeMismatch);
    terms.push_back({attr, false, value, {}});
    return c.Finish(S_OK);
  }
};

class EnumImpl final : public StoreObject<IquvEnumID> {
 public:
  EnumImpl(Host::State* s, std::string label, std::vector<GUID> i)
      : StoreObject(s, "enumeration", std::move(label), IID_IquvEnumID), ids(std::move(i)) {}

  std::vector<GUID> ids;  // the snapshot
  size_t next = 0;

  HRESULT STDMETHODCALLTYPE Next(uint32_t count, GUID* out, uint32_t* fetched) override {
    CallScope c(st, this, "IquvEnumID", "Next", nullptr, false, false, 0, std::to_string(count));
    if (fetched != nullptr) *fetched = 0;
    if (c.Stopped()) return c.Finish();
    if (out == nullptr || (fetched == nullptr && count != 1)) return c.Finish(E_POINTER);
    uint32_t n = 0;
    std::string text;
    for (; n < count && next < ids.size(); ++n, ++next) {
      out[n] = ids[next];
      text += (n == 0 ? "" : ", ") + st->LabelOf(ids[next]);
    }
    if (fetched != nullptr) *fetched = n;
    return c.Finish(n == count ? S_OK : S_FALSE, n == 0 ? "end" : text);
  }
};

class ConfigurationImpl final : public StoreObject<IquvConfiguration> {
 public:
  explicit ConfigurationImpl(Host::State* s)
      : StoreObject(s, "configuration", "Configuration", IID_IquvConfiguration, &IID_IquvStorage) {}

  HRESULT STDMETHODCALLTYPE CreateObjectQuery(GUID cls, uint32_t derived, uint32_t flags,
                                              IquvQuery** out) override {
    const ClassInfo* info = st->ClassFor(cls);
    CallScope c = Scope("CreateObjectQuery", (info != nullptr ? info->def->name : GuidText(cls)) + " " +
                                                 std::to_string(derived) + " " + std::to_string(flags));
    ClearOut(out);
    if (c.Stopped()) return c.Finish();
    if (out == nullptr) return c.Finish(E_POINTER);
    if (info == nullptr) return c.Finish(kErrNoClass);
    auto q = std::make_unique<QueryImpl>(st, "Query#" + std::to_string(++st->querySerial), cls, derived != 0);
    *out = q.get();
    st->queries[static_cast<IquvQuery*>(q.get())] = q.get();
    std::string name = q->label;
    st->counted.push_back(std::move(q));
    return c.Finish(S_OK, name);
  }
  HRESULT STDMETHODCALLTYPE Commit(uint32_t flags, IUnknown** out) override {
    CallScope c = Scope("Commit", std::to_string(flags));
    ClearOut(out);
    if (c.Stopped()) return c.Finish();
    st->CommitAll();
    HandResult(st, out, "of IquvConfiguration::Commit");
    return c.Finish(S_OK);
  }
  HRESULT STDMETHODCALLTYPE Revert() override {
    CallScope c = Scope("Revert");
    if (c.Stopped()) return c.Finish();
    st->RevertAll();
    return c.Finish(S_OK);
  }
  HRESULT STDMETHODCALLTYPE CreateObject(GUID cls, uint32_t flags, IquvObject** out) override {
    const ClassInfo* info = st->ClassFor(cls);
    CallScope c = Scope("CreateObject",
                        (info != nullptr ? info->def->name : GuidText(cls)) + " " + std::to_string(flags));
    ClearOut(out);
    if (c.Stopped()) return c.Finish();
    if (out == nullptr) return c.Finish(E_POINTER);
    if (info == nullptr) return c.Finish(kErrNoClass);
    ObjectImpl* o = st->NewObject(cls, flags != 0, false);
    o->DoAddRef();
    *out = o;
    return c.Finish(S_OK, o->label);
  }
  HRESULT STDMETHODCALLTYPE RemoveObject(GUID id, IUnknown** out) override {
    CallScope c = Scope("RemoveObject", st->LabelOf(id));
    ClearOut(out);
    if (c.Stopped()) return c.Finish();
    ObjectImpl* o = st->Live(id);
    if (o == nullptr) return c.Finish(kErrNotFound);
    o->removed = true;
    o->pending.clear();
    if (!o->existenceCommitted) {
      // Never stored: a Revert has nothing to bring back.
      o->removalCommitted = true;
      o->HostRelease();
    }
    HandResult(st, out, "of IquvConfiguration::RemoveObject " + o->label);
    return c.Finish(S_OK);
  }
  HRESULT STDMETHODCALLTYPE GetObject(GUID id, IquvObject** out) override {
    CallScope c = Scope("GetObject", st->LabelOf(id));
    ClearOut(out);
    if (c.Stopped()) return c.Finish();
    if (out == nullptr) return c.Finish(E_POINTER);
    ObjectImpl* o = st->Live(id);
    if (o == nullptr) return c.Finish(kErrNotFound);
    o->DoAddRef();
    *out = o;
    return c.Finish(S_OK);
  }
  HRESULT STDMETHODCALLTYPE EnumObjects(IquvQuery* query, IquvEnumID** out) override {
    QueryImpl* q = query == nullptr ? nullptr : st->Argument(st->FindQuery(query), "EnumObjects");
    CallScope c = Scope("EnumObjects", q != nullptr ? q->label : query == nullptr ? "NULL" : "foreign query");
    ClearOut(out);
    if (c.Stopped()) return c.Finish();
    if (out == nullptr || query == nullptr) return c.Finish(E_POINTER);
    if (q == nullptr) return c.Finish(kErrForeign);
    std::vector<GUID> ids;
    std::string text;
    for (const ObjectImpl* o : st->order) {
      if (!o->removed && q->Matches(*o)) {
        ids.push_back(o->id);
        text += (text.empty() ? "" : ", ") + o->label;
      }
    }
    auto e = std::make_unique<EnumImpl>(st, "Enum#" + std::to_string(++st->enumSerial), std::move(ids));
    *out = e.get();
    std::string name = e->label;
    st->counted.push_back(std::move(e));
    return c.Finish(S_OK, name + " [" + text + "]");
  }

  SIM_RESERVED("IquvConfiguration", 3)
  SIM_RESERVED("IquvConfiguration", 4)
  SIM_RESERVED("IquvConfiguration", 5)
  SIM_RESERVED("IquvConfiguration", 6)
  SIM_RESERVED("IquvConfiguration", 8)
  SIM_RESERVED("IquvConfiguration", 9)
  SIM_RESERVED("IquvConfiguration", 10)
  SIM_RESERVED("IquvConfiguration", 11)
  SIM_RESERVED("IquvConfiguration", 14)
  SIM_RESERVED("IquvConfiguration", 15)
  SIM_RESERVED("IquvConfiguration", 16)
  SIM_RESERVED("IquvConfiguration", 18)
  SIM_RESERVED("IquvConfiguration", 19)
  SIM_RESERVED("IquvConfiguration", 21)
  SIM_RESERVED("IquvConfiguration", 23)
  SIM_RESERVED("IquvConfiguration", 24)
  SIM_RESERVED("IquvConfiguration", 25)
  SIM_RESERVED("IquvConfiguration", 26)
  SIM_RESERVED("IquvConfiguration", 27)
  SIM_RESERVED("IquvConfiguration", 28)
  SIM_RESERVED("IquvConfiguration", 29)

 private:
  CallScope Scope(const char* method, std::string value = "") {
    return CallScope(st, this, "IquvConfiguration", method, nullptr, false, false, 0, std::move(value));
  }
};

HRESULT STDMETHODCALLTYPE ObjectImpl::GetConfiguration(IquvConfiguration** out) {
  CallScope c = Scope("GetConfiguration");
  ClearOut(out);
  if (c.Stopped()) return c.Finish();
  if (out == nullptr) return c.Finish(E_POINTER);
  st->config->DoAddRef();
  *out = st->config;
  return c.Finish(S_OK);
}

// Converts `text` by the type byte of `attr` alone.
bool FromText(uint32_t attr, const char* text, Value* out) {
  const char* end = text + std::strlen(text);
  switch (AttrTypeOf(attr)) {
    case AttrType::U32: {
      uint32_t v = 0;
      auto r = std::from_chars(text, end, v, 10);
      if (r.ec != std::errc() || r.ptr != end || text == end) return false;
      *out = v;
      return true;
    }
    case AttrType::I32: {
      int32_t v = 0;
      auto r = std::from_chars(text, end, v, 10);
      if (r.ec != std::errc() || r.ptr != end || text == end) return false;
      *out = static_cast<uint32_t>(v);
      return true;
    }
    case AttrType::F64: {
      double v = 0;
      auto r = std::from_chars(text, end, v, std::chars_format::general);
      if (r.ec != std::errc() || r.ptr != end || text == end || !std::isfinite(v)) return false;
      *out = v;
      return true;
    }
    case AttrType::String: {
      std::u16string s;
      for (const char* p = text; p != end; ++p) s += static_cast<char16_t>(static_cast<unsigned char>(*p));
      *out = std::move(s);
      return true;
    }
    case AttrType::ArrayValue:
      if (std::strcmp(text, "{}") != 0) return false;
      *out = ArrayValue{"{}"};
      return true;
    case AttrType::Reference:
    case AttrType::ReferenceArray:
    case AttrType::Unknown:
      break;
  }
  return false;
}

}  // namespace

// ---------------------------------------------------------------- State methods

std::optional<Fault> Host::State::MatchFault(const Call& call) {
  for (size_t i = 0; i < faults.size(); ++i) {
    Armed& a = faults[i];
    const Fault& f = a.fault;
    if (f.nth != 0 && callCount - a.armedAt != f.nth) continue;
    if (!f.method.empty() && f.method != call.Name()) continue;
    if (!f.object.empty() && f.object != call.target &&
        (IsZero(call.object) || f.object != GuidText(call.object)))
      continue;
    if (f.hasAttribute && (!call.hasAttribute || f.attribute != call.attribute)) continue;
    if (a.passed < f.skip) {
      ++a.passed;
      continue;
    }
    ++fired;
    firedSinceArm = true;
    Fault hit = f;
    if (!f.always) faults.erase(faults.begin() + static_cast<std::ptrdiff_t>(i));
    return hit;
  }
  return std::nullopt;
}

ObjectImpl* Host::State::Live(const GUID& id) const {
  ObjectImpl* o = IsZero(id) ? nullptr : ById(id);
  return o != nullptr && !o->removed ? o : nullptr;
}

std::string Host::State::LabelOf(const GUID& id) const {
  if (IsZero(id)) return "NULL";
  ObjectImpl* o = ById(id);
  return o != nullptr ? o->label : GuidText(id);
}

ObjectImpl* Host::State::NewObject(const GUID& cls, bool withSubObjects, bool committed) {
  ClassInfo* info = ClassFor(cls);
  GUID id{++objectSerial, 0x5349, 0x4D48, {0x80, 0x00, 0x53, 0x54, 0x41, 0x4E, 0x44, 0x49}};
  auto made =
      std::make_unique<ObjectImpl>(this, id, info, info->def->name + "#" + std::to_string(++info->serial));
  ObjectImpl* o = made.get();
  o->held = 1;
  o->existenceCommitted = committed;
  counted.push_back(std::move(made));
  order.push_back(o);
  byId[id] = o;
  objects[static_cast<IquvObject*>(o)] = o;
  if (!withSubObjects) return o;
  for (const SubObjectDef& s : info->subObjects) {
    o->committed[s.reference] = NewObject(s.classId, true, committed)->id;
  }
  for (const SettingsDef& s : info->settings) {
    ObjectImpl* settings = NewObject(s.settingsClass, true, committed);
    std::vector<GUID> elements;
    for (uint32_t i = 0; i < s.elementCount; ++i)
      elements.push_back(NewObject(s.elementClass, true, committed)->id);
    settings->committed[kAttrElements] = std::move(elements);
    settings->committed[kAttrElementCount] = s.elementCount;
    o->committed[s.reference] = settings->id;
  }
  return o;
}

void Host::State::CommitAll() {
  for (ObjectImpl* o : order) {
    if (!o->removed) {
      o->CommitValues();
    } else if (!o->removalCommitted) {
      o->removalCommitted = true;
      o->pending.clear();
      o->HostRelease();
    }
  }
}

void Host::State::RevertAll() {
  for (ObjectImpl* o : order) {
    if (o->removalCommitted) continue;
    o->pending.clear();
    if (o->removed) {
      o->removed = false;  // the removal is undone
    } else if (!o->existenceCommitted) {
      o->removed = true;  // the creation is undone
      o->removalCommitted = true;
      o->HostRelease();
    }
  }
}

std::string Host::State::ValueText(const Value& v) const {
  struct Visit {
    const Host::State* st;
    std::string operator()(std::monostate) const { return "unset"; }
    std::string operator()(uint32_t u) const { return std::to_string(u); }
    std::string operator()(double d) const { return Number(d); }
    std::string operator()(const std::u16string& s) const { return "\"" + Utf8(s) + "\""; }
    std::string operator()(const GUID& g) const { return st->LabelOf(g); }
    std::string operator()(const std::vector<GUID>& a) const {
      std::string s = "[";
      for (size_t i = 0; i < a.size(); ++i) s += (i != 0 ? ", " : "") + st->LabelOf(a[i]);
      return s + "]";
    }
    std::string operator()(const ArrayValue& a) const { return a.text; }
  };
  return std::visit(Visit{this}, v);
}

namespace {

// The configuration answers for IquvStorage as well: one name for both.
std::string CanonicalName(const std::string& method) {
  static const std::string storage = "IquvStorage::";
  if (method.compare(0, storage.size(), storage) == 0)
    return "IquvConfiguration::" + method.substr(storage.size());
  return method;
}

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
  const std::string problems = state_->schema.Check();
  if (!problems.empty()) throw std::invalid_argument("unsound schema:\n" + problems);
  State& st = *state_;
  std::vector<GUID> settingsClasses;
  for (const ClassDef& c : st.schema.Classes()) {
    for (const SettingsDef& s : c.settings) settingsClasses.push_back(s.settingsClass);
  }
  for (const ClassDef& c : st.schema.Classes()) {
    auto info = std::make_unique<ClassInfo>();
    info->def = &c;
    std::vector<const ClassDef*> chain;  // the class, then its bases
    for (const ClassDef* d = &c; d != nullptr; d = d->hasBase ? st.schema.Find(d->base) : nullptr) {
      chain.push_back(d);
      info->lineage.push_back(d->id);
    }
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
        drop(s.reference);
        info->subObjects.push_back(s);
        info->attrs.emplace(s.reference, std::monostate{});
      }
      for (const SettingsDef& s : d->settings) {
        drop(s.reference);
        info->settings.push_back(s);
        info->attrs.emplace(s.reference, std::monostate{});
      }
      info->any = info->any || d->anyAttribute;
      if (std::find(settingsClasses.begin(), settingsClasses.end(), d->id) != settingsClasses.end()) {
        info->attrs.emplace(kAttrElements, std::monostate{});
        info->attrs.emplace(kAttrElementCount, std::monostate{});
      }
    }
    auto object = std::make_unique<ClassImpl>(&st, &c);
    object->held = 1;
    info->object = object.get();
    st.counted.push_back(std::move(object));
    st.classes[c.id] = std::move(info);
  }
  auto config = std::make_unique<ConfigurationImpl>(&st);
  config->held = 1;
  st.config = config.get();
  st.counted.push_back(std::move(config));
  LiveHosts().push_back(&st);
}

Host::~Host() {
  auto& hosts = LiveHosts();
  hosts.erase(std::remove(hosts.begin(), hosts.end(), state_.get()), hosts.end());
  // Texts nobody freed were reported; they go with the host.
  for (const auto& [p, what] : state_->strings) plat::CoTaskMemFree(const_cast<void*>(p));
}

IquvConfiguration* Host::Configuration() { return state_->config; }
const Schema& Host::GetSchema() const { return state_->schema; }

namespace {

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

void Host::Set(const GUID& id, uint32_t attr, Value value) {
  ObjectImpl& o = Need(*state_, id);
  if (!o.cls->Has(attr)) throw std::invalid_argument(o.label + " has no attribute " + Hex(attr));
  if (!ValueFits(AttrTypeOf(attr), value)) throw std::invalid_argument("value does not fit " + Hex(attr));
  o.committed[attr] = std::move(value);
}

Value Host::Get(const GUID& id, uint32_t attr) const {
  const ObjectImpl& o = Need(*state_, id);
  return o.cls->Has(attr) ? o.Read(attr) : Value{};
}

Value Host::GetCommitted(const GUID& id, uint32_t attr) const {
  const ObjectImpl& o = Need(*state_, id);
  return o.cls->Has(attr) ? o.ReadCommitted(attr) : Value{};
}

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

bool Host::HasPending(const GUID& id) const {
  const ObjectImpl& o = Need(*state_, id);
  return !o.pending.empty() || (!o.removed && !o.existenceCommitted) || (o.removed && !o.removalCommitted);
}
bool Host::Exists(const GUID& id) const { return state_->Live(id) != nullptr; }
bool Host::IsRemoved(const GUID& id) const {
  const ObjectImpl* o = state_->ById(id);
  return o != nullptr && o->removed;
}
GUID Host::ClassOf(const GUID& id) const { return Need(*state_, id).cls->def->id; }

std::vector<GUID> Host::Objects() const {
  std::vector<GUID> ids;
  for (const ObjectImpl* o : state_->order) {
    if (!o->removed) ids.push_back(o->id);
  }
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
void Host::ClearLog() { state_->log.clear(); }
size_t Host::CountCalls(const std::string& name, const std::string& target) const {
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
  state_->faults.push_back({std::move(fault), state_->callCount});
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

std::string Host::Report() const {
  std::string s = LeakReport() + StringReport();
  for (const std::string& v : state_->violations) s += "misuse: " + v + "\n";
  return s;
}

}  // namespace sim

// ---------------------------------------------------------------- quvutils.dll

namespace {

// The host whose object this is; the newest host for anything else.
sim::Host::State* OwnerOf(const void* object, sim::ObjectImpl** impl) {
  auto& hosts = sim::LiveHosts();
  for (auto it = hosts.rbegin(); it != hosts.rend(); ++it) {
    if (sim::ObjectImpl* o = (*it)->FindObject(object)) {
      *impl = o;
      return *it;
    }
  }
  *impl = nullptr;
  return hosts.empty() ? nullptr : hosts.back();
}

}  // namespace

extern "C" HRESULT __cdecl quvSetAttributeValueFromString(IquvObject* object, uint32_t attr,
                                                          const char* text) {
  sim::ObjectImpl* o = nullptr;
  sim::Host::State* st = OwnerOf(object, &o);
  if (st == nullptr) return E_UNEXPECTED;
  std::string shown = text == nullptr ? "NULL" : "\"" + std::string(text) + "\"";
  if (object != nullptr && o == nullptr) shown += " on a foreign object";
  sim::CallScope c(st, o, "quvutils", "quvSetAttributeValueFromString", o != nullptr ? &o->id : nullptr,
                   o != nullptr && o->removed, true, attr, shown);
  if (c.Stopped()) return c.Finish();
  if (object == nullptr || text == nullptr) return c.Finish(E_POINTER);
  if (o == nullptr) return c.Finish(sim::kErrForeign);
  if (!o->cls->Has(attr)) return c.Finish(sim::kErrNoAttribute);
  sim::Value v;
  if (!sim::FromText(attr, text, &v)) return c.Finish(sim::kErrTypeMismatch);
  o->pending[attr] = std::move(v);
  return c.Finish(S_OK);
}

extern "C" void __cdecl quvFree(void* memory) {
  auto& hosts = sim::LiveHosts();
  sim::Host::State* st = nullptr;
  for (auto it = hosts.rbegin(); it != hosts.rend() && st == nullptr; ++it) {
    if ((*it)->strings.count(memory) != 0) st = *it;
  }
  if (st == nullptr && hosts.empty()) {
    plat::CoTaskMemFree(memory);
    return;
  }
  const bool known = st != nullptr;
  if (st == nullptr) st = hosts.back();
  // quvFree cannot fail: a fault aimed at it counts as fired and changes nothing.
  sim::CallScope c(st, nullptr, "quvutils", "quvFree", nullptr, false, false, 0,
                   memory == nullptr ? "NULL"
                   : known           ? st->strings[memory]
                                     : "unknown pointer");
  if (known) {
    st->strings.erase(memory);
    plat::CoTaskMemFree(memory);
  } else if (memory != nullptr) {
    st->Violation("quvFree of a pointer that GetString did not hand out, or freed twice");
  }
  c.Finish(S_OK);
}
