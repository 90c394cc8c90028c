// The functions of the host's utility library, quvutils.dll, served by the
// store of the newest live Host (or the Host that owns the object).
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

#include "platform/system.h"
#include "sim/host/host_state.h"

namespace sim {

namespace {

// Converts `text` by the type byte of `attr` alone.
bool FromText(uint32_t attr, const char* text, Value* out) {
  // Each case sets `out` only once the whole text has converted, so a failure leaves it as it was.
  const char* end = text + std::strlen(text);
  switch (AttrTypeOf(attr)) {
    case AttrType::U32: {
      uint32_t v = 0;
      auto r = std::from_chars(text, end, v, 10);
      // The whole text must be one number: "12x" stops short of the end, "4294967296" is out of
      // range, and "-1" is refused because from_chars takes a minus only for signed types.
      if (r.ec != std::errc() || r.ptr != end || text == end) return false;
      *out = v;
      return true;
    }
    case AttrType::I32: {
      int32_t v = 0;
      auto r = std::from_chars(text, end, v, 10);
      // "-1" passes here and is stored as 4294967295, the form that SetI32 gives it.
      if (r.ec != std::errc() || r.ptr != end || text == end) return false;
      *out = static_cast<uint32_t>(v);
      return true;
    }
    case AttrType::F64: {
      double v = 0;
      auto r = std::from_chars(text, end, v, std::chars_format::general);
      // from_chars reads "inf" and "nan" as numbers, so they are turned away here; "1e3" is
      // accepted.
      if (r.ec != std::errc() || r.ptr != end || text == end || !std::isfinite(v)) return false;
      *out = v;
      return true;
    }
    case AttrType::String: {
      std::u16string s;
      // Every byte becomes one unit. The step through unsigned char keeps a byte such as 0xE9 at
      // 0x00E9 where char is signed, instead of 0xFFE9.
      for (const char* p = text; p != end; ++p) s += static_cast<char16_t>(static_cast<unsigned char>(*p));
      *out = std::move(s);
      return true;
    }
    case AttrType::ArrayValue:
      // The empty array is the only array value accepted as text.
      if (std::strcmp(text, "{}") != 0) return false;
      *out = ArrayValue{"{}"};
      return true;
    // References have no text form here, so the caller reports them as a type mismatch.
    case AttrType::Reference:
    case AttrType::ReferenceArray:
    case AttrType::Unknown:
      break;
  }
  return false;
}

}  // namespace

}  // namespace sim

// ---------------------------------------------------------------- quvutils.dll

namespace {

// The host whose object this is; the newest host for anything else.
sim::Host::State* OwnerOf(const void* object, sim::detail::ObjectImpl** impl) {
  auto& hosts = sim::detail::LiveHosts();
  // The list runs from oldest to newest, so the walk goes backwards to meet the newest host first.
  for (auto it = hosts.rbegin(); it != hosts.rend(); ++it) {
    if (sim::detail::ObjectImpl* o = (*it)->FindObject(object)) {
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
  sim::detail::ObjectImpl* o = nullptr;
  sim::Host::State* st = OwnerOf(object, &o);
  // Without a live host there is no log to write to, so this is the one answer that leaves no
  // trace.
  if (st == nullptr) return E_UNEXPECTED;
  std::string shown = text == nullptr ? "NULL" : "\"" + std::string(text) + "\"";
  if (object != nullptr && o == nullptr) shown += " on a foreign object";
  sim::detail::CallScope c(st, o, "quvutils", "quvSetAttributeValueFromString",
                           o != nullptr ? &o->id : nullptr, o != nullptr && o->removed, true, attr, shown);
  if (c.Stopped()) return c.Finish();
  if (object == nullptr || text == nullptr) return c.Finish(E_POINTER);
  if (o == nullptr) return c.Finish(sim::kErrForeign);
  // Tested apart from the type, so that a missing attribute gets its own error. Malformed text and
  // a wrong type both end in the mismatch below.
  if (!o->cls->Has(attr)) return c.Finish(sim::kErrNoAttribute);
  sim::Value v;
  if (!sim::FromText(attr, text, &v)) return c.Finish(sim::kErrTypeMismatch);
  // Pending like the values of the object's own setters, so Commit and Revert treat it alike.
  o->pending[attr] = std::move(v);
  return c.Finish(S_OK);
}

extern "C" void __cdecl quvFree(void* memory) {
  auto& hosts = sim::detail::LiveHosts();
  sim::Host::State* st = nullptr;
  // The table of handed-out texts tells which host a pointer came from; the search ends at the
  // first host that has it.
  for (auto it = hosts.rbegin(); it != hosts.rend() && st == nullptr; ++it) {
    if ((*it)->strings.count(memory) != 0) st = *it;
  }
  // A text that a failed GetString wrote was never handed out: it stays where it is.
  for (auto it = hosts.rbegin(); it != hosts.rend() && st == nullptr; ++it) {
    auto decoy = (*it)->decoyTexts.find(memory);
    if (decoy == (*it)->decoyTexts.end()) continue;
    sim::detail::CallScope c(*it, nullptr, "quvutils", "quvFree", nullptr, false, false, 0, "decoy text");
    (*it)->Violation("quvFree of the text " + decoy->second.what);
    c.Finish(S_OK);
    // Leaves before any freeing: the decoy's memory belongs to decoyTexts and did not come from
    // the task allocator.
    return;
  }
  if (st == nullptr && hosts.empty()) {
    plat::CoTaskMemFree(memory);
    return;
  }
  // Noted before `st` falls back to the newest host, which only lends its log to a NULL or unknown
  // pointer.
  const bool known = st != nullptr;
  if (st == nullptr) st = hosts.back();
  // quvFree cannot fail: a fault aimed at it counts as fired and changes nothing.
  sim::detail::CallScope c(st, nullptr, "quvutils", "quvFree", nullptr, false, false, 0,
                           memory == nullptr ? "NULL"
                           : known           ? st->strings[memory]
                                             : "unknown pointer");
  if (known) {
    // The entry goes together with the memory, so a second quvFree of the same pointer lands in
    // the branch below.
    st->strings.erase(memory);
    plat::CoTaskMemFree(memory);
  } else if (memory != nullptr) {
    // The memory is not freed here, since it may be gone already; only the violation is kept.
    st->Violation("quvFree of a pointer that GetString did not hand out, or freed twice");
  }
  c.Finish(S_OK);
}
