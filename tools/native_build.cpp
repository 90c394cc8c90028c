// The native build: the plug-in's exports are linked in, and the scenario's
// machine is simulated in full by the simulated system and the driver stand-in.
#include <cstdio>
#include <string>

#include "entry/exports.h"
#include "platform/system.h"
#include "sim/driver/kinetra_native.h"
#include "sim/host/plugin_schema.h"
#include "sim/system/system.h"
#include "tools/this_build.h"

namespace host_tool {

void WriteOut(const std::string& text) {
  // The length is passed on, so a text with NUL bytes is written whole. The flush keeps this
  // output in step with what goes to stderr.
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}
void WriteErr(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

namespace {

void RealiseMachine(const Scenario& s) {
  // The reset precedes all the settings below, because done later it would drop them.
  sim::Reset();
  const Machine& m = s.machine;
  sim::os::SetVersion(m.os.platform, m.os.major, m.os.minor, m.os.build);
  if (m.hasRudvak) {
    sim::version::SetFileVersion("Rudvak32.dll", m.rudvakVersion[0], m.rudvakVersion[1], m.rudvakVersion[2],
                                 m.rudvakVersion[3]);
  }
  for (const RegistryValue& v : m.registry) sim::registry::SetValue(v.path, v.name, v.type, v.bytes);
  // Elements are added in the order of the list and before the interfaces, since an interface
  // names its element by the index in that list.
  for (const DeviceElement& e : m.deviceElements) sim::setup::AddElement(e.devInst, e.present);
  for (const DeviceInterface& d : m.deviceInterfaces)
    sim::setup::AddInterface(d.classGuid, d.path, d.element);

  // Without a driver nothing is installed, and slots given in the scenario have no effect.
  if (!s.driver.present) return;
  sim::driver::Install();
  sim::driver::State& driver = sim::driver::NativeState();
  driver.refreshResult = s.driver.refreshResult;
  for (const DriverSlot& slot : s.driver.slots) {
    sim::driver::SetInfo(driver, slot.slot, sim::driver::InfoExcluded, 0, slot.excluded);
    sim::driver::SetInfo(driver, slot.slot, sim::driver::InfoStatus, 0, slot.status);
    sim::driver::SetInfo(driver, slot.slot, sim::driver::InfoType, 0, slot.type);
    sim::driver::SetInfo(driver, slot.slot, sim::driver::InfoIdentity, 0, slot.identity);
    sim::driver::SetInfo(driver, slot.slot, sim::driver::InfoChildValue, 0, slot.childValue);
    // A slot whose name is absent or null in the scenario has its name query set to fail, which
    // differs from a slot with an empty name.
    if (slot.name) {
      sim::driver::SetName(driver, slot.slot, slot.name->c_str());
    } else {
      sim::driver::FailName(driver, slot.slot);
    }
    sim::driver::SetVirtual(driver, slot.slot, slot.isVirtual);
  }
}

void FreeRecords(vestoq::ExpertComponentInfo* records, uint32_t count) {
  // The strings go before the array, because the pointers to them lie in it. bindingText is freed
  // only in the record of a resource expert; in a record of another kind it is left alone.
  for (uint32_t i = 0; i < count; ++i) {
    plat::SysFreeString(records[i].displayName);
    if (records[i].kind == vestoq::ComponentKindResourceExpert) plat::SysFreeString(records[i].bindingText);
  }
  plat::CoTaskMemFree(records);
}

}  // namespace

int RunInThisBuild(const Options& options) {
  try {
    // The scenario is read in full before the machine is set up, so a malformed file changes
    // nothing in the simulated system. A ScenarioError that leaves Run is caught below as well and
    // gives the same exit status 2.
    const Scenario scenario = ReadScenario(options.scenarioFile, sim::PluginSchema());
    RealiseMachine(scenario);
    Plugin plugin;
    plugin.createObjectExpert = &quvCreateObjectExpert;
    plugin.createResourceExpert = &quvCreateResourceExpert;
    plugin.resourceComponents = &quvGetResourceExpertsAsComponents;
    plugin.objectComponents = &quvGetObjectExpertsAsComponents;
    plugin.freeRecords = &FreeRecords;
    return Run(plugin, scenario, options);
  } catch (const ScenarioError& e) {
    WriteErr(std::string("vestoq-host: ") + e.what() + "\n");
    return 2;
  }
}

}  // namespace host_tool
