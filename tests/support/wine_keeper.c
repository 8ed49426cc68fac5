/* A hidden window that lives for the length of a test run (at most half an hour), so that Wine's
 * explorer, which exits a few seconds after the last window is gone, is not restarted by every
 * GUI test. The test script ends it with the wineserver. */
#include <windows.h>

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show) {
  (void)instance; (void)previous; (void)commandLine; (void)show;
  HWND window = CreateWindowA("STATIC", "quelvane test keeper", WS_POPUP, 0, 0, 1, 1, NULL, NULL,
                              NULL, NULL);
  SetTimer(window, 1, 30 * 60 * 1000, NULL);
  MSG msg;
  while (GetMessageA(&msg, NULL, 0, 0) > 0) {
    if (msg.message == WM_TIMER) break;
    DispatchMessageA(&msg);
  }
  return 0;
}
