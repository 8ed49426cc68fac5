// The two clipboard operations. Text moves in CF_TEXT only and byte for byte: no code page,
// character or line-end conversion. Each call opens the clipboard with a null window, holds it as
// briefly as it can and closes it before returning, on every path.
#include "clipboard_text.h"

#include <windows.h>

#include <cstring>

#include "clipboard_messages.h"
#include "warning_caption.h"

namespace {

// Closes the clipboard when the scope ends, also when copying the text throws: an open
// clipboard would keep every other program on the desktop from copying and pasting.
class OpenClipboardScope {
 public:
  OpenClipboardScope() = default;
  ~OpenClipboardScope() { CloseClipboard(); }
  OpenClipboardScope(const OpenClipboardScope&) = delete;
  OpenClipboardScope& operator=(const OpenClipboardScope&) = delete;
};

// Unlocks a locked block when the scope ends.
class LockedBlock {
 public:
  explicit LockedBlock(HANDLE block) : block_(block) {}
  ~LockedBlock() { GlobalUnlock(block_); }
  LockedBlock(const LockedBlock&) = delete;
  LockedBlock& operator=(const LockedBlock&) = delete;

 private:
  HANDLE block_;
};

}  // namespace

int ReadClipboardText(std::string& out) {
  if (!OpenClipboard(nullptr)) return 0;
  {
    OpenClipboardScope open;
    if (HANDLE block = GetClipboardData(CF_TEXT)) {
      // The block belongs to the clipboard: it is only locked while its bytes are copied.
      const char* text = static_cast<const char*>(GlobalLock(block));
      if (!text) return 0;
      LockedBlock locked(block);
      // The block comes from whichever program copied last, and nothing obliges it to end in a
      // NUL: the count stops at the block's end as well.
      size_t size = GlobalSize(block);
      const void* nul = std::memchr(text, '\0', size);
      out.assign(text, nul ? static_cast<size_t>(static_cast<const char*>(nul) - text) : size);
      return 1;
    }
  }
  // Shown only once the clipboard is closed again: while the box waits for the user, every other
  // program on the desktop must still be able to copy and paste.
  MessageBoxA(nullptr, kNoTextMessage, kWarningCaption, MB_OK);
  return 1;
}

int WriteClipboardText(const char* text) {
  // The block holds the NUL too: Wine overwrites a CF_TEXT block's last byte with one.
  size_t size = std::strlen(text) + 1;
  HGLOBAL block = GlobalAlloc(GMEM_ZEROINIT, size);
  if (!block) return 0;
  void* bytes = GlobalLock(block);
  if (!bytes) {
    GlobalFree(block);
    return 0;
  }
  // Filled before the clipboard is opened, so that other programs are kept out only for the
  // hand-over itself.
  std::memcpy(bytes, text, size);
  GlobalUnlock(block);

  if (!OpenClipboard(nullptr)) {
    GlobalFree(block);
    return 0;
  }
  EmptyClipboard();
  if (!SetClipboardData(CF_TEXT, block)) {
    // Not taken, so still ours. The clipboard stays emptied: what it held is already gone.
    CloseClipboard();
    GlobalFree(block);
    return 0;
  }
  // From here the clipboard owns the block; it is neither freed nor touched again.
  CloseClipboard();
  return 1;
}
