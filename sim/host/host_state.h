// Internal to sim_host: what its parts share. The shared state behind a Host,
// the intercept every host call passes through, and the store's objects that
// more than one part makes or reads. Tests use sim/host/host.h.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/system.h"
#include "sim/host/host.h"

namespace sim::detail {

constexpr IID kIID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
constexpr IID kIID_ISupportErrorInfo = {
    0xDF0B3D60, 0x548F, 0x101B, {0x8E, 0x65, 0x08, 0x00, 0x2B, 0x2B, 0xD1, 0x19}};

struct GuidLess {
  bool operator()(const GUID& a, const GUID& b) const { return std::memcmp(&a, &b, sizeof(GUID)) < 0; }
};

// Texts of the log (host_objects.cpp).
std::string Hex(uint32_t v);
bool IsZero(const GUID& g);
std::string Utf8(const std::u16string& s);
std::u16string Wide(const WCHAR* p);
std::string Quoted(const WCHAR* p);
std::string Number(double d);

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
  // What a call, AddRef or Release on it found: a released one, or a decoy.
  std::string Gone() const { return decoy ? Describe() : "released " + Describe(); }

  Host::State* st;
  const char* kind;
  std::string label;
  long refs = 1;  // the first reference: the host's own, or the caller's
  long held = 0;  // how many of them are the host's (0 or 1)
  // What a failing call wrote in the writing mode: it never carried a
  // reference, so it starts released and is known again wherever it turns up.
  bool decoy = false;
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

}  // namespace sim::detail

namespace sim {

struct Host::State {
  explicit State(Schema s) : schema(std::move(s)) {}

  Schema schema;
  std::map<GUID, std::unique_ptr<detail::ClassInfo>, detail::GuidLess> classes;
  std::vector<std::unique_ptr<detail::Counted>> counted;
  std::vector<detail::ObjectImpl*> order;  // creation order
  std::map<GUID, detail::ObjectImpl*, detail::GuidLess> byId;
  std::unordered_map<const void*, detail::ObjectImpl*> objects;  // by IquvObject pointer
  std::unordered_map<const void*, detail::QueryImpl*> queries;   // by IquvQuery pointer
  detail::ConfigurationImpl* config = nullptr;
  uint32_t objectSerial = 0;
  int querySerial = 0;
  int enumSerial = 0;

  std::vector<Call> log;
  uint64_t callCount = 0;
  std::vector<detail::Armed> faults;
  size_t fired = 0;
  bool firedSinceArm = false;

  RemovedObjectCalls removedCalls = RemovedObjectCalls::Work;
  ErrorInfoSupport errorInfo = ErrorInfoSupport::Supported;
  HRESULT absentEntryResult = S_OK;

  std::map<const void*, std::string> strings;  // texts handed out by GetString
  // Texts that failed GetString calls wrote, with what wrote them: from the
  // host's own memory, never handed out, so that the machine's accounting of
  // task memory does not see them.
  struct DecoyText {
    std::unique_ptr<WCHAR[]> text;
    std::string what;
  };
  std::map<const void*, DecoyText> decoyTexts;
  bool wroteDecoyNumbers = false;  // a failed call wrote kDecoyU32 or kDecoyF64
  std::vector<std::string> violations;

  void Violation(const std::string& what) { violations.push_back(what); }
  // An object handed to a host call: one whose last reference was released is misuse.
  template <class T>
  T* Argument(T* p, const char* method) {
    if (p != nullptr && p->refs <= 0) Violation(std::string(method) + " was given " + p->Gone());
    return p;
  }
  // An id or a text handed to a host call: one that a failed call wrote is misuse.
  void ArgumentId(const GUID& id, const char* method) {
    if (id == kDecoyId) Violation(std::string(method) + " was given the id that a failed call wrote");
  }
  // A number that a failed call wrote, once one has: there is no other way to tell it.
  void ArgumentNumber(uint32_t value, const char* method) { DecoyNumber(value == kDecoyU32, method); }
  void ArgumentNumber(double value, const char* method) { DecoyNumber(value == kDecoyF64, method); }
  void DecoyNumber(bool decoy, const char* method) {
    if (wroteDecoyNumbers && decoy)
      Violation(std::string(method) + " was given the number that a failed call wrote");
  }
  void ArgumentText(const WCHAR* text, const char* method) {
    auto it = decoyTexts.find(text);
    if (it != decoyTexts.end()) Violation(std::string(method) + " was given the text " + it->second.what);
  }
  std::optional<Fault> MatchFault(const Call& call);
  detail::ClassInfo* ClassFor(const GUID& cls) const {
    auto it = classes.find(cls);
    return it == classes.end() ? nullptr : it->second.get();
  }
  detail::ObjectImpl* FindObject(const void* p) const {
    auto it = objects.find(p);
    return it == objects.end() ? nullptr : it->second;
  }
  detail::QueryImpl* FindQuery(const void* p) const {
    auto it = queries.find(p);
    return it == queries.end() ? nullptr : it->second;
  }
  detail::ObjectImpl* ById(const GUID& id) const {
    auto it = byId.find(id);
    return it == byId.end() ? nullptr : it->second;
  }
  detail::ObjectImpl* Live(const GUID& id) const;
  std::string LabelOf(const GUID& id) const;
  detail::ObjectImpl* NewObject(const GUID& cls, bool withSubObjects, bool committed);
  void CommitAll();
  void RevertAll();
  std::string ValueText(const Value& v) const;
};

}  // namespace sim

