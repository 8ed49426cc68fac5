// How the Windows build splits its wide command line (windows_command_line.h), with what stood
// between quotes, and which names a wildcard matches (windows_wildcards.h). The splitting rows
// are the Microsoft C runtime's own examples and the edges of its rules.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "windows_command_line.h"
#include "windows_wildcards.h"

namespace {

// An argument as the rows write it: its text, and under it a mask with Q where it was quoted.
struct Expected {
  std::wstring text;
  std::wstring quoted;  // '.' or 'Q' for every unit of text
};

struct SplitCase {
  const char* name;
  std::wstring line;  // the whole command line, the program's name first
  std::vector<Expected> arguments;
};
void PrintTo(const SplitCase& row, std::ostream* out) { *out << row.name; }

class CommandLine : public ::testing::TestWithParam<SplitCase> {};

TEST_P(CommandLine, IsSplitAsTheCRuntimeSplitsIt) {
  const std::vector<CommandArgument> arguments = SplitCommandLine(GetParam().line);
  ASSERT_EQ(arguments.size(), GetParam().arguments.size());
  for (size_t i = 0; i < arguments.size(); ++i) {
    const Expected& expected = GetParam().arguments[i];
    EXPECT_EQ(arguments[i].text, expected.text) << "argument " << i;
    std::wstring mask;
    for (bool quoted : arguments[i].quoted) mask += quoted ? L'Q' : L'.';
    EXPECT_EQ(mask, expected.quoted) << "argument " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, CommandLine,
    ::testing::Values(
        SplitCase{"NameOnly", L"cli.exe", {}},
        SplitCase{"TrailingBlanks", L"cli.exe a \t ", {{L"a", L"."}}},
        SplitCase{"QuotedNameWithSpaceAndBackslash", L"\"C:\\my tools\\cli.exe\" a",
                  {{L"a", L"."}}},
        SplitCase{"BackslashesInTheNameArePlain", L"C:\\x\\\"y z\"\\cli a", {{L"a", L"."}}},
        SplitCase{"QuotedWithSpaces", L"cli \"a b c\" d e",
                  {{L"a b c", L"QQQQQ"}, {L"d", L"."}, {L"e", L"."}}},
        SplitCase{"EscapedQuote", L"cli \"ab\\\"c\" \"\\\\\" d",
                  {{L"ab\"c", L"QQQQ"}, {L"\\", L"Q"}, {L"d", L"."}}},
        SplitCase{"BackslashesBeforeALetter", L"cli a\\\\\\b d\"e f\"g h",
                  {{L"a\\\\\\b", L"....."}, {L"de fg", L".QQQ."}, {L"h", L"."}}},
        SplitCase{"OddBackslashesBeforeAQuote", L"cli a\\\\\\\"b c d",
                  {{L"a\\\"b", L"...."}, {L"c", L"."}, {L"d", L"."}}},
        SplitCase{"EvenBackslashesBeforeAQuote", L"cli a\\\\\\\\\"b c\" d e",
                  {{L"a\\\\b c", L"...QQQ"}, {L"d", L"."}, {L"e", L"."}}},
        SplitCase{"TwoQuotesInsideQuotes", L"cli a\"b\"\" c d", {{L"ab\" c d", L".QQQQQQ"}}},
        SplitCase{"EmptyQuoted", L"cli \"\" x", {{L"", L""}, {L"x", L"."}}},
        SplitCase{"UnclosedQuote", L"cli \"a b", {{L"a b", L"QQQ"}}},
        SplitCase{"TrailingBackslashes", L"cli dir\\ C:\\src\\", {{L"dir\\", L"...."}, {L"C:\\src\\", L"......."}}},
        SplitCase{"PartlyQuotedWildcard", L"cli \"my dir\"\\*.c \"*\".c",
                  {{L"my dir\\*.c", L"QQQQQQ...."}, {L"*.c", L"Q.."}}},
        SplitCase{"NonAscii", L"cli caf\u00E9.c \uD55C\uAD6D.c", {{L"caf\u00E9.c", L"......"}, {L"\uD55C\uAD6D.c", L"...."}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CommandLine, AWildcardCountsOnlyOutsideQuotes) {
  const std::vector<CommandArgument> arguments =
      SplitCommandLine(L"cli *.c \"*.c\" \"a\"?.c a.c \"dir\\*\"");
  ASSERT_EQ(arguments.size(), 5u);
  EXPECT_TRUE(arguments[0].HasUnquotedWildcard());
  EXPECT_FALSE(arguments[1].HasUnquotedWildcard());
  EXPECT_TRUE(arguments[2].HasUnquotedWildcard());
  EXPECT_FALSE(arguments[3].HasUnquotedWildcard());
  EXPECT_FALSE(arguments[4].HasUnquotedWildcard());
}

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
  const std::vector<CommandArgument> arguments = SplitCommandLine(line);
  ASSERT_EQ(arguments.size(), 1u);
  EXPECT_EQ(MatchesWildcard(GetParam().name, arguments[0], 0), GetParam().matches);
}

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
        MatchCase{L"\"*\".c", L"x.c", false},  // a quoted * stands for itself
        MatchCase{L"\"*\"*", L"*x", true}),
    [](const auto& info) { return std::to_string(info.index); });

}  // namespace
