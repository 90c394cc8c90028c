// The stand-in of the host's configuration store: one in-memory configuration
// behind the store interfaces of store/interfaces.h, with the instruments that
// tests measure the plug-in by.
//
//   sim::Host host(schema);                       // one configuration
//   IquvConfiguration* config = host.Configuration();  // borrowed
//   GUID board = host.Create(kBoardClass);        // setup, not logged
//   RunThePlugIn(config);
//   EXPECT_EQ(host.Report(), "");                 // no leaked reference or text, no misuse
//
// State: every object has committed values and pending ones over them; the
// getters and queries see the pending ones. IquvObject::Commit/Revert act on
// one object; IquvConfiguration::Commit/Revert on everything pending,
// creations and removals included. An object that was created and not yet
// committed (by its own Commit or the configuration's) goes away on the
// configuration's Revert; a removal not yet committed is undone by it.
//
// Host calls are the methods of the store interfaces except QueryInterface,
// AddRef, Release and InterfaceSupportsErrorInfo, and the two functions of
// quvutils.dll (those of this library serve the newest live Host, or the Host
// that owns the object). Each one is counted and logged, and may be failed by
// an injected fault; quvFree cannot fail, so a fault aimed at it only counts
// as fired. A fault sweep:
//
//   for (uint64_t n = 1;; ++n) {
//     sim::Host host(schema);
//     Setup(host);
//     host.FailCall(n);                 // counted from here
//     RunThePlugIn(host.Configuration());
//     EXPECT_EQ(host.Report(), "") << "call " << n;
//     if (!host.FaultFired()) break;    // the run made fewer than n calls
//   }
//
// References: the host holds one reference on each object of the
// configuration, on each class and on the configuration itself; every other
// reference belongs to a caller. The host lets go of an object when its
// removal is committed (or its creation reverted). Objects are never freed
// while the host lives: a call on one whose last reference was released is
// caught and reported, not a crash. Texts GetString handed out and nobody
// freed are reported, then freed with the host.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/win.h"
#include "sim/host/schema.h"
#include "store/interfaces.h"

namespace sim {

// Answers of the stand-in's own failures (injected faults answer what they are told).
constexpr HRESULT kErrNotFound = static_cast<HRESULT>(0x80070490);      // no object with that id
constexpr HRESULT kErrNoAttribute = static_cast<HRESULT>(0x80020003);   // the class has no such attribute
constexpr HRESULT kErrTypeMismatch = static_cast<HRESULT>(0x80020005);  // wrong type, or text not convertible
constexpr HRESULT kErrNoClass = static_cast<HRESULT>(0x80040154);       // unknown class
constexpr HRESULT kErrRemoved = static_cast<HRESULT>(0x80010108);  // removed object, when calls on it fail
constexpr HRESULT kErrReleased = E_UNEXPECTED;                     // call on a released object
constexpr HRESULT kErrForeign = E_INVALIDARG;                      // a pointer this host did not hand out

// What a failing call writes in the writing mode (Fault::Writing) where it
// hands out an id, a count or a number. No object or class bears the id.
constexpr GUID kDecoyId = {0xDEC0DEC0, 0xDEC0, 0x4DEC, {0x8D, 0xEC, 0x0D, 0xEC, 0x0D, 0xEC, 0x0D, 0xEC}};
constexpr uint32_t kDecoyCount = 7;  // the length that a failed length read writes
constexpr uint32_t kDecoyU32 = 0xDEC0DEC0;
constexpr double kDecoyF64 = -1.25e300;

// One host call, as the log keeps it.
struct Call {
  std::string interfaceName;  // "IquvObject", "IquvConfiguration", ..., "quvutils"
  std::string method;         // "SetI32"
  std::string target;         // label of what the call was made on ("" for quvFree)
  GUID object{};              // id of the object, for calls on objects; zero otherwise
  bool hasAttribute = false;
  uint32_t attribute = 0;
  std::string value;  // what was passed in, then " -> " what was handed back
  HRESULT hr = S_OK;
  bool faulted = false;  // the answer came from an injected fault

