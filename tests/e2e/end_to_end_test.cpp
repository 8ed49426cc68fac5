// The whole tool, end to end: the built quelvane.exe, with the real Bregexp.dll beside it, is
// started and operated from outside as a user would, and every run ends with a close and the
// exit code.
#include <gtest/gtest.h>

#include <string>

#include "clipboard_holder.h"
#include "clipboard_state.h"
#include "expected_texts.h"
#include "resource.h"
#include "running_tool.h"

namespace {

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

std::string Count(int n) { return Formatted(expected::kCountFormat, n); }
const std::string kGreeting = Cp932(expected::kGreeting);
const std::string kNotFound = Cp932(expected::kNotFound);
const std::string kCopied = Cp932(expected::kCopied);
const std::string kBusy = Cp932(expected::kClipboardBusy);
const std::string kWarning = Cp932(expected::kWarning);
const std::string kNoText = Cp932(expected::kNoTextBox);

// Closes the tool with its exit button and expects a clean end.
void ExitCleanly(RunningTool& tool) {
  tool.Click(IDC_EXIT);
  EXPECT_EQ(tool.WaitForExit(), 0);
}

TEST(EndToEnd, GeneratesEditsAndCopiesTheList) {
  RunningTool tool;
  ASSERT_TRUE(tool.started());
  EXPECT_EQ(tool.Text(IDC_MESSAGE), kGreeting);
  EXPECT_EQ(tool.Text(IDC_OUTPUT), "");

  PutClipboardText(kSource);
  EXPECT_EQ(tool.PanelAfter([&] { tool.Click(IDC_GENERATE); }), Count(2));
  EXPECT_EQ(tool.Text(IDC_OUTPUT), kDeclarations);

  // The user adds a line of their own at the end of the list, then copies it.
  HWND output = tool.control(IDC_OUTPUT);
  SendMessageA(output, EM_SETSEL, sizeof kDeclarations - 1, sizeof kDeclarations - 1);
  tool.Type(output, "extern int mine(void);");
  tool.Key(output, VK_RETURN);
  const std::string edited = std::string(kDeclarations) + "extern int mine(void);\r\n";
  ASSERT_TRUE(WaitUntil([&] { return tool.Text(IDC_OUTPUT) == edited; }))
      << tool.Text(IDC_OUTPUT);

  PutClipboardText("something else");
  EXPECT_EQ(tool.PanelAfter([&] { tool.Click(IDC_TO_CLIPBOARD); }), kCopied);
  EXPECT_EQ(ClipboardText(), edited);

  // A run that finds nothing leaves the list as it is.
  PutClipboardText("no functions here\r\n");
  EXPECT_EQ(tool.PanelAfter([&] { tool.Click(IDC_GENERATE); }), kNotFound);
  EXPECT_EQ(tool.Text(IDC_OUTPUT), edited);
  ExitCleanly(tool);
}

TEST(EndToEnd, EnterBreaksTheLineInTheListAndRunsGenerateElsewhere) {
  RunningTool tool;
  ASSERT_TRUE(tool.started());
  PutClipboardText(kSource);

  tool.MarkPanel();
  tool.Key(tool.control(IDC_OUTPUT), VK_RETURN);
  ASSERT_TRUE(WaitUntil([&] { return tool.Text(IDC_OUTPUT) == "\r\n"; }))
      << tool.Text(IDC_OUTPUT);
  EXPECT_EQ(tool.Text(IDC_MESSAGE), "(waiting for the command)")
      << "Enter in the list ran a command";

  // Enter outside the list reaches the default button, the generate button.
  EXPECT_EQ(tool.PanelAfter([&] { tool.Key(tool.control(IDC_GENERATE), VK_RETURN); }),
            Count(2));
  EXPECT_EQ(tool.Text(IDC_OUTPUT), kDeclarations);
  ExitCleanly(tool);
}

TEST(EndToEnd, TellsWhatWentWrongWithTheClipboard) {
  RunningTool tool;
  ASSERT_TRUE(tool.started());
  PutClipboardText(kSource);
  EXPECT_EQ(tool.PanelAfter([&] { tool.Click(IDC_GENERATE); }), Count(2));

  // No text on the clipboard: the box, then the not-found text; the list stays.
  PutClipboardWithoutText();
  tool.MarkPanel();
  tool.Click(IDC_GENERATE);
  SeenBox box = tool.AnswerBox();
  ASSERT_TRUE(box.found);
  EXPECT_EQ(box.caption, kWarning);
  EXPECT_EQ(box.text, kNoText);
  EXPECT_EQ(tool.WaitForPanel(), kNotFound);
  EXPECT_EQ(tool.Text(IDC_OUTPUT), kDeclarations);

  // Another program holds the clipboard open.
  PutClipboardText("int other(void)\r\n{\r\n}\r\n");
  std::string panel;
  {
    ClipboardHolder holder;
    ASSERT_TRUE(holder.holding());
    panel = tool.PanelAfter([&] { tool.Click(IDC_GENERATE); });
  }
  EXPECT_EQ(panel, kBusy);
  EXPECT_TRUE(tool.NoBoxOpen());
  EXPECT_EQ(tool.Text(IDC_OUTPUT), kDeclarations);
  ExitCleanly(tool);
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
    case CloseWay::kExitButton: tool.Click(IDC_EXIT); break;
    case CloseWay::kCaptionClose: CloseByCaption(tool); break;
    case CloseWay::kSystemMenuClose: CloseBySystemMenu(tool); break;
  }
  EXPECT_EQ(tool.WaitForExit(), 0);
  EXPECT_FALSE(IsWindow(dialog));
}

INSTANTIATE_TEST_SUITE_P(EndToEnd, CloseTest,
                         ::testing::Values(
                             CloseCase{"ExitButton", CloseWay::kExitButton},
                             CloseCase{"CaptionClose", CloseWay::kCaptionClose},
                             CloseCase{"SystemMenuClose", CloseWay::kSystemMenuClose}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Starting ----

TEST(EndToEnd, CommandLineArgumentsChangeNothing) {
  RunningTool tool("--help /x \"some file.c\"");
  ASSERT_TRUE(tool.started());
  EXPECT_EQ(tool.Text(IDC_MESSAGE), kGreeting);
  PutClipboardText(kSource);
  EXPECT_EQ(tool.PanelAfter([&] { tool.Click(IDC_GENERATE); }), Count(2));
  EXPECT_EQ(tool.Text(IDC_OUTPUT), kDeclarations);
  ExitCleanly(tool);
}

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
