// A stand-in for the main dialog: a hidden top-level window whose child edit control has the
// identifier IDC_OUTPUT, subclassed to record every text that a WM_SETTEXT puts into it.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

class OutputWindow {
 public:
  OutputWindow();
  ~OutputWindow();
  OutputWindow(const OutputWindow&) = delete;
  OutputWindow& operator=(const OutputWindow&) = delete;

  HWND dialog() const { return parent_; }
  // The edit box's text as GetWindowTextA gives it.
  std::string text() const;
  // Sets the text without it counting as a write.
  void Preset(const std::string& text);
  // Each text that a WM_SETTEXT brought, in order.
  const std::vector<std::string>& writes() const { return writes_; }

 private:
  static LRESULT CALLBACK Subclass(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  HWND parent_ = nullptr;
  HWND edit_ = nullptr;
  WNDPROC original_ = nullptr;
  bool presetting_ = false;
  std::vector<std::string> writes_;
};
