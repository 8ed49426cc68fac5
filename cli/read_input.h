// Reads one whole input (a file or standard input) into a single buffer with the room that the
// extraction loop needs behind the text: the space it appends and the NUL after that.
//
// The bytes are held twice only while a stream of unknown size is gathered; a regular file is
// read straight into its final buffer. Nothing is converted: NUL bytes, CR and LF pass as read.
#pragma once

#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>

struct InputText {
  std::unique_ptr<char[]> bytes;  // length bytes of text, then two zero bytes
  size_t length = 0;
};

// Reads stream to its end into text. Returns false with the reason in error when a read fails
// or the input cannot be held in memory. Throws std::bad_alloc when memory runs out on the way.
bool ReadWholeStream(std::FILE* stream, InputText& text, std::string& error);
