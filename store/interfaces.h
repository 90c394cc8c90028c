// The host's configuration-store interfaces, as the plug-in sees them.
//
// COM-style: every method is stdcall on i686 and answers an HRESULT (negative
// is a failure); slots 0-2 are QueryInterface, AddRef and Release. A pointer a
// method hands out carries one reference for the caller; the host copies every
// input. Strings are 16-bit (WCHAR).
//
// The host's vtables hold more methods than the plug-in calls. The ones it does
// not call are declared as ReservedN placeholders, N being the slot number, so
// that every method the plug-in calls lands in the host's slot for it. Nothing
// may call a placeholder: their real arguments are unknown.
//
// Attribute ids carry their value type in the top byte:
//   0x58 U32, 0x5A I32 (the same 32 bits: I32 and U32 calls work on both),
//   0x68 F64, 0xB8 string, 0x20 reference, 0xEE reference array,
//   0xE2 array value (set from text only).
#pragma once

#include <cstdint>

#include "platform/win.h"

struct IquvObject;
struct IquvClass;
struct IquvStorage;
struct IquvConfiguration;
struct IquvQuery;
struct IquvEnumID;

inline constexpr IID IID_IquvObject = {
    0xF43DF302, 0xFF3D, 0x11D2, {0xBF, 0xF4, 0x00, 0x60, 0x97, 0xB7, 0x80, 0x02}};
inline constexpr IID IID_IquvClass = {
    0xF43DF303, 0xFF3D, 0x11D2, {0xBF, 0xF4, 0x00, 0x60, 0x97, 0xB7, 0x80, 0x02}};
inline constexpr IID IID_IquvStorage = {
    0xF43DF304, 0xFF3D, 0x11D2, {0xBF, 0xF4, 0x00, 0x60, 0x97, 0xB7, 0x80, 0x02}};
inline constexpr IID IID_IquvConfiguration = {
    0x016A1C62, 0x19F1, 0x11D3, {0xBF, 0xFD, 0x00, 0x60, 0x97, 0xB7, 0x80, 0x02}};
inline constexpr IID IID_IquvQuery = {
    0x3629FCC1, 0x04B7, 0x11D3, {0xBF, 0xF4, 0x00, 0x60, 0x97, 0xB7, 0x80, 0x02}};
inline constexpr IID IID_IquvEnumID = {
    0xF43DF307, 0xFF3D, 0x11D2, {0xBF, 0xF4, 0x00, 0x60, 0x97, 0xB7, 0x80, 0x02}};

// One object of the configuration. Setters change the object's pending state;
// Commit stores it, Revert drops it. Getters see pending values.
// Slots: 3 GetID, 4 GetClass, 7 Commit, 8 Revert, 10 SetI32, 11 SetU32,
// 12 SetF64, 14 SetString, 16 SetReference, 22 SetReferenceArray, 24 GetU32,
// 25 GetF64, 27 GetString, 29 GetReference, 35 GetReferenceArray,
// 36 AddToReferenceArray, 37 RemoveFromReferenceArray, 42 GetConfiguration.
struct IquvObject : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetID(GUID* id) = 0;                    // 3
  virtual HRESULT STDMETHODCALLTYPE GetClass(IquvClass** objectClass) = 0;  // 4
  virtual HRESULT STDMETHODCALLTYPE Reserved5() = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved6() = 0;
  // `out` may be NULL; what comes back is released unused.
  virtual HRESULT STDMETHODCALLTYPE Commit(IUnknown** out) = 0;  // 7
  virtual HRESULT STDMETHODCALLTYPE Revert() = 0;                // 8
  virtual HRESULT STDMETHODCALLTYPE Reserved9() = 0;
  virtual HRESULT STDMETHODCALLTYPE SetI32(uint32_t attr, int32_t value) = 0;   // 10
  virtual HRESULT STDMETHODCALLTYPE SetU32(uint32_t attr, uint32_t value) = 0;  // 11
  virtual HRESULT STDMETHODCALLTYPE SetF64(uint32_t attr, double value) = 0;    // 12
  virtual HRESULT STDMETHODCALLTYPE Reserved13() = 0;
  virtual HRESULT STDMETHODCALLTYPE SetString(uint32_t attr, const WCHAR* value) = 0;  // 14
  virtual HRESULT STDMETHODCALLTYPE Reserved15() = 0;
  // NULL clears the reference.
  virtual HRESULT STDMETHODCALLTYPE SetReference(uint32_t attr, IquvObject* value) = 0;  // 16
  virtual HRESULT STDMETHODCALLTYPE Reserved17() = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved18() = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved19() = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved20() = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved21() = 0;
  // Replaces the whole array with the `count` entries of `values`.
  virtual HRESULT STDMETHODCALLTYPE SetReferenceArray(uint32_t attr, uint32_t count,
                                                      IquvObject** values) = 0;  // 22
  virtual HRESULT STDMETHODCALLTYPE Reserved23() = 0;
  virtual HRESULT STDMETHODCALLTYPE GetU32(uint32_t attr, uint32_t* value) = 0;  // 24
  virtual HRESULT STDMETHODCALLTYPE GetF64(uint32_t attr, double* value) = 0;    // 25
  virtual HRESULT STDMETHODCALLTYPE Reserved26() = 0;
  // The text is NUL-terminated, from the COM task allocator; the caller frees
  // it once with quvFree.
  virtual HRESULT STDMETHODCALLTYPE GetString(uint32_t attr, WCHAR** value) = 0;  // 27
  virtual HRESULT STDMETHODCALLTYPE Reserved28() = 0;
  // NULL when the reference is unset.
  virtual HRESULT STDMETHODCALLTYPE GetReference(uint32_t attr, IquvObject** value) = 0;  // 29
  virtual HRESULT STDMETHODCALLTYPE Reserved30() = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved31() = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved32() = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved33() = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved34() = 0;
  // Fills the first min(capacity, length) entries, each with a reference, and
  // sets *count to their number; capacity 0 with NULL values gives the length.
  virtual HRESULT STDMETHODCALLTYPE GetReferenceArray(uint32_t attr, uint32_t capacity, IquvObject** values,
                                                      uint32_t* count) = 0;                          // 35
  virtual HRESULT STDMETHODCALLTYPE AddToReferenceArray(uint32_t attr, IquvObject* value) = 0;       // 36
  virtual HRESULT STDMETHODCALLTYPE RemoveFromReferenceArray(uint32_t attr, IquvObject* value) = 0;  // 37
  virtual HRESULT STDMETHODCALLTYPE Reserved38() = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved39() = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved40() = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved41() = 0;
  // A failure or a NULL configuration both mean: none.
  virtual HRESULT STDMETHODCALLTYPE GetConfiguration(IquvConfiguration** configuration) = 0;  // 42

 protected:
  ~IquvObject() = default;
};

