// The board scan from arbitrary driver answers: every answer of the driver
// library (result codes, information values, names of any bytes with or
// without their NUL, the size written back, the virtual flag) comes from the
// input, for two Discovers in a row over the same store, with the older
// driver's version from the input too. Discover answers S_OK or E_FAIL, the
// links are in pairs, no motion object is lost, nothing leaks.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "discovery/board_types.h"
#include "entry/component_info.h"
#include "entry/exports.h"
#include "experts/resource_expert.h"
#include "fuzz/fuzz_support.h"
#include "platform/kinetra32.h"
#include "sim/host/host.h"
#include "sim/host/plugin_schema.h"
#include "sim/system/system.h"
#include "store/schema_ids.h"

namespace {

using namespace vestoq;

FuzzedDataProvider* input = nullptr;

// Mostly success, now and then a failure code.
int32_t Result() {
  if (input->ConsumeIntegralInRange<int>(0, 7) != 0) return 0;
  return input->ConsumeBool() ? 1 : input->ConsumeIntegral<int32_t>();
}

int32_t WINAPI Refresh() { return input->ConsumeIntegral<int32_t>(); }

int32_t WINAPI Info(uint32_t, uint32_t code, uint32_t* value) {
  const int32_t result = Result();
  if (input->ConsumeIntegralInRange<int>(0, 7) == 0) return result;  // writes nothing
  switch (code) {
    case plat::BoardInfoStatus:
    case plat::BoardInfoExcluded:
      *value = input->ConsumeIntegralInRange<int>(0, 3) != 0 ? 0 : input->ConsumeIntegral<uint32_t>();
      break;
    case plat::BoardInfoType:
      *value = input->ConsumeBool() ? input->ConsumeIntegralInRange<uint32_t>(0, 66)
                                    : input->ConsumeIntegral<uint32_t>();
      break;
    default:
      *value = input->ConsumeIntegral<uint32_t>();
      break;
  }
  return result;
}

int32_t WINAPI Name(uint32_t, char* name, uint32_t* size) {
  const int32_t result = Result();
  const uint32_t room = *size;
  const std::string text = input->ConsumeRandomLengthString(room + 8);
  const size_t length = text.size() < room ? text.size() : room;
  std::memcpy(name, text.data(), length);
  if (length < room && input->ConsumeBool()) name[length] = '\0';
  if (input->ConsumeIntegralInRange<int>(0, 3) == 0) *size = input->ConsumeIntegral<uint32_t>();
  return result;
}

int32_t WINAPI IsVirtual(uint32_t) { return input->ConsumeBool() ? 0 : input->ConsumeIntegral<int32_t>(); }

void InstallDriver() {
  const std::string path = sim::modules::SystemDirectory() + "\\Kinetra32.dll";
  sim::modules::Add(path);
  sim::modules::AddExport(path, plat::KntrRefreshResourceListName, &Refresh);
  sim::modules::AddExport(path, plat::KntrGetMotionBoardInfoName, &Info);
  sim::modules::AddExport(path, plat::KntrGetMotionBoardNameName, &Name);
  sim::modules::AddExport(path, plat::KntrIsBoardVirtualName, &IsVirtual);
}

std::vector<GUID> MotionObjects(const sim::Host& host) {
  std::vector<GUID> found;
  for (const GUID* motionClass : MotionClassTable) {
    for (const GUID& id : host.Objects(*motionClass)) found.push_back(id);
  }
  return found;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  input = &in;
  sim::Reset();
  InstallDriver();
  const uint16_t major = in.ConsumeIntegralInRange<uint16_t>(3, 6);
  if (major > 3) sim::version::SetFileVersion("Rudvak32.dll", major, 0, 0, 0);  // 3: no version block
  // Made once: they are the slow part. Board classes without, with a one-part
  // and with a two-part optional sub-object.
  static const sim::Schema schemas[] = {sim::PluginSchema({true, sim::OptionalSubObject::None}),
                                        sim::PluginSchema({true, sim::OptionalSubObject::OnePart}),
                                        sim::PluginSchema({true, sim::OptionalSubObject::TwoParts})};
  {
    sim::Host host(schemas[in.ConsumeIntegralInRange<size_t>(0, 2)]);
    void* out = nullptr;
    fuzz::Expect(quvCreateResourceExpert(CLSID_ResourceExpert, &out) == S_OK, "factory");
    IquvResourceExpert* expert = static_cast<IquvResourceExpert*>(out);
    for (int scan = 0; scan < 2; ++scan) {
      const std::vector<GUID> before = MotionObjects(host);
      const HRESULT hr = expert->Discover(host.Configuration(), 0);
      fuzz::Expect(hr == S_OK || hr == E_FAIL, "Discover answered " + std::to_string(hr));
      fuzz::Expect(fuzz::UnpairedLinks(host).empty(), "links: " + fuzz::UnpairedLinks(host));
      for (const GUID& motion : before) fuzz::Expect(host.Exists(motion), "a motion object was lost");
      for (const GUID& board : host.Objects(BoardBaseClass, true)) {
        const uint32_t slot = host.U32(board, AttrBoardSlot);
        fuzz::Expect(slot >= 1 && slot <= 32, "a board object outside the slots");
      }
    }
    fuzz::Expect(expert->Release() == 0, "expert still referenced");
    fuzz::Expect(host.Report().empty(), "store: " + host.Report());
    fuzz::Expect(sim::LeakReport().empty(), "system: " + sim::LeakReport());
    sim::Reset();
  }
  input = nullptr;
  return 0;
}