namespace sim::detail {

// Every live host, oldest first (host.cpp).
std::vector<Host::State*>& LiveHosts();

// Keeps a decoy until the host goes: released from the start, and marked.
template <class Impl>
Impl* KeepDecoy(Host::State* st, std::unique_ptr<Impl> decoy) {
  decoy->refs = 0;
  decoy->decoy = true;
  Impl* kept = decoy.get();
  st->counted.push_back(std::move(decoy));
  return kept;
}

// What a failing call of the writing mode leaves in one out-parameter (none
// when the caller passed NULL): a new decoy interface of that kind, kept until
// the host goes; a decoy text; kDecoyId; a decoy number. The interfaces and
// the text: host_objects.cpp; the query and the enumeration: host_queries.cpp.
void WriteDecoy(Host::State* st, const std::string& what, IquvObject** out);
void WriteDecoy(Host::State* st, const std::string& what, IquvClass** out);
void WriteDecoy(Host::State* st, const std::string& what, IUnknown** out);
void WriteDecoy(Host::State* st, const std::string& what, IquvConfiguration** out);
void WriteDecoy(Host::State* st, const std::string& what, IquvQuery** out);
void WriteDecoy(Host::State* st, const std::string& what, IquvEnumID** out);
void WriteDecoy(Host::State* st, const std::string& what, WCHAR** out);
inline void WriteDecoy(Host::State*, const std::string&, GUID* out) {
  if (out != nullptr) *out = kDecoyId;
}
inline void WriteDecoy(Host::State* st, const std::string&, uint32_t* out) {
  if (out == nullptr) return;
  *out = kDecoyU32;
  st->wroteDecoyNumbers = true;
}
inline void WriteDecoy(Host::State* st, const std::string&, double* out) {
  if (out == nullptr) return;
  *out = kDecoyF64;
  st->wroteDecoyNumbers = true;
}

// The intercept that every host call passes through: counting, released
// objects, faults, removed objects and the log.
class CallScope {
 public:
  // host_faults.cpp, with the error records that faults leave.
  CallScope(Host::State* st, Counted* self, const char* iface, const char* method, const GUID* objectId,
            bool removed, bool hasAttr, uint32_t attr, std::string value);

  // The call answers at once: a fault, a released or a removed object.
  bool Stopped() const { return stopped_; }
  // A failure of the writing mode (Fault::Writing): the call writes its
  // out-parameters before it answers.
  bool Writes() const { return writes_; }
  // What a decoy written by this call is labelled: "written by a failed
  // IquvObject::GetReference on Motion#1".
  std::string Wrote() const {
    return "written by a failed " + call_.Name() + (call_.target.empty() ? "" : " on " + call_.target);
  }

  // Records the answer, logs the call and returns the answer.
  HRESULT Finish(HRESULT hr, const std::string& out = "") {
    call_.hr = hr;
    if (!out.empty()) call_.value += (call_.value.empty() ? "-> " : " -> ") + out;
    if (FAILED(hr) && !recordSet_) plat::SetErrorInfo(0, nullptr);
    st_->log.push_back(std::move(call_));
    return hr;
  }
  HRESULT Finish() { return Finish(hr_); }
  // The answer of a stopped call, which in the writing mode first writes a
  // decoy into each out-parameter that the caller passed.
  template <class... Out>
  HRESULT FinishStopped(Out*... outs) {
    if (writes_) (WriteDecoy(st_, Wrote(), outs), ...);
    return Finish();
  }

 private:
  void Stop(HRESULT hr) {
    stopped_ = true;
    hr_ = hr;
  }

  Host::State* st_;
  Call call_;
  bool stopped_ = false;
  bool writes_ = false;
  HRESULT hr_ = S_OK;
  bool recordSet_ = false;
};

template <class T>
void ClearOut(T** out) {
  if (out != nullptr) *out = nullptr;
}

// Hands `out` a result of its own, when asked for one (host_objects.cpp).
void HandResult(Host::State* st, IUnknown** out, const std::string& what);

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
      st->Violation("QueryInterface called on " + Gone());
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
      st->Violation("InterfaceSupportsErrorInfo called on " + Gone());
      return kErrReleased;
    }
    if (st->errorInfo == ErrorInfoSupport::Declined) return S_FALSE;
    return riid == own_ || (also_ != nullptr && riid == *also_) ? S_OK : S_FALSE;
  }

 private:
  IID own_;
  const IID* also_;
};

