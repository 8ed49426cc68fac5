// The tool's extraction run: binds Bregexp.dll, runs the extraction loop over the WorkText and
// puts the list into the dialog's edit box once, when the run ends.
#pragma once

#include <windows.h>

#include "extraction.h"

// The copied source text: writable, NUL-terminated, with room for the one space a run appends.
using WorkText = char*;
// A WorkText is this many bytes longer than its text: its NUL and three bytes behind it.
constexpr size_t kWorkTextRoom = 4;
static_assert(kWorkTextRoom >= kSearchRoom,
              "a WorkText holds the room a run writes behind its text, from its NUL on");

// Returns the number of declarations made, 0 (none, or the matcher could not be bound: a box
// has then said so), kLimitReached or kMatcherError (a box has said so).
int ExtractPrototypes(WorkText text, const char* pattern, HWND dialog);
