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
  dialog.Press(IDC_GENERATE);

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


}  // namespace
