// Wildcards in the Windows build, where cmd.exe leaves them to the program: an argument with a *
// or ? names the files of its folder whose names match its last part, in name order, each
// written with the argument's folder part in front (dir\*.c gives dir\a.c, C:*.c gives C:a.c).
// Quotes make no difference: no Windows file name can hold * or ?, so "C:\my src\*.c" can only
// be a pattern, as cmd's own dir, copy and del take it. The ? of a path's prefix (\\?\, //?/,
// \??\) is no wildcard: that prefix is the only way past 260 characters for a program without a
// long-path manifest, and \\?\C:\src\*.c expands its last part alone.
//
// * stands for any run of characters, ? for one; the rest is compared as Windows compares
// names, without regard to case; a pattern ending in ".*" also matches a name without a dot, so
// that *.* matches every file, as in cmd. Only the long names count: FindFirstFileW would also
// match the generated 8.3 names (*.htm finds page.html there). The files a pattern takes are
// the ones a cmd user sees: folders, hidden files and system files are left out, as cmd's dir
// and for leave them out (named alone, such a file is read). A * or ? in the folder part is not
// expanded, and such a pattern matches nothing.
//
// Name order: ordinal, ignoring case. Two names are compared unit by unit in UTF-16, each unit
// first put in upper case by the system's table (CompareStringOrdinal with case ignored), and
// names that are then equal by their units as they stand.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// The length of the prefix that path begins with (\\?\, //?/, \\.\ or \??\), or 0.
size_t PathPrefixLength(std::wstring_view path);

// Whether the argument is a pattern: a * or ? after its prefix.
bool IsWildcardPattern(std::wstring_view argument);

// Whether name matches the pattern pattern[from, end).
bool MatchesWildcard(std::wstring_view name, std::wstring_view pattern, size_t from);

// The files that pattern names; none when no file matches.
std::vector<std::wstring> ExpandWildcard(const std::wstring& pattern);
