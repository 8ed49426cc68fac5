// What the block scans of scan.h take: the level, chosen once, of the plain loops, which any
// processor runs, the SSE2 scans, or those and the SSSE3 ones; and the tables of each class and
// of a program's starts, made as a program is compiled.
//
// The 32-bit library is compiled for any i686, so it asks once, when it is loaded, what the
// processor runs, and takes the vector scans only where the answer is yes. For SSE2 Windows is
// asked rather than the processor itself, as Windows also knows whether it saves the SSE
// registers across thread switches; SSSE3 uses the same registers, so with that answer yes the
// processor's own word on SSSE3 is enough (Windows answers for SSSE3 only from Windows 10 on).
#if defined(_WIN32)
#include <windows.h>
#endif
#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#endif

#include <algorithm>
#include <cstring>

#include "engine.h"

namespace matcher {

#if defined(QUELVANE_SSE2_CODE)
namespace {

bool ProcessorHasSse2() {
#if defined(__x86_64__)
  return true;  // part of the 64-bit architecture itself
#elif defined(_WIN32)
  return IsProcessorFeaturePresent(PF_XMMI64_INSTRUCTIONS_AVAILABLE) != 0;
#else
  unsigned eax, ebx, ecx, edx;
  return __get_cpuid(1, &eax, &ebx, &ecx, &edx) && (edx & bit_SSE2);
#endif
}

ScanLevel ProcessorLevel() {
  if (!ProcessorHasSse2()) return ScanLevel::kPlain;
  unsigned eax, ebx, ecx, edx;
  return __get_cpuid(1, &eax, &ebx, &ecx, &edx) && (ecx & bit_SSSE3) ? ScanLevel::kSsse3 : ScanLevel::kSse2;
}

// What the processor runs, asked once, as the library is loaded.
const ScanLevel kProcessorLevel = ProcessorLevel();

}  // namespace

std::atomic<ScanLevel> g_scanLevel{kProcessorLevel};
#endif

void LimitScans(ScanSet most) {
#if defined(QUELVANE_SSE2_CODE)
  ScanLevel limit = most == ScanSet::kPlain  ? ScanLevel::kPlain
                    : most == ScanSet::kSse2 ? ScanLevel::kSse2
                                             : ScanLevel::kSsse3;
  g_scanLevel.store(std::min(kProcessorLevel, limit), std::memory_order_relaxed);
#else
  (void)most;
#endif
}

// The tables, from the set and from where a match may start; engine.h says what each one holds.
ClassScan PrepareClassScan(const CharClass& cls) {
  ClassScan scan;
  for (unsigned b = 0; b < 256; ++b) {
    scan.single[b] = cls.MatchesByte(b);
    scan.step[b] = IsLeadByte(uint8_t(b)) ? ClassScan::kStepLead
                   : scan.single[b]       ? ClassScan::kStepUnit
                                          : ClassScan::kStepEnd;
  }
  int stops = 0;
  uint8_t stopBytes[4] = {};
  for (unsigned b = 0; b < 0x80 && stops <= 4; ++b) {
    if (scan.step[b] != ClassScan::kStepEnd) continue;
    if (stops < 4) stopBytes[stops] = uint8_t(b);
    ++stops;
  }
  scan.asciiStopCount = stops <= 4 ? stops : -1;
  for (int i = stops; i < 4 && stops <= 4; ++i) stopBytes[i] = stops ? stopBytes[0] : 0x80;
  for (int i = 0; i < 4; ++i) std::memset(scan.asciiStops[i], stopBytes[i], sizeof scan.asciiStops[i]);
  for (unsigned b = 0; b < 0x80; ++b)
    if (scan.step[b] == ClassScan::kStepUnit) scan.asciiRows[b & 15] |= uint8_t(1u << (b >> 4));
  scan.allPairs = cls.negated && cls.pairs.empty();
  scan.passesUnits = scan.allPairs && scan.asciiStopCount >= 0;
  for (unsigned b = 0x80; b < 256; ++b) scan.passesUnits = scan.passesUnits && scan.single[b];
  return scan;
}

StartScan PrepareStartScan(bool hasFirstBytes, const ByteSet& firstBytes, const std::vector<ByteSet>& prefix) {
  StartScan starts;
  starts.length = uint8_t(prefix.size());
  for (unsigned b = 0; b < 256; ++b) {
    uint8_t bits = (!hasFirstBytes || firstBytes.Has(b)) ? 1 : 0;
    for (size_t i = 0; i < prefix.size(); ++i)
      if (prefix[i].Has(b)) bits |= uint8_t(1u << i);
    if (!prefix.empty() && !prefix[0].Has(b)) bits &= ~1u;
    if (IsLeadByte(uint8_t(b))) bits |= 0x80;
    starts.bytes[b] = bits;
  }
  for (unsigned b = 0; b < 0x80; ++b)
    for (unsigned k = 0; k < 2; ++k)
      if (starts.bytes[b] & (1u << k)) starts.rows[k][b & 15] |= uint8_t(1u << (b >> 4));
  return starts;
}

}  // namespace matcher
