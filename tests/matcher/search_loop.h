// The tool's function pattern and its search loop, as the extraction runs them: each search
// starts right after the previous match and runs to the end of the text, which has one space
// appended, and every match becomes "extern " + match + ";\r\n". Shared by the native tests
// (which call the engine directly) and the test of the built Bregexp.dll.
#ifndef QUELVANE_TESTS_MATCHER_SEARCH_LOOP_H
#define QUELVANE_TESTS_MATCHER_SEARCH_LOOP_H

#include <string>
#include <vector>

#include "bregexp.h"

// 65 bytes; each \t is one TAB byte.
constexpr char kToolPattern[] = "/^[^ \t(extern)#][_a-zA-Z]+[ \t]+[ \t_*~&a-zA-Z0-9<>]+[(][^{}]*[)]/m";
static_assert(sizeof kToolPattern == 66, "the function pattern is 65 bytes and its NUL");

struct LoopResult {
  std::string declarations;
  int count = 0;
  int error = 0;        // the first negative result of BMatch, if any
  std::string message;  // its message
};

inline LoopResult RunSearchLoop(BMatchFunction match, BRegfreeFunction regfree, const std::string& text,
                                const char* patternText = kToolPattern) {
  std::vector<char> pattern(patternText, patternText + std::string(patternText).size() + 1);
  std::vector<char> work(text.begin(), text.end());
  work.push_back(' ');
  size_t length = work.size();
  work.push_back('\0');
  char* begin = work.data();
  char* end = begin + length;
  BREGEXP* record = nullptr;
  char message[BREGEXP_MESSAGE_SIZE];
  LoopResult result;
  for (char* at = begin;;) {
    int found = match(pattern.data(), at, end, &record, message);
    if (found < 0) {
      result.error = found;
      result.message = message;
      break;
    }
    if (found == 0) break;
    result.declarations += "extern " + std::string(record->startp[0], record->endp[0]) + ";\r\n";
    ++result.count;
    at = record->endp[0];
  }
  regfree(record);
  return result;
}

#endif
