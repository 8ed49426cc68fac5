// The check, made on every search, that the caller's pattern text is still the one compiled: the
// plain comparison and the one by aligned blocks must agree on every kind of difference at every
// place and alignment, and the blocks must not read past the page that holds the caller's NUL.
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "pattern_text.h"

namespace {

struct Compare {
  std::string kept;
  std::string given;
};

// Each difference once near the start, once in the middle of a block and once at the end: a
// shorter text, a longer one, one byte other, a CP932 character in place of another.
std::vector<Compare> Cases() {
  const std::string pattern =
      "/^[^ \t(extern)#][_a-zA-Z]+[ \t]+[ \t_*~&a-zA-Z0-9<>]+[(][^{}]*[)]/m";
  std::vector<Compare> cases = {
      {pattern, pattern},
      {"/a/", "/a/"},
      {"x", "x"},
      {"x", ""},
      {"/a/", "/a/m"},
      {"/a/m", "/a/"},
      {"/\x95\x5c/", "/\x95\x5c/"},
      {"/\x95\x5c/", "/\x95\x5d/"},
      {std::string(100, 'a'), std::string(100, 'a')},
      {std::string(100, 'a'), std::string(99, 'a')},
      {std::string(100, 'a'), std::string(101, 'a')},
      // Either side of the length up to which the text is kept in place rather than on the heap.
      {std::string(128, 'a'), std::string(128, 'a')},
      {std::string(128, 'a'), std::string(129, 'a')},
      {std::string(129, 'a'), std::string(129, 'a')},
      {std::string(129, 'a'), std::string(128, 'a')},
      {std::string(300, 'a') + "b", std::string(300, 'a') + "c"},
  };
  for (size_t at : {size_t(0), size_t(15), size_t(16), size_t(31), size_t(32), pattern.size() - 1}) {
    std::string other = pattern;
    other[at] = other[at] == 'x' ? 'y' : 'x';
    cases.push_back({pattern, other});
    cases.push_back({pattern, pattern.substr(0, at)});
    cases.push_back({pattern.substr(0, at), pattern});
    other = pattern;
    other[at] = '\x80';  // a byte above 0x7F, where a signed comparison would go wrong
    cases.push_back({pattern, other});
  }
  return cases;
}

TEST(PatternText, AgreesWithStrcmpAtEveryAlignment) {
  for (const Compare& c : Cases()) {
    matcher::PatternText text;
    text.Assign(c.kept.c_str());
    bool same = c.kept == c.given;
    for (size_t offset = 0; offset < 64; ++offset) {
      std::vector<char> buffer(offset + c.given.size() + 1);
      std::memcpy(buffer.data() + offset, c.given.c_str(), c.given.size() + 1);
      const char* given = buffer.data() + offset;
      SCOPED_TRACE("kept \"" + c.kept + "\", given \"" + c.given + "\", offset " + std::to_string(offset));
      EXPECT_EQ(text.Same(given), same);
#if defined(QUELVANE_SSE2_CODE)
      EXPECT_EQ(text.SameSse2(given), same);
#endif
    }
  }
}

// A text kept again replaces the one before, whether either is short or long.
TEST(PatternText, KeptAgainIsOnlyTheNewText) {
  const std::string shortText = "/a/", longText = "/" + std::string(200, 'b') + "/";
  matcher::PatternText text;
  for (const std::string* kept : {&longText, &shortText, &shortText, &longText, &longText, &shortText}) {
    text.Assign(kept->c_str());
    const std::string& other = kept == &shortText ? longText : shortText;
    EXPECT_TRUE(text.Same(kept->c_str()));
    EXPECT_FALSE(text.Same(other.c_str()));
#if defined(QUELVANE_SSE2_CODE)
    EXPECT_TRUE(text.SameSse2(kept->c_str()));
    EXPECT_FALSE(text.SameSse2(other.c_str()));
#endif
  }
}

TEST(PatternText, NothingKeptIsNeverTheSame) {
  matcher::PatternText text;
  EXPECT_FALSE(text.Same(""));
  EXPECT_FALSE(text.Same("/a/"));
#if defined(QUELVANE_SSE2_CODE)
  EXPECT_FALSE(text.SameSse2("/a/"));
#endif
}

#if defined(QUELVANE_SSE2_CODE)
// The caller's text ends with the last byte of a page whose next page is not mapped: the blocks
// must stop in the first page, whether the texts are the same, the kept one is longer, or they
// differ at the last byte.
TEST(PatternText, BlocksStayInThePageOfTheNul) {
  size_t page = size_t(sysconf(_SC_PAGESIZE));
  char* pages = static_cast<char*>(mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
  ASSERT_NE(pages, MAP_FAILED);
  ASSERT_EQ(mprotect(pages + page, page, PROT_NONE), 0);
  for (size_t length : {size_t(0), size_t(1), size_t(31), size_t(32), size_t(70), size_t(200)}) {
    std::string given(length, 'p');
    char* at = pages + page - (length + 1);
    std::memcpy(at, given.c_str(), length + 1);
    matcher::PatternText same, longer, other;
    same.Assign(given.c_str());
    longer.Assign((given + "q").c_str());
    other.Assign((given.substr(0, length ? length - 1 : 0) + "x").c_str());
    SCOPED_TRACE(length);
    EXPECT_EQ(same.SameSse2(at), true);
    EXPECT_FALSE(longer.SameSse2(at));
    EXPECT_FALSE(other.SameSse2(at));
  }
  munmap(pages, 2 * page);
}
#endif

}  // namespace
