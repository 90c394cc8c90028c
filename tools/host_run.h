// The host tool's run: it plays the host towards the plug-in's four exports
// over the store stand-in, applies the commands in order and prints what the
// configuration became.
#pragma once

#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "entry/component_info.h"
#include "platform/win.h"
#include "sim/host/host.h"
#include "tools/scenario.h"

namespace host_tool {

// A command line the tool cannot use: exit status 2.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct Command {
  std::string name;               // "discover", "upgrade", ...
  std::vector<std::string> args;  // as given
  std::string Text() const;       // "upgrade 0 7"
};

struct Options {
  bool json = false;
  bool trace = false;
  bool noInitialize = false;
  bool stopOnError = false;
  bool staged = false;  // Windows build: this process is the staged run (internal)
  std::string scenarioFile;
  std::vector<Command> commands;
  std::vector<std::string> passOn;  // the arguments again, for a re-launch
};

// Throws UsageError. "--help" gives a UsageError whose text is the usage.
Options ParseArguments(const std::vector<std::string>& args);
std::string UsageText();

// The plug-in as the host reaches it.
struct Plugin {
  HRESULT(WINAPI* createObjectExpert)(CLSID, void**) = nullptr;
  HRESULT(WINAPI* createResourceExpert)(CLSID, void**) = nullptr;
  HRESULT(WINAPI* resourceComponents)(vestoq::ExpertComponentInfo**, uint32_t*) = nullptr;
  HRESULT(WINAPI* objectComponents)(vestoq::ExpertComponentInfo**, uint32_t*) = nullptr;
  // Frees an array of records with its strings, as the host owns them.
  void (*freeRecords)(vestoq::ExpertComponentInfo* records, uint32_t count) = nullptr;
};

// Where the tool's text goes; the builds differ (Windows writes bytes as they are).
void WriteOut(const std::string& text);
void WriteErr(const std::string& text);

// Creates the scenario's objects in the store, committed, and answers the
// store's ids by the scenario's refs (and in `created`, those of all the
// scenario's objects in order). Throws ScenarioError.
std::map<std::string, GUID> BuildConfiguration(sim::Host& host, const Scenario& scenario,
                                               std::vector<GUID>* created = nullptr);

// "S_OK (0x00000000)"
std::string HresultText(HRESULT hr);

// Runs the commands on the configuration of the scenario and prints the
// result. Returns the exit status: 0, or 1 when a command failed.
int Run(const Plugin& plugin, const Scenario& scenario, const Options& options);

}  // namespace host_tool
