// BMatch when memory runs out: whichever allocation fails, the call ends with an error result and
// a message (no exception crosses the C interface, nothing leaks under the sanitizers), and the
// record it leaves behind, if any, answers the next search correctly.
//
// Built twice: with the engine as the portable build has it, where a failed allocation throws,
// and with the engine built as the Windows library is, without exceptions, where a failed
// allocation jumps back to the start of the call and the record's blocks are freed by its list
// (QUELVANE_TRACKED_MEMORY).
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <string>

#include "bregexp.h"

#if QUELVANE_TRACKED_MEMORY
#include "memory_guard.h"

namespace {
void AllowAllocations(long count) { matcher::tracked::FailAllocationsAfter(count); }
}  // namespace
#else
namespace {
// Counts down the allocations still allowed; negative: no limit.
long g_allowed = -1;
void AllowAllocations(long count) { g_allowed = count; }
}  // namespace

void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  if (g_allowed == 0) return nullptr;
  if (g_allowed > 0) --g_allowed;
  return std::malloc(size ? size : 1);
}
void* operator new(std::size_t size) {
  if (void* p = operator new(size, std::nothrow)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#endif

namespace {

TEST(BMatchOutOfMemory, EveryFailedAllocationIsAnErrorAndTheRecordStaysSound) {
  std::string pattern = "/^(\\w+) +(\\w+)[(][^{}]*[)]/m";
  std::string text = "x;\nint add(int a, int b)\n{\n}\n";
  bool succeeded = false;
  for (long allowed = 0; allowed < 10000 && !succeeded; ++allowed) {
    for (bool reuse : {false, true}) {
      BREGEXP* record = nullptr;
      char message[BREGEXP_MESSAGE_SIZE] = {};
      if (reuse) {  // a record of another pattern, recompiled when memory runs out
        char other[] = "/z/";
        ASSERT_EQ(BMatch(other, text.data(), text.data() + text.size(), &record, message), 0);
      }
      AllowAllocations(allowed);
      int result = BMatch(pattern.data(), text.data(), text.data() + text.size(), &record, message);
      AllowAllocations(-1);
      if (result < 0) {
        EXPECT_STRNE(message, "") << "allowed " << allowed;
        if (!reuse) {
          EXPECT_EQ(record, nullptr) << "a record without a program handed over, allowed " << allowed;
        }
      } else {
        ASSERT_EQ(result, 1) << "allowed " << allowed;
        if (!reuse) succeeded = true;
      }
      // Nothing of the failed call is in force between calls: a block allocated now is the
      // caller's alone (where the library tracks its memory, on no record's list), and stays
      // whole through the searches and the record's end.
      std::string between(100, 'q');
      // Whatever the failure left behind gives the right answer now.
      result = BMatch(pattern.data(), text.data(), text.data() + text.size(), &record, message);
      ASSERT_EQ(result, 1) << "allowed " << allowed << " reuse " << reuse << ": " << message;
      EXPECT_EQ(std::string(record->startp[0], record->endp[0]), "int add(int a, int b)")
          << "allowed " << allowed << " reuse " << reuse;
      EXPECT_EQ(std::string(record->startp[2], record->endp[2]), "add");
      BRegfree(record);
      EXPECT_EQ(between, std::string(100, 'q'));
    }
  }
  EXPECT_TRUE(succeeded) << "the search never had enough allocations";
}

#if QUELVANE_TRACKED_MEMORY
// A guarded call inside another, which the library does not make today, gives the thread back to
// the outer call as it ends: what the outer call allocates after it goes on the outer call's list,
// and a failure there would jump back to the outer call's start.
TEST(GuardedCalls, AnInnerCallGivesTheThreadBackToTheOuterOne) {
  matcher::BlockList outerBlocks, innerBlocks;
  matcher::tracked::Guard outer{&outerBlocks, {}, nullptr}, inner{&innerBlocks, {}, nullptr};
  matcher::tracked::Enter(outer);
  matcher::tracked::Enter(inner);
  matcher::tracked::Leave(inner);
  void* block = operator new(16);
  matcher::tracked::Leave(outer);
  const bool listed = outerBlocks.head.next != &outerBlocks.head;
  EXPECT_TRUE(listed) << "the outer call's block is on no list";
  EXPECT_EQ(innerBlocks.head.next, &innerBlocks.head) << "the outer call's block is on the inner call's list";
  if (!listed) operator delete(block);
  matcher::tracked::FreeAll(outerBlocks);
  matcher::tracked::FreeAll(innerBlocks);
}
#endif

}  // namespace
