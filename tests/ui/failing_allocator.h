// Makes the test program's operator new fail on purpose: once armed, the nth allocation of at
// least `minimum` bytes throws std::bad_alloc (smaller ones, such as GoogleTest's, go through).
#pragma once

#include <cstddef>

void FailLargeAllocation(std::size_t minimum, int nth);
void StopFailingAllocations();
// How many large allocations were counted since arming.
int LargeAllocationsSeen();
