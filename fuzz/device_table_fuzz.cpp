// The board device table from arbitrary registry values and device paths:
// the driver's "Node%d", "SymbolicLink%d" and "BoardID%dMapping" values of any
// type and bytes, device interfaces with any path, element and reported size,
// keys that cannot be opened, any Windows version, either driver layout.
// Nothing crashes, every key and device set is given back, and entry 0 of the
// table is never written.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>
#include <vector>

#include "discovery/device_table.h"
#include "fuzz/fuzz_support.h"
#include "sim/system/system.h"

namespace {

using namespace vestoq;

constexpr const char* kKeys[] = {
    "System\\CurrentControlSet\\Services\\Class\\Zendrat",
    "System\\CurrentControlSet\\Services\\Class\\Zendrat\\PlugInClass",
    "System\\CurrentControlSet\\Services\\Class\\Zendrat\\UserMappings",
    "SYSTEM\\CurrentControlSet\\Services\\Zendrat\\Parameters",
    "SYSTEM\\CurrentControlSet\\Services\\Zendrat\\PlugInClass",
    "System\\CurrentControlSet\\Services\\Zendrat\\UserMappings",
};
constexpr const char* kFormats[] = {"Node%d", "SymbolicLink%d", "BoardID%dMapping"};
constexpr DWORD kTypes[] = {REG_SZ, REG_DWORD, REG_BINARY, 7 /* REG_MULTI_SZ */, 2 /* REG_EXPAND_SZ */};

std::string ValueName(FuzzedDataProvider& in) {
  if (in.ConsumeIntegralInRange<int>(0, 9) == 0) return in.ConsumeRandomLengthString(20);
  std::string format = kFormats[in.ConsumeIntegralInRange<size_t>(0, 2)];
  const int n = in.ConsumeIntegralInRange<int>(-1, 34);
  const size_t at = format.find("%d");
  return format.replace(at, 2, std::to_string(n));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  sim::Reset();
  // Windows 95, 98, NT 5, a later NT, another platform.
  static const DWORD kVersions[][3] = {{1, 4, 0}, {1, 4, 10}, {2, 5, 1}, {2, 6, 0}, {3, 1, 0}};
  const DWORD* version = kVersions[in.ConsumeIntegralInRange<size_t>(0, 4)];
  sim::os::SetVersion(version[0], version[1], version[2]);
  if (in.ConsumeIntegralInRange<int>(0, 15) == 0) sim::os::Faults().FailAlways();
  const BOOL older = in.ConsumeBool() ? TRUE : FALSE;

  std::vector<std::string> texts;  // string values, reused as device paths
  const size_t values = in.ConsumeIntegralInRange<size_t>(0, 16);
  for (size_t i = 0; i < values; ++i) {
    const std::string key = kKeys[in.ConsumeIntegralInRange<size_t>(0, 5)];
    const std::string name = ValueName(in);
    const DWORD type =
        in.ConsumeBool() ? kTypes[in.ConsumeIntegralInRange<size_t>(0, 4)] : in.ConsumeIntegral<DWORD>();
    std::vector<uint8_t> bytes = in.ConsumeBytes<uint8_t>(in.ConsumeIntegralInRange<size_t>(0, 48));
    texts.emplace_back(bytes.begin(), bytes.end());
    sim::registry::SetValue(key, name, type, bytes);
  }
  switch (in.ConsumeIntegralInRange<int>(0, 7)) {
    case 0:
      sim::registry::FailOpen(kKeys[in.ConsumeIntegralInRange<size_t>(0, 5)], 5 /* access denied */);
      break;
    case 1:
      sim::registry::SetGrantedAccess(kKeys[in.ConsumeIntegralInRange<size_t>(0, 5)], KEY_READ);
      break;
    default:
      break;
  }

  const size_t elements = in.ConsumeIntegralInRange<size_t>(0, 5);
  for (size_t i = 0; i < elements; ++i) {
    const uint32_t e = sim::setup::AddElement(in.ConsumeIntegral<DWORD>(), in.ConsumeBool());
    sim::setup::ElementAt(e).failEnum = in.ConsumeIntegralInRange<int>(0, 9) == 0;
  }
  const size_t interfaces = elements == 0 ? 0 : in.ConsumeIntegralInRange<size_t>(0, 5);
  for (size_t i = 0; i < interfaces; ++i) {
    std::string path;
    if (!texts.empty() && in.ConsumeBool()) {
      // A path near a registered link: some characters before it, or a cut of it.
      path = in.ConsumeRandomLengthString(16) + texts[in.ConsumeIntegralInRange<size_t>(0, texts.size() - 1)];
      path.resize(in.ConsumeIntegralInRange<size_t>(0, path.size()));
    } else {
      path = in.ConsumeRandomLengthString(300);
    }
    const size_t nul = path.find('\0');
    if (nul != std::string::npos) path.resize(nul);
    const GUID cls = in.ConsumeIntegralInRange<int>(0, 5) == 0 ? GUID{} : MotionDeviceInterfaceClass;
    const uint32_t at = sim::setup::AddInterface(
        cls, path, in.ConsumeIntegralInRange<uint32_t>(0, static_cast<uint32_t>(elements - 1)));
    sim::setup::Interface& itf = sim::setup::InterfaceAt(at);
    itf.failEnum = in.ConsumeIntegralInRange<int>(0, 9) == 0;
    itf.failDetail = in.ConsumeIntegralInRange<int>(0, 9) == 0;
    // Any reported size up to 64 KiB, the truth's neighbours included. Far
    // larger ones only try the allocator, which the code checks.
    if (in.ConsumeIntegralInRange<int>(0, 3) == 0)
      itf.requiredSize = in.ConsumeIntegralInRange<DWORD>(0, 65536);
  }
  if (in.ConsumeIntegralInRange<int>(0, 15) == 0) sim::setup::ClassDevsFaults().FailAlways();

  uint32_t table[BoardDeviceTableSize];
  for (uint32_t& entry : table) entry = 0xA5A5A5A5u;
  table[0] = 0x5A5A5A5Au;
  ReadBoardDeviceTable(table, older);
  fuzz::Expect(table[0] == 0x5A5A5A5Au, "entry 0 of the table was written");
  fuzz::Expect(sim::LeakReport().empty(), "system: " + sim::LeakReport());
  sim::Reset();
  return 0;
}
