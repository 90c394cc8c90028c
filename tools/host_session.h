// What the host tool keeps about the store while it runs: the scenario's refs,
// which host calls were the tool's own, which attributes were written, and
// what the summary counts.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/win.h"
#include "sim/host/host.h"

namespace host_tool {

// What the plug-in's calls did to the configuration during the commands.
struct RunCounts {
  // Objects the store made during them, with the sub-objects, settings objects
  // and elements it makes with each, whatever became of them.
  size_t created = 0;
  // Objects of the configuration as the commands found it that had an
  // attribute or link written by a call that succeeded, even when a Revert
  // undid it or the object was removed afterwards.
  size_t changed = 0;
  // Objects of the configuration as the commands found it, or made during
  // them, that are not in it at the end: removed, or their creation reverted.
  // So the objects at the end are those at the start plus created minus removed.
  size_t removed = 0;
  // Host calls made by the plug-in (the tool's own left out).
  size_t hostCalls = 0;
};

class HostSession {
 public:
  HostSession(sim::Host& host, std::map<std::string, GUID> refs, uint32_t dataVersion);

  sim::Host& host() { return host_; }
  uint32_t dataVersion() const { return dataVersion_; }
  void SetDataVersion(uint32_t v) { dataVersion_ = v; }

  // The set-up is done: from here on, what the plug-in does is counted.
  void BeginCommands();
  RunCounts Counts() const;

  // Calls made by the tool itself, not by the plug-in: left out of the trace and the count.
  void BeginOwnCalls() { ownFrom_ = host_.Log().size(); }
  void EndOwnCalls() {
    for (size_t i = ownFrom_; i < host_.Log().size(); ++i) own_.insert(i);
  }
  bool IsOwn(size_t index) const { return own_.count(index) != 0; }

  // A write of the tool's own that the count takes as the command's doing (a kept rename).
  void NoteChangedByCommand(const GUID& id) { changedByCommand_.insert(sim::GuidText(id)); }

  // An object by the scenario's ref, its id "{...}", or the name that exactly one object bears.
  bool Resolve(const std::string& text, GUID* out, std::string* why) const;

  // The attributes of an object worth showing, in id order: those written by
  // anyone and those whose value differs from the type's default.
  std::vector<uint32_t> ShownAttributes(const GUID& id);
  void NoteWritten(const GUID& id, uint32_t attr) { written_[sim::GuidText(id)].insert(attr); }

 private:
  // Takes in the writes of the host calls logged since the last look.
  void Absorb();
  std::set<uint32_t> Declared(const GUID& cls) const;

  sim::Host& host_;
  std::map<std::string, GUID> refs_;
  uint32_t dataVersion_;
  size_t ownFrom_ = 0;
  std::set<size_t> own_;
  std::map<std::string, std::set<uint32_t>> written_;
  size_t absorbed_ = 0;

  // Taken when the commands begin.
  size_t logFrom_ = 0;
  size_t madeBefore_ = 0;
  std::set<std::string> before_;
  std::set<std::string> changedByCommand_;
};

// A host call that writes an attribute or a link of its object.
bool IsWrite(const sim::Call& call);

}  // namespace host_tool
