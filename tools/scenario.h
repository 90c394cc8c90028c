// A scenario of the host tool: the machine the plug-in runs on, the driver's
// boards and the configuration it is handed, read from a JSON file.
//
// Reading checks everything before anything is applied: a scenario that
// cannot be realised in full is refused as a whole, with a ScenarioError that
// names the file, the place in it and what was expected there.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/win.h"
#include "sim/host/schema.h"

namespace host_tool {

// "file: place: expected ..." (place is a line and column for syntax errors,
// a path such as driver.slots[2].type for everything else).
class ScenarioError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct OsVersion {
  uint32_t platform = 2;  // 1: Windows 95 family, 2: NT family
  uint32_t major = 5;
  uint32_t minor = 1;
  uint32_t build = 2600;
};

struct RegistryValue {
  std::string path;  // under HKEY_LOCAL_MACHINE, with backslashes
  std::string name;
  DWORD type = 0;              // REG_SZ, REG_DWORD or REG_BINARY
  std::vector<uint8_t> bytes;  // as stored (a REG_SZ ends in its NUL)
};

struct DeviceElement {
  uint32_t devInst = 0;
  bool present = true;
};

struct DeviceInterface {
  GUID classGuid{};
  std::string path;
  uint32_t element = 0;  // index into the device elements
};

struct Machine {
  OsVersion os;
  bool hasRudvak = false;
  uint16_t rudvakVersion[4] = {};
  std::vector<RegistryValue> registry;
  std::vector<DeviceElement> deviceElements;
  std::vector<DeviceInterface> deviceInterfaces;
};

// One board slot as the driver answers for it.
struct DriverSlot {
  uint32_t slot = 0;
  uint32_t type = 0;
  uint32_t identity = 0;
  std::optional<std::string> name;  // none: the name call fails
  bool isVirtual = false;
  uint32_t excluded = 0;
  uint32_t status = 0;
  uint32_t childValue = 0;
};

struct Driver {
  bool present = true;
  int32_t refreshResult = 0;
  std::vector<DriverSlot> slots;
};

// An attribute value as the scenario gives it; references name scenario objects.
struct AttributeSetting {
  uint32_t attribute = 0;
  sim::Value value;                  // for every type but references
  std::vector<std::string> targets;  // references (one entry, "" for none) and reference arrays
  std::string place;
};

struct ObjectEntry {
  std::string ref;  // the scenario's name for it, "" when none is given
  GUID classId{};
  bool withSubObjects = true;
  std::vector<AttributeSetting> attributes;
  std::vector<std::string> children;  // two-way links to these objects
  std::string place;
};

struct Configuration {
  uint32_t dataVersion = 7;
  std::vector<ObjectEntry> objects;
};

struct Scenario {
  std::string file;
  Machine machine;
  Driver driver;
  Configuration configuration;
};

// Reads and checks a scenario against the store's schema. Throws ScenarioError.
Scenario ReadScenario(const std::string& file, const sim::Schema& schema);
Scenario ParseScenario(const std::string& file, const std::string& text, const sim::Schema& schema);

// A class by its GUID text ("{...}") or its name in the schema; nullptr when unknown.
const sim::ClassDef* FindClass(const sim::Schema& schema, const std::string& nameOrGuid);
bool ParseGuid(const std::string& text, GUID* out);

// UTF-8 to UTF-16; a byte that does not belong to a well-formed sequence becomes U+FFFD.
std::u16string Utf16(const std::string& text);

// True when the class (or one of its bases) has the attribute.
bool ClassHasAttribute(const sim::Schema& schema, const GUID& cls, uint32_t attribute);

// Windows reads the board device table through the device-setup library on
// Windows 98 and NT 5; elsewhere device interfaces are never looked at.
bool UsesDeviceSetup(const OsVersion& os);

}  // namespace host_tool
