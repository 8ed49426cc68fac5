// Reads one whole input (a file or standard input) into a single buffer with the room that the
// extraction loop needs behind the text (kSearchRoom): the space it appends and the NUL after
// that.
//
// The input is read from its descriptor with plain reads, no stdio buffer in between: a regular
// file, whose size is known, in one read straight into its buffer; a stream of unknown size (a
// pipe, a terminal) in chunks that are then copied into one buffer of the exact size, so that
// its bytes are held twice only while it is gathered. The buffer is kept from one input to the
// next and grows only when an input needs more. Nothing is converted: NUL bytes, CR and LF pass
// as read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "extraction.h"

// The longest input the search takes: BMatch refuses a subject longer than INT32_MAX bytes, and
// the run appends one space to the text.
constexpr size_t kLongestInput = INT32_MAX - 1;

class InputText {
 public:
  char* bytes() { return bytes_.get(); }
  const char* bytes() const { return bytes_.get(); }
  size_t length() const { return length_; }

  // Makes room for at least capacity bytes of text (plus kSearchRoom), keeping none of the old
  // ones; the old buffer is given back first, so that a large input follows a large one.
  void Reserve(size_t capacity);
  // The text is the first length bytes, followed by kSearchRoom zero bytes.
  void SetLength(size_t length);
  // Takes over a buffer of capacity + kSearchRoom bytes.
  void Adopt(std::unique_ptr<char[]> bytes, size_t capacity);
  // Gives the memory back (after an input too large to keep it for the next).
  void Release();

 private:
  std::unique_ptr<char[]> bytes_;
  size_t capacity_ = 0;  // bytes of text that fit, the room not counted
  size_t length_ = 0;
};

enum class ReadResult {
  kRead,
  kTooLong,  // more than `longest` bytes: reading stopped there, nothing is kept
  kFailed,   // a read failed; the reason is in error
  kFolder,   // the descriptor is a folder's (which Linux opens, and refuses to read)
};

// Reads the open descriptor to its end into text, but never more than longest + 1 bytes, so
// that an input without end (a pipe that is never closed, /dev/zero) is refused rather than
// eating the memory. Throws std::bad_alloc when memory runs out on the way.
ReadResult ReadWholeInput(int descriptor, InputText& text, std::string& error,
                          size_t longest = kLongestInput);
