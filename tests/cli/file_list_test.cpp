// How a list of file names (-L) is split into names (file_list.h): its line ends, empty lines,
// NUL bytes, a byte-order mark, and on Windows how its encoding is decided and which lines are
// no names in it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "file_list.h"

namespace {

struct Listed {
  size_t line;
  NativeName name;
  bool named;  // false: the line is reported
  bool operator==(const Listed& other) const {
    return line == other.line && name == other.name && named == other.named;
  }
};
void PrintTo(const Listed& listed, std::ostream* out) {
  *out << "line " << listed.line << (listed.named ? "" : " (reported)") << ": ";
  for (auto c : listed.name) *out << (c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '.');
}

struct ListCase {
  const char* name;
  std::string list;
  std::vector<Listed> names;
};
void PrintTo(const ListCase& row, std::ostream* out) { *out << row.name; }

class ListOfFiles : public ::testing::TestWithParam<ListCase> {};

TEST_P(ListOfFiles, GivesOneNamePerLine) {
  std::vector<Listed> names;
  for (const ListedName& listed : NamesInList(GetParam().list.data(), GetParam().list.size())) {
    names.push_back({listed.line, listed.problem.empty() ? listed.name : NativeName(),
                     listed.problem.empty()});
  }
  EXPECT_EQ(names, GetParam().names);
}

#ifdef _WIN32
#define N(text) L##text
#else
#define N(text) text
#endif

INSTANTIATE_TEST_SUITE_P(
    Lines, ListOfFiles,
    ::testing::Values(
        ListCase{"Lf", "a.c\nsub/b.c\n", {{1, N("a.c"), true}, {2, N("sub/b.c"), true}}},
        ListCase{"CrLf", "a.c\r\nb.c\r\n", {{1, N("a.c"), true}, {2, N("b.c"), true}}},
        ListCase{"NoEndAtTheEnd", "a.c\nb.c", {{1, N("a.c"), true}, {2, N("b.c"), true}}},
        ListCase{"EmptyLinesSkippedButCounted", "\n\r\na.c\n\n", {{3, N("a.c"), true}}},
        ListCase{"SpacesAndDashAreNames", " a b.c \n-\n", {{1, N(" a b.c "), true}, {2, N("-"), true}}},
        ListCase{"OnlyOneCrIsTheLineEnd", "a.c\r\r\n", {{1, N("a.c\r"), true}}},
        ListCase{"Empty", "", {}},
        ListCase{"NulIsReported", std::string("a.c\0x\nb.c\n", 10),
                 {{1, N(""), false}, {2, N("b.c"), true}}},
        ListCase{"Utf8ByteOrderMarkIsNoPartOfTheName", "\xEF\xBB\xBF" "cafe.c\nb.c\n",
                 {{1, N("cafe.c"), true}, {2, N("b.c"), true}}}),
    [](const auto& info) { return std::string(info.param.name); });

#ifdef _WIN32
// Under the tests' Wine the ANSI code page is 932.
INSTANTIATE_TEST_SUITE_P(
    Encodings, ListOfFiles,
    ::testing::Values(
        ListCase{"Utf8", "caf\xC3\xA9.c\n\xED\x95\x9C.c\n", {{1, L"caf\u00E9.c", true}, {2, L"\uD55C.c", true}}},
        ListCase{"Cp932", "\x95\x5C.c\r\n\x83\x5C\x81\x5B\x83\x58.c\r\n",
                 {{1, L"\u8868.c", true}, {2, L"\u30BD\u30FC\u30B9.c", true}}},
        // A lead byte without its trail makes no character: the line is reported, not guessed.
        ListCase{"Cp932LeadByteAlone", "\x95\nb.c\n", {{1, L"", false}, {2, L"b.c", true}}},
        ListCase{"Utf8ByteOrderMarkThenInvalid", "\xEF\xBB\xBF\xFF.c\nb.c\n", {{1, L"", false}, {2, L"b.c", true}}},
        ListCase{"Utf16", std::string("\xFF\xFE" "a\0.\0c\0\r\0\n\0\x6C\xD5.\0c\0", 18),
                 {{1, L"a.c", true}, {2, L"\uD56C.c", true}}},
        ListCase{"Utf16OddByteAtTheEnd", std::string("\xFF\xFE" "a\0\n\0b\0x", 9),
                 {{1, L"a", true}, {2, L"", false}}},
        ListCase{"Utf16BigEndian", std::string("\xFE\xFF\0a\0\n\xD5\x6C", 8),
                 {{1, L"a", true}, {2, L"\uD56C", true}}},
        // cmd /u /c "dir /b" > list.txt: UTF-16LE without a byte-order mark.
        ListCase{"Utf16WithoutAMark", std::string("C\0:\0\\\0\xE9\0.\0c\0\r\0\n\0\x6C\xD5\r\0\n\0", 20),
                 {{1, L"C:\\\u00E9.c", true}, {2, L"\uD56C", true}}},
        ListCase{"Utf16WithoutAMarkOrALineEnd", std::string("a\0.\0c\0", 6), {{1, L"", false}}},
        ListCase{"Utf16UnpairedSurrogate", std::string("\xFF\xFE" "a\0\0\xD8\n\0b\0", 10),
                 {{1, L"", false}, {2, L"b", true}}},
        // In a list that is not UTF-8 as a whole, a valid UTF-8 line would name another file in
        // the ANSI code page (caf\xEF\xBE\x83\xEF\xBD\xA9.c): reported, the others read.
        ListCase{"MixedUtf8AndCp932", "caf\xC3\xA9.c\r\n\x95\x5C.c\r\nplain.c\r\n",
                 {{1, L"", false}, {2, L"\u8868.c", true}, {3, L"plain.c", true}}},
        ListCase{"WildcardsAreNoNames", "a*.c\n?.c\nb.c\n",
                 {{1, L"", false}, {2, L"", false}, {3, L"b.c", true}}},
        ListCase{"LongPathPrefixIsAName", "\\\\?\\C:\\a.c\n//?/C:/b.c\n",
                 {{1, L"\\\\?\\C:\\a.c", true}, {2, L"//?/C:/b.c", true}}}),
    [](const auto& info) { return std::string(info.param.name); });
#endif

}  // namespace
