// Queries and enumerations, and the configuration's two calls that make them.
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "sim/host/host_state.h"

namespace sim::detail {

// Declared in host_state.h, where the host's state keeps its queries.
class QueryImpl final : public StoreObject<IquvQuery> {
 public:
  // `d` decides how the class is compared: false takes objects of exactly this class, true also
  // those that have it anywhere in their lineage.
  QueryImpl(Host::State* s, std::string label, const GUID& c, bool d)
      : StoreObject(s, "query", std::move(label), IID_IquvQuery), cls(c), derived(d) {}

  // `isString` tells which of `number` and `text` holds the value to compare; the other stays 0 or
  // empty and is not read.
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
    // The same cast as in ObjectImpl::SetI32, so a term of -1 equals a stored -1. The log gets the
    // signed text.
    return AddNumber("AddI32Term", attr, static_cast<uint32_t>(value), std::to_string(value));
  }
  HRESULT STDMETHODCALLTYPE AddU32Term(uint32_t attr, uint32_t value) override {
    return AddNumber("AddU32Term", attr, value, std::to_string(value));
  }
  HRESULT STDMETHODCALLTYPE AddStringTerm(uint32_t attr, const WCHAR* value) override {
    st->ArgumentText(value, "AddStringTerm");
    CallScope c(st, this, "IquvQuery", "AddStringTerm", nullptr, false, true, attr, Quoted(value));
    if (c.Stopped()) return c.Finish();
    if (value == nullptr) return c.Finish(E_POINTER);
    // The type comes from the attribute's number alone; whether the class has the attribute is not
    // asked here. A term that no object can meet is accepted and simply matches nothing.
    if (AttrTypeOf(attr) != AttrType::String) return c.Finish(kErrTypeMismatch);
    terms.push_back({attr, true, 0, Wide(value)});
    return c.Finish(S_OK);
  }
  // Overrides a placeholder slot of the interface: a call to it is logged, recorded as a violation
  // and answered with E_NOTIMPL.
  SIM_RESERVED("IquvQuery", 5)

  // Every term's attribute equals its value, pending values included. Kept
  // inline in the enumeration's loop over every object: as a call of its own
  // it costs the store a tenth more in a Discover.
  [[gnu::always_inline]] bool Matches(const ObjectImpl& o) const {
    // The class is compared before any value is read. A query without terms therefore matches
    // every object of the class.
    if (!o.cls->IsA(cls, derived)) return false;
    for (const Term& t : terms) {
      // Needed ahead of Read, which would otherwise give the type's default for an attribute the
      // class lacks and might match on it.
      if (!o.cls->Has(t.attr)) return false;
      const Value v = o.Read(t.attr);
      // std::get throws on another alternative, so this relies on the Add methods having refused
      // terms whose attribute is of the wrong type.
      if (t.isString ? std::get<std::u16string>(v) != t.text : std::get<uint32_t>(v) != t.number)
        return false;
    }
    return true;
  }

 private:
  // A refused or stopped call adds no term, so the query stays as it was.
  HRESULT AddNumber(const char* method, uint32_t attr, uint32_t value, const std::string& text) {
    st->ArgumentNumber(value, method);
    CallScope c(st, this, "IquvQuery", method, nullptr, false, true, attr, text);
    if (c.Stopped()) return c.Finish();
    if (!IsInteger(AttrTypeOf(attr))) return c.Finish(kErrTypeMismatch);
    terms.push_back({attr, false, value, {}});
    return c.Finish(S_OK);
  }
};

namespace {

// Holds ids and no references, so an object removed after the enumeration was made still has its
// id handed out.
class EnumImpl final : public StoreObject<IquvEnumID> {
 public:
  EnumImpl(Host::State* s, std::string label, std::vector<GUID> i)
      : StoreObject(s, "enumeration", std::move(label), IID_IquvEnumID), ids(std::move(i)) {}

  std::vector<GUID> ids;  // the snapshot
  // Moves forward only, and everyone who holds this enumeration shares it.
  size_t next = 0;

