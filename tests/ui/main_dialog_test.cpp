// The dialog's texts, its dispatch, its initialisation, the copy command and the entry's body,
// against the real dialog made from the real template.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>

#include "clipboard_holder.h"
#include "dialog_harness.h"
#include "expected_texts.h"
#include "extraction_texts.h"
#include "failing_allocator.h"
#include "main_dialog.h"
#include "message_box_watcher.h"
#include "resource.h"
#include "texts.h"
#include "warning_caption.h"

namespace {

// ---- The texts, byte for byte ----

struct TextCase {
  const char* name;
  const char* bytes;  // the program's constant
  const char* utf8;   // what it says
  // Checked beside the conversion, so a change made alike in the constant and in its wording still
  // fails the test. The two characters of the warning caption, for example, take two bytes each in
  // CP932, which gives 4.
  size_t length;      // its bytes, NUL not counted
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name; without it a
// failure would show the struct's raw bytes.
void PrintTo(const TextCase& row, std::ostream* out) { *out << row.name; }

class TextTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(TextTest, IsTheCp932OfItsWording) {
  const TextCase& row = GetParam();
  EXPECT_EQ(std::string(row.bytes), Cp932(row.utf8));
  EXPECT_EQ(std::strlen(row.bytes), row.length);
}

INSTANTIATE_TEST_SUITE_P(
    Dialog, TextTest,
    ::testing::Values(TextCase{"Greeting", kPanelGreeting, expected::kGreeting, 88},
                      TextCase{"CountFormat", kPanelCountFormat, expected::kCountFormat, 106},
                      TextCase{"NotFound", kPanelNotFound, expected::kNotFound, 36},
                      TextCase{"Copied", kPanelCopied, expected::kCopied, 32},
                      TextCase{"CopyFailed", kPanelCopyFailed, expected::kCopyFailed, 40},
                      TextCase{"ClipboardBusy", kPanelClipboardBusy, expected::kClipboardBusy, 93},
                      TextCase{"LimitFormat", kPanelLimitFormat, expected::kLimitFormat, 82},
                      TextCase{"MatcherError", kPanelMatcherError, expected::kMatcherError, 63},
                      TextCase{"OutOfMemory", kOutOfMemory, expected::kOutOfMemory, 42},
                      TextCase{"NoDialog", kBoxNoDialog, expected::kNoDialog, 34},
                      TextCase{"Warning", kWarningCaption, expected::kWarning, 4}),
    [](const auto& info) { return std::string(info.param.name); });

// The boxes of the extraction run.
INSTANTIATE_TEST_SUITE_P(
    Extraction, TextTest,
    ::testing::Values(
        TextCase{"LibraryLoadFailed", kLibraryLoadFailedText, expected::kLoadFailedBox, 31},
        TextCase{"FunctionLoadFailed", kFunctionLoadFailedText, expected::kFunctionLoadFailedBox,
                 24},
        TextCase{"SearchFailed", kSearchFailedText, expected::kSearchFailedBox, 18},
        TextCase{"MatchWithoutRecord", kMatchWithoutRecordText, expected::kMatchWithoutRecord, 46},
        TextCase{"MatchOutsideRegion", kMatchOutsideRegionText, expected::kMatchOutsideRegion,
                 46}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Dispatch: every message and command, notification codes included ----

// What a handled message visibly did.
enum class Effect { kNothing, kGreeting, kGenerated, kCopied, kClosed, kQuitPosted };

struct DispatchCase {
  const char* name;
  UINT message;
  WPARAM wParam;
  // The procedure's own return value: TRUE when the message counts as handled, FALSE when it is
  // left to the dialog manager.
  INT_PTR result;
  Effect effect;
};

void PrintTo(const DispatchCase& row, std::ostream* out) { *out << row.name; }

class DispatchTest : public ::testing::TestWithParam<DispatchCase> {};

// Each row gets a fresh dialog and one direct call of the procedure. What it did is then read from
// four places: the window, g_hMainDialog, the quit message and the panel.
TEST_P(DispatchTest, ReturnsAndDoes) {
  const DispatchCase& row = GetParam();
  DialogUnderTest dialog;
  // A text without a function header lets the generate rows end in kPanelNotFound without any box,
  // which the last check relies on.
  PutClipboardText("no function here\r\n");
  const std::string before = "before";
  // Creating the dialog has already put the greeting in the panel. This marker replaces it, so the
  // InitDialog row proves that the greeting was written again, and the rows without an effect
  // prove that nothing was.
  dialog.SetPanel(before);
  dialog.SetOutput("extern int typed(void);\r\n");

  MessageBoxWatcher watcher;
  // Called directly, because SendMessage would return the dialog manager's answer and not the
  // procedure's.
  EXPECT_EQ(MainDialogProc(dialog.get(), row.message, row.wParam, 0), row.result);

  std::optional<WPARAM> quit = TakeQuitMessage();
  bool closed = row.effect == Effect::kClosed;
  EXPECT_EQ(!IsWindow(dialog.get()), closed);
  // Only OnClose clears the handle. The Destroy row calls the procedure without destroying
  // anything, so there the window and the handle both stay while a quit message is posted.
  EXPECT_EQ(g_hMainDialog == nullptr, closed);
  if (closed || row.effect == Effect::kQuitPosted) {
    // The value is the exit code given to PostQuitMessage, so a quit message with another code
    // fails as well as a missing one.
    EXPECT_EQ(quit, std::optional<WPARAM>(0));
  } else {
    EXPECT_EQ(quit, std::nullopt);
  }
  // A destroyed dialog has no controls left, so its panel can't be read.
  if (closed) return;
  // kNothing and kQuitPosted both fall through to the marker: neither may touch the panel.
  const char* panel = row.effect == Effect::kGreeting    ? kPanelGreeting
                      : row.effect == Effect::kGenerated ? kPanelNotFound
                      : row.effect == Effect::kCopied    ? kPanelCopied
                                                         : before.c_str();
  EXPECT_EQ(dialog.Panel(), panel);
  EXPECT_TRUE(watcher.boxes().empty());
}

// Packs the pair as WM_COMMAND carries it: the identifier in the low word, the notification in the
// high word.
constexpr WPARAM Command(int id, int notification) { return MAKEWPARAM(id, notification); }

// The UserMessage row carries the generate command's wParam under another message and must do
// nothing, since wParam is a command only with WM_COMMAND. The GenerateAnyNotification row differs
// from Generate in the high word alone and must have the same effect.
INSTANTIATE_TEST_SUITE_P(
    Dialog, DispatchTest,
    ::testing::Values(
        DispatchCase{"InitDialog", WM_INITDIALOG, 0, TRUE, Effect::kGreeting},
        DispatchCase{"Paint", WM_PAINT, 0, TRUE, Effect::kNothing},
        DispatchCase{"Close", WM_CLOSE, 0, TRUE, Effect::kClosed},
        DispatchCase{"Destroy", WM_DESTROY, 0, FALSE, Effect::kQuitPosted},
        DispatchCase{"OtherMessage", WM_TIMER, 0, FALSE, Effect::kNothing},
        DispatchCase{"UserMessage", WM_USER, Command(IDC_GENERATE, 0), FALSE, Effect::kNothing},
        DispatchCase{"Generate", WM_COMMAND, Command(IDC_GENERATE, BN_CLICKED), TRUE,
                     Effect::kGenerated},
        DispatchCase{"GenerateAnyNotification", WM_COMMAND, Command(IDC_GENERATE, 0x1234), TRUE,
                     Effect::kGenerated},
        DispatchCase{"Exit", WM_COMMAND, Command(IDC_EXIT, BN_CLICKED), TRUE, Effect::kClosed},
        DispatchCase{"ExitOnFocus", WM_COMMAND, Command(IDC_EXIT, BN_SETFOCUS), TRUE,
                     Effect::kClosed},
        DispatchCase{"OutputChanged", WM_COMMAND, Command(IDC_OUTPUT, EN_CHANGE), TRUE,
                     Effect::kNothing},
        DispatchCase{"OutputScrolled", WM_COMMAND, Command(IDC_OUTPUT, EN_VSCROLL), TRUE,
                     Effect::kNothing},
        DispatchCase{"ToClipboard", WM_COMMAND, Command(IDC_TO_CLIPBOARD, BN_CLICKED), TRUE,
                     Effect::kCopied},
        DispatchCase{"PanelClicked", WM_COMMAND, Command(IDC_MESSAGE, STN_CLICKED), TRUE,
                     Effect::kNothing},
        DispatchCase{"LabelClicked", WM_COMMAND, Command(IDC_MESSAGE_LABEL, STN_CLICKED), FALSE,
                     Effect::kNothing},
        DispatchCase{"AuthorClicked", WM_COMMAND, Command(IDC_AUTHOR, STN_CLICKED), FALSE,
                     Effect::kNothing},
        DispatchCase{"MarkClicked", WM_COMMAND, Command(IDC_MARK, STN_DBLCLK), FALSE,
                     Effect::kNothing},
        DispatchCase{"Ok", WM_COMMAND, Command(IDOK, BN_CLICKED), FALSE, Effect::kNothing},
        DispatchCase{"Cancel", WM_COMMAND, Command(IDCANCEL, BN_CLICKED), FALSE,
                     Effect::kNothing},
        // The low 16 bits alone name the command.
        DispatchCase{"IdentifierAbove16Bits", WM_COMMAND, 0x0001FFFF, FALSE, Effect::kNothing}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Initialisation ----

TEST(DialogInit, SetsIconsGreetingAndLiftsTheEditLimit) {
  DialogUnderTest dialog;
  ASSERT_NE(dialog.get(), nullptr);
  // LoadIcon hands out one shared handle for each icon resource: the handles tell which icon the
  // dialog was given.
  HINSTANCE self = GetModuleHandleA(nullptr);
  const HICON large = LoadIconA(self, MAKEINTRESOURCEA(IDI_APP_LARGE));
  const HICON small = LoadIconA(self, MAKEINTRESOURCEA(IDI_APP_SMALL));
  ASSERT_NE(large, nullptr);
  ASSERT_NE(small, nullptr);
  // With equal handles the two checks below could not notice that the large and small icons were
  // swapped.
  ASSERT_NE(large, small);
  EXPECT_EQ(SendMessageA(dialog.get(), WM_GETICON, ICON_BIG, 0),
            reinterpret_cast<LRESULT>(large));
  EXPECT_EQ(SendMessageA(dialog.get(), WM_GETICON, ICON_SMALL, 0),
            reinterpret_cast<LRESULT>(small));
  EXPECT_EQ(dialog.Panel(), kPanelGreeting);
  EXPECT_EQ(dialog.Output(), "");
  // A generated list longer than the default limit, then the user types one more character.
  const std::string list(40000, 'x');
  // The edit limit holds for typing, not for text set by the program, so all 40000 characters go
  // in even under the default limit. Only the typed character below shows whether the limit was
  // lifted.
  dialog.SetOutput(list);
  HWND output = GetDlgItem(dialog.get(), IDC_OUTPUT);
  // An empty selection at the end puts the caret behind the list, so the character is appended and
  // replaces nothing.
  SendMessageA(output, EM_SETSEL, list.size(), list.size());
  SendMessageA(output, WM_CHAR, 'y', 0);
  EXPECT_EQ(dialog.Output(), list + "y");
}

// ---- Copy ----

struct CopyCase {
  const char* name;
  std::string list;    // the edit box's text
  std::string typed;   // what the user adds at its end
  bool busy;           // another program holds the clipboard
  std::string panel;
};

void PrintTo(const CopyCase& row, std::ostream* out) { *out << row.name; }

class CopyTest : public ::testing::TestWithParam<CopyCase> {};

TEST_P(CopyTest, PutsTheWholeBoxOnTheClipboard) {
  const CopyCase& row = GetParam();
  DialogUnderTest dialog;
  dialog.SetOutput(row.list);
  HWND output = GetDlgItem(dialog.get(), IDC_OUTPUT);
  SendMessageA(output, EM_SETSEL, row.list.size(), row.list.size());
  // The selection is empty and at the end, so this inserts the typed part behind the list.
  SendMessageA(output, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(row.typed.c_str()));
  const std::string earlier = "held before";
  // Known text put there before the holder takes the clipboard: a successful copy must replace it,
  // a failed one must leave it. In the EmptyBox row even an empty list has to replace it.
  PutClipboardText(earlier);

  MessageBoxWatcher watcher;
  {
    // Lives only in this block, so the clipboard is free again when ClipboardText reads it below.
    std::optional<ClipboardHolder> holder;
    if (row.busy) {
      holder.emplace();
      ASSERT_TRUE(holder->holding());
    }
    dialog.Press(IDC_TO_CLIPBOARD);
  }
  EXPECT_TRUE(watcher.boxes().empty());
  EXPECT_EQ(dialog.Panel(), Cp932(row.panel.c_str()));
  EXPECT_EQ(ClipboardText(), row.busy ? earlier : row.list + row.typed);
}

// A list longer than 65534 bytes, with two-byte characters on both sides of that mark.
std::string LongList() {
  std::string list;
  // One line is 24 bytes: 11 before the name, 4 for its two characters, 9 after. The loop stops at
  // 2917 lines, 70008 bytes. A cut at 65534 would fall 14 bytes into a line, between the two bytes
  // of the name's second character.
  const std::string line = Cp932(u8"extern int 関数(void);\r\n");
  while (list.size() < 70000) list += line;
  return list;
}

INSTANTIATE_TEST_SUITE_P(
    Dialog, CopyTest,
    ::testing::Values(
        CopyCase{"EditedList", "extern int a(void);\r\n", "extern int b(void);\r\n", false,
                 expected::kCopied},
        CopyCase{"EmptyBox", "", "", false, expected::kCopied},
        CopyCase{"LongerThan65534Bytes", LongList(), "", false, expected::kCopied},
        CopyCase{"ClipboardBusy", "extern int a(void);\r\n", "", true, expected::kCopyFailed}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DialogCopy, OutOfMemoryEndsWithABoxAndLeavesTheClipboard) {
  const size_t kLarge = 256 * 1024;
  DialogUnderTest dialog;
  // Done before arming, because building this string is itself an allocation of that size and
  // would be counted.
  dialog.SetOutput(std::string(kLarge, 'x'));
  PutClipboardText("held before");
  MessageBoxWatcher watcher;
  // The first large allocation of the command is the buffer in OutputText, which needs at least
  // 262144 + 1 bytes. The exception therefore leaves before WriteClipboardText is called, and the
  // earlier clipboard text must survive.
  FailLargeAllocation(kLarge, 1);
  dialog.Press(IDC_TO_CLIPBOARD);
  // Disarmed before the checks, so that the test's own large strings can't be the ones that fail.
  StopFailingAllocations();
  ASSERT_EQ(watcher.boxes().size(), 1u);
  EXPECT_EQ(watcher.boxes()[0].text, Cp932(expected::kOutOfMemory));
  EXPECT_EQ(watcher.boxes()[0].caption, Cp932(expected::kWarning));
  EXPECT_EQ(dialog.Panel(), Cp932(expected::kOutOfMemory));
  EXPECT_EQ(ClipboardText(), "held before");
  // The tool goes on: the next copy works.
  dialog.Press(IDC_TO_CLIPBOARD);
  EXPECT_EQ(dialog.Panel(), kPanelCopied);
  EXPECT_EQ(ClipboardText()->size(), kLarge);
}

// ---- The entry's body ----

TEST(Application, WithoutItsTemplateSaysSoAndFails) {
  MessageBoxWatcher watcher;
  // A module that holds no dialog template.
  EXPECT_EQ(RunApplication(GetModuleHandleA("kernel32.dll"), SW_SHOWNORMAL), 1);
  ASSERT_EQ(watcher.boxes().size(), 1u);
  EXPECT_EQ(watcher.boxes()[0].text, Cp932(expected::kNoDialog));
  EXPECT_EQ(watcher.boxes()[0].caption, Cp932(expected::kWarning));
  EXPECT_EQ(watcher.boxes()[0].owner, nullptr);
  EXPECT_EQ(g_hMainDialog, nullptr);
}

// Presses the exit button from inside the loop, once the dialog is there.
void CALLBACK PressExit(HWND, UINT, UINT_PTR timer, DWORD) {
  // A timer repeats until it is killed; without this, a click would be posted every 10 ms.
  KillTimer(nullptr, timer);
  // Timer messages arrive only when the queue is read, and RunApplication starts reading after
  // g_hMainDialog is set. The click is posted, so this callback returns before the button's
  // command closes the dialog.
  PostMessageA(GetDlgItem(g_hMainDialog, IDC_EXIT), BM_CLICK, 0, 0);
}

TEST(Application, RunsUntilTheDialogIsClosedAndEndsWithZero) {
  // Set beforehand, since RunApplication returns only after the loop ends. Without a window the
  // timer belongs to the thread and that loop dispatches it. If it could not be made, nothing
  // would close the dialog and the test would hang, hence the assertion below.
  UINT_PTR timer = SetTimer(nullptr, 0, 10, PressExit);
  ASSERT_NE(timer, 0u);
  // The 0 travels from PostQuitMessage in OnDestroy through the quit message's wParam to the
  // return value.
  EXPECT_EQ(RunApplication(GetModuleHandleA(nullptr), SW_SHOWNORMAL), 0);
  EXPECT_EQ(g_hMainDialog, nullptr);
  EXPECT_EQ(g_hInstance, GetModuleHandleA(nullptr));
}

}  // namespace
