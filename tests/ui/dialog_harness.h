// What the dialog tests share: the real dialog made from the real template with MainDialogProc.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

#include "clipboard_state.h"

// The dialog IDD_DLG of this test program's resources, made as the program makes it, with
// g_hMainDialog set. Destroys it (if a test did not) and drains a posted quit message.
class DialogUnderTest {
 public:
  DialogUnderTest();
  ~DialogUnderTest();
  DialogUnderTest(const DialogUnderTest&) = delete;
  DialogUnderTest& operator=(const DialogUnderTest&) = delete;

  HWND get() const { return dialog_; }
  // A command as the dialog manager delivers a button's click.
  void Press(int id) const;
  std::string Panel() const;
  std::string Output() const;
  void SetPanel(const std::string& text) const;
  void SetOutput(const std::string& text) const;

 private:
  HWND dialog_;
};

// Takes the posted quit message off this thread's queue; its code, or nullopt when none.
std::optional<WPARAM> TakeQuitMessage();
