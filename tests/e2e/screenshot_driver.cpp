// Fills the tool's window for the README's picture: starts the built quelvane.exe, copies a
// small source file to the clipboard (no underscores: the dialog's font draws them below the
// line, where the edit box cuts them off), presses the generate button and waits until the count
// message is in the panel. Then it keeps the tool open for the capture (scripts/screenshot-run)
// and closes it after a minute at most.
#include <windows.h>

#include "clipboard_state.h"
#include "resource.h"
#include "running_tool.h"

namespace {
const char kSource[] =
    "#include <stdio.h>\r\n"
    "#include <string.h>\r\n"
    "\r\n"
    "static int add(int a, int b)\r\n"
    "{\r\n"
    "    return a + b;\r\n"
    "}\r\n"
    "\r\n"
    "char *copyName(char *to, const char *from, unsigned size)\r\n"
    "{\r\n"
    "    strncpy(to, from, size - 1);\r\n"
    "    to[size - 1] = '\\0';\r\n"
    "    return to;\r\n"
    "}\r\n"
    "\r\n"
    "void printTable(FILE *out, const int *values, int count)\r\n"
    "{\r\n"
    "    for (int i = 0; i < count; ++i)\r\n"
    "        fprintf(out, \"%d\\n\", values[i]);\r\n"
    "}\r\n"
    "\r\n"
    "int main(int argc, char *argv[])\r\n"
    "{\r\n"
    "    return add(argc, 1);\r\n"
    "}\r\n";
}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  RunningTool tool;
  if (!tool.started()) return 1;
  PutClipboardText(kSource);
  std::string panel = tool.PanelAfter([&] { tool.Click(IDC_GENERATE); });
  if (panel.empty()) return 1;
  Sleep(60 * 1000);
  tool.Click(IDC_EXIT);
  return tool.WaitForExit() == 0 ? 0 : 1;
}
