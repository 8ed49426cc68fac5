// The command-line companion and the tool's generate run agree: the same text goes through
// ExtractPrototypes into an edit box 102 and through quelvane-cli.exe, and the edit box's text
// must equal the program's standard output byte for byte, with an exit status that fits the
// run's result. The tool finds Bregexp.dll beside this test; the program has the engine inside.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "cp932.h"
#include "message_box_watcher.h"
#include "prototype_extraction.h"
#include "function_pattern.h"

namespace {

constexpr int kOutputId = 102;  // the tool's edit box, IDC_OUTPUT

// A hidden top-level window with a multi-line edit box of the tool's identifier.
class EditBoxWindow {
 public:
  EditBoxWindow() {
    parent_ = CreateWindowExA(0, "STATIC", "", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, nullptr,
                              nullptr, GetModuleHandleA(nullptr), nullptr);
    edit_ = CreateWindowExA(0, "EDIT", "", WS_CHILD | ES_MULTILINE | ES_AUTOVSCROLL, 0, 0, 400,
                            300, parent_, reinterpret_cast<HMENU>(kOutputId),
                            GetModuleHandleA(nullptr), nullptr);
  }
  ~EditBoxWindow() { DestroyWindow(parent_); }
  EditBoxWindow(const EditBoxWindow&) = delete;
  EditBoxWindow& operator=(const EditBoxWindow&) = delete;

  HWND dialog() const { return parent_; }
  bool ok() const { return parent_ && edit_; }
  std::string text() const {
    std::string text(GetWindowTextLengthA(edit_) + 1, '\0');
    text.resize(GetWindowTextA(edit_, &text[0], static_cast<int>(text.size())));
    return text;
  }

 private:
  HWND parent_ = nullptr;
  HWND edit_ = nullptr;
};

struct ProgramRun {
  bool started = false;
  DWORD exitCode = 0;
  std::string output;
};

// Runs quelvane-cli.exe on one file and gathers its standard output.
ProgramRun RunCli(const std::string& file) {
  ProgramRun run;
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE readEnd = nullptr, writeEnd = nullptr;
  if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) return run;
  SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
  HANDLE nul = CreateFileA("NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           &inherit, OPEN_EXISTING, 0, nullptr);
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = nul;
  startup.hStdOutput = writeEnd;
  startup.hStdError = nul;
  std::string commandLine = "\"" + AnsiPath(QUELVANE_CLI) + "\" \"" + file + "\"";
  PROCESS_INFORMATION process{};
  run.started = CreateProcessA(nullptr, &commandLine[0], nullptr, nullptr, TRUE, 0, nullptr,
                               nullptr, &startup, &process) != 0;
  CloseHandle(writeEnd);
  CloseHandle(nul);
  if (run.started) {
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(readEnd, buffer, sizeof buffer, &got, nullptr) && got > 0) {
      run.output.append(buffer, got);
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    GetExitCodeProcess(process.hProcess, &run.exitCode);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
  }
  CloseHandle(readEnd);
  return run;
}

std::string Headers(int count) {
  std::string text;
  for (int i = 1; i <= count; ++i) text += "int f" + std::to_string(i) + "(void)\r\n{\r\n}\r\n";
  return text;
}

struct SameTextCase {
  const char* name;
  std::string text;
  bool hasHeaders;  // so that two runs that both found nothing cannot pass for agreement
};

void PrintTo(const SameTextCase& row, std::ostream* out) { *out << row.name; }

// Texts in which every rule of the run shows: line breaks inside a header, two-byte characters
// whose trail byte is "{", "}" or "\", a brace right after ")", LF-only lines, the limit.
const SameTextCase kSameTextCases[] = {
    {"CrLfSource",
     "#include <stdio.h>\r\n\r\nint add(int a, int b)\r\n{\r\n    return a + b;\r\n}\r\n\r\n"
     "static char *join(const char *a,\r\n    const char *b)\r\n{\r\n    return 0;\r\n}\r\n",
     true},
    // ボ (83 7B), 表 (95 5C) and マ (83 7D) in comments and a parameter name.
    {"Cp932TrailBytes",
     "void f(int a /* \x83\x7b\x83\x5e\x83\x93 */, int b)\r\n{\r\n}\r\n"
     "int g(char *s /* \x95\x5c\x8e\xa6 */)\r\n{\r\n}\r\nint h(int \x83\x7d)\r\n{\r\n}\r\n",
     true},
    {"BraceRightAfterHeader", "int f(void){return g(x);}\r\n", true},
    {"LfLinesWithAnEmptyLine", "x = 1;\n\nint f(int x)\n{\n}\n", true},
    {"NoHeader", "x = 1;\r\ny = 2;\r\n", false},
    {"PastTheLimit", Headers(230), true},
};

class CliMatchesTool : public testing::TestWithParam<SameTextCase> {};

TEST_P(CliMatchesTool, EditBoxHoldsWhatTheProgramWrites) {
  const SameTextCase& row = GetParam();
  MessageBoxWatcher boxes;
  EditBoxWindow window;
  ASSERT_TRUE(window.ok());

  // A WorkText: the text, its NUL and room for the space that the run appends.
  std::vector<char> workText(row.text.begin(), row.text.end());
  workText.resize(row.text.size() + 4, '\0');
  char pattern[sizeof FunctionPattern];
  std::copy(FunctionPattern, FunctionPattern + sizeof FunctionPattern, pattern);
  const int result = ExtractPrototypes(workText.data(), pattern, window.dialog());
  EXPECT_TRUE(boxes.boxes().empty()) << "the tool showed a box: " << boxes.boxes()[0].text;

  char file[MAX_PATH];
  char folder[MAX_PATH];
  ASSERT_NE(GetTempPathA(MAX_PATH, folder), 0u);
  ASSERT_NE(GetTempFileNameA(folder, "qcl", 0, file), 0u);
  FILE* stream = std::fopen(file, "wb");
  ASSERT_NE(stream, nullptr);
  std::fwrite(row.text.data(), 1, row.text.size(), stream);
  std::fclose(stream);
  const ProgramRun run = RunCli(file);
  DeleteFileA(file);

  ASSERT_TRUE(run.started) << QUELVANE_CLI;
  EXPECT_EQ(!run.output.empty(), row.hasHeaders);
  EXPECT_EQ(window.text(), run.output);
  EXPECT_EQ(run.exitCode, result == 0 ? 1u : 0u) << "the tool's result was " << result;
}

INSTANTIATE_TEST_SUITE_P(SameText, CliMatchesTool, testing::ValuesIn(kSameTextCases),
                         [](const testing::TestParamInfo<SameTextCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
