// Linked into a second program built from the matcher's tables and one from the Perl
// differential: every search there takes the plain scans, the ones a processor without SSE2
// runs, so that both kinds of scan answer every case.
#include <gtest/gtest.h>

#include "engine.h"

namespace {

class PlainScans : public testing::Environment {
 public:
  void SetUp() override { matcher::ForcePlainScans(true); }
  void TearDown() override { matcher::ForcePlainScans(false); }
};

testing::Environment* const kPlainScans = testing::AddGlobalTestEnvironment(new PlainScans);

}  // namespace