// The class of an object. Slot 3 GetID.
struct IquvClass : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetID(GUID* id) = 0;  // 3

 protected:
  ~IquvClass() = default;
};

// The store of one configuration. Slots 3-30; every slot the plug-in calls
// belongs here, since the configuration only extends this interface:
// 7 CreateObjectQuery, 12 Commit, 13 Revert, 17 CreateObject, 20 RemoveObject,
// 22 GetObject, 30 EnumObjects.
struct IquvStorage : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Reserved3() = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved4() = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved5() = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved6() = 0;
  // (1, 0) matches the class and every class derived from it; (0, 0) the class only.
  virtual HRESULT STDMETHODCALLTYPE CreateObjectQuery(GUID classId, uint32_t derived, uint32_t flags,
                                                      IquvQuery** query) = 0;  // 7
  virtual HRESULT STDMETHODCALLTYPE Reserved8() = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved9() = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved10() = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved11() = 0;
  // Stores every pending change; `flags` is 0, `out` may be NULL.
  virtual HRESULT STDMETHODCALLTYPE Commit(uint32_t flags, IUnknown** out) = 0;  // 12
  // Drops every uncommitted change.
  virtual HRESULT STDMETHODCALLTYPE Revert() = 0;  // 13
  virtual HRESULT STDMETHODCALLTYPE Reserved14() = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved15() = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved16() = 0;
  // `flags` 1: with the sub-objects that the class defines.
  virtual HRESULT STDMETHODCALLTYPE CreateObject(GUID classId, uint32_t flags,
                                                 IquvObject** object) = 0;  // 17
  virtual HRESULT STDMETHODCALLTYPE Reserved18() = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved19() = 0;
  // Removes that object only; `out` may be NULL.
  virtual HRESULT STDMETHODCALLTYPE RemoveObject(GUID id, IUnknown** out) = 0;  // 20
  virtual HRESULT STDMETHODCALLTYPE Reserved21() = 0;
  virtual HRESULT STDMETHODCALLTYPE GetObject(GUID id, IquvObject** object) = 0;  // 22
  virtual HRESULT STDMETHODCALLTYPE Reserved23() = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved24() = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved25() = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved26() = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved27() = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved28() = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved29() = 0;
  // A snapshot of the ids that match the query.
  virtual HRESULT STDMETHODCALLTYPE EnumObjects(IquvQuery* query, IquvEnumID** ids) = 0;  // 30

 protected:
  ~IquvStorage() = default;
};

// A configuration: the storage, and whatever the host adds from slot 31 on,
// none of which the plug-in calls. The pointer that
// IquvObject::GetConfiguration hands back serves as both interfaces.
struct IquvConfiguration : public IquvStorage {
 protected:
  ~IquvConfiguration() = default;
};

// Terms of an object query; an object matches when every term's attribute
// equals its value, uncommitted values included.
// Slots: 3 AddI32Term, 4 AddU32Term, 6 AddStringTerm.
struct IquvQuery : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE AddI32Term(uint32_t attr, int32_t value) = 0;   // 3
  virtual HRESULT STDMETHODCALLTYPE AddU32Term(uint32_t attr, uint32_t value) = 0;  // 4
  virtual HRESULT STDMETHODCALLTYPE Reserved5() = 0;
  virtual HRESULT STDMETHODCALLTYPE AddStringTerm(uint32_t attr, const WCHAR* value) = 0;  // 6

 protected:
  ~IquvQuery() = default;
};

// Object ids of an enumeration. Slot 3 Next: `count` is 1; S_OK with an id,
// S_FALSE at the end. It survives the removal of the objects it returned.
struct IquvEnumID : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Next(uint32_t count, GUID* ids, uint32_t* fetched) = 0;  // 3

 protected:
  ~IquvEnumID() = default;
};

// The host's utility library, quvutils.dll; C calling convention.
extern "C" {
// Sets an attribute from its text form, converted by the attribute's type.
HRESULT __cdecl quvSetAttributeValueFromString(IquvObject* object, uint32_t attr, const char* text);
// Frees a text that IquvObject::GetString returned.
void __cdecl quvFree(void* memory);
}
