// A Bregexp.dll that refuses every search with an error, for the dialog's matcher-error case.
#include <string.h>

#include "bregexp.h"

int BREGEXP_CALL BMatch(char* pattern, char* target, char* targetEnd, BREGEXP** record,
                        char* message) {
  (void)pattern; (void)target; (void)targetEnd; (void)record;
  strcpy(message, "refused by the test library");
  return -1;
}

void BREGEXP_CALL BRegfree(BREGEXP* record) { (void)record; }
