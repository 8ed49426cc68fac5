// The release as a user meets it. run_installed_package.py unpacks the zip into a Wine prefix of
// its own, under a folder whose name holds a space and Japanese characters, 表 among them, whose
// second byte in CP932 is 0x5C, the backslash; then it runs this program there with two
// arguments: the unpacked folder and another folder to start the programs from. Nothing of the
// build tree is used: the tool finds its Bregexp.dll beside itself or not at all.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <string>

#include "clipboard_state.h"
#include "cp932.h"
#include "expected_texts.h"
#include "resource.h"
#include "running_tool.h"

namespace {

std::string g_programs;  // the unpacked folder, as an ANSI path
std::string g_work;      // the folder the programs are started from

// A source as a Japanese programmer writes it: CP932 comments, ボ (second byte "{") and 表 (second
// byte "\") inside a header among them.
const std::string kSource = Cp932(
    u8"/* ソース表示のテスト */\r\n"
    u8"#include <stdio.h>\r\n"
    u8"\r\n"
    u8"static int add(int a, int b) /* 足し算 */\r\n"
    u8"{\r\n"
    u8"    return a + b;\r\n"
    u8"}\r\n"
    u8"\r\n"
    u8"void show(const char *text /* ボタンに表示する文字列 */)\r\n"
    u8"{\r\n"
    u8"    puts(text);\r\n"
    u8"}\r\n");
const std::string kDeclarations = Cp932(
    u8"extern static int add(int a, int b);\r\n"
    u8"extern void show(const char *text /* ボタンに表示する文字列 */);\r\n");

TEST(InstalledPackage, TheToolGeneratesAndCopiesFromItsJapaneseFolder) {
  RunningTool tool(g_programs + "\\quelvane.exe", g_work, "");
  ASSERT_TRUE(tool.started()) << g_programs;
  EXPECT_EQ(tool.Text(IDC_MESSAGE), Cp932(expected::kGreeting));

  PutClipboardText(kSource);
  EXPECT_EQ(tool.PanelAfter([&] { tool.Click(IDC_GENERATE); }),
            Formatted(expected::kCountFormat, 2));
  EXPECT_TRUE(tool.NoBoxOpen()) << "a box: the library was not found beside the program";
  EXPECT_EQ(tool.Text(IDC_OUTPUT), kDeclarations);

  PutClipboardText("something else");
  EXPECT_EQ(tool.PanelAfter([&] { tool.Click(IDC_TO_CLIPBOARD); }), Cp932(expected::kCopied));
  EXPECT_EQ(ClipboardText(), kDeclarations);

  tool.Click(IDC_EXIT);
  EXPECT_EQ(tool.WaitForExit(), 0);
}

// What a program wrote to one of its output pipes, read to its end.
std::string ReadAll(HANDLE pipe) {
  std::string text;
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(pipe, buffer, sizeof buffer, &got, nullptr) && got > 0) text.append(buffer, got);
  return text;
}

TEST(InstalledPackage, TheCompanionReadsAFileWithAJapaneseName) {
  const std::string name = Cp932(u8"関数 一覧表.c");
  const std::string path = g_work + "\\" + name;
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE) << path;
  DWORD written = 0;
  WriteFile(file, kSource.data(), static_cast<DWORD>(kSource.size()), &written, nullptr);
  CloseHandle(file);

  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE outRead, outWrite, errRead, errWrite;
  ASSERT_TRUE(CreatePipe(&outRead, &outWrite, &inherit, 0));
  ASSERT_TRUE(CreatePipe(&errRead, &errWrite, &inherit, 0));
  SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(errRead, HANDLE_FLAG_INHERIT, 0);
  HANDLE input = CreateFileA("NUL", GENERIC_READ, 0, &inherit, OPEN_EXISTING, 0, nullptr);

  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = input;
  startup.hStdOutput = outWrite;
  startup.hStdError = errWrite;
  PROCESS_INFORMATION process = {};
  const std::string cli = g_programs + "\\quelvane-cli.exe";
  std::string commandLine = "\"" + cli + "\" \"" + name + "\"";
  BOOL started = CreateProcessA(cli.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0,
                                nullptr, g_work.c_str(), &startup, &process);
  CloseHandle(outWrite);
  CloseHandle(errWrite);
  CloseHandle(input);
  ASSERT_TRUE(started) << cli;

  const std::string out = ReadAll(outRead);
  const std::string err = ReadAll(errRead);
  DWORD exitCode = 99;
  if (WaitForSingleObject(process.hProcess, 20000) != WAIT_OBJECT_0) {
    TerminateProcess(process.hProcess, 99);
  }
  GetExitCodeProcess(process.hProcess, &exitCode);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  CloseHandle(outRead);
  CloseHandle(errRead);
  DeleteFileA(path.c_str());

  EXPECT_EQ(out, kDeclarations);
  EXPECT_EQ(err, "");
  EXPECT_EQ(exitCode, 0u);
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (argc != 3) {
    std::fprintf(stderr, "usage: installed-package-test UNPACKED_FOLDER START_FOLDER\n");
    return 2;
  }
  g_programs = argv[1];
  g_work = argv[2];
  return RUN_ALL_TESTS();
}
