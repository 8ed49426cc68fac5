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

// The handles a process holds, by the system's table of every handle (GetProcessHandleCount
// answers 0 under Wine; this table is filled in there too). -1 when it cannot be read.
inline long HandleCount(DWORD processId) {
  // The table's layout as the system has it: NtQuerySystemInformation, class 16.
  struct Entry {
    USHORT processId;  // the low sixteen bits: enough for the test's own processes under Wine
    USHORT creatorBackTraceIndex;
    UCHAR objectType;
    UCHAR attributes;
    USHORT value;
    PVOID object;
    ULONG access;
  };
  struct Table {
    ULONG count;
    Entry entries[1];
  };
  using Query = LONG(WINAPI*)(ULONG, PVOID, ULONG, PULONG);
  static const auto query = reinterpret_cast<Query>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtQuerySystemInformation")));
  if (!query) return -1;
  std::vector<char> buffer(1 << 16);
  for (;;) {
    ULONG needed = 0;
    LONG status = query(16, buffer.data(), static_cast<ULONG>(buffer.size()), &needed);
    if (status == static_cast<LONG>(0xC0000004)) {  // STATUS_INFO_LENGTH_MISMATCH
      buffer.resize(buffer.size() * 2);
      continue;
    }
    if (status != 0) return -1;
    break;
  }
  const auto* table = reinterpret_cast<const Table*>(buffer.data());
  long count = 0;
  for (ULONG i = 0; i < table->count; ++i) {
    if (table->entries[i].processId == static_cast<USHORT>(processId)) ++count;
  }
  return count;
}