  std::string Name() const { return interfaceName + "::" + method; }  // "IquvObject::SetI32"
  // "IquvObject::SetI32 Board#1 0x5AC00011 1 -> 0x00000000"
  std::string ToString() const;
};

// An error record that a fault leaves for the caller, reachable through
// ISupportErrorInfo and GetErrorInfo.
struct ErrorRecord {
  std::u16string description;
  GUID guid{};
  uint32_t helpContext = 0;
  std::u16string helpFile;
  std::u16string source;
  bool nullDescription = false;  // GetDescription hands back a NULL string
  // 0: every read succeeds; 1..5: that read fails with readHr (1 GetDescription,
  // 2 GetGUID, 3 GetHelpContext, 4 GetHelpFile, 5 GetSource).
  int failingRead = 0;
  HRESULT readHr = E_FAIL;
};

// Which calls a fault hits, and how it answers. Unset conditions match anything.
struct Fault {
  enum class Answer {
    Fail,   // answer `hr` (a failure)
    Empty,  // succeed with `hr` (a success code) and hand back nothing:
            // NULL out-pointers, a NULL text, no id fetched, values untouched;
            // a setter changes nothing
  };

  static Fault Nth(uint64_t n);  // the nth host call from now
  // "IquvObject::SetI32", "quvutils::quvFree". Calls on the configuration are
  // named "IquvConfiguration::...", whichever of its two interfaces the caller
  // holds; "IquvStorage::..." is taken as the same name.
  static Fault On(const std::string& method);

  Fault& Object(const std::string& labelOrId);  // a label, or the id as "{...}"
  Fault& Attribute(uint32_t attr);
  Fault& Hr(HRESULT h);
  Fault& Always();                // from then on, not once
  Fault& Skip(uint64_t matches);  // let that many matching calls pass first
  Fault& WithRecord(ErrorRecord r);
  Fault& Empty(HRESULT success = S_OK);
  // The failing call first writes its out-parameters, as a host may: a
  // decoy interface of the right kind, a decoy text, an array of decoys and
  // a count, kDecoyId for an id and decoy values for numbers. The stand-in
  // knows its decoys again: an AddRef, Release or call on a decoy interface,
  // a quvFree of a decoy text, and a decoy interface, text, id or number
  // handed to a host call are reported as misuse. Writing(false) leaves the
  // out-parameters alone, as a fault does by default.
  Fault& Writing(bool on = true);

  uint64_t nth = 0;  // when set: only the nth host call counted from arming
  std::string method;
  std::string object;
  bool hasAttribute = false;
  uint32_t attribute = 0;
  uint64_t skip = 0;
  bool always = false;
  Answer answer = Answer::Fail;
  HRESULT hr = E_FAIL;
  bool writes = false;  // a failure writes its out-parameters first
  bool hasRecord = false;
  ErrorRecord record;
};

enum class RemovedObjectCalls { Work, Fail };
enum class ErrorInfoSupport {
  Supported,    // every interface answers ISupportErrorInfo and supports error info
  NoInterface,  // QueryInterface for ISupportErrorInfo fails
  Declined,     // InterfaceSupportsErrorInfo answers S_FALSE
};

class Host {
 public:
  // Throws std::invalid_argument with Schema::Check's text when the schema is unsound.
  explicit Host(Schema schema);
  ~Host();
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  // The configuration. Borrowed: the host holds its own reference.
  IquvConfiguration* Configuration();
  const Schema& GetSchema() const;

  // ---- Setup and inspection: these bypass the interfaces (not logged, not
  // counted, never faulted) and see the pending values, as the getters do.

