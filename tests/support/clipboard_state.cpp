// See clipboard_state.h.
#include "clipboard_state.h"

#include <windows.h>

#include <cstring>
#include <vector>

namespace {
// A program under test may hold the clipboard for a moment.
bool OpenClipboardPatiently() {
  // At most 300 tries with 10 ms between them, so about three seconds of sleeping before giving
  // up.
  for (int attempt = 0; attempt < 300; ++attempt) {
    if (OpenClipboard(nullptr)) return true;
    Sleep(10);
  }
  return false;
}
}  // namespace

void PutClipboardText(const std::string& text) {
  // The extra zeroed byte is the NUL that ends CF_TEXT: "abc" asks for 4 bytes and copies 3.
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, text.size() + 1);
  std::memcpy(GlobalLock(block), text.data(), text.size());
  GlobalUnlock(block);
  if (!OpenClipboardPatiently()) {
    GlobalFree(block);
    return;
  }
  EmptyClipboard();
  // A successful call hands the block to the system, so it is freed here only on failure.
  if (!SetClipboardData(CF_TEXT, block)) GlobalFree(block);
  CloseClipboard();
}

void PutClipboardWithoutText() {
  if (!OpenClipboardPatiently()) return;
  EmptyClipboard();
  CloseClipboard();
}

// Also nullopt when the clipboard never opens; empty text gives an empty string instead.
std::optional<std::string> ClipboardText() {
  if (!OpenClipboardPatiently()) return std::nullopt;
  std::optional<std::string> text;
  if (HANDLE block = GetClipboardData(CF_TEXT)) {
    if (const char* bytes = static_cast<const char*>(GlobalLock(block))) {
      text = std::string(bytes);
      GlobalUnlock(block);
    }
  }
  CloseClipboard();
  return text;
}
