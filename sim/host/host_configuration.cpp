// The configuration: creating, finding and removing objects, and committing
// or reverting everything pending at once.
#include <string>

#include "sim/host/host_state.h"

namespace sim {

namespace detail {

HRESULT STDMETHODCALLTYPE ConfigurationImpl::Commit(uint32_t flags, IUnknown** out) {
  CallScope c = Scope("Commit", std::to_string(flags));
  ClearOut(out);
  // A fault or a call on a released configuration ends here, before CommitAll, so everything
  // pending stays pending.
  if (c.Stopped()) return c.FinishStopped(out);
  st->CommitAll();
  HandResult(st, out, "of IquvConfiguration::Commit");
  return c.Finish(S_OK);
}

HRESULT STDMETHODCALLTYPE ConfigurationImpl::Revert() {
  CallScope c = Scope("Revert");
  if (c.Stopped()) return c.Finish();
  st->RevertAll();
  return c.Finish(S_OK);
}

HRESULT STDMETHODCALLTYPE ConfigurationImpl::CreateObject(GUID cls, uint32_t flags, IquvObject** out) {
  const ClassInfo* info = st->ClassFor(cls);
  st->ArgumentId(cls, "CreateObject");
  CallScope c = Scope("CreateObject",
                      (info != nullptr ? info->def->name : GuidText(cls)) + " " + std::to_string(flags));
  ClearOut(out);
  if (c.Stopped()) return c.FinishStopped(out);
  // Checked before NewObject, so a call without an out-pointer adds no object to the
  // configuration.
  if (out == nullptr) return c.Finish(E_POINTER);
  if (info == nullptr) return c.Finish(kErrNoClass);
  ObjectImpl* o = st->NewObject(cls, flags != 0, false);
  // This reference is the caller's, on top of the one the host holds.
  o->DoAddRef();
  *out = o;
  return c.Finish(S_OK, o->label);
}

HRESULT STDMETHODCALLTYPE ConfigurationImpl::RemoveObject(GUID id, IUnknown** out) {
  st->ArgumentId(id, "RemoveObject");
  CallScope c = Scope("RemoveObject", st->LabelOf(id));
  ClearOut(out);
  if (c.Stopped()) return c.FinishStopped(out);
  ObjectImpl* o = st->Live(id);
  if (o == nullptr) return c.Finish(kErrNotFound);
  o->removed = true;
  // Pending values go at once, so undoing the removal brings back the committed ones: with 1
  // committed and 2 pending, remove and then Revert gives 1.
  o->pending.clear();
  if (!o->existenceCommitted) {
    // Never stored: a Revert has nothing to bring back.
    o->removalCommitted = true;
    // With removalCommitted set, CommitAll and RevertAll both pass this object over, so the host's
    // reference is dropped only once.
    o->HostRelease();
  }
  // The label is still readable after HostRelease, because objects live as long as the host.
  HandResult(st, out, "of IquvConfiguration::RemoveObject " + o->label);
  return c.Finish(S_OK);
}

HRESULT STDMETHODCALLTYPE ConfigurationImpl::GetObject(GUID id, IquvObject** out) {
  st->ArgumentId(id, "GetObject");
  CallScope c = Scope("GetObject", st->LabelOf(id));
  ClearOut(out);
  if (c.Stopped()) return c.FinishStopped(out);
  if (out == nullptr) return c.Finish(E_POINTER);
  ObjectImpl* o = st->Live(id);
  if (o == nullptr) return c.Finish(kErrNotFound);
  o->DoAddRef();
  *out = o;
  return c.Finish(S_OK);
}

// Passes no object id and no attribute, so a fault narrowed by Attribute, or by the id of the
// object being created, fetched or removed, does not match these calls.
CallScope ConfigurationImpl::Scope(const char* method, std::string value) {
  return CallScope(st, this, "IquvConfiguration", method, nullptr, false, false, 0, std::move(value));
}

}  // namespace detail

using detail::ObjectImpl;

void Host::State::CommitAll() {
  for (ObjectImpl* o : order) {
    if (!o->removed) {
      o->CommitValues();
    } else if (!o->removalCommitted) {
      // Marks the removal as final, so a second commit does not release the object again.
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
    // Tested before existenceCommitted: a removal still open here belongs to an object that was
    // committed, since RemoveObject settles the others itself.
    if (o->removed) {
      o->removed = false;  // the removal is undone
    } else if (!o->existenceCommitted) {
      o->removed = true;  // the creation is undone
      o->removalCommitted = true;
      o->HostRelease();
    }
  }
}

}  // namespace sim
