#include "discovery/device_table.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "platform/system.h"

namespace vestoq {

const GUID MotionDeviceInterfaceClass = {
    0x367008C3, 0xDF39, 0x11D2, {0x84, 0xB4, 0x00, 0x60, 0x97, 0x05, 0x4B, 0xB9}};

namespace {

// Registry keys of the board driver under HKEY_LOCAL_MACHINE. Only read, so
// each is opened for reading: users who are not administrators can read them.
constexpr const char* Win95NodeKeyOlder = "System\\CurrentControlSet\\Services\\Class\\Zendrat";
constexpr const char* Win95NodeKeyNewer = "System\\CurrentControlSet\\Services\\Class\\Zendrat\\PlugInClass";
constexpr const char* Win95MappingKey = "System\\CurrentControlSet\\Services\\Class\\Zendrat\\UserMappings";
constexpr const char* SetupLinkKeyOlder = "SYSTEM\\CurrentControlSet\\Services\\Zendrat\\Parameters";
constexpr const char* SetupLinkKeyNewer = "SYSTEM\\CurrentControlSet\\Services\\Zendrat\\PlugInClass";
constexpr const char* SetupMappingKey = "System\\CurrentControlSet\\Services\\Zendrat\\UserMappings";

// Text values are read into a buffer one byte longer than offered, so that
// what was read can always be terminated.
constexpr DWORD TextValueCapacity = 255;
struct TextValue {
  char text[TextValueCapacity + 1];
};

// Characters in front of the part of a link or device path that identifies the device.
constexpr size_t Win98LinkPrefix = 12;
constexpr size_t LinkPrefix = 4;
constexpr size_t DevicePathPrefix = 4;

// Every device of the class that registered an interface, present or not.
constexpr DWORD InterfaceDevicesFlags = DIGCF_DEVICEINTERFACE;

// The size fields Windows expects of a 32-bit caller.
static_assert(sizeof(SP_DEVICE_INTERFACE_DATA) == 28, "SP_DEVICE_INTERFACE_DATA has its 32-bit size");
static_assert(sizeof(SP_DEVINFO_DATA) == 28, "SP_DEVINFO_DATA has its 32-bit size");
static_assert(sizeof(OSVERSIONINFOA) == 148, "OSVERSIONINFOA has its Windows size");

// A key of HKEY_LOCAL_MACHINE opened for reading, closed when it goes.
class ReadKey {
 public:
  ReadKey() = default;
  ReadKey(const ReadKey&) = delete;
  ReadKey& operator=(const ReadKey&) = delete;
  ~ReadKey() {
    if (opened_) plat::RegCloseKey(key_);
  }

