// What the stand-in matcher libraries (stand_in_matcher.cpp) and the binding tests share: a
// named block of shared memory that the test creates before a run and reads after it. Through
// it a stand-in reports whether it is loaded and every call it got, and takes the script of
// answers it gives. The block outlives each load of the library, which is the point: a run
// unloads the library before the test can look.
#pragma once

#include <windows.h>

#define STAND_IN_STATE_NAME "QuelvaneStandInMatcherState"

// One answer of BMatch. With result > 0 the match is [target + start, target + end), offsets
// from the search region's first byte that may lie outside it on purpose.
struct StandInStep {
  int result;
  int start;
  int end;
  char message[80];  // copied into the caller's message buffer when not empty
};

struct StandInCall {
  const char* target;
  const char* targetEnd;
  int recordWasNull;
};

struct StandInState {
  // Set by the library.
  LONG attached;      // DLL_PROCESS_ATTACH seen
  LONG detached;      // DLL_PROCESS_DETACH seen
  LONG loaded;        // 1 from attach to detach
  LONG matchCalls;
  LONG regfreeCalls;
  LONG regfreeForeign;  // BRegfree given a record this library did not make (or null)
  LONG recordsMade;
  char firstPattern[128];  // the pattern of the first BMatch call since the block was cleared
  StandInCall calls[512];  // the first 512 calls
  // Set by the test. Once the script is used up, every search finds nothing; with
  // repeatLastStep the last step is given for ever.
  int stepCount;
  int repeatLastStep;
  int withoutRecord;  // nonzero: no record is made, as a faulty library might; answers still come
  StandInStep steps[256];
};
