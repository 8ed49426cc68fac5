// Where the tool finds Bregexp.dll (library_search.h): a stand-in library is put in one place at
// a time (beside this program, in the system folder, in the Windows folder of the test's Wine
// prefix, in the current directory, in a folder on PATH), or besides it, in an earlier place,
// something of the library's name that no loader takes (a text, an empty file, a library cut
// short, a library for x64, a folder). The search is run with the real loader, with one that,
// like a loader from before the search flags, refuses them with ERROR_INVALID_PARAMETER, and with
// one whose search takes another copy of the library than the one first in the tool's order, as
// a 64-bit Windows might pass over a library of the other machine. Every place is cleaned
// before and after each test; the system's folders are shared with other test programs, which a
// resource lock keeps away meanwhile.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <cwctype>
#include <memory>
#include <string>
#include <vector>

#include "cp932.h"
#include "function_pattern.h"
#include "import_hook.h"
#include "library_search.h"
#include "message_box_watcher.h"
#include "output_window.h"
#include "prototype_extraction.h"
#include "stand_in_state.h"

namespace {

enum class Place { kNowhere, kBesideProgram, kSystemFolder, kWindowsFolder, kCurrentDirectory,
                   kFolderOnPath };
enum class Loader { kToday, kBeforeSearchFlags, kTakesAnotherCopy };
// What stands in the earlier place: files and a folder of the library's name that no loader takes.
enum class Broken { kText, kEmpty, kTruncated, kOtherMachine, kFolder };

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

// The copy that the loader of kTakesAnotherCopy takes, in a folder that nothing else searches.
std::wstring AnotherCopy() { return ProgramFolder() + L"\\another copy\\Bregexp.dll"; }

const Place kEveryPlace[] = {Place::kBesideProgram, Place::kSystemFolder, Place::kWindowsFolder,
                             Place::kCurrentDirectory, Place::kFolderOnPath};

struct LoadCall {
  std::wstring name;
  DWORD flags;
};
std::vector<LoadCall> g_calls;  // every call of the two loaders below, cleared by each test

// The system's loader itself, also while a test has put a stand-in in the program's import table.
const LoadLibraryExWFunction kSystemLoader = reinterpret_cast<LoadLibraryExWFunction>(
    reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "LoadLibraryExW")));

HMODULE WINAPI TodaysLoader(LPCWSTR name, HANDLE file, DWORD flags) {
  g_calls.push_back({name, flags});
  return kSystemLoader(name, file, flags);
}

constexpr DWORD kSearchFlags = 0x00001F00;  // every LOAD_LIBRARY_SEARCH_* flag

HMODULE WINAPI LoaderBeforeSearchFlags(LPCWSTR name, HANDLE file, DWORD flags) {
  g_calls.push_back({name, flags});
  if (flags & kSearchFlags) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return kSystemLoader(name, file, flags);
}

// Asked to search for the library, loads the other copy instead.
HMODULE WINAPI LoaderTakingAnotherCopy(LPCWSTR name, HANDLE file, DWORD flags) {
  g_calls.push_back({name, flags});
  if (flags & kSearchFlags) return kSystemLoader(AnotherCopy().c_str(), file, 0);
  return kSystemLoader(name, file, flags);
}

LoadLibraryExWFunction LoaderOf(Loader loader) {
  switch (loader) {
    case Loader::kBeforeSearchFlags: return LoaderBeforeSearchFlags;
    case Loader::kTakesAnotherCopy: return LoaderTakingAnotherCopy;
    case Loader::kToday: break;
  }
  return TodaysLoader;
}

