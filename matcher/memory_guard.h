// How a call of the library's C interface survives memory running out, in either kind of build.
//
// The portable build (the engine linked into the command-line companion and the tests) catches
// the engine's exceptions. The Windows library is built without exceptions, and so without
// libgcc's unwinder: the unwinder makes a semaphore to guard its frame tables when the library
// registers them at load and never closes it, and the tool loads the library at every press.
// There every block allocated during a call on a record goes on that record's own list, and an
// allocation that fails jumps back to the start of the call, where the whole list is freed: what
// the call left half-built goes with it, and the record is compiled anew at its next search.
// memory_guard_tracked.cpp is that build's operator new and delete.
#ifndef QUELVANE_MATCHER_MEMORY_GUARD_H
#define QUELVANE_MATCHER_MEMORY_GUARD_H

#if __cpp_exceptions
#include <new>
#endif

namespace matcher {

// The blocks allocated on behalf of one record, where the library keeps track of them: a ring
// through the blocks' headers, of which this is the head. Unused where exceptions are caught.
struct BlockList {
  struct Links {
    Links* prev;
    Links* next;
  };
  Links head{&head, &head};

  BlockList() = default;
  BlockList(const BlockList&) = delete;
  BlockList& operator=(const BlockList&) = delete;
};

// The build without exceptions: memory_guard_tracked.cpp.
namespace tracked {

// One guarded call: whose list its allocations go on, and where a failure jumps back to.
struct Guard {
  BlockList* blocks;
  void* jump[5];  // for __builtin_setjmp
  const char* reason = nullptr;
  Guard* outer = nullptr;  // the thread's guarded call when this one began, if any (set by Enter)
};

// The calling thread's guarded call begins or ends. At its end the call that was current when it
// began is current again: no call of the library runs inside another, but one that did would
// otherwise leave the rest of the outer call unguarded, where a failure ends the process.
void Enter(Guard& guard);
void Leave(Guard& guard);
// Frees every block on the list without running any destructor.
void FreeAll(BlockList& blocks);

// For the library's entry point: takes and gives back the thread-local slot that holds each
// thread's guarded call. False when the system has no slot left.
bool Start();
void Stop();

// For tests: the count-th allocation from now on fails (0: the next one), and every one after it
// until this is called again; -1: none fails.
void FailAllocationsAfter(long count);

}  // namespace tracked

#if __cpp_exceptions

// Runs call(); null when it ran to its end, else why not: "out of memory" or "internal error".
// After a failure the caller discards what the call was building.
template <class Call>
const char* Guarded(BlockList&, Call&& call) {
  try {
    call();
    return nullptr;
  } catch (const std::bad_alloc&) {
    return "out of memory";
  } catch (...) {
    return "internal error";
  }
}

// Frees owned and everything it holds, also after a failed call: an exception leaves every
// object whole, so the destructors can do it.
template <class T>
void Discard(BlockList&, T*& owned) {
  delete owned;
  owned = nullptr;
}

#else


// Runs call(); null when it ran to its end, else why not: "out of memory" or "internal error".
// Nothing that call() changed may be read after a failure but what lives outside the blocks
// (the jump back skips every destructor and leaves no local of call() trustworthy); the caller
// then discards what the call was building. Not inlined, as it holds a jump target.
template <class Call>
__attribute__((noinline)) const char* Guarded(BlockList& blocks, Call&& call) {
  tracked::Guard guard{&blocks, {}, nullptr};
  if (__builtin_setjmp(guard.jump)) {
    tracked::Leave(guard);
    return guard.reason;
  }
  tracked::Enter(guard);
  call();
  tracked::Leave(guard);
  return nullptr;
}

// Frees owned and everything else on the list. No destructor runs: after a failure the objects
// may be half-built, and the list holds every block they own anyway.
template <class T>
void Discard(BlockList& blocks, T*& owned) {
  tracked::FreeAll(blocks);
  owned = nullptr;
}

#endif

}  // namespace matcher

#endif
