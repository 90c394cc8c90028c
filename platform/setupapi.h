// The device-setup functions, as the plug-in finds them: by name with
// GetProcAddress in the module loaded as "SetupAPI.dll". All use the standard
// calling convention (WINAPI).
#pragma once

#include "platform/win.h"

namespace plat {

typedef HDEVINFO(WINAPI* SetupDiGetClassDevsAFn)(const GUID* classGuid, PCSTR enumerator, HWND parent,
                                                 DWORD flags);
typedef BOOL(WINAPI* SetupDiEnumDeviceInterfacesFn)(HDEVINFO set, PSP_DEVINFO_DATA deviceInfo,
                                                    const GUID* interfaceClass, DWORD memberIndex,
                                                    PSP_DEVICE_INTERFACE_DATA interfaceData);
typedef BOOL(WINAPI* SetupDiGetDeviceInterfaceDetailAFn)(HDEVINFO set,
                                                         PSP_DEVICE_INTERFACE_DATA interfaceData,
                                                         PSP_DEVICE_INTERFACE_DETAIL_DATA_A detail,
                                                         DWORD detailSize, PDWORD requiredSize,
                                                         PSP_DEVINFO_DATA deviceInfo);
typedef BOOL(WINAPI* SetupDiEnumDeviceInfoFn)(HDEVINFO set, DWORD memberIndex, PSP_DEVINFO_DATA deviceInfo);
typedef BOOL(WINAPI* SetupDiDestroyDeviceInfoListFn)(HDEVINFO set);
typedef BOOL(WINAPI* SetupDiRemoveDeviceFn)(HDEVINFO set, PSP_DEVINFO_DATA deviceInfo);

}  // namespace plat
