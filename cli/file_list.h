// Lists of file names (-L FILE, --files-from=FILE), for more names than a command line holds:
// one name per line, lines ended by LF or CR LF, empty lines skipped, every name taken as it
// stands (no wildcards, no quotes, "-" is a file of that name). A UTF-8 byte-order mark at the
// start is no part of the first name, on either build.
//
// On Linux a name is the line's bytes. On Windows the list's encoding is decided by one rule,
// in this order, and never guessed line by line:
//   1. a byte-order mark: UTF-16LE, UTF-16BE or UTF-8 (Windows PowerShell's > writes UTF-16LE
//      with its mark);
//   2. a list of even length that holds the bytes 0A 00 at an even offset is UTF-16LE (cmd /u
//      writes it so, without a mark): they are a UTF-16LE line end, and in 8-bit text an LF
//      followed by a NUL, which no name holds;
//   3. a list that is valid UTF-8 as a whole is UTF-8 (PowerShell 7 writes it so);
//   4. any other list is in the ANSI code page (cmd's own dir > list.txt), and there a line that
//      is valid UTF-8 and holds a character beyond ASCII is reported, not read: such a list
//      mixes two encodings, and that line would name another file in the one it was not
//      written in.
// A line that is no text in the list's encoding, or that holds a NUL, a * or a ? (no Windows
// name holds one, and a list's names are no patterns), is reported with its number; a guess
// could name another file.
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
