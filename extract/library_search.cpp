// See library_search.h. The loader itself searches the program's folder and the system folder
// (LOAD_LIBRARY_SEARCH_DEFAULT_DIRS); SetDllDirectoryA("") is no substitute, since under Wine it
// leaves the current directory in the search. Everything else is loaded by its full path, and
// whatever was loaded is checked to be the file of the first place that holds the name.
//
// Paths are handled as UTF-16: a program folder such as C:\ツール 表示\ holds CP932 characters
// whose second byte is 0x5C, the backslash, and an ANSI path cut at its last 0x5C would be cut
// in the middle of 表.
#include "library_search.h"

#include <string>

namespace {

constexpr wchar_t kLibraryName[] = L"Bregexp.dll";
// Windows allows no longer path, long-path prefix included.
constexpr size_t kLongestPath = 32768;

// The file a module was loaded from (null: the running program), or an empty string when the
// system cannot say.
std::wstring ModuleFile(HMODULE module) {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    DWORD length = GetModuleFileNameW(module, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return {};
    if (length < path.size()) {  // else the name was cut to fit
      path.resize(length);
      return path;
    }
    if (path.size() >= kLongestPath) return {};
    path.resize(path.size() * 2);
  }
}

// The running program's folder, or an empty string when the system cannot say.
std::wstring ProgramFolder() {
  std::wstring path = ModuleFile(nullptr);
  size_t last = path.find_last_of(L'\\');
  return last == std::wstring::npos ? std::wstring() : path.substr(0, last);
}

// A folder that one of the GetXxxDirectoryW functions names, or an empty string.
std::wstring NamedFolder(UINT(WINAPI* get)(LPWSTR, UINT)) {
  std::wstring folder(MAX_PATH, L'\0');
  for (;;) {
    UINT length = get(folder.data(), static_cast<UINT>(folder.size()));
    if (length == 0 || length >= kLongestPath) return {};
    if (length < folder.size()) {
      folder.resize(length);
      return folder;
    }
    folder.resize(length);  // the size it needs, its NUL included
  }
}

// The library's full path in folder, or an empty string for no folder.
std::wstring LibraryIn(std::wstring folder) {
  if (folder.empty()) return folder;
  if (folder.back() != L'\\') folder += L'\\';  // "C:\" already ends in one
  return folder + kLibraryName;
}

// Whether no file or folder of that path is there, so that looking further cannot take the place
// of a library that is: a name that cannot be checked (a folder that cannot be read) counts as
// there, and so does a folder of the library's name, which no loader takes for the library.
bool Absent(const std::wstring& path) {
  if (path.empty()) return true;
  DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) return false;
  DWORD error = GetLastError();
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

// The shared Windows folder. GetWindowsDirectoryW may name a private folder of the user's on a
// terminal server, where the user can write; this one only administrators can.
std::wstring WindowsFolderLibrary() { return LibraryIn(NamedFolder(GetSystemWindowsDirectoryW)); }

// The first of the three places, in their order, that holds a file or folder of the library's
// name, or an empty string when none does.
std::wstring FirstLibraryPlace() {
  const std::wstring places[] = {LibraryIn(ProgramFolder()),
                                 LibraryIn(NamedFolder(GetSystemDirectoryW)),
                                 WindowsFolderLibrary()};
  for (const std::wstring& path : places) {
    if (!path.empty() && !Absent(path)) return path;
  }
  return {};
}

// The file system's identity of a file (its volume and its number there), or false when it
// cannot be opened.
bool FileIdentity(const std::wstring& path, BY_HANDLE_FILE_INFORMATION& identity) {
  HANDLE file = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  bool known = GetFileInformationByHandle(file, &identity) != 0;
  CloseHandle(file);
  return known;
}

// Whether module was loaded from the file at path. The names are not compared: a short name, a
// name in other case, and on 64-bit Windows the 32-bit system folder, which the system names
// System32 to a 32-bit program and the loader may report as SysWOW64, are all one file.
bool LoadedFrom(HMODULE module, const std::wstring& path) {
  const std::wstring loaded = ModuleFile(module);
  BY_HANDLE_FILE_INFORMATION expected = {}, actual = {};
  return !loaded.empty() && FileIdentity(path, expected) && FileIdentity(loaded, actual) &&
         expected.dwVolumeSerialNumber == actual.dwVolumeSerialNumber &&
         expected.nFileIndexHigh == actual.nFileIndexHigh &&
         expected.nFileIndexLow == actual.nFileIndexLow;
}

// The search itself, by the loader's flags when it knows them; the module it loaded, unchecked.
HMODULE LoadFromTheFirstPlace(LoadLibraryExWFunction load) {
  if (HMODULE module = load(kLibraryName, nullptr, LOAD_LIBRARY_SEARCH_DEFAULT_DIRS)) return module;

  if (GetLastError() != ERROR_INVALID_PARAMETER) {
    // The loader's search failed. Only when neither of its folders holds the library does the
    // search go on: one that is there but does not load (damaged, or of another machine) is the
    // library the user put there, and another copy must not silently stand in for it.
    if (!Absent(LibraryIn(ProgramFolder())) ||
        !Absent(LibraryIn(NamedFolder(GetSystemDirectoryW))))
      return nullptr;
    // The library's own imports are looked for beside it and in the system folder only.
    std::wstring path = WindowsFolderLibrary();
    if (path.empty()) return nullptr;
    return load(path.c_str(), nullptr,
                LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
  }

  // A loader that predates the search flags (Vista, or 7 without its update for them): the
  // same folders in the same order, by full path, the first that holds the library alone. The
  // library's imports are then looked for beside it first.
  const std::wstring first = FirstLibraryPlace();
  if (first.empty()) return nullptr;
  return load(first.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

}  // namespace

HMODULE LoadMatcherLibrary(LoadLibraryExWFunction load) {
  HMODULE module = LoadFromTheFirstPlace(load);
  if (!module) return nullptr;
  // Whatever the loader's search did (a 64-bit Windows may pass over a library of the other
  // machine for another copy, and any loader hands back a module of the same name that the
  // process already holds), the library used is the one the user put first, or none is.
  const std::wstring first = FirstLibraryPlace();
  if (first.empty() || !LoadedFrom(module, first)) {
    FreeLibrary(module);
    return nullptr;
  }
  return module;
}
