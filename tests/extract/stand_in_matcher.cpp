// A stand-in Bregexp.dll for the binding tests. It matches nothing by itself: it answers each
// BMatch from the script in the shared state block (stand_in_state.h), records every call there
// and keeps a record of its own as the real library does. Built in four variants, exporting
// both entry points, only one of them, or neither (STAND_IN_BMATCH, STAND_IN_BREGFREE).
#include <windows.h>

#include <cstring>

#include "bregexp.h"
#include "stand_in_state.h"

namespace {
HANDLE g_mapping = nullptr;     // opened at attach, closed at detach
StandInState* g_state = nullptr;  // the test's block, or null when no test created it
[[maybe_unused]] BREGEXP* g_record = nullptr;  // the record handed out last; made in BMatch, freed in BRegfree

void Attach() {
  g_mapping = OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, STAND_IN_STATE_NAME);
  if (!g_mapping) return;
  g_state = static_cast<StandInState*>(MapViewOfFile(g_mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0));
  if (!g_state) return;
  InterlockedIncrement(&g_state->attached);
  g_state->loaded = 1;
}

void Detach() {
  if (g_state) {
    g_state->loaded = 0;
    InterlockedIncrement(&g_state->detached);
    UnmapViewOfFile(g_state);
  }
  if (g_mapping) CloseHandle(g_mapping);
}
}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) Attach();
  if (reason == DLL_PROCESS_DETACH) Detach();
  return TRUE;
}

#ifdef STAND_IN_BMATCH
extern "C" __declspec(dllexport) int BREGEXP_CALL BMatch(char* pattern, char* target,
                                                         char* targetEnd, BREGEXP** record,
                                                         char* message) {
  if (!g_state) return 0;
  LONG index = g_state->matchCalls++;
  if (index == 0) lstrcpynA(g_state->firstPattern, pattern, sizeof g_state->firstPattern);
  if (index < static_cast<LONG>(sizeof g_state->calls / sizeof g_state->calls[0]))
    g_state->calls[index] = {target, targetEnd, *record == nullptr};

  if (!*record && !g_state->withoutRecord) {
    HANDLE heap = GetProcessHeap();
    auto* made = static_cast<BREGEXP*>(HeapAlloc(heap, HEAP_ZERO_MEMORY, sizeof(BREGEXP)));
    made->startp = static_cast<char**>(HeapAlloc(heap, HEAP_ZERO_MEMORY, sizeof(char*)));
    made->endp = static_cast<char**>(HeapAlloc(heap, HEAP_ZERO_MEMORY, sizeof(char*)));
    g_record = *record = made;
    ++g_state->recordsMade;
  }

  int step = static_cast<int>(index);
  if (step >= g_state->stepCount) {
    if (!g_state->repeatLastStep || g_state->stepCount == 0) return 0;
    step = g_state->stepCount - 1;
  }
  const StandInStep& answer = g_state->steps[step];
  if (answer.message[0]) std::memcpy(message, answer.message, sizeof answer.message);
  if (answer.result > 0 && *record) {
    (*record)->startp[0] = target + answer.start;
    (*record)->endp[0] = target + answer.end;
  }
  return answer.result;
}
#endif

#ifdef STAND_IN_BREGFREE
extern "C" __declspec(dllexport) void BREGEXP_CALL BRegfree(BREGEXP* record) {
  if (g_state) {
    ++g_state->regfreeCalls;
    if (!record || record != g_record) ++g_state->regfreeForeign;
  }
  if (record && record == g_record) {
    HANDLE heap = GetProcessHeap();
    HeapFree(heap, 0, record->startp);
    HeapFree(heap, 0, record->endp);
    HeapFree(heap, 0, record);
    g_record = nullptr;
  }
}
#endif

#if !defined(STAND_IN_BMATCH) && !defined(STAND_IN_BREGFREE)
// A library must export something to be a library worth loading.
extern "C" __declspec(dllexport) int BREGEXP_CALL StandInNothing() { return 0; }
#endif