// Its method: host_objects.cpp.
class ClassImpl final : public StoreObject<IquvClass> {
 public:
  ClassImpl(Host::State* s, const ClassDef* d) : StoreObject(s, "class", d->name, IID_IquvClass), def(d) {}

  HRESULT STDMETHODCALLTYPE GetID(GUID* id) override;

  const ClassDef* def;
};

#define SIM_RESERVED(Iface, n)                                                         \
  HRESULT STDMETHODCALLTYPE Reserved##n() override {                                   \
    CallScope c(st, this, Iface, "Reserved" #n, nullptr, false, false, 0, "");         \
    st->Violation(std::string(Iface) + "::Reserved" #n " called: a placeholder slot"); \
    return c.Finish(E_NOTIMPL);                                                        \
  }

// Its methods: host_objects.cpp.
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

  // Here rather than in host_objects.cpp: every query's match reads through
  // them, and each commit, so they stay inline in the files that use them.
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
  HRESULT Check(uint32_t attr, std::initializer_list<AttrType> types) const;
  HRESULT Write(uint32_t attr, std::initializer_list<AttrType> types, Value v);
  CallScope Scope(const char* method, uint32_t attr, std::string value = "");
  CallScope Scope(const char* method);
  static std::string Name(const ObjectImpl* t);

  // ---- IquvObject
  HRESULT STDMETHODCALLTYPE GetID(GUID* out) override;
  HRESULT STDMETHODCALLTYPE GetClass(IquvClass** out) override;
  HRESULT STDMETHODCALLTYPE Commit(IUnknown** out) override;
  HRESULT STDMETHODCALLTYPE Revert() override;
  HRESULT STDMETHODCALLTYPE SetI32(uint32_t attr, int32_t value) override;
  HRESULT STDMETHODCALLTYPE SetU32(uint32_t attr, uint32_t value) override;
  HRESULT STDMETHODCALLTYPE SetF64(uint32_t attr, double value) override;
  HRESULT STDMETHODCALLTYPE SetString(uint32_t attr, const WCHAR* value) override;
  HRESULT STDMETHODCALLTYPE SetReference(uint32_t attr, IquvObject* value) override;
  HRESULT STDMETHODCALLTYPE SetReferenceArray(uint32_t attr, uint32_t count, IquvObject** values) override;
  HRESULT STDMETHODCALLTYPE GetU32(uint32_t attr, uint32_t* value) override;
  HRESULT STDMETHODCALLTYPE GetF64(uint32_t attr, double* value) override;
  HRESULT STDMETHODCALLTYPE GetString(uint32_t attr, WCHAR** value) override;
  HRESULT STDMETHODCALLTYPE GetReference(uint32_t attr, IquvObject** value) override;
  HRESULT STDMETHODCALLTYPE GetReferenceArray(uint32_t attr, uint32_t capacity, IquvObject** values,
                                              uint32_t* count) override;
  HRESULT STDMETHODCALLTYPE AddToReferenceArray(uint32_t attr, IquvObject* value) override;
  HRESULT STDMETHODCALLTYPE RemoveFromReferenceArray(uint32_t attr, IquvObject* value) override;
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
  HRESULT Edit(const char* method, uint32_t attr, IquvObject* value, bool add);
};

// Its methods: host_configuration.cpp; CreateObjectQuery and EnumObjects, which make
// queries and enumerations: host_queries.cpp.
class ConfigurationImpl final : public StoreObject<IquvConfiguration> {
 public:
  explicit ConfigurationImpl(Host::State* s)
      : StoreObject(s, "configuration", "Configuration", IID_IquvConfiguration, &IID_IquvStorage) {}

  HRESULT STDMETHODCALLTYPE CreateObjectQuery(GUID cls, uint32_t derived, uint32_t flags,
                                              IquvQuery** out) override;
  HRESULT STDMETHODCALLTYPE Commit(uint32_t flags, IUnknown** out) override;
  HRESULT STDMETHODCALLTYPE Revert() override;
  HRESULT STDMETHODCALLTYPE CreateObject(GUID cls, uint32_t flags, IquvObject** out) override;
  HRESULT STDMETHODCALLTYPE RemoveObject(GUID id, IUnknown** out) override;
  HRESULT STDMETHODCALLTYPE GetObject(GUID id, IquvObject** out) override;
  HRESULT STDMETHODCALLTYPE EnumObjects(IquvQuery* query, IquvEnumID** out) override;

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
  CallScope Scope(const char* method, std::string value = "");
};

}  // namespace sim::detail
