// The tool's only window: the dialog procedure of IDD_DLG, one handler per message or command,
// the two globals, and the entry's body (creation, message loop) that WinMain runs.
//
// Each handler returns 1 when it handled its message and 0 otherwise; the procedure passes that
// on as TRUE or FALSE. No exception leaves a handler.
#pragma once

#include <windows.h>

// The module of the running program. Set by RunApplication before the dialog is made; never
// cleared.
extern HINSTANCE g_hInstance;
// The main dialog. Set by RunApplication once the dialog exists (so still null while
// WM_INITDIALOG runs); cleared by OnClose right after it destroyed the dialog.
extern HWND g_hMainDialog;

INT_PTR CALLBACK MainDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

int OnInitDialog(HWND dialog, WPARAM wParam, LPARAM lParam);
int OnPaint(HWND dialog, WPARAM wParam, LPARAM lParam);
int OnClose(HWND dialog);
int OnDestroy();
int OnGenerate(HWND dialog, WPARAM wParam, LPARAM lParam);
int OnExit(HWND dialog, WPARAM wParam, LPARAM lParam);
int OnCopyToClipboard(HWND dialog, WPARAM wParam, LPARAM lParam);

// Gives the dialog its large and small icons from the module that owns it.
void SetDialogIcons(HWND dialog, UINT largeIconId, UINT smallIconId);

// Creates the dialog from the module's template, shows it with showCommand and serves its
// messages until the quit message; returns the quit message's code. When the dialog cannot be
// created, a box says so and the result is 1.
int RunApplication(HINSTANCE instance, int showCommand);
