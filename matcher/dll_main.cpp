// The entry point of Bregexp.dll. The tool loads and unloads the library on every run, so
// whatever the library's statically linked C++ runtime takes at load must be given back at
// unload, or the tool grows by it with every press.
//
// libstdc++ takes one block when it starts, the emergency pool from which it still throws when
// malloc fails (18,944 bytes here), and gives it back only in __gnu_cxx::__freeres, which it keeps
// for memory checkers to call at the very end. The end of a DLL is its unload, so it is called
// there. (The state that the posix thread model's runtime kept is avoided by building the library
// with the win32 thread model: matcher/CMakeLists.txt.)
#include <windows.h>

// Defined in libstdc++ (eh_alloc.cc), declared in none of its headers.
namespace __gnu_cxx {
void __freeres() noexcept;
}

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved) {
  // reserved is null for FreeLibrary, non-null when the process ends: then the other threads
  // have been stopped wherever they were, and the system takes all the memory back anyway.
  if (reason == DLL_PROCESS_DETACH && reserved == nullptr) __gnu_cxx::__freeres();
  return TRUE;
}
