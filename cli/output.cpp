// See output.h.
#include "output.h"

#include <sys/stat.h>
#include <sys/types.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace {

#ifdef _WIN32
// What a failed WriteFile means, in the words the Linux build uses for the same failure.
std::string WriteFailure(DWORD error) {
  switch (error) {
    case ERROR_NO_DATA:              // the reading end was closed
    case ERROR_BROKEN_PIPE:
    case ERROR_PIPE_NOT_CONNECTED:   // what Wine says of a closed pipe of the host's
      return "Broken pipe";
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return "No space left on device";
    case ERROR_ACCESS_DENIED: return "Permission denied";
    case ERROR_INVALID_HANDLE: return "Bad file descriptor";
    default: return "Windows error " + std::to_string(error);
  }
}
#endif

// Where a write goes: standard output or standard error.
enum Stream { kStandardOutput, kStandardError };

// Writes all of [bytes, bytes + length) to the stream, in one write where the system takes it
// whole; false with the reason in failure.
bool WriteAll(Stream stream, const char* bytes, size_t length, std::string& failure) {
  while (length > 0) {
    const size_t asked = std::min<size_t>(length, size_t{1} << 30);
#ifdef _WIN32
    DWORD written = 0;
    HANDLE out = GetStdHandle(stream == kStandardOutput ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
    if (!WriteFile(out, bytes, static_cast<DWORD>(asked), &written, nullptr)) {
      failure = WriteFailure(GetLastError());
      return false;
    }
    if (written == 0) {
      failure = "write error";
      return false;
    }
#else
    ssize_t written = write(stream == kStandardOutput ? STDOUT_FILENO : STDERR_FILENO, bytes, asked);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      failure = written < 0 ? std::strerror(errno) : "write error";
      return false;
    }
#endif
    bytes += written;
    length -= static_cast<size_t>(written);
  }
  return true;
}

}  // namespace

// When the handle or descriptor cannot be queried, isFile_ ends up false, so the output is treated
// like a pipe.
Output::Output() {
#ifdef _WIN32
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  isFile_ = out && out != INVALID_HANDLE_VALUE && GetFileType(out) == FILE_TYPE_DISK;
#else
  struct stat info;
  isFile_ = fstat(STDOUT_FILENO, &info) == 0 && S_ISREG(info.st_mode);
#endif
}

bool Output::Write(const char* bytes, size_t length) {
  if (failed()) return false;
  // Subtracting cannot wrap, since used_ never exceeds kSize, while used_ + length could. With
  // used_ at 65000, 536 bytes still fit and fill the buffer exactly; 537 force a flush first.
  if (length <= kSize - used_) {
    std::memcpy(buffer_ + used_, bytes, length);
    used_ += length;
    return true;
  }
  // What is buffered has to leave first, or the new bytes would overtake it.
  if (!Flush()) return false;
  if (length < kSize) {
    std::memcpy(buffer_, bytes, length);
    used_ = length;
    return true;
  }
  return WriteOut(bytes, length);  // a declaration larger than the buffer goes straight out
}

bool Output::Flush() {
  if (failed()) return false;
  const size_t used = used_;
  // Emptied before the write, so a failure drops these bytes instead of leaving them to be sent
  // twice.
  used_ = 0;
  return WriteOut(buffer_, used);
}

bool Output::WriteOut(const char* bytes, size_t length) {
  return WriteAll(kStandardOutput, bytes, length, failure_);
}

void WriteMessage(const std::string& message) {
  std::string failure;
  WriteAll(kStandardError, message.data(), message.size(), failure);
}
