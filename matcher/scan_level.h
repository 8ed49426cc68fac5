// Which of the block scans (scan_inl.h) searches take: chosen once by what the processor runs
// (scan.cpp), and lowered by tests. And the one test of the processor that the matcher's vector
// code stands under, QUELVANE_SSE2_CODE.
#ifndef QUELVANE_MATCHER_SCAN_LEVEL_H
#define QUELVANE_MATCHER_SCAN_LEVEL_H

#include <atomic>
#include <cstdint>

// An x86 processor, 32- or 64-bit: the vector code (the SSE2 and SSSE3 scans, the SSE2 compare of
// a pattern's text) is compiled in, each piece to be chosen at run time by what the processor runs.
#if defined(__i386__) || defined(__x86_64__)
#define QUELVANE_SSE2_CODE 1
#endif

namespace matcher {

// The block scans of searches (scan_inl.h): the plain loops, which any processor runs, the SSE2
// ones, or those and the SSSE3 ones. All give the same answers.
enum class ScanLevel : uint8_t { kPlain, kSse2, kSsse3 };
#if defined(QUELVANE_SSE2_CODE)
// The scans that searches take: set as the library is loaded to what the processor runs, and
// lowered by LimitScans (scan.cpp). Atomic only so that each scan reads it afresh: the
// compiler would otherwise hold it through the machine's loop, in a register that loop has to
// spill, a few instructions at every repeat.
extern std::atomic<ScanLevel> g_scanLevel;
inline ScanLevel CurrentScanLevel() { return g_scanLevel.load(std::memory_order_relaxed); }
#else
constexpr ScanLevel CurrentScanLevel() { return ScanLevel::kPlain; }  // no vector code to choose from
#endif
// For tests: the most the later searches' scans may take, as on a processor with no SSE2
// (kPlain), with SSE2 but no SSSE3 (kSse2), or what the processor allows (kAll).
enum class ScanSet { kPlain, kSse2, kAll };
void LimitScans(ScanSet most);

}  // namespace matcher

#endif
