// How long a press of the generate button keeps the user waiting, measured as the user meets it:
// the built quelvane.exe started under Wine and driven from outside, with a text put on the
// clipboard, the button clicked and the message panel read until it shows the run's outcome.
//
// Next to each press it times one WM_SETTEXT of the same final list into the tool's own edit
// box, sent from outside as the press is. That one write is the least that showing the list can
// cost (Wine's multi-line edit control is slow to take a text), so the ratio of the two tells what
// the run adds to it; a run that wrote the box more than once would show in the ratio.
//
// It prints figures and judges nothing. scripts/bench-tool builds it and runs it under Wine.
//
//   tool_responsiveness [--repeat N] [C-FILE]...
//
// Each C-FILE is a real C text, one row each (scripts/bench-tool passes 1 MiB of glibc's source
// and 3 MiB, which reach the 200-declaration limit).
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "clipboard_state.h"
#include "resource.h"
#include "running_tool.h"

namespace {

constexpr char kPanelMark[] = "(the benchmark waits for the command)";
// A press of the tool before this change took up to half a minute; give it ample time.
constexpr DWORD kAnswerTimeoutMs = 600000;

double Now() {
  static LARGE_INTEGER frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return f;
  }();
  LARGE_INTEGER count;
  QueryPerformanceCounter(&count);
  return static_cast<double>(count.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// A control's text across the process boundary, waiting as long as the tool is busy.
std::string TextOf(HWND window) {
  DWORD_PTR length = 0;
  if (!SendMessageTimeoutA(window, WM_GETTEXTLENGTH, 0, 0, SMTO_BLOCK, kAnswerTimeoutMs, &length))
    return {};
  std::vector<char> text(2 * length + 4096, '\0');
  DWORD_PTR copied = 0;
  SendMessageTimeoutA(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()),
                      SMTO_BLOCK, kAnswerTimeoutMs, &copied);
  return std::string(text.data(), copied);
}

void SetTextOf(HWND window, const std::string& text) {
  DWORD_PTR result = 0;
  SendMessageTimeoutA(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()), SMTO_BLOCK,
                      kAnswerTimeoutMs, &result);
}

// n small functions, each with its own braces, as they stand in a C file copied on Windows.
std::string SmallFunctions(int n) {
  std::string text = "#include <stdio.h>\r\n\r\n";
  for (int i = 0; i < n; ++i)
    text += "static int add" + std::to_string(i) + "(int a, int b)\r\n{\r\n    return a + b;\r\n}\r\n\r\n";
  return text;
}

bool ReadWholeFile(const char* path, std::string& text) {
  std::FILE* file = std::fopen(path, "rb");
  if (!file) return false;
  char chunk[65536];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0) text.append(chunk, n);
  std::fclose(file);
  return true;
}

// The first number in the panel's text: the count, or the limit that stopped the run.
int PanelNumber(const std::string& panel) {
  size_t digit = panel.find_first_of("0123456789");
  return digit == std::string::npos ? -1 : std::atoi(panel.c_str() + digit);
}

struct Figures {
  std::vector<double> press;  // seconds, from the click to the panel's new text
  std::vector<double> write;  // seconds, one WM_SETTEXT of the final list
  int declarations = -1;
  size_t listBytes = 0;
};

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// One press on the clipboard's text, then one write of its list: both into an empty box.
void Measure(RunningTool& tool, Figures& figures) {
  HWND output = tool.control(IDC_OUTPUT);
  HWND panel = tool.control(IDC_MESSAGE);
  SetTextOf(output, "");
  SetTextOf(panel, kPanelMark);

  double start = Now();
  tool.Click(IDC_GENERATE);
  std::string outcome;
  while ((outcome = TextOf(panel)) == kPanelMark) Sleep(1);
  figures.press.push_back(Now() - start);

  const std::string list = TextOf(output);
  figures.declarations = PanelNumber(outcome);
  figures.listBytes = list.size();
  SetTextOf(output, "");
  start = Now();
  SetTextOf(output, list);
  figures.write.push_back(Now() - start);
}

void PrintRow(const char* name, size_t textBytes, const Figures& f) {
  const double press = Median(f.press), write = Median(f.write);
  std::printf("%-22s %9zu %6d %8zu %10.1f ms (%7.1f-%7.1f) %8.1f ms %7.2fx\n", name, textBytes,
              f.declarations, f.listBytes, press * 1e3,
              *std::min_element(f.press.begin(), f.press.end()) * 1e3,
              *std::max_element(f.press.begin(), f.press.end()) * 1e3, write * 1e3,
              write > 0 ? press / write : 0.0);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  struct Text {
    std::string name;
    std::string bytes;
  };
  std::vector<Text> texts;
  for (int n : {1, 50, 200, 1000})
    texts.push_back({std::to_string(n) + (n == 1 ? " function" : " functions"), SmallFunctions(n)});

  int repeat = 5;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--repeat") == 0 && i + 1 < argc) {
      repeat = std::max(1, std::atoi(argv[++i]));
      continue;
    }
    std::string bytes;
    if (!ReadWholeFile(argv[i], bytes)) {
      std::fprintf(stderr, "tool_responsiveness: cannot read %s\n", argv[i]);
      return 2;
    }
    texts.push_back({"real C, " + std::to_string(bytes.size() / 1024) + " KB", bytes});
  }

  RunningTool tool;
  if (!tool.started()) {
    std::fprintf(stderr, "tool_responsiveness: the tool did not start (%s)\n", QUELVANE_EXE);
    return 2;
  }
  // The first press of a process pays for loading and first touches; it is not counted.
  PutClipboardText(texts[0].bytes);
  Figures warmUp;
  Measure(tool, warmUp);

  std::printf("generate under Wine, from the press to the panel's new text, against one\n"
              "WM_SETTEXT of the same final list into the tool's edit box (medians of %d)\n\n",
              repeat);
  std::printf("%-22s %9s %6s %8s %10s %20s %11s %8s\n", "clipboard text", "bytes", "decls",
              "list", "press", "(min-max)", "one write", "ratio");
  for (const Text& text : texts) {
    PutClipboardText(text.bytes);
    Figures figures;
    for (int r = 0; r < repeat; ++r) Measure(tool, figures);
    PrintRow(text.name.c_str(), text.bytes.size(), figures);
  }
  tool.Click(IDC_EXIT);
  return tool.WaitForExit() == 0 ? 0 : 1;
}
