// Searches whose work the marks where paths join bound, on subjects where a backtracker that
// tried every way would never end and where a budget that did not follow the marks would refuse
// them: each must be answered, with Perl's answer. Shared by the native tables (matcher_test.cpp,
// at every scan level) and the test of the built Bregexp.dll under Wine.
//
// Perl gives these answers at once where it can; on the class repeats and the long runs of "a"
// its own backtracking takes longer than anyone waits (a minute at 30 "a" already), and the
// answers stand by reading: no match holds three of [bc] in a row where the subject has one b,
// and the only b that a match of (?:a|a)*b can end at follows a "c".
#ifndef QUELVANE_TESTS_MATCHER_MARKED_SEARCHES_H
#define QUELVANE_TESTS_MATCHER_MARKED_SEARCHES_H

#include <ostream>
#include <string>
#include <vector>

#include "bregexp.h"

struct MarkedSearch {
  const char* name;
  std::string pattern;
  std::string subject;
  std::string expected;  // the spans in the tables' notation: "0-3 1-2 ?", "-" for no match
};

inline void PrintTo(const MarkedSearch& c, std::ostream* out) { *out << c.name; }

inline std::vector<MarkedSearch> MarkedSearchCases() {
  const std::string fourJoins = "(?:x|y){0,1000}(?:x|y){0,1000}(?:x|y){0,1000}(?:x|y){0,1000}";
  return {
      // Nine counts at each of a million positions.
      {"CountedAlternationOnAMebibyte", "/(?:a|a){0,8}b/", std::string(1 << 20, 'a') + "cb", "1048577-1048578"},
      // Counts nested in counts, lazy ones, and bodies that can match nothing, which double the
      // states of their loops.
      {"LazyCountsInCountsWithAnEmptyBranch", "/((?:(?:b|b){0,10}){0,40}?a|\\z){0,6}a/", "bbbbbbbbbbbba", "12-13 ?"},
      {"LazyCountInCountsWhoseBodyCanBeEmpty", "/b*?((?:a|a){0,150}?b|b?){0,6}a?\?/", std::string(31, 'a'),
       "0-0 0-0"},
      // A repeat of one unit in a loop of more than sixty-four counts keeps a memo for each.
      {"ClassRepeatInSixtyThreeCounts", "/(?:[ab]*a){1,63}[bc]{3}/", std::string(1600, 'a') + "b", "-"},
      {"ClassRepeatInSixtyFourCounts", "/(?:[ab]*a){1,64}[bc]{3}/", std::string(1600, 'a') + "b", "-"},
      {"ClassRepeatInSixtyFourCountsShorter", "/(?:[ab]*a){1,64}[bc]{3}/", std::string(800, 'a') + "b", "-"},
      // An iteration costs the backtracking stack one entry for the loop, however long the run.
      {"AlternationStarOnAMillion", "/(?:a|a)*b/", std::string(1000000, 'a') + "cb", "1000001-1000002"},
      {"AlternationStarOnAMebibyte", "/(?:a|a)*b/", std::string(1 << 20, 'a') + "cb", "1048577-1048578"},
      // Four joins of a thousand and one states each, reached at every position of a quarter million.
      {"FourCountedJoinsAtEveryPosition", "/" + fourJoins + "[eq]e/", std::string(1 << 18, 'q') + "e",
       "262143-262145"},
  };
}

// One search through the library's entry points, described in the tables' notation, or
// "error: " and the message.
inline std::string DescribeSearch(BMatchFunction match, BRegfreeFunction regfree, const std::string& patternText,
                                  const std::string& subject) {
  std::vector<char> pattern(patternText.begin(), patternText.end());
  pattern.push_back('\0');
  std::vector<char> text(subject.begin(), subject.end());
  char* begin = text.data();
  char message[BREGEXP_MESSAGE_SIZE] = {};
  BREGEXP* record = nullptr;
  int found = match(pattern.data(), begin, begin + text.size(), &record, message);
  std::string out;
  if (found < 0) out = "error: " + std::string(message);
  if (found == 0) out = "-";
  for (int i = 0; found > 0 && i <= record->nparens; ++i) {
    if (!out.empty()) out += ' ';
    out += record->startp[i] ? std::to_string(record->startp[i] - begin) + "-" + std::to_string(record->endp[i] - begin)
                             : "?";
  }
  regfree(record);
  return out;
}

#endif
