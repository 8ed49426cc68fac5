// Moves plain text between the program and the system clipboard, in CF_TEXT only, byte for
// byte. Each call opens and closes the clipboard itself.
#pragma once

#include <string>

// 1: the clipboard was opened; out now holds its text, or, when it held none, a box has said so
// and out is untouched. 0: the clipboard could not be opened or its text not read; out untouched.
int ReadClipboardText(std::string& out);

// 1 when the clipboard has taken text (NUL-terminated) in CF_TEXT, 0 otherwise.
int WriteClipboardText(const char* text);
