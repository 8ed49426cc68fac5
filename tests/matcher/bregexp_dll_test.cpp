// The built Bregexp.dll as the tool uses it: loaded by its bare name, both entry points looked
// up by their exact names, the search loop run with the function pattern over a few texts with
// one record reused for every search of a run, and the record freed with BRegfree; and what it
// does when memory really runs out.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "bregexp.h"
#include "marked_searches.h"
#include "process_memory.h"
#include "search_loop.h"

namespace {

class Library : public testing::Test {
 protected:
  void SetUp() override {
    module_ = LoadLibraryA("Bregexp.dll");
    ASSERT_NE(module_, nullptr) << "Bregexp.dll beside the test program";
    match_ = reinterpret_cast<BMatchFunction>(reinterpret_cast<void*>(GetProcAddress(module_, "BMatch")));
    regfree_ = reinterpret_cast<BRegfreeFunction>(reinterpret_cast<void*>(GetProcAddress(module_, "BRegfree")));
    ASSERT_NE(match_, nullptr);
    ASSERT_NE(regfree_, nullptr);
  }
  void TearDown() override {
    if (module_) FreeLibrary(module_);
  }

  HMODULE module_ = nullptr;
  BMatchFunction match_ = nullptr;
  BRegfreeFunction regfree_ = nullptr;
};

struct Text {
  const char* name;
  std::string source;
  std::string declarations;
  int count;
};

TEST_F(Library, RunsTheSearchLoop) {
  const Text texts[] = {
      {"two_functions", "int f(int x)\r\n{\r\n    return x;\r\n}\r\n\r\nvoid g(void)\r\n{\r\n}\r\n",
       "extern int f(int x);\r\nextern void g(void);\r\n", 2},
      {"brace_after_paren", "int f(void){return g(x);}\r\n", "extern int f(void);\r\nextern {return g(x);\r\n", 2},
      {"cp932_comment", "void f(int a /* \x83\x7B\x83\x5E\x83\x93 */, int b)\r\n{\r\n}\r\n",
       "extern void f(int a /* \x83\x7B\x83\x5E\x83\x93 */, int b);\r\n", 1},
      {"no_header", "x = 1;\r\ny = 2;\r\n", "", 0},
      {"empty", "", "", 0},
  };
  for (const Text& text : texts) {
    LoopResult result = RunSearchLoop(match_, regfree_, text.source);
    EXPECT_EQ(result.error, 0) << text.name << ": " << result.message;
    EXPECT_EQ(result.declarations, text.declarations) << text.name;
    EXPECT_EQ(result.count, text.count) << text.name;
  }
}

TEST_F(Library, ReportsErrorsInItsMessageBuffer) {
  char pattern[] = "/(a/";
  char text[] = "a";
  char message[BREGEXP_MESSAGE_SIZE + 4];
  memset(message, 'Z', sizeof message);
  BREGEXP* record = nullptr;
  EXPECT_LT(match_(pattern, text, text + 1, &record, message), 0);
  EXPECT_STREQ(message, "unmatched ( in the pattern");
  EXPECT_EQ(message[BREGEXP_MESSAGE_SIZE], 'Z');
  regfree_(record);
  regfree_(nullptr);
}

// The searches that the marks bound, through the library as it ships (32-bit, its own memory).
class LibraryMarkedSearches : public Library, public testing::WithParamInterface<MarkedSearch> {};
TEST_P(LibraryMarkedSearches, AnsweredAsPerlAnswers) {
  const MarkedSearch& c = GetParam();
  EXPECT_EQ(DescribeSearch(match_, regfree_, c.pattern, c.subject), c.expected);
}
INSTANTIATE_TEST_SUITE_P(Table, LibraryMarkedSearches, testing::ValuesIn(MarkedSearchCases()),
                         [](const testing::TestParamInfo<MarkedSearch>& info) { return std::string(info.param.name); });

// Takes every range of the address space that is still free, so that the heaps cannot grow.
class AddressSpaceFull {
 public:
  AddressSpaceFull() {
    for (SIZE_T size = SIZE_T(256) << 20; size >= 64 * 1024;) {
      if (void* range = VirtualAlloc(nullptr, size, MEM_RESERVE, PAGE_NOACCESS)) {
        ranges_.push_back(range);
      } else {
        size /= 2;
      }
    }
  }
  ~AddressSpaceFull() {
    for (void* range : ranges_) VirtualFree(range, 0, MEM_RELEASE);
  }

 private:
  std::vector<void*> ranges_;
};

// The library is built without exceptions: an allocation that fails anywhere in a call ends the
// call with the error result, frees all that the call had made, and leaves the record as it was
// before its first search; the next search, with memory again, compiles it anew.
TEST_F(Library, WhenMemoryRunsOutAnswersAnErrorAndLeavesNothingBehind) {
  // A long pattern: compiling it takes tens of megabytes in many blocks.
  std::string pattern = "/" + std::string(600000, 'a') + "/";
  std::string text = std::string(600001, 'a');
  struct Attempt {
    int result;
    char message[BREGEXP_MESSAGE_SIZE];
    size_t heapBefore, heapAfter;
  };
  Attempt fresh = {}, reused = {};
  char small[] = "/b/";
  BREGEXP* record = nullptr;
  BREGEXP* kept = nullptr;
  ASSERT_EQ(match_(small, text.data(), text.data() + text.size(), &kept, fresh.message), 0);
  // Room on the heap, given back once the address space is full: enough for a new record and the
  // first blocks of its compile, so that memory runs out inside the call, not at the record.
  void* room = std::malloc(256 * 1024);
  {
    // Nothing allocates in here but the library; what is checked is checked after it. The new
    // record's attempt comes last, so that the search on a new record below is the next call
    // after it, and meets whatever that failure left in force.
    AddressSpaceFull full;
    std::free(room);
    for (auto [attempt, slot] : {std::pair{&reused, &kept}, std::pair{&fresh, &record}}) {
      attempt->heapBefore = HeapBytesInUse();
      attempt->result = match_(pattern.data(), text.data(), text.data() + text.size(), slot,
                               attempt->message);
      attempt->heapAfter = HeapBytesInUse();
    }
  }
  for (const Attempt* attempt : {&fresh, &reused}) {
    EXPECT_EQ(attempt->result, -1);
    EXPECT_STREQ(attempt->message, "out of memory");
  }
  EXPECT_EQ(fresh.heapAfter, fresh.heapBefore) << "bytes left on the heaps";
  // The kept record's program of /b/ is given back too.
  EXPECT_LT(reused.heapAfter, reused.heapBefore) << "bytes left on the heaps";
  EXPECT_EQ(record, nullptr) << "a record that could not be made is not handed over";
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->nparens, 0);
  EXPECT_EQ(kept->startp, nullptr);

  for (BREGEXP** slot : {&record, &kept}) {
    char message[BREGEXP_MESSAGE_SIZE] = {};
    ASSERT_EQ(match_(pattern.data(), text.data(), text.data() + text.size(), slot, message), 1)
        << message;
    EXPECT_EQ((*slot)->startp[0], text.data());
    EXPECT_EQ((*slot)->endp[0], text.data() + 600000);
    regfree_(*slot);
  }
}

}  // namespace
