// The built quelvane.exe, started as its own process and operated from outside as a user does:
// through its windows' messages, the clipboard and its message boxes. Every wait is bounded; a
// tool that is still running when the test ends is killed, so no test hangs on it.
#pragma once

#include <windows.h>

#include <string>

struct SeenBox {
  std::string caption;  // CP932 bytes
  std::string text;
  bool found = false;
};

class RunningTool {
 public:
  // showCommand < 0: started without a show command of the starter's own.
  explicit RunningTool(const std::string& arguments = "", int showCommand = -1);
  // The program at exe (an ANSI path), started in currentDirectory (empty: the starter's own).
  RunningTool(const std::string& exe, const std::string& currentDirectory,
              const std::string& arguments, int showCommand = -1);
  ~RunningTool();
  RunningTool(const RunningTool&) = delete;
  RunningTool& operator=(const RunningTool&) = delete;

  bool started() const { return dialog_ != nullptr; }
  HWND dialog() const { return dialog_; }
  HWND control(int id) const { return GetDlgItem(dialog_, id); }

  // WM_GETTEXT / WM_SETTEXT across the process boundary (the system carries the bytes).
  std::string Text(int id) const;
  void SetText(int id, const std::string& text) const;

  // Posted, as a click arrives: a press may open a modal box, which a sent message would wait on.
  void Click(int id) const;
  // A key as the keyboard delivers it to a window: down, then up.
  void Key(HWND window, UINT virtualKey) const;
  // Characters typed into a window, one by one.
  void Type(HWND window, const std::string& text) const;

  // Waits until a message box of the tool is shown, reads it and presses its OK button.
  SeenBox AnswerBox();
  // True when no box of the tool is open just now.
  bool NoBoxOpen() const;

  // Sets the panel to a mark of the test's own, runs `press`, and waits until the command has
  // put its outcome there (answering no box); returns the panel's new text.
  template <typename Press>
  std::string PanelAfter(Press press) {
    MarkPanel();
    press();
    return WaitForPanel();
  }
  void MarkPanel() const;
  std::string WaitForPanel() const;

  // Waits for the process to end; its exit code, or -1 when it did not end in time.
  long WaitForExit();

  // The tool process's working set in bytes, as the task manager shows it (0 if unreadable).
  size_t WorkingSet() const;
  // Where the tool process's next handle goes, counted in handles (-1 if unreadable).
  long Handles() const;

 private:
  HWND FindBox() const;

  PROCESS_INFORMATION process_ = {};
  HWND dialog_ = nullptr;
};

// Polls `done` until it holds or about 20 seconds have passed.
template <typename Done>
bool WaitUntil(Done done) {
  for (int i = 0; i < 2000; ++i) {
    if (done()) return true;
    Sleep(10);
  }
  return done();
}
