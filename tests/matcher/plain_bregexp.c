// The yardstick of the unload test: a Bregexp.dll reduced to plain C, built by the same toolchain
// and loaded the same way, so that what the process grows by with it is what Wine's loader and
// the test's own loop cost, and nothing of a C++ runtime. It reports the whole region as one match
// from a record of its own that needs no heap, and then nothing.
#include <stddef.h>

#include "bregexp.h"

static char* g_start[1];  // the record's one span, set by each match
static char* g_end[1];
static BREGEXP g_record = {NULL, NULL, 0, NULL, 0, NULL, NULL, NULL, g_start, g_end, 0};

int BREGEXP_CALL BMatch(char* pattern, char* target, char* targetEnd, BREGEXP** record,
                        char* message) {
  (void)pattern;
  if (message) message[0] = '\0';
  *record = &g_record;
  if (target >= targetEnd) return 0;
  g_start[0] = target;
  g_end[0] = targetEnd;
  return 1;
}

void BREGEXP_CALL BRegfree(BREGEXP* record) { (void)record; }
