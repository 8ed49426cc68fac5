// operator new and delete, and the C++ library's throw hooks, for the build without exceptions
// (memory_guard.h says why the Windows library is built so).
//
// Every block has a header that links it into the list of the record whose guarded call
// allocated it, or into no list outside such a call. When malloc fails inside a guarded call,
// or the C++ library finds a fault it would throw for, the call jumps back to its start; outside
// one there is nowhere to go back to, and the process is ended, as an uncaught exception would.
//
// The header's sixteen bytes keep whatever alignment malloc gives. The library that would define
// these functions otherwise (libstdc++'s operator new, its __throw_* functions) is compiled with
// exceptions and would bring the unwinder back in, so none of it may be linked: the library's
// build also compiles every template of libstdc++ into the library itself
// (no_extern_templates.h).
#include <bits/functexcept.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>

#if defined(_WIN32)
#include <windows.h>
#endif

#include "memory_guard.h"

namespace matcher::tracked {

namespace {

struct alignas(16) Header {
  BlockList::Links links;  // both null when the block is on no list
};
static_assert(sizeof(Header) == 16, "the header keeps malloc's alignment");

// The guarded call of the calling thread, if any. The Windows library takes a slot of the
// system's own for it: the compiler's thread_local would bring in libgcc's emulation of it, which
// makes a semaphore of its own and keeps a slot after the library is unloaded.
#if defined(_WIN32)
DWORD g_slot = TLS_OUT_OF_INDEXES;  // set and cleared by Start and Stop, at load and unload

Guard* Current() { return static_cast<Guard*>(TlsGetValue(g_slot)); }
void SetCurrent(Guard* guard) { TlsSetValue(g_slot, guard); }
#else
thread_local Guard* t_current = nullptr;

Guard* Current() { return t_current; }
void SetCurrent(Guard* guard) { t_current = guard; }
#endif

// Set by FailAllocationsAfter, for tests; counted down by every allocation.
long g_allowed = -1;

[[noreturn]] void GiveUp(const char* reason) {
  Guard* guard = Current();
  if (!guard) std::abort();
  guard->reason = reason;
  __builtin_longjmp(guard->jump, 1);
}

// A block of size bytes for the caller, or null.
void* Allocate(std::size_t size) {
  if (g_allowed == 0) return nullptr;
  if (g_allowed > 0) --g_allowed;
  if (size > SIZE_MAX - sizeof(Header)) return nullptr;
  auto* header = static_cast<Header*>(std::malloc(sizeof(Header) + size));
  if (!header) return nullptr;
  Guard* guard = Current();
  if (guard) {
    BlockList::Links& head = guard->blocks->head;
    header->links.prev = &head;
    header->links.next = head.next;
    head.next->prev = &header->links;
    head.next = &header->links;
  } else {
    header->links = {nullptr, nullptr};
  }
  return header + 1;
}

void Release(void* block) {
  if (!block) return;
  Header* header = static_cast<Header*>(block) - 1;
  if (header->links.prev) {
    header->links.prev->next = header->links.next;
    header->links.next->prev = header->links.prev;
  }
  std::free(header);
}

void* AllocateOrGiveUp(std::size_t size) {
  if (void* block = Allocate(size)) return block;
  GiveUp("out of memory");
}

}  // namespace

void Enter(Guard& guard) {
  guard.outer = Current();
  SetCurrent(&guard);
}
void Leave(Guard& guard) { SetCurrent(guard.outer); }

void FreeAll(BlockList& blocks) {
  BlockList::Links* link = blocks.head.next;
  while (link != &blocks.head) {
    BlockList::Links* next = link->next;
    std::free(reinterpret_cast<Header*>(link));
    link = next;
  }
  blocks.head.prev = blocks.head.next = &blocks.head;
}

bool Start() {
#if defined(_WIN32)
  g_slot = TlsAlloc();
  return g_slot != TLS_OUT_OF_INDEXES;
#else
  return true;
#endif
}

void Stop() {
#if defined(_WIN32)
  if (g_slot != TLS_OUT_OF_INDEXES) TlsFree(g_slot);
  g_slot = TLS_OUT_OF_INDEXES;
#endif
}

void FailAllocationsAfter(long count) { g_allowed = count; }

}  // namespace matcher::tracked

using matcher::tracked::AllocateOrGiveUp;
using matcher::tracked::Release;

void* operator new(std::size_t size) { return AllocateOrGiveUp(size ? size : 1); }
void* operator new[](std::size_t size) { return AllocateOrGiveUp(size ? size : 1); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return matcher::tracked::Allocate(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return matcher::tracked::Allocate(size ? size : 1);
}
void operator delete(void* block) noexcept { Release(block); }
void operator delete[](void* block) noexcept { Release(block); }
void operator delete(void* block, std::size_t) noexcept { Release(block); }
void operator delete[](void* block, std::size_t) noexcept { Release(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { Release(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { Release(block); }

// Where the C++ library's templates would throw. A container asked to grow beyond what it can
// address, or a string asked for a position it does not have, is a fault of the engine's.
namespace std {
void __throw_bad_alloc() { matcher::tracked::GiveUp("out of memory"); }
void __throw_bad_array_new_length() { matcher::tracked::GiveUp("out of memory"); }
void __throw_length_error(const char*) { matcher::tracked::GiveUp("internal error"); }
void __throw_logic_error(const char*) { matcher::tracked::GiveUp("internal error"); }
void __throw_out_of_range(const char*) { matcher::tracked::GiveUp("internal error"); }
void __throw_out_of_range_fmt(const char*, ...) { matcher::tracked::GiveUp("internal error"); }
void __throw_invalid_argument(const char*) { matcher::tracked::GiveUp("internal error"); }
}  // namespace std