  // Creates an object, with its sub-objects unless told otherwise; committed
  // unless told otherwise. Throws std::invalid_argument for an unknown class.
  GUID Create(const GUID& cls, bool withSubObjects = true, bool committed = true);
  // The object with that id, removed or not; borrowed. NULL when unknown.
  IquvObject* Object(const GUID& id);
  // The id of an object this host handed out; zero for a foreign pointer.
  GUID IdOf(IUnknown* object) const;
  // Writes a committed value. Throws std::invalid_argument when the class lacks
  // the attribute or the value does not fit its type.
  void Set(const GUID& id, uint32_t attr, Value value);
  Value Get(const GUID& id, uint32_t attr) const;           // pending over committed over default
  Value GetCommitted(const GUID& id, uint32_t attr) const;  // committed over default
  uint32_t U32(const GUID& id, uint32_t attr) const;
  double F64(const GUID& id, uint32_t attr) const;
  std::u16string String(const GUID& id, uint32_t attr) const;
  GUID Reference(const GUID& id, uint32_t attr) const;                // zero when unset
  std::vector<GUID> References(const GUID& id, uint32_t attr) const;  // raw entries
  bool HasPending(const GUID& id) const;                              // pending values, or a pending creation
  bool Exists(const GUID& id) const;     // in the configuration (a pending removal: no)
  bool IsRemoved(const GUID& id) const;  // removed, committed or not
  GUID ClassOf(const GUID& id) const;
  // Ids of the objects in the configuration, in creation order; of one class
  // (and, with `derived`, its derived classes) when `cls` is given.
  std::vector<GUID> Objects() const;
  std::vector<GUID> Objects(const GUID& cls, bool derived = false) const;
  // Ids of every object the host has made, in creation order: the removed ones
  // and those whose creation was reverted included. What a run made is the tail
  // past the count taken before it.
  std::vector<GUID> ObjectsEverMade() const;
  // Labels name objects in logs, reports and faults: "<class name>#<n>" unless set.
  std::string Label(const GUID& id) const;
  void SetLabel(const GUID& id, const std::string& label);

  // ---- Call log
  const std::vector<Call>& Log() const;
  std::string LogText() const;  // one line per call
  void ClearLog();
  // Calls of one method ("IquvObject::Commit", or "IquvStorage::..." as for
  // faults), optionally on one object label.
  size_t CountCalls(const std::string& method, const std::string& target = "") const;
  uint64_t CallCount() const;  // host calls since the host was made

  // ---- Fault injection
  // Throws std::invalid_argument for a method name that no host call bears
  // (a fault that could never fire).
  void Inject(Fault fault);
  void FailCall(uint64_t n, HRESULT hr = E_FAIL) { Inject(Fault::Nth(n).Hr(hr)); }
  void ClearFaults();
  bool FaultFired() const;  // since the last Inject or ClearFaults
  size_t FaultsFired() const;

  // ---- Switches
  void SetRemovedObjectCalls(RemovedObjectCalls mode);  // default Work
  void SetErrorInfoSupport(ErrorInfoSupport mode);      // default Supported
  // What RemoveFromReferenceArray answers for an entry that is not there (default S_OK).
  void SetAbsentEntryResult(HRESULT hr);

  // ---- Accounting
  // References that callers hold on an object, beyond the host's own.
  long References(const GUID& id) const;
  // "" when every object, class, query, enumeration and commit result is back
  // to the references the host holds; else one line per leak, naming it.
  std::string LeakReport() const;
  size_t OutstandingStrings() const;  // texts GetString handed out and quvFree has not freed
  std::string StringReport() const;   // "" or one line per unfreed text
  // Misuse: calls on released objects, extra Releases, bad or double quvFree,
  // and any use of what a failed call wrote in the writing mode.
  const std::vector<std::string>& Violations() const;
  // LeakReport, StringReport and Violations together: "" when all is well.
  std::string Report() const;

  struct State;

 private:
  std::unique_ptr<State> state_;
};

}  // namespace sim
