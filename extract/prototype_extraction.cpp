// The tool's extraction run: binds Bregexp.dll for this one run, hands its two entry points to
// the extraction loop, and puts the list into the dialog's edit box after every match.
//
// The library is looked for only in the folders that library_search.h names.
//
// Nothing is held while a box is shown: every box comes after the library is unloaded.
#include "prototype_extraction.h"

#include <string>

#include "library_search.h"
#include "resource.h"

namespace {

// The texts this part shows, as CP932 bytes.
// "警告" (warning): the caption of every box.
constexpr char kWarningCaption[] = "\x8c\x78\x8d\x90";
// "Bregexp.dllロードに失敗しました" (loading Bregexp.dll failed).
constexpr char kLibraryLoadFailedText[] =
    "Bregexp.dll\x83\x8d\x81\x5b\x83\x68\x82\xc9\x8e\xb8\x94\x73\x82\xb5\x82\xdc\x82\xb5\x82\xbd";
// "関数ロードに失敗しました" (loading the functions failed).
constexpr char kFunctionLoadFailedText[] =
    "\x8a\xd6\x90\x94\x83\x8d\x81\x5b\x83\x68\x82\xc9\x8e\xb8\x94\x73\x82\xb5\x82\xdc\x82\xb5\x82\xbd";
// "検索に失敗しました" (the search failed); the matcher's own message follows on the next line.
constexpr char kSearchFailedText[] =
    "\x8c\x9f\x8d\xf5\x82\xc9\x8e\xb8\x94\x73\x82\xb5\x82\xdc\x82\xb5\x82\xbd";

void ShowWarning(const char* text) { MessageBoxA(nullptr, text, kWarningCaption, MB_OK); }

// Unloads the library on every way out of a run, an exception from the growing list included;
// Release() unloads it early, before a box is shown.
class LoadedLibrary {
 public:
  explicit LoadedLibrary(HMODULE module) : module_(module) {}
  ~LoadedLibrary() { Release(); }
  LoadedLibrary(const LoadedLibrary&) = delete;
  LoadedLibrary& operator=(const LoadedLibrary&) = delete;

  HMODULE get() const { return module_; }
  void Release() {
    if (module_) FreeLibrary(module_);
    module_ = nullptr;
  }

 private:
  HMODULE module_;
};

}  // namespace

int ExtractPrototypes(WorkText text, const char* pattern, HWND dialog) {
  LoadedLibrary library(LoadMatcherLibrary());
  if (!library.get()) {
    ShowWarning(kLibraryLoadFailedText);
    return 0;
  }
  // Both names are looked up before either is tested, so one box covers one or both missing.
  MatcherEntryPoints matcher;
  matcher.match = reinterpret_cast<BMatchFunction>(
      reinterpret_cast<void*>(GetProcAddress(library.get(), "BMatch")));
  matcher.regfree = reinterpret_cast<BRegfreeFunction>(
      reinterpret_cast<void*>(GetProcAddress(library.get(), "BRegfree")));
  if (!matcher.match || !matcher.regfree) {
    library.Release();
    ShowWarning(kFunctionLoadFailedText);
    return 0;
  }

  ExtractionOptions options;
  options.onList = [dialog](const PrototypeList& list) {
    SetDlgItemTextA(dialog, IDC_OUTPUT, list.c_str());
  };
  ExtractionResult result = RunExtraction(text, std::char_traits<char>::length(text), pattern,
                                          matcher, options);
  library.Release();

  if (result.status == kMatcherError) {
    std::string message = kSearchFailedText;
    if (!result.matcherMessage.empty()) message.append("\n").append(result.matcherMessage);
    ShowWarning(message.c_str());
  }
  return result.status;
}
