// Where the tool finds Bregexp.dll (library_search.h): a stand-in library is put in one place at
// a time (beside this program, in the system folder, in the Windows folder of the test's Wine
// prefix, in the current directory, in a folder on PATH), or a broken one in an earlier place
// besides, and the search is run with the real loader and with one that, like a loader from
// before the search flags, refuses them with ERROR_INVALID_PARAMETER. Every place is cleaned
// before and after each test; the system's folders are shared with other test programs, which a
// resource lock keeps away meanwhile.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <cwctype>
#include <string>
#include <vector>

#include "cp932.h"
#include "function_pattern.h"
#include "library_search.h"
#include "message_box_watcher.h"
#include "output_window.h"
#include "prototype_extraction.h"
#include "stand_in_state.h"

namespace {

enum class Place { kNowhere, kBesideProgram, kSystemFolder, kWindowsFolder, kCurrentDirectory,
                   kFolderOnPath };
enum class Loader { kToday, kBeforeSearchFlags };

// A path of the build tree, which CMake hands over in UTF-8.
std::wstring Wide(const char* text) {
  int length = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
  std::wstring wide(static_cast<size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text, -1, wide.data(), length);
  wide.resize(wide.size() - 1);
  std::replace(wide.begin(), wide.end(), L'/', L'\\');
  return wide;
}

std::string Narrow(const std::wstring& wide) {
  int length = WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string text(static_cast<size_t>(length), '\0');
  WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, text.data(), length, nullptr, nullptr);
  text.resize(text.size() - 1);
  return text;
}

std::wstring Lower(std::wstring text) {
  for (wchar_t& c : text) c = static_cast<wchar_t>(std::towlower(c));
  return text;
}

std::wstring ProgramFolder() {
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring folder = path;
  return folder.substr(0, folder.find_last_of(L'\\'));
}

std::wstring Folder(UINT(WINAPI* get)(LPWSTR, UINT)) {
  wchar_t path[MAX_PATH] = {};
  get(path, MAX_PATH);
  return path;
}

std::wstring FolderOf(Place place) {
  switch (place) {
    case Place::kBesideProgram: return ProgramFolder();
    case Place::kSystemFolder: return Folder(GetSystemDirectoryW);
    case Place::kWindowsFolder: return Folder(GetSystemWindowsDirectoryW);
    case Place::kCurrentDirectory: return ProgramFolder() + L"\\current directory";
    case Place::kFolderOnPath: return ProgramFolder() + L"\\on the path";
    case Place::kNowhere: break;
  }
  return {};
}

std::wstring LibraryAt(Place place) { return FolderOf(place) + L"\\Bregexp.dll"; }

const Place kEveryPlace[] = {Place::kBesideProgram, Place::kSystemFolder, Place::kWindowsFolder,
                             Place::kCurrentDirectory, Place::kFolderOnPath};

struct LoadCall {
  std::wstring name;
  DWORD flags;
};
std::vector<LoadCall> g_calls;  // every call of the two loaders below, cleared by each test

HMODULE WINAPI TodaysLoader(LPCWSTR name, HANDLE file, DWORD flags) {
  g_calls.push_back({name, flags});
  return LoadLibraryExW(name, file, flags);
}

constexpr DWORD kSearchFlags = 0x00001F00;  // every LOAD_LIBRARY_SEARCH_* flag

HMODULE WINAPI LoaderBeforeSearchFlags(LPCWSTR name, HANDLE file, DWORD flags) {
  g_calls.push_back({name, flags});
  if (flags & kSearchFlags) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return LoadLibraryExW(name, file, flags);
}

bool IsFullPath(const std::wstring& name) {
  return name.size() > 3 && name[1] == L':' && name[2] == L'\\';
}

// Puts the stand-in library in one place, sets up the current directory and PATH, and puts
// everything back afterwards.
class LibrarySearch : public ::testing::Test {
 protected:
  void SetUp() override {
    CreateDirectoryW(FolderOf(Place::kCurrentDirectory).c_str(), nullptr);
    CreateDirectoryW(FolderOf(Place::kFolderOnPath).c_str(), nullptr);
    RemoveEverywhere();
    GetCurrentDirectoryW(MAX_PATH, previousDirectory_);
    ASSERT_TRUE(SetCurrentDirectoryW(FolderOf(Place::kCurrentDirectory).c_str()));
    DWORD length = GetEnvironmentVariableW(L"PATH", nullptr, 0);
    previousPath_.resize(length);
    GetEnvironmentVariableW(L"PATH", previousPath_.data(), length);
    previousPath_.resize(length ? length - 1 : 0);
    SetEnvironmentVariableW(L"PATH",
                            (FolderOf(Place::kFolderOnPath) + L";" + previousPath_).c_str());
    g_calls.clear();
  }

