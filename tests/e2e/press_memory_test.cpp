// The built tool stays lean press after press: every generate run loads Bregexp.dll, searches,
// and unloads it, so a library or a run that leaves memory or a handle behind makes the tool grow
// by it at every press. The tool is driven from outside as a user drives it, and its working set,
// what the task manager shows, and where its next handle goes are read before and after the presses.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "clipboard_state.h"
#include "expected_texts.h"
#include "resource.h"
#include "running_tool.h"

namespace {

// One small function: the run's own cost stays small (the list goes into the edit box in one
// write, which takes Wine tens of milliseconds), while every press still loads, searches and
// unloads the library and fills the box and the panel.
const char kSource[] =
    "int add(int a, int b)\r\n"
    "{\r\n"
    "    return a + b;\r\n"
    "}\r\n";

constexpr int kWarmUp = 20;
constexpr int kPresses = 300;
// The library as it used to be built grew the tool by about 17 KB a press, 5 MB over the presses;
// built as it is now, the tool grows by up to 1 MB over its first presses under Wine (pages its edit box,
// its panel and the loader touch the first time) and by 4 to 8 KB over the 300 after them.
constexpr long long kBound = 512 * 1024;
// The library as it used to be built kept one handle a press, the lock of libgcc's unwinder: 300
// over the presses. Built as it is now, the tool holds the same handles after them as before, so
// the place of the next handle does not move at all; one handle kept every twenty presses moves
// it by 15.
constexpr long kHandleBound = 0;

TEST(PressMemory, ThreeHundredGeneratePressesGrowTheToolByLessThanHalfAMegabyteAndNoHandle) {
  RunningTool tool;
  ASSERT_TRUE(tool.started());
  PutClipboardText(kSource);
  const std::string found = Formatted(expected::kCountFormat, 1);
  auto press = [&] { return tool.PanelAfter([&] { tool.Click(IDC_GENERATE); }); };

  for (int i = 0; i < kWarmUp; ++i) ASSERT_EQ(press(), found) << "warm-up press " << i;
  const long long before = static_cast<long long>(tool.WorkingSet());
  ASSERT_GT(before, 0) << "the tool's working set cannot be read";
  const long handlesBefore = tool.Handles();
  ASSERT_GT(handlesBefore, 0) << "the tool's handles cannot be counted";
  for (int i = 0; i < kPresses; ++i) ASSERT_EQ(press(), found) << "press " << i;
  const long long growth = static_cast<long long>(tool.WorkingSet()) - before;
  const long handleGrowth = tool.Handles() - handlesBefore;

  std::printf("working set %lld KB after %d presses, %+lld KB after %d more; next handle at %ld, %+ld\n",
              before / 1024, kWarmUp, growth / 1024, kPresses, handlesBefore, handleGrowth);
  EXPECT_LT(growth, kBound);
  EXPECT_LE(handleGrowth, kHandleBound);
  EXPECT_EQ(tool.Text(IDC_OUTPUT), "extern int add(int a, int b);\r\n");
  tool.Click(IDC_EXIT);
  EXPECT_EQ(tool.WaitForExit(), 0);
}

}  // namespace
