// How the Windows build splits its wide command line (windows_command_line.h), which arguments
// are patterns and which names a pattern matches (windows_wildcards.h). The splitting rows are
// the Microsoft C runtime's own examples and the edges of its rules.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "windows_command_line.h"
#include "windows_wildcards.h"

namespace {

// The program's name is part of line but not of arguments, so a line that holds the name alone
// expects an empty list.
struct SplitCase {
  const char* name;
  std::wstring line;  // the whole command line, the program's name first
  std::vector<std::wstring> arguments;
};
// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of SplitCase; a failing row is then reported by its name.
void PrintTo(const SplitCase& row, std::ostream* out) { *out << row.name; }

class CommandLine : public ::testing::TestWithParam<SplitCase> {};

TEST_P(CommandLine, IsSplitAsTheCRuntimeSplitsIt) {
  // The lists are compared whole, so an argument too many, a lost empty one or a changed order
  // fails the row.
  EXPECT_EQ(SplitCommandLine(GetParam().line), GetParam().arguments);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, CommandLine,
    ::testing::Values(
        SplitCase{"NameOnly", L"cli.exe", {}},
        SplitCase{"TrailingBlanks", L"cli.exe a \t ", {L"a"}},
        SplitCase{"QuotedNameWithSpaceAndBackslash", L"\"C:\\my tools\\cli.exe\" a",
                  {L"a"}},
        SplitCase{"BackslashesInTheNameArePlain", L"C:\\x\\\"y z\"\\cli a", {L"a"}},
        SplitCase{"QuotedWithSpaces", L"cli \"a b c\" d e",
                  {L"a b c", L"d", L"e"}},
        SplitCase{"EscapedQuote", L"cli \"ab\\\"c\" \"\\\\\" d",
                  {L"ab\"c", L"\\", L"d"}},
        SplitCase{"BackslashesBeforeALetter", L"cli a\\\\\\b d\"e f\"g h",
                  {L"a\\\\\\b", L"de fg", L"h"}},
        SplitCase{"OddBackslashesBeforeAQuote", L"cli a\\\\\\\"b c d",
                  {L"a\\\"b", L"c", L"d"}},
        SplitCase{"EvenBackslashesBeforeAQuote", L"cli a\\\\\\\\\"b c\" d e",
                  {L"a\\\\b c", L"d", L"e"}},
        SplitCase{"TwoQuotesInsideQuotes", L"cli a\"b\"\" c d", {L"ab\" c d"}},
        SplitCase{"EmptyQuoted", L"cli \"\" x", {L"", L"x"}},
        SplitCase{"UnclosedQuote", L"cli \"a b", {L"a b"}},
        SplitCase{"TrailingBackslashes", L"cli dir\\ C:\\src\\", {L"dir\\", L"C:\\src\\"}},
        SplitCase{"PartlyQuotedWildcard", L"cli \"my dir\"\\*.c \"*\".c",
                  {L"my dir\\*.c", L"*.c"}},
        SplitCase{"NonAscii", L"cli caf\u00E9.c \uD55C\uAD6D.c", {L"caf\u00E9.c", L"\uD55C\uAD6D.c"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The argument is given as it stands after splitting, with its quotes already gone.
struct PatternCase {
  const wchar_t* argument;
  bool isPattern;
};
void PrintTo(const PatternCase& row, std::ostream* out) {
  // The stream takes narrow characters, so a unit from 0x80 up is shown as a dot.
  for (const wchar_t* p = row.argument; *p; ++p) *out << static_cast<char>(*p < 0x80 ? *p : '.');
}

class Pattern : public ::testing::TestWithParam<PatternCase> {};

TEST_P(Pattern, IsAStarOrAQuestionMarkAfterThePathsPrefix) {
  EXPECT_EQ(IsWildcardPattern(GetParam().argument), GetParam().isPattern);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, Pattern,
    ::testing::Values(
        PatternCase{L"*.c", true}, PatternCase{L"a?.c", true}, PatternCase{L"a.c", false},
        PatternCase{L"C:\\my src\\*.c", true},  // as it comes from "C:\my src\*.c"
        PatternCase{L"\\\\?\\C:\\src\\a.c", false},
        PatternCase{L"\\\\?\\C:\\src\\*.c", true},
        PatternCase{L"//?/C:/src/a.c", false},
        PatternCase{L"//?/C:/src/?.c", true},
        PatternCase{L"\\\\?\\UNC\\server\\share\\a.c", false},
        PatternCase{L"\\\\.\\C:\\a.c", false},
        PatternCase{L"\\??\\C:\\a.c", false},
        PatternCase{L"\\?", true},        // no prefix: too short
        PatternCase{L"a\\\\?\\b.c", true},  // a prefix only at the start
        PatternCase{L"\\\\?x", true}),
    [](const auto& info) { return std::to_string(info.index); });

struct MatchCase {
  const wchar_t* pattern;  // as typed on the command line
  const wchar_t* name;
  bool matches;
};
void PrintTo(const MatchCase& row, std::ostream* out) {
  for (const wchar_t* p = row.pattern; *p; ++p) *out << static_cast<char>(*p < 0x80 ? *p : '.');
  *out << " / ";
  for (const wchar_t* p = row.name; *p; ++p) *out << static_cast<char>(*p < 0x80 ? *p : '.');
}

class Wildcard : public ::testing::TestWithParam<MatchCase> {};

TEST_P(Wildcard, MatchesTheLongNameAlone) {
  const std::wstring line = std::wstring(L"cli ") + GetParam().pattern;
  const std::vector<std::wstring> arguments = SplitCommandLine(line);
  // A pattern with a blank has to be quoted to stay one argument: "a b"*.c arrives as a b*.c. The
  // assertion also stops the test before arguments[0] is read from an empty list.
  ASSERT_EQ(arguments.size(), 1u);
  EXPECT_EQ(MatchesWildcard(GetParam().name, arguments[0], 0), GetParam().matches);
}

// A pattern has to cover the name to its end, so *.c refuses a.c.bak. A final .* also accepts a
// name without a dot, but what stands before it must still match: m*.* takes Makefile, x*.* does
// not. Case is ignored, accents are not.
INSTANTIATE_TEST_SUITE_P(
    Rows, Wildcard,
    ::testing::Values(
        MatchCase{L"*.c", L"a.c", true},
        MatchCase{L"*.c", L".c", true},
        MatchCase{L"*.c", L"a.cpp", false},
        MatchCase{L"*.c", L"a.c.bak", false},
        MatchCase{L"*.htm", L"page.html", false},  // as its 8.3 name PAGE~1.HTM would
        MatchCase{L"*.C", L"main.c", true},       // Windows compares names without case
        MatchCase{L"?.c", L"a.c", true},
        MatchCase{L"?.c", L"ab.c", false},
        MatchCase{L"?.c", L"\U0001F600.c", true},  // one character of two units
        MatchCase{L"a*b*c", L"aXbYbZc", true},
        MatchCase{L"a*b*c", L"aXbYbZ", false},
        MatchCase{L"*", L"anything", true},
        MatchCase{L"**", L"x", true},
        MatchCase{L"*.*", L"Makefile", true},  // as in cmd
        MatchCase{L"m*.*", L"Makefile", true},
        MatchCase{L"x*.*", L"Makefile", false},
        MatchCase{L"*.*", L"a.c", true},
        MatchCase{L"\u8868*.c", L"\u8868\u793A.c", true},
        MatchCase{L"caf\u00E9*", L"cafe.c", false},
        MatchCase{L"\"*\".c", L"x.c", true},  // quoted or not, a * is a wildcard
        MatchCase{L"\"a b\"*.c", L"a bc.c", true}),
    [](const auto& info) { return std::to_string(info.index); });

}  // namespace
