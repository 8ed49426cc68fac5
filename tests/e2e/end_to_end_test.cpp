// The whole tool, end to end: the built quelvane.exe, with the real Bregexp.dll beside it, is
// started and operated from outside as a user would, and every run ends with a close and the
// exit code.
#include <gtest/gtest.h>

#include <string>

#include "clipboard_holder.h"
#include "clipboard_state.h"
#include "running_tool.h"

namespace {

constexpr int kGenerate = 100, kExit = 101, kOutput = 102, kToClipboard = 103, kPanel = 104;

const char kSource[] =
    "#include <stdio.h>\r\n"
    "\r\n"
    "static int add(int a, int b)\r\n"
    "{\r\n"
    "    return a + b;\r\n"
    "}\r\n"
    "\r\n"
    "int main(int argc, char *argv[])\r\n"
    "{\r\n"
    "    return add(argc, 1);\r\n"
    "}\r\n";
const char kDeclarations[] =
    "extern static int add(int a, int b);\r\n"
    "extern int main(int argc, char *argv[]);\r\n";

const std::string kGreeting =
    Cp932(u8"クリップボードにソースファイルをコピーして、\"関数プロトタイプ生成\"ボタンを押して下さい。");
const std::string kNotFound = Cp932(u8"関数の定義を見つけられませんでした。");
const std::string kCopied = Cp932(u8"クリップボードへコピーしました。");
const std::string kBusy = Cp932(
    u8"クリップボードからテキストを読み込めませんでした。\n他のプログラムが使用中の可能性があります。");
const std::string kWarning = Cp932(u8"警告");
const std::string kNoText = Cp932(u8"テキストデータがありません");

// Closes the tool with its exit button and expects a clean end.
void ExitCleanly(RunningTool& tool) {
  tool.Click(kExit);
  EXPECT_EQ(tool.WaitForExit(), 0);
}




// ---- Closing: the three ways a user closes the tool ----

enum class CloseWay { kExitButton, kCaptionClose, kSystemMenuClose };

struct CloseCase {
  const char* name;
  CloseWay way;
};

void PrintTo(const CloseCase& row, std::ostream* out) { *out << row.name; }

class CloseTest : public ::testing::TestWithParam<CloseCase> {};

void CloseByCaption(RunningTool& tool) {
  // A press and release on the caption's close button.
  HWND dialog = tool.dialog();
  RECT frame;
  GetWindowRect(dialog, &frame);
  LPARAM at = MAKELPARAM(frame.right - 8, frame.top + 8);
  PostMessageA(dialog, WM_NCLBUTTONDOWN, HTCLOSE, at);
  PostMessageA(dialog, WM_LBUTTONUP, 0, 0);
}

bool MenuIsOpen() {
  HWND menu = FindWindowA("#32768", nullptr);
  return menu && IsWindowVisible(menu);
}

void CloseBySystemMenu(RunningTool& tool) {
  // Alt+Space opens the system menu; C, the access key of its Close item, chooses that.
  HWND dialog = tool.dialog();
  // The key goes down with Alt held (bit 29); the message loop's translation makes it the
  // system character that opens the menu.
  PostMessageA(dialog, WM_SYSKEYDOWN, VK_SPACE, 1 | (0x39u << 16) | (1u << 29));
  ASSERT_TRUE(WaitUntil(MenuIsOpen)) << "the system menu did not open";
  tool.Type(dialog, "c");
}

TEST_P(CloseTest, EndsTheProgramWithExitCodeZero) {
  RunningTool tool;
  ASSERT_TRUE(tool.started());
  HWND dialog = tool.dialog();
  switch (GetParam().way) {
    case CloseWay::kExitButton: tool.Click(kExit); break;
    case CloseWay::kCaptionClose: CloseByCaption(tool); break;
    case CloseWay::kSystemMenuClose: CloseBySystemMenu(tool); break;
  }
  EXPECT_EQ(tool.WaitForExit(), 0);
  EXPECT_FALSE(IsWindow(dialog));
}

INSTANTIATE_TEST_SUITE_P(EndToEnd, CloseTest,
                         ::testing::Values(CloseCase{"ExitButton", CloseWay::kExitButton},
                                           CloseCase{"CaptionClose", CloseWay::kCaptionClose},
                                           CloseCase{"SystemMenuClose", CloseWay::kSystemMenuClose}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Starting ----


TEST(EndToEnd, StartedMinimizedShowsMinimized) {
  RunningTool tool("", SW_SHOWMINIMIZED);
  ASSERT_TRUE(tool.started());
  EXPECT_TRUE(IsIconic(tool.dialog()));
  ExitCleanly(tool);
}

TEST(EndToEnd, StartedNormallyShowsNormally) {
  RunningTool tool;
  ASSERT_TRUE(tool.started());
  EXPECT_FALSE(IsIconic(tool.dialog()));
  char caption[64] = {};
  GetWindowTextA(tool.dialog(), caption, sizeof caption);
  EXPECT_STREQ(caption, "Quelvane 1.1");
  ExitCleanly(tool);
}

}  // namespace
