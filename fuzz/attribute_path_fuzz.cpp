// ApplyAttributePath with arbitrary records and texts on a small store: one
// motion object with its settings objects and elements. Any crash, sanitizer
// report, leaked reference or misuse of the store is a finding; the result
// itself is free, since a path that cannot be followed only fails.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "sim/host/host.h"
#include "sim/host/plugin_schema.h"
#include "sim/system/system.h"
#include "store/attribute_path.h"
#include "store/schema_ids.h"

namespace {

using namespace vestoq;

// Ids the tables really use, so that walks get somewhere, beside arbitrary ones.
constexpr uint32_t kAttributes[] = {
    AttrSettingsRef13, AttrSettingsRef14, AttrSettingsRef16, AttrSettingsRef1C, AttrElements,
    AttrElementCount,  AttrName,          AttrChildren,      0x58C00100,        0x5AC00101,
    0x68C00102,        0xB8C00103,        0xE2C00104,        0x20C00105,        0xEEC00106,
};
constexpr uint32_t kKinds[] = {2, 3, 4, 5, 9, 12};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  static const sim::Schema schema = sim::PluginSchema();  // made once: it is the slow part
  sim::Reset();
  {
    sim::Host host(schema);
    const GUID motion = host.Create(*MotionClassTable[in.ConsumeIntegralInRange<size_t>(0, 7)]);
    // Now and then a host call of the walk fails, once or from then on.
    const uint8_t fault = in.ConsumeIntegral<uint8_t>();
    if (fault & 1) {
      sim::Fault f = sim::Fault::Nth(1 + (fault >> 2) % 6);
      if (fault & 2) f.Always();
      host.Inject(f);
    }

    const uint32_t count = in.ConsumeIntegralInRange<uint32_t>(0, 4);
    std::vector<std::string> texts(count);
    std::vector<AttributePathRecord> records(count);
    for (uint32_t i = 0; i < count; ++i) {
      records[i].attributeId = in.ConsumeBool() ? kAttributes[in.ConsumeIntegralInRange<size_t>(0, 14)]
                                                : in.ConsumeIntegral<uint32_t>();
      records[i].kind =
          in.ConsumeBool() ? kKinds[in.ConsumeIntegralInRange<size_t>(0, 5)] : in.ConsumeIntegral<uint32_t>();
      texts[i] = in.ConsumeRandomLengthString(48);
      // An element index from 2^16 up to the largest the walk accepts asks
      // the allocator for up to 32 GB of entries here (on the 32-bit module
      // the size check or the allocator refuses it, both handled): such
      // indices are cut to 65535, and the ends of the range stay as they are.
      if (records[i].kind == AttributeKind::Element) {
        const long long index = std::strtoll(texts[i].c_str(), nullptr, 10);
        if (index > 65535 && index < 4294967295LL) texts[i] = "65535";
      }
      records[i].valueText = texts[i].c_str();
    }
    ApplyAttributePath(host.Object(motion), records.data(), count);
    fuzz::Expect(host.Report().empty(), "store: " + host.Report());
    fuzz::Expect(fuzz::UnpairedLinks(host).empty(), "links: " + fuzz::UnpairedLinks(host));
    fuzz::Expect(sim::LeakReport().empty(), "system: " + sim::LeakReport());
    sim::Reset();  // before the store goes: it may own the thread's error record
  }
  return 0;
}
