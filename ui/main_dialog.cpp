// The dialog procedure of IDD_DLG and its handlers. The procedure is only the dispatch table;
// the handlers read the controls, call the extraction and the clipboard transfer, and tell the
// outcome in the message panel.
//
// Memory may run out while a command builds its strings (a large clipboard text, a long list).
// Each command then unwinds, so that everything it held is freed, says so in a box and in the
// panel, and returns to the message loop: no exception leaves a handler.
#include "main_dialog.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "clipboard_text.h"
#include "function_pattern.h"
#include "prototype_extraction.h"
#include "resource.h"
#include "texts.h"
#include "warning_caption.h"

namespace {

// Room for the count message with any int.
constexpr size_t kPanelMessageSize = 1028;

void SetPanel(HWND dialog, const char* text) { SetDlgItemTextA(dialog, IDC_MESSAGE, text); }

// Called from a command's handler of std::bad_alloc, after its own blocks are gone.
void ReportOutOfMemory(HWND dialog) {
  MessageBoxA(nullptr, kOutOfMemory, kWarningCaption, MB_OK);
  SetPanel(dialog, kOutOfMemory);
}

// The panel text for a finished run's result.
void ReportRun(HWND dialog, int result) {
  char message[kPanelMessageSize];
  if (result > 0) {
    std::snprintf(message, sizeof message, kPanelCountFormat, result);
    SetPanel(dialog, message);
  } else if (result == 0) {
    SetPanel(dialog, kPanelNotFound);
  } else if (result == kLimitReached) {
    std::snprintf(message, sizeof message, kPanelLimitFormat, kMaxPrototypes);
    SetPanel(dialog, message);
  } else {
    SetPanel(dialog, kPanelMatcherError);
  }
}

// The edit box's whole text, however long.
std::string OutputText(HWND dialog) {
  HWND output = GetDlgItem(dialog, IDC_OUTPUT);
  // The length may count more bytes than the text has (two-byte characters); never fewer.
  int length = GetWindowTextLengthA(output);
  std::string text(static_cast<size_t>(length) + 1, '\0');
  int copied = GetWindowTextA(output, text.data(), length + 1);
  text.resize(copied > 0 ? static_cast<size_t>(copied) : 0);
  return text;
}

}  // namespace

INT_PTR CALLBACK MainDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  int handled = 0;
  switch (message) {
    case WM_INITDIALOG: handled = OnInitDialog(dialog, wParam, lParam); break;
    case WM_PAINT: handled = OnPaint(dialog, wParam, lParam); break;
    case WM_CLOSE: handled = OnClose(dialog); break;
    case WM_DESTROY: handled = OnDestroy(); break;
    case WM_COMMAND:
      // The notification code in the high word is not looked at: every notification of a
      // control counts as its command.
      switch (LOWORD(wParam)) {
        case IDC_GENERATE: handled = OnGenerate(dialog, wParam, lParam); break;
        case IDC_EXIT: handled = OnExit(dialog, wParam, lParam); break;
        case IDC_TO_CLIPBOARD: handled = OnCopyToClipboard(dialog, wParam, lParam); break;
        case IDC_OUTPUT:   // typing in the list
        case IDC_MESSAGE:  // a click on the panel
          handled = 1;
          break;
        default: break;
      }
      break;
    default: break;
  }
  return handled ? TRUE : FALSE;
}

int OnInitDialog(HWND dialog, WPARAM, LPARAM) {
  SetDialogIcons(dialog, IDI_APP_LARGE, IDI_APP_SMALL);
  // A multi-line edit box takes only about 32K typed characters unless told otherwise; a
  // long generated list would leave the user able to delete but not to type.
  SendDlgItemMessageA(dialog, IDC_OUTPUT, EM_SETLIMITTEXT, 0, 0);
  SetPanel(dialog, kPanelGreeting);
  return 1;  // the dialog manager sets the focus
}

void SetDialogIcons(HWND dialog, UINT largeIconId, UINT smallIconId) {
  HINSTANCE instance = reinterpret_cast<HINSTANCE>(GetWindowLongA(dialog, GWL_HINSTANCE));
  HICON large = LoadIconA(instance, MAKEINTRESOURCEA(LOWORD(largeIconId)));
  SendMessageA(dialog, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(large));
  HICON small = LoadIconA(instance, MAKEINTRESOURCEA(LOWORD(smallIconId)));
  SendMessageA(dialog, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small));
}

int OnPaint(HWND dialog, WPARAM, LPARAM) {
  // The controls paint themselves; the dialog only validates its update region.
  PAINTSTRUCT paint;
  BeginPaint(dialog, &paint);
  EndPaint(dialog, &paint);
  return 1;
}

int OnGenerate(HWND dialog, WPARAM, LPARAM) {
  try {
    // The extraction gets a pattern of its own, never the shared constant.
    char pattern[sizeof FunctionPattern];
    std::memcpy(pattern, FunctionPattern, sizeof pattern);

    std::string text;
    if (!ReadClipboardText(text)) {
      // Another program holds the clipboard: saying "no function found" would be wrong, and
      // there is nothing to search.
      SetPanel(dialog, kPanelClipboardBusy);
      return 1;
    }
    // When the clipboard held no text, the read has said so and text is empty: the run then
    // searches an empty text and the panel says nothing was found.

    // The text, its NUL, and room for the space the run appends. The block stays put during the
    // run, since the matches point into it.
    std::vector<char> workText(text.size() + kWorkTextRoom, '\0');
    std::memcpy(workText.data(), text.data(), text.size());
    std::string().swap(text);  // one copy of a large text is enough during the run

    ReportRun(dialog, ExtractPrototypes(workText.data(), pattern, dialog));
  } catch (const std::bad_alloc&) {
    ReportOutOfMemory(dialog);
  }
  return 1;
}

int OnCopyToClipboard(HWND dialog, WPARAM, LPARAM) {
  try {
    // The whole list goes, however long: a cut list would lose declarations without notice,
    // maybe in the middle of a two-byte character.
    std::string text = OutputText(dialog);
    SetPanel(dialog, WriteClipboardText(text.c_str()) ? kPanelCopied : kPanelCopyFailed);
  } catch (const std::bad_alloc&) {
    ReportOutOfMemory(dialog);
  }
  return 1;
}

int OnExit(HWND dialog, WPARAM, LPARAM) {
  // The same road as the caption's close button and the system menu's Close.
  SendMessageA(dialog, WM_CLOSE, 0, 0);
  return 1;
}

int OnClose(HWND) {
  DestroyWindow(g_hMainDialog);  // OnDestroy posts the quit message from inside
  g_hMainDialog = nullptr;
  return 1;
}

int OnDestroy() {
  PostQuitMessage(0);
  return 0;
}