// A library built for x64, as small as the format allows: its headers, and no section.
std::string X64Library() {
  IMAGE_DOS_HEADER dos = {};
  dos.e_magic = IMAGE_DOS_SIGNATURE;
  dos.e_lfanew = sizeof dos;
  IMAGE_NT_HEADERS64 nt = {};
  nt.Signature = IMAGE_NT_SIGNATURE;
  nt.FileHeader.Machine = IMAGE_FILE_MACHINE_AMD64;
  nt.FileHeader.SizeOfOptionalHeader = sizeof nt.OptionalHeader;
  nt.FileHeader.Characteristics =
      IMAGE_FILE_EXECUTABLE_IMAGE | IMAGE_FILE_LARGE_ADDRESS_AWARE | IMAGE_FILE_DLL;
  IMAGE_OPTIONAL_HEADER64& optional = nt.OptionalHeader;
  optional.Magic = IMAGE_NT_OPTIONAL_HDR64_MAGIC;
  optional.ImageBase = 0x180000000ull;
  optional.SectionAlignment = 0x1000;
  optional.FileAlignment = 0x200;
  optional.MajorOperatingSystemVersion = optional.MajorSubsystemVersion = 6;
  optional.SizeOfImage = 0x1000;
  optional.SizeOfHeaders = 0x200;
  optional.Subsystem = IMAGE_SUBSYSTEM_WINDOWS_GUI;
  optional.DllCharacteristics =
      IMAGE_DLLCHARACTERISTICS_DYNAMIC_BASE | IMAGE_DLLCHARACTERISTICS_NX_COMPAT;
  optional.SizeOfStackReserve = optional.SizeOfHeapReserve = 0x100000;
  optional.SizeOfStackCommit = optional.SizeOfHeapCommit = 0x1000;
  optional.NumberOfRvaAndSizes = IMAGE_NUMBEROF_DIRECTORY_ENTRIES;
  std::string image(optional.SizeOfHeaders, '\0');
  std::memcpy(&image[0], &dos, sizeof dos);
  std::memcpy(&image[sizeof dos], &nt, sizeof nt);
  return image;
}

std::string FileBytes(const std::wstring& path) {
  std::string bytes;
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return bytes;
  bytes.resize(GetFileSize(file, nullptr));
  DWORD read = 0;
  ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr);
  CloseHandle(file);
  bytes.resize(read);
  return bytes;
}

bool WriteBytes(const std::wstring& path, const std::string& bytes) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(file);
  return written == bytes.size();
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
    std::wstring copy = AnotherCopy();
    CreateDirectoryW(copy.substr(0, copy.find_last_of(L'\\')).c_str(), nullptr);
    ASSERT_TRUE(CopyFileW(StandIn().c_str(), copy.c_str(), FALSE)) << Narrow(copy);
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
    for (Place place : kEveryPlace) {
      DeleteFileW(LibraryAt(place).c_str());
      RemoveDirectoryW(LibraryAt(place).c_str());
    }
  }

  static std::wstring StandIn() { return Wide(QUELVANE_STAND_IN_DIR "/stand_in_full.dll"); }

  static void Install(Place place) {
    if (place == Place::kNowhere) return;
    ASSERT_TRUE(CopyFileW(StandIn().c_str(), LibraryAt(place).c_str(), FALSE))
        << Narrow(LibraryAt(place));
  }

  // Something of the library's name that no loader takes.
  static void InstallBroken(Place place, Broken kind) {
    if (place == Place::kNowhere) return;
    const std::wstring path = LibraryAt(place);
    bool made = false;
    switch (kind) {
      case Broken::kText: made = WriteBytes(path, "not a library\r\n"); break;
      case Broken::kEmpty: made = WriteBytes(path, ""); break;
      case Broken::kTruncated: made = WriteBytes(path, FileBytes(StandIn()).substr(0, 1024)); break;
      case Broken::kOtherMachine: made = WriteBytes(path, X64Library()); break;
      case Broken::kFolder: made = CreateDirectoryW(path.c_str(), nullptr) != 0; break;
    }
    ASSERT_TRUE(made) << Narrow(path);
    HMODULE direct = kSystemLoader(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    const DWORD error = GetLastError();
    if (direct) FreeLibrary(direct);
    ASSERT_EQ(direct, nullptr) << "the loader takes " << Narrow(path);
    if (kind == Broken::kOtherMachine) {
      EXPECT_EQ(error, static_cast<DWORD>(ERROR_BAD_EXE_FORMAT));
    }
  }

  wchar_t previousDirectory_[MAX_PATH] = {};
  std::wstring previousPath_;
};

