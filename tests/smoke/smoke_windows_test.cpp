/*
 * Checks what the Windows tests rest on: the ANSI code page is 932, a message box is recorded and
 * closed without a user, and the built DLL loads and exports two functions by name.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include "cp932.h"
#include "message_box_watcher.h"

TEST(Smoke, RunsUnderWineWithCodePage932) { EXPECT_EQ(GetACP(), 932u); }

TEST(Smoke, WatcherSeesAndClosesAMessageBox) {
  MessageBoxWatcher watcher;
  // The call is modal and returns because the watcher's hook posts IDOK to the box.
  MessageBoxA(nullptr, "\x8c\x78\x8d\x90", "caption", MB_OK);  // 警告
  ASSERT_EQ(watcher.boxes().size(), 1u);
  EXPECT_EQ(watcher.boxes()[0].text, "\x8c\x78\x8d\x90");
  EXPECT_EQ(watcher.boxes()[0].caption, "caption");
  EXPECT_EQ(watcher.boxes()[0].owner, nullptr);
  EXPECT_EQ(watcher.boxes()[0].buttonCount, 1);
  EXPECT_TRUE(watcher.boxes()[0].hasOkButton);
}

TEST(Smoke, TheBuiltLibraryLoads) {
  HMODULE library = LoadLibraryA(AnsiPath(QUELVANE_BIN_DIR "/Bregexp.dll").c_str());
  ASSERT_NE(library, nullptr);
  EXPECT_NE(GetProcAddress(library, "BMatch"), nullptr);
  EXPECT_NE(GetProcAddress(library, "BRegfree"), nullptr);
  FreeLibrary(library);
}
