// The simulated device-setup library, exported by the module "SetupAPI.dll" of
// the system directory.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "sim/system/state.h"

namespace sim {
namespace {

// Serves the device-setup calls from two in-memory lists, one of elements and one of interfaces,
// that tests fill through sim::setup. The WINAPI functions are reached through the module's export
// table and share one SetupState with those test helpers. A set holds indices into the lists,
// chosen when it is created, so later changes to an element's fields show through sets already
// open. The enumeration calls write a list index plus one into the Reserved field of the caller's
// structure, and the detail and remove calls read it back. Each call, refused or not, goes through
// Record into the log.
struct DeviceSet {
  std::vector<uint32_t> elements;    // indices into the element list
  std::vector<uint32_t> interfaces;  // indices into the interface list
};

// The element and interface lists only grow between resets, which keeps the indices stored in open
// sets valid.
struct SetupState {
  std::vector<setup::Element> elements;
  std::vector<setup::Interface> interfaces;
  std::map<uintptr_t, DeviceSet> sets;
  // Handles step by 0x100 and are not reused before a reset: the first set is 0x20000000, the next
  // 0x20000100. A destroyed handle therefore cannot match a newer set.
  uintptr_t nextSet = 0x20000000;
  uint32_t created = 0;
  uint32_t destroyed = 0;
  std::vector<setup::Call> calls;
  std::vector<DWORD> removed;
  FailPlan classDevsFaults;
  FailPlan destroyFaults;
};

// Built on first use, so it does not depend on the order in which static objects are initialised.
SetupState& State() {
  static SetupState state;
  return state;
}

// A DWORD and one path character, 4 + 1, without padding.
constexpr DWORD DetailFixedSize = 5;  // cbSize of the detail on 32-bit Windows
constexpr DWORD PathOffset = offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_A, DevicePath);

// The pointer leads into a map node, so it survives the adding of other sets but not the erasing
// of this one.
DeviceSet* FindSet(HDEVINFO set) {
  auto it = State().sets.find(reinterpret_cast<uintptr_t>(set));
  return it == State().sets.end() ? nullptr : &it->second;
}

// Takes the call by value, stamps the result and passes it back, so a function can log and return
// in one expression.
BOOL Record(setup::Call call, BOOL result) {
  call.result = result;
  State().calls.push_back(call);
  return result;
}

// Reserved is the index plus one, so element 0 gives 1 and 0 is left to mean "no element". The
// index must be in range, and cbSize is not touched: callers check it first.
void FillElement(PSP_DEVINFO_DATA data, uint32_t element) {
  const setup::Element& e = State().elements[element];
  data->ClassGuid = e.classGuid;
  data->DevInst = e.devInst;
  data->Reserved = element + 1;
}

// The class narrows only the interfaces; elements are taken whatever their class.
HDEVINFO WINAPI GetClassDevs(const GUID* classGuid, PCSTR /*enumerator*/, HWND /*parent*/, DWORD flags) {
  SetupState& s = State();
  setup::Call call{setup::Function::GetClassDevs};
  call.guidNull = classGuid == nullptr;
  if (classGuid != nullptr) call.guid = *classGuid;
  call.flags = flags;
  // The fault plan is asked first, so a call counts there even when its arguments would be refused
  // anyway.
  if (s.classDevsFaults.Next() || (classGuid == nullptr && (flags & DIGCF_ALLCLASSES) == 0)) {
    Record(call, FALSE);
    return INVALID_HANDLE_VALUE;
  }
  DeviceSet set;
  const bool presentOnly = (flags & DIGCF_PRESENT) != 0;
  for (uint32_t i = 0; i < s.elements.size(); ++i) {
    if (!presentOnly || s.elements[i].present) set.elements.push_back(i);
  }
  if ((flags & DIGCF_DEVICEINTERFACE) != 0) {
    for (uint32_t i = 0; i < s.interfaces.size(); ++i) {
      const setup::Interface& f = s.interfaces[i];
      // An interface whose element index is out of range counts as absent: DIGCF_PRESENT leaves it
      // out, and without that flag it is kept.
      const bool present = f.element < s.elements.size() && s.elements[f.element].present;
      if ((classGuid == nullptr || f.classGuid == *classGuid) && (!presentOnly || present)) {
        set.interfaces.push_back(i);
      }
    }
  }
  const uintptr_t handle = s.nextSet;
  s.nextSet += 0x100;
  s.sets[handle] = set;
  ++s.created;
  Record(call, TRUE);
  return reinterpret_cast<HDEVINFO>(handle);
}

BOOL WINAPI EnumDeviceInterfaces(HDEVINFO set, PSP_DEVINFO_DATA deviceInfo, const GUID* interfaceClass,
                                 DWORD memberIndex, PSP_DEVICE_INTERFACE_DATA data) {
  SetupState& s = State();
  setup::Call call{setup::Function::EnumDeviceInterfaces};
  call.guidNull = interfaceClass == nullptr;
  if (interfaceClass != nullptr) call.guid = *interfaceClass;
  call.index = memberIndex;
  call.deviceInfoNull = deviceInfo == nullptr;
  if (data != nullptr) call.cbSize = data->cbSize;
  DeviceSet* d = FindSet(set);
  if (d == nullptr) {
    detail::Misuse("SetupDiEnumDeviceInterfaces on a device information set that does not exist");
    return Record(call, FALSE);
  }
  if (data == nullptr || interfaceClass == nullptr || data->cbSize != sizeof(SP_DEVICE_INTERFACE_DATA)) {
    return Record(call, FALSE);
  }
  // The set's interfaces of the class asked (and of the element given, if any).
  std::vector<uint32_t> matching;
  // memberIndex counts matches, not list positions. With interfaces of classes A, B, A in the set,
  // asking for A at index 1 finds list index 2 and hands out Reserved 3.
  for (uint32_t i : d->interfaces) {
    const setup::Interface& f = s.interfaces[i];
    if (f.classGuid != *interfaceClass) continue;
    if (deviceInfo != nullptr && deviceInfo->Reserved != f.element + 1) continue;
    matching.push_back(i);
  }
  if (memberIndex >= matching.size()) return Record(call, FALSE);
  const uint32_t i = matching[memberIndex];
  const setup::Interface& f = s.interfaces[i];
  // Tested after the range check, so only this index fails and the ones after it still answer.
  if (f.failEnum) return Record(call, FALSE);
  data->InterfaceClassGuid = f.classGuid;
  data->Flags = f.flags;
  data->Reserved = i + 1;
  return Record(call, TRUE);
}

BOOL WINAPI GetDeviceInterfaceDetail(HDEVINFO set, PSP_DEVICE_INTERFACE_DATA data,
                                     PSP_DEVICE_INTERFACE_DETAIL_DATA_A detail, DWORD detailSize,
                                     PDWORD requiredSize, PSP_DEVINFO_DATA deviceInfo) {
  SetupState& s = State();
  setup::Call call{setup::Function::GetDeviceInterfaceDetail};
  call.detailNull = detail == nullptr;
  call.detailSize = detailSize;
  call.requiredSizeNull = requiredSize == nullptr;
  call.deviceInfoNull = deviceInfo == nullptr;
  // Reads the caller's cbSize only when the stated size covers it; otherwise it stays 0 and the
  // check against DetailFixedSize refuses the call.
  if (detail != nullptr && detailSize >= sizeof(DWORD)) std::memcpy(&call.cbSize, detail, sizeof(DWORD));
  if (FindSet(set) == nullptr) {
    detail::Misuse("SetupDiGetDeviceInterfaceDetailA on a device information set that does not exist");
    return Record(call, FALSE);
  }
  if (data == nullptr || data->cbSize != sizeof(SP_DEVICE_INTERFACE_DATA) || data->Reserved == 0 ||
      data->Reserved > s.interfaces.size()) {
    return Record(call, FALSE);
  }
  const setup::Interface& f = s.interfaces[data->Reserved - 1];
  // A path of 10 characters needs 4 + 10 + 1 = 15 bytes. The buffer is judged by this number,
  // while the caller is told `reported`: with requiredSize set to 8, a caller that allocates 8
  // bytes is refused and told 8 again.
  const DWORD needed = PathOffset + static_cast<DWORD>(f.path.size()) + 1;
  const DWORD reported = f.requiredSize != 0 ? f.requiredSize : needed;
  if (detail == nullptr) {
    if (requiredSize != nullptr) *requiredSize = reported;
    return Record(call, FALSE);  // no buffer: the size, with ERROR_INSUFFICIENT_BUFFER
  }
  if (detailSize < DetailFixedSize || call.cbSize != DetailFixedSize) return Record(call, FALSE);
  if (detailSize < needed) {
    if (requiredSize != nullptr) *requiredSize = reported;
    return Record(call, FALSE);
  }
  if (f.failDetail) return Record(call, FALSE);
  std::memcpy(reinterpret_cast<char*>(detail) + PathOffset, f.path.c_str(), f.path.size() + 1);
  if (requiredSize != nullptr) *requiredSize = reported;
  if (deviceInfo != nullptr) {
    // AddInterface accepts any element index, so the range is checked here before FillElement uses
    // it.
    if (deviceInfo->cbSize != sizeof(SP_DEVINFO_DATA) || f.element >= s.elements.size()) {
      return Record(call, FALSE);
    }
    FillElement(deviceInfo, f.element);
  }
  return Record(call, TRUE);
}

BOOL WINAPI EnumDeviceInfo(HDEVINFO set, DWORD memberIndex, PSP_DEVINFO_DATA deviceInfo) {
  SetupState& s = State();
  setup::Call call{setup::Function::EnumDeviceInfo};
  call.index = memberIndex;
  call.deviceInfoNull = deviceInfo == nullptr;
  if (deviceInfo != nullptr) call.cbSize = deviceInfo->cbSize;
  DeviceSet* d = FindSet(set);
  if (d == nullptr) {
    detail::Misuse("SetupDiEnumDeviceInfo on a device information set that does not exist");
    return Record(call, FALSE);
  }
  if (deviceInfo == nullptr || deviceInfo->cbSize != sizeof(SP_DEVINFO_DATA)) return Record(call, FALSE);
  if (memberIndex >= d->elements.size()) return Record(call, FALSE);
  // The index counts within the set. If element 0 is absent and 1 and 2 are present, a
  // DIGCF_PRESENT set holds 1 and 2, and memberIndex 0 gives element 1.
  const uint32_t element = d->elements[memberIndex];
  if (s.elements[element].failEnum) return Record(call, FALSE);
  FillElement(deviceInfo, element);
  return Record(call, TRUE);
}

BOOL WINAPI DestroyDeviceInfoList(HDEVINFO set) {
  SetupState& s = State();
  setup::Call call{setup::Function::DestroyDeviceInfoList};
  auto it = s.sets.find(reinterpret_cast<uintptr_t>(set));
  if (it == s.sets.end()) {
    detail::Misuse("SetupDiDestroyDeviceInfoList on a device information set that does not exist");
    return Record(call, FALSE);
  }
  // A planned failure leaves the set in the map, so ReportSetup counts it unless a later call
  // destroys it. Unknown handles return earlier and do not use up a planned failure.
  if (s.destroyFaults.Next()) return Record(call, FALSE);
  s.sets.erase(it);
  ++s.destroyed;
  return Record(call, TRUE);
}

BOOL WINAPI RemoveDevice(HDEVINFO set, PSP_DEVINFO_DATA deviceInfo) {
  SetupState& s = State();
  setup::Call call{setup::Function::RemoveDevice};
  call.deviceInfoNull = deviceInfo == nullptr;
  if (deviceInfo != nullptr) call.cbSize = deviceInfo->cbSize;
  if (FindSet(set) == nullptr) {
    detail::Misuse("SetupDiRemoveDevice on a device information set that does not exist");
    return Record(call, FALSE);
  }
  if (deviceInfo == nullptr || deviceInfo->cbSize != sizeof(SP_DEVINFO_DATA) || deviceInfo->Reserved == 0 ||
      deviceInfo->Reserved > s.elements.size()) {
    return Record(call, FALSE);
  }
  setup::Element& e = s.elements[deviceInfo->Reserved - 1];
  // Sets already open still list the element; only sets made later with DIGCF_PRESENT omit it.
  // Removing it twice logs its number twice.
  e.present = false;
  s.removed.push_back(e.devInst);
  return Record(call, TRUE);
}

// The checks of the function types: the exports must match what callers cast them to.
constexpr plat::SetupDiGetClassDevsAFn kGetClassDevs = GetClassDevs;
constexpr plat::SetupDiEnumDeviceInterfacesFn kEnumDeviceInterfaces = EnumDeviceInterfaces;
constexpr plat::SetupDiGetDeviceInterfaceDetailAFn kGetDeviceInterfaceDetail = GetDeviceInterfaceDetail;
constexpr plat::SetupDiEnumDeviceInfoFn kEnumDeviceInfo = EnumDeviceInfo;
constexpr plat::SetupDiDestroyDeviceInfoListFn kDestroyDeviceInfoList = DestroyDeviceInfoList;
constexpr plat::SetupDiRemoveDeviceFn kRemoveDevice = RemoveDevice;

}  // namespace

