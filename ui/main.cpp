// The program's entry. The command line and the previous-instance handle are not read: the tool
// takes no arguments.
#include <windows.h>

#include "main_dialog.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int showCommand) {
  return RunApplication(instance, showCommand);
}
