// The object expert: keeps the names of motion objects unique within their
// class by refusing a new name that another object of the class bears.
#pragma once

#include <cstdint>

#include "platform/win.h"
#include "store/interfaces.h"

// {016A1C61-19F1-11D3-BFFD-006097B78002}
inline constexpr IID IID_IquvObjectExpert = {
    0x016A1C61, 0x19F1, 0x11D3, {0xBF, 0xFD, 0x00, 0x60, 0x97, 0xB7, 0x80, 0x02}};

// The host's interface of an object expert. The NoOp slots read none of their
// arguments, but each removes exactly its arguments' bytes from the stack on
// i686 (4, 4, 8, 8, 12 and 12), as the host's callers expect.
struct IquvObjectExpert : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE NoOp3(uint32_t) = 0;                      // 3
  virtual HRESULT STDMETHODCALLTYPE NoOp4(uint32_t) = 0;                      // 4
  virtual HRESULT STDMETHODCALLTYPE NoOp5(uint32_t, uint32_t) = 0;            // 5
  virtual HRESULT STDMETHODCALLTYPE NoOp6(uint32_t, uint32_t) = 0;            // 6
  virtual HRESULT STDMETHODCALLTYPE NoOp7(uint32_t, uint32_t, uint32_t) = 0;  // 7
  // S_OK accepts the changes of the `count` attribute ids; E_FAIL refuses
  // them, after the object's uncommitted changes have been reverted.
  virtual HRESULT STDMETHODCALLTYPE ValidateChanges(IquvObject* object, uint32_t count,
                                                    const uint32_t* attributeIds) = 0;  // 8
  virtual HRESULT STDMETHODCALLTYPE NoOp9(uint32_t, uint32_t, uint32_t) = 0;            // 9

 protected:
  ~IquvObjectExpert() = default;
};

namespace vestoq {

// Constructed with the reference count 0; the QueryInterface that hands it to
// the host raises it to 1, and the last Release destroys it.
class ObjectExpert : public IquvObjectExpert {
 public:
  ObjectExpert() = default;
  ObjectExpert(const ObjectExpert&) = delete;
  ObjectExpert& operator=(const ObjectExpert&) = delete;
  // Follows slot 9 in the class's own table; Release and the factory destroy
  // the object through it.
  virtual ~ObjectExpert();

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  HRESULT STDMETHODCALLTYPE NoOp3(uint32_t) override;
  HRESULT STDMETHODCALLTYPE NoOp4(uint32_t) override;
  HRESULT STDMETHODCALLTYPE NoOp5(uint32_t, uint32_t) override;
  HRESULT STDMETHODCALLTYPE NoOp6(uint32_t, uint32_t) override;
  HRESULT STDMETHODCALLTYPE NoOp7(uint32_t, uint32_t, uint32_t) override;
  HRESULT STDMETHODCALLTYPE ValidateChanges(IquvObject* object, uint32_t count,
                                            const uint32_t* attributeIds) override;
  HRESULT STDMETHODCALLTYPE NoOp9(uint32_t, uint32_t, uint32_t) override;

  // 0 for a class of MotionClassTable, 1 for every other class.
  static BOOL IsForeignClass(GUID classId);

 private:
  uint32_t referenceCount = 0;  // a plain counter: the host calls from one thread
};

}  // namespace vestoq
