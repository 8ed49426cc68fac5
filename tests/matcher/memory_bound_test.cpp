// What a search keeps of where it has been stays within its bound: the blocks the engine holds,
// counted by their sizes as operator new hands them out (a vector's capacity, not its size), at
// their most during the search and as the record keeps them after it until BRegfree. A program of
// its own: it replaces operator new.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "bregexp.h"

namespace {

// The bytes of the blocks now allocated, and the most there were since the last ResetPeak.
size_t g_inUse = 0;
size_t g_peak = 0;

// Each block's size stands in a header before it, so that delete knows what it gives back.
constexpr size_t kHeader = alignof(std::max_align_t);

void* Allocate(std::size_t size) noexcept {
  unsigned char* block = static_cast<unsigned char*>(std::malloc(kHeader + size));
  if (!block) return nullptr;
  std::memcpy(block, &size, sizeof size);
  g_inUse += size;
  if (g_inUse > g_peak) g_peak = g_inUse;
  return block + kHeader;
}

void Free(void* p) noexcept {
  if (!p) return;
  unsigned char* block = static_cast<unsigned char*>(p) - kHeader;
  size_t size;
  std::memcpy(&size, block, sizeof size);
  g_inUse -= size;
  std::free(block);
}

}  // namespace

void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new(std::size_t size) {
  if (void* p = Allocate(size)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
  if (void* p = Allocate(size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { Free(p); }
void operator delete(void* p, std::size_t) noexcept { Free(p); }
void operator delete[](void* p) noexcept { Free(p); }
void operator delete[](void* p, std::size_t) noexcept { Free(p); }

namespace {

constexpr size_t kMiB = size_t(1) << 20;
// The most a search may take beyond what it had before, at any moment of it, and what its record
// may keep after it.
constexpr size_t kMostDuringSearch = 40 * kMiB;
constexpr size_t kMostKept = 33 * kMiB;

struct Case {
  const char* name;
  std::string pattern;
  std::string subject;
  const char* expected;  // the whole match, or the error's message
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class MarksMemory : public testing::TestWithParam<Case> {};

TEST_P(MarksMemory, StaysWithinItsBound) {
  const Case& c = GetParam();
  std::vector<char> pattern(c.pattern.begin(), c.pattern.end());
  pattern.push_back('\0');
  std::vector<char> text(c.subject.begin(), c.subject.end());
  char message[BREGEXP_MESSAGE_SIZE] = {};
  BREGEXP* record = nullptr;
  const size_t before = g_inUse;
  g_peak = g_inUse;
  int found = BMatch(pattern.data(), text.data(), text.data() + text.size(), &record, message);
  const size_t most = g_peak - before, kept = g_inUse - before;
  const ptrdiff_t start = found > 0 ? record->startp[0] - text.data() : -1;
  const ptrdiff_t end = found > 0 ? record->endp[0] - text.data() : -1;
  BRegfree(record);
  const size_t left = g_inUse - before;
  EXPECT_EQ(found < 0 ? message : found == 0 ? "-" : std::to_string(start) + "-" + std::to_string(end), c.expected);
  EXPECT_LE(most, kMostDuringSearch) << "at most during the search";
  EXPECT_LE(kept, kMostKept) << "kept by the record after it";
  EXPECT_EQ(left, 0u) << "BRegfree gives back all the record held";
}

std::string Repeated(const std::string& piece, size_t count) {
  std::string out;
  for (size_t i = 0; i < count; ++i) out += piece;
  return out;
}

const std::string kFourJoins = "(?:x|y){0,1000}(?:x|y){0,1000}(?:x|y){0,1000}(?:x|y){0,1000}";

INSTANTIATE_TEST_SUITE_P(
    Table, MarksMemory,
    testing::Values(
        // Four joins of a thousand and one states each, reached at every one of a quarter
        // million positions in one state each: a search keeps the states it reaches, not every
        // state of each position.
        Case{"FourJoinsAtEveryPosition", "/" + kFourJoins + "[eq]e/", std::string(1 << 18, 'q') + "e",
             "262143-262145"},
        // A join of 65,535 states that each start reaches in a state of its own at every position
        // after it: more marks than the bound holds, each in a place of its own. The search goes on
        // without keeping more, and its budget ends it.
        Case{"MoreMarksThanTheBoundHolds", "/x(?:[ax]|a){0,65534}b/", Repeated("x" + std::string(63, 'a'), 2000) + "cb",
             "pattern too complex"}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
