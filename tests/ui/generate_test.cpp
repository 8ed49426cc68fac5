// The generate command against the real dialog: each row is a clipboard state and a state of
// the matcher library, and what the user sees afterwards (the boxes, in order, the edit box and
// the message panel's bytes). The library state is this program's folder: the real Bregexp.dll
// beside it, none, or one that answers every search with an error (QUELVANE_LIBRARY_STATE).
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "clipboard_holder.h"
#include "dialog_harness.h"
#include "expected_texts.h"
#include "failing_allocator.h"
#include "message_box_watcher.h"
#include "resource.h"

namespace {

enum class Library { kReal = 0, kMissing = 1, kFaulty = 2 };
constexpr Library kThisFolder = static_cast<Library>(QUELVANE_LIBRARY_STATE);

enum class Clipboard { kText, kNoText, kBusy };

// What the edit box holds before every run: an earlier run's list.
const char kEarlierList[] = "extern int earlier(void);\r\n";

// n function definitions, and the list the tool makes of the first `declared` of them.
std::string Functions(int n) {
  std::string text;
  for (int i = 0; i < n; ++i) text += "int f" + std::to_string(i) + "(void)\r\n{\r\n}\r\n";
  return text;
}
std::string Declarations(int n) {
  std::string list;
  for (int i = 0; i < n; ++i) list += "extern int f" + std::to_string(i) + "(void);\r\n";
  return list;
}

struct GenerateCase {
  const char* name;
  Library library;
  Clipboard clipboard;
  std::string text;                   // with kText
  std::vector<std::string> boxes;     // CP932 texts, in the order shown
  std::optional<std::string> output;  // nullopt: still kEarlierList
  std::string panel;
};

std::vector<GenerateCase> Cases() {
  const std::string noText = Cp932(expected::kNoTextBox);
  const std::string loadFailed = Cp932(expected::kLoadFailedBox);
  const std::string notFound = Cp932(expected::kNotFound);
  const std::string busy = Cp932(expected::kClipboardBusy);
  const std::string limit = Formatted(expected::kLimitFormat, 200);
  const std::string add = "int add(int a, int b)\r\n{\r\n    return a + b;\r\n}\r\n";
  std::vector<GenerateCase> all = {
      {"OneHeader", Library::kReal, Clipboard::kText, add, {},
       "extern int add(int a, int b);\r\n", Formatted(expected::kCountFormat, 1)},
      {"TwoByteTextPassesUnchanged", Library::kReal, Clipboard::kText,
       // 表 ends in the byte of a backslash.
       Cp932(u8"int show(const char *表示 /* 名前 */)\r\n{\r\n}\r\n"), {},
       Cp932(u8"extern int show(const char *表示 /* 名前 */);\r\n"),
       Formatted(expected::kCountFormat, 1)},
      {"OneFewerThanTheLimit", Library::kReal, Clipboard::kText, Functions(199), {},
       Declarations(199), Formatted(expected::kCountFormat, 199)},
      {"ExactlyTheLimit", Library::kReal, Clipboard::kText, Functions(200), {},
       Declarations(200), limit},
      {"BeyondTheLimitStopsThere", Library::kReal, Clipboard::kText, Functions(230), {},
       Declarations(200), limit},
      {"NoHeader", Library::kReal, Clipboard::kText, "    return 0;\r\n#include <x.h>\r\n", {},
       std::nullopt, notFound},
      {"EmptyText", Library::kReal, Clipboard::kText, "", {}, std::nullopt, notFound},
      {"NoText", Library::kReal, Clipboard::kNoText, "", {noText}, std::nullopt, notFound},
      {"ClipboardBusy", Library::kReal, Clipboard::kBusy, "", {}, std::nullopt, busy},

      {"LibraryMissing", Library::kMissing, Clipboard::kText, add, {loadFailed}, std::nullopt,
       notFound},
      {"NoTextAndLibraryMissing", Library::kMissing, Clipboard::kNoText, "",
       {noText, loadFailed}, std::nullopt, notFound},
      {"BusyAndLibraryMissing", Library::kMissing, Clipboard::kBusy, "", {}, std::nullopt, busy},

      {"MatcherError", Library::kFaulty, Clipboard::kText, add,
       {Cp932(expected::kSearchFailedBox) + "\nrefused by the test library"}, std::nullopt,
       Cp932(expected::kMatcherError)},
  };
  std::vector<GenerateCase> here;
  for (auto& row : all)
    if (row.library == kThisFolder) here.push_back(row);
  return here;
}

void PrintTo(const GenerateCase& row, std::ostream* out) { *out << row.name; }

class GenerateTest : public ::testing::TestWithParam<GenerateCase> {};

TEST_P(GenerateTest, Outcome) {
  const GenerateCase& row = GetParam();
  DialogUnderTest dialog;
  dialog.SetOutput(kEarlierList);

  std::optional<ClipboardHolder> holder;
  if (row.clipboard == Clipboard::kText) PutClipboardText(row.text);
  if (row.clipboard == Clipboard::kNoText) PutClipboardWithoutText();
  if (row.clipboard == Clipboard::kBusy) {
    holder.emplace();
    ASSERT_TRUE(holder->holding());
  }

  MessageBoxWatcher watcher;
  // The panel tells the outcome only once the run is over, after every box.
  std::vector<std::string> panelWhileBoxShown;
  watcher.whileShown = [&](const ObservedBox&) { panelWhileBoxShown.push_back(dialog.Panel()); };
  const std::string before = dialog.Panel();
  dialog.Press(IDC_GENERATE);

  EXPECT_EQ(panelWhileBoxShown, std::vector<std::string>(row.boxes.size(), before));
  std::vector<std::string> boxes;
  for (const ObservedBox& box : watcher.boxes()) {
    boxes.push_back(box.text);
    EXPECT_EQ(box.caption, Cp932(expected::kWarning));
    EXPECT_EQ(box.owner, nullptr);
    EXPECT_EQ(box.buttonCount, 1);
  }
  EXPECT_EQ(boxes, row.boxes);
  EXPECT_EQ(dialog.Output(), row.output.value_or(kEarlierList));
  EXPECT_EQ(dialog.Panel(), row.panel);
  // Every run gives the library back.
  EXPECT_EQ(GetModuleHandleA("Bregexp.dll"), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Generate, GenerateTest, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.name); });

