// Built as AfxHookSource2.dll: a module with HLAE's hook module's name and
// nothing in it, for the stand-in game to load.
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
