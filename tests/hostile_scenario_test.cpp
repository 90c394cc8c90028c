// The host tool's scenario reader on hostile text: whatever the text, a
// scenario that cannot be read is refused with a ScenarioError; nothing else
// is thrown (the tool would end without a word). Cases found by the fuzz
// target fuzz/scenario_fuzz.cpp.
#include <gtest/gtest.h>

#include <exception>
#include <string>

#include "sim/host/plugin_schema.h"
#include "tools/scenario.h"

namespace {

TEST(HostileScenario, UnreadableTextIsRefusedWithAScenarioError) {
  const sim::Schema schema = sim::PluginSchema();
  const char* const texts[] = {
      "884444444E4444422222",  // a number beyond double: out of range, not a parse error
      "{\"driver\": {\"slots\": [{\"slot\": 1E400}]}}",              // the same, deep inside
      "{\"configuration\": {\"dataVersion\": -1E999}}",              // and negative
      "{\"machine\": {\"os\": {\"major\": 18446744073709551616}}}",  // an integer past 64 bits
      "{\"driver\": ",                                               // cut short
      "",
  };
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    try {
      host_tool::ParseScenario("hostile.json", text, schema);
      ADD_FAILURE() << "read without complaint";
    } catch (const host_tool::ScenarioError& e) {
      EXPECT_EQ(std::string(e.what()).rfind("hostile.json: ", 0), 0u) << e.what();
    } catch (const std::exception& e) {
      ADD_FAILURE() << "thrown past the reader: " << e.what();
    }
  }
}

}  // namespace
