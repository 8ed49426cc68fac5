// The tool's extraction run: binds Bregexp.dll for this one run, hands its two entry points to
// the extraction loop, and puts the list into the dialog's edit box once, when the run ends.
//
// The library is looked for only in the folders that library_search.h names.
//
// Nothing is held while a box is shown: every box comes after the library is unloaded.
#include "prototype_extraction.h"

#include <string>
#include <string_view>

#include "extraction_texts.h"
#include "library_search.h"
#include "resource.h"
#include "warning_caption.h"

namespace {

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

// The tool's side of a run: the PrototypeList, which goes into the edit box in one write when the
// run ends, whichever way it ends; a run without a match leaves the box as it was.
class EditBoxList final : public ExtractionSink {
 public:
  explicit EditBoxList(HWND dialog) : dialog_(dialog) {}

  void OnMatch(std::string_view match) override { AppendDeclaration(list_, match); }
  void OnEnd() override {
    if (!list_.empty()) SetDlgItemTextA(dialog_, IDC_OUTPUT, list_.c_str());
  }

 private:
  HWND dialog_;
  PrototypeList list_;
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

  EditBoxList list(dialog);
  ExtractionResult result =
      RunExtraction(text, std::char_traits<char>::length(text), pattern, matcher, list);
  library.Release();

  if (result.status == kMatcherError) {
    std::string message = kSearchFailedText;
    const std::string reason =
        FailureReason(result, kMatchWithoutRecordText, kMatchOutsideRegionText);
    if (!reason.empty()) message.append("\n").append(reason);
    ShowWarning(message.c_str());
  }
  return result.status;
}
