// See clipboard_holder.h. The holder is found by the path the build gives it
// (QUELVANE_CLIPBOARD_HOLDER); the two events that pace it have names unique to this process and
// this holder, so that holders of tests running side by side never answer each other.
#include "clipboard_holder.h"
#include "cp932.h"

#include <string>

namespace {
// How long starting a process may take under Wine, which is slow on its first start.
constexpr DWORD kStartMilliseconds = 30 * 1000;

std::string EventName(const char* role) {
  static LONG s_counter = 0;
  return "quelvane-clipboard-holder-" + std::to_string(GetCurrentProcessId()) + "-" +
         std::to_string(InterlockedIncrement(&s_counter)) + "-" + role;
}
}  // namespace

ClipboardHolder::ClipboardHolder() {
  std::string readyName = EventName("ready");
  std::string releaseName = EventName("release");
  ready_ = CreateEventA(nullptr, TRUE, FALSE, readyName.c_str());
  release_ = CreateEventA(nullptr, TRUE, FALSE, releaseName.c_str());
  if (!ready_ || !release_) return;

  const std::string program = AnsiPath(QUELVANE_CLIPBOARD_HOLDER);
  std::string commandLine = "\"" + program + "\" " + readyName + " " + releaseName;
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info = {};
  if (!CreateProcessA(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE,
                      CREATE_NO_WINDOW, nullptr, nullptr, &startup, &info)) {
    return;
  }
  CloseHandle(info.hThread);
  process_ = info.hProcess;

  // Either the holder has the clipboard (ready) or it has ended without it.
  HANDLE waitFor[2] = {ready_, process_};
  holding_ = WaitForMultipleObjects(2, waitFor, FALSE, kStartMilliseconds) == WAIT_OBJECT_0;
}

ClipboardHolder::~ClipboardHolder() {
  Release();
  if (ready_) CloseHandle(ready_);
  if (release_) CloseHandle(release_);
}

void ClipboardHolder::Release() {
  holding_ = false;
  if (!process_) return;
  SetEvent(release_);
  if (WaitForSingleObject(process_, kStartMilliseconds) != WAIT_OBJECT_0) {
    TerminateProcess(process_, 3);
    WaitForSingleObject(process_, kStartMilliseconds);
  }
  CloseHandle(process_);
  process_ = nullptr;
}
