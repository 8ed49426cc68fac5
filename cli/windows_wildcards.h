// Wildcards in the Windows build, where cmd.exe leaves them to the program: an argument with a *
// or ? outside quotes names the files (not the folders) of its folder whose names match its last
// part, in name order, each written with the argument's folder part in front (dir\*.c gives
// dir\a.c, C:*.c gives C:a.c). * stands for any run of characters, ? for one; the rest is
// compared as Windows compares names, without regard to case; a pattern ending in ".*" also
// matches a name without a dot, so that *.* matches every file, as in cmd. Only the long names
// count: FindFirstFileW would also match the generated 8.3 names (*.htm finds page.html there).
// A * or ? in the folder part is not expanded, and such a pattern matches nothing.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "windows_command_line.h"

// Whether name matches the pattern text[from, end) of argument; a quoted * or ? stands for
// itself, and no file name holds one.
bool MatchesWildcard(std::wstring_view name, const CommandArgument& argument, size_t from);

// The files that argument names; none when no file matches.
std::vector<std::wstring> ExpandWildcard(const CommandArgument& argument);
