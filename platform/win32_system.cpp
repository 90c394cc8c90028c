// The plat:: services on real Windows: each forwards to the Windows function of
// the same name. strtoul and _stricmp are in crt.cpp.
#include "platform/system.h"

namespace plat {

// The leading :: is what reaches Windows: inside plat, an unqualified LoadLibraryA would name this
// forwarder and call itself without end.
HMODULE LoadLibraryA(LPCSTR fileName) { return ::LoadLibraryA(fileName); }
FARPROC GetProcAddress(HMODULE module, LPCSTR procName) { return ::GetProcAddress(module, procName); }
BOOL FreeLibrary(HMODULE module) { return ::FreeLibrary(module); }
// A result equal to `size` means the path was cut short: with 260, a path of 259 characters still
// fits beside its NUL.
DWORD GetModuleFileNameA(HMODULE module, LPSTR fileName, DWORD size) {
  return ::GetModuleFileNameA(module, fileName, size);
}
// A result of `size` or more means nothing usable was written: for a 19-character directory,
// success gives 19, while a 10-byte buffer gives 20, the NUL included.
UINT GetSystemDirectoryA(LPSTR buffer, UINT size) { return ::GetSystemDirectoryA(buffer, size); }
// The caller sets info->dwOSVersionInfoSize before the call; without it the call fails.
BOOL GetVersionExA(LPOSVERSIONINFOA info) {
  // Deprecated in newer headers but still the call the plug-in makes.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  return ::GetVersionExA(info);
#pragma GCC diagnostic pop
}

UINT GetACP() { return ::GetACP(); }
BOOL IsDBCSLeadByte(BYTE testChar) { return ::IsDBCSLeadByte(testChar); }
// With multiByteCount -1 the NUL is converted and counted, so "abc" gives 4; with 3 it gives 3 and
// `wide` gets no NUL.
int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR multiByte, int multiByteCount, LPWSTR wide,
                        int wideCount) {
  return ::MultiByteToWideChar(codePage, flags, multiByte, multiByteCount, wide, wideCount);
}
int lstrlenA(LPCSTR text) { return ::lstrlenA(text); }

LONG RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD options, REGSAM desired, PHKEY result) {
  return ::RegOpenKeyExA(key, subKey, options, desired, result);
}
// *dataSize is capacity in bytes on entry and the value's size on return, so set it again before
// each reuse.
LONG RegQueryValueExA(HKEY key, LPCSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data,
                      LPDWORD dataSize) {
  return ::RegQueryValueExA(key, valueName, reserved, type, data, dataSize);
}
LONG RegCloseKey(HKEY key) { return ::RegCloseKey(key); }

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
  return ::MessageBoxA(owner, text, caption, type);
}

DWORD GetFileVersionInfoSizeA(LPCSTR fileName, LPDWORD handle) {
  return ::GetFileVersionInfoSizeA(fileName, handle);
}
BOOL GetFileVersionInfoA(LPCSTR fileName, DWORD handle, DWORD size, LPVOID data) {
  return ::GetFileVersionInfoA(fileName, handle, size, data);
}
// *buffer points into `block`, so it must not be freed, nor used once the block is gone.
BOOL VerQueryValueA(LPCVOID block, LPCSTR subBlock, LPVOID* buffer, PUINT length) {
  return ::VerQueryValueA(block, subBlock, buffer, length);
}

LPVOID CoTaskMemAlloc(SIZE_T size) { return ::CoTaskMemAlloc(size); }
void CoTaskMemFree(LPVOID block) { ::CoTaskMemFree(block); }
BSTR SysAllocString(const OLECHAR* text) { return ::SysAllocString(text); }
void SysFreeString(BSTR text) { ::SysFreeString(text); }
UINT SysStringLen(BSTR text) { return ::SysStringLen(text); }

HRESULT GetErrorInfo(ULONG reserved, IErrorInfo** info) { return ::GetErrorInfo(reserved, info); }
HRESULT SetErrorInfo(ULONG reserved, IErrorInfo* info) { return ::SetErrorInfo(reserved, info); }

}  // namespace plat
