// The tool's extraction run with our own Bregexp.dll beside this program: which headers the
// function pattern finds, what the edit box shows afterwards, the limit, and runs in a row.
// Texts are written in UTF-8 here and handed over as CP932 bytes.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "cp932.h"
#include "function_pattern.h"
#include "message_box_watcher.h"
#include "output_window.h"
#include "prototype_extraction.h"

namespace {

// Put into the box before each test, so that a box left alone can be told from one that a run
// emptied.
constexpr char kBefore[] = "typed before the run";

class EngineRun : public ::testing::Test {
 protected:
  // Preset does not count as a write, so writes() is still empty when a test's first run starts.
  void SetUp() override { window_.Preset(kBefore); }

  // Copies the source into a writable buffer and ends it with four NUL bytes: the 12 bytes of "int
  // f(int x)" become 16. The copy is needed because the run takes a plain char pointer. Returns
  // what ExtractPrototypes returns. A test may call this several times; each call replaces the
  // text, while the window and its recorded writes carry over.
  int Run(const std::string& source) {
    text_.assign(source.begin(), source.end());
    text_.resize(source.size() + 4, '\0');
    return ExtractPrototypes(text_.data(), FunctionPattern, window_.dialog());
  }

  // Declared before the watcher, so it is created first and destroyed last.
  OutputWindow window_;
  MessageBoxWatcher watcher_;
  std::vector<char> text_;
};

// One row of the table below. The name becomes part of the test's name, so it must be unique and
// hold only letters and digits.
struct HeaderCase {
  const char* name;
  const char* text;  // UTF-8; two-byte characters become CP932
  // Null also demands that no write happened at all, which the unchanged text alone would not
  // show.
  const char* box;   // the edit box afterwards; null: unchanged
  // Counts matches, not prototypes: where one match runs over three prototypes, the row expects 1.
  int result;
};
// Found by googletest through the argument's type; without it a failing row would be printed as
// raw bytes.
void PrintTo(const HeaderCase& row, std::ostream* out) { *out << row.name; }

class Headers : public EngineRun, public ::testing::WithParamInterface<HeaderCase> {};

// A run writes the whole list into the box once, at its end; a run without a match not at all.
TEST_P(Headers, FillTheEditBoxOnce) {
  const HeaderCase& row = GetParam();
  EXPECT_EQ(Run(Cp932(row.text)), row.result);

  // Converted like the source, since the box is compared byte by byte.
  std::string expected = row.box ? Cp932(row.box) : std::string(kBefore);
  // Comparing the whole list of writes also fails a run that fills the box piece by piece or
  // writes the same text twice.
  EXPECT_EQ(window_.writes(),
            row.box ? std::vector<std::string>{expected} : std::vector<std::string>{});
  EXPECT_EQ(window_.text(), expected);
  EXPECT_TRUE(watcher_.boxes().empty());
}

// Each match is expected as "extern ", the matched text unchanged, then ";" and CR LF, so a line
// break inside a match stays in the box: "x = 1;\n\nint f(int x)\n" gives "extern \nint f(int
// x);", the match having begun at the empty line's line feed. The rows fix what the pattern takes,
// not what C calls a function: "if (x)" with one blank is passed over, with two blanks it is
// listed. Where a row expects 2, the second search goes on behind the first match: after "int
// f(void)" it finds "{return g(x)". A changed pattern shows up here as changed rows.
INSTANTIATE_TEST_SUITE_P(
    Rows, Headers,
    ::testing::Values(
        HeaderCase{"Definition", "int add(int a, int b)\r\n{\r\n    return a + b;\r\n}\r\n",
                   "extern int add(int a, int b);\r\n", 1},
        HeaderCase{"PrototypeWithItsSemicolon", "int add(int a, int b);\r\n",
                   "extern int add(int a, int b);\r\n", 1},
        HeaderCase{"ParametersOverTwoLines",
                   "static char *join(const char *a,\r\n    const char *b)\r\n{\r\n    return 0;\r\n}\r\n",
                   "extern static char *join(const char *a,\r\n    const char *b);\r\n", 1},
        HeaderCase{"NestedParentheses", "void f(int (*cb)(int), int n)\r\n{\r\n}\r\n",
                   "extern void f(int (*cb)(int), int n);\r\n", 1},
        HeaderCase{"MatchRunsToTheLastParenthesisBeforeTheBrace",
                   "int f(int);\r\nint g(int);\r\nint main(void)\r\n{\r\n    return 0;\r\n}\r\n",
                   "extern int f(int);\r\nint g(int);\r\nint main(void);\r\n", 1},
        HeaderCase{"CommentAfterTheHeader", "int f(int x) /* (note) */\r\n{\r\n}\r\n",
                   "extern int f(int x) /* (note);\r\n", 1},
        HeaderCase{"OldStyleParameters", "int f(a, b)\r\nint a;\r\nint b;\r\n{\r\n}\r\n",
                   "extern int f(a, b);\r\n", 1},
        HeaderCase{"TwoDefinitions",
                   "int f(int x)\r\n{\r\n    return x;\r\n}\r\n\r\nvoid g(void)\r\n{\r\n}\r\n",
                   "extern int f(int x);\r\nextern void g(void);\r\n", 2},
        HeaderCase{"Static", "static int f(int x)\r\n{\r\n}\r\n", "extern static int f(int x);\r\n", 1},
        HeaderCase{"ExternLine", "extern int f(int);\r\n", nullptr, 0},
        HeaderCase{"TypedefLine", "typedef int (*cb)(int);\r\n", nullptr, 0},
        HeaderCase{"ReturnLine", "return f(x);\r\n", nullptr, 0},
        HeaderCase{"EnumLine", "enum e f(x)\r\n", nullptr, 0},
        HeaderCase{"IndentedBySpaces", "    int f(int x)\r\n{\r\n}\r\n", nullptr, 0},
        HeaderCase{"IndentedByTab", "\tint f(int x)\r\n{\r\n}\r\n", nullptr, 0},
        HeaderCase{"IfWithOneBlank", "if (x)\r\n{\r\n}\r\n", nullptr, 0},
        HeaderCase{"IfWithTwoBlanks", "if  (x)\r\n{\r\n}\r\n", "extern if  (x);\r\n", 1},
        HeaderCase{"ForWithTwoBlanks", "for  (i = 0; i < n; i++)\r\n{\r\n}\r\n",
                   "extern for  (i = 0; i < n; i++);\r\n", 1},
        HeaderCase{"StarAfterTheFirstWord", "int* f(int x)\r\n{\r\n}\r\n", nullptr, 0},
        HeaderCase{"DigitInTheFirstWord", "uint32_t f(int x)\r\n{\r\n}\r\n", nullptr, 0},
        HeaderCase{"SingleByteFirstWord", "T f(int x)\r\n{\r\n}\r\n", nullptr, 0},
        HeaderCase{"Scope", "void Foo::bar(int x)\r\n{\r\n}\r\n", nullptr, 0},
        HeaderCase{"ReturnTypeOnItsOwnLine", "static int\r\nf(int x)\r\n{\r\n}\r\n", nullptr, 0},
        HeaderCase{"StarBeforeTheName", "int *f(int x)\r\n{\r\n}\r\n", "extern int *f(int x);\r\n", 1},
        HeaderCase{"BlankBeforeTheParenthesis", "void f (int x)\r\n{\r\n}\r\n",
                   "extern void f (int x);\r\n", 1},
        HeaderCase{"EmptyLineFeedLineBeforeTheHeader", "x = 1;\n\nint f(int x)\n{\n}\n",
                   "extern \nint f(int x);\r\n", 1},
        HeaderCase{"LineFeedsAlone", "x = 1;\nint f(int x)\n{\n}\n", "extern int f(int x);\r\n", 1},
        HeaderCase{"ExternAfterAnEmptyLineFeedLine", "y;\n\nextern int f(int x);\n",
                   "extern \nextern int f(int x);\r\n", 1},
        HeaderCase{"ExternAfterAnEmptyCrLfLine", "y;\r\n\r\nextern int f(int x);\r\n", nullptr, 0},
        HeaderCase{"BraceRightAfterTheParenthesis", "int f(void){return g(x);}\r\n",
                   "extern int f(void);\r\nextern {return g(x);\r\n", 2},
        HeaderCase{"StatementInsideABody", "void f(void)\r\n{\r\nfoo bar(x);\r\n}\r\n",
                   "extern void f(void);\r\nextern foo bar(x);\r\n", 2},
        HeaderCase{"TextEndsAtTheParenthesis", "int f(int x)", "extern int f(int x);\r\n", 1},
        HeaderCase{"EmptyText", "", nullptr, 0},
        HeaderCase{"NoHeader", "x = 1;\r\ny = 2;\r\n", nullptr, 0},
        // Two-byte characters whose trail byte is 0x5C, 0x7B or 0x7D are characters, not
        // backslashes or braces.
        HeaderCase{"TrailByte5CInAComment", "int g(char *s /* 表示 */)\r\n{\r\n}\r\n",
                   "extern int g(char *s /* 表示 */);\r\n", 1},
        HeaderCase{"TrailByte7BInAComment", "void f(int a /* ボタン */, int b)\r\n{\r\n}\r\n",
                   "extern void f(int a /* ボタン */, int b);\r\n", 1},
        HeaderCase{"TrailBytes7DAnd7BInParameterNames",
                   "int h(int x /* ±＋ */, int y /* マ */)\r\n{\r\n}\r\n",
                   "extern int h(int x /* ±＋ */, int y /* マ */);\r\n", 1},
        HeaderCase{"TrailByte7DBeforeTheLastParenthesis", "int f(int x) /* マ) */\r\n{\r\n}\r\n",
                   "extern int f(int x) /* マ);\r\n", 1}),
    [](const auto& info) { return std::string(info.param.name); });

// The result and the number of declarations are separate because a run that reaches the limit
// returns kLimitReached instead of a count, yet still lists what it found.
struct LimitCase {
  const char* name;
  int headers;
  int result;
  int declarations;
};
void PrintTo(const LimitCase& row, std::ostream* out) { *out << row.name; }

class Limit : public EngineRun, public ::testing::WithParamInterface<LimitCase> {};

// Builds source and expected list side by side from f0, f1 and so on. With 201 headers, f200 goes
// into the source only, so the list must end at f199.
TEST_P(Limit, StopsAtTwoHundredDeclarations) {
  const LimitCase& row = GetParam();
  std::string source, expected;
  for (int i = 0; i < row.headers; ++i) {
    std::string header = "int f" + std::to_string(i) + "(void)";
    source += header + "\r\n{\r\n}\r\n";
    if (i < row.declarations) expected += "extern " + header + ";\r\n";
  }
  EXPECT_EQ(Run(source), row.result);
  // Reaching the limit must still give one write holding the complete list, not a write for each
  // declaration.
  EXPECT_EQ(window_.writes(), std::vector<std::string>{expected});
  EXPECT_EQ(window_.text(), expected);
}

// The row with exactly 200 shows that the limit is reported once the list is full, even when no
// further header follows.
INSTANTIATE_TEST_SUITE_P(Rows, Limit,
                         ::testing::Values(LimitCase{"OneBelow", 199, 199, 199},
                                           LimitCase{"Exactly", 200, kLimitReached, 200},
                                           LimitCase{"OneAbove", 201, kLimitReached, 200}),
                         [](const auto& info) { return std::string(info.param.name); });

// Three runs share one window here, so the recorded writes add up from run to run.
TEST_F(EngineRun, ARunWithoutAHeaderKeepsTheLastListAndTheNextOneReplacesIt) {
  const std::string three =
      "int f(int x)\r\n{\r\n}\r\nint g(int x)\r\n{\r\n}\r\nint h(int x)\r\n{\r\n}\r\n";
  const std::string threeDeclarations =
      "extern int f(int x);\r\nextern int g(int x);\r\nextern int h(int x);\r\n";
  EXPECT_EQ(Run(three), 3);
  EXPECT_EQ(window_.text(), threeDeclarations);

  EXPECT_EQ(Run("x = 1;\r\n"), 0);
  EXPECT_EQ(window_.text(), threeDeclarations);
  // The text alone could not tell an untouched box from one given the same list again; the count
  // of writes can.
  EXPECT_EQ(window_.writes().size(), 1u);

  EXPECT_EQ(Run("void k(void)\r\n{\r\n}\r\n"), 1);
  // Only the new declaration may be there: a run replaces the earlier list and does not append to
  // it.
  EXPECT_EQ(window_.text(), "extern void k(void);\r\n");
  EXPECT_TRUE(watcher_.boxes().empty());
}

}  // namespace
