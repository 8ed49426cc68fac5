// File names and arguments as messages on standard error show them. A name never goes into a
// message raw: a newline in it would split the message and an escape sequence would reach the
// terminal. They are quoted as coreutils quotes them in its messages (its shell-escape style),
// so that a name can be pasted back into a shell:
//
//   a.c            a.c                 printable, nothing special: as it is
//   my file.c      'my file.c'         a space or a character special to the shell
//   it's.c         "it's.c"            a single quote and nothing else special
//   a<LF>b         'a'$'\n''b'         control characters as $'...' escapes
//
// Two-byte characters stay as they are when they are valid and printable: UTF-8 characters on
// Linux, characters of the ANSI code page (CP932 on a Japanese Windows) in the Windows build,
// whatever the locale says. Bytes that form no such character are written as octal escapes.
//
// The Windows build shows file names as cmd.exe users write them (windows_names.h); there this
// quotes only the text of an unknown option, once it is written in the console's code page.
#pragma once

#include <string>
#include <string_view>

// The name as it is when that is safe, else quoted.
std::string QuotedName(std::string_view name);

// Always quoted, for a text that stands between quotes in its message (an unknown option).
std::string QuotedAlways(std::string_view text);
