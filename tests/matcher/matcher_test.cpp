// The matcher through its C interface: tables of (pattern, subject, expected spans or error)
// grouped by feature, the function pattern over the extraction's cases through the search
// loop, CP932 units, the record's life, bad input and the budget.
//
// Expected spans are written "0-3 1-2 ?": the whole match, then each group, "?" for a group
// that took no part; "-" is no match; "error: text" an error whose message holds text.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bregexp.h"
#include "marked_searches.h"
#include "program.h"
#include "regexp.h"
#include "search.h"
#include "search_loop.h"

namespace {

struct Case {
  const char* pattern;
  std::string subject;
  const char* expected;
};

std::ostream& operator<<(std::ostream& out, const Case& c) {
  return out << "pattern «" << c.pattern << "» subject «" << c.subject << "» expected «" << c.expected << "»";
}

// Runs one search and describes its result in the notation of the tables. The subject stands in
// a heap block of exactly its size, with no NUL behind it: a search that reads one byte past the
// subject's end (a lead byte's unit taken at the end) reads outside the block, which
// AddressSanitizer reports.
std::string Describe(const char* patternText, const std::string& subject) {
  std::vector<char> pattern(patternText, patternText + std::strlen(patternText) + 1);
  std::unique_ptr<char[]> block(new char[subject.size()]);
  std::memcpy(block.get(), subject.data(), subject.size());
  char* const text = block.get();
  char message[BREGEXP_MESSAGE_SIZE + 8];
  std::memset(message, 'Z', sizeof message);
  BREGEXP* record = nullptr;
  int found = BMatch(pattern.data(), text, text + subject.size(), &record, message);
  std::string out;
  if (found < 0) {
    out = "error: " + std::string(message);
  } else if (found == 0) {
    out = "-";
  } else {
    for (int i = 0; i <= record->nparens; ++i) {
      if (!out.empty()) out += ' ';
      if (!record->startp[i]) {
        out += '?';
        continue;
      }
      out += std::to_string(record->startp[i] - text) + "-" + std::to_string(record->endp[i] - text);
    }
  }
  for (size_t i = BREGEXP_MESSAGE_SIZE; i < sizeof message; ++i)
    EXPECT_EQ(message[i], 'Z') << "written past the message buffer";
  EXPECT_NE(std::memchr(message, '\0', BREGEXP_MESSAGE_SIZE), nullptr) << "message not terminated";
  BRegfree(record);
  return out;
}

// An error row matches when the message holds the expected text.
void ExpectCase(const Case& c) {
  std::string got = Describe(c.pattern, c.subject);
  std::string expected = c.expected;
  if (expected.rfind("error: ", 0) == 0 && got.rfind("error: ", 0) == 0) {
    EXPECT_NE(got.find(expected.substr(7)), std::string::npos) << got;
  } else {
    EXPECT_EQ(got, expected);
  }
}

class Forms : public testing::TestWithParam<Case> {};
TEST_P(Forms, Match) { ExpectCase(GetParam()); }
INSTANTIATE_TEST_SUITE_P(Table, Forms, testing::Values(
    Case{"/b/", "abc", "1-2"},
    Case{"m{b}", "abc", "1-2"},
    Case{"m(b)", "abc", "1-2"},
    Case{"m<b>", "abc", "1-2"},
    Case{"m[b]", "abc", "1-2"},
    Case{"m!b!", "abc", "1-2"},
    Case{"m#b#", "abc", "1-2"},
    Case{"m{a{2}}", "aaa", "0-2"},            // bracket delimiters nest
    Case{"m{a\\{}", "a{", "0-2"},
    Case{"m!a\\!b!", "a!b", "0-3"},           // an escaped delimiter that is no metacharacter is a literal
    Case{"/a\\/b/", "a/b", "0-3"},
    Case{"m.a\\.c.", "abc", "0-3"},           // an escaped delimiter means what it means bare,
    Case{"m.a\\.c.", "a.c", "0-3"},           // as Perl's lexer unescapes it first
    Case{"m+a\\++", "aa", "0-2"},
    Case{"m|a\\|b|", "xb", "1-2"},
    Case{"m#a\\#b#x", "ab", "0-1"},
    Case{"m.a\\\\\\..", "a.c", "-"},         // \\ escapes the backslash, not the dot
    Case{"/B/i", "abc", "1-2"},
    Case{"/B/", "abc", "-"},
    Case{"/^b/m", "a\nb", "2-3"},
    Case{"/^b/", "a\nb", "-"},
    Case{"/a.b/s", "a\nb", "0-3"},
    Case{"/a.b/", "a\nb", "-"},
    Case{"/a b # comment\n c/x", "abc", "0-3"},
    Case{"/a[ ]b/x", "a b", "0-3"},           // white space inside a class counts under x
    Case{"/a\\ b/x", "a b", "0-3"},
    Case{"/a\\#b/x", "a#b", "0-3"},
    Case{"/a b/xim", "xAB", "1-3"}));

class Literals : public testing::TestWithParam<Case> {};
TEST_P(Literals, Match) { ExpectCase(GetParam()); }
INSTANTIATE_TEST_SUITE_P(Table, Literals, testing::Values(
    Case{"/\\t\\n\\r\\f\\e\\a/", "x\t\n\r\f\x1b\a", "1-7"},
    Case{"/\\x41\\x{42}\\x4/", "AB\x04", "0-3"},
    Case{"/a\\0b/", std::string("a\0b", 3), "0-3"},
    Case{"/\\012/", "a\n", "1-2"},             // \0 takes up to two more octal digits
    Case{"/\\.\\*\\+\\?\\(\\)\\[\\]\\{\\}\\|\\^\\$\\\\/", ".*+?()[]{}|^$\\", "0-14"},
    Case{"/a{/", "a{", "0-2"},                  // a brace that is no quantifier is a literal
    Case{"/a{x}/", "a{x}", "0-4"},
    Case{"/a{,}/", "a{,}", "0-4"},
    Case{"/}/", "}", "0-1"},
    Case{"/]/", "]", "0-1"},
    Case{"/abc/i", "xAbC", "1-4"},
    Case{"/[k-m]+/i", "JKLMN", "1-4"},
    Case{"/(?i)a(?-i)b/", "Ab AB", "0-2"},
    Case{"/\\d+\\s\\w+/", "x 12 ab_9!", "2-9"},
    Case{"/\\D\\S\\W/", "1ab!", "1-4"}));

class Classes : public testing::TestWithParam<Case> {};
TEST_P(Classes, Match) { ExpectCase(GetParam()); }
INSTANTIATE_TEST_SUITE_P(Table, Classes, testing::Values(
    // A class and its negation hold the same bytes and are two classes (ClassEntries tries such
    // pairs wherever the hash puts them).
    Case{"/[be][^be]/", "bx", "0-2"},
    Case{"/[abc]+/", "xxbcay", "2-5"},
    Case{"/[^abc]+/", "abxyc", "2-4"},
    Case{"/[a-c-]+/", "z-ab-", "1-5"},
    Case{"/[]a]+/", "x]a]", "1-4"},            // a leading ] is a literal
    Case{"/[^]a]+/", "]a]xy", "3-5"},
    Case{"/[\\]\\\\]+/", "a]\\]", "1-4"},
    Case{"/[\\d.]+/", "ab1.5c", "2-5"},
    Case{"/[\\D]+/", "12ab3", "2-4"},
    Case{"/[\\w-]+/", "!a-b_c!", "1-6"},
    Case{"/[a-\\d]+/", "!a-5!", "1-4"},         // a dash before a class escape is a literal
    Case{"/[\\s]+/", "a \t\r\n\f\vb", "1-7"},
    Case{"/[\\b]/", "a\bb", "1-2"},            // \b inside a class is a backspace
    Case{"/[\\x41-\\x43]+/", "@ABCD", "1-4"},
    Case{"/[^{}]*/", "ab\n\r;(x){", "0-8"},     // a negated class takes line ends too
    Case{"/[ \t(extern)#]+/", "ab ext(x)#!", "2-10"}));

class Anchors : public testing::TestWithParam<Case> {};
TEST_P(Anchors, Match) { ExpectCase(GetParam()); }
INSTANTIATE_TEST_SUITE_P(Table, Anchors, testing::Values(
    // A prefix of one byte: line starts found by blocks have no second byte to look up.
    Case{"/^a/m", "x\nx\nx\nx\nx\nx\nx\nx\nx\nx\n" "a\n" "x\nx\nx\nx\nx\nx\nx\nx\nx\nx\n", "20-21"},
    Case{"/^a/", "ba", "-"},
    Case{"/^a/m", "b\na", "2-3"},
    Case{"/^a/m", "b\ra", "-"},                 // a carriage return starts no line
    Case{"/^/m", "a\n", "0-0"},
    Case{"/\\n^/m", "a\n", "-"},                // no line start after a final line feed
    Case{"/\\n^/m", "a\nb", "1-2"},
    Case{"/a$/", "a\n", "0-1"},                 // $ before a final line feed
    Case{"/a$/", "a\nb", "-"},
    Case{"/a$/m", "a\nb", "0-1"},
    Case{"/a\\Z/", "a\n", "0-1"},
    Case{"/a\\z/", "a\n", "-"},
    Case{"/a\\z/", "xa", "1-2"},
    Case{"/\\Aa/m", "b\na", "-"},
    Case{"/$/", "ab\n", "2-2"},
    Case{"/\\bb/", "ab b", "3-4"},
    Case{"/\\Bb/", "ab b", "1-2"},
    Case{"/\\b/", "", "-"},
    Case{"/\\B/", "", "0-0"},
    Case{"/x\\b/", "x", "0-1"},
    Case{"/^*a/", "a", "0-1"},                 // a quantified assertion, as Perl allows
    Case{"/(?m)^b(?-m)$/", "a\nb\nc", "-"},
    Case{"/(?m)^b$/", "a\nb\nc", "2-3"}));

class Groups : public testing::TestWithParam<Case> {};
TEST_P(Groups, Match) { ExpectCase(GetParam()); }
INSTANTIATE_TEST_SUITE_P(Table, Groups, testing::Values(
    Case{"/(a)(b)?/", "a", "0-1 0-1 ?"},
    // Up to three groups and past them, where the record's start and end lists take a heap block.
    Case{"/(a)(b)(c)/", "abc", "0-3 0-1 1-2 2-3"},
    Case{"/(a)(b)(c)(d)(e)?/", "abcd", "0-4 0-1 1-2 2-3 3-4 ?"},
    Case{"/(a)(b)(c)(d)(e)(f)(g)(h)(i)?/", "abcdefgh", "0-8 0-1 1-2 2-3 3-4 4-5 5-6 6-7 7-8 ?"},
    Case{"/(a)|b/", "b", "0-1 ?"},
    Case{"/a|ab/", "ab", "0-1"},                 // the first alternative that fits wins
    Case{"/(a|ab)(c|bcd)(d*)/", "abcd", "0-4 0-1 1-4 4-4"},
    Case{"/(?:a|b)+/", "abba", "0-4"},
    Case{"/((a)|b)+/", "ab", "0-2 1-2 0-1"},    // a group keeps its last value in a loop
    Case{"/(a)x|b/", "ab", "1-2 ?"},             // a start that failed leaves no group set
    Case{"/(?:(a)|b)*x|(c)/", "abc", "2-3 ? 2-3"},
    Case{"/(?:(a)|(b))*/", "ab", "0-2 0-1 1-2"},
    Case{"/(a*)*/", "b", "0-0 0-0"},
    Case{"/(a*)+/", "b", "0-0 0-0"},
    Case{"/(a|)*/", "aaa", "0-3 3-3"},            // an empty iteration ends the loop
    Case{"/(?:a|()){3}b/", "aab", "0-3 2-2"},
    Case{"/(a)*?b/", "aab", "0-3 1-2"},
    Case{"/(?:x(y)?)+/", "xyx", "0-3 ?"},        // Perl unsets a fixed-width group that
    Case{"/(?:x(y|zz)?)+/", "xyx", "0-3 1-2"},  // repeated no time, but not other groups
    Case{"/(?:x(?:(y)|z)?)+/", "xyx", "0-3 1-2"},
    Case{"/(a(b(c)))/", "abc", "0-3 0-3 1-3 2-3"},
    Case{"/()/", "", "0-0 0-0"},
    Case{"/(?i:a)b/", "Ab AB", "0-2"},
    Case{"/(?:a(?i)b|c)d/", "aBd CD", "0-3"},
    Case{"/(?:a(?i)b|c)d/", "Cd", "0-2"},        // an inline flag holds to the end of its group
    Case{"/(?:a(?i)b|c)d/", "cD", "-"},
    Case{"/(?x: a b )c/", "abc", "0-3"}));

class Quantifiers : public testing::TestWithParam<Case> {};
TEST_P(Quantifiers, Match) { ExpectCase(GetParam()); }
INSTANTIATE_TEST_SUITE_P(Table, Quantifiers, testing::Values(
    Case{"/a*/", "aaa", "0-3"},
    Case{"/a*?/", "aaa", "0-0"},
    Case{"/a+?/", "aaa", "0-1"},
    Case{"/a??b/", "ab", "0-2"},
    Case{"/a{2}/", "aaa", "0-2"},
    Case{"/a{2,}/", "aaaa", "0-4"},
    Case{"/a{2,3}/", "aaaa", "0-3"},
    Case{"/a{2,3}?/", "aaaa", "0-2"},
    Case{"/a{,2}/", "aaa", "0-2"},
    Case{"/a{ 1 , 2 }/", "aaa", "0-2"},
    Case{"/a{0}b/", "ab", "1-2"},
    Case{"/(a){0}b/", "ab", "1-2 ?"},
    Case{"/x[^x]*x/", "xaxbx", "0-3"},
    Case{"/x.*x/", "xaxbx", "0-5"},
    Case{"/(ab){2,3}/", "abababab", "0-6 4-6"},
    Case{"/(ab){2,3}?/", "abababab", "0-4 2-4"},
    Case{"/(?:a|ab)*c/", "abac", "0-4"},
    Case{"/(?:a*)*b/", "aab", "0-3"},
    Case{"/(?:a|b)*?c/", "abc", "0-3"},
    Case{"/.*foo/", "xfoofoo", "0-7"},
    Case{"/.*?foo/", "xfoofoo", "0-4"},
    Case{"/a.*/", "ab\ncd", "0-2"},
    Case{"/(a+)(a+)/", "aaaa", "0-4 0-3 3-4"},
    Case{"/(a+?)(a+)/", "aaaa", "0-4 0-1 1-4"},
    Case{"/a{65534}/", "a", "-"},
    Case{"/a{3}/", "aa aaa", "3-6"},            // a stretch too short at one start, long enough later
    Case{"/a{3}?b/", "aab aaab", "4-8"},
    Case{"/(?:a{3}|b)c/", "aabc", "2-4"}));

// The memo remembers failures of an unbounded class repeat for later starts of the same search;
// these cases enter such a repeat from several starts and from several paths of one start.
class Memo : public testing::TestWithParam<Case> {};
TEST_P(Memo, Match) { ExpectCase(GetParam()); }
INSTANTIATE_TEST_SUITE_P(Table, Memo, testing::Values(
    // What the repeat learnt in the loop's second round, from the start at 0, does not hold in
    // its first round, from the start at 1.
    Case{"/(?:a[^z]*z|q){2}b/", "qacczqb", "1-7"},
    Case{"/^a[^{}]*[)]/m", "a(\na(\n{\na)", "8-10"},
    Case{"/^a[^{}]*[)]/m", "a(\na(\n{a)", "-"},
    Case{"/(?:ab|a)[^x]*y/", "abcy", "0-4"},
    Case{"/(?:ab|a)[^x]*by/", "abcx aby", "5-8"},
    Case{"/(?:a|ab)c*d/", "abccd", "0-5"},
    Case{"/a[^z]*b|a[^z]*c/", "aaac", "0-4"},
    Case{"/[^z]+b/", "aaab aaa", "0-4"},
    Case{"/(?:x|[^z]*)q/", "aaq", "0-3"},
    Case{"/a([^z]*)c/", "abcbc", "0-5 1-4"},
    Case{"/(?:a[^z]*b)+c/", "ab abc", "0-6"},   // inside a loop: a memo for each state of its count
    Case{"/(?:a[^z]*b)+c/", "ab ab", "-"},
    Case{"/(?:x[^z]*?y){2}z/", "xayxy xy xyz", "0-12"},   // lazy, and a count of two
    Case{"/(?:[^z]*)*z/", "aaz", "0-3"},       // a round that begins where its repeat takes nothing
    Case{"/(?:[^z]*?)+?z/", "aaz", "0-3"},
    Case{"/a+b/", "aaaaaaac aaab", "9-13"},
    // Starts inside a stretch that failed are skipped; the search goes on at its end.
    Case{"/x[^{]*y/", "xa xb {xy", "7-9"},
    Case{"/x[^{]*y/", "xa xb {y", "-"},
    Case{"/[^{]x*y/", "ab{xy", "3-5"},
    Case{"/(?:b|a)[^{]*y/", "ab ab{y", "-"},
    Case{"/(?m)^a[^{}]*[)]/", "a(\na(\n}\na)\n", "8-10"}));

// The units every match holds are looked for before any start is tried, and again as later
// starts pass them: one that a branch, an optional item or a repeat of none may lack is none of
// them, a letter under /i is either case, and bytes that only look like a unit do not match.
class RequiredUnits : public testing::TestWithParam<Case> {};
TEST_P(RequiredUnits, Match) { ExpectCase(GetParam()); }
INSTANTIATE_TEST_SUITE_P(Table, RequiredUnits, testing::Values(
    // A letter in one case beside another letter is no letter in both cases: no unit that every
    // match holds.
    Case{"/(?:a|b)*[Ab]/", "b", "0-1"},
    Case{"/(?:a|b)*c/", "aabc", "0-4"},
    Case{"/(?:a|b)*c/", "aab", "-"},
    Case{"/(?:a|b)+c/", "cab", "-"},            // the only c stands before every later start
    Case{"/(?:a|b)+c/", "ab bc", "3-5"},
    Case{"/(?:ab|cb)+d/", "cbd", "0-3"},
    Case{"/(?:xa|y)+/", "yy", "0-2"},
    Case{"/(?:a|b)*c?d/", "abd", "0-3"},
    Case{"/(?:x(?:q)*)+z/", "xxz", "0-3"},
    Case{"/(?:x(?:qq){0,2})+z/", "xxz", "0-3"},
    Case{"/(?:x|y)*b/i", "xyB", "0-3"},
    Case{"/(?:x|y)*B/i", "xyb", "0-3"},
    Case{"/(?:a|b)*[cC]/", "abC", "0-3"},
    Case{"/(?:a|b)*\x83\x7B/", "ab\x83\x7B", "0-4"},
    Case{"/(?:a|b)*\x83\x7B/", "ab\x81\x83\x7B", "-"}));

// Which bytes can start a match: every branch counts, lazy ones too.
class FirstBytes : public testing::TestWithParam<Case> {};
TEST_P(FirstBytes, Match) { ExpectCase(GetParam()); }
INSTANTIATE_TEST_SUITE_P(Table, FirstBytes, testing::Values(
    Case{"/(?:-)??]Y/", "]Y", "0-2"},
    Case{"/(?:-)?]Y/", "]Y", "0-2"},
    Case{"/(?:ab){0,2}?c/", "abc", "0-3"},
    Case{"/(?:ab)*?c/", "c", "0-1"},
    Case{"/a??b/", "b", "0-1"},
    Case{"/x|y??z/", "z", "0-1"},
    Case{"/^(?:-)??]Y/m", "a\n]Y", "2-4"}));

// Shortcuts of the machine: an attempt begins past a leading anchor, and a repeat that looks for
// the one-byte literal after it takes that literal with its candidate.
class Shortcuts : public testing::TestWithParam<Case> {};
TEST_P(Shortcuts, Match) { ExpectCase(GetParam()); }
INSTANTIATE_TEST_SUITE_P(Table, Shortcuts, testing::Values(
    Case{"/^x+:/m", "y\nxx:", "2-5"},
    Case{"/\\A\\s*;/", "  ;", "0-3"},
    Case{"/\\A\\s*;/", "a  ;", "-"},
    Case{"/a*\\(/", "aa(", "0-3"},
    Case{"/a*;/", "aa", "-"},
    Case{"/[^z]*\\)y/", "a)yb)c", "0-3"},     // the second candidate, after giving back units
    Case{"/a[^)]*[)]b/", "a)c)b", "-"},
    Case{"/a[^b]*[)]b/", "a)c)b", "0-5"},
    Case{"/a*(;)/", "aa;", "0-3 2-3"},         // a group first: the literal is not taken along
    Case{"/(?i)a*\\)/", "AA)", "0-3"},
    Case{"/x*[)]+/", "xx))", "0-4"}));

// Two-byte characters are units: their trail bytes never act as ASCII.
class Cp932 : public testing::TestWithParam<Case> {};
TEST_P(Cp932, Match) { ExpectCase(GetParam()); }
INSTANTIATE_TEST_SUITE_P(Table, Cp932, testing::Values(
    Case{"/[{]/", "\x83\x7B{", "2-3"},                       // ボ holds 0x7B
    Case{"/}/", "\x83\x7D}", "2-3"},                         // ポ holds 0x7D
    Case{"/\\\\/", "\x95\x5C\\", "2-3"},                     // 表 holds 0x5C
    Case{"/[^{}]+/", "a\x83\x7B\x83\x7D{", "0-5"},
    Case{"/[^a]/", "\x83\x41", "0-2"},                       // ア holds "A" and is one unit
    Case{"/A/i", "\x83\x61\x83\x41", "-"},
    Case{"/./", "\x83\x7B", "0-2"},
    Case{"/^.$/", "\x83\x7B", "0-2"},
    Case{"/../", "\x83\x7B", "-"},
    Case{"/\\W/", "\x83\x41", "0-2"},
    Case{"/\\w/", "\x83\x41", "-"},
    Case{"/\\bx/", "\x83\x41x", "2-3"},                      // the unit before x is no word unit
    Case{"/\\Bx/", "\x83\x41x", "-"},
    Case{"/\x83\x7B/", "x\x83\x7B", "1-3"},                  // a two-byte literal in the pattern
    Case{"/\x83\x7B+/", "\x83\x7B\x83\x7B", "0-4"},          // a quantifier takes the whole unit
    Case{"/[\x83\x7B]/", "{\x83\x7B", "1-3"},
    Case{"/[\x82\x9F-\x82\xF1]+/", "a\x82\xA0\x82\xA2" "b", "1-5"},  // ぁ-ん
    Case{"m{\x95\x5C}", "\x95\x5C", "0-2"},                  // 0x5C in the pattern escapes nothing
    Case{"/\x95\x5C/", "\x95\x5C", "0-2"},
    Case{"/\x81/", "a\x81", "1-2"},                          // a lead byte at the end is one byte
    Case{"/b/", "a\x81", "-"},                               // and is passed over as one
    Case{"/\x81/", "\x81\x0A", "0-1"},                       // and so before a byte that cannot trail
    Case{"/[^{}]*[)]/", "(\x81\x7D)", "0-4"},                // ± (0x81 0x7D) is no brace
    Case{"/\\x7B/", "\x83\x7B", "-"},
    Case{"/[)]/", "\x83\x29)", "1-2"},                       // 0x83 0x29 is no pair: 0x29 cannot trail
    Case{"/\\b\\w/", "\x81\x81\x81" "Ab", "4-5"},         // the third lead byte and A are one unit
    Case{"/\\b\\w/", "\x81\x81" "Ab", "2-3"},
    Case{"/\\w\\b/", "\x81\x81" "A\x81\x81\x81" "A", "2-3"},  // several runs, each by its own parity
    Case{"/.\\b/", "\x81\x81\x81" "A\x81\x81" "A", "4-6"},
    // Runs of lead bytes pair up from the left, also when a repeat gives units back.
    Case{"/a.*c/", "a\x81\x81\x81" "c\x81\x81", "-"},
    Case{"/a.*c/", "a\x81\x81" "c\x81\x81", "0-4"},
    // A repeat that took a two-byte unit first gives back no less than the whole unit.
    Case{"/\\A.+@/", "\x81@", "-"},
    Case{"/\\A[^a]+[@A]/", "\x83\x41", "-"},
    Case{"/.+@/", "\x81@@", "0-3"},
    // A start whose first unit is two bytes: its trail byte is not the pattern's second byte.
    Case{"/\x83\x41" "b/", "x\x83\x41" "b", "1-4"},
    Case{"/^[\x83\x41]b+/m", "x\n\x83\x41" "bb", "2-6"},
    Case{"/^[^a]bc/m", "x\n\x83\x41" "bc\nzbc", "2-6"}));

class Errors : public testing::TestWithParam<Case> {};
TEST_P(Errors, Match) { ExpectCase(GetParam()); }
INSTANTIATE_TEST_SUITE_P(Table, Errors, testing::Values(
    Case{"", "a", "error: empty pattern"},
    Case{"//", "a", "error: empty regular expression"},
    Case{"/abc", "a", "error: unterminated pattern"},
    Case{"m{a{}", "a", "error: unterminated pattern"},
    Case{"abc", "a", "error: must be /re/flags"},
    Case{"ma", "a", "error: must be /re/flags"},
    Case{"/a/g", "a", "error: unknown flag g"},
    Case{"/a/ m", "a", "error: unknown flag"},
    Case{"/(a/", "a", "error: unmatched ("},
    Case{"/a)/", "a", "error: unmatched )"},
    Case{"/[a/", "a", "error: unterminated class"},
    Case{"/[z-a]/", "a", "error: invalid range z-a"},
    Case{"/*a/", "a", "error: quantifier * follows nothing"},
    Case{"/a|+/", "a", "error: quantifier + follows nothing"},
    Case{"/(?i)*a/", "a", "error: follows nothing"},
    Case{"/{2}/", "a", "error: quantifier { follows nothing"},
    Case{"/a**/", "a", "error: nested quantifiers"},
    Case{"/a{2}{3}/", "a", "error: nested quantifiers"},
    Case{"/a{65535}/", "a", "error: above 65534"},
    Case{"/a{99999999999999999999}/", "a", "error: above 65534"},
    Case{"/a\\/", "a", "error: unterminated pattern"},
    Case{"/(a)\\1/", "aa", "error: backreferences"},
    Case{"/\\g1/", "a", "error: backreferences"},
    Case{"/\\k<n>/", "a", "error: backreferences"},
    Case{"/a(?=b)/", "a", "error: lookahead"},
    Case{"/a(?!b)/", "a", "error: negative lookahead"},
    Case{"/(?<=a)b/", "a", "error: lookbehind"},
    Case{"/(?<!a)b/", "a", "error: negative lookbehind"},
    Case{"/(?>a)/", "a", "error: atomic groups"},
    Case{"/a*+/", "a", "error: possessive"},
    Case{"/a{1,2}+/", "a", "error: possessive"},
    Case{"/\\pL/", "a", "error: \\p"},
    Case{"/\\G/", "a", "error: \\G"},
    Case{"/a\\K/", "a", "error: \\K"},
    Case{"/(?R)/", "a", "error: recursion"},
    Case{"/(?1)/", "a", "error: recursion"},
    Case{"/(?(1)a|b)/", "a", "error: conditionals"},
    Case{"/(?{ 1 })/", "a", "error: code blocks"},
    Case{"/(*FAIL)/", "a", "error: verbs"},
    Case{"/(?|a)/", "a", "error: branch reset"},
    Case{"/(?a)/", "a", "error: inline flag a"},
    Case{"/(?^i)/", "a", "error: caret flags"},
    Case{"/\\y/", "a", "error: unknown escape \\y"},
    Case{"/\\x{100}/", "a", "error: above \\xFF"},
    Case{"/\\R/", "a", "error: \\R"},
    Case{"/\\X/", "a", "error: \\X"},
    Case{"/\\u/", "a", "error: case-changing"}));

// Perl's syntax beyond the basics, each construct with the meaning Perl gives it on bytes.

// xx: blanks inside a bracketed class stand for nothing, before its ^ and around a range's
// dash too; one x given again later (or -x) takes that back. A raw 0x85 on its own is white
// space to x, as it is to Perl.
class WideSpace : public testing::TestWithParam<Case> {};
TEST_P(WideSpace, Match) { ExpectCase(GetParam()); }
INSTANTIATE_TEST_SUITE_P(Table, WideSpace, testing::Values(
    Case{"/[a ]/xx", " ", "-"},
    Case{"/[ ^ a b ]/xx", "a", "-"},
    Case{"/[ ^ a b ]/xx", "c", "0-1"},
    Case{"/(?xx)[a ]/", " ", "-"},
    Case{"/(?xx:[a ])/", " ", "-"},
    Case{"/(?xx)(?x)[a ]/", " ", "0-1"},
    Case{"/(?xx-x)[a ]/", " ", "0-1"},
    Case{"/[a - c]/xx", "b", "0-1"},
    Case{"/[a- c]/xx", "-", "-"},
    Case{"/[ ] ]/xx", "]", "0-1"},
    Case{"/[a\\ ]/xx", " ", "0-1"},
    Case{"/[a\t]/xx", "\t", "-"},
    Case{"/[a#b]/xx", "#", "0-1"},
    Case{"/[[:digit: ]]/xx", ":]", "0-2"},    // no POSIX class: blanks do not make one
    Case{"/a\x85 b/x", "ab", "0-2"}));

// (?#...) comments and \Q...\E: neither stands between an atom and its quantifier, and the
// quoted text is literal, escapes and all, to \E or the end.
class Quoting : public testing::TestWithParam<Case> {};
TEST_P(Quoting, Match) { ExpectCase(GetParam()); }
INSTANTIATE_TEST_SUITE_P(Table, Quoting, testing::Values(
    Case{"/a(?#xy)b/", "ab", "0-2"},
    Case{"/a(?#x)*/", "aaa", "0-3"},
    Case{"/a*(?#c)?/", "aa", "0-0"},
    Case{"/a(?#x\\)b)c/", "a", "error: unmatched )"},   // the first ) ends a comment
    Case{"/a(?#x/", "a", "error: unterminated comment"},
    Case{"/\\Qa.b\\E./", "a.bc", "0-4"},
    Case{"/\\Qa.b\\E./", "axbc", "-"},
    Case{"/\\Qa.b/", "a.b", "0-3"},
    Case{"/\\Qab\\E+/", "abb", "0-3"},
    Case{"/a\\Q\\E*/", "aa", "0-2"},
    Case{"/a\\E/", "a", "0-1"},
    Case{"/\\Q\\d\\E/", "\\d", "0-2"},
    Case{"/\\Q\\d\\E/", "5", "-"},
    Case{"/\\Q\\/\\E/", "/", "0-1"},
    Case{"m{\\Q\\{\\E}", "\\{", "0-2"},
    Case{"/[\\Q]\\E]/", "]", "0-1"},
    Case{"/[a\\Q-\\Ec]/", "b", "-"},
    Case{"/[a\\Q-\\Ec]/", "-", "0-1"},
    Case{"/(?x)\\Qa b\\E/", "a b", "0-3"},
    Case{"/\\Q(\\E/", "(", "0-1"},
    Case{"/\\Q\\Q\\E/", "Q", "0-0"},              // \Q nests: this \E ends the inner one
    Case{"/\\c\\Qa/", "\x01", "0-1"},             // \c, then the quoted a
    Case{"m'\\Qa'", "a", "error: \\Q and \\E are not supported in m'...'"},
    Case{"/\\Qa\\Ub/", "aB", "error: case-changing"},
    Case{"/\\F/", "a", "error: case-changing escapes \\l \\u \\L \\U \\F are not supported"}));

// POSIX classes inside brackets, with their ASCII members; under i, [:upper:] and [:lower:]
// are both cases, complemented too. The complements hold every two-byte unit.
class PosixClasses : public testing::TestWithParam<Case> {};
TEST_P(PosixClasses, Match) { ExpectCase(GetParam()); }
INSTANTIATE_TEST_SUITE_P(Table, PosixClasses, testing::Values(
    Case{"/[[:digit:]]+/", "ab12c", "2-4"},
    Case{"/[[:^alpha:]]+/", "ab12c", "2-4"},
    Case{"/[[:word:]]+/", "-a_1-", "1-4"},
    Case{"/[a-[:digit:]]+/", "b-a5-", "1-5"},    // a dash before a class is a member
    Case{"/[[:digit:]-z]+/", "a-z5", "1-4"},
    Case{"/[[:upper:]]/i", "a", "0-1"},
    Case{"/[[:^upper:]]/i", "A", "-"},
    Case{"/[[:^upper:]]/i", "1", "0-1"},
    Case{"/[^[:^upper:]]/i", "a", "0-1"},
    Case{"/[[:space:]]/", "\x0b", "0-1"},
    Case{"/[[:blank:]]/", "\x0b", "-"},
    Case{"/[[:blank:]]+/", "a \tb", "1-3"},
    Case{"/[[:punct:]]+/", "a!/~b", "1-4"},
    Case{"/[[:cntrl:]]/", "a\x7f", "1-2"},
    Case{"/[[:xdigit:]]+/", "xfF9g", "1-4"},
    Case{"/[[:print:]]+/", " a~\x7f", "0-3"},
    Case{"/[[:graph:]]+/", " a~ ", "1-3"},
    Case{"/[[:alnum:]]+/", "-a1-", "1-3"},
    Case{"/[[:lower:]]+/", "AbcD", "1-3"},
    Case{"/[[:ascii:]]+/", "\xa0" "ab", "1-3"},
    Case{"/[[:^digit:]]/", "\x83\x41", "0-2"},
    Case{"/[:digit:]+/", "1dig:", "1-5"},        // outside brackets: a class of : d i g t
    Case{"/[[:digit]]/", "d]", "0-2"},           // no :] to close it: members, then a ]
    Case{"/[[:foo:]]/", "a", "error: unknown POSIX class [:foo:]"},
    Case{"/[a-[:foo:]]/", "a", "error: unknown POSIX class [:foo:]"},
    Case{"/[[=a=]]/", "a", "error: POSIX collating elements"}));

// The byte escapes: \h \v and their complements (Latin-1's no-break space and next-line byte
// among them, as Perl has them on bytes), \N, \o{...}, \cX, \x{...} with blanks and _, and the
// octal escapes of a class.
class ByteEscapes : public testing::TestWithParam<Case> {};
TEST_P(ByteEscapes, Match) { ExpectCase(GetParam()); }
INSTANTIATE_TEST_SUITE_P(Table, ByteEscapes, testing::Values(
    Case{"/\\h+/", " \t\xa0x", "0-3"},
    Case{"/\\H/", " a", "1-2"},
    Case{"/\\v+/", "a\n\x0b\f\r\x85", "1-6"},
    Case{"/\\V+/", "\na\n", "1-2"},
    Case{"/[\\h\\v]+/", "a\t\n", "1-3"},
    Case{"/[\\H]/", " a", "1-2"},
    Case{"/\\H\\V/", "\x83\x41\x83\x42", "0-4"},
    Case{"/\\N+/", "ab\ncd", "0-2"},
    Case{"/\\N/s", "\n", "-"},
    Case{"/\\N/", "\x83\x41", "0-2"},
    Case{"/\\N{2}/", "abc", "0-2"},
    Case{"/\\N{ 2 }/", "abc", "0-2"},
    Case{"/\\N{,2}/", "abc", "0-2"},
    Case{"/\\N{U+41}/", "A", "error: named characters \\N{...}"},
    Case{"/[\\N]/", "N", "error: \\N is not supported in a class"},
    Case{"/\\o{101}\\o{ 102 }/", "AB", "0-2"},
    Case{"/\\o{1_01}/", "A", "0-1"},
    Case{"/\\o{400}/", "a", "error: above \\xFF"},
    Case{"/\\o{}/", "a", "error: empty \\o{}"},
    Case{"/\\o101/", "a", "error: \\o without braces"},
    Case{"/\\ca\\c?/", "\x01\x7f", "0-2"},
    Case{"/\\c1/", "q", "0-1"},
    Case{"/\\c\\x/", "\x1cx", "0-2"},
    Case{"m!\\c\\!!", "a", "0-1"},              // \c! : the delimiter's backslash is gone first
    Case{"/[\\ca]/", "\x01", "0-1"},
    Case{"/\\c{/", "a", "error: \\c{"},
    Case{"/\\c/", "a", "error: \\c takes"},
    Case{"/\\x{ 41 }\\x{4_2}/", "AB", "0-2"},
    Case{"/[\\1]/", "\x01", "0-1"},
    Case{"/[\\18]/", "8", "0-1"},
    Case{"/[\\123]/", "S", "0-1"},
    Case{"/[\\400]/", "a", "error: octal escapes above \\377"},
    Case{"/[\\8]/", "8", "error: unknown escape \\8 in a class"},
    Case{"/\\10/", "\b", "error: backreferences (\\10)"}));

// Named groups are numbered groups: the record has no names, and references to them stay refused.
class NamedGroups : public testing::TestWithParam<Case> {};
TEST_P(NamedGroups, Match) { ExpectCase(GetParam()); }
INSTANTIATE_TEST_SUITE_P(Table, NamedGroups, testing::Values(
    Case{"/(?<n>a)(?'m'b)(?P<o>c)/", "abc", "0-3 0-1 1-2 2-3"},
    Case{"/(?<n>a)|(?<n>b)/", "b", "0-1 ? 0-1"},
    Case{"/(?<_x1>a)/", "a", "0-1 0-1"},
    Case{"/(?<1n>a)/", "a", "error: a group name after (?< starts with a letter or _"},
    Case{"/(?<n a)/", "a", "error: unterminated group name"},
    Case{"/(?<n>a)\\k<n>/", "aa", "error: backreferences"},
    Case{"/(?<n>a)(?P=n)/", "aa", "error: backreferences (?P=name)"},
    Case{"/(?<n>a)(?P>n)/", "aa", "error: recursion (?P>name)"},
    Case{"/(?<n>a)(?&n)/", "aa", "error: recursion (?&name)"}));

// {n,m} with n > m is an atom that never matches, as in Perl, and takes no ? after it; under x,
// blanks may stand between a quantifier and its ? or +.
class QuantifierShapes : public testing::TestWithParam<Case> {};
TEST_P(QuantifierShapes, Match) { ExpectCase(GetParam()); }
INSTANTIATE_TEST_SUITE_P(Table, QuantifierShapes, testing::Values(
    Case{"/x{2,1}|a/", "a", "0-1"},
    Case{"/(a){2,1}|b/", "b", "0-1 ?"},
    Case{"/(?:x{2,1})*/", "a", "0-0"},
    Case{"/^{2,1}/", "a", "-"},
    Case{"/a{3,2}/", "a", "-"},
    Case{"/a{3,2}?/", "a", "error: nested quantifiers"},
    Case{"/a* ?/x", "aa", "0-0"},
    Case{"/a*\t?/x", "aa", "0-0"},
    Case{"/a* #c\n?/x", "aa", "0-0"},
    Case{"/a{2} ?/x", "aaa", "0-2"},
    Case{"/a* +/x", "a", "error: possessive quantifiers (* +)"},
    Case{"/a* */x", "a", "error: nested quantifiers"},
    Case{"/a?+/", "a", "error: possessive"}));

// Constructs the engine does not take, each refused by a sentence that names it.
class RefusedByName : public testing::TestWithParam<Case> {};
TEST_P(RefusedByName, Match) { ExpectCase(GetParam()); }
INSTANTIATE_TEST_SUITE_P(Table, RefusedByName, testing::Values(
    // Perl's Unicode boundaries, once read as \b and the literal text.
    Case{"/\\b{wb}/", "x{wb}", "error: Unicode boundaries \\b{...} are not supported"},
    Case{"/\\B{sb}/", "", "error: Unicode boundaries \\B{...} are not supported"},
    Case{"/\\b{ gcb }/", "x", "error: Unicode boundaries \\b{...}"},
    Case{"/\\K/", "a", "error: \\K (keep what stands before it out of the match) is not supported"},
    Case{"/\\X/", "a", "error: \\X (a Unicode extended grapheme cluster) is not supported"},
    Case{"/\\R/", "\n", "error: \\R (a line break, taken atomically) is not supported"},
    Case{"/\\C/", "a", "error: \\C (one byte of a character) is not supported"},
    Case{"/\\P{L}/", "a", "error: Unicode properties \\p and \\P are not supported"},
    Case{"/[\\y]/", "y", "error: unknown escape \\y in a class"},
    Case{"/[\\R]/", "R", "error: unknown escape \\R in a class"},
    Case{"/(?2)/", "a", "error: recursion (?2) is not supported"},
    Case{"/(?-1)/", "a", "error: recursion (?-1)"},
    Case{"/(?[a])/", "a", "error: extended classes (?[...]) are not supported"},
    Case{"/(*pla:a)/", "a", "error: verbs and alpha assertions (*...) are not supported"},
    Case{"/(?Pa)/", "a", "error: unknown group (?P...)"},
    Case{"/(?%)/", "a", "error: unknown group (?%...)"},
    Case{"/a/a", "a", "error: flag a (ASCII-restrict) is not supported"},
    Case{"/a/u", "a", "error: flag u (Unicode)"},
    Case{"/a/l", "a", "error: flag l (locale)"},
    Case{"/a/d", "a", "error: flag d (default character set)"},
    Case{"/a/n", "a", "error: flag n (no captures)"},
    Case{"/a/p", "a", "error: flag p (preserve)"},
    Case{"/(?n)a/", "a", "error: inline flag n (no captures) is not supported"},
    Case{"/(?i-a)a/", "a", "error: inline flag a (ASCII-restrict)"}));

// Where the engine and Perl 5.36 part, on purpose: an unknown escape in a class is refused
// (Perl takes the letter), a brace after an escape that takes none is a literal (Perl refuses
// it). And which Perl the captures of a repeated group follow: a group keeps what an earlier
// round set when a later round does not set it, as Perl 5.36 has it (5.38 leaves $2 unset).
class PerlDifferences : public testing::TestWithParam<Case> {};
TEST_P(PerlDifferences, Match) { ExpectCase(GetParam()); }
INSTANTIATE_TEST_SUITE_P(Table, PerlDifferences, testing::Values(
    Case{"/[\\q]/", "q", "error: unknown escape \\q in a class"},
    Case{"/\\d{wb}/", "1{wb}", "0-5"},
    Case{"/((foo)|(bar))*/", "foobar", "0-6 3-6 0-3 3-6"}));

// The function pattern through the extraction's loop: text, declarations, count.
struct LoopCase {
  const char* name;
  std::string text;
  std::string declarations;
  int count;
};

std::ostream& operator<<(std::ostream& out, const LoopCase& c) { return out << c.name; }

class FunctionPattern : public testing::TestWithParam<LoopCase> {};
TEST_P(FunctionPattern, Declarations) {
  const LoopCase& c = GetParam();
  LoopResult result = RunSearchLoop(BMatch, BRegfree, c.text);
  EXPECT_EQ(result.error, 0) << result.message;
  EXPECT_EQ(result.declarations, c.declarations);
  EXPECT_EQ(result.count, c.count);
}
INSTANTIATE_TEST_SUITE_P(Table, FunctionPattern, testing::Values(
    LoopCase{"definition", "int add(int a, int b)\r\n{\r\n    return a + b;\r\n}\r\n", "extern int add(int a, int b);\r\n", 1},
    LoopCase{"prototype", "int add(int a, int b);\r\n", "extern int add(int a, int b);\r\n", 1},
    LoopCase{"parameters_over_lines", "static char *join(const char *a,\r\n    const char *b)\r\n{\r\n    return 0;\r\n}\r\n",
             "extern static char *join(const char *a,\r\n    const char *b);\r\n", 1},
    LoopCase{"nested_parentheses", "void f(int (*cb)(int), int n)\r\n{\r\n}\r\n", "extern void f(int (*cb)(int), int n);\r\n", 1},
    LoopCase{"runs_to_last_paren_before_brace", "int f(int);\r\nint g(int);\r\nint main(void)\r\n{\r\n    return 0;\r\n}\r\n",
             "extern int f(int);\r\nint g(int);\r\nint main(void);\r\n", 1},
    LoopCase{"comment_after_header", "int f(int x) /* (note) */\r\n{\r\n}\r\n", "extern int f(int x) /* (note);\r\n", 1},
    LoopCase{"old_style", "int f(a, b)\r\nint a;\r\nint b;\r\n{\r\n}\r\n", "extern int f(a, b);\r\n", 1},
    LoopCase{"two_functions", "int f(int x)\r\n{\r\n    return x;\r\n}\r\n\r\nvoid g(void)\r\n{\r\n}\r\n",
             "extern int f(int x);\r\nextern void g(void);\r\n", 2},
    LoopCase{"static", "static int f(int x)\r\n{\r\n}\r\n", "extern static int f(int x);\r\n", 1},
    LoopCase{"extern_line", "extern int f(int);\r\n", "", 0},
    LoopCase{"typedef_line", "typedef int (*cb)(int);\r\n", "", 0},
    LoopCase{"return_line", "return f(x);\r\n", "", 0},
    LoopCase{"enum_line", "enum e f(x)\r\n", "", 0},
    LoopCase{"indented_spaces", "    int f(int x)\r\n{\r\n}\r\n", "", 0},
    LoopCase{"indented_tab", "\tint f(int x)\r\n{\r\n}\r\n", "", 0},
    LoopCase{"if_one_blank", "if (x)\r\n{\r\n}\r\n", "", 0},
    LoopCase{"if_two_blanks", "if  (x)\r\n{\r\n}\r\n", "extern if  (x);\r\n", 1},
    LoopCase{"for_two_blanks", "for  (i = 0; i < n; i++)\r\n{\r\n}\r\n", "extern for  (i = 0; i < n; i++);\r\n", 1},
    LoopCase{"star_after_type", "int* f(int x)\r\n{\r\n}\r\n", "", 0},
    LoopCase{"digit_in_type", "uint32_t f(int x)\r\n{\r\n}\r\n", "", 0},
    LoopCase{"one_letter_type", "T f(int x)\r\n{\r\n}\r\n", "", 0},
    LoopCase{"scope", "void Foo::bar(int x)\r\n{\r\n}\r\n", "", 0},
    LoopCase{"type_on_own_line", "static int\r\nf(int x)\r\n{\r\n}\r\n", "", 0},
    LoopCase{"star_before_name", "int *f(int x)\r\n{\r\n}\r\n", "extern int *f(int x);\r\n", 1},
    LoopCase{"blank_before_paren", "void f (int x)\r\n{\r\n}\r\n", "extern void f (int x);\r\n", 1},
    LoopCase{"lf_empty_line", "x = 1;\n\nint f(int x)\n{\n}\n", "extern \nint f(int x);\r\n", 1},
    LoopCase{"lf_lines", "x = 1;\nint f(int x)\n{\n}\n", "extern int f(int x);\r\n", 1},
    LoopCase{"lf_empty_line_extern", "y;\n\nextern int f(int x);\n", "extern \nextern int f(int x);\r\n", 1},
    LoopCase{"crlf_empty_line_extern", "y;\r\n\r\nextern int f(int x);\r\n", "", 0},
    LoopCase{"brace_after_paren", "int f(void){return g(x);}\r\n", "extern int f(void);\r\nextern {return g(x);\r\n", 2},
    LoopCase{"statement_in_body", "void f(void)\r\n{\r\nfoo bar(x);\r\n}\r\n", "extern void f(void);\r\nextern foo bar(x);\r\n", 2},
    LoopCase{"ends_after_paren", "int f(int x)", "extern int f(int x);\r\n", 1},
    LoopCase{"empty", "", "", 0},
    LoopCase{"no_header", "x = 1;\r\ny = 2;\r\n", "", 0},
    // ボ (0x83 0x7B) inside a comment of the parameter list: byte by byte its 0x7B would end
    // the search for ")" and the function would be lost.
    LoopCase{"cp932_comment", "void f(int a /* \x83\x7B\x83\x5E\x83\x93 */, int b)\r\n{\r\n}\r\n",
             "extern void f(int a /* \x83\x7B\x83\x5E\x83\x93 */, int b);\r\n", 1},
    LoopCase{"cp932_plus_minus", "int f(int a /* \x81\x7B \x81\x7D */)\r\n{\r\n}\r\n",
             "extern int f(int a /* \x81\x7B \x81\x7D */);\r\n", 1},
    LoopCase{"unreachable_paren", "ab cd(\r\nab cd(\r\nab cd(\r\n{)\r\n", "", 0}));

// The engine's own interface: the dump of parsed patterns.
struct DumpCase {
  const char* pattern;
  const char* dump;
};
std::ostream& operator<<(std::ostream& out, const DumpCase& c) { return out << c.pattern; }

class Dump : public testing::TestWithParam<DumpCase> {};
TEST_P(Dump, Tree) {
  matcher::Regexp parsed;
  std::string error;
  ASSERT_TRUE(matcher::Parse(GetParam().pattern, parsed, error)) << error;
  EXPECT_EQ(matcher::Dump(parsed), GetParam().dump);
}
INSTANTIATE_TEST_SUITE_P(Table, Dump, testing::Values(
    DumpCase{"/a+/", "plus{lit{a}}"},
    DumpCase{"/a|bc/", "alt{lit{a}cat{lit{b}lit{c}}}"},
    DumpCase{"/(a)(?:b)*?/", "cat{cap1{lit{a}}nstar{lit{b}}}"},
    DumpCase{"/[^a-c\\d]{2,}/i", "rep{2,}{cls{^0-9A-Ca-c}}"},
    DumpCase{"/^.$/ms", "cat{bolanyeol}"},
    DumpCase{"/\\A\\b\\B\\z\\Z/", "cat{botwbnwbeoteotnl}"},
    DumpCase{kToolPattern,
             "cat{bolcls{^\\x09\\x20#(-)enrtx}plus{cls{A-Z_a-z}}plus{cls{\\x09\\x20}}"
             "plus{cls{\\x09\\x20&*0-9<>A-Z_a-z~}}lit{(}star{cls{^\\x7B\\x7D}}lit{)}}"},
    // A class of one ASCII byte is that byte; of one other byte, or folded to two, it stays a class.
    DumpCase{"/[(][\\x81][a]/i", "cat{lit{(}cls{\\x81}cls{Aa}}"}));

// The trees of Perl's syntax past the basics: what each construct becomes.
class SyntaxDump : public testing::TestWithParam<DumpCase> {};
TEST_P(SyntaxDump, Tree) {
  matcher::Regexp parsed;
  std::string error;
  ASSERT_TRUE(matcher::Parse(GetParam().pattern, parsed, error)) << error;
  EXPECT_EQ(matcher::Dump(parsed), GetParam().dump);
}
INSTANTIATE_TEST_SUITE_P(Table, SyntaxDump, testing::Values(
    DumpCase{"/x{2,1}y/", "cat{cls{}lit{y}}"},                 // the atom that never matches
    DumpCase{"/(?<n>a)\\N\\h/s", "cat{cap1{lit{a}}dotcls{\\x09\\x20\\xA0}}"},
    DumpCase{"/[[:upper:][:digit:]_]/", "cls{0-9A-Z_}"},
    DumpCase{"/[[:^lower:]]/i", "cls{\\x00-@[-`\\x7B-\\xFF\\x01\\x00-\\xFF\\xFF}"},  // no letter, every two-byte unit
    DumpCase{"/a(?#c)*\\Q.*\\E/", "cat{star{lit{a}}lit{.}lit{*}}"},
    DumpCase{"/[ a - c ]/xx", "cls{a-c}"}));

// Equal classes share one entry of the parsed pattern, however many classes it holds, and
// classes that differ in a byte, in being negated or in a two-byte range never share one.
TEST(ClassEntries, EqualClassesShareOneAndOthersNever) {
  std::vector<std::string> distinct = {"[ab]", "[^a]", "[a\x81\x40]", "[a\x81\x40-\x81\x41]", "[^a\x81\x40]"};
  for (int b = 1; b < 256; ++b) {
    if (b == '_') continue;  // [_] alone is a literal, no class
    char text[16];
    std::snprintf(text, sizeof text, "[\\x%02X_]", b);
    distinct.push_back(text);
  }
  std::string pattern = "/";
  for (int round = 0; round < 3; ++round)
    for (const std::string& cls : distinct) pattern += cls;
  pattern += "/";
  matcher::Regexp parsed;
  std::string error;
  ASSERT_TRUE(matcher::Parse(pattern.c_str(), parsed, error)) << error;
  ASSERT_EQ(parsed.classes.size(), distinct.size());
  ASSERT_EQ(parsed.root->children.size(), 3 * distinct.size());
  for (size_t k = 0; k < parsed.root->children.size(); ++k)
    EXPECT_EQ(parsed.root->children[k]->classIndex, int(k % distinct.size())) << distinct[k % distinct.size()];
}

// A class and its negation hold the same bytes and never share an entry, wherever the parser's
// hash puts them. Each pair stands alone in a pattern, whose table has but a few slots: of two
// thousand pairs, many a negation is looked up in its class's own slot, whatever the hash.
TEST(ClassEntries, AClassAndItsNegationNeverShareOne) {
  for (int a = 1; a <= 250; ++a) {
    for (int b = a + 1; b <= a + 8; ++b) {
      char pattern[48];
      std::snprintf(pattern, sizeof pattern, "/[\\x%02X\\x%02X][^\\x%02X\\x%02X]/", a, b, a, b);
      matcher::Regexp parsed;
      std::string error;
      ASSERT_TRUE(matcher::Parse(pattern, parsed, error)) << error;
      ASSERT_EQ(parsed.classes.size(), 2u) << pattern;
    }
  }
}

// The record: reused for the same pattern text, recompiled for another, freed by BRegfree.
TEST(Record, IsReusedAndRecompiled) {
  char text[] = "xx(ab)";
  char* end = text + std::strlen(text);
  char message[BREGEXP_MESSAGE_SIZE];
  char first[] = "/(a)(b)/";
  BREGEXP* record = nullptr;
  ASSERT_EQ(BMatch(first, text, end, &record, message), 1);
  ASSERT_NE(record, nullptr);
  BREGEXP* kept = record;
  EXPECT_EQ(record->nparens, 2);
  EXPECT_EQ(record->startp[2] - text, 4);

  char same[] = "/(a)(b)/";  // another buffer with the same text
  ASSERT_EQ(BMatch(same, text + 4, end, &record, message), 0);
  EXPECT_EQ(record, kept);

  char other[] = "/x(x)/";
  ASSERT_EQ(BMatch(other, text, end, &record, message), 1);
  EXPECT_EQ(record, kept) << "the record stays; its program changes";
  EXPECT_EQ(record->nparens, 1);
  EXPECT_EQ(record->startp[0], text);
  EXPECT_EQ(record->endp[1], text + 2);

  char bad[] = "/(/";
  EXPECT_LT(BMatch(bad, text, end, &record, message), 0);
  EXPECT_STRNE(message, "");
  ASSERT_EQ(BMatch(first, text, end, &record, message), 1) << "the record recovers after a bad pattern";
  EXPECT_EQ(record->startp[1] - text, 3);
  BRegfree(record);
  BRegfree(nullptr);
}

TEST(Record, PublishedLayout) {
  EXPECT_EQ(offsetof(BREGEXP, startp), 8 * sizeof(void*));
  EXPECT_EQ(offsetof(BREGEXP, endp), 9 * sizeof(void*));
  EXPECT_EQ(offsetof(BREGEXP, nparens), 10 * sizeof(void*));
  char pattern[] = "/b/";
  char text[] = "abc";
  char message[BREGEXP_MESSAGE_SIZE];
  BREGEXP* record = nullptr;
  ASSERT_EQ(BMatch(pattern, text, text + 3, &record, message), 1);
  EXPECT_EQ(record->outp, nullptr);
  EXPECT_EQ(record->outendp, nullptr);
  EXPECT_EQ(record->splitctr, 0);
  EXPECT_EQ(record->splitp, nullptr);
  EXPECT_EQ(record->rsv1, 0);
  EXPECT_EQ(record->parap, nullptr);
  EXPECT_EQ(record->paraendp, nullptr);
  EXPECT_EQ(record->transtblp, nullptr);
  BRegfree(record);
}

// The subject is exactly [target, targetEnd): nothing before or after it is looked at.
TEST(Subject, IsBoundedByItsEnds) {
  char text[] = "a\nbc\nd";
  char message[BREGEXP_MESSAGE_SIZE];
  struct Row { const char* pattern; int from, to; int result; };
  for (Row row : {Row{"/^c/m", 3, 5, 1}, Row{"/\\bc/", 3, 5, 1}, Row{"/c$/", 2, 4, 1}, Row{"/c\\n/", 2, 4, 0},
                  Row{"/b/", 2, 2, 0}}) {
    std::vector<char> pattern(row.pattern, row.pattern + std::strlen(row.pattern) + 1);
    BREGEXP* record = nullptr;
    EXPECT_EQ(BMatch(pattern.data(), text + row.from, text + row.to, &record, message), row.result) << row.pattern;
    BRegfree(record);
  }
}

TEST(BadArguments, GiveErrorsWithMessages) {
  char pattern[] = "/a/";
  char text[] = "a";
  char message[BREGEXP_MESSAGE_SIZE];
  BREGEXP* record = nullptr;
  EXPECT_LT(BMatch(nullptr, text, text + 1, &record, message), 0);
  EXPECT_STRNE(message, "");
  EXPECT_LT(BMatch(pattern, nullptr, text + 1, &record, message), 0);
  EXPECT_LT(BMatch(pattern, text, nullptr, &record, message), 0);
  EXPECT_LT(BMatch(pattern, text + 1, text, &record, message), 0);
  EXPECT_STREQ(message, "the subject ends before it starts");
  EXPECT_LT(BMatch(pattern, text, text + 1, nullptr, message), 0);
  EXPECT_EQ(BMatch(pattern, text, text + 1, &record, nullptr), 1) << "a null message buffer is not written";
  EXPECT_EQ(record->endp[0], text + 1);
  BRegfree(record);
}

// Long patterns, short messages: each whole. A message longer than the buffer (one that shows
// a long quantifier as written) is cut to the buffer's size, its NUL included.
TEST(BadInput, LongMessagesAreCut) {
  std::string pattern = "/(?" + std::string(200, 'i') + "q)/";
  EXPECT_EQ(Describe(pattern.c_str(), "a"), "error: inline flag q is not supported (only i m s x)");
  std::string unknown = "/a/" + std::string(300, 'q');
  EXPECT_EQ(Describe(unknown.c_str(), "a"), "error: unknown flag q (only i m s x)");
  std::string count = std::string(100, '0') + "1";
  std::string message = "possessive quantifiers ({" + count + "}+) are not supported";
  EXPECT_EQ(Describe(("/a{" + count + "}+/").c_str(), "a"),
            "error: " + message.substr(0, BREGEXP_MESSAGE_SIZE - 1));
}

TEST(BadInput, DeepNestingIsRefused) {
  std::string deep = "/" + std::string(100000, '(') + "a" + std::string(100000, ')') + "/";
  EXPECT_NE(Describe(deep.c_str(), "a").find("nested too deeply"), std::string::npos);
  std::string fine = "/" + std::string(100, '(') + "a" + std::string(100, ')') + "/";
  EXPECT_EQ(Describe(fine.c_str(), "a").substr(0, 3), "0-1");
  std::string nonCapturing;
  for (int i = 0; i < 100000; ++i) nonCapturing += "(?:";
  nonCapturing = "/" + nonCapturing + "a" + std::string(100000, ')') + "/";
  EXPECT_NE(Describe(nonCapturing.c_str(), "a").find("nested too deeply"), std::string::npos);
}

TEST(BadInput, HugePatternsAndSubjects) {
  std::string tooLong = "/" + std::string(2 << 20, 'a') + "/";
  EXPECT_NE(Describe(tooLong.c_str(), "a").find("longer than"), std::string::npos);
  std::string longPattern = "/" + std::string(500000, 'a') + "b/";
  std::string subject = "x" + std::string(500000, 'a') + "b";
  EXPECT_EQ(Describe(longPattern.c_str(), subject), "1-500002");
  std::string alternatives = "/x";
  for (int i = 0; i < 20000; ++i) alternatives += "|a" + std::to_string(i) + "z";
  alternatives += "/";
  EXPECT_EQ(Describe(alternatives.c_str(), "qa19999z"), "1-8");

  std::string big(16 << 20, 'a');
  EXPECT_EQ(Describe("/b/", big), "-");
  EXPECT_EQ(Describe("/a*$/", big), "0-" + std::to_string(big.size()));
  big += '\n';
  EXPECT_EQ(Describe("/^a+\\n/m", big), "0-" + std::to_string(big.size()));
}

std::string Repeated(const std::string& piece, size_t count) {
  std::string out;
  out.reserve(piece.size() * count);
  for (size_t i = 0; i < count; ++i) out += piece;
  return out;
}

// A search that needs more than its budget ends with an error, never with a wrong answer.
TEST(Budget, ExhaustedSearchesReportTooComplex) {
  // Where paths join, a search keeps where it has been only while the loops around have fewer
  // states than matcher::kMaxVisitRows: three nested counts of three hundred, 27 million states,
  // leave the innermost join to try every way, 2^40 of them here. Two of two thousand are marked.
  EXPECT_EQ(Describe("/(?:(?:(?:a|a){0,300}){0,300}){0,300}b/", std::string(40, 'a') + "cb"),
            "error: pattern too complex");
  EXPECT_EQ(Describe("/(?:(?:a|a){0,2000}){0,2000}b/", std::string(40, 'a') + "cb"), "41-42");

  // The steps alone, with nothing added for the marks a search makes.
  struct Row { std::string pattern; std::string subject; uint64_t steps; size_t entries; };
  const size_t kEntries = size_t(4) << 20;
  const std::string kLeadRun = std::string(size_t(1) << 20, '\x81') + "A";
  for (const Row& row : {Row{"/(?:a|aa)*c/", std::string(40000, 'a') + "c", 100000, kEntries},
                         Row{"/(?:(a)|b)*c/", std::string(10000, 'a') + "c", 0, 1000},
                         // Searches that never backtrack, on a long subject, each ended by the
                         // one charge it needs: a walk back through a run of lead bytes to tell
                         // which unit ends before "A" ...
                         Row{"/A\\b/", kLeadRun, 1000, kEntries},
                         // ... a repeat's minimum that its units run out before ...
                         Row{"/^(?:a{50000}|a)/", std::string(40000, 'a'), 1000, kEntries},
                         // ... and the minimum a lazy repeat takes at once.
                         Row{"/^a{50000,}?/", std::string(60000, 'a'), 1000, kEntries}}) {
    matcher::Regexp parsed;
    std::string error;
    ASSERT_TRUE(matcher::Parse(row.pattern.c_str(), parsed, error)) << error;
    matcher::Program program;
    matcher::Compile(parsed, program);
    matcher::Scratch scratch;
    std::vector<ptrdiff_t> spans;
    const char* begin = row.subject.data();
    const char* end = begin + row.subject.size();
    matcher::Budget small;
    small.steps = row.steps;
    small.stackEntries = row.entries;
    small.stepsPerMark = 0;
    EXPECT_EQ(matcher::Search(program, begin, end, spans, scratch, small), matcher::SearchResult::kTooComplex)
        << row.pattern.substr(0, 40);
  }
  // The same search that ran out of entries above fits the default budget, with Perl's spans.
  EXPECT_EQ(Describe("/(?:(a)|b)*c/", std::string(10000, 'a') + "c"), "0-10001 9999-10000");
}

// Where the marks bound a search's work, each new mark adds to its budget: a search given a
// tenth of the steps it takes is answered with them, and refused with nothing added for them.
TEST(Budget, GrowsWithTheMarksOfASearchTheyBound) {
  matcher::Regexp parsed;
  std::string error;
  ASSERT_TRUE(matcher::Parse("/(?:a|a){0,8}b/", parsed, error)) << error;
  matcher::Program program;
  matcher::Compile(parsed, program);
  const std::string subject = std::string(10000, 'a') + "cb";
  for (uint64_t perMark : {matcher::kStepsPerMark, uint64_t(0)}) {
    matcher::Scratch scratch;
    std::vector<ptrdiff_t> spans;
    matcher::Budget budget;
    budget.steps = 100000;
    budget.stepsPerMark = perMark;
    EXPECT_EQ(matcher::Search(program, subject.data(), subject.data() + subject.size(), spans, scratch, budget),
              perMark ? matcher::SearchResult::kMatch : matcher::SearchResult::kTooComplex)
        << perMark << " steps a mark";
  }
}

// Searches on long subjects whose work once grew faster than the subject, or past the budget.
// Each must end, with the right answer, well inside the test's time.
struct LongCase {
  const char* name;
  std::string pattern;
  std::string subject;
  std::string expected;
};

void PrintTo(const LongCase& c, std::ostream* out) { *out << c.name; }

constexpr size_t kMiB = size_t(1) << 20;
const std::string kLeads(kMiB, '\x81');
const std::string kManyGroups = "/xxxxq" + Repeated("()", 100000) + "/";
const std::string kShortStretches = Repeated(std::string(65000, 'a') + "b", 16);

// 5000 two-byte characters with trail bytes of one parity (0 or 1), \x82\xA0 not among them:
// as a class, 5000 ranges of one unit each, none next to another.
std::string ManyPairs(int parity) {
  std::string out;
  unsigned lead = 0x82, trail = 0xA2 + parity;
  for (int made = 0; made < 5000; ++made) {
    out += char(lead), out += char(trail);
    do {
      if ((trail += 2) > 0xFC) trail = 0x40 + parity, lead = lead == 0x9F ? 0xE0 : lead + 1;
    } while (trail == 0x7F);
  }
  return out;
}

// The whole match at start, and a hundred thousand empty groups at its end.
std::string ManyGroupsAt(size_t start) {
  std::string end = std::to_string(start + 5);
  return std::to_string(start) + "-" + end + Repeated(" " + end + "-" + end, 100000);
}

class LongSubjects : public testing::TestWithParam<LongCase> {};
TEST_P(LongSubjects, EndInTimeWithTheRightAnswer) {
  const LongCase& c = GetParam();
  std::string got = Describe(c.pattern.c_str(), c.subject);
  EXPECT_TRUE(got == c.expected) << "got " << got.substr(0, 100) << (got.size() > 100 ? "..." : "") << ", expected "
                                 << c.expected.substr(0, 100);
}
INSTANTIATE_TEST_SUITE_P(Table, LongSubjects, testing::Values(
    // Which unit ends before a position in a long run of lead bytes, at every start or as a
    // repeat gives the run back.
    LongCase{"WordBoundaryInLeadRun", "/\\b/", kLeads, "-"},
    LongCase{"NotWordBoundaryThenWordBoundaryInLeadRun", "/\\B\\b/", kLeads, "-"},
    LongCase{"WordBoundaryInEqualsLineOneByteShort", "/\\b/", kLeads.substr(1) + "\r\n", "-"},
    LongCase{"WordAfterEvenLeadRun", "/\\b\\w+/", kLeads + "Ab", "1048576-1048578"},
    // The last lead byte and A are one unit: the word is b alone.
    LongCase{"WordAfterOddLeadRun", "/\\b\\w+/", kLeads.substr(1) + "Ab", "1048576-1048577"},
    LongCase{"RepeatGivesBackLeadRun", "/.*\\b/", kLeads, "-"},
    LongCase{"RepeatGivesBackToWordAfterLeadRun", "/.*\\b/", kLeads + "A", "0-1048577"},
    LongCase{"RepeatGivesBackToPairAfterLeadRun", "/.*\\b/", kLeads.substr(1) + "A", "-"},
    // A hundred thousand groups, and a start tried every five bytes.
    LongCase{"ManyGroupsManyStarts", kManyGroups, Repeated("xxxxz", kMiB / 5), "-"},
    LongCase{"ManyGroupsMatchAfterManyStarts", kManyGroups, Repeated("xxxxz", kMiB / 5) + "xxxxq",
             ManyGroupsAt(kMiB / 5 * 5)},
    // A repeat's minimum, longer than the stretch of its units at every start.
    LongCase{"MinimumRunsOutAtEveryStart", "/a{65534}/", kShortStretches, "-"},
    LongCase{"LazyMinimumRunsOutAtEveryStart", "/a{65534}?/", kShortStretches, "-"},
    LongCase{"MinimumFoundAfterShortStretches", "/a{65534}/", kShortStretches + std::string(65534, 'a'),
             "1040016-1105550"},
    // Two ways through every round of a repeat, 2^100000 in all: the subject lacks the "b" that
    // every match holds, or holds it only after the run, and the search walks each (round,
    // position) once. A single unit repeated with several choices is such a join too.
    LongCase{"AmbiguousRepeatWithoutTheRequiredUnit", "/(?:a|a)*b/", std::string(100000, 'a'), "-"},
    LongCase{"AmbiguousRepeatThenTheRequiredUnit", "/(?:a|a)*b/", std::string(100000, 'a') + "cb", "100001-100002"},
    LongCase{"AmbiguousCapturingRepeatThenTheRequiredUnit", "/(a|a)*b/", std::string(100000, 'a') + "cb",
             "100001-100002 ?"},
    LongCase{"NestedRepeatsThenTheRequiredUnit", "/(?:a*)*b/", std::string(100000, 'a') + "cb", "100001-100002"},
    LongCase{"OptionalUnitsThenTheirMinimum", "/" + Repeated("a?", 30) + "a{30}/", std::string(30, 'a'), "0-30"},
    // Thousands of two-byte ranges in a class, for every unit tried.
    LongCase{"ClassesOfManyPairRanges", "/[" + ManyPairs(0) + "]|[" + ManyPairs(1) + "]/",
             Repeated("\x82\xA0", kMiB / 2) + ManyPairs(1).substr(5000, 2), "1048576-1048578"}),
    [](const testing::TestParamInfo<LongCase>& info) { return std::string(info.param.name); });

// Searches that the marks bound, answered however far past the budget of a search without them
// (marked_searches.h).
class MarkedSearches : public testing::TestWithParam<MarkedSearch> {};
TEST_P(MarkedSearches, AnsweredAsPerlAnswers) {
  const MarkedSearch& c = GetParam();
  EXPECT_EQ(Describe(c.pattern.c_str(), c.subject), c.expected);
}
INSTANTIATE_TEST_SUITE_P(Table, MarkedSearches, testing::ValuesIn(MarkedSearchCases()),
                         [](const testing::TestParamInfo<MarkedSearch>& info) { return std::string(info.param.name); });

// A record's tables of marks and memos serve all its searches, and what one search learnt is
// never taken for another's: neither by the next search nor by the one that takes its
// generation again, after the 65,535 that use up the tables' generations. The far subject's
// marks and memos lie where the near one's never come.
TEST(MarkedSearches, NoSearchTakesWhatAnotherLearnt) {
  char pattern[] = "/(?:x[^z]*y|w){1,3}z/";
  BREGEXP* record = nullptr;
  auto search = [&](std::string subject) {
    char message[BREGEXP_MESSAGE_SIZE];
    char* text = subject.data();
    int found = BMatch(pattern, text, text + subject.size(), &record, message);
    return found > 0 ? std::to_string(record->startp[0] - text) + "-" + std::to_string(record->endp[0] - text)
                     : std::to_string(found) + " " + message;
  };
  const std::string far = std::string(64, 'q') + "xaayxayz";
  EXPECT_EQ(search(far), "64-72");
  for (int i = 0; i < 65534; ++i) ASSERT_EQ(search("xyz"), "0-3") << "search " << i + 2;
  EXPECT_EQ(search(far), "64-72");
  BRegfree(record);
}

// Where no ")" is reachable, a search that tried the rest of the text again from every line
// start would run out of its step budget on this text and report "pattern too complex".
TEST(Budget, FunctionPatternFitsOnAdversarialText) {
  std::string text;
  while (text.size() < (4u << 20)) text += "ab cd(\n";
  text += "{)";
  LoopResult result = RunSearchLoop(BMatch, BRegfree, text);
  EXPECT_EQ(result.error, 0) << result.message;
  EXPECT_EQ(result.count, 0);
}

}  // namespace
