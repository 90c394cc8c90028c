// The real module used as the host uses it, against the stand-ins: the store
// of this program (sim::Host, with the plug-in's classes) reached by the
// module through its own import of the quvutils.dll stand-in, the real
// Kinetra32.dll stand-in configured through its extra export, and one of the
// Rudvak32.dll stand-ins found along the library search path.
//
// The expert interfaces, ids and board classes are the host's knowledge,
// written out here rather than taken from the module's headers, so that a
// slot or an id the module gets wrong shows.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/win.h"
#include "sim/driver/kinetra_state.h"
#include "sim/host/host.h"
#include "store/interfaces.h"
#include "tests/win32/module_support.h"

namespace module_host_test {

using module_test::Hex;

// ---- The experts as the host declares them.

struct HostObjectExpert : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE NoOp3(uint32_t) = 0;
  virtual HRESULT STDMETHODCALLTYPE NoOp4(uint32_t) = 0;
  virtual HRESULT STDMETHODCALLTYPE NoOp5(uint32_t, uint32_t) = 0;
  virtual HRESULT STDMETHODCALLTYPE NoOp6(uint32_t, uint32_t) = 0;
  virtual HRESULT STDMETHODCALLTYPE NoOp7(uint32_t, uint32_t, uint32_t) = 0;
  virtual HRESULT STDMETHODCALLTYPE ValidateChanges(IquvObject* object, uint32_t count,
                                                    const uint32_t* attributeIds) = 0;  // 8
  virtual HRESULT STDMETHODCALLTYPE NoOp9(uint32_t, uint32_t, uint32_t) = 0;

 protected:
  ~HostObjectExpert() = default;
};

struct HostResourceExpert : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Initialize(IquvConfiguration* configuration, uint32_t second) = 0;  // 3
  virtual HRESULT STDMETHODCALLTYPE NoOp4(uint32_t) = 0;
  virtual HRESULT STDMETHODCALLTYPE NoOp5(uint32_t, uint32_t) = 0;
  virtual HRESULT STDMETHODCALLTYPE NoOp6(uint32_t, uint32_t) = 0;
  virtual HRESULT STDMETHODCALLTYPE Notify(uint32_t event, uint32_t key, uint32_t third) = 0;       // 7
  virtual HRESULT STDMETHODCALLTYPE Discover(IquvConfiguration* configuration, uint32_t skip) = 0;  // 8
  virtual HRESULT STDMETHODCALLTYPE DiscoverAlways(IquvConfiguration* configuration, uint32_t second) = 0;
  virtual HRESULT STDMETHODCALLTYPE UpgradeConfiguration(IquvConfiguration* configuration, uint32_t second,
                                                         uint32_t fromVersion, uint32_t toVersion) = 0;  // 10

 protected:
  ~HostResourceExpert() = default;
};

inline constexpr CLSID kObjectExpertId = {
    0x1B85790F, 0x07BC, 0x4546, {0x98, 0xEE, 0x2C, 0xBE, 0xC1, 0xD5, 0xC8, 0xCA}};
inline constexpr CLSID kResourceExpertId = {
    0x86796DEC, 0xB7A4, 0x42F3, {0x8D, 0xC6, 0x76, 0x9D, 0x4B, 0x67, 0x62, 0x81}};

inline constexpr uint32_t kNotifyDeviceRemoved = 6;

// ---- The store's side: classes and attributes the tests look at.

inline constexpr GUID kBoardBaseClass = {
    0x0D195B04, 0x376F, 0x416B, {0x82, 0xB3, 0x58, 0xE4, 0xC8, 0xA5, 0xFC, 0x5F}};
inline constexpr GUID kBoardClass25 = {  // board type codes 25 and 64
    0x0C531F88,
    0x5985,
    0x43E8,
    {0x81, 0x04, 0xCD, 0x32, 0x56, 0x35, 0x19, 0x69}};
inline constexpr GUID kBoardClass27 = {  // 27 and 62
    0x92F53003,
    0x1E88,
    0x448D,
    {0x9D, 0x44, 0x25, 0x72, 0x92, 0xA5, 0xE6, 0x25}};
inline constexpr GUID kBoardClass32 = {  // 32 and 63
    0x203920E5,
    0xF99F,
    0x4FD9,
    {0x9C, 0x7B, 0x27, 0xE4, 0xB3, 0x13, 0xB9, 0x75}};
inline constexpr GUID kMotionClassDC0987F5 = {  // of codes 25, 32, 63, 64
    0xDC0987F5,
    0x4268,
    0x43DA,
    {0x96, 0xDC, 0x9C, 0xC7, 0x8D, 0x9D, 0x38, 0xEE}};
inline constexpr GUID kMotionClass178A75BF = {  // of 27, 28, 31, ...
    0x178A75BF,
    0xC7BA,
    0x488A,
    {0x96, 0x5D, 0xD0, 0x3F, 0x88, 0x3E, 0x79, 0xB1}};
