// A DLL that imports the two functions of quvutils.dll through the import
// library, as the module does, and hands them to the test program.
#include "platform/win.h"
#include "store/interfaces.h"

extern "C" __declspec(dllexport) HRESULT
    __cdecl ClientSetFromText(IquvObject* object, uint32_t attr, const char* text) {
  return quvSetAttributeValueFromString(object, attr, text);
}

extern "C" __declspec(dllexport) void __cdecl ClientFree(void* memory) { quvFree(memory); }
