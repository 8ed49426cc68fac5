// How quelvane-cli reads an input (read_input.h), at the edge of the longest input it takes: a
// small limit stands in for the real 2 GiB one, so that the edge costs nothing to reach. A
// regular file is judged by its size before anything is read; a pipe is read no further than
// one byte past the limit, however much more its writer has.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <thread>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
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
  ASSERT_EQ(text.length, expected.size());
  EXPECT_EQ(std::string(text.bytes.get(), text.length), expected);
  EXPECT_EQ(text.bytes[text.length], '\0');
  EXPECT_EQ(text.bytes[text.length + 1], '\0');
}

class RegularFile : public ::testing::TestWithParam<SizeCase> {};

TEST_P(RegularFile, IsReadWholeUpToTheLongest) {
  const SizeCase& row = GetParam();
  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  const std::string content = Text(row.length);
  ASSERT_EQ(std::fwrite(content.data(), 1, content.size(), file), content.size());
  std::rewind(file);

  InputText text;
  std::string error;
  EXPECT_EQ(ReadWholeStream(file, text, error, kLongest), row.result) << error;
  if (row.result == ReadResult::kRead) ExpectHeld(text, content);
  if (row.result == ReadResult::kTooLong) {
    EXPECT_EQ(std::ftell(file), 0) << "read nonetheless";
  }
  std::fclose(file);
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
  std::FILE* reading = fdopen(ends[0], "rb");
  std::FILE* writing = fdopen(ends[1], "wb");
  ASSERT_NE(reading, nullptr);
  ASSERT_NE(writing, nullptr);
  const std::string content = Text(row.length);
  std::thread writer([&] {
    std::fwrite(content.data(), 1, content.size(), writing);
    std::fclose(writing);
  });

  InputText text;
  std::string error;
  EXPECT_EQ(ReadWholeStream(reading, text, error, kLongest), row.result) << error;
  if (row.result == ReadResult::kRead) ExpectHeld(text, content);

  // What the reader left in the pipe tells how far it read.
  size_t left = 0;
  char buffer[65536];
  for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, reading)) > 0;) left += got;
  writer.join();
  std::fclose(reading);
  if (row.result == ReadResult::kTooLong) {
    EXPECT_EQ(content.size() - left, kLongest + 1);
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, Pipe, kSizes, kSizeName);

}  // namespace