  HRESULT STDMETHODCALLTYPE Next(uint32_t count, GUID* out, uint32_t* fetched) override {
    CallScope c(st, this, "IquvEnumID", "Next", nullptr, false, false, 0, std::to_string(count));
    if (fetched != nullptr) *fetched = 0;
    if (c.Stopped()) {
      if (c.Writes()) {
        // A stopped call does not move `next`, so a retry gets the ids that this one would have
        // given.
        for (uint32_t i = 0; out != nullptr && i < count; ++i) out[i] = kDecoyId;
        if (fetched != nullptr) *fetched = count;
      }
      return c.Finish();
    }
    // `fetched` may be left out only when asking for one id, where S_OK or S_FALSE already tells
    // whether it came.
    if (out == nullptr || (fetched == nullptr && count != 1)) return c.Finish(E_POINTER);
    uint32_t n = 0;
    std::string text;
    // With three ids, Next(2) gives two and S_OK, a second Next(2) gives one and S_FALSE, and a
    // third gives none and S_FALSE, logged as "end".
    for (; n < count && next < ids.size(); ++n, ++next) {
      out[n] = ids[next];
      text += (n == 0 ? "" : ", ") + st->LabelOf(ids[next]);
    }
    if (fetched != nullptr) *fetched = n;
    return c.Finish(n == count ? S_OK : S_FALSE, n == 0 ? "end" : text);
  }
};

}  // namespace

void WriteDecoy(Host::State* st, const std::string& what, IquvQuery** out) {
  if (out == nullptr) return;
  // Known by its pointer, so that an enumeration asked of it tells it.
  QueryImpl* decoy = KeepDecoy(st, std::make_unique<QueryImpl>(st, what, kDecoyId, false));
  st->queries[static_cast<IquvQuery*>(decoy)] = decoy;
  *out = decoy;
}

void WriteDecoy(Host::State* st, const std::string& what, IquvEnumID** out) {
  // An empty list will do, as the decoy starts out released and the intercept stops a Next on it.
  if (out != nullptr) *out = KeepDecoy(st, std::make_unique<EnumImpl>(st, what, std::vector<GUID>{}));
}

HRESULT STDMETHODCALLTYPE ConfigurationImpl::CreateObjectQuery(GUID cls, uint32_t derived, uint32_t flags,
                                                               IquvQuery** out) {
  // Looked up ahead of the scope so that the log can name the class; an unknown one is shown by
  // its GUID and refused below. `flags` is only logged.
  const ClassInfo* info = st->ClassFor(cls);
  st->ArgumentId(cls, "CreateObjectQuery");
  CallScope c = Scope("CreateObjectQuery", (info != nullptr ? info->def->name : GuidText(cls)) + " " +
                                               std::to_string(derived) + " " + std::to_string(flags));
  ClearOut(out);
  if (c.Stopped()) return c.FinishStopped(out);
  if (out == nullptr) return c.Finish(E_POINTER);
  if (info == nullptr) return c.Finish(kErrNoClass);
  // Any nonzero `derived` counts as true. The serial rises only here, so refused calls leave no
  // gap in the numbering.
  auto q = std::make_unique<QueryImpl>(st, "Query#" + std::to_string(++st->querySerial), cls, derived != 0);
  *out = q.get();
  // EnumObjects recognises a query by this entry alone; a pointer without one is answered as
  // foreign. The query's first reference is the caller's.
  st->queries[static_cast<IquvQuery*>(q.get())] = q.get();
  // Copied now, because `q` is empty once it has moved into `counted`.
  std::string name = q->label;
  st->counted.push_back(std::move(q));
  return c.Finish(S_OK, name);
}

HRESULT STDMETHODCALLTYPE ConfigurationImpl::EnumObjects(IquvQuery* query, IquvEnumID** out) {
  // A query already released is still found: the misuse is recorded, and the enumeration is made
  // all the same.
  QueryImpl* q = query == nullptr ? nullptr : st->Argument(st->FindQuery(query), "EnumObjects");
  CallScope c = Scope("EnumObjects", q != nullptr ? q->label : query == nullptr ? "NULL" : "foreign query");
  ClearOut(out);
  if (c.Stopped()) return c.FinishStopped(out);
  if (out == nullptr || query == nullptr) return c.Finish(E_POINTER);
  if (q == nullptr) return c.Finish(kErrForeign);
  std::vector<GUID> ids;
  std::string text;
  // The walk follows the order of creation and takes objects not yet committed too, since only
  // removed ones are left out.
  for (const ObjectImpl* o : st->order) {
    if (!o->removed && q->Matches(*o)) {
      ids.push_back(o->id);
      text += (text.empty() ? "" : ", ") + o->label;
    }
  }
  // The matches are fixed here: terms added to the query later, or values changed, do not alter
  // this enumeration.
  auto e = std::make_unique<EnumImpl>(st, "Enum#" + std::to_string(++st->enumSerial), std::move(ids));
  *out = e.get();
  std::string name = e->label;
  st->counted.push_back(std::move(e));
  return c.Finish(S_OK, name + " [" + text + "]");
}

}  // namespace sim::detail