#if QUELVANE_LIBRARY_STATE == 0
// Memory running out at each of the command's large allocations: the clipboard's copy, the
// WorkText, the growing list. The command ends with the box, holds nothing afterwards (the
// clipboard is free for other programs, the library unloaded) and the next run works. When the
// list was growing, the edit box holds the declarations made before, already when the box shows.
class OutOfMemoryTest : public ::testing::TestWithParam<int> {};

TEST_P(OutOfMemoryTest, GenerateEndsWithABoxAndTheToolGoesOn) {
  const size_t kLarge = 256 * 1024;
  const std::string small = "int small(void)\r\n{\r\n}\r\n";
  const std::string header = "int big(char *p" + std::string(kLarge, ' ') + ")\r\n{\r\n}\r\n";
  const bool listGrowing = GetParam() == 3;
  const std::string output = listGrowing ? "extern int small(void);\r\n" : kEarlierList;
  DialogUnderTest dialog;
  dialog.SetOutput(kEarlierList);
  PutClipboardText(small + header);

  {
    MessageBoxWatcher watcher;
    std::vector<std::string> outputWhileBoxShown;
    watcher.whileShown = [&](const ObservedBox&) { outputWhileBoxShown.push_back(dialog.Output()); };
    FailLargeAllocation(kLarge, GetParam());
    dialog.Press(IDC_GENERATE);
    int seen = LargeAllocationsSeen();
    StopFailingAllocations();
    ASSERT_GE(seen, GetParam()) << "the command makes fewer large allocations than that";
    ASSERT_EQ(watcher.boxes().size(), 1u);
    EXPECT_EQ(watcher.boxes()[0].text, Cp932(expected::kOutOfMemory));
    EXPECT_EQ(watcher.boxes()[0].caption, Cp932(expected::kWarning));
    EXPECT_EQ(watcher.boxes()[0].owner, nullptr);
    EXPECT_EQ(outputWhileBoxShown, std::vector<std::string>{output});
  }
  EXPECT_EQ(dialog.Output(), output);
  EXPECT_EQ(dialog.Panel(), Cp932(expected::kOutOfMemory));
  EXPECT_EQ(GetModuleHandleA("Bregexp.dll"), nullptr);
  {
    ClipboardHolder other;
    EXPECT_TRUE(other.holding()) << "the clipboard was left open";
  }

  PutClipboardText("int add(int a, int b)\r\n{\r\n}\r\n");
  dialog.Press(IDC_GENERATE);
  EXPECT_EQ(dialog.Output(), "extern int add(int a, int b);\r\n");
  EXPECT_EQ(dialog.Panel(), Formatted(expected::kCountFormat, 1));
}

std::string AllocationName(const ::testing::TestParamInfo<int>& info) {
  static const char* const kNames[] = {"", "ClipboardCopy", "WorkText", "List"};
  return kNames[info.param];
}

INSTANTIATE_TEST_SUITE_P(Generate, OutOfMemoryTest, ::testing::Values(1, 2, 3), AllocationName);
#endif

}  // namespace