  void TearDown() override {
    SetCurrentDirectoryW(previousDirectory_);
    SetEnvironmentVariableW(L"PATH", previousPath_.c_str());
    RemoveEverywhere();
  }

  static void RemoveEverywhere() {
    for (Place place : kEveryPlace) DeleteFileW(LibraryAt(place).c_str());
  }

  static void Install(Place place) {
    if (place == Place::kNowhere) return;
    std::wstring from = Wide(QUELVANE_STAND_IN_DIR "/stand_in_full.dll");
    ASSERT_TRUE(CopyFileW(from.c_str(), LibraryAt(place).c_str(), FALSE))
        << Narrow(LibraryAt(place));
  }

  // A file of the library's name that no loader takes: a text.
  static void InstallBroken(Place place) {
    if (place == Place::kNowhere) return;
    HANDLE file = CreateFileW(LibraryAt(place).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << Narrow(LibraryAt(place));
    const char text[] = "not a library\r\n";
    DWORD written = 0;
    WriteFile(file, text, sizeof text - 1, &written, nullptr);
    CloseHandle(file);
    ASSERT_EQ(written, sizeof text - 1);
  }

  wchar_t previousDirectory_[MAX_PATH] = {};
  std::wstring previousPath_;
};

struct SearchCase {
  const char* name;
  Loader loader;
  Place place;                    // of the stand-in library
  bool found;
  Place broken = Place::kNowhere;  // of a broken one, a place searched before the stand-in's
};
void PrintTo(const SearchCase& row, std::ostream* out) { *out << row.name; }

class SearchRow : public LibrarySearch, public ::testing::WithParamInterface<SearchCase> {};

TEST_P(SearchRow, FindsTheLibraryOnlyInItsOwnPlaces) {
  const SearchCase& row = GetParam();
  Install(row.place);
  InstallBroken(row.broken);
  if (row.place == Place::kCurrentDirectory || row.place == Place::kFolderOnPath) {
    // Else the row would prove nothing: the usual search does look there.
    HMODULE usual = LoadLibraryW(L"Bregexp.dll");
    ASSERT_NE(usual, nullptr) << "the usual search does not find the library there";
    FreeLibrary(usual);
  }

  HMODULE module = LoadMatcherLibrary(
      row.loader == Loader::kToday ? TodaysLoader : LoaderBeforeSearchFlags);

  if (row.found) {
    ASSERT_NE(module, nullptr);
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(module, path, MAX_PATH);
    EXPECT_EQ(Lower(path), Lower(LibraryAt(row.place))) << Narrow(path);
  } else {
    EXPECT_EQ(module, nullptr);
  }
  if (module) FreeLibrary(module);

  // First the loader's own safe search by name; after that, full paths only: with today's
  // loader the Windows folder's, unless one of the loader's own folders holds a file of the
  // library's name (loaded or not); with the old one the first of the three places that holds
  // such a file.
  ASSERT_FALSE(g_calls.empty());
  EXPECT_EQ(g_calls[0].name, L"Bregexp.dll");
  EXPECT_EQ(g_calls[0].flags, static_cast<DWORD>(LOAD_LIBRARY_SEARCH_DEFAULT_DIRS));
  std::vector<std::wstring> tried;
  for (size_t i = 1; i < g_calls.size(); ++i) {
    EXPECT_TRUE(IsFullPath(g_calls[i].name)) << "call " << i << ": " << Narrow(g_calls[i].name);
    tried.push_back(Lower(g_calls[i].name));
  }
  const Place first = row.broken != Place::kNowhere ? row.broken
                      : row.found                   ? row.place
                                                    : Place::kNowhere;
  const bool loadersOwn = first == Place::kBesideProgram || first == Place::kSystemFolder;
  std::vector<std::wstring> order;
  if (row.loader == Loader::kToday) {
    if (!loadersOwn) order = {Lower(LibraryAt(Place::kWindowsFolder))};
  } else if (loadersOwn || first == Place::kWindowsFolder) {
    order = {Lower(LibraryAt(first))};
  }
  EXPECT_EQ(tried, order);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, SearchRow,
    ::testing::Values(
        SearchCase{"BesideTheProgram", Loader::kToday, Place::kBesideProgram, true},
        SearchCase{"InTheSystemFolder", Loader::kToday, Place::kSystemFolder, true},
        SearchCase{"InTheWindowsFolder", Loader::kToday, Place::kWindowsFolder, true},
        SearchCase{"InTheCurrentDirectory", Loader::kToday, Place::kCurrentDirectory, false},
        SearchCase{"InAFolderOnPath", Loader::kToday, Place::kFolderOnPath, false},
        SearchCase{"Nowhere", Loader::kToday, Place::kNowhere, false},
        // The one the user put first in the search is the one used, or none is.
        SearchCase{"BrokenBesideTheProgramGoodInTheWindowsFolder", Loader::kToday,
                   Place::kWindowsFolder, false, Place::kBesideProgram},
        SearchCase{"BrokenInTheSystemFolderGoodInTheWindowsFolder", Loader::kToday,
                   Place::kWindowsFolder, false, Place::kSystemFolder},
        SearchCase{"OldLoaderBesideTheProgram", Loader::kBeforeSearchFlags,
                   Place::kBesideProgram, true},
        SearchCase{"OldLoaderInTheSystemFolder", Loader::kBeforeSearchFlags,
                   Place::kSystemFolder, true},
        SearchCase{"OldLoaderInTheWindowsFolder", Loader::kBeforeSearchFlags,
                   Place::kWindowsFolder, true},
        SearchCase{"OldLoaderInTheCurrentDirectory", Loader::kBeforeSearchFlags,
                   Place::kCurrentDirectory, false},
        SearchCase{"OldLoaderInAFolderOnPath", Loader::kBeforeSearchFlags, Place::kFolderOnPath,
                   false},
        SearchCase{"OldLoaderNowhere", Loader::kBeforeSearchFlags, Place::kNowhere, false},
        SearchCase{"OldLoaderBrokenBesideTheProgramGoodInTheWindowsFolder",
                   Loader::kBeforeSearchFlags, Place::kWindowsFolder, false,
                   Place::kBesideProgram}),
    [](const auto& info) { return std::string(info.param.name); });

// The same through the tool's run: what the user sees is a run, or the load box.
struct RunCase {
  const char* name;
  Place place;
  bool found;
  Place broken = Place::kNowhere;
};
void PrintTo(const RunCase& row, std::ostream* out) { *out << row.name; }

class ToolRun : public LibrarySearch, public ::testing::WithParamInterface<RunCase> {};

TEST_P(ToolRun, UsesTheLibraryOrShowsTheLoadBox) {
  const RunCase& row = GetParam();
  HANDLE mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                      sizeof(StandInState), STAND_IN_STATE_NAME);
  ASSERT_NE(mapping, nullptr);
  auto* state = static_cast<StandInState*>(MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0));
  ASSERT_NE(state, nullptr);
  std::memset(state, 0, sizeof *state);
  Install(row.place);
  InstallBroken(row.broken);

  std::vector<ObservedBox> boxes;
  int result;
  {
    MessageBoxWatcher watcher;
    OutputWindow window;
    char text[] = "int f(int x)\r\n\0\0\0";
    result = ExtractPrototypes(text, FunctionPattern, window.dialog());
    boxes = watcher.boxes();
  }

  EXPECT_EQ(result, 0);
  EXPECT_EQ(state->attached, row.found ? 1 : 0);
  EXPECT_EQ(state->matchCalls, row.found ? 1 : 0);
  if (row.found) {
    EXPECT_TRUE(boxes.empty());
  } else {
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, Cp932("Bregexp.dllロードに失敗しました"));
  }
  UnmapViewOfFile(state);
  CloseHandle(mapping);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ToolRun,
    ::testing::Values(RunCase{"InTheWindowsFolder", Place::kWindowsFolder, true},
                      RunCase{"InAFolderOnPath", Place::kFolderOnPath, false},
                      RunCase{"BrokenBesideTheProgramGoodInTheWindowsFolder",
                              Place::kWindowsFolder, false, Place::kBesideProgram}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
