// Standard output for the declarations: a buffer of the program's own, written with plain
// writes (write, or WriteFile on Windows), so that what failed is known exactly. A write to a
// closed pipe says "Broken pipe" on both builds: msvcrt would call it "Invalid argument".
// Messages to standard error go the same way, each in one write: msvcrt writes an unbuffered
// stream a byte at a time, and a console that does not join the bytes of a split character
// shows a Japanese name garbled.
#pragma once

#include <cstddef>
#include <string>

class Output {
 public:
  Output();
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  // Appends bytes; false once the output has failed (the reason is in failure()).
  bool Write(const char* bytes, size_t length);
  // Writes out what the buffer holds; false once the output has failed.
  bool Flush();

  bool failed() const { return !failure_.empty(); }
  const std::string& failure() const { return failure_; }
  // A regular file is read by nobody while the program runs: its buffer is written when full.
  // A pipe or a terminal has a reader who waits, and gets every input's declarations as the
  // input ends.
  bool isFile() const { return isFile_; }

 private:
  bool WriteOut(const char* bytes, size_t length);

  static constexpr size_t kSize = 64 * 1024;
  char buffer_[kSize];
  size_t used_ = 0;
  bool isFile_ = false;
  std::string failure_;
};

// Writes a whole message to standard error in one write (more only where the system takes part
// of it); what fails there has nowhere to be told.
void WriteMessage(const std::string& message);
