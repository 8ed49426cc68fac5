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
//
// Built a second time with QUELVANE_FUZZ_LONG_SUBJECTS, the same checks run on long subjects
// that a short input describes: work the matcher's budget does not count shows only as time,
// and only once the subject is long (a walk back over a run of lead bytes at every start, a
// pass over every group at every start), while the fuzzer mutates short inputs far faster.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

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

// The subject that the bytes after the pattern's NUL stand for.
std::string SubjectOf(const uint8_t* bytes, size_t length) {
#if defined(QUELVANE_FUZZ_LONG_SUBJECTS)
  // The bytes up to a NUL (all of them when there is none) repeated to fill 256 KiB, then the
  // bytes after that NUL once: "\x81" alone is a long run of lead bytes, "\x81" NUL "Ab" one
  // that ends in a word, "xxxxz" a text where a long pattern is tried at many starts.
  constexpr size_t kLength = size_t(256) << 10;
  const uint8_t* nul = static_cast<const uint8_t*>(std::memchr(bytes, 0, length));
  size_t headLength = nul ? static_cast<size_t>(nul - bytes) : length;
  std::string subject;
  if (headLength) {
    subject.reserve(kLength + length);
    while (subject.size() < kLength) subject.append(reinterpret_cast<const char*>(bytes), headLength);
    subject.resize(kLength);
  }
  if (nul) subject.append(reinterpret_cast<const char*>(nul + 1), length - headLength - 1);
  return subject;
#else
  return std::string(reinterpret_cast<const char*>(bytes), length);
#endif
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const uint8_t* nul = static_cast<const uint8_t*>(std::memchr(data, 0, size));
  size_t patternLength = nul ? static_cast<size_t>(nul - data) : size;
  std::string described = nul ? SubjectOf(nul + 1, size - patternLength - 1) : std::string();
  size_t subjectLength = described.size();

  std::unique_ptr<char[]> pattern(new char[patternLength + 1]);
  std::memcpy(pattern.get(), data, patternLength);
  pattern[patternLength] = '\0';
  // The subject in a block of its own exact size: the search must not read past its end.
  std::unique_ptr<char[]> subject(new char[subjectLength]);
  if (subjectLength) std::memcpy(subject.get(), described.data(), subjectLength);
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
