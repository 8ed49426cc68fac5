// The built Bregexp.dll as the tool uses it: loaded by its bare name, both entry points looked
// up by their exact names, the search loop run with the function pattern over a few texts with
// one record reused for every search of a run, and the record freed with BRegfree.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "bregexp.h"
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

}  // namespace
