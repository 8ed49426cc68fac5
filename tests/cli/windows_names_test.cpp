// How the Windows build shows names in its messages (windows_names.h), in three code pages: 932
// (a Japanese console), 1252 (a Western one) and UTF-8. No character is ever shown as a
// look-alike that would name another file: é is not e in 932, ¥ is not the backslash, and what
// the code page cannot show is <U+XXXX>, which no file name can be.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "windows_names.h"

namespace {

struct NameCase {
  const char* name;
  std::wstring given;
  unsigned codePage;
  std::string shown;
};
void PrintTo(const NameCase& row, std::ostream* out) { *out << row.name; }

class ShownNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(ShownNames, AreWrittenAsCmdUsersWriteThem) {
  EXPECT_EQ(ShownName(GetParam().given, GetParam().codePage), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ShownNames,
    ::testing::Values(
        NameCase{"Plain", L"main.c", 932, "main.c"},
        NameCase{"BackslashAndDriveAreNothingSpecial", L"C:\\work\\nosuch.c", 932, "C:\\work\\nosuch.c"},
        NameCase{"Space", L"my file.c", 932, "\"my file.c\""},
        NameCase{"CharactersSpecialToCmd", L"a&b.c", 932, "\"a&b.c\""},
        NameCase{"Parentheses", L"x(1).c", 932, "\"x(1).c\""},
        NameCase{"Empty", L"", 932, "\"\""},
        NameCase{"Japanese", L"\u8868\u793A.c", 932, "\x95\x5C\x8E\xA6.c"},
        NameCase{"HalfWidthKatakana", L"\uFF71.c", 932, "\xB1.c"},
        NameCase{"AccentNotInCp932", L"caf\u00E9.c", 932, "\"caf<U+00E9>.c\""},
        NameCase{"YenIsNotTheBackslash", L"a\u00A5b.c", 932, "\"a<U+00A5>b.c\""},
        NameCase{"Korean", L"\uD55C\uAD6D.c", 932, "\"<U+D55C><U+AD6D>.c\""},
        NameCase{"AccentInCp1252", L"caf\u00E9.c", 1252, "caf\xE9.c"},
        NameCase{"JapaneseNotInCp1252", L"\u8868.c", 1252, "\"<U+8868>.c\""},
        NameCase{"Utf8ShowsEverything", L"caf\u00E9 \uD55C.c", CP_UTF8, "\"caf\xC3\xA9 \xED\x95\x9C.c\""},
        NameCase{"Emoji", L"\U0001F600.c", 932, "\"<U+1F600>.c\""},
        NameCase{"EmojiInUtf8", L"\U0001F600.c", CP_UTF8, "\xF0\x9F\x98\x80.c"},
        NameCase{"LoneSurrogate", L"\xD83D.c", CP_UTF8, "\"<U+D83D>.c\""},
        NameCase{"ControlCharacters", L"new\nline\x1B.c", 932, "\"new<U+000A>line<U+001B>.c\""},
        NameCase{"TheFormsOwnCharacters", L"<U+0041>\".c", 932, "\"<U+003C>U+0041<U+003E><U+0022>.c\""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(InCodePage, KeepsAsciiAndWritesTheRestAsCodePoints) {
  EXPECT_EQ(InCodePage(L"--x\x1B<\u8868\u00E9", 932), "--x\x1B<\x95\x5C<U+00E9>");
}

}  // namespace
