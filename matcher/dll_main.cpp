// The entry point of Bregexp.dll. The tool loads and unloads the library on every run, so
// whatever the library takes at load must be given back at unload, or the tool grows by it with
// every press.
//
// The library is built without exceptions and links no part of the C++ runtime that keeps
// anything from load to unload (memory_guard.h). What it takes itself is the thread-local slot
// of its guarded calls, given back here.
#include <windows.h>

#include "memory_guard.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) return matcher::tracked::Start() ? TRUE : FALSE;
  if (reason == DLL_PROCESS_DETACH) matcher::tracked::Stop();
  return TRUE;
}
