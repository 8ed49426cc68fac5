// See output_window.h.
#include "output_window.h"

#include "resource.h"

namespace {
// Names the window property that leads from the edit control back to its object, since the static
// window procedure has no this pointer.
constexpr char kSelfProperty[] = "quelvane.output_window";
}

OutputWindow::OutputWindow() {
  parent_ = CreateWindowExA(0, "STATIC", "", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, nullptr,
                            nullptr, GetModuleHandleA(nullptr), nullptr);
  // For a child window the menu argument carries the control identifier.
  edit_ = CreateWindowExA(0, "EDIT", "", WS_CHILD | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL,
                          0, 0, 400, 300, parent_, reinterpret_cast<HMENU>(IDC_OUTPUT),
                          GetModuleHandleA(nullptr), nullptr);
  // Set before the procedure is swapped, because Subclass reads it on each message.
  SetPropA(edit_, kSelfProperty, this);
  original_ = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrA(edit_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Subclass)));
}

OutputWindow::~OutputWindow() {
  // The old procedure goes back first: Subclass needs the property to forward messages, and
  // destroying the parent sends more to the edit control.
  SetWindowLongPtrA(edit_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(original_));
  RemovePropA(edit_, kSelfProperty);
  DestroyWindow(parent_);
}

std::string OutputWindow::text() const {
  int length = GetWindowTextLengthA(edit_);
  std::string text(static_cast<size_t>(length) + 1, '\0');
  int copied = GetWindowTextA(edit_, text.data(), length + 1);
  // Cuts off the NUL, and any excess where the reported length was only an upper bound.
  text.resize(copied > 0 ? static_cast<size_t>(copied) : 0);
  return text;
}

void OutputWindow::Preset(const std::string& text) {
  // The flag suffices because SetWindowTextA returns only after WM_SETTEXT has been handled.
  presetting_ = true;
  SetWindowTextA(edit_, text.c_str());
  presetting_ = false;
}

LRESULT CALLBACK OutputWindow::Subclass(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* self = static_cast<OutputWindow*>(GetPropA(window, kSelfProperty));
  if (message == WM_SETTEXT && self && !self->presetting_)
    self->writes_.emplace_back(reinterpret_cast<const char*>(lParam));
  return CallWindowProcA(self->original_, window, message, wParam, lParam);
}