struct SearchCase {
  const char* name;
  Loader loader;
  Place place;  // of the stand-in library
  bool found;
  Place broken = Place::kNowhere;  // of a broken one, a place searched before the stand-in's
  Broken kind = Broken::kText;     // what the broken one is
};
void PrintTo(const SearchCase& row, std::ostream* out) { *out << row.name; }

class SearchRow : public LibrarySearch, public ::testing::WithParamInterface<SearchCase> {};

TEST_P(SearchRow, FindsTheLibraryOnlyInItsOwnPlaces) {
  const SearchCase& row = GetParam();
  Install(row.place);
  InstallBroken(row.broken, row.kind);
  if (row.place == Place::kCurrentDirectory || row.place == Place::kFolderOnPath) {
    // Else the row would prove nothing: the usual search does look there.
    HMODULE usual = LoadLibraryW(L"Bregexp.dll");
    ASSERT_NE(usual, nullptr) << "the usual search does not find the library there";
    FreeLibrary(usual);
  }

  HMODULE module = LoadMatcherLibrary(LoaderOf(row.loader));

  if (row.found) {
    ASSERT_NE(module, nullptr);
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(module, path, MAX_PATH);
    EXPECT_EQ(Lower(path), Lower(LibraryAt(row.place))) << Narrow(path);
  } else {
    EXPECT_EQ(module, nullptr);
    // Nor is anything of the name left loaded: a module the loader took in place of the one
    // first in the order was given back.
    EXPECT_EQ(GetModuleHandleW(L"Bregexp.dll"), nullptr);
  }
  if (module) FreeLibrary(module);

  // First the loader's own safe search by name; after that, full paths only: with today's
  // loader the Windows folder's, unless one of the loader's own folders holds a file or folder
  // of the library's name (loaded or not); with the old one the first of the three places that
  // holds one.
  ASSERT_FALSE(g_calls.empty());
  EXPECT_EQ(g_calls[0].name, L"Bregexp.dll");
  EXPECT_EQ(g_calls[0].flags, static_cast<DWORD>(LOAD_LIBRARY_SEARCH_DEFAULT_DIRS));
  std::vector<std::wstring> tried;
  for (size_t i = 1; i < g_calls.size(); ++i) {
    EXPECT_TRUE(IsFullPath(g_calls[i].name)) << "call " << i << ": " << Narrow(g_calls[i].name);
    tried.push_back(Lower(g_calls[i].name));
  }
  const bool toolsPlace = row.place == Place::kBesideProgram ||
                          row.place == Place::kSystemFolder || row.place == Place::kWindowsFolder;
  const Place first = row.broken != Place::kNowhere ? row.broken
                      : toolsPlace                  ? row.place
                                                    : Place::kNowhere;
  const bool loadersOwn = first == Place::kBesideProgram || first == Place::kSystemFolder;
  std::vector<std::wstring> order;
  if (row.loader == Loader::kTakesAnotherCopy) {
    // Its search always loads something, which is then found not to be the file first in the
    // order: nothing is tried after it.
  } else if (row.loader == Loader::kToday) {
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
        SearchCase{"TextBesideTheProgramGoodInTheWindowsFolder", Loader::kToday,
                   Place::kWindowsFolder, false, Place::kBesideProgram, Broken::kText},
        SearchCase{"EmptyFileBesideTheProgramGoodInTheWindowsFolder", Loader::kToday,
                   Place::kWindowsFolder, false, Place::kBesideProgram, Broken::kEmpty},
        SearchCase{"TruncatedLibraryBesideTheProgramGoodInTheWindowsFolder", Loader::kToday,
                   Place::kWindowsFolder, false, Place::kBesideProgram, Broken::kTruncated},
        SearchCase{"X64LibraryBesideTheProgramGoodInTheWindowsFolder", Loader::kToday,
                   Place::kWindowsFolder, false, Place::kBesideProgram, Broken::kOtherMachine},
        SearchCase{"FolderBesideTheProgramGoodInTheWindowsFolder", Loader::kToday,
                   Place::kWindowsFolder, false, Place::kBesideProgram, Broken::kFolder},
        // The loader's own search goes on to the system folder past what it cannot take.
        SearchCase{"FolderBesideTheProgramGoodInTheSystemFolder", Loader::kToday,
                   Place::kSystemFolder, false, Place::kBesideProgram, Broken::kFolder},
        SearchCase{"X64LibraryBesideTheProgramGoodInTheSystemFolder", Loader::kToday,
                   Place::kSystemFolder, false, Place::kBesideProgram, Broken::kOtherMachine},
        SearchCase{"TextInTheSystemFolderGoodInTheWindowsFolder", Loader::kToday,
                   Place::kWindowsFolder, false, Place::kSystemFolder, Broken::kText},
        SearchCase{"X64LibraryInTheSystemFolderGoodInTheWindowsFolder", Loader::kToday,
                   Place::kWindowsFolder, false, Place::kSystemFolder, Broken::kOtherMachine},
        // A loader whose search takes another copy than the one beside the program.
        SearchCase{"LoaderTakingAnotherCopyOfTheOneBesideTheProgram", Loader::kTakesAnotherCopy,
                   Place::kBesideProgram, false},
        SearchCase{"LoaderTakingAnotherCopyOfTheOneInTheWindowsFolder", Loader::kTakesAnotherCopy,
                   Place::kWindowsFolder, false},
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
        SearchCase{"OldLoaderTextBesideTheProgramGoodInTheWindowsFolder",
                   Loader::kBeforeSearchFlags, Place::kWindowsFolder, false,
                   Place::kBesideProgram, Broken::kText},
        SearchCase{"OldLoaderX64LibraryBesideTheProgramGoodInTheSystemFolder",
                   Loader::kBeforeSearchFlags, Place::kSystemFolder, false,
                   Place::kBesideProgram, Broken::kOtherMachine},
        SearchCase{"OldLoaderFolderInTheSystemFolderGoodInTheWindowsFolder",
                   Loader::kBeforeSearchFlags, Place::kWindowsFolder, false,
                   Place::kSystemFolder, Broken::kFolder}),
    [](const auto& info) { return std::string(info.param.name); });

