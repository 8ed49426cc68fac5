// Lists of file names (-L FILE, --files-from=FILE), for more names than a command line holds:
// one name per line, lines ended by LF or CR LF, empty lines skipped, every name taken as it
// stands (no wildcards, no quotes, "-" is a file of that name).
//
// On Linux a name is the line's bytes. On Windows the list's encoding is judged as an input's
// is: UTF-8 when it begins with the UTF-8 byte-order mark or is valid UTF-8, else the ANSI code
// page (so that "dir /s /b *.c > list.txt" works); a list with the UTF-16 byte-order mark (as
// PowerShell 5 writes with >) is read as UTF-16. A line that is no text in that encoding is not
// guessed at: it is reported, since a guess could name another file.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "native_name.h"

struct ListedName {
  size_t line = 0;      // in the list, from 1
  NativeName name;
  std::string problem;  // empty, or why the line names no file
};

std::vector<ListedName> NamesInList(const char* text, size_t length);
