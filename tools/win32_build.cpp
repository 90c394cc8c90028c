// The Windows build, run under Wine: the real VESTOQ.qve is loaded with
// LoadLibrary and the scenario's machine is realised as far as Wine allows.
//
// Wine fixes a program's Windows version when the program starts, from the
// per-program setting HKCU\Software\Wine\AppDefaults\<file>\Version. So the
// tool stages a run: it copies itself under a name of its own into a fresh
// folder with the DLLs the run needs (quvutils.dll, Kinetra32.dll when the
// driver is present, a Rudvak32.dll carrying the scenario's file version),
// writes the registry values and the version setting, starts the copy with
// --staged and waits for it, then takes everything away again. The copy loads
// the module that ships from build/dist, where the dist preset put it.
// The staged copy configures the Kinetra32.dll stand-in through its extra
// export and runs the commands.
//
// What Wine cannot give is refused before anything is written: a Windows
// version that Wine has no setting for, and device interfaces or elements on
// a Windows version whose board device table comes from the device-setup
// library.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "entry/component_info.h"
#include "platform/win.h"
#include "shipped_module.h"
#include "sim/driver/kinetra_state.h"
#include "sim/host/plugin_schema.h"
#include "sim/host/quvutils_binding.h"
#include "sim/system/system.h"
#include "tools/this_build.h"

