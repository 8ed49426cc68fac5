// One compile of a pattern as a caller pays it who compiles a pattern for every search: BMatch
// with a new record on a short subject, then BRegfree. Shared by the native benchmark and the
// Windows loop program, so that both time the same calls.
#pragma once

#include <cstring>

#include "bregexp.h"

namespace bench {

// The short subject: one header, with the space the tool appends to its text.
constexpr char kCompileSubject[] = "void f(int a)\r\n{\r\n}\r\n ";

// True when the subject matched, as it does for the tool's pattern.
inline bool CompileOnce(BMatchFunction match, BRegfreeFunction regfree, const char* pattern) {
  char copy[256];  // BMatch takes a writable pattern, as the tool hands it its own copy
  char subject[sizeof kCompileSubject];
  size_t length = std::strlen(pattern);
  if (length >= sizeof copy) return false;
  std::memcpy(copy, pattern, length + 1);
  std::memcpy(subject, kCompileSubject, sizeof subject);
  char message[BREGEXP_MESSAGE_SIZE];
  BREGEXP* record = nullptr;
  int result = match(copy, subject, subject + sizeof subject - 1, &record, message);
  regfree(record);
  return result == 1;
}

}  // namespace bench
