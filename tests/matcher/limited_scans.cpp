// Linked into further programs built from the matcher's tables (and the Perl differential): every
// search there takes only the scans QUELVANE_SCAN_SET allows, the plain ones a processor without
// SSE2 runs or the SSE2 ones of a processor without SSSE3, so that every kind of scan answers
// every case.
#include <gtest/gtest.h>

#include <algorithm>

#include "scan_level.h"

namespace {

class LimitedScans : public testing::Environment {
 public:
  void SetUp() override {
    const matcher::ScanLevel offered = matcher::CurrentScanLevel();  // the processor's: nothing lowered yet
    const matcher::ScanSet asked = matcher::ScanSet::QUELVANE_SCAN_SET;
    matcher::LimitScans(asked);
    // The level that every scan's chooser branches on is the one asked for, or every test of
    // the program fails: higher, and the higher scans would answer its cases unseen while the
    // lower ones went untried.
    const matcher::ScanLevel wanted =
        asked == matcher::ScanSet::kPlain ? matcher::ScanLevel::kPlain : std::min(offered, matcher::ScanLevel::kSse2);
    EXPECT_EQ(int(matcher::CurrentScanLevel()), int(wanted)) << "the scan level in use is not the one asked for";
#if defined(__x86_64__)
    EXPECT_GE(int(offered), int(matcher::ScanLevel::kSse2)) << "SSE2 is part of the 64-bit architecture";
#endif
  }
  void TearDown() override { matcher::LimitScans(matcher::ScanSet::kAll); }
};

testing::Environment* const kLimitedScans = testing::AddGlobalTestEnvironment(new LimitedScans);

}  // namespace