  bool Open(const char* path) {
    HKEY key = nullptr;
    if (plat::RegOpenKeyExA(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    key_ = key;
    opened_ = true;
    return true;
  }

  // Reads a text value: it ends at its first NUL or where the read ended.
  // False, with an empty text, when the value cannot be read or is longer
  // than the buffer offers.
  bool ReadText(const char* name, TextValue* value) const {
    std::memset(value->text, 0, sizeof value->text);
    DWORD type = 0;
    DWORD length = TextValueCapacity;
    const LONG status =
        plat::RegQueryValueExA(key_, name, nullptr, &type, reinterpret_cast<BYTE*>(value->text), &length);
    if (status != ERROR_SUCCESS) {
      value->text[0] = '\0';
      return false;
    }
    value->text[length < TextValueCapacity ? length : TextValueCapacity] = '\0';
    return true;
  }

  // Reads a number of at most 4 bytes, little-endian as Windows stores it;
  // a shorter value fills only the low bytes. 0 when it cannot be read or is
  // longer than 4 bytes.
  uint32_t ReadNumber(const char* name) const {
    BYTE bytes[4] = {0, 0, 0, 0};
    DWORD type = 0;
    DWORD length = sizeof bytes;
    if (plat::RegQueryValueExA(key_, name, nullptr, &type, bytes, &length) != ERROR_SUCCESS) return 0;
    if (length > sizeof bytes) return 0;
    uint32_t number = 0;
    for (DWORD i = 0; i < length; ++i) number |= static_cast<uint32_t>(bytes[i]) << (8 * i);
    return number;
  }

 private:
  HKEY key_ = nullptr;
  bool opened_ = false;
};

struct ValueName {
  char text[32];
};

ValueName FormatValueName(const char* format, uint32_t n) {
  ValueName name;
  std::snprintf(name.text, sizeof name.text, format, static_cast<int>(n));
  return name;
}

uint32_t ReadMapping(const ReadKey& key, uint32_t n) {
  return key.ReadNumber(FormatValueName("BoardID%dMapping", n).text);
}

// The entry of a working array that belongs to slot s through its mapping, or
// 0 when the mapping names no value.
uint32_t Mapped(const uint32_t (&values)[BoardDeviceTableSize], uint32_t mapping) {
  return mapping >= 1 && mapping <= BoardSlotCount ? values[mapping] : 0;
}

void ClearTable(uint32_t table[BoardDeviceTableSize]) {
  for (uint32_t s = 1; s <= BoardSlotCount; ++s) table[s] = 0;
}

// Drops the first `count` characters of a terminated text in place; a text
// of no more than `count` characters becomes empty.
void DropPrefix(char* text, size_t count) {
  const size_t length = std::strlen(text);
  if (length <= count) {
    text[0] = '\0';
    return;
  }
  std::memmove(text, text + count, length - count + 1);
}

// --- The device-setup library ------------------------------------------------

template <typename Function>
Function AsFunction(FARPROC address) {
  // Through the generic function type, which every function pointer converts to.
  return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(address));
}

struct SetupApi {
  plat::SetupDiDestroyDeviceInfoListFn destroyDeviceInfoList = nullptr;
  plat::SetupDiGetDeviceInterfaceDetailAFn getDeviceInterfaceDetail = nullptr;
  plat::SetupDiEnumDeviceInterfacesFn enumDeviceInterfaces = nullptr;
  plat::SetupDiGetClassDevsAFn getClassDevs = nullptr;
  plat::SetupDiRemoveDeviceFn removeDevice = nullptr;
  plat::SetupDiEnumDeviceInfoFn enumDeviceInfo = nullptr;
};

struct RequiredFunction {
  const char* name;
  const char* text;
  const char* caption;
};

// In the order they are looked up; the first one missing is reported.
constexpr RequiredFunction RequiredFunctions[] = {
    {"SetupDiDestroyDeviceInfoList", "SetupDiDestroyDeviceInfoList could not be loaded.",
     "Warning: SetupDiDestroyDeviceInfoList not loaded"},
    {"SetupDiGetDeviceInterfaceDetailA", "SetupDiGetDeviceInterfaceDetailA could not be loaded.",
     "Warning: SetupDiGetDeviceInterfaceDetailA not loaded"},
    {"SetupDiEnumDeviceInterfaces", "SetupDiEnumDeviceInterfaces could not be loaded.",
     "Warning: SetupDiEnumDeviceInterfaces not loaded"},
    {"SetupDiGetClassDevsA", "SetupDiGetClassDevs could not be loaded.",
     "Warning: SetupDiGetClassDevs not loaded"},
    {"SetupDiRemoveDevice", "SetupDiRemoveDevice could not be loaded.",
     "Warning: SetupDiRemoveDevice not loaded"},
    {"SetupDiEnumDeviceInfo", "SetupDiEnumDeviceInfo could not be loaded.",
     "Warning: SetupDiEnumDeviceInfo not loaded"},
};

constexpr const char* SetupApiFileName = "SetupAPI.dll";

// Loads a library from the system directory by its full path, so that no
// file of the same name in the current or the application directory is run.
HMODULE LoadSystemLibrary(const char* fileName) {
  char path[MAX_PATH + 1];
  const UINT length = plat::GetSystemDirectoryA(path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return nullptr;
  size_t end = length;
  if (path[end - 1] != '\\') path[end++] = '\\';
  const size_t nameLength = std::strlen(fileName);
  if (end + nameLength >= sizeof path) return nullptr;
  std::memcpy(path + end, fileName, nameLength + 1);
  return plat::LoadLibraryA(path);
}

// Finds the six functions; at the first missing one shows its message box and
// gives false.
bool BindSetupApi(HMODULE module, SetupApi* api) {
  FARPROC found[sizeof RequiredFunctions / sizeof RequiredFunctions[0]];
  size_t i = 0;
  for (const RequiredFunction& function : RequiredFunctions) {
    found[i] = plat::GetProcAddress(module, function.name);
    if (found[i] == nullptr) {
      plat::MessageBoxA(nullptr, function.text, function.caption, MB_OK);
      return false;
    }
    ++i;
  }
  api->destroyDeviceInfoList = AsFunction<plat::SetupDiDestroyDeviceInfoListFn>(found[0]);
  api->getDeviceInterfaceDetail = AsFunction<plat::SetupDiGetDeviceInterfaceDetailAFn>(found[1]);
  api->enumDeviceInterfaces = AsFunction<plat::SetupDiEnumDeviceInterfacesFn>(found[2]);
  api->getClassDevs = AsFunction<plat::SetupDiGetClassDevsAFn>(found[3]);
  api->removeDevice = AsFunction<plat::SetupDiRemoveDeviceFn>(found[4]);
  api->enumDeviceInfo = AsFunction<plat::SetupDiEnumDeviceInfoFn>(found[5]);
  return true;
}

class LoadedLibrary {
 public:
  explicit LoadedLibrary(HMODULE module) : module_(module) {}
  LoadedLibrary(const LoadedLibrary&) = delete;
  LoadedLibrary& operator=(const LoadedLibrary&) = delete;
  ~LoadedLibrary() {
    if (module_ != nullptr) plat::FreeLibrary(module_);
  }
  HMODULE get() const { return module_; }

 private:
  HMODULE module_;
};

// The size field of the detail record: its fixed part and one path character,
// also the least a detail buffer can be.
constexpr DWORD DetailSizeField = 5;
constexpr size_t DetailPathOffset = offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_A, DevicePath);
static_assert(DetailPathOffset + 1 == DetailSizeField, "the path follows the 32-bit size field");

// Walks the interfaces of the motion device class; the lowest-numbered link
// that names an interface's path gets the device instance of that interface.
// The device comes with the interface's own detail: an interface's index says
// nothing about its device's index, since a device may have several
// interfaces. The walk ends at the first interface that cannot be enumerated
// or whose detail cannot be read.
void FindLinkedDevices(const SetupApi& api, const TextValue (&link)[BoardDeviceTableSize],
                       uint32_t (&device)[BoardDeviceTableSize]) {
  const HDEVINFO set = api.getClassDevs(&MotionDeviceInterfaceClass, nullptr, nullptr, InterfaceDevicesFlags);
  if (set == INVALID_HANDLE_VALUE) return;

  for (DWORD i = 0;; ++i) {
    SP_DEVICE_INTERFACE_DATA interfaceData;
    std::memset(&interfaceData, 0, sizeof interfaceData);
    interfaceData.cbSize = sizeof interfaceData;
    if (!api.enumDeviceInterfaces(set, nullptr, &MotionDeviceInterfaceClass, i, &interfaceData)) break;

    // Expected to fail: it only gives the size of the detail.
    DWORD required = 0;
    api.getDeviceInterfaceDetail(set, &interfaceData, nullptr, 0, &required, nullptr);
    if (required < DetailSizeField) break;

    std::unique_ptr<BYTE[]> buffer(new (std::nothrow) BYTE[required]);
    if (!buffer) break;
    auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_A*>(buffer.get());
    detail->cbSize = DetailSizeField;
    detail->DevicePath[0] = '\0';
    SP_DEVINFO_DATA deviceData;
    std::memset(&deviceData, 0, sizeof deviceData);
    deviceData.cbSize = sizeof deviceData;
    if (!api.getDeviceInterfaceDetail(set, &interfaceData, detail, required, nullptr, &deviceData)) break;

    // The path ends at its NUL or at the end of the buffer, whichever comes first.
    const char* path = reinterpret_cast<const char*>(buffer.get()) + DetailPathOffset;
    const size_t room = required - DetailPathOffset;
    const void* nul = std::memchr(path, '\0', room);
    const size_t pathLength = nul ? static_cast<const char*>(nul) - path : room;
    if (pathLength <= DevicePathPrefix) continue;  // an empty path names no device
    TextValue key;
    const size_t keyLength = pathLength - DevicePathPrefix;
    if (keyLength > TextValueCapacity) continue;  // longer than any link that was read
    std::memcpy(key.text, path + DevicePathPrefix, keyLength);
    key.text[keyLength] = '\0';

    for (uint32_t n = 1; n <= BoardSlotCount; ++n) {
      if (link[n].text[0] == '\0') continue;  // an empty link names no device
      if (plat::_stricmp(key.text, link[n].text) == 0) {
        device[n] = deviceData.DevInst;
        break;
      }
    }
  }
  api.destroyDeviceInfoList(set);
}

}  // namespace

uint32_t GetOsVersionCode() {
  OSVERSIONINFOA info;
  std::memset(&info, 0, sizeof info);
  info.dwOSVersionInfoSize = sizeof info;
  if (!plat::GetVersionExA(&info)) return OsVersionCode::OsUnknown;
  if (info.dwPlatformId == VER_PLATFORM_WIN32_NT) {
    return info.dwMajorVersion == 5 ? OsVersionCode::OsNt5 : OsVersionCode::OsNtOther;
  }
  if (info.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS) {
    if (info.dwMinorVersion == 0) return OsVersionCode::OsWin95;
    if (info.dwMinorVersion == 10) return OsVersionCode::OsWin98;
  }
  return OsVersionCode::OsUnknown;
}

void ReadBoardDeviceTable(uint32_t table[BoardDeviceTableSize], BOOL olderDriver) {
  ClearTable(table);

  const uint32_t os = GetOsVersionCode();
  if (os == OsVersionCode::OsWin98 || os == OsVersionCode::OsNt5) {
    ReadBoardDeviceTableSetupApi(table, olderDriver);
    return;
  }
  if (os != OsVersionCode::OsWin95) return;

  ReadKey nodeKey;
  ReadKey mappingKey;
  if (olderDriver) {
    if (!nodeKey.Open(Win95NodeKeyOlder)) return;
  } else {
    if (!nodeKey.Open(Win95NodeKeyNewer) || !mappingKey.Open(Win95MappingKey)) return;
  }

  uint32_t node[BoardDeviceTableSize] = {};
  uint32_t mapping[BoardDeviceTableSize] = {};
  for (uint32_t n = 1; n <= BoardSlotCount; ++n) {
    TextValue text;
    if (nodeKey.ReadText(FormatValueName("Node%d", n).text, &text)) {
      node[n] = static_cast<uint32_t>(plat::strtoul(text.text, nullptr, 16));
    }
    if (!olderDriver) mapping[n] = ReadMapping(mappingKey, n);
  }

  for (uint32_t s = 1; s <= BoardSlotCount; ++s) table[s] = olderDriver ? node[s] : Mapped(node, mapping[s]);
}

void ReadBoardDeviceTableSetupApi(uint32_t table[BoardDeviceTableSize], BOOL olderDriver) {
  // Cleared first, so that no failure below leaves the caller's old entries.
  ClearTable(table);

  LoadedLibrary library(LoadSystemLibrary(SetupApiFileName));
  if (library.get() == nullptr) {
    plat::MessageBoxA(nullptr, "SetupAPI.dll could not be loaded.  Make sure it is in the system32 directory",
                      "Warning: SetupAPI.dll not loaded", MB_OK);
    return;
  }
  SetupApi api;
  if (!BindSetupApi(library.get(), &api)) return;

  ReadKey linkKey;
  ReadKey mappingKey;
  if (olderDriver) {
    if (!linkKey.Open(SetupLinkKeyOlder)) return;
  } else {
    if (!linkKey.Open(SetupLinkKeyNewer) || !mappingKey.Open(SetupMappingKey)) return;
  }

  const size_t linkPrefix = GetOsVersionCode() == OsVersionCode::OsWin98 ? Win98LinkPrefix : LinkPrefix;
  TextValue link[BoardDeviceTableSize];
  uint32_t mapping[BoardDeviceTableSize] = {};
  link[0].text[0] = '\0';
  for (uint32_t n = 1; n <= BoardSlotCount; ++n) {
    if (linkKey.ReadText(FormatValueName("SymbolicLink%d", n).text, &link[n]))
      DropPrefix(link[n].text, linkPrefix);
    if (!olderDriver) mapping[n] = ReadMapping(mappingKey, n);
  }

  uint32_t device[BoardDeviceTableSize] = {};
  FindLinkedDevices(api, link, device);

  for (uint32_t s = 1; s <= BoardSlotCount; ++s)
    table[s] = olderDriver ? device[s] : Mapped(device, mapping[s]);
}

}  // namespace vestoq
