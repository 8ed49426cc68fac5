// See failing_allocator.h. It replaces the global operator new of this test program, which the
// statically linked libraries (the dialog's, the clipboard's, the C++ runtime's strings) use too.
#include "failing_allocator.h"

#include <cstdlib>
#include <new>

namespace {
std::size_t g_minimum = 0;  // 0: not armed
int g_nth = 0;
int g_seen = 0;
}  // namespace

void FailLargeAllocation(std::size_t minimum, int nth) {
  g_minimum = minimum;
  g_nth = nth;
  g_seen = 0;
}

void StopFailingAllocations() { g_minimum = 0; }

int LargeAllocationsSeen() { return g_seen; }

void* operator new(std::size_t size) {
  if (g_minimum && size >= g_minimum && ++g_seen == g_nth) throw std::bad_alloc();
  if (void* block = std::malloc(size ? size : 1)) return block;
  throw std::bad_alloc();
}

void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
