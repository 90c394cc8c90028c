// The replay baseline: the host calls that one run of an operation made,
// taken from the stand-in store's call log and made again, straight into a
// fresh store, with no plug-in code in between.
//
//   sim::Host recorded(schema);  Setup(recorded);  recorded.ClearLog();
//   RunOperation(recorded);
//   bench::Replay replay = bench::Replay::Compile(recorded, before);
//   sim::Host fresh(schema);  Setup(fresh);  fresh.ClearLog();
//   bench::ReplayRun run = replay.Prepare(fresh);   // untimed: resolves pointers
//   replay.Run(run);                                // timed: the calls alone
//
// Compile parses the log once; Run then only dispatches prepared calls: every
// argument is decoded, every buffer sized, so that Run itself allocates
// nothing and the store's own work is all that is left to measure.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/win.h"
#include "sim/host/host.h"
#include "store/interfaces.h"

namespace bench {

// The IquvObject calls come first, up to ObjectGetConfiguration (replay.cpp
// tells an op on an object by that).
enum class OpKind : uint8_t {
  ObjectGetID,
  ObjectGetClass,
  ObjectCommit,
  ObjectRevert,
  ObjectSetI32,
  ObjectSetU32,
  ObjectSetF64,
  ObjectSetString,
  ObjectSetReference,
  ObjectSetReferenceArray,
  ObjectGetU32,
  ObjectGetF64,
  ObjectGetString,
  ObjectGetReference,
  ObjectGetReferenceArray,
  ObjectAddToReferenceArray,
  ObjectRemoveFromReferenceArray,
  ObjectGetConfiguration,
  ClassGetID,
  ConfigCreateObjectQuery,
  ConfigCommit,
  ConfigRevert,
  ConfigCreateObject,
  ConfigRemoveObject,
  ConfigGetObject,
  ConfigEnumObjects,
  QueryAddI32Term,
  QueryAddU32Term,
  QueryAddStringTerm,
  EnumNext,
  SetFromString,
  Free,
};

// One prepared host call. `target` indexes the table of its kind of target
// (objects, classes, queries, enumerations, strings); -1 is none or NULL.
struct Op {
  OpKind kind;
  int32_t target = -1;
  uint32_t attr = 0;
  uint32_t number = 0;  // integer argument, count, capacity, flags
  uint32_t second = 0;  // the query's "derived"
  double real = 0;
  GUID id{};            // class or object id argument
  int32_t result = -1;  // slot that a handed-out object, query, enumeration or text goes to
  uint32_t list = 0;    // index into the op lists (reference arrays, texts)
  HRESULT hr = S_OK;    // what the recorded call answered
};

// The pointers one replay works with, resolved before the timed part.
struct ReplayRun {
  IquvConfiguration* configuration = nullptr;
  std::vector<IquvObject*> objects;
  std::vector<IquvClass*> classes;
  std::vector<IquvQuery*> queries;
  std::vector<IquvEnumID*> enums;
  std::vector<WCHAR*> strings;
  std::vector<IUnknown*> held;  // references handed out, released at the end
  std::vector<IquvObject*> scratch;
  uint32_t mismatches = 0;  // calls whose answer differed from the recorded one
};

class Replay {
 public:
  // Builds the replay of `host`'s call log. `labels` maps the label of every
  // object that exists before the run (and may be named in the log) to its id;
  // objects that the log itself shows are added. Throws std::runtime_error on
  // a call it cannot read.
  static Replay Compile(const sim::Host& host, std::unordered_map<std::string, GUID> labels);

  // Resolves the objects that exist in `host` already and sizes every buffer.
  ReplayRun Prepare(sim::Host& host) const;
  // Makes every call, then releases what was handed out. Allocates nothing.
  void Run(ReplayRun& run) const;

  size_t Calls() const { return ops_.size(); }

 private:
  std::vector<Op> ops_;
  std::vector<GUID> objectIds_;  // per object slot
  size_t classCount_ = 0;
  size_t queryCount_ = 0;
  size_t enumCount_ = 0;
  size_t stringCount_ = 0;
  size_t heldCount_ = 0;
  size_t scratchSize_ = 0;
  std::vector<std::vector<int32_t>> lists_;  // object slots of reference-array arguments and results
  std::vector<std::u16string> texts_;        // wide texts
  std::vector<std::string> narrow_;          // narrow texts of quvSetAttributeValueFromString
};

// Labels of every object in `host` now, removed ones aside, by label.
std::unordered_map<std::string, GUID> LabelsOf(const sim::Host& host);

}  // namespace bench
