// Placeholder C interface until the engine lands: finds nothing.
#include "bregexp.h"

extern "C" int BREGEXP_CALL BMatch(char*, char*, char*, BREGEXP**, char* message) {
  if (message) message[0] = '\0';
  return 0;
}

extern "C" void BREGEXP_CALL BRegfree(BREGEXP*) {}
