// How quelvane-cli shows file names in its messages (quote_name.h). The expected forms are what
// coreutils' cat prints for the same names in a UTF-8 locale; the Windows build reads names in
// the ANSI code page, CP932 under the tests' Wine, and has rows of its own for those.
#include <gtest/gtest.h>

#include <string>

#include "quote_name.h"

namespace {

struct QuoteCase {
  const char* name;
  std::string given;
  std::string shown;
};
void PrintTo(const QuoteCase& row, std::ostream* out) { *out << row.name; }

class Quoting : public ::testing::TestWithParam<QuoteCase> {};

TEST_P(Quoting, ShowsTheNameAsCoreutilsDoes) {
  EXPECT_EQ(QuotedName(GetParam().given), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Ascii, Quoting,
    ::testing::Values(
        QuoteCase{"Plain", "src/main.c", "src/main.c"},
        QuoteCase{"HarmlessPunctuation", "a-b_c.d+e,f%g@h]i", "a-b_c.d+e,f%g@h]i"},
        QuoteCase{"Empty", "", "''"},
        QuoteCase{"Space", "my file.c", "'my file.c'"},
        QuoteCase{"ShellSpecial", "a$b;c&d|e*f?g(h)i<j>k!l^m`n=o[p\\q\"r",
                  "'a$b;c&d|e*f?g(h)i<j>k!l^m`n=o[p\\q\"r'"},
        QuoteCase{"ColonOfTheMessage", "a:b", "'a:b'"},
        QuoteCase{"HashOrTildeFirst", "#x~", "'#x~'"},
        QuoteCase{"HashOrTildeInside", "x#y~", "x#y~"},
        QuoteCase{"BraceAlone", "{", "'{'"},
        QuoteCase{"BracesInAName", "{}", "{}"},
        QuoteCase{"SingleQuoteAlone", "it's.c", "\"it's.c\""},
        QuoteCase{"SingleQuoteWithSpace", "it's a.c", "\"it's a.c\""},
        QuoteCase{"SingleQuoteWithShellSpecial", "it's$.c", "'it'\\''s$.c'"},
        QuoteCase{"LineFeed", "new\nline.c", "'new'$'\\n''line.c'"},
        QuoteCase{"EscapeSequence", "\x1b[2Jx", "''$'\\033''[2Jx'"},
        QuoteCase{"ControlsInARow", "\t\r\v\f\b\a\x01\x7f", "''$'\\t\\r\\v\\f\\b\\a\\001\\177'"},
        QuoteCase{"ControlThenQuote", "\t'x", "''$'\\t'\\''x'"},
        QuoteCase{"QuoteThenControl", "'\t", "''\\'''$'\\t'"},
        QuoteCase{"BackslashBeforeLineFeed", "a\\\n", "'a\\'$'\\n'"}),
    [](const auto& info) { return std::string(info.param.name); });

#ifdef _WIN32
// 表 and ソ end in 0x5C, the backslash, and ー in 0x5B, the bracket: as parts of characters they
// are no shell characters.
INSTANTIATE_TEST_SUITE_P(
    CodePage932, Quoting,
    ::testing::Values(
        QuoteCase{"TwoByteCharacters", "\x83\x5c\x81\x5b\x83\x58\x95\x5c.c",
                  "\x83\x5c\x81\x5b\x83\x58\x95\x5c.c"},
        QuoteCase{"HalfWidthKatakana", "\xb6\xc5.c", "\xb6\xc5.c"},
        QuoteCase{"WithASpace", "\x95\x5c \x8e\xa6.c", "'\x95\x5c \x8e\xa6.c'"},
        QuoteCase{"LeadByteAtTheEnd", "a\x95", "'a'$'\\225'"},
        QuoteCase{"UndefinedByte", "\xfd.c", "''$'\\375''.c'"}),
    [](const auto& info) { return std::string(info.param.name); });
#else
INSTANTIATE_TEST_SUITE_P(
    Utf8, Quoting,
    ::testing::Values(
        QuoteCase{"Japanese", u8"ソース表.c", u8"ソース表.c"},
        QuoteCase{"FourBytes", "\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80"},
        QuoteCase{"WithASpace", u8"表 示.c", u8"'表 示.c'"},
        QuoteCase{"InvalidByte", "\xff.c", "''$'\\377''.c'"},
        QuoteCase{"CutShort", "\xe3\x81", "''$'\\343\\201'"},
        QuoteCase{"Overlong", "\xc0\x80", "''$'\\300\\200'"},
        QuoteCase{"Surrogate", "\xed\xa0\x80", "''$'\\355\\240\\200'"},
        QuoteCase{"PastTheLastCharacter", "\xf4\x90\x80\x80", "''$'\\364\\220\\200\\200'"},
        QuoteCase{"C1Control", "\xc2\x9b", "''$'\\302\\233'"},
        QuoteCase{"JapaneseAroundALineFeed", u8"日本\n語", u8"'日本'$'\\n''語'"}),
    [](const auto& info) { return std::string(info.param.name); });
#endif

TEST(QuotedAlways, QuotesEvenAPlainText) {
  EXPECT_EQ(QuotedAlways("--bogus"), "'--bogus'");
  EXPECT_EQ(QuotedAlways("--it's"), "\"--it's\"");
  EXPECT_EQ(QuotedAlways("--\x1b[31m"), "'--'$'\\033''[31m'");
}

}  // namespace
