/*
 * Reads the tool's command line, builds the scenario's configuration in a simulated host and runs
 * the plug-in's experts on it. ParseArguments checks the commands against the table kCommands,
 * which also supplies the usage text and the function that runs each one. Run creates the experts,
 * initializes them unless told not to, and then takes the commands in order: it resolves objects,
 * calls the entry's function and reports its Answer. Results of commands that ran and reasons for
 * not running both come back as an Answer, so counting failures and tracing happen in one place.
 * The configuration and a summary are printed after the experts are released.
 */
#include "tools/host_run.h"

#include <chrono>
#include <cstdio>

#include "experts/object_expert.h"
#include "experts/resource_expert.h"
#include "sim/host/plugin_schema.h"
#include "store/schema_ids.h"
#include "tools/host_print.h"
#include "tools/host_session.h"
#include "upgrade/cascade.h"

namespace host_tool {
namespace {

// Accepts decimal digits, or hex digits after 0x or 0X, up to 0xFFFFFFFF; signs and spaces are
// refused. A leading zero does not mean octal, so "010" is 10. On failure *out is left unwritten.
bool ParseNumber(const std::string& text, uint32_t* out) {
  if (text.empty()) return false;
  int base = 10;
  size_t start = 0;
  // More than two characters are required, so a bare "0x" is read as decimal and refused at the x.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) base = 16, start = 2;
  uint64_t v = 0;
  for (size_t i = start; i < text.size(); ++i) {
    const char c = text[i];
    int d;
    if (c >= '0' && c <= '9')
      d = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f')
      d = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F')
      d = c - 'A' + 10;
    else
      return false;
    v = v * static_cast<uint64_t>(base) + static_cast<uint64_t>(d);
    // Checking after every digit keeps v below 2^32 before the next multiplication, so the 64-bit
    // sum cannot overflow however long the text is.
    if (v > 0xFFFFFFFFull) return false;
  }
  *out = static_cast<uint32_t>(v);
  return true;
}

// A number argument, checked when the command line was read.
uint32_t Number(const std::string& text) {
  uint32_t v = 0;
  ParseNumber(text, &v);
  return v;
}

// Copies up to the first zero character, and null gives empty text. The units are converted one by
// one because WCHAR and char16_t are distinct types.
std::u16string FromBstr(const WCHAR* text) {
  std::u16string out;
  if (text == nullptr) return out;
  for (const WCHAR* p = text; *p != 0; ++p) out += static_cast<char16_t>(*p);
  return out;
}

// The kind decides which fields are read: a resource expert's record shows its binding text, any
// other its two object values.
std::string RecordText(const vestoq::ExpertComponentInfo& r) {
  std::string text = "kind " + std::to_string(r.kind) + ", " + Quoted(Utf8(FromBstr(r.displayName))) + ", " +
                     sim::GuidText(r.clsid);
  if (r.kind == vestoq::ComponentKindResourceExpert) {
    text += ", binding " + Quoted(Utf8(FromBstr(r.bindingText)));
  } else {
    text += ", values " + std::to_string(r.objectValue1) + " " + std::to_string(r.objectValue2);
  }
  return text;
}

// What a command's run has at hand.
struct Context {
  // The pointers are borrowed. Run holds the references and releases them after the last command,
  // so a command must neither release nor keep them.
  const Plugin& plugin;
  HostSession& session;
  IquvConfiguration* config;
  IquvResourceExpert* resource;
  IquvObjectExpert* objectExpert;
  IquvObjectHandler* handler;  // NULL when the resource expert answers none
  GUID object;                 // the command's OBJECT, found in the configuration
};

// What a command answered.
struct Answer {
  std::string text;  // after "COMMAND ARGS: "
  // Counts as a failure of a command that did run. When notRun is set, Run counts the failure from
  // that and does not look at this flag.
  bool failed = false;
  std::string lines;   // printed below that line
  std::string notRun;  // not empty: the command could not be run, for this reason
};

// Only negative codes fail, so S_FALSE is a success.
Answer ByHresult(HRESULT hr, const std::string& note = "") {
  Answer a;
  a.text = HresultText(hr) + (note.empty() ? "" : " " + note);
  a.failed = hr < 0;
  return a;
}

Answer NotRun(const std::string& why) {
  Answer a;
  a.notRun = why;
  return a;
}

// How an argument is read. Numbers (decimal or 0x hex) and GUIDs are checked
// when the command line is read, so that a bad one stops the run before it
// starts; an OBJECT is looked for when its command runs.
enum class ArgKind { Number, Guid, Object, Text };

struct CommandArgument {
  // A table row with fewer than three arguments leaves the rest zeroed, and this null ends the
  // list for Arity.
  const char* name;  // "FROM"; NULL past the last argument
  ArgKind kind;
};

// One command of the tool: its name, its arguments and how each is read, and
// its run. Commands that take an OBJECT run only when it is found, and those
// that need the object handler only when the resource expert answers one.
struct CommandEntry {
  const char* name;
  CommandArgument args[3];
  bool needsHandler;
  Answer (*run)(Context& x, const Command& c);

