// A matcher that fails on demand, linked into a copy of quelvane-cli in place of the engine, to
// show what the program does when a search fails halfway through a file. Its "pattern" is fixed
// whatever it is handed: a match is the text "ok()", and the text "FAIL" that comes before the
// next "ok()" makes the search fail with a message. Like a faulty library, "EMPTY" there makes
// it report an empty match at the region's start and "NORECORD" a match its record cannot show.
#include <cstring>
#include <new>

#include "bregexp.h"

namespace {

constexpr char kFailureMessage[] = "failure asked for by the text";

struct Record {
  BREGEXP published{};
  char* startp[1] = {};
  char* endp[1] = {};
};

const char* Find(const char* first, const char* last, const char* word) {
  const size_t length = std::strlen(word);
  for (const char* p = first; p + length <= last; ++p) {
    if (std::memcmp(p, word, length) == 0) return p;
  }
  return nullptr;
}

}  // namespace

extern "C" int BREGEXP_CALL BMatch(char*, char* target, char* targetEnd, BREGEXP** record,
                                   char* message) {
  if (!*record) {
    Record* fresh = new Record;
    fresh->published.startp = fresh->startp;
    fresh->published.endp = fresh->endp;
    *record = &fresh->published;
  }
  const char* match = Find(target, targetEnd, "ok()");
  const char* before = match ? match : targetEnd;
  if (Find(target, before, "FAIL")) {
    std::memcpy(message, kFailureMessage, sizeof kFailureMessage);
    return -1;
  }
  Record* own = reinterpret_cast<Record*>(*record);
  if (Find(target, before, "EMPTY")) {
    own->startp[0] = own->endp[0] = target;
    return 1;
  }
  if (Find(target, before, "NORECORD")) {
    own->published.startp = nullptr;
    return 1;
  }
  if (!match) return 0;
  own->startp[0] = const_cast<char*>(match);
  own->endp[0] = const_cast<char*>(match) + 4;
  return 1;
}

extern "C" void BREGEXP_CALL BRegfree(BREGEXP* record) {
  delete reinterpret_cast<Record*>(record);
}
