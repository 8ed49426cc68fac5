/* Starts a program with an exact command line, as cmd.exe hands one over: the golden cases of
 * the Windows build need arguments that Wine's own start from Linux would quote or not quote as
 * it sees fit (a * outside quotes, "*.c" in quotes). Its one argument names a UTF-8 file that
 * holds the whole command line, the program's name first; the program gets this driver's
 * standard handles and its exit status is this driver's.
 *
 *   run_command_line.exe FILE
 */
#include <stdio.h>
#include <stdlib.h>
#include <windows.h>

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: run_command_line FILE\n");
    return 125;
  }
  FILE* file = fopen(argv[1], "rb");
  if (!file) {
    fprintf(stderr, "run_command_line: cannot open %s\n", argv[1]);
    return 125;
  }
  static char bytes[65536];
  size_t length = fread(bytes, 1, sizeof bytes - 1, file);
  fclose(file);
  while (length > 0 && (bytes[length - 1] == '\n' || bytes[length - 1] == '\r')) --length;
  static wchar_t line[65536];
  int units = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes, (int)length, line, 65535);
  if (units <= 0 && length > 0) {
    fprintf(stderr, "run_command_line: the command line is not UTF-8\n");
    return 125;
  }
  line[units] = L'\0';

  STARTUPINFOW startup = {0};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION process;
  if (!CreateProcessW(NULL, line, NULL, NULL, TRUE, 0, NULL, NULL, &startup, &process)) {
    fprintf(stderr, "run_command_line: cannot start the program (error %lu)\n", GetLastError());
    return 125;
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 125;
  GetExitCodeProcess(process.hProcess, &status);
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);
  return (int)status;
}
