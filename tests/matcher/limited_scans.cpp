// Linked into further programs built from the matcher's tables (and the Perl differential): every
// search there takes only the scans QUELVANE_SCAN_SET allows, the plain ones a processor without
// SSE2 runs or the SSE2 ones of a processor without SSSE3, so that every kind of scan answers
// every case.
#include <gtest/gtest.h>

#include "engine.h"

namespace {

class LimitedScans : public testing::Environment {
 public:
  void SetUp() override { matcher::LimitScans(matcher::ScanSet::QUELVANE_SCAN_SET); }
  void TearDown() override { matcher::LimitScans(matcher::ScanSet::kAll); }
};

testing::Environment* const kLimitedScans = testing::AddGlobalTestEnvironment(new LimitedScans);

}  // namespace
