// Reads one whole input (a file or standard input) into a single buffer with the room that the
// extraction loop needs behind the text: the space it appends and the NUL after that.
//
// The bytes are held twice only while a stream of unknown size is gathered; a regular file is
// read straight into its final buffer. Nothing is converted: NUL bytes, CR and LF pass as read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

// The longest input the search takes: BMatch refuses a subject longer than INT32_MAX bytes, and
// the run appends one space to the text.
constexpr size_t kLongestInput = INT32_MAX - 1;

struct InputText {
  std::unique_ptr<char[]> bytes;  // length bytes of text, then two zero bytes
  size_t length = 0;
};

enum class ReadResult {
  kRead,
  kTooLong,  // more than `longest` bytes: reading stopped there, nothing is kept
  kFailed,   // a read failed; the reason is in error
};

// Reads stream to its end into text, but never more than longest + 1 bytes, so that an input
// without end (a pipe that is never closed, /dev/zero) is refused rather than eating the memory.
// Throws std::bad_alloc when memory runs out on the way.
ReadResult ReadWholeStream(std::FILE* stream, InputText& text, std::string& error,
                           size_t longest = kLongestInput);
