// What a process holds, for the tests that check that repeating something does not make it grow:
// its working set (what the system's task manager shows, readable for another process too), and
// for the calling process the bytes in use on all of its heaps, its TLS slots and its handles.
//
// Under Wine a process's private bytes read as 0, and the working set only counts pages once they
// are touched, so the heap is the exact measure of what was allocated and never freed.
#pragma once

#include <windows.h>
#include <psapi.h>

#include <cstddef>
#include <vector>

inline size_t WorkingSetBytes(HANDLE process) {
  PROCESS_MEMORY_COUNTERS counters = {};
  counters.cb = sizeof counters;
  if (!GetProcessMemoryInfo(process, &counters, sizeof counters)) return 0;
  return counters.WorkingSetSize;
}

// The sum of the blocks in use on every heap of the calling process: the process heap, and the
// C runtime's heap that malloc takes from.
inline size_t HeapBytesInUse() {
  HANDLE heaps[256];
  DWORD count = GetProcessHeaps(256, heaps);
  if (count > 256) count = 256;
  size_t total = 0;
  for (DWORD i = 0; i < count; ++i) {
    if (!HeapLock(heaps[i])) continue;
    PROCESS_HEAP_ENTRY entry = {};
    while (HeapWalk(heaps[i], &entry)) {
      if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) total += entry.cbData;
    }
    HeapUnlock(heaps[i]);
  }
  return total;
}

// The lowest TLS slot that is free: it moves up by one with every slot that is taken and never
// given back.
inline DWORD FirstFreeTlsSlot() {
  DWORD slot = TlsAlloc();
  if (slot != TLS_OUT_OF_INDEXES) TlsFree(slot);
  return slot;
}

// Where the next handle of a process goes, counted in handles. Under Wine a new handle takes the
// lowest free place of the process's table and handle values step by 4, so every handle that is
// kept and never closed moves it up by one or more; Windows may reuse the most recently freed
// entry first, so there the place says less. GetProcessHandleCount answers 0 under Wine, and the
// system's table of every handle (NtQuerySystemInformation) takes Wine's server down when
// processes start and end beside the query, so this asks the process's own table. The probe is a
// duplicate of this process's handle made in process; it is closed there by taking it back into
// this process and closing the copy, since Wine closes no source handle of another process for a
// DuplicateHandle with DUPLICATE_CLOSE_SOURCE and no target. -1 when it cannot be made.
inline long NextHandleSlot(HANDLE process) {
  HANDLE probe = nullptr;
  if (!DuplicateHandle(GetCurrentProcess(), GetCurrentProcess(), process, &probe, 0, FALSE, DUPLICATE_SAME_ACCESS))
    return -1;
  if (GetProcessId(process) == GetCurrentProcessId()) {
    CloseHandle(probe);
  } else {
    HANDLE back = nullptr;
    if (!DuplicateHandle(process, probe, GetCurrentProcess(), &back, 0, FALSE,
                         DUPLICATE_CLOSE_SOURCE | DUPLICATE_SAME_ACCESS))
      return -1;
    CloseHandle(back);
  }
  return static_cast<long>(reinterpret_cast<uintptr_t>(probe) / 4);
}