inline constexpr GUID kMotionClasses[] = {
    kMotionClass178A75BF,
    kMotionClassDC0987F5,
    {0x2CDE2B24, 0xAF49, 0x49B7, {0xBC, 0xCE, 0x07, 0xBD, 0xBF, 0xF9, 0xCA, 0xDF}},
    {0xFE7FC4BB, 0x5184, 0x4518, {0x9C, 0xB4, 0xCE, 0xBB, 0xEF, 0xA6, 0x74, 0xDF}},
    {0x3C6D2099, 0x7D01, 0x447D, {0x99, 0x36, 0x4A, 0x74, 0x03, 0x2B, 0xE7, 0xD1}},
    {0xD2CBE151, 0x1D8E, 0x40DE, {0xAC, 0x78, 0xCB, 0x33, 0x5F, 0x9E, 0x1F, 0xB0}},
    {0x6A50E97E, 0xBD5A, 0x4C5B, {0x99, 0x3F, 0xBA, 0x1C, 0x95, 0x4D, 0x1A, 0xB0}},
    {0xE4FB42BC, 0xA157, 0x4637, {0xAE, 0x07, 0x33, 0x4D, 0x65, 0x7D, 0x9F, 0x38}},
};

inline constexpr uint32_t kAttrName = 0xB8C0000B;
inline constexpr uint32_t kAttrChildren = 0xEEC0000C;
inline constexpr uint32_t kAttrParents = 0xEEC001A4;
inline constexpr uint32_t kAttrPluginMark = 0x5AC00009;
inline constexpr uint32_t kAttrBoardSlot = 0x58C00015;
inline constexpr uint32_t kAttrBoardType = 0x58C00013;
inline constexpr uint32_t kAttrBoardIdentity = 0x58C00018;
inline constexpr uint32_t kAttrBoardPresent = 0x5AC00011;
inline constexpr uint32_t kAttrMotionObject = 0x20C00014;
inline constexpr uint32_t kAttrBoardChild = 0x20C00016;
inline constexpr uint32_t kAttrBoardChildInfo = 0x58C00010;

std::string Text(const GUID& id);
std::string Narrow(const std::u16string& text);

// Releases what a call handed out.
struct Releaser {
  void operator()(IUnknown* p) const {
    if (p != nullptr) p->Release();
  }
};
template <class T>
using Held = std::unique_ptr<T, Releaser>;

// ---- The three boards that the driver stand-in reports.

struct Board {
  uint32_t slot;
  uint32_t type;
  uint32_t identity;
  const char* driverName;
  bool isVirtual;
  uint32_t childValue;
  GUID boardClass;
  GUID motionClass;
  std::u16string name;  // as the scan composes it
};
const std::vector<Board>& ThreeBoards();

// The Rudvak32.dll stand-ins, by the folder each lies in beside the program.
inline constexpr char kRudvak5[] = "rudvak5";  // 5.1.3.12: the newer driver
inline constexpr char kRudvak4[] = "rudvak4";  // 4.0.2.7: the older one

// One host session: a fresh store of the plug-in's classes, the module that
// ships loaded (at SetUp) with its quvutils.dll bound to that store, and the
// driver stand-in reporting ThreeBoards(). Every test ends with no reference,
// text or misuse left over in the store.
class HostSession : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  sim::Host& host() { return *host_; }
  IquvConfiguration* config() { return host_->Configuration(); }
  sim::driver::State& driver() { return *driver_; }

  // A new store in place of the current one (which must be clean).
  void NewStore();
  Held<HostResourceExpert> CreateResourceExpert();
  Held<HostObjectExpert> CreateObjectExpert();
  // Makes the Rudvak32.dll in that folder the one the module finds.
  void UseRudvak(const char* folder);
  // A new resource expert's full Discover of the configuration with the
  // Rudvak32.dll of that folder; the expert, or NULL when it failed.
  Held<HostResourceExpert> Discover(const char* rudvakFolder);

  // The board object of a slot; zero when there is none. Fails the test
  // when there are several.
  GUID BoardInSlot(uint32_t slot);
  // Each board of ThreeBoards() mirrored in the store, with its motion
  // object of its class or, `withMotion` false, without any.
  void ExpectThreeBoards(bool withMotion);
  std::vector<GUID> MotionObjects() const;
  // Objects still waiting for a commit.
  std::string Uncommitted() const;

  module_test::LoadedModule module_{module_test::LoadedModule::Later};

 private:
  HMODULE kinetra_ = nullptr;
  sim::driver::State* driver_ = nullptr;
  std::unique_ptr<sim::Host> host_;
  std::string startDirectory_;
};

// The board driver's device records of the Windows 95 layout, written into
// HKEY_LOCAL_MACHINE of the Wine prefix for the life of the object and
// removed again. Both layouts at once, with values that tell them apart:
//
//   slot    older driver (Class\Zendrat)    newer driver (PlugInClass, UserMappings)
//   1       Node1 "zz": 0                   BoardID1Mapping 33 (no such node): 0
//   4       Node4 "2B": 0x2B                BoardID4Mapping 2, Node2 "1A": 0x1A
//   12      Node12 " 0x3c": 0x3C            BoardID12Mapping 7, Node7 "5E": 0x5E
//
// and Node9 "77" of the newer layout, which no slot maps to. Programs that
// use it hold the ctest resource lock of these keys.
class ZendratRegistry {
 public:
  static constexpr char kRoot[] = "System\\CurrentControlSet\\Services\\Class\\Zendrat";
  ZendratRegistry();
  ~ZendratRegistry();
  ZendratRegistry(const ZendratRegistry&) = delete;
  ZendratRegistry& operator=(const ZendratRegistry&) = delete;
  // "" when every key and value was written; else what failed.
  const std::string& error() const { return error_; }

 private:
  void Remove();
  std::string error_;
  bool createdClassKey_ = false;
};

}  // namespace module_host_test
