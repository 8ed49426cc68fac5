// libFuzzer target for the matcher's parser and search, through BMatch as every caller sees it.
//
// The input is a pattern and a subject: the bytes before the first NUL are the pattern text
// (a NUL-terminated C string, as callers pass it), the bytes after it the subject, which may
// hold NULs of its own. An input without a NUL is a pattern searched in an empty subject.
// Each input runs the way the tool runs: one record, a first search over the whole subject, a
// second with the same record (the cached program) from where the first match ended, which
// must agree with a freshly compiled record on the same subject, then a
// different pattern on that record (a recompile), and BRegfree. Whatever BMatch returns must
// be coherent: spans inside the subject, the message NUL-terminated within its 80 bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "bregexp.h"
#include "function_pattern.h"

namespace {

// A fault the sanitizers cannot see on their own: stop here, so libFuzzer keeps the input.
void Check(bool condition) {
  if (!condition) std::abort();
}

// One search; returns BMatch's result after checking the record or the message it left.
int Search(char* pattern, char* target, char* targetEnd, BREGEXP** record) {
  // Exactly the message's size on the heap, so that a byte written past it is caught.
  std::unique_ptr<char[]> message(new char[BREGEXP_MESSAGE_SIZE]);
  std::memset(message.get(), 'X', BREGEXP_MESSAGE_SIZE);
  int result = BMatch(pattern, target, targetEnd, record, message.get());
  if (result < 0) {
    Check(std::memchr(message.get(), '\0', BREGEXP_MESSAGE_SIZE) != nullptr);
    return result;
  }
  if (result == 0) return 0;
  const BREGEXP* r = *record;
  Check(r != nullptr && r->startp != nullptr && r->endp != nullptr && r->nparens >= 0);
  Check(r->startp[0] != nullptr && r->endp[0] != nullptr);
  for (int i = 0; i <= r->nparens; ++i) {
    const char* start = r->startp[i];
    const char* end = r->endp[i];
    Check((start == nullptr) == (end == nullptr));
    if (start) Check(target <= start && start <= end && end <= targetEnd);
  }
  return result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const uint8_t* nul = static_cast<const uint8_t*>(std::memchr(data, 0, size));
  size_t patternLength = nul ? static_cast<size_t>(nul - data) : size;
  size_t subjectLength = nul ? size - patternLength - 1 : 0;

  std::unique_ptr<char[]> pattern(new char[patternLength + 1]);
  std::memcpy(pattern.get(), data, patternLength);
  pattern[patternLength] = '\0';
  // The subject in a block of its own exact size: the search must not read past its end.
  std::unique_ptr<char[]> subject(new char[subjectLength]);
  if (subjectLength) std::memcpy(subject.get(), nul + 1, subjectLength);
  char* target = subject.get();
  char* targetEnd = target + subjectLength;

  BREGEXP* record = nullptr;
  int first = Search(pattern.get(), target, targetEnd, &record);
  if (first > 0) {
    // The tool's next search: a new subject from the end of the match, the same record. The
    // cached program must answer exactly as a freshly compiled one does.
    char* next = record->endp[0];
    int cached = Search(pattern.get(), next, targetEnd, &record);
    BREGEXP* fresh = nullptr;
    int compiled = Search(pattern.get(), next, targetEnd, &fresh);
    Check(cached == compiled);
    if (cached > 0) {
      Check(record->nparens == fresh->nparens);
      for (int i = 0; i <= record->nparens; ++i) {
        Check(record->startp[i] == fresh->startp[i] && record->endp[i] == fresh->endp[i]);
      }
    }
    BRegfree(fresh);
  }
  // The same record with another pattern text must be recompiled, not reused.
  char other[sizeof FunctionPattern];
  std::memcpy(other, FunctionPattern, sizeof other);
  Search(other, target, targetEnd, &record);
  BRegfree(record);
  return 0;
}
