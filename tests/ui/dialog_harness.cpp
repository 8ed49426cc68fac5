// See dialog_harness.h.
#include "dialog_harness.h"


#include "main_dialog.h"
#include "resource.h"

namespace {
// The length from the first call may exceed the text's real length, never fall below it, so the
// buffer takes that length plus the NUL and is then cut to the bytes really copied. A failed or
// empty read gives "".
std::string ControlText(HWND dialog, int id) {
  HWND control = GetDlgItem(dialog, id);
  int length = GetWindowTextLengthA(control);
  std::string text(static_cast<size_t>(length) + 1, '\0');
  int copied = GetWindowTextA(control, text.data(), length + 1);
  text.resize(copied > 0 ? static_cast<size_t>(copied) : 0);
  return text;
}
}  // namespace

DialogUnderTest::DialogUnderTest()
    : dialog_(CreateDialogParamA(GetModuleHandleA(nullptr), "IDD_DLG", nullptr, MainDialogProc,
                                 0)) {
  // OnClose destroys whatever g_hMainDialog names, so a test's close command ends this dialog only
  // with it set.
  g_hMainDialog = dialog_;
}

DialogUnderTest::~DialogUnderTest() {
  if (IsWindow(dialog_)) DestroyWindow(dialog_);
  g_hMainDialog = nullptr;
  // Comes after DestroyWindow, whose WM_DESTROY posts the quit message; left queued, it would end
  // the next test's message loop.
  TakeQuitMessage();
}

void DialogUnderTest::Press(int id) const {
  SendMessageA(dialog_, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(dialog_, id)));
}

std::string DialogUnderTest::Panel() const { return ControlText(dialog_, IDC_MESSAGE); }
std::string DialogUnderTest::Output() const { return ControlText(dialog_, IDC_OUTPUT); }
void DialogUnderTest::SetPanel(const std::string& text) const {
  SetDlgItemTextA(dialog_, IDC_MESSAGE, text.c_str());
}
void DialogUnderTest::SetOutput(const std::string& text) const {
  SetDlgItemTextA(dialog_, IDC_OUTPUT, text.c_str());
}

std::optional<WPARAM> TakeQuitMessage() {
  MSG message;
  if (PeekMessageA(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) return message.wParam;
  return std::nullopt;
}

