// The objects the host hands out: counting their references, the results of
// commits, the classes, and the objects of the configuration with their
// values; and the texts the log shows them by.
#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "platform/system.h"
#include "sim/host/host_state.h"

namespace sim {

namespace detail {

std::string Hex(uint32_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%08X", static_cast<unsigned>(v));
  return buf;
}

bool IsZero(const GUID& g) { return g == GUID{}; }

// Each code point becomes one to four bytes, and the range tests below pick how many: 0x20AC is
// under 0x10000, so it takes three, E2 82 AC.
std::string Utf8(const std::u16string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    uint32_t c = s[i];
    // A high surrogate is joined only with a low one right behind it: D83D DE00 gives 0x10000 +
    // (0x3D << 10) + 0x200 = 0x1F600. The ++i in the sum then steps over the second unit, which
    // would otherwise be encoded again by itself.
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

// NULL gives an empty string, the same as an empty text does, so a caller that must tell the two
// apart tests the pointer first, as SetString and Quoted do.
std::u16string Wide(const WCHAR* p) {
  std::u16string s;
  for (; p != nullptr && *p != 0; ++p) s += static_cast<char16_t>(*p);
  return s;
}

// The quotes keep a NULL pointer apart from a text that reads NULL.
std::string Quoted(const WCHAR* p) { return p == nullptr ? "NULL" : "\"" + Utf8(Wide(p)) + "\""; }

std::string Number(double d) {
  char buf[40];
  // Seventeen significant digits tell any two different doubles apart, at the price of texts such
  // as 0.10000000000000001 for 0.1.
  std::snprintf(buf, sizeof buf, "%.17g", d);
  return buf;
}

// A count that has reached zero is not revived: the misuse is recorded and 0 returned. KeepDecoy
// sets a decoy's count to zero, so a decoy is caught here in the same way.
ULONG Counted::DoAddRef() {
  if (refs <= 0) {
    st->Violation("AddRef on " + Gone());
    return 0;
  }
  return static_cast<ULONG>(++refs);
}

// Reaching zero destroys nothing, because the memory belongs to the host's list `counted`. That is
// what lets a later call on the object still be recognised.
ULONG Counted::DoRelease() {
  if (refs <= 0) {
    st->Violation("Release on " + Gone());
    return 0;
  }
  // The caller may not take the count below what the host itself holds. With held 1, a Release at
  // refs 2 leaves 1, and the next one is recorded and leaves it at 1. With held 0 this test cannot
  // hit, as refs is above zero here.
  if (refs <= held) {
    st->Violation("Release of the host's own reference on " + Describe() + ": released once too often");
    return static_cast<ULONG>(refs);
  }
  return static_cast<ULONG>(--refs);
}

namespace {

// What a Commit or RemoveObject hands back; the caller releases it unused.
class ResultImpl final : public IUnknown, public Counted {
 public:
  ResultImpl(Host::State* s, std::string l) : Counted(s, "result", std::move(l)) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    if (refs <= 0) {
      st->Violation("QueryInterface called on " + Gone());
      return kErrReleased;
    }
    // A result answers for IUnknown alone, and not for ISupportErrorInfo as the objects built on
    // StoreObject can.
    if (!(riid == kIID_IUnknown)) return E_NOINTERFACE;
    *out = static_cast<IUnknown*>(this);
    DoAddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return DoAddRef(); }
  ULONG STDMETHODCALLTYPE Release() override { return DoRelease(); }
};

}  // namespace

// The new result starts with refs 1 and held 0, so its one reference is the caller's and a single
// Release brings it to zero. A caller that passes NULL gets none, and nothing is recorded for it.
void HandResult(Host::State* st, IUnknown** out, const std::string& what) {
  if (out == nullptr) return;
  auto r = std::make_unique<ResultImpl>(st, what);
  *out = static_cast<IUnknown*>(r.get());
  // Only the ownership moves into the list; the object stays at its address, so the pointer
  // already written to `out` remains valid.
  st->counted.push_back(std::move(r));
}

void WriteDecoy(Host::State* st, const std::string& what, IUnknown** out) {
  if (out != nullptr) *out = KeepDecoy(st, std::make_unique<ResultImpl>(st, what));
}

void WriteDecoy(Host::State* st, const std::string& what, IquvObject** out) {
  // An ObjectImpl needs a class, and the decoy borrows the first one of the schema. Without any
  // class no decoy is made and `out` keeps what the caller's method put there.
  if (out == nullptr || st->classes.empty()) return;
  // Known by its pointer, so that a call given it tells it; no id leads to it.
  ObjectImpl* decoy =
      KeepDecoy(st, std::make_unique<ObjectImpl>(st, kDecoyId, st->classes.begin()->second.get(), what));
  // FindObject now finds the decoy, so passing it to SetReference, for one, reaches Argument,
  // which sees refs 0 and records the misuse. It is left out of `order`, so no enumeration lists
  // it.
  st->objects[static_cast<IquvObject*>(decoy)] = decoy;
  *out = decoy;
}

void WriteDecoy(Host::State* st, const std::string& what, IquvClass** out) {
  if (out == nullptr || st->classes.empty()) return;
  // The decoy shares the definition of a real class but is a separate object, so the ClassInfo
  // goes on pointing at the real one.
  ClassImpl* decoy = KeepDecoy(st, std::make_unique<ClassImpl>(st, st->classes.begin()->second->def));
  // The constructor took the class's name as the label; this puts in its place the call that wrote
  // the decoy, which violations then quote.
  decoy->label = what;
  *out = decoy;
}

void WriteDecoy(Host::State* st, const std::string& what, IquvConfiguration** out) {
  if (out == nullptr) return;
  // This second configuration never becomes st->config, so GetConfiguration goes on handing out
  // the real one.
  ConfigurationImpl* decoy = KeepDecoy(st, std::make_unique<ConfigurationImpl>(st));
  decoy->label = what;
  *out = decoy;
}

void WriteDecoy(Host::State* st, const std::string& what, WCHAR** out) {
  if (out == nullptr) return;
  static constexpr char16_t kText[] = u"decoy";
  // The array's size counts the terminating zero, so this is 6 for the five letters and the loop
  // copies the terminator too.
  constexpr size_t kLength = sizeof kText / sizeof kText[0];
  std::unique_ptr<WCHAR[]> text(new WCHAR[kLength]);
  for (size_t i = 0; i < kLength; ++i) text[i] = static_cast<WCHAR>(kText[i]);
  // The address is taken before the move, which empties `text`. The array itself does not move, so
  // the address serves both as the key and as what the caller gets.
  WCHAR* written = text.get();
  st->decoyTexts[written] = {std::move(text), what};
  *out = written;
}

HRESULT STDMETHODCALLTYPE ClassImpl::GetID(GUID* id) {
  CallScope c(st, this, "IquvClass", "GetID", nullptr, false, false, 0, "");
  // A stopped call answers before the pointer is tested. FinishStopped may still be given NULL,
  // since each WriteDecoy leaves a NULL parameter alone.
  if (c.Stopped()) return c.FinishStopped(id);
  if (id == nullptr) return c.Finish(E_POINTER);
  *id = def->id;
  return c.Finish(S_OK, GuidText(def->id));
}

// A missing attribute is reported before a wrong type, so the type error is returned only for an
// attribute that the class has.
HRESULT ObjectImpl::Check(uint32_t attr, std::initializer_list<AttrType> types) const {
  if (!cls->Has(attr)) return kErrNoAttribute;
  AttrType t = AttrTypeOf(attr);
  return std::find(types.begin(), types.end(), t) != types.end() ? S_OK : kErrTypeMismatch;
}

// The value goes into `pending` only. Read looks there first, so it shows at once through this
// object and in queries, while `committed` keeps the old value until CommitValues. When the check
// fails neither map changes.
HRESULT ObjectImpl::Write(uint32_t attr, std::initializer_list<AttrType> types, Value v) {
  HRESULT hr = Check(attr, types);
  if (SUCCEEDED(hr)) pending[attr] = std::move(v);
  return hr;
}

// Each call on the object opens its scope with the object's id and its removed flag as they are at
// that moment, so that the intercept can judge a removed object.
CallScope ObjectImpl::Scope(const char* method, uint32_t attr, std::string value) {
  return CallScope(st, this, "IquvObject", method, &id, removed, true, attr, std::move(value));
}

// For calls without an attribute: hasAttr is false, and the 0 only fills the place.
CallScope ObjectImpl::Scope(const char* method) {
  return CallScope(st, this, "IquvObject", method, &id, removed, false, 0, "");
}

std::string ObjectImpl::Name(const ObjectImpl* t) { return t == nullptr ? "NULL" : t->label; }

HRESULT STDMETHODCALLTYPE ObjectImpl::GetID(GUID* out) {
  CallScope c = Scope("GetID");
  if (c.Stopped()) return c.FinishStopped(out);
  if (out == nullptr) return c.Finish(E_POINTER);
  *out = id;
  return c.Finish(S_OK, GuidText(id));
}

HRESULT STDMETHODCALLTYPE ObjectImpl::GetClass(IquvClass** out) {
  CallScope c = Scope("GetClass");
  // Cleared before anything can stop the call, so a failure leaves NULL behind; only a stop in the
  // writing mode then puts a decoy over it.
  ClearOut(out);
  if (c.Stopped()) return c.FinishStopped(out);
  if (out == nullptr) return c.Finish(E_POINTER);
  // The caller gets its own reference to the class's shared object, which it has to release.
  cls->object->DoAddRef();
  *out = cls->object;
  return c.Finish(S_OK, cls->def->name);
}

HRESULT STDMETHODCALLTYPE ObjectImpl::Commit(IUnknown** out) {
  CallScope c = Scope("Commit");
  ClearOut(out);
  if (c.Stopped()) return c.FinishStopped(out);
  // Moves this object's pending values alone and, unless it is removed, marks its existence as
  // committed.
  CommitValues();
  // NULL is accepted for `out` here, unlike in the getters: the commit is done and HandResult
  // simply makes no result.
  HandResult(st, out, "of IquvObject::Commit on " + label);
  return c.Finish(S_OK);
}

HRESULT STDMETHODCALLTYPE ObjectImpl::Revert() {
  CallScope c = Scope("Revert");
  if (c.Stopped()) return c.Finish();
  // Dropping the pending values lets the committed ones, or the class's defaults, show through
  // again. Whether the object exists or is removed is not touched.
  pending.clear();
  return c.Finish(S_OK);
}

HRESULT STDMETHODCALLTYPE ObjectImpl::SetI32(uint32_t attr, int32_t value) {
  // Tested ahead of the scope, so a number taken from a failed call is recorded even when this
  // call is itself stopped. The other setters keep the same order.
  st->ArgumentNumber(static_cast<uint32_t>(value), "SetI32");
  CallScope c = Scope("SetI32", attr, std::to_string(value));
  if (c.Stopped()) return c.Finish();
  // Signed and unsigned attributes share uint32_t as their stored form: -1 is kept as 4294967295,
  // while the log shows the "-1" that was passed.
  return c.Finish(Write(attr, {AttrType::U32, AttrType::I32}, static_cast<uint32_t>(value)));
}

HRESULT STDMETHODCALLTYPE ObjectImpl::SetU32(uint32_t attr, uint32_t value) {
  st->ArgumentNumber(value, "SetU32");
  CallScope c = Scope("SetU32", attr, std::to_string(value));
  if (c.Stopped()) return c.Finish();
  return c.Finish(Write(attr, {AttrType::U32, AttrType::I32}, value));
}

HRESULT STDMETHODCALLTYPE ObjectImpl::SetF64(uint32_t attr, double value) {
  st->ArgumentNumber(value, "SetF64");
  CallScope c = Scope("SetF64", attr, Number(value));
  if (c.Stopped()) return c.Finish();
  return c.Finish(Write(attr, {AttrType::F64}, value));
}

HRESULT STDMETHODCALLTYPE ObjectImpl::SetString(uint32_t attr, const WCHAR* value) {
  // The lookup goes by address, not by content, so a copy the caller made of a decoy text is not
  // noticed.
  st->ArgumentText(value, "SetString");
  CallScope c = Scope("SetString", attr, Quoted(value));
  if (c.Stopped()) return c.Finish();
  // Refused only after the scope is open, so the log still shows the call with NULL. An empty text
  // is a value like any other and is stored.
  if (value == nullptr) return c.Finish(E_POINTER);
  return c.Finish(Write(attr, {AttrType::String}, Wide(value)));
}

HRESULT STDMETHODCALLTYPE ObjectImpl::SetReference(uint32_t attr, IquvObject* value) {
  // FindObject answers NULL for a pointer this host does not know, and `foreign` keeps that apart
  // from a NULL the caller meant. A released object is still found: Argument records the misuse
  // and the call goes on.
  ObjectImpl* t = value == nullptr ? nullptr : st->Argument(st->FindObject(value), "SetReference");
  bool foreign = value != nullptr && t == nullptr;
  CallScope c = Scope("SetReference", attr, foreign ? "foreign pointer" : Name(t));
  if (c.Stopped()) return c.Finish();
  if (foreign) return c.Finish(kErrForeign);
  // The id is stored, not the pointer, so a reference attribute adds nothing to the target's
  // count. NULL is stored as the zero id, which Live reads back as no object.
  return c.Finish(Write(attr, {AttrType::Reference}, t == nullptr ? GUID{} : t->id));
}

HRESULT STDMETHODCALLTYPE ObjectImpl::SetReferenceArray(uint32_t attr, uint32_t count, IquvObject** values) {
  std::vector<GUID> ids;
  bool foreign = false;
  std::string text = "[";
  // The entries are looked up before the scope opens, because the logged value lists them, as in
  // "[Motion#1, NULL, foreign]". The loop is skipped for a NULL array, which is refused further
  // down when count is not 0.
  for (uint32_t i = 0; values != nullptr && i < count; ++i) {
    ObjectImpl* t =
        values[i] == nullptr ? nullptr : st->Argument(st->FindObject(values[i]), "SetReferenceArray");
    bool bad = values[i] != nullptr && t == nullptr;
    foreign = foreign || bad;
    // A NULL entry keeps its place as the zero id, so the positions of the others do not shift.
    ids.push_back(t == nullptr ? GUID{} : t->id);
    text += (i == 0 ? "" : ", ") + (bad ? std::string("foreign") : Name(t));
  }
  CallScope c = Scope("SetReferenceArray", attr, text + "]");
  if (c.Stopped()) return c.Finish();
  // NULL with count 0 passes and stores an empty array.
  if (count != 0 && values == nullptr) return c.Finish(E_POINTER);
  // One foreign entry refuses the whole array, and the attribute keeps its former value.
  if (foreign) return c.Finish(kErrForeign);
  return c.Finish(Write(attr, {AttrType::ReferenceArray}, std::move(ids)));
}

HRESULT STDMETHODCALLTYPE ObjectImpl::GetU32(uint32_t attr, uint32_t* value) {
  CallScope c = Scope("GetU32", attr);
  if (c.Stopped()) return c.FinishStopped(value);
  if (value == nullptr) return c.Finish(E_POINTER);
  // Signed attributes are read here as well, by their bits: -1 set through SetI32 comes back as
  // 4294967295.
  HRESULT hr = Check(attr, {AttrType::U32, AttrType::I32});
  if (FAILED(hr)) return c.Finish(hr);
  *value = std::get<uint32_t>(Read(attr));
  return c.Finish(S_OK, std::to_string(*value));
}

HRESULT STDMETHODCALLTYPE ObjectImpl::GetF64(uint32_t attr, double* value) {
  CallScope c = Scope("GetF64", attr);
  if (c.Stopped()) return c.FinishStopped(value);
  if (value == nullptr) return c.Finish(E_POINTER);
  HRESULT hr = Check(attr, {AttrType::F64});
  if (FAILED(hr)) return c.Finish(hr);
  *value = std::get<double>(Read(attr));
  return c.Finish(S_OK, Number(*value));
}

HRESULT STDMETHODCALLTYPE ObjectImpl::GetString(uint32_t attr, WCHAR** value) {
  CallScope c = Scope("GetString", attr);
  ClearOut(value);
  if (c.Stopped()) return c.FinishStopped(value);
  if (value == nullptr) return c.Finish(E_POINTER);
  HRESULT hr = Check(attr, {AttrType::String});
  if (FAILED(hr)) return c.Finish(hr);
  const std::u16string text = std::get<std::u16string>(Read(attr));
  // The text must come from the task allocator, since quvFree gives it back with CoTaskMemFree.
  // The one extra unit holds the terminating zero.
  auto* copy = static_cast<WCHAR*>(plat::CoTaskMemAlloc((text.size() + 1) * sizeof(WCHAR)));
  if (copy == nullptr) return c.Finish(E_OUTOFMEMORY);
  for (size_t i = 0; i < text.size(); ++i) copy[i] = static_cast<WCHAR>(text[i]);
  copy[text.size()] = 0;
  // This entry is how quvFree finds the host that a text belongs to and tells a first free from a
  // second. Its value is what the log shows for the free.
  st->strings[copy] = "\"" + Utf8(text) + "\" from IquvObject::GetString on " + label + " " + Hex(attr);
  *value = copy;
  return c.Finish(S_OK, "\"" + Utf8(text) + "\"");
}

HRESULT STDMETHODCALLTYPE ObjectImpl::GetReference(uint32_t attr, IquvObject** value) {
  CallScope c = Scope("GetReference", attr);
  ClearOut(value);
  if (c.Stopped()) return c.FinishStopped(value);
  if (value == nullptr) return c.Finish(E_POINTER);
  HRESULT hr = Check(attr, {AttrType::Reference});
  if (FAILED(hr)) return c.Finish(hr);
  // Live gives NULL for the zero id, for an unknown one and for a removed object. All three answer
  // S_OK with a NULL pointer.
  ObjectImpl* t = st->Live(std::get<GUID>(Read(attr)));
  if (t != nullptr) {
    // This reference is the caller's to release; the attribute itself holds none.
    t->DoAddRef();
    *value = t;
  }
  return c.Finish(S_OK, Name(t));
}

HRESULT STDMETHODCALLTYPE ObjectImpl::GetReferenceArray(uint32_t attr, uint32_t capacity, IquvObject** values,
                                                        uint32_t* count) {
  CallScope c = Scope("GetReferenceArray", attr, "capacity " + std::to_string(capacity));
  // Handled by hand, as an array with its count does not fit FinishStopped. Outside the writing
  // mode the count becomes 0 and the entries are left as they were.
  if (c.Stopped()) {
    if (count != nullptr) *count = 0;
    if (c.Writes()) {
      // Every entry of the room one decoy, and a count: the room's, or a length.
      IquvObject* decoy = nullptr;
      WriteDecoy(st, c.Wrote(), &decoy);
      for (uint32_t i = 0; values != nullptr && i < capacity; ++i) values[i] = decoy;
      if (count != nullptr) *count = capacity == 0 ? kDecoyCount : capacity;
    }
    return c.Finish();
  }
  // `values` may be NULL only when capacity is 0, the call that asks for the length.
  if (count == nullptr || (capacity != 0 && values == nullptr)) return c.Finish(E_POINTER);
  HRESULT hr = Check(attr, {AttrType::ReferenceArray});
  if (FAILED(hr)) return c.Finish(hr);
  const std::vector<GUID> ids = std::get<std::vector<GUID>>(Read(attr));
  if (capacity == 0) {
    *count = static_cast<uint32_t>(ids.size());
    return c.Finish(S_OK, "length " + std::to_string(ids.size()));
  }
  // A room that is too small is not an error: with capacity 2 and five ids the caller gets two
  // entries, a count of 2 and S_OK. Entries past `n` are not written.
  const uint32_t n = std::min<uint32_t>(capacity, static_cast<uint32_t>(ids.size()));
  std::string text = "[";
  for (uint32_t i = 0; i < n; ++i) {
    ObjectImpl* t = st->Live(ids[i]);
    if (t != nullptr) t->DoAddRef();
    // A removed or unknown target leaves NULL in its place and still counts, so the caller must
    // expect NULL among the first `n` entries.
    values[i] = t;
    text += (i == 0 ? "" : ", ") + Name(t);
  }
  *count = n;
  return c.Finish(S_OK, text + "]");
}

HRESULT STDMETHODCALLTYPE ObjectImpl::AddToReferenceArray(uint32_t attr, IquvObject* value) {
  return Edit("AddToReferenceArray", attr, value, true);
}

HRESULT STDMETHODCALLTYPE ObjectImpl::RemoveFromReferenceArray(uint32_t attr, IquvObject* value) {
  return Edit("RemoveFromReferenceArray", attr, value, false);
}

HRESULT STDMETHODCALLTYPE ObjectImpl::GetConfiguration(IquvConfiguration** out) {
  CallScope c = Scope("GetConfiguration");
  ClearOut(out);
  if (c.Stopped()) return c.FinishStopped(out);
  if (out == nullptr) return c.Finish(E_POINTER);
  st->config->DoAddRef();
  *out = st->config;
  return c.Finish(S_OK);
}

// Shared by adding and removing. NULL is refused here, although SetReferenceArray takes NULL
// entries.
HRESULT ObjectImpl::Edit(const char* method, uint32_t attr, IquvObject* value, bool add) {
  ObjectImpl* t = value == nullptr ? nullptr : st->Argument(st->FindObject(value), method);
  CallScope c = Scope(method, attr, value != nullptr && t == nullptr ? "foreign pointer" : Name(t));
  if (c.Stopped()) return c.Finish();
  if (value == nullptr) return c.Finish(E_POINTER);
  if (t == nullptr) return c.Finish(kErrForeign);
  HRESULT hr = Check(attr, {AttrType::ReferenceArray});
  if (FAILED(hr)) return c.Finish(hr);
  // Starts from the pending array if there is one, so several edits before a commit build on each
  // other. The edited copy is stored whole in `pending`, and Revert undoes them all together.
  std::vector<GUID> ids = std::get<std::vector<GUID>>(Read(attr));
  if (add) {
    ids.push_back(t->id);
  } else {
    // From ids A, B, A, removing A leaves B, A.
    auto it = std::find(ids.begin(), ids.end(), t->id);
    // What removing an absent entry answers is a setting of the host, S_OK by default. `pending`
    // is left alone either way.
    if (it == ids.end()) return c.Finish(st->absentEntryResult, "absent");
    ids.erase(it);
  }
  pending[attr] = std::move(ids);
  return c.Finish(S_OK);
}

}  // namespace detail

using detail::ClassInfo;
using detail::IsZero;
using detail::Number;
using detail::ObjectImpl;
using detail::Utf8;

// ById also finds removed objects; this leaves them out, and the getters for references rely on
// that.
ObjectImpl* Host::State::Live(const GUID& id) const {
  ObjectImpl* o = IsZero(id) ? nullptr : ById(id);
  return o != nullptr && !o->removed ? o : nullptr;
}

// Goes through ById and not Live, so a removed object keeps its label in the log. An id without an
// object is shown as its GUID.
std::string Host::State::LabelOf(const GUID& id) const {
  if (IsZero(id)) return "NULL";
  ObjectImpl* o = ById(id);
  return o != nullptr ? o->label : GuidText(id);
}

// The class must be one of `classes`, as its info is used right away. With `withSubObjects`, each
// object the class defines below it is made too, to any depth, so the definitions must not lead
// back to the same class.
ObjectImpl* Host::State::NewObject(const GUID& cls, bool withSubObjects, bool committed) {
  ClassInfo* info = ClassFor(cls);
  // The serial in the first field makes each id differ within the host; the other fields are
  // fixed, so the ids repeat from run to run for the same order of creation.
  GUID id{++objectSerial, 0x5349, 0x4D48, {0x80, 0x00, 0x53, 0x54, 0x41, 0x4E, 0x44, 0x49}};
  auto made =
      std::make_unique<ObjectImpl>(this, id, info, info->def->name + "#" + std::to_string(++info->serial));
  ObjectImpl* o = made.get();
  // The first reference is the host's own, so a method that hands the object out has to add one
  // for the caller, as GetReference does.
  o->held = 1;
  o->existenceCommitted = committed;
  counted.push_back(std::move(made));
  // The parent enters the list before its sub-objects are made, so enumerations show it ahead of
  // them.
  order.push_back(o);
  byId[id] = o;
  objects[static_cast<IquvObject*>(o)] = o;
  if (!withSubObjects) return o;
  for (const SubObjectDef& s : info->subObjects) {
    // Stored straight as committed, whatever `committed` says of the object's existence: Revert on
    // the parent cannot lose the link.
    o->committed[s.reference] = NewObject(s.classId, true, committed)->id;
  }
  for (const SettingsDef& s : info->settings) {
    ObjectImpl* settings = NewObject(s.settingsClass, true, committed);
    std::vector<GUID> elements;
    for (uint32_t i = 0; i < s.elementCount; ++i)
      elements.push_back(NewObject(s.elementClass, true, committed)->id);
    settings->committed[kAttrElements] = std::move(elements);
    // The count is stored as an attribute of its own beside the array, so with an elementCount of
    // 3 both say three.
    settings->committed[kAttrElementCount] = s.elementCount;
    o->committed[s.reference] = settings->id;
  }
  return o;
}

std::string Host::State::ValueText(const Value& v) const {
  struct Visit {
    const Host::State* st;
    std::string operator()(std::monostate) const { return "unset"; }
    // Signed values arrive here as their unsigned bits, so a stored -1 is shown as 4294967295.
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

}  // namespace sim
