// Watches the message boxes that code under test shows on this thread, records what each one
// said and closes it with its OK button, so that no test ever waits on a modal box.
//
// It installs a thread-local CBT hook: when a box is activated, its caption, text, owner and
// buttons are read, an optional callback runs while the box is still on screen, and IDOK is
// posted to it. Production code keeps calling MessageBoxA as it is.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

struct ObservedBox {
  std::string caption;  // ANSI (CP932) bytes, as GetWindowTextA gives them
  std::string text;
  HWND owner = nullptr;
  int buttonCount = 0;
  bool hasOkButton = false;
};

class MessageBoxWatcher {
 public:
  MessageBoxWatcher();
  ~MessageBoxWatcher();
  MessageBoxWatcher(const MessageBoxWatcher&) = delete;
  MessageBoxWatcher& operator=(const MessageBoxWatcher&) = delete;

  const std::vector<ObservedBox>& boxes() const { return boxes_; }
  void clear() { boxes_.clear(); }

  // Runs while each box is shown, before it is closed.
  std::function<void(const ObservedBox&)> whileShown;

 private:
  static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam);
  void Observe(HWND box);

  HHOOK hook_ = nullptr;
  MessageBoxWatcher* previous_ = nullptr;
  std::vector<ObservedBox> boxes_;
};