namespace host_tool {

namespace {

void WriteHandle(DWORD which, const std::string& text) {
  HANDLE h = GetStdHandle(which);
  size_t done = 0;
  while (h != nullptr && h != INVALID_HANDLE_VALUE && done < text.size()) {
    DWORD wrote = 0;
    if (!WriteFile(h, text.data() + done, static_cast<DWORD>(text.size() - done), &wrote, nullptr) ||
        wrote == 0)
      break;
    done += wrote;
  }
}

}  // namespace

// Bytes as they are: the C library's text mode would turn each LF into CR LF.
void WriteOut(const std::string& text) { WriteHandle(STD_OUTPUT_HANDLE, text); }
void WriteErr(const std::string& text) { WriteHandle(STD_ERROR_HANDLE, text); }

namespace {

constexpr char kModuleFile[] = "VESTOQ.qve";
constexpr char kQuvutilsFile[] = "quvutils.dll";
constexpr char kKinetraFile[] = "Kinetra32.dll";
constexpr char kRudvakFile[] = "Rudvak32.dll";
constexpr char kRudvakTemplate[] = "rudvak5\\Rudvak32.dll";  // its fixed version is rewritten
constexpr char kAppDefaults[] = "Software\\Wine\\AppDefaults\\";

std::string ProgramPath() {
  char path[MAX_PATH] = {};
  const DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
  return std::string(path, n);
}
std::string FolderOf(const std::string& path) { return path.substr(0, path.find_last_of("\\/") + 1); }

std::string LastError(const std::string& what) {
  return what + " (error " + std::to_string(GetLastError()) + ")";
}

// The Wine setting that gives this Windows version, or "" when there is none.
std::string WineVersionName(const OsVersion& os) {
  struct Entry {
    uint32_t platform, major, minor;
    const char* name;
  };
  static const Entry kVersions[] = {
      {1, 4, 0, "win95"}, {1, 4, 10, "win98"}, {1, 4, 90, "winme"},  {2, 3, 51, "nt351"}, {2, 4, 0, "nt40"},
      {2, 5, 0, "win2k"}, {2, 5, 1, "winxp"},  {2, 5, 2, "win2003"}, {2, 6, 0, "vista"},  {2, 6, 1, "win7"},
      {2, 6, 2, "win8"},  {2, 6, 3, "win81"},  {2, 10, 0, "win10"},
  };
  for (const Entry& e : kVersions) {
    if (e.platform == os.platform && e.major == os.major && e.minor == os.minor) return e.name;
  }
  return "";
}

// Refuses, with exit status 2, what this build cannot realise.
bool Supported(const Scenario& s, std::string* why) {
  const OsVersion& os = s.machine.os;
  if (WineVersionName(os).empty()) {
    *why = s.file + ": machine.os: Wine has no setting for Windows platform " + std::to_string(os.platform) +
           " version " + std::to_string(os.major) + "." + std::to_string(os.minor) +
           "; expected one Wine can give (4.0, 4.10 or 4.90 on platform 1; 3.51, 4.0, 5.0, 5.1, 5.2, 6.0 to "
           "6.3 or 10.0 on platform 2), or the native build";
    return false;
  }
  if (UsesDeviceSetup(os) && (!s.machine.deviceInterfaces.empty() || !s.machine.deviceElements.empty())) {
    *why = s.file +
           ": machine.deviceInterfaces: this Windows version reads the board device table through "
           "the device-setup library, whose devices Wine cannot be given; expected no device "
           "interfaces or elements here, or the native build, which simulates them";
    return false;
  }
  return true;
}

bool ReadFileBytes(const std::string& path, std::vector<char>* bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

bool WriteFileBytes(const std::string& path, const std::vector<char>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

// A copy of the Rudvak32.dll stand-in whose fixed file and product versions are a.b.c.d.
bool MakeRudvak(const std::string& from, const std::string& to, const uint16_t (&v)[4], std::string* why) {
  std::vector<char> bytes;
  if (!ReadFileBytes(from, &bytes)) return *why = "cannot read " + from, false;
  const unsigned char signature[4] = {0xBD, 0x04, 0xEF, 0xFE};  // VS_FIXEDFILEINFO
  size_t at = std::string::npos;
  for (size_t i = 0; i + 24 <= bytes.size(); ++i) {
    if (std::memcmp(&bytes[i], signature, 4) == 0) {
      at = i;
      break;
    }
  }
  if (at == std::string::npos) return *why = from + " holds no fixed version information", false;
  const uint32_t ms = static_cast<uint32_t>(v[0]) << 16 | v[1];
  const uint32_t ls = static_cast<uint32_t>(v[2]) << 16 | v[3];
  for (size_t offset : {size_t{8}, size_t{16}}) {  // file version, product version
    std::memcpy(&bytes[at + offset], &ms, 4);
    std::memcpy(&bytes[at + offset + 4], &ls, 4);
  }
  if (!WriteFileBytes(to, bytes)) return *why = "cannot write " + to, false;
  return true;
}

// ---- Registry, written for one run and taken away after it.

bool KeyExists(HKEY root, const std::string& path) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

void DeleteTree(HKEY root, const std::string& path) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(root, path.c_str(), 0, KEY_ALL_ACCESS, &key) == ERROR_SUCCESS) {
    std::vector<std::string> subkeys;
    char name[256];
    for (DWORD i = 0;; ++i) {
      DWORD size = sizeof name;
      if (RegEnumKeyExA(key, i, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
      subkeys.emplace_back(name, size);
    }
    RegCloseKey(key);
    for (const std::string& s : subkeys) DeleteTree(root, path + "\\" + s);
  }
  RegDeleteKeyA(root, path.c_str());
}

class RegistryChanges {
 public:
  ~RegistryChanges() { Undo(); }

  // `mineFrom`: the shallowest key on the path that the run may take away
  // again once it made it; the keys above it are shared with other programs
  // and stay, once made.
  bool SetValue(HKEY root, const std::string& path, const std::string& name, DWORD type, const void* data,
                DWORD size, std::string* why, size_t mineFrom = 0) {
    // The first missing key on the way: it goes again, with all below it.
    std::string prefix;
    std::stringstream parts(path);
    std::string part;
    for (size_t depth = 0; std::getline(parts, part, '\\'); ++depth) {
      prefix += (prefix.empty() ? "" : "\\") + part;
      if (depth >= mineFrom && !KeyExists(root, prefix)) {
        createdKeys_.push_back({root, prefix});
        break;
      }
    }
    HKEY key = nullptr;
    LONG status = RegCreateKeyExA(root, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
    if (status != ERROR_SUCCESS)
      return *why = path + ": cannot be created (error " + std::to_string(status) + ")", false;
    Old old{root, path, name, false, 0, {}};
    DWORD oldSize = 0;
    if (RegQueryValueExA(key, name.c_str(), nullptr, &old.type, nullptr, &oldSize) == ERROR_SUCCESS) {
      old.existed = true;
      old.data.resize(oldSize);
      RegQueryValueExA(key, name.c_str(), nullptr, &old.type, old.data.data(), &oldSize);
    }
    olds_.push_back(std::move(old));
    status = RegSetValueExA(key, name.c_str(), 0, type, static_cast<const BYTE*>(data), size);
    RegCloseKey(key);
    if (status != ERROR_SUCCESS)
      return *why = path + "\\" + name + ": cannot be written (error " + std::to_string(status) + ")", false;
    return true;
  }

  void Undo() {
    for (auto it = olds_.rbegin(); it != olds_.rend(); ++it) {
      HKEY key = nullptr;
      if (RegOpenKeyExA(it->root, it->path.c_str(), 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) continue;
      if (it->existed) {
        RegSetValueExA(key, it->name.c_str(), 0, it->type, it->data.data(),
                       static_cast<DWORD>(it->data.size()));
      } else {
        RegDeleteValueA(key, it->name.c_str());
      }
      RegCloseKey(key);
    }
    olds_.clear();
    for (auto it = createdKeys_.rbegin(); it != createdKeys_.rend(); ++it) DeleteTree(it->first, it->second);
    createdKeys_.clear();
  }

 private:
  struct Old {
    HKEY root;
    std::string path, name;
    bool existed;
    DWORD type;
    std::vector<BYTE> data;
  };
  std::vector<Old> olds_;
  std::vector<std::pair<HKEY, std::string>> createdKeys_;
};

// ---- The staged folder.

class Stage {
 public:
  ~Stage() {
    for (auto it = files_.rbegin(); it != files_.rend(); ++it) {
      for (int attempt = 0; attempt < 50 && !DeleteFileA(it->c_str()); ++attempt) Sleep(20);
    }
    if (!folder_.empty()) RemoveDirectoryA(folder_.c_str());
  }
  bool Create(std::string* why) {
    char temp[MAX_PATH] = {};
    const DWORD n = GetTempPathA(MAX_PATH, temp);
    if (n == 0 || n >= MAX_PATH) return *why = LastError("no temporary folder"), false;
    const std::string folder = std::string(temp) + "vestoq-host-" + std::to_string(GetCurrentProcessId());
    if (!CreateDirectoryA(folder.c_str(), nullptr)) return *why = LastError("cannot create " + folder), false;
    folder_ = folder;
    return true;
  }
  std::string Path(const std::string& file) const { return folder_ + "\\" + file; }
  bool Copy(const std::string& from, const std::string& file, std::string* why) {
    const std::string to = Path(file);
    if (!CopyFileA(from.c_str(), to.c_str(), TRUE))
      return *why = LastError("cannot copy " + from + " to " + to), false;
    files_.push_back(to);
    return true;
  }
  void Adopt(const std::string& file) { files_.push_back(Path(file)); }

 private:
  std::string folder_;
  std::vector<std::string> files_;
};

std::string QuoteArgument(const std::string& a) {
  std::string out = "\"";
  size_t backslashes = 0;
  for (char c : a) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    if (c == '"')
      out.append(backslashes * 2 + 1, '\\');
    else
      out.append(backslashes, '\\');
    backslashes = 0;
    out += c;
  }
  out.append(backslashes * 2, '\\');
  return out + "\"";
}

int StageAndRun(const Scenario& s, const Options& options) {
  std::string why;
  const std::string program = ProgramPath();
  const std::string here = FolderOf(program);
  const std::string exe = "vestoq-host-" + std::to_string(GetCurrentProcessId()) + ".exe";
  auto fail = [&](const std::string& text) {
    WriteErr("vestoq-host: the run cannot be staged: " + text + "\n");
    return 2;
  };

  Stage stage;
  if (!stage.Create(&why)) return fail(why);
  if (GetFileAttributesA(vestoq_build::kShippedModulePath) == INVALID_FILE_ATTRIBUTES)
    return fail(vestoq_build::kShippedModuleMissing);
  if (!stage.Copy(program, exe, &why) || !stage.Copy(here + kQuvutilsFile, kQuvutilsFile, &why))
    return fail(why);
  if (s.driver.present && !stage.Copy(here + kKinetraFile, kKinetraFile, &why)) return fail(why);
  if (s.machine.hasRudvak) {
    if (!MakeRudvak(here + kRudvakTemplate, stage.Path(kRudvakFile), s.machine.rudvakVersion, &why))
      return fail(why);
    stage.Adopt(kRudvakFile);
  }

  RegistryChanges registry;
  for (const RegistryValue& v : s.machine.registry) {
    if (!registry.SetValue(HKEY_LOCAL_MACHINE, v.path, v.name, v.type, v.bytes.data(),
                           static_cast<DWORD>(v.bytes.size()), &why))
      return fail(why);
  }
  const std::string version = WineVersionName(s.machine.os);
  // Only this program's own entry goes again: others may be using AppDefaults.
  if (!registry.SetValue(HKEY_CURRENT_USER, kAppDefaults + exe, "Version", REG_SZ, version.c_str(),
                         static_cast<DWORD>(version.size() + 1), &why, 3))
    return fail(why);

  std::string command = QuoteArgument(stage.Path(exe)) + " --staged";
  for (const std::string& a : options.passOn) command += " " + QuoteArgument(a);
  std::vector<char> line(command.begin(), command.end());
  line.push_back(0);
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION process{};
  if (!CreateProcessA(stage.Path(exe).c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                      &startup, &process))
    return fail(LastError("cannot start " + stage.Path(exe)));
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 1;
  GetExitCodeProcess(process.hProcess, &status);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return static_cast<int>(status);
}

// ---- The staged run itself.

void ConfigureDriver(sim::driver::State& d, const Driver& driver) {
  sim::driver::Clear(d);
  d.refreshResult = driver.refreshResult;
  for (const DriverSlot& slot : driver.slots) {
    sim::driver::SetInfo(d, slot.slot, sim::driver::InfoExcluded, 0, slot.excluded);
    sim::driver::SetInfo(d, slot.slot, sim::driver::InfoStatus, 0, slot.status);
    sim::driver::SetInfo(d, slot.slot, sim::driver::InfoType, 0, slot.type);
    sim::driver::SetInfo(d, slot.slot, sim::driver::InfoIdentity, 0, slot.identity);
    sim::driver::SetInfo(d, slot.slot, sim::driver::InfoChildValue, 0, slot.childValue);
    if (slot.name) {
      sim::driver::SetName(d, slot.slot, slot.name->c_str());
    } else {
      sim::driver::FailName(d, slot.slot);
    }
    sim::driver::SetVirtual(d, slot.slot, slot.isVirtual);
  }
}

template <class F>
F Find(HMODULE m, const char* name) {
  return reinterpret_cast<F>(reinterpret_cast<void (*)()>(GetProcAddress(m, name)));
}

void FreeRecords(vestoq::ExpertComponentInfo* records, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) {
    SysFreeString(records[i].displayName);
    if (records[i].kind == vestoq::ComponentKindResourceExpert) SysFreeString(records[i].bindingText);
  }
  CoTaskMemFree(records);
}

int RunStaged(const Scenario& s, const Options& options) {
  auto fail = [](const std::string& text) {
    WriteErr("vestoq-host: " + text + "\n");
    return 2;
  };
  OSVERSIONINFOA os{};
  os.dwOSVersionInfoSize = sizeof os;
  if (!GetVersionExA(&os) || os.dwPlatformId != s.machine.os.platform ||
      os.dwMajorVersion != s.machine.os.major || os.dwMinorVersion != s.machine.os.minor)
    return fail("Wine did not give the Windows version asked for (" + WineVersionName(s.machine.os) +
                "): it gives " + std::to_string(os.dwPlatformId) + " " + std::to_string(os.dwMajorVersion) +
                "." + std::to_string(os.dwMinorVersion));

  const std::string here = FolderOf(ProgramPath());
  HMODULE kinetra = nullptr;
  if (s.driver.present) {
    kinetra = LoadLibraryA((here + kKinetraFile).c_str());
    auto state = kinetra != nullptr
                     ? Find<sim::driver::KntrSimStateFn>(kinetra, sim::driver::KntrSimStateName)
                     : nullptr;
    if (state == nullptr) return fail(LastError("the Kinetra32.dll stand-in cannot be configured"));
    ConfigureDriver(*state(), s.driver);
  }
  // The module that ships, from where it lies; its import of quvutils.dll is
  // found in the staged folder, the program's own.
  HMODULE module = LoadLibraryA(vestoq_build::kShippedModulePath);
  if (module == nullptr)
    return fail(LastError(std::string("cannot load ") + vestoq_build::kShippedModulePath));
  Plugin plugin;
  plugin.createObjectExpert = Find<decltype(plugin.createObjectExpert)>(module, "quvCreateObjectExpert");
  plugin.createResourceExpert =
      Find<decltype(plugin.createResourceExpert)>(module, "quvCreateResourceExpert");
  plugin.resourceComponents =
      Find<decltype(plugin.resourceComponents)>(module, "quvGetResourceExpertsAsComponents");
  plugin.objectComponents =
      Find<decltype(plugin.objectComponents)>(module, "quvGetObjectExpertsAsComponents");
  plugin.freeRecords = &FreeRecords;
  if (!plugin.createObjectExpert || !plugin.createResourceExpert || !plugin.resourceComponents ||
      !plugin.objectComponents)
    return fail(std::string(kModuleFile) + " lacks one of its four exports");
  std::string why;
  if (!sim::BindQuvutilsDll(&why)) return fail(why);

  const int status = Run(plugin, s, options);
  sim::UnbindQuvutilsDll();
  FreeLibrary(module);
  if (kinetra != nullptr) FreeLibrary(kinetra);
  return status;
}

}  // namespace

int RunInThisBuild(const Options& options) {
  try {
    // The store stand-in takes its memory from the simulated COM allocator.
    sim::Reset();
    const Scenario scenario = ReadScenario(options.scenarioFile, sim::PluginSchema());
    {
      // The configuration is built once before anything is staged, so a
      // scenario the store refuses is refused before the machine is touched.
      sim::Host trial(sim::PluginSchema());
      BuildConfiguration(trial, scenario);
    }
    std::string why;
    if (!Supported(scenario, &why)) {
      WriteErr("vestoq-host: " + why + "\n");
      return 2;
    }
    return options.staged ? RunStaged(scenario, options) : StageAndRun(scenario, options);
  } catch (const ScenarioError& e) {
    WriteErr(std::string("vestoq-host: ") + e.what() + "\n");
    return 2;
  }
}

}  // namespace host_tool
