// The C interface, BMatch and BRegfree: a thin layer over the engine that owns the record.
//
// The record is the published BREGEXP followed by what this library keeps for it: the pattern
// text it was compiled from, the program, the search scratch and the span arrays that startp and
// endp point into. No exception crosses this boundary: a failed allocation becomes an error
// result (memory_guard.h), and the record is then left as it was before its first search, to be
// compiled again by the next.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "bregexp.h"
#include "memory_guard.h"
#include "pattern_text.h"
#include "program.h"
#include "regexp.h"
#include "search.h"

namespace {

struct Compiled {
  matcher::PatternText pattern;  // the text the program was compiled from
  matcher::Program program;
  matcher::Scratch scratch;
  std::vector<ptrdiff_t> spans;
  // startp's entries, then endp's, in one block: inside this object for a pattern of up to
  // three groups, so that they cost no allocation.
  char** bounds = nullptr;
  size_t entries = 0;
  char* fewBounds[8];
  std::vector<char*> moreBounds;
};

// Within the sizes that glibc's allocator hands out from its per-thread cache (up to 1,032
// bytes), where a compile's first allocation takes a few dozen instructions rather than a few
// hundred.
static_assert(sizeof(Compiled) <= 1024, "a record's data within the allocator's quick sizes");

// The published members first, so that a BREGEXP* and a Record* are the same address.
struct Record {
  BREGEXP published;
  Compiled* compiled;
  matcher::BlockList blocks;  // where the library tracks its memory: all that compiled holds
};

int Fail(char* message, const char* text) {
  if (message) {
    size_t length = std::strlen(text);
    if (length > BREGEXP_MESSAGE_SIZE - 1) length = BREGEXP_MESSAGE_SIZE - 1;
    std::memcpy(message, text, length);
    message[length] = '\0';
  }
  return -1;
}

// Back to the state of a record before its first search.
void Forget(Record& record) {
  matcher::Discard(record.blocks, record.compiled);
  record.published.startp = record.published.endp = nullptr;
  record.published.nparens = 0;
}

// Makes record hold the program of pattern, compiling it anew.
bool FillRecord(const char* pattern, Record& record, std::string& error) {
  delete record.compiled;
  record.compiled = nullptr;
  record.published.startp = record.published.endp = nullptr;
  record.published.nparens = 0;
  matcher::Regexp parsed;
  if (!matcher::Parse(pattern, parsed, error)) return false;
  Compiled* compiled = new Compiled;
  record.compiled = compiled;
  matcher::Compile(parsed, compiled->program);
  size_t entries = size_t(compiled->program.captures) + 1;
  if (2 * entries <= sizeof compiled->fewBounds / sizeof compiled->fewBounds[0]) {
    compiled->bounds = compiled->fewBounds;
  } else {
    compiled->moreBounds.resize(2 * entries);
    compiled->bounds = compiled->moreBounds.data();
  }
  std::fill_n(compiled->bounds, 2 * entries, nullptr);
  compiled->entries = entries;
  // Named last: if memory ran out above, the half-built program is never taken for this
  // pattern's and the next search compiles it again.
  compiled->pattern.Assign(pattern);
  record.published.startp = compiled->bounds;
  record.published.endp = compiled->bounds + entries;
  record.published.nparens = compiled->program.captures;
  return true;
}

// Makes record hold the program of pattern, or writes why it cannot into message. The tool
// hands the same pattern over on every search, so this is kept out of line: it runs once.
__attribute__((noinline)) bool TakePattern(const char* pattern, Record& record, char* message) {
  std::string error;
  if (FillRecord(pattern, record, error)) return true;
  Fail(message, error.c_str());
  return false;
}

int Match(char* pattern, char* target, char* targetEnd, Record& record, char* message) {
  if (!record.compiled || !record.compiled->pattern.Same(pattern)) {
    if (!TakePattern(pattern, record, message)) return -1;
  }
  Compiled& compiled = *record.compiled;
  matcher::SearchResult result =
      matcher::Search(compiled.program, target, targetEnd, compiled.spans, compiled.scratch);
  if (result == matcher::SearchResult::kTooComplex) return Fail(message, "pattern too complex");
  const size_t entries = compiled.entries;
  char** starts = compiled.bounds;
  char** ends = starts + entries;
  for (size_t i = 0; i < entries; ++i) {
    bool set = result == matcher::SearchResult::kMatch && compiled.spans[2 * i] >= 0;
    starts[i] = set ? target + compiled.spans[2 * i] : nullptr;
    ends[i] = set ? target + compiled.spans[2 * i + 1] : nullptr;
  }
  if (message) message[0] = '\0';
  return result == matcher::SearchResult::kMatch ? 1 : 0;
}

}  // namespace

extern "C" int BREGEXP_CALL BMatch(char* pattern, char* target, char* targetEnd, BREGEXP** slot,
                                   char* message) {
  if (!pattern) return Fail(message, "no pattern (null)");
  if (!slot) return Fail(message, "no record pointer (null)");
  if (!target || !targetEnd) return Fail(message, "no subject (null)");
  if (targetEnd < target) return Fail(message, "the subject ends before it starts");
  if (targetEnd - target > INT32_MAX) return Fail(message, "subject of 2 GiB or more");
  Record* record = reinterpret_cast<Record*>(*slot);
  const bool fresh = record == nullptr;
  if (fresh) {
    // Outside a guarded call a failed allocation has nowhere to jump back to, so the record is
    // asked for without one. The tag is made here rather than named: libstdc++ defines the
    // constant std::nothrow in a member of its archive (new_handler.o), which the library would
    // then link.
    record = new (std::nothrow_t{}) Record{};
    if (!record) return Fail(message, "out of memory");
  }
  int result = -1;
  if (const char* failure = matcher::Guarded(record->blocks, [&] {
        result = Match(pattern, target, targetEnd, *record, message);
      })) {
    Forget(*record);
    result = Fail(message, failure);
  }
  // A new record is handed over only with a program in it: a pattern that could not be compiled
  // leaves the caller's null as it was.
  if (fresh && !record->compiled) {
    Forget(*record);
    delete record;
  } else if (fresh) {
    *slot = &record->published;
  }
  return result;
}

extern "C" void BREGEXP_CALL BRegfree(BREGEXP* published) {
  Record* record = reinterpret_cast<Record*>(published);
  if (!record) return;
  matcher::Discard(record->blocks, record->compiled);
  delete record;
}
