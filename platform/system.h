// The Windows services the plug-in calls, by their Windows names and signatures.
//
// The plug-in calls them as plat::Name. Which implementation answers is chosen
// at link time: the module links vestoq_platform_win32 (the real Windows
// calls, only in the Windows build); every unit-test executable links
// sim_system (sim/system/system.h), a simulated Windows that tests control.
//
// strtoul and _stricmp keep their 32-bit Windows meaning in both builds: the
// result of strtoul is 32-bit and saturates at 0xFFFFFFFF, _stricmp folds
// ASCII letters only. Both have one implementation (platform/crt.cpp) shared
// by the two builds.
//
// The device-setup functions are not here: the plug-in looks them up in
// "SetupAPI.dll" with GetProcAddress (their types are in platform/setupapi.h,
// included below). Likewise the driver library's operations
// (platform/kinetra32.h).
#pragma once

#include "platform/setupapi.h"
#include "platform/win.h"

namespace plat {

// Kernel: run-time loading, module and system paths, OS version.
HMODULE LoadLibraryA(LPCSTR fileName);
FARPROC GetProcAddress(HMODULE module, LPCSTR procName);
BOOL FreeLibrary(HMODULE module);
// NULL: the path of the host's executable.
DWORD GetModuleFileNameA(HMODULE module, LPSTR fileName, DWORD size);
UINT GetSystemDirectoryA(LPSTR buffer, UINT size);
BOOL GetVersionExA(LPOSVERSIONINFOA info);

// Text. The ANSI code page (CP_ACP) is the system's, or 65001 (CP_UTF8) for a
// host whose manifest asks for UTF-8; IsDBCSLeadByte tests against it and is
// FALSE on any code page that is not double-byte, UTF-8 included.
UINT GetACP();
BOOL IsDBCSLeadByte(BYTE testChar);
int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR multiByte, int multiByteCount, LPWSTR wide,
                        int wideCount);
int lstrlenA(LPCSTR text);

// Registry.
LONG RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD options, REGSAM desired, PHKEY result);
LONG RegQueryValueExA(HKEY key, LPCSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data,
                      LPDWORD dataSize);
LONG RegCloseKey(HKEY key);

// User interface.
int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);

// Version information of a file.
DWORD GetFileVersionInfoSizeA(LPCSTR fileName, LPDWORD handle);
BOOL GetFileVersionInfoA(LPCSTR fileName, DWORD handle, DWORD size, LPVOID data);
BOOL VerQueryValueA(LPCVOID block, LPCSTR subBlock, LPVOID* buffer, PUINT length);

// COM task memory and automation strings.
LPVOID CoTaskMemAlloc(SIZE_T size);
void CoTaskMemFree(LPVOID block);
BSTR SysAllocString(const OLECHAR* text);
void SysFreeString(BSTR text);
UINT SysStringLen(BSTR text);

// The calling thread's error record. GetErrorInfo hands the record over (the
// thread's slot is empty afterwards) and answers S_FALSE when there is none.
HRESULT GetErrorInfo(ULONG reserved, IErrorInfo** info);
HRESULT SetErrorInfo(ULONG reserved, IErrorInfo* info);

// C library, with the meaning of 32-bit Windows on both builds.
ULONG strtoul(const char* text, char** end, int base);
int _stricmp(const char* a, const char* b);

}  // namespace plat
