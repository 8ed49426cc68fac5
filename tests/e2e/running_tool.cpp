// See running_tool.h. The tool is QUELVANE_EXE, the built program beside its Bregexp.dll, unless
// the starter names another.
#include "running_tool.h"

#include <vector>

#include "cp932.h"
#include "process_memory.h"
#include "resource.h"

namespace {

// WaitForPanel takes a panel text that differs from this as the command's outcome, so the mark
// must never equal a text the tool itself puts there.
constexpr char kPanelMark[] = "(waiting for the command)";
constexpr DWORD kTimeoutMs = 20000;

std::string ClassOf(HWND window) {
  char name[64] = {};
  GetClassNameA(window, name, sizeof name);
  return name;
}

// Both messages carry a timeout, so a tool that hangs costs the test a bounded wait instead of
// blocking it.
std::string TextOf(HWND window) {
  DWORD_PTR length = 0;
  if (!SendMessageTimeoutA(window, WM_GETTEXTLENGTH, 0, 0, SMTO_BLOCK, kTimeoutMs, &length))
    return "(no answer)";
  // Room for more than the length said: the text may change between the two messages (the
  // panel does while a command ends), and the length of a two-byte text may count characters.
  std::vector<char> text(2 * length + 4096, '\0');
  DWORD_PTR copied = 0;
  SendMessageTimeoutA(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()),
                      SMTO_BLOCK, kTimeoutMs, &copied);
  return std::string(text.data(), copied);
}

// EnumWindows hands its callback a single LPARAM, so the criteria and the answer travel together
// in this struct.
struct WindowSearch {
  DWORD process;
  HWND except;
  bool wantBox;  // a message box rather than the main dialog
  HWND found;
};

// TRUE goes on to the next top-level window, FALSE ends the enumeration at the first fit. Dialogs
// and message boxes share the class #32770, so the class alone cannot tell them apart.
BOOL CALLBACK VisitWindow(HWND window, LPARAM parameter) {
  auto* search = reinterpret_cast<WindowSearch*>(parameter);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (owner != search->process || window == search->except || !IsWindowVisible(window) ||
      ClassOf(window) != "#32770")
    return TRUE;
  // The text of a system message box is a child control with id 0xFFFF; AnswerBox reads the box's
  // text through the same id.
  bool isBox = GetDlgItem(window, 0xFFFF) != nullptr;
  if (isBox != search->wantBox) return TRUE;
  search->found = window;
  return FALSE;
}

HWND FindWindowOf(DWORD process, HWND except, bool wantBox) {
  WindowSearch search{process, except, wantBox, nullptr};
  EnumWindows(VisitWindow, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

}  // namespace

#ifdef QUELVANE_EXE
RunningTool::RunningTool(const std::string& arguments, int showCommand)
    : RunningTool(AnsiPath(QUELVANE_EXE), "", arguments, showCommand) {}
#endif

// If the process cannot be created, process_ and dialog_ stay zero: started() is false and the
// destructor has nothing to release.
RunningTool::RunningTool(const std::string& exe, const std::string& currentDirectory,
                         const std::string& arguments, int showCommand) {
  std::string commandLine = "\"" + exe + "\"";
  if (!arguments.empty()) commandLine += " " + arguments;
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  if (showCommand >= 0) {
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = static_cast<WORD>(showCommand);
  }
  if (!CreateProcessA(exe.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      currentDirectory.empty() ? nullptr : currentDirectory.c_str(), &startup,
                      &process_))
    return;
  DWORD id = process_.dwProcessId;
  // Returns once the main dialog is visible; when the wait runs out, dialog_ stays null although
  // the process may be running, and the destructor ends it.
  WaitUntil([&] { return (dialog_ = FindWindowOf(id, nullptr, false)) != nullptr; });
}

RunningTool::~RunningTool() {
  if (!process_.hProcess) return;
  if (WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT) {
    TerminateProcess(process_.hProcess, 99);
    WaitForSingleObject(process_.hProcess, kTimeoutMs);
  }
  CloseHandle(process_.hThread);
  CloseHandle(process_.hProcess);
}

std::string RunningTool::Text(int id) const { return TextOf(control(id)); }

void RunningTool::SetText(int id, const std::string& text) const {
  DWORD_PTR result = 0;
  SendMessageTimeoutA(control(id), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()),
                      SMTO_BLOCK, kTimeoutMs, &result);
}

void RunningTool::Click(int id) const { PostMessageA(control(id), BM_CLICK, 0, 0); }

void RunningTool::Key(HWND window, UINT virtualKey) const {
  // lParam holds the repeat count in the low word, the scan code from bit 16, and for a release
  // bits 30 and 31. Enter, scan code 0x1C, gives 0x001C0001 down and 0xC01C0001 up.
  UINT scan = MapVirtualKeyA(virtualKey, MAPVK_VK_TO_VSC);
  PostMessageA(window, WM_KEYDOWN, virtualKey, 1 | (scan << 16));
  PostMessageA(window, WM_KEYUP, virtualKey, 1 | (scan << 16) | (3u << 30));
}

void RunningTool::Type(HWND window, const std::string& text) const {
  // Unsigned, so that a byte above 0x7F is not sign-extended: 0x83 stays 0x83.
  for (unsigned char c : text) PostMessageA(window, WM_CHAR, c, 1);
}

HWND RunningTool::FindBox() const { return FindWindowOf(process_.dwProcessId, dialog_, true); }

bool RunningTool::NoBoxOpen() const { return FindBox() == nullptr; }

SeenBox RunningTool::AnswerBox() {
  SeenBox seen;
  HWND box = nullptr;
  if (!WaitUntil([&] { return (box = FindBox()) != nullptr; })) return seen;
  seen.found = true;
  seen.caption = TextOf(box);
  seen.text = TextOf(GetDlgItem(box, 0xFFFF));
  PostMessageA(GetDlgItem(box, IDOK), BM_CLICK, 0, 0);
  // Without this wait, a following AnswerBox or NoBoxOpen could still find the box just answered.
  WaitUntil([&] { return !IsWindow(box); });
  return seen;
}

void RunningTool::MarkPanel() const { SetText(IDC_MESSAGE, kPanelMark); }

// When the wait runs out, the mark itself comes back, which a comparison with the expected text
// shows.
std::string RunningTool::WaitForPanel() const {
  std::string text;
  WaitUntil([&] { return (text = Text(IDC_MESSAGE)) != kPanelMark; });
  return text;
}

long RunningTool::WaitForExit() {
  if (WaitForSingleObject(process_.hProcess, kTimeoutMs) != WAIT_OBJECT_0) return -1;
  DWORD code = 0;
  GetExitCodeProcess(process_.hProcess, &code);
  return static_cast<long>(code);
}

size_t RunningTool::WorkingSet() const { return WorkingSetBytes(process_.hProcess); }

long RunningTool::Handles() const { return NextHandleSlot(process_.hProcess); }
