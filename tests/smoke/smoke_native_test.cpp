#include <gtest/gtest.h>

#include "bregexp.h"

// The interface links natively and answers: one match, where it is.
TEST(Smoke, MatcherInterfaceLinksNatively) {
  char message[BREGEXP_MESSAGE_SIZE] = {};
  char pattern[] = "/b+/";
  char text[] = "abbc";
  BREGEXP* record = nullptr;
  ASSERT_EQ(BMatch(pattern, text, text + 4, &record, message), 1) << message;
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->startp[0], text + 1);
  EXPECT_EQ(record->endp[0], text + 3);
  BRegfree(record);
}
