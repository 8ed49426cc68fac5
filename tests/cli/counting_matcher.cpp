// A matcher that counts, linked into a copy of quelvane-cli in place of the engine, to show how
// often a run compiles the pattern: a search handed a null record compiles (makes a record), and
// BRegfree frees one. When the program ends it says on standard error how many of each there
// were, so that a golden case shows one compile and one free for a whole run of inputs. Its
// "pattern" is fixed: a match is the text "ok()".
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bregexp.h"

namespace {

struct Record {
  BREGEXP published{};
  char* startp[1] = {};
  char* endp[1] = {};
};

int g_compiles = 0;  // set by BMatch, told at exit
int g_frees = 0;     // set by BRegfree, told at exit

void Tell() {
  std::fprintf(stderr, "counting matcher: %d compile(s), %d record(s) freed\n", g_compiles, g_frees);
}

}  // namespace

extern "C" int BREGEXP_CALL BMatch(char*, char* target, char* targetEnd, BREGEXP** record, char*) {
  if (!*record) {
    if (g_compiles++ == 0) std::atexit(Tell);
    Record* fresh = new Record;
    fresh->published.startp = fresh->startp;
    fresh->published.endp = fresh->endp;
    *record = &fresh->published;
  }
  for (char* p = target; p + 4 <= targetEnd; ++p) {
    if (std::memcmp(p, "ok()", 4) == 0) {
      Record* own = reinterpret_cast<Record*>(*record);
      own->startp[0] = p;
      own->endp[0] = p + 4;
      return 1;
    }
  }
  return 0;
}

extern "C" void BREGEXP_CALL BRegfree(BREGEXP* record) {
  if (record) ++g_frees;
  delete reinterpret_cast<Record*>(record);
}
