// How quelvane-cli reads an input (read_input.h), at the edge of the longest input it takes: a
// small limit stands in for the real 2 GiB one, so that the edge costs nothing to reach. A
// regular file is judged by its size before anything is read; a pipe is read no further than
// one byte past the limit, however much more its writer has. The same buffer serves one input
// after another, whatever their sizes.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <thread>

#include <fcntl.h>

#ifdef _WIN32
#include <io.h>
#define lseek _lseeki64
#else
#include <unistd.h>
#endif

#include "read_input.h"

namespace {

constexpr size_t kLongest = 300000;  // beyond the first chunks of a pipe

std::string Text(size_t length) {
  std::string text(length, '\0');
  for (size_t i = 0; i < length; ++i) text[i] = static_cast<char>('a' + i % 26);
  return text;
}

struct SizeCase {
  const char* name;
  size_t length;
  ReadResult result;
};
void PrintTo(const SizeCase& row, std::ostream* out) { *out << row.name; }

const auto kSizes = ::testing::Values(
    SizeCase{"Empty", 0, ReadResult::kRead},
    SizeCase{"OneShort", kLongest - 1, ReadResult::kRead},
    SizeCase{"Longest", kLongest, ReadResult::kRead},
    SizeCase{"OneOver", kLongest + 1, ReadResult::kTooLong},
    SizeCase{"FarOver", 20 * kLongest, ReadResult::kTooLong});
const auto kSizeName = [](const auto& info) { return std::string(info.param.name); };

void ExpectHeld(const InputText& text, const std::string& expected) {
  ASSERT_EQ(text.length(), expected.size());
  EXPECT_EQ(std::string(text.bytes(), text.length()), expected);
  EXPECT_EQ(text.bytes()[text.length()], '\0');
  EXPECT_EQ(text.bytes()[text.length() + 1], '\0');
}

// A temporary file that holds content, open for reading at its start.
int FileHolding(const std::string& content) {
  std::FILE* file = std::tmpfile();
  if (!file) return -1;
  std::fwrite(content.data(), 1, content.size(), file);
  std::fflush(file);
  const int descriptor = dup(fileno(file));
  std::fclose(file);  // the copy of the descriptor keeps the file
  lseek(descriptor, 0, SEEK_SET);
  return descriptor;
}

class RegularFile : public ::testing::TestWithParam<SizeCase> {};

TEST_P(RegularFile, IsReadWholeUpToTheLongest) {
  const SizeCase& row = GetParam();
  const std::string content = Text(row.length);
  const int file = FileHolding(content);
  ASSERT_GE(file, 0);

  InputText text;
  std::string error;
  EXPECT_EQ(ReadWholeInput(file, text, error, kLongest), row.result) << error;
  if (row.result == ReadResult::kRead) ExpectHeld(text, content);
  if (row.result == ReadResult::kTooLong) {
    EXPECT_EQ(lseek(file, 0, SEEK_CUR), 0) << "read nonetheless";
  }
  close(file);
}

INSTANTIATE_TEST_SUITE_P(Rows, RegularFile, kSizes, kSizeName);

class Pipe : public ::testing::TestWithParam<SizeCase> {};

TEST_P(Pipe, IsReadNoFurtherThanOneBytePastTheLongest) {
  const SizeCase& row = GetParam();
  int ends[2];
#ifdef _WIN32
  ASSERT_EQ(_pipe(ends, 65536, _O_BINARY), 0);
#else
  ASSERT_EQ(pipe(ends), 0);
#endif
  const std::string content = Text(row.length);
  std::thread writer([&] {
    for (size_t at = 0; at < content.size();) {
      const auto wrote = write(ends[1], content.data() + at, static_cast<unsigned>(content.size() - at));
      if (wrote <= 0) break;
      at += static_cast<size_t>(wrote);
    }
    close(ends[1]);
  });

  InputText text;
  std::string error;
  EXPECT_EQ(ReadWholeInput(ends[0], text, error, kLongest), row.result) << error;
  if (row.result == ReadResult::kRead) ExpectHeld(text, content);

  // What the reader left in the pipe tells how far it read.
  size_t left = 0;
  char buffer[65536];
  for (int got; (got = static_cast<int>(read(ends[0], buffer, sizeof buffer))) > 0;) left += got;
  writer.join();
  close(ends[0]);
  if (row.result == ReadResult::kTooLong) {
    EXPECT_EQ(content.size() - left, kLongest + 1);
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, Pipe, kSizes, kSizeName);

// One buffer for a run's inputs: a smaller input after a larger one, a larger one after that and
// an empty file: each is held exactly, with its two zero bytes.
TEST(InputBuffer, ServesOneInputAfterAnother) {
  InputText text;
  std::string error;
  for (size_t length : {size_t{5000}, size_t{10}, size_t{200000}, size_t{0}, size_t{70000}}) {
    const std::string content = Text(length) + "!";
    const int file = FileHolding(content);
    ASSERT_GE(file, 0);
    ASSERT_EQ(ReadWholeInput(file, text, error, kLongest), ReadResult::kRead) << error;
    ExpectHeld(text, content);
    close(file);
  }
}

}  // namespace