// The same through the tool's run: what the user sees is a run, or the load box.
struct RunCase {
  const char* name;
  Place place;
  bool found;
  Place broken = Place::kNowhere;
  Broken kind = Broken::kText;
  Loader loader = Loader::kToday;  // kTakesAnotherCopy: in place of the system's, for the run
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
  InstallBroken(row.broken, row.kind);

  std::vector<ObservedBox> boxes;
  int result;
  {
    std::unique_ptr<ImportHook> hook;
    if (row.loader == Loader::kTakesAnotherCopy) {
      hook = std::make_unique<ImportHook>("KERNEL32.dll", "LoadLibraryExW",
                                          reinterpret_cast<void*>(LoaderTakingAnotherCopy));
      ASSERT_TRUE(hook->installed());
    }
    MessageBoxWatcher watcher;
    OutputWindow window;
    char text[] = "int f(int x)\r\n\0\0\0";
    result = ExtractPrototypes(text, FunctionPattern, window.dialog());
    boxes = watcher.boxes();
  }

  EXPECT_EQ(result, 0);
  // Only the loader that takes another copy loads a library that is not used.
  EXPECT_EQ(state->attached, row.found || row.loader == Loader::kTakesAnotherCopy ? 1 : 0);
  EXPECT_EQ(state->loaded, 0);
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
                      RunCase{"TextBesideTheProgramGoodInTheWindowsFolder",
                              Place::kWindowsFolder, false, Place::kBesideProgram, Broken::kText},
                      RunCase{"X64LibraryBesideTheProgramGoodInTheSystemFolder",
                              Place::kSystemFolder, false, Place::kBesideProgram,
                              Broken::kOtherMachine},
                      RunCase{"FolderBesideTheProgramGoodInTheSystemFolder", Place::kSystemFolder,
                              false, Place::kBesideProgram, Broken::kFolder},
                      RunCase{"LoaderTakingAnotherCopyOfTheOneBesideTheProgram",
                              Place::kBesideProgram, false, Place::kNowhere, Broken::kText,
                              Loader::kTakesAnotherCopy}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
