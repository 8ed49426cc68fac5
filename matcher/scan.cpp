// What the block scans of scan_inl.h take: the level, chosen once, of the plain loops, which any
// processor runs, the SSE2 scans, or those and the SSSE3 ones; and the tables of each class and
// of a program's starts, made as a program is compiled.
//
// The 32-bit library is compiled for any i686, so it asks once, when it is loaded, what the
// processor runs, and takes the vector scans only where the answer is yes. For SSE2 Windows is
// asked rather than the processor itself, as Windows also knows whether it saves the SSE
// registers across thread switches; SSSE3 uses the same registers, so with that answer yes the
// processor's own word on SSSE3 is enough (Windows answers for SSSE3 only from Windows 10 on).
#include "scan_level.h"

#if defined(_WIN32)
#include <windows.h>
#endif
#if defined(QUELVANE_SSE2_CODE)
#include <cpuid.h>
#endif

#include <algorithm>
#include <cstring>

#include "program.h"
#include "units.h"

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

// The tables, from the set and from where a match may start; program.h says what each one holds.
// They are made from the sets' words, eight table bytes at a time, not by asking each byte.
namespace {

// Eight bytes of a table, one for each bit of a byte of a set: 1 where the bit is set.
struct Spread {
  uint8_t of[256][8] = {};
  constexpr Spread() {
    for (int v = 0; v < 256; ++v)
      for (int i = 0; i < 8; ++i) of[v][i] = (v >> i) & 1;
  }
};
constexpr Spread kSpread{};

// Bits 8 * k to 8 * k + 7 of a set's word as eight table bytes of 0 or 1: a word whose bytes stay
// apart under the shifts by fewer than eight bits done with it.
uint64_t Spread8(uint32_t bits, int k) {
  uint64_t word;
  std::memcpy(&word, kSpread.of[(bits >> (8 * k)) & 0xFF], 8);
  return word;
}

// The same of the lead bytes from 8 * group: kByteKinds holds them as such bytes already.
uint64_t Leads8(int group) {
  uint64_t word;
  static_assert(sizeof kByteKinds.lead[0] == 1, "a lead byte's entry is one byte, 0 or 1");
  std::memcpy(&word, kByteKinds.lead + 8 * group, 8);
  return word;
}

// Whether the lead bytes are the two runs lo to hi and lo2 to hi2.
constexpr bool LeadBytesAre(unsigned lo, unsigned hi, unsigned lo2, unsigned hi2) {
  for (unsigned b = 0; b < 256; ++b)
    if (kByteKinds.lead[b] != ((b >= lo && b <= hi) || (b >= lo2 && b <= hi2))) return false;
  return true;
}

// The ASCII bytes of set by their low four bits, as ClassScan::asciiRows and StartScan::rows
// hold them: bit h of rows[l] stands for the byte h * 16 + l, of bits 0 to 15 of word h / 2.
void Rows(const ByteSet& set, uint8_t rows[16]) {
  uint64_t low = 0, high = 0;  // rows 0-7 and 8-15
  for (int h = 0; h < 8; ++h) {
    uint32_t bits = set.bits[h >> 1] >> (16 * (h & 1));
    low |= Spread8(bits, 0) << h;
    high |= Spread8(bits, 1) << h;
  }
  std::memcpy(rows, &low, 8);
  std::memcpy(rows + 8, &high, 8);
}

}  // namespace

void PrepareClassScan(const CharClass& cls, ClassScan& scan) {
  const ByteSet single = SingleBytes(cls);
  for (int w = 0; w < 8; ++w) {
    for (int k = 0; k < 4; ++k) {
      uint64_t units = Spread8(single.bits[w], k);
      std::memcpy(scan.single + 8 * (4 * w + k), &units, 8);
    }
  }
  // A step is the byte's unit bit, but for the lead bytes, whose step is the same whatever the
  // set holds.
  static_assert(ClassScan::kStepUnit == 1, "a unit's step is its bit in the single table");
  static_assert(LeadBytesAre(0x81, 0x9F, 0xE0, 0xFC), "the two runs of lead bytes");
  std::memcpy(scan.step, scan.single, sizeof scan.step);
  std::memset(scan.step + 0x81, ClassScan::kStepLead, 0x9F - 0x81 + 1);
  std::memset(scan.step + 0xE0, ClassScan::kStepLead, 0xFC - 0xE0 + 1);
  // The ASCII stop bytes: the first four, and how many up to five.
  int stops = 0;
  uint8_t stopBytes[4] = {};
  for (int w = 0; w < 4 && stops <= 4; ++w) {
    for (uint32_t outside = ~single.bits[w]; outside && stops <= 4; outside &= outside - 1) {
      if (stops < 4) stopBytes[stops] = uint8_t(32 * w + __builtin_ctz(outside));
      ++stops;
    }
  }
  scan.asciiStopCount = stops <= 4 ? stops : -1;
  for (int i = stops; i < 4 && stops <= 4; ++i) stopBytes[i] = stops ? stopBytes[0] : 0x80;
  for (int i = 0; i < 4; ++i) std::memset(scan.asciiStops[i], stopBytes[i], sizeof scan.asciiStops[i]);
  Rows(single, scan.asciiRows);
  scan.allPairs = cls.negated && cls.pairs.empty();
  scan.passesUnits = scan.allPairs && scan.asciiStopCount >= 0 &&
                     (single.bits[4] & single.bits[5] & single.bits[6] & single.bits[7]) == ~0u;
}

void PrepareStartScan(bool hasFirstBytes, const ByteSet& firstBytes, const PrefixSets& prefix, StartScan& starts) {
  starts.length = uint8_t(prefix.length);
  // Bit i of each byte from prefix[i]; bit 0 from the first bytes when there is no prefix (its
  // first set is within them).
  ByteSet any, none;
  any.AddAll();
  const ByteSet& first = prefix.length ? prefix.sets[0] : hasFirstBytes ? firstBytes : any;
  // The sets past the prefix's end add nothing, so that every byte takes the same few steps.
  static_assert(kPrefixLength == 4, "a set for each bit of the prefix");
  const ByteSet* sets[kPrefixLength] = {&first, &none, &none, &none};
  for (size_t i = 1; i < prefix.length; ++i) sets[i] = &prefix.sets[i];
  for (int w = 0; w < 8; ++w) {
    for (int k = 0; k < 4; ++k) {
      int group = 4 * w + k;
      uint64_t bits = Spread8(sets[0]->bits[w], k) | Spread8(sets[1]->bits[w], k) << 1 |
                      Spread8(sets[2]->bits[w], k) << 2 | Spread8(sets[3]->bits[w], k) << 3 | Leads8(group) << 7;
      std::memcpy(starts.bytes + 8 * group, &bits, 8);
    }
  }
  Rows(first, starts.rows[0]);
  Rows(*sets[1], starts.rows[1]);
}

}  // namespace matcher