  // The bound of 3 matters for a full row such as upgrade-object, which has no null entry to stop
  // at.
  size_t Arity() const {
    size_t n = 0;
    while (n < 3 && args[n].name != nullptr) ++n;
    return n;
  }
  std::string ArgsText() const {
    std::string text;
    for (size_t i = 0; i < Arity(); ++i) text += (i == 0 ? "" : " ") + std::string(args[i].name);
    return text;
  }
};

// Asks the plug-in for both lists of records and prints what comes back. The texts are copied into
// lines before the records go back to freeRecords, since they belong to the plug-in.
Answer RunComponents(Context& x, const Command&) {
  std::string lines;
  vestoq::ExpertComponentInfo* records = nullptr;
  uint32_t count = 0;
  const HRESULT hrResource = x.plugin.resourceComponents(&records, &count);
  for (uint32_t i = 0; hrResource >= 0 && records != nullptr && i < count; ++i)
    lines += "  resource expert: " + RecordText(records[i]) + "\n";
  // The condition is the pointer and not the result, so records handed out along with a failure
  // are freed too.
  if (records != nullptr) x.plugin.freeRecords(records, count);
  // Cleared so that a second call that fails without writing its outputs does not lead to the
  // first records being freed again.
  records = nullptr;
  count = 0;
  const HRESULT hrObject = x.plugin.objectComponents(&records, &count);
  for (uint32_t i = 0; hrObject >= 0 && records != nullptr && i < count; ++i)
    lines += "  object expert: " + RecordText(records[i]) + "\n";
  if (records != nullptr) x.plugin.freeRecords(records, count);
  Answer a;
  a.text = "resource experts " + HresultText(hrResource) + ", object experts " + HresultText(hrObject);
  a.failed = hrResource < 0 || hrObject < 0;
  a.lines = lines;
  return a;
}

Answer RunUpgrade(Context& x, const Command& c) {
  const HRESULT hr = x.resource->UpgradeConfiguration(x.config, 0, Number(c.args[0]), Number(c.args[1]));
  // The configuration takes the new version only when the upgrade succeeded; after a failure it
  // keeps the old one.
  if (hr >= 0) x.session.SetDataVersion(Number(c.args[1]));
  return ByHresult(hr);
}

Answer RunComponentUpgrade(Context& x, const Command& c) {
  GUID component{};
  ParseGuid(c.args[0], &component);
  const HRESULT hr =
      x.resource->UpgradeComponent(x.config, 0, component, Number(c.args[1]), Number(c.args[2]));
  // Only the upgrade of the data component moves the data version; other components leave it
  // unchanged.
  if (hr >= 0 && component == vestoq::DataComponentId) x.session.SetDataVersion(Number(c.args[2]));
  return ByHresult(hr);
}

// As the host does: the new name goes in uncommitted, the object expert looks
// at it, and the host keeps it or drops it by the answer. The writes are the
// tool's own; a kept name counts its object as changed. A refusal is an
// answer, not a failure.
Answer RunRename(Context& x, const Command& c) {
  HostSession& session = x.session;
  IquvObject* o = session.host().Object(x.object);
  const std::u16string name = Utf16(c.args[1]);
  const std::basic_string<WCHAR> wide(name.begin(), name.end());
  // Calls between BeginOwnCalls and EndOwnCalls are the tool's and are left out of the trace.
  // ValidateChanges lies outside both brackets, so whatever the object expert calls meanwhile is
  // shown as the plug-in's.
  session.BeginOwnCalls();
  const HRESULT set = o->SetString(vestoq::AttrName, wide.c_str());
  session.EndOwnCalls();
  if (set < 0) return NotRun("the store refuses the name: " + HresultText(set));
  // The expert is told of one changed attribute, hence the count of 1 in the call below.
  const uint32_t changed[] = {vestoq::AttrName};
  const HRESULT hr = x.objectExpert->ValidateChanges(o, 1, changed);
  session.BeginOwnCalls();
  if (hr >= 0) {
    o->Commit(nullptr);
    session.NoteWritten(x.object, vestoq::AttrName);
    session.NoteChangedByCommand(x.object);
  } else {
    o->Revert();
  }
  session.EndOwnCalls();
  Answer a = ByHresult(hr, hr >= 0 ? "accepted" : "refused");
  // ByHresult marks a negative code as failed; this takes it back, so a refused name neither
  // changes the exit status nor triggers --stop-on-error.
  a.failed = false;
  return a;
}

constexpr CommandArgument kObject = {"OBJECT", ArgKind::Object};
constexpr CommandArgument kFrom = {"FROM", ArgKind::Number};
constexpr CommandArgument kTo = {"TO", ArgKind::Number};

// The order here is the order in the usage text. The functions get the arguments as the text
// typed, already checked, and convert them again. An OBJECT keeps its place in c.args although its
// GUID is in x.object, so upgrade-object finds FROM and TO at 1 and 2.
const CommandEntry kCommands[] = {
    {"components", {}, false, RunComponents},
    {"discover",
     {},
     false,
     [](Context& x, const Command&) { return ByHresult(x.resource->Discover(x.config, 0)); }},
    {"discover-always",
     {},
     false,
     [](Context& x, const Command&) { return ByHresult(x.resource->DiscoverAlways(x.config, 0)); }},
    {"rescan",
     {},
     false,
     [](Context& x, const Command&) { return ByHresult(x.resource->Notify(vestoq::NotifyRescan, 0, 0)); }},
    {"removed",
     {{"KEY", ArgKind::Number}},
     false,
     [](Context& x, const Command& c) {
       return ByHresult(x.resource->Notify(vestoq::NotifyDeviceRemoved, Number(c.args[0]), 0));
     }},
    {"upgrade", {kFrom, kTo}, false, RunUpgrade},
    {"upgrade-object",
     {kObject, kFrom, kTo},
     true,
     [](Context& x, const Command& c) {
       return ByHresult(
           x.handler->UpgradeObject(x.session.host().Object(x.object), Number(c.args[1]), Number(c.args[2])));
     }},
    {"component-upgrade", {{"GUID", ArgKind::Guid}, kFrom, kTo}, false, RunComponentUpgrade},
    {"created",
     {kObject},
     true,
     [](Context& x, const Command&) {
       return ByHresult(x.handler->OnObjectCreated(x.session.host().Object(x.object)));
     }},
    {"rename", {kObject, {"NAME", ArgKind::Text}}, false, RunRename},
    {"handled",
     {kObject},
     true,
     [](Context& x, const Command&) {
       const HRESULT hr = x.handler->IsHandledObject(x.session.host().Object(x.object));
       // S_FALSE is a valid answer here and does not count as a failure. For a failing code there
       // is no note.
       return ByHresult(hr, hr == S_OK ? "handled" : hr == S_FALSE ? "not handled" : "");
     }},
};

const CommandEntry* FindCommand(const std::string& name) {
  for (const CommandEntry& c : kCommands) {
    if (name == c.name) return &c;
  }
  return nullptr;
}

}  // namespace

// Rebuilds the command for the report. Empty arguments and those with a space are quoted, so that
// their bounds stay visible.
std::string Command::Text() const {
  std::string text = name;
  for (const std::string& a : args)
    text += " " + (a.find(' ') == std::string::npos && !a.empty() ? a : Quoted(a));
  return text;
}

std::string UsageText() {
  std::string text =
      "usage: vestoq-host [--json] [--trace] [--no-initialize] [--stop-on-error] SCENARIO [COMMAND "
      "ARGS...]...\n"
      "Runs the plug-in as the host would on the machine and configuration of SCENARIO (JSON),\n"
      "applies the commands in order and prints the configuration after them.\n"
      "commands:\n";
  for (const CommandEntry& c : kCommands)
    text += std::string("  ") + c.name + (c.Arity() != 0 ? " " : "") + c.ArgsText() + "\n";
  text +=
      "options:\n"
      "  --json           print the configuration as one JSON document\n"
      "  --trace          print every host call the plug-in made\n"
      "  --no-initialize  do not hand the configuration to the resource expert first\n"
      "  --stop-on-error  run no command after one that failed\n"
      "exit status: 0 all commands succeeded, 1 a command failed, 2 bad arguments or scenario\n";
  return text;
}

// Options may stand before, between or after commands. The first other word is the scenario file,
// and each later one must be a command, whose arguments are taken with it. All errors, and --help
// too, leave as a UsageError carrying the text to print.
Options ParseArguments(const std::vector<std::string>& args) {
  Options o;
  for (size_t i = 0; i < args.size();) {
    const std::string& a = args[i];
    if (a == "--help" || a == "-h") throw UsageError(UsageText());
    if (a.rfind("--", 0) == 0) {
      if (a == "--json")
        o.json = true;
      else if (a == "--trace")
        o.trace = true;
      else if (a == "--no-initialize")
        o.noInitialize = true;
      else if (a == "--stop-on-error")
        o.stopOnError = true;
#ifdef _WIN32
      else if (a == "--staged")
        o.staged = true;
#endif
      else
        throw UsageError("unknown option " + a + "\n" + UsageText());
      // The passOn list repeats the command line in its order, without --staged.
      if (a != "--staged") o.passOn.push_back(a);
      ++i;
      continue;
    }
    o.passOn.push_back(a);
    if (o.scenarioFile.empty()) {
      o.scenarioFile = a;
      ++i;
      continue;
    }
    const CommandEntry* entry = FindCommand(a);
    if (entry == nullptr) throw UsageError("unknown command \"" + a + "\"\n" + UsageText());
    const size_t arity = entry->Arity();
    // The last argument sits at i + arity and must lie inside the list: a command at 3 with two
    // arguments needs index 5, so at least 6 entries.
    if (i + arity >= args.size())
      throw UsageError(std::string("command ") + entry->name + ": expected " + entry->ArgsText());
    Command c;
    c.name = entry->name;
    for (size_t k = 0; k < arity; ++k) {
      const std::string& arg = args[i + 1 + k];
      uint32_t number;
      GUID guid;
      // The parsed values are thrown away, as this is a check only; the command keeps the text.
      // OBJECT and TEXT arguments pass unchecked.
      if (entry->args[k].kind == ArgKind::Number && !ParseNumber(arg, &number))
        throw UsageError("command " + c.name + ": \"" + arg + "\" is not a number; expected " +
                         entry->ArgsText());
      if (entry->args[k].kind == ArgKind::Guid && !ParseGuid(arg, &guid))
        throw UsageError("command " + c.name + ": \"" + arg + "\" is not a GUID {...}; expected " +
                         entry->ArgsText());
      c.args.push_back(arg);
      o.passOn.push_back(arg);
    }
    o.commands.push_back(std::move(c));
    // Skips the arguments as well, so a NAME that begins with "--" is not taken for an option.
    i += 1 + arity;
  }
  if (o.scenarioFile.empty()) throw UsageError("no scenario given\n" + UsageText());
  return o;
}

std::string HresultText(HRESULT hr) {
  struct Name {
    uint32_t value;
    const char* name;
  };
  static const Name kNames[] = {
      {0x00000000, "S_OK"},         {0x00000001, "S_FALSE"},       {0x80004005, "E_FAIL"},
      {0x80004003, "E_POINTER"},    {0x80004002, "E_NOINTERFACE"}, {0x8007000E, "E_OUTOFMEMORY"},
      {0x80070057, "E_INVALIDARG"}, {0x80004001, "E_NOTIMPL"},     {0x8000FFFF, "E_UNEXPECTED"},
  };
  const uint32_t v = static_cast<uint32_t>(hr);
  // A code missing from the table is still told apart by its sign, and the hex value follows in
  // either case.
  const char* name = hr < 0 ? "failure" : "success";
  for (const Name& n : kNames) {
    if (n.value == v) name = n.name;
  }
  return std::string(name) + " (" + Hex32(v) + ")";
}

// Works in two passes, because an object may refer to one listed after it: first all objects are
// created and their refs noted, then attributes and links are set. Returns the refs with their
// GUIDs; a store that refuses an object or a value ends in a ScenarioError naming the place.
std::map<std::string, GUID> BuildConfiguration(sim::Host& host, const Scenario& scenario,
                                               std::vector<GUID>* created) {
  std::map<std::string, GUID> refs;
  std::vector<GUID> ids;
  for (const ObjectEntry& entry : scenario.configuration.objects) {
    GUID id;
    try {
      id = host.Create(entry.classId, entry.withSubObjects, true);
    } catch (const std::exception& e) {
      throw ScenarioError(scenario.file + ": " + entry.place + ": expected an object the store can create (" +
                          e.what() + ")");
    }
    ids.push_back(id);
    if (!entry.ref.empty()) {
      refs[entry.ref] = id;
      host.SetLabel(id, entry.ref);
    }
  }
  for (size_t i = 0; i < ids.size(); ++i) {
    const ObjectEntry& entry = scenario.configuration.objects[i];
    for (const AttributeSetting& a : entry.attributes) {
      sim::Value v = a.value;
      const sim::AttrType t = sim::AttrTypeOf(a.attribute);
      // An empty target stands for no reference and becomes the zero GUID.
      if (t == sim::AttrType::Reference) v = a.targets[0].empty() ? GUID{} : refs.at(a.targets[0]);
      if (t == sim::AttrType::ReferenceArray) {
        std::vector<GUID> list;
        for (const std::string& r : a.targets) list.push_back(refs.at(r));
        v = list;
      }
      try {
        host.Set(ids[i], a.attribute, v);
      } catch (const std::exception& e) {
        throw ScenarioError(scenario.file + ": " + a.place + ": expected a value the store accepts (" +
                            e.what() + ")");
      }
    }
    for (const std::string& child : entry.children) {
      const GUID c = refs.at(child);
      // The link is written on both sides. Each list is read, extended and written back, so
      // children add up in the order given and links already present are kept.
      std::vector<GUID> kids = host.References(ids[i], vestoq::AttrChildren);
      kids.push_back(c);
      host.Set(ids[i], vestoq::AttrChildren, kids);
      std::vector<GUID> parents = host.References(c, vestoq::AttrParents);
      parents.push_back(ids[i]);
      host.Set(c, vestoq::AttrParents, parents);
    }
  }
  // The ids are in the order of the scenario's objects, which lets Run match ids[i] with
  // objects[i].
  if (created != nullptr) *created = ids;
  return refs;
}

int Run(const Plugin& plugin, const Scenario& scenario, const Options& options) {
  sim::Host host(sim::PluginSchema());
  std::vector<GUID> ids;
  // Building the configuration, as an argument here, also fills ids, so the loop below has them.
  // It notes the attributes the scenario set as written.
  HostSession session(host, BuildConfiguration(host, scenario, &ids), scenario.configuration.dataVersion);
  for (size_t i = 0; i < ids.size(); ++i) {
    for (const AttributeSetting& a : scenario.configuration.objects[i].attributes)
      session.NoteWritten(ids[i], a.attribute);
  }

  // Command lines go beside the result: with --json, standard output holds the document alone.
  auto say = [&](const std::string& text) { options.json ? WriteErr(text) : WriteOut(text); };

  IquvResourceExpert* resource = nullptr;
  IquvObjectHandler* handler = nullptr;
  IquvObjectExpert* objectExpert = nullptr;
  const HRESULT hrResource =
      plugin.createResourceExpert(vestoq::CLSID_ResourceExpert, reinterpret_cast<void**>(&resource));
  const HRESULT hrObject =
      plugin.createObjectExpert(vestoq::CLSID_ObjectExpert, reinterpret_cast<void**>(&objectExpert));
  // Both experts are requested before either result is checked, so one may exist without the other
  // and must be released here.
  if (hrResource < 0 || resource == nullptr || hrObject < 0 || objectExpert == nullptr) {
    WriteErr("vestoq-host: the experts cannot be created: quvCreateResourceExpert " +
             HresultText(hrResource) + ", quvCreateObjectExpert " + HresultText(hrObject) + "\n");
    if (resource != nullptr) resource->Release();
    if (objectExpert != nullptr) objectExpert->Release();
    return 1;
  }
  const HRESULT hrHandler =
      resource->QueryInterface(IID_IquvObjectHandler, reinterpret_cast<void**>(&handler));
  // Doing without a handler is allowed. It stops only the commands whose table entry needs one,
  // and they report hrHandler as the reason.
  const bool hasHandler = hrHandler >= 0 && handler != nullptr;

  IquvConfiguration* config = host.Configuration();
  size_t failed = 0, run = 0;
  const auto started = std::chrono::steady_clock::now();
  session.BeginCommands();

  // Prints and counts one command. The value of from is the length of the host's log before the
  // command, so the trace shows just what was added since, without the tool's own calls.
  auto report = [&](const std::string& text, const Answer& a, size_t from) {
    ++run;
    if (!a.notRun.empty()) {
      say(text + ": not run: " + a.notRun + "\n");
      ++failed;
      return;
    }
    say(text + ": " + a.text + "\n" + a.lines);
    if (options.trace) {
      for (size_t i = from; i < host.Log().size(); ++i) {
        if (!session.IsOwn(i)) say("  " + host.Log()[i].ToString() + "\n");
      }
    }
    if (a.failed) ++failed;
  };

  // Reported like a command: it adds one to the commands in the summary, and if it fails,
  // --stop-on-error skips all that follow.
  if (!options.noInitialize) {
    const size_t from = host.Log().size();
    report("initialize", ByHresult(resource->Initialize(config, 0)), from);
  }

  for (const Command& c : options.commands) {
    if (options.stopOnError && failed != 0) break;
    // ParseArguments took the name from the same table, so the lookup finds it.
    const CommandEntry& entry = *FindCommand(c.name);
    Context x{plugin, session, config, resource, objectExpert, hasHandler ? handler : nullptr, GUID{}};
    const size_t from = host.Log().size();
    Answer a;
    std::string why;
    // Objects are resolved now and not in advance, so a command can name one that an earlier
    // command created. The first object not found ends the search; after that the handler is
    // checked, and only then does the command run.
    for (size_t i = 0; i < entry.Arity() && a.notRun.empty(); ++i) {
      if (entry.args[i].kind == ArgKind::Object && !session.Resolve(c.args[i], &x.object, &why))
        a = NotRun(why);
    }
    if (a.notRun.empty() && entry.needsHandler && x.handler == nullptr)
      a = NotRun("the resource expert answers no object handler: " + HresultText(hrHandler));
    if (a.notRun.empty()) a = entry.run(x, c);
    report(c.Text(), a, from);
  }
  // The time covers initialization and the commands, including their reports, but not building the
  // configuration or printing it.
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

  if (handler != nullptr) handler->Release();
  objectExpert->Release();
  resource->Release();

  const RunCounts counts = session.Counts();
  if (options.json) {
    WriteOut(ConfigurationJson(session));
  } else {
    say("\ndata version " + std::to_string(session.dataVersion()) + ", " +
        std::to_string(host.Objects().size()) + " objects\n");
    WriteOut(ConfigurationTree(session));
  }
  // Goes to standard error, so the running time, which differs between runs, stays out of the
  // printed configuration.
  char summary[256];
  std::snprintf(summary, sizeof summary,
                "vestoq-host: %zu commands, %zu failed; objects: %zu created, %zu changed, %zu removed; "
                "%zu host calls; %.3f s\n",
                run, failed, counts.created, counts.changed, counts.removed, counts.hostCalls, seconds);
  WriteErr(summary);
  // Status 1 also covers commands that could not be run, since report counts them as failed.
  return failed != 0 ? 1 : 0;
}

}  // namespace host_tool
