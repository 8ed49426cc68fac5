// Starts clipboard-holder (clipboard_holder.c), another process that holds the clipboard open
// with a window of its own, so that a test sees the clipboard as busy; ends it again.
//
//   ClipboardHolder holder;            // returns once the holder holds the clipboard or failed
//   ASSERT_TRUE(holder.holding());
//   ... the code under test finds the clipboard busy ...
//   holder.Release();                  // or let the destructor do it
//
// The holder opens the clipboard once, at the start: holding() is false when the clipboard was
// already taken at that moment, which also lets a test ask "is the clipboard free just now?".
// Tests that use it must carry RESOURCE_LOCK wine_desktop.
#pragma once

#include <windows.h>

class ClipboardHolder {
 public:
  ClipboardHolder();
  ~ClipboardHolder();
  ClipboardHolder(const ClipboardHolder&) = delete;
  ClipboardHolder& operator=(const ClipboardHolder&) = delete;

  // True from the moment the holder has the clipboard open until Release().
  bool holding() const { return holding_; }

  // Makes the holder close the clipboard and waits until its process has ended. Idempotent.
  void Release();

 private:
  HANDLE ready_ = nullptr;
  HANDLE release_ = nullptr;
  HANDLE process_ = nullptr;
  bool holding_ = false;
};
