// The host tool's scenario reader on arbitrary text. A scenario it cannot
// read is refused with a ScenarioError; anything else thrown, a crash or a
// sanitizer report is a finding.
#include <cstddef>
#include <cstdint>
#include <string>

#include "sim/host/plugin_schema.h"
#include "tools/scenario.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const sim::Schema schema = sim::PluginSchema();
  const std::string text(reinterpret_cast<const char*>(data), size);
  try {
    host_tool::ParseScenario("fuzz.json", text, schema);
  } catch (const host_tool::ScenarioError&) {
  }
  return 0;
}
