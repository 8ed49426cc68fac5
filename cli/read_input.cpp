// Gathers an input in chunks and then copies it into one buffer of the exact size, so that
// memory for a pipe of N bytes peaks at about 2N (chunks plus buffer) and not at the 3N of a
// buffer that doubles. A regular file's size is known beforehand: its first chunk is already the
// final buffer, and a file that grows while it is read simply goes on in further chunks.
#include "read_input.h"

#include <sys/stat.h>
#include <sys/types.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

#ifdef _WIN32
#include <io.h>
#endif

namespace {

constexpr size_t kFirstChunk = 64 * 1024;
constexpr size_t kLargestChunk = 1024 * 1024;
// The two bytes behind the text: the loop's space and the NUL.
constexpr size_t kRoom = 2;

struct Chunk {
  std::unique_ptr<char[]> bytes;  // capacity + kRoom bytes, so that a lone chunk is usable as is
  size_t used = 0;
};

// The size of a regular file, or -1 when the stream is something else (a pipe, a terminal).
int64_t RegularFileSize(std::FILE* stream) {
#ifdef _WIN32
  struct _stat64 info;
  if (_fstat64(_fileno(stream), &info) != 0 || (info.st_mode & _S_IFMT) != _S_IFREG) return -1;
#else
  struct stat info;
  if (fstat(fileno(stream), &info) != 0 || !S_ISREG(info.st_mode)) return -1;
#endif
  return info.st_size;
}

std::string ReadFailure(int error) {
  return error != 0 ? std::strerror(error) : "read error";
}

}  // namespace

ReadResult ReadWholeStream(std::FILE* stream, InputText& text, std::string& error,
                           size_t longest) {
  const int64_t fileSize = RegularFileSize(stream);
  if (fileSize >= 0 && static_cast<uint64_t>(fileSize) > longest) return ReadResult::kTooLong;
  // One byte more than the file's size, so that the end of a file that did not change is seen
  // within the first chunk; one byte more than the longest, so that a longer input is seen.
  const uint64_t mostToRead = static_cast<uint64_t>(longest) + 1;
  size_t capacity = fileSize >= 0 ? static_cast<size_t>(fileSize) + 1 : kFirstChunk;
  std::vector<Chunk> chunks;
  uint64_t total = 0;
  for (;;) {
    capacity = static_cast<size_t>(std::min<uint64_t>(capacity, mostToRead - total));
    Chunk chunk{std::unique_ptr<char[]>(new char[capacity + kRoom]), 0};
    errno = 0;
    chunk.used = std::fread(chunk.bytes.get(), 1, capacity, stream);
    total += chunk.used;
    const bool full = chunk.used == capacity;
    chunks.push_back(std::move(chunk));
    if (total > longest) return ReadResult::kTooLong;
    if (!full) {
      if (std::ferror(stream)) {
        error = ReadFailure(errno);
        return ReadResult::kFailed;
      }
      break;
    }
    capacity = std::min(std::max(capacity, kFirstChunk) * 2, kLargestChunk);
  }

  const size_t length = static_cast<size_t>(total);
  if (chunks.size() == 1) {
    text.bytes = std::move(chunks.front().bytes);
  } else {
    text.bytes.reset();
    text.bytes.reset(new char[length + kRoom]);
    size_t at = 0;
    for (Chunk& chunk : chunks) {
      std::memcpy(text.bytes.get() + at, chunk.bytes.get(), chunk.used);
      at += chunk.used;
      chunk.bytes.reset();
    }
  }
  text.length = length;
  text.bytes[length] = '\0';
  text.bytes[length + 1] = '\0';
  return ReadResult::kRead;
}
