// Where the tool finds Bregexp.dll: beside the program, in the system folder or in the Windows
// folder, and nowhere else. A bare LoadLibrary would also search the current directory and the
// folders on PATH, so a stray Bregexp.dll in whatever folder the user works in would run inside
// the tool; the Windows folder is among the three because users have long put shared libraries of
// this kind there, and only administrators can write to it.
#pragma once

#include <windows.h>

// The loader's LoadLibraryExW, or a test's stand-in for it.
using LoadLibraryExWFunction = HMODULE(WINAPI*)(LPCWSTR name, HANDLE file, DWORD flags);

// Loads Bregexp.dll from the first of those folders that holds a file or folder of that name.
// Null when none does, and when the one there does not load: a later folder's copy never stands
// in for it, nor does any other file that the loader's own search may take instead (the module
// loaded is checked to be that very file).
HMODULE LoadMatcherLibrary(LoadLibraryExWFunction load = LoadLibraryExW);
