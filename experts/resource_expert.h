// The resource expert: keeps the host's configuration in step with the boards
// that the driver library reports, and gives new motion objects unique names.
//
// One object, two interface tables. The first (IquvResourceExpert, 2 and 3)
// serves the configuration as a whole; the second (IquvObjectHandler and 2),
// at the object's address plus one pointer, serves single objects. Its slots
// 0-2 are this-adjusting entries into the first table's QueryInterface, AddRef
// and Release: both tables share one plain reference count.
//
// Every method uses the standard calling convention and takes exactly the
// argument bytes its declaration shows, read or not. No exception leaves a
// method of either table.
#pragma once

#include <cstdint>

#include "discovery/board_scanner.h"
#include "platform/win.h"
#include "store/interfaces.h"

inline constexpr IID IID_IquvResourceExpert = {
    0x9E56F481, 0x227F, 0x11D3, {0xBF, 0xFF, 0x00, 0x60, 0x97, 0xB7, 0x80, 0x02}};
inline constexpr IID IID_IquvResourceExpert2 = {
    0x7009D101, 0xD533, 0x11D4, {0xAA, 0x68, 0x00, 0x50, 0x04, 0xD1, 0x31, 0xEE}};
inline constexpr IID IID_IquvResourceExpert3 = {
    0x49202F4D, 0x2DBF, 0x465D, {0xA3, 0xA3, 0x77, 0xE2, 0x3E, 0x03, 0xB5, 0x06}};
inline constexpr IID IID_IquvObjectHandler = {
    0x6F3C1492, 0x04EC, 0x11D4, {0xAA, 0x1E, 0x00, 0x50, 0x04, 0xD1, 0x31, 0xEE}};
inline constexpr IID IID_IquvObjectHandler2 = {
    0x7009D103, 0xD533, 0x11D4, {0xAA, 0x68, 0x00, 0x50, 0x04, 0xD1, 0x31, 0xEE}};

// The first table: slots 3 to 11. The host's three interface ids share it.
struct IquvResourceExpert : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Initialize(IquvConfiguration* configuration, uint32_t second) = 0;  // 3
  virtual HRESULT STDMETHODCALLTYPE NoOp4(uint32_t a) = 0;                                              // 4
  virtual HRESULT STDMETHODCALLTYPE NoOp5(uint32_t a, uint32_t b) = 0;                                  // 5
  virtual HRESULT STDMETHODCALLTYPE NoOp6(uint32_t a, uint32_t b) = 0;                                  // 6
  virtual HRESULT STDMETHODCALLTYPE Notify(uint32_t event, uint32_t key, uint32_t third) = 0;           // 7
  virtual HRESULT STDMETHODCALLTYPE Discover(IquvConfiguration* configuration, uint32_t skip) = 0;      // 8
  virtual HRESULT STDMETHODCALLTYPE DiscoverAlways(IquvConfiguration* configuration,
                                                   uint32_t second) = 0;  // 9
  virtual HRESULT STDMETHODCALLTYPE UpgradeConfiguration(IquvConfiguration* configuration, uint32_t second,
                                                         uint32_t fromVersion, uint32_t toVersion) = 0;  // 10
  virtual HRESULT STDMETHODCALLTYPE UpgradeComponent(IquvConfiguration* configuration, uint32_t second,
                                                     GUID component, uint32_t fromVersion,
                                                     uint32_t toVersion) = 0;  // 11

 protected:
  ~IquvResourceExpert() = default;
};

// The second table: slots 3 to 9. Both handler interface ids share it.
struct IquvObjectHandler : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE OnObjectCreated(IquvObject* object) = 0;  // 3
  virtual HRESULT STDMETHODCALLTYPE IsHandledObject(IquvObject* object) = 0;  // 4
  virtual HRESULT STDMETHODCALLTYPE NoOp5() = 0;                              // 5
  virtual HRESULT STDMETHODCALLTYPE NoOp6() = 0;                              // 6
  virtual HRESULT STDMETHODCALLTYPE NoOp7() = 0;                              // 7
  virtual HRESULT STDMETHODCALLTYPE NoOp8() = 0;                              // 8
  virtual HRESULT STDMETHODCALLTYPE UpgradeObject(IquvObject* object, uint32_t fromVersion,
                                                  uint32_t toVersion) = 0;  // 9

 protected:
  ~IquvObjectHandler() = default;
};

namespace vestoq {

// Events of Notify; every other value is accepted and ignored.
constexpr uint32_t NotifyRescan = 5;
constexpr uint32_t NotifyDeviceRemoved = 6;

class ResourceExpert final : public IquvResourceExpert, public IquvObjectHandler {
 public:
  // The reference count starts at 0: the factory's QueryInterface adds the first.
  ResourceExpert();
  virtual ~ResourceExpert();
  ResourceExpert(const ResourceExpert&) = delete;
  ResourceExpert& operator=(const ResourceExpert&) = delete;

  // IUnknown, for both tables.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;

  // The first table.
  HRESULT STDMETHODCALLTYPE Initialize(IquvConfiguration* configuration, uint32_t second) override;
  HRESULT STDMETHODCALLTYPE NoOp4(uint32_t a) override;
  HRESULT STDMETHODCALLTYPE NoOp5(uint32_t a, uint32_t b) override;
  HRESULT STDMETHODCALLTYPE NoOp6(uint32_t a, uint32_t b) override;
  HRESULT STDMETHODCALLTYPE Notify(uint32_t event, uint32_t key, uint32_t third) override;
  HRESULT STDMETHODCALLTYPE Discover(IquvConfiguration* configuration, uint32_t skip) override;
  HRESULT STDMETHODCALLTYPE DiscoverAlways(IquvConfiguration* configuration, uint32_t second) override;
  HRESULT STDMETHODCALLTYPE UpgradeConfiguration(IquvConfiguration* configuration, uint32_t second,
                                                 uint32_t fromVersion, uint32_t toVersion) override;
  HRESULT STDMETHODCALLTYPE UpgradeComponent(IquvConfiguration* configuration, uint32_t second,
                                             GUID component, uint32_t fromVersion,
                                             uint32_t toVersion) override;

  // The second table.
  HRESULT STDMETHODCALLTYPE OnObjectCreated(IquvObject* object) override;
  HRESULT STDMETHODCALLTYPE IsHandledObject(IquvObject* object) override;
  HRESULT STDMETHODCALLTYPE NoOp5() override;
  HRESULT STDMETHODCALLTYPE NoOp6() override;
  HRESULT STDMETHODCALLTYPE NoOp7() override;
  HRESULT STDMETHODCALLTYPE NoOp8() override;
  HRESULT STDMETHODCALLTYPE UpgradeObject(IquvObject* object, uint32_t fromVersion,
                                          uint32_t toVersion) override;

 private:
  HRESULT ObjectClassAnswer(IquvObject* object, bool rename);

  ULONG referenceCount_ = 0;
  IquvConfiguration* configuration_ = nullptr;  // kept without a reference of its own
  // The board scan behind Discover and the notifications, with the driver
  // binding it holds until the expert goes.
  BoardScanner scanner_;
};

}  // namespace vestoq
