// The Windows build's arguments, taken from the wide command line (GetCommandLineW) and split by
// the program itself, by the rules of the Microsoft C runtime. The ANSI command line that main's
// argv comes from is converted with a best-fit mapping, which turns café.c into cafe.c and a¥b.c
// into a\b.c, names of other files.
//
// The rules (those of the current runtime): arguments are separated by spaces and TABs; double
// quotes begin and end a quoted part, which may hold spaces; inside one, two double quotes in a
// row stand for one; 2n backslashes before a double quote stand for n backslashes and the quote
// begins or ends a quoted part, 2n + 1 for n backslashes and a double quote that is part of the
// argument; backslashes anywhere else stand for themselves. The first argument, the program's
// name, ends at the first space or TAB outside quotes and knows no backslash rule.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// The arguments after the program's name.
std::vector<std::wstring> SplitCommandLine(std::wstring_view line);