namespace detail {

void ResetSetup() {
  // Drops sets, logs and fault plans together. References from ElementAt or InterfaceAt dangle
  // afterwards, and handle numbers start over.
  State() = SetupState();
  const std::string path = modules::SystemDirectory() + "\\SetupAPI.dll";
  // Add empties the export table of a module already there, so it has to come before the exports.
  modules::Add(path);
  modules::AddExport(path, "SetupDiGetClassDevsA", kGetClassDevs);
  modules::AddExport(path, "SetupDiEnumDeviceInterfaces", kEnumDeviceInterfaces);
  modules::AddExport(path, "SetupDiGetDeviceInterfaceDetailA", kGetDeviceInterfaceDetail);
  modules::AddExport(path, "SetupDiEnumDeviceInfo", kEnumDeviceInfo);
  modules::AddExport(path, "SetupDiDestroyDeviceInfoList", kDestroyDeviceInfoList);
  modules::AddExport(path, "SetupDiRemoveDevice", kRemoveDevice);
}

void ReportSetup(std::vector<std::string>& findings) {
  const SetupState& s = State();
  if (!s.sets.empty()) {
    findings.push_back("device information sets not destroyed: " + std::to_string(s.sets.size()));
  }
}

}  // namespace detail

namespace setup {

uint32_t AddElement(DWORD devInst, bool present) {
  Element e;
  e.devInst = devInst;
  e.present = present;
  State().elements.push_back(e);
  return static_cast<uint32_t>(State().elements.size() - 1);
}

// The element index is stored unchecked, so the element may be added later. Sets already open do
// not gain the new interface.
uint32_t AddInterface(const GUID& classGuid, const std::string& path, uint32_t element) {
  Interface f;
  f.classGuid = classGuid;
  f.path = path;
  f.element = element;
  State().interfaces.push_back(f);
  return static_cast<uint32_t>(State().interfaces.size() - 1);
}

// Throws std::out_of_range for a bad index. The reference holds only until the next AddElement,
// which may move the list.
Element& ElementAt(uint32_t index) { return State().elements.at(index); }
Interface& InterfaceAt(uint32_t index) { return State().interfaces.at(index); }
FailPlan& ClassDevsFaults() { return State().classDevsFaults; }
FailPlan& DestroyFaults() { return State().destroyFaults; }
// This is the live log, not a copy: it grows with later calls, and references to single entries
// may then become invalid.
const std::vector<Call>& Calls() { return State().calls; }
uint32_t SetsCreated() { return State().created; }
uint32_t SetsDestroyed() { return State().destroyed; }
const std::vector<DWORD>& RemovedDevices() { return State().removed; }

}  // namespace setup
}  // namespace sim
