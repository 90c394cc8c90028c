// MakeNameUnique with arbitrary existing names: up to six motion objects of
// one class bear names made of letters, spaces, digits and any other 16-bit
// unit, and one more object gets a name of the same kind. The object's new
// name is borne by no other object of its class, the others keep theirs, and
// nothing leaks.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "sim/host/host.h"
#include "sim/host/plugin_schema.h"
#include "sim/system/system.h"
#include "store/object_links.h"
#include "store/schema_ids.h"

namespace {

using namespace vestoq;

// Names lean towards what the suffix rule looks at: digits, spaces, the end.
std::u16string Name(FuzzedDataProvider& in) {
  static const char16_t kUnits[] = u"Ax 0123456789 9";
  std::u16string name;
  const size_t length = in.ConsumeIntegralInRange<size_t>(0, 24);
  for (size_t i = 0; i < length && in.remaining_bytes() > 0; ++i) {
    char16_t unit = in.ConsumeBool() ? kUnits[in.ConsumeIntegralInRange<size_t>(0, 14)]
                                     : static_cast<char16_t>(in.ConsumeIntegral<uint16_t>());
    if (unit == 0) unit = u'?';  // the store's texts end at their first NUL
    name += unit;
  }
  return name;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  static const sim::Schema schema = sim::PluginSchema();  // made once: it is the slow part
  sim::Reset();
  {
    sim::Host host(schema);
    const GUID& cls = *MotionClassTable[in.ConsumeIntegralInRange<size_t>(0, 7)];
    std::vector<GUID> others;
    std::vector<std::u16string> names;
    const size_t count = in.ConsumeIntegralInRange<size_t>(0, 6);
    for (size_t i = 0; i < count; ++i) {
      names.push_back(Name(in));
      others.push_back(host.Create(cls, false));
      host.Set(others.back(), AttrName, names.back());
    }
    // An object of another motion class may bear the same name: it does not count.
    if (in.ConsumeBool() && !names.empty()) {
      const GUID stranger =
          host.Create(cls == MotionClass_178A75BF ? MotionClass_DC0987F5 : MotionClass_178A75BF, false);
      host.Set(stranger, AttrName, names.front());
    }
    const GUID object = host.Create(cls, false);
    host.Set(object, AttrName, in.ConsumeBool() && !names.empty() ? names.back() : Name(in));

    fuzz::Expect(MakeNameUnique(host.Object(object)) == TRUE, "MakeNameUnique failed without a host failure");
    const std::u16string given = host.String(object, AttrName);
    for (size_t i = 0; i < others.size(); ++i) {
      fuzz::Expect(host.String(others[i], AttrName) == names[i], "another object's name changed");
      fuzz::Expect(given != names[i], "the name given is taken");
    }
    fuzz::Expect(host.Report().empty(), "store: " + host.Report());
    fuzz::Expect(sim::LeakReport().empty(), "system: " + sim::LeakReport());
    sim::Reset();
  }
  return 0;
}
