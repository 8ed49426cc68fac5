// See message_box_watcher.h. A box is recognised by the dialog class "#32770" of the window
// being activated; its text is the static control with the identifier 0xFFFF, as in Windows'
// and Wine's message boxes.
#include "message_box_watcher.h"

namespace {
thread_local MessageBoxWatcher* t_current = nullptr;

std::string WindowText(HWND window) {
  int length = GetWindowTextLengthA(window);
  std::string text(static_cast<size_t>(length) + 1, '\0');
  int copied = GetWindowTextA(window, text.data(), length + 1);
  text.resize(copied > 0 ? static_cast<size_t>(copied) : 0);
  return text;
}

std::string ClassName(HWND window) {
  char name[64] = {};
  GetClassNameA(window, name, sizeof name);
  return name;
}
}  // namespace

MessageBoxWatcher::MessageBoxWatcher() : previous_(t_current) {
  t_current = this;
  hook_ = SetWindowsHookExA(WH_CBT, Hook, nullptr, GetCurrentThreadId());
}

MessageBoxWatcher::~MessageBoxWatcher() {
  if (hook_) UnhookWindowsHookEx(hook_);
  t_current = previous_;
}

LRESULT CALLBACK MessageBoxWatcher::Hook(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HCBT_ACTIVATE && t_current) {
    HWND window = reinterpret_cast<HWND>(wParam);
    if (ClassName(window) == "#32770" && GetDlgItem(window, 0xFFFF)) t_current->Observe(window);
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

void MessageBoxWatcher::Observe(HWND box) {
  // A box is activated more than once when focus moves; record it only the first time.
  if (GetPropA(box, "quelvane.observed")) return;
  SetPropA(box, "quelvane.observed", reinterpret_cast<HANDLE>(1));

  ObservedBox observed;
  observed.caption = WindowText(box);
  observed.text = WindowText(GetDlgItem(box, 0xFFFF));
  observed.owner = GetWindow(box, GW_OWNER);
  for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    if (ClassName(child) == "Button") {
      ++observed.buttonCount;
      if (GetDlgCtrlID(child) == IDOK) observed.hasOkButton = true;
    }
  }
  boxes_.push_back(observed);
  if (whileShown) whileShown(observed);
  PostMessageA(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
}
