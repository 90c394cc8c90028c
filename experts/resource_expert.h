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
#include <vector>

#include "discovery/driver_binding.h"
#include "platform/win.h"
#include "store/interface_ptr.h"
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

// The driver writes a board's name into a buffer of this many bytes.
constexpr uint32_t BoardNameBufferSize = 50;

// Composes the board name from what the driver wrote into a buffer of
// BoardNameBufferSize bytes (which may lack its NUL): the driver's name alone
// for a virtual board, else followed by " (slot)". The driver's part is
// shortened so that the suffix stays whole and the name holds at most 49
// characters. A cut (to 49 bytes, or before the suffix) keeps whole characters
// of the ANSI code page: no double-byte character and no UTF-8 sequence loses
// its last bytes.
void ComposeBoardName(char (&name)[BoardNameBufferSize], uint32_t slot, bool isVirtual);

// The one sequence by which a board object leaves the configuration: its
// motion object is detached and stays, the board object goes with everything
// linked under it. Raises CquvException on a failed store call.
void DetachAndRemoveBoard(ConfigurationPtr configuration, ObjectPtr board);

// Links the settings objects of the motion object's class, and their elements
// where the class's row asks for them. 1 when the whole row was linked, 0 when
// the class has no row, a settings reference is unset, or a link failed. A
// failed class read is not caught.
int LinkObjectTree(ObjectPtr motionObject);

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

  // The board scan and its parts. None is part of an interface table.

  // Clears the present flags, mirrors every used slot, removes the board
  // objects that no slot confirmed. 1, or 0 when a slot or a store call failed.
  // An exception other than CquvException that reaches it reverts the
  // configuration and gives 0.
  BOOL SyncAllBoards(IquvConfiguration* configuration);
  BOOL SyncBoard(uint32_t slot, IquvConfiguration* configuration);
  BOOL RefreshExistingBoard(uint32_t slot, IquvConfiguration* configuration);
  BOOL ClearBoardPresentFlags(IquvConfiguration* configuration);
  BOOL RemoveAbsentBoards(IquvConfiguration* configuration);
  // Removes every board object of the slot from the kept configuration.
  // 1 when the removal completed (also when it found nothing), 0 when a store
  // failure stopped it.
  BOOL RemoveBoard(uint32_t slot);

  // The board type mapping, on the current board type code.
  BOOL GetClassIdForBoardType(GUID* classId) const;
  BOOL CreateBoardObject(IquvObject** board, IquvConfiguration* configuration);
  static BOOL IsMotionClass(GUID classId);
  // Removes the plug-in's board objects of the legacy board classes.
  BOOL RemoveLegacyBoards(IquvConfiguration* configuration);

  // Motion objects.
  BOOL CreateMotionObjectForBoard(IquvConfiguration* configuration, IquvObject* board);
  BOOL CreateMotionObject(IquvObject** motionObject, IquvConfiguration* configuration);
  BOOL AttachMotionObject(ObjectPtr board, ObjectPtr motionObject, BOOL linkTree);
  void LinkBoardSubObjects(ObjectPtr board);
  void LinkOptionalBoardSubObjects(ObjectPtr board);

  // State, readable for the host tool and the tests.
  ULONG referenceCount() const { return referenceCount_; }
  IquvConfiguration* configuration() const { return configuration_; }
  uint32_t boardTypeCode() const { return boardTypeCode_; }
  uint32_t rudvakMajor() const { return rudvakMajor_; }
  uint32_t rudvakMinor() const { return rudvakMinor_; }
  uint32_t rudvakBuild() const { return rudvakBuild_; }
  bool olderDriver() const { return rudvakMajor_ < 5; }
  const DriverBinding& driver() const { return driver_; }

 private:
  HRESULT ObjectClassAnswer(IquvObject* object, bool rename);
  void NoteConfirmed(const GUID& boardId);
  bool ConfirmedInThisScan(const GUID& boardId) const;

  ULONG referenceCount_ = 0;
  IquvConfiguration* configuration_ = nullptr;  // kept without a reference of its own
  uint32_t boardTypeCode_ = 0;
  uint32_t rudvakMajor_ = 0;
  uint32_t rudvakMinor_ = 0;
  uint32_t rudvakBuild_ = 0;
  DriverBinding driver_;
  // The board objects that the running scan confirmed or created: the removal
  // of absent boards passes over them even when a revert dropped their flag.
  std::vector<GUID> confirmedInScan_;
};

}  // namespace vestoq
