// BMatch when memory runs out: whichever allocation fails, the call ends with an error result and
// a message (no exception crosses the C interface, nothing leaks under the sanitizers), and the
// record it leaves behind, if any, answers the next search correctly.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <string>

#include "bregexp.h"

namespace {
// Counts down the allocations still allowed; negative: no limit.
long g_allowed = -1;
}  // namespace

void* operator new(std::size_t size) {
  if (g_allowed == 0) throw std::bad_alloc();
  if (g_allowed > 0) --g_allowed;
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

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
      g_allowed = allowed;
      int result = BMatch(pattern.data(), text.data(), text.data() + text.size(), &record, message);
      g_allowed = -1;
      if (result < 0) {
        EXPECT_STRNE(message, "") << "allowed " << allowed;
      } else {
        ASSERT_EQ(result, 1) << "allowed " << allowed;
        if (!reuse) succeeded = true;
      }
      // Whatever the failure left behind gives the right answer now.
      result = BMatch(pattern.data(), text.data(), text.data() + text.size(), &record, message);
      ASSERT_EQ(result, 1) << "allowed " << allowed << " reuse " << reuse << ": " << message;
      EXPECT_EQ(std::string(record->startp[0], record->endp[0]), "int add(int a, int b)")
          << "allowed " << allowed << " reuse " << reuse;
      EXPECT_EQ(std::string(record->startp[2], record->endp[2]), "add");
      BRegfree(record);
    }
  }
  EXPECT_TRUE(succeeded) << "the search never had enough allocations";
}

}  // namespace
