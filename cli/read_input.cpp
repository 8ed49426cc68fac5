// See read_input.h. A regular file is asked for one byte more than its size: a read that gives
// less is its end (a regular file gives less only there), so one read takes a file that did not
// change, and one that grew while it was read simply goes on in further chunks.
#include "read_input.h"

#include <sys/stat.h>
#include <sys/types.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace {

constexpr size_t kFirstChunk = 64 * 1024;
constexpr size_t kLargestChunk = 1024 * 1024;
// One read asks for at most this much: msvcrt's _read takes an unsigned int, and Linux gives at
// most about 2 GiB a call anyway.
constexpr size_t kLargestRead = size_t{1} << 30;

struct Chunk {
  // capacity + kSearchRoom bytes, so that a lone chunk is usable as is
  std::unique_ptr<char[]> bytes;
  size_t used = 0;
};

constexpr int64_t kNotARegularFile = -1;
constexpr int64_t kAFolder = -2;

// The size of a regular file, kAFolder, or kNotARegularFile when the descriptor is something
// else (a pipe, a terminal).
int64_t RegularFileSize(int descriptor) {
#ifdef _WIN32
  struct _stat64 info;
  if (_fstat64(descriptor, &info) != 0) return kNotARegularFile;
  if ((info.st_mode & _S_IFMT) == _S_IFDIR) return kAFolder;
  if ((info.st_mode & _S_IFMT) != _S_IFREG) return kNotARegularFile;
#else
  struct stat info;
  if (fstat(descriptor, &info) != 0) return kNotARegularFile;
  if (S_ISDIR(info.st_mode)) return kAFolder;
  if (!S_ISREG(info.st_mode)) return kNotARegularFile;
#endif
  return info.st_size;
}

// One read of up to size bytes (at most kLargestRead): the count read (0 at the end), or -1
// with errno set.
int64_t ReadSome(int descriptor, char* into, size_t size) {
  for (;;) {
#ifdef _WIN32
    int got = _read(descriptor, into, static_cast<unsigned>(size));
#else
    ssize_t got = read(descriptor, into, size);
#endif
    if (got >= 0 || errno != EINTR) return got;
  }
}

// Fills [into, into + size) or stops at the input's end; a regular file ends at the first short
// read. Returns the count read, or -1 with errno set.
int64_t ReadUpTo(int descriptor, char* into, size_t size, bool regularFile) {
  size_t total = 0;
  while (total < size) {
    const size_t asked = std::min(size - total, kLargestRead);
    int64_t got = ReadSome(descriptor, into + total, asked);
    if (got < 0) return -1;
    total += static_cast<size_t>(got);
    if (got == 0 || (regularFile && static_cast<size_t>(got) < asked)) break;
  }
  return static_cast<int64_t>(total);
}

std::string ReadFailure(int error) { return error != 0 ? std::strerror(error) : "read error"; }

}  // namespace

void InputText::Reserve(size_t capacity) {
  length_ = 0;
  if (bytes_ && capacity <= capacity_) return;
  Release();
  bytes_.reset(new char[capacity + kSearchRoom]);
  capacity_ = capacity;
}

void InputText::SetLength(size_t length) {
  length_ = length;
  std::fill_n(bytes_.get() + length, kSearchRoom, '\0');
}

void InputText::Adopt(std::unique_ptr<char[]> bytes, size_t capacity) {
  bytes_ = std::move(bytes);
  capacity_ = capacity;
  length_ = 0;
}

void InputText::Release() {
  bytes_.reset();
  capacity_ = 0;
  length_ = 0;
}

ReadResult ReadWholeInput(int descriptor, InputText& text, std::string& error, size_t longest) {
  const int64_t fileSize = RegularFileSize(descriptor);
  if (fileSize == kAFolder) return ReadResult::kFolder;
  const bool regularFile = fileSize >= 0;
  if (regularFile && static_cast<uint64_t>(fileSize) > longest) return ReadResult::kTooLong;
  // One byte more than the longest, so that a longer input is seen.
  const uint64_t mostToRead = static_cast<uint64_t>(longest) + 1;

  if (regularFile) {
    // One byte more than the file's size, so that the end of a file that did not change is seen
    // by the first read.
    const size_t asked = static_cast<size_t>(std::min<uint64_t>(fileSize + 1, mostToRead));
    text.Reserve(asked);
    errno = 0;
    const int64_t got = ReadUpTo(descriptor, text.bytes(), asked, true);
    if (got < 0) {
      error = ReadFailure(errno);
      return ReadResult::kFailed;
    }
    if (static_cast<size_t>(got) < asked) {
      text.SetLength(static_cast<size_t>(got));
      return ReadResult::kRead;
    }
    if (static_cast<uint64_t>(got) > longest) return ReadResult::kTooLong;
    // It grew while it was read: the rest as from a stream, after what is already here.
  }

  std::vector<Chunk> chunks;
  uint64_t total = 0;
  if (regularFile) {
    const size_t already = static_cast<size_t>(fileSize) + 1;
    Chunk first{std::unique_ptr<char[]>(new char[already + kSearchRoom]), already};
    std::memcpy(first.bytes.get(), text.bytes(), already);
    chunks.push_back(std::move(first));
    total = already;
  }
  size_t capacity = kFirstChunk;
  for (;;) {
    capacity = static_cast<size_t>(std::min<uint64_t>(capacity, mostToRead - total));
    Chunk chunk{std::unique_ptr<char[]>(new char[capacity + kSearchRoom]), 0};
    errno = 0;
    const int64_t got = ReadUpTo(descriptor, chunk.bytes.get(), capacity, false);
    if (got < 0) {
      error = ReadFailure(errno);
      return ReadResult::kFailed;
    }
    chunk.used = static_cast<size_t>(got);
    total += chunk.used;
    const bool full = chunk.used == capacity;
    chunks.push_back(std::move(chunk));
    if (total > longest) return ReadResult::kTooLong;
    if (!full) break;
    capacity = std::min(std::max(capacity, kFirstChunk) * 2, kLargestChunk);
  }

  const size_t length = static_cast<size_t>(total);
  if (chunks.size() == 1) {
    text.Adopt(std::move(chunks.front().bytes), capacity);
  } else {
    text.Release();
    text.Reserve(length);
    size_t at = 0;
    for (Chunk& chunk : chunks) {
      std::memcpy(text.bytes() + at, chunk.bytes.get(), chunk.used);
      at += chunk.used;
      chunk.bytes.reset();
    }
  }
  text.SetLength(length);
  return ReadResult::kRead;
}
