#include <gtest/gtest.h>

#include "bregexp.h"

TEST(Smoke, MatcherInterfaceLinksNatively) {
  char message[BREGEXP_MESSAGE_SIZE] = {};
  char pattern[] = "/x/";
  char text[] = "abc";
  BREGEXP* record = nullptr;
  EXPECT_GE(BMatch(pattern, text, text + 3, &record, message), -100);
  BRegfree(record);
}
