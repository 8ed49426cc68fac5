// The program's entry body: makes the one dialog and pumps the thread's messages until the quit
// message that closing the dialog posts.
#include "main_dialog.h"

#include "texts.h"
#include "warning_caption.h"

HINSTANCE g_hInstance = nullptr;  // set below, never cleared
HWND g_hMainDialog = nullptr;     // set below once the dialog exists; cleared by OnClose

namespace {
// The exit code when the dialog could not be made; a normal close ends with the quit code, 0.
constexpr int kNoDialogExitCode = 1;
}  // namespace

int RunApplication(HINSTANCE instance, int showCommand) {
  g_hInstance = instance;
  // WM_INITDIALOG runs inside this call, before g_hMainDialog is set.
  g_hMainDialog = CreateDialogParamA(g_hInstance, "IDD_DLG", nullptr, MainDialogProc, 0);
  if (!g_hMainDialog) {
    // Without a window nothing would ever post the quit message: the loop would wait for ever.
    MessageBoxA(nullptr, kBoxNoDialog, kWarningCaption, MB_OK);
    return kNoDialogExitCode;
  }
  ShowWindow(g_hMainDialog, showCommand);
  UpdateWindow(g_hMainDialog);

  MSG message;
  while (GetMessageA(&message, nullptr, 0, 0)) {
    // Read anew for every message: once the dialog is destroyed, the messages still delivered
    // before the quit message must not reach the dialog manager with a dead handle.
    HWND dialog = g_hMainDialog;
    if (dialog && IsDialogMessageA(dialog, &message)) continue;
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
  return static_cast<int>(message.wParam);
}
