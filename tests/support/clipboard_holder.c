/* clipboard-holder: another program that holds the clipboard open, for tests of a busy clipboard.
 *
 *   clipboard-holder READY-EVENT RELEASE-EVENT
 *
 * It opens the clipboard with a hidden window of its own (under Wine a clipboard opened with a
 * null window does not keep other programs out), sets the named event READY-EVENT, and holds the
 * clipboard until the named event RELEASE-EVENT is set, or for a minute at most, so that a test
 * that dies never leaves the desktop's clipboard taken. It tries to open the clipboard once only:
 * a test may want to learn whether the clipboard is free at that moment.
 *
 * Exit status: 0 after holding the clipboard, 1 when it could not be opened, 2 on a bad start.
 * tests/support/clipboard_holder.h starts and ends it from a test. */
#include <windows.h>

enum { kMaxHoldMilliseconds = 60 * 1000 };

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  HANDLE ready = OpenEventA(EVENT_MODIFY_STATE, FALSE, argv[1]);
  HANDLE release = OpenEventA(SYNCHRONIZE, FALSE, argv[2]);
  HWND window = CreateWindowA("STATIC", "quelvane clipboard holder", WS_POPUP, 0, 0, 1, 1, NULL,
                              NULL, NULL, NULL);
  if (!ready || !release || !window) return 2;

  if (!OpenClipboard(window)) return 1;
  SetEvent(ready);

  /* Messages keep flowing while it waits: the window is the clipboard's opener, and a hung
   * window would be a different test condition from a busy clipboard. */
  DWORD start = GetTickCount();
  for (;;) {
    DWORD elapsed = GetTickCount() - start;
    if (elapsed >= kMaxHoldMilliseconds) break;
    DWORD woken = MsgWaitForMultipleObjects(1, &release, FALSE, kMaxHoldMilliseconds - elapsed,
                                            QS_ALLINPUT);
    if (woken != WAIT_OBJECT_0 + 1) break;  /* released, timed out or failed */
    MSG msg;
    while (PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
  }

  CloseClipboard();
  DestroyWindow(window);
  return 0;
}
