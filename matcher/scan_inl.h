// The block scans of a search: the line starts where a match may begin, the byte a repeat gives
// its units back to, and the run of a class repeat. Each has a plain form, which any processor
// runs, and vector forms with SSE2 and SSSE3 code beside it, and a chooser that branches once on
// the scan level (CurrentScanLevel, chosen in scan.cpp) to the form it allows. All forms give the
// same answers; the tests run each level. The tables they read are made in scan.cpp. Their
// callers pay for the bytes they pass from the search's budget (the rule at the top of
// match.cpp), and a scan added here keeps to that rule.
//
// This header is match.cpp's own, kept apart so that the scans can be read and changed apart
// from the machine: its functions are that file's (an unnamed namespace), so the compiler
// inlines them into the machine's loop as it would functions of that file.
#ifndef QUELVANE_MATCHER_SCAN_INL_H
#define QUELVANE_MATCHER_SCAN_INL_H

#include <cstring>

#include "program.h"
#include "scan_level.h"
#include "units.h"

#if defined(QUELVANE_SSE2_CODE)
#include <emmintrin.h>
#include <tmmintrin.h>
// Functions with SSE2 code are compiled for SSE2 whatever the rest is compiled for (the 32-bit
// library for any i686), and are called only where the scan level says the processor has it.
// Their names end in Sse2: the library's build checks that no other function holds an SSE2
// instruction. The same for the scans with SSSE3 code, and names that end in Ssse3.
#define QUELVANE_SSE2 __attribute__((target("sse2")))
#define QUELVANE_SSSE3 __attribute__((target("ssse3")))
#endif

namespace matcher {
namespace {

using Byte = unsigned char;

// The scan of a class repeat is the innermost loop of most searches; inlined, its set-up folds
// into the repeat's.
#if defined(__GNUC__)
#define QUELVANE_INLINE inline __attribute__((always_inline))
#else
#define QUELVANE_INLINE inline
#endif

// Parts of the vector scans.

#if defined(QUELVANE_SSE2_CODE)
// The lead bytes of a block, one bit each. With bit 5 flipped, 0x81-0x9F and 0xE0-0xFC become
// the one range 0xA1-0xDC, and no other byte lands there.
QUELVANE_SSE2 inline unsigned LeadBytesSse2(__m128i block) {
  __m128i shifted = _mm_sub_epi8(_mm_xor_si128(block, _mm_set1_epi8(0x20)), _mm_set1_epi8(char(0xA1)));
  return unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(shifted, _mm_set1_epi8(0x3B)), shifted)));
}

// Whether the byte at bit i of a block (whose first byte starts a unit) is the trail byte of
// a two-byte unit, given that it can trail: it is when an odd run of lead bytes stands right
// before it. A run of lead bytes that begins at a unit boundary pairs up from its first byte,
// and the byte after any byte that is not a lead byte begins a unit.
inline bool TrailsInBlock(unsigned leads, int i) {
  unsigned others = ~leads & ((1u << i) - 1);  // the bytes before i that are not lead bytes
  int run = others ? i - 1 - (31 - __builtin_clz(others)) : i;
  return run & 1;
}

// The bytes of a block outside a set of ASCII bytes given by rows (as ClassScan::asciiRows holds
// them), bytes above 0x7F included, one bit each. Each byte's row (its low four bits) is looked up
// in rows and its column (the high four) in a table of one bit each: any set of ASCII bytes at
// the cost of a set of four compares.
QUELVANE_SSSE3 inline unsigned OutsideSsse3(__m128i block, __m128i rows) {
  const __m128i columns = _mm_setr_epi8(1, 2, 4, 8, 16, 32, 64, char(128), 0, 0, 0, 0, 0, 0, 0, 0);
  const __m128i nibble = _mm_set1_epi8(0x0F);
  __m128i row = _mm_shuffle_epi8(rows, _mm_and_si128(block, nibble));
  __m128i column = _mm_shuffle_epi8(columns, _mm_and_si128(_mm_srli_epi16(block, 4), nibble));
  return unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(row, column), _mm_setzero_si128())));
}
#endif

// Line starts: the first after a line feed where a match may start.

// Whether a match may start at s, by the first bytes and the bytes of the prefix.
inline bool PrefixFits(const Program& program, const Byte* s, const Byte* end) {
  if (s >= end) return program.starts.length == 0 && !program.hasFirstBytes;
  const uint8_t* table = program.starts.bytes;
  unsigned bits = table[s[0]];
  if (!(bits & 1)) return false;
  for (unsigned i = 1; i < program.starts.length; ++i) {
    if (bits & 0x80) return true;  // a lead byte before: the units after it may be shifted
    if (s + i >= end) return false;
    bits = table[s[i]];
    if (!(bits & (1u << i))) return false;
  }
  return true;
}

// The first line start after a line feed at p or later, before end, where a match may start
// by the prefix; null when there is none.
const Byte* NextLineStartPlain(const Program& program, const Byte* p, const Byte* end) {
  for (;;) {
    const Byte* lf = p < end ? static_cast<const Byte*>(std::memchr(p, '\n', size_t(end - p))) : nullptr;
    if (!lf || lf + 1 >= end) return nullptr;
    p = lf + 1;
    if (PrefixFits(program, p, end)) return p;
  }
}

#if defined(QUELVANE_SSE2_CODE)
// The same, thirty-two bytes at a time: every line feed in the block, then the bytes after it.
// Cheaper than a memchr call per line, as most lines are short.
QUELVANE_SSE2 const Byte* NextLineStartSse2(const Program& program, const Byte* p, const Byte* end) {
  const __m128i lineFeeds = _mm_set1_epi8('\n');
  for (; end - p >= 32; p += 32) {
    __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
    unsigned mask = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(low, lineFeeds))) |
                    (unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(high, lineFeeds))) << 16);
    while (mask) {
      const Byte* s = p + __builtin_ctz(mask) + 1;
      mask &= mask - 1;
      if (s < end && PrefixFits(program, s, end)) return s;
    }
  }
  return NextLineStartPlain(program, p, end);
}

// NextLineStartSse2 for a program with two bytes of prefix or more: where a block holds
// more than one line start, which is where the look-ups pay for themselves, the first two bytes of
// every start are looked up for the whole block at once (StartScan::rows), and only the starts
// left are looked at one by one.
QUELVANE_SSSE3 const Byte* NextLineStartSsse3(const Program& program, const Byte* p, const Byte* end) {
  const __m128i lineFeeds = _mm_set1_epi8('\n');
  const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(program.starts.rows[0]));
  const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(program.starts.rows[1]));
  uint32_t carry = 0;  // the block before ended with a line feed
  for (; end - p >= 32; p += 32) {
    __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
    uint32_t lineFeedAt = uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(low, lineFeeds))) |
                          uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(high, lineFeeds))) << 16;
    uint32_t starts = lineFeedAt << 1 | carry;
    carry = lineFeedAt >> 31;
    if (!starts) continue;
    if (starts & (starts - 1)) {
      uint32_t above = uint32_t(_mm_movemask_epi8(low)) | uint32_t(_mm_movemask_epi8(high)) << 16;
      // A byte above 0x7F may begin a match either way (a lead byte takes any byte after it); the
      // byte after the block's last is for PrefixFits to see.
      uint32_t notFirst = (OutsideSsse3(low, first) | OutsideSsse3(high, first) << 16) & ~above;
      uint32_t notSecond = (OutsideSsse3(low, second) | OutsideSsse3(high, second) << 16) & ~above;
      starts &= ~notFirst & ~(notSecond >> 1 & ~above);
    }
    for (; starts; starts &= starts - 1) {
      const Byte* s = p + __builtin_ctz(starts);
      if (PrefixFits(program, s, end)) return s;
    }
  }
  if (carry && p < end && PrefixFits(program, p, end)) return p;
  return NextLineStartPlain(program, p, end);
}
#endif

// NextLineStartPlain by the scan the level allows: the SSSE3 one only for a program with two bytes
// of prefix or more.
inline const Byte* NextLineStart(const Program& program, const Byte* p, const Byte* end) {
#if defined(QUELVANE_SSE2_CODE)
  switch (CurrentScanLevel()) {
    case ScanLevel::kSsse3:
      if (program.starts.length >= 2) return NextLineStartSsse3(program, p, end);
      [[fallthrough]];
    case ScanLevel::kSse2: return NextLineStartSse2(program, p, end);
    case ScanLevel::kPlain: break;
  }
#endif
  return NextLineStartPlain(program, p, end);
}

// The byte a repeat gives its units back to, for a continuation that starts with it.

// The last byte b in [lo, p], or null, one byte at a time.
QUELVANE_INLINE const Byte* LastBytePlain(const Byte* lo, const Byte* p, Byte b) {
  for (;; --p) {
    if (*p == b) return p;
    if (p == lo) return nullptr;
  }
}

#if defined(QUELVANE_SSE2_CODE)
// The same, sixteen bytes at a time.
QUELVANE_SSE2 const Byte* LastByteSse2(const Byte* lo, const Byte* p, Byte b) {
  const __m128i bytes = _mm_set1_epi8(char(b));
  while (p - lo >= 16) {
    const Byte* block = p - 15;
    unsigned mask = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(block)), bytes)));
    if (mask) return block + (31 - __builtin_clz(mask));
    p -= 16;
  }
  return LastBytePlain(lo, p, b);
}
#endif

// The last byte b in [lo, p], or null: the first few bytes one by one, as the byte mostly stands
// close by, then by the scan the level allows.
QUELVANE_INLINE const Byte* LastByte(const Byte* lo, const Byte* p, Byte b) {
  const Byte* near = p - lo > 16 ? p - 16 : lo;
  while (*p != b) {
    if (p == near) {
      if (p == lo) return nullptr;
#if defined(QUELVANE_SSE2_CODE)
      if (CurrentScanLevel() >= ScanLevel::kSse2) return LastByteSse2(lo, p - 1, b);
#endif
      return LastBytePlain(lo, p - 1, b);
    }
    --p;
  }
  return p;
}

// Runs of ASCII units of a class, passed by blocks before the run's end is looked for byte by byte.

// The bytes from p that are units of the class on their own (kStepUnit), passed eight at a time:
// up to the first eight that hold another.
QUELVANE_INLINE const Byte* SkipAsciiPlain(const ClassScan& scan, const Byte* p, const Byte* limit) {
  const uint8_t* step = scan.step;
  while (limit - p >= 8 && (step[p[0]] & step[p[1]] & step[p[2]] & step[p[3]] & step[p[4]] & step[p[5]] &
                            step[p[6]] & step[p[7]]) == ClassScan::kStepUnit)
    p += 8;
  return p;
}

#if defined(QUELVANE_SSE2_CODE)
// The bytes of a block that are one of the class's few ASCII stop bytes, as a vector of 0xFF
// and 0 bytes. Unused stop slots repeat a used one (or hold 0x80).
QUELVANE_SSE2 inline __m128i StopBytesSse2(const ClassScan& scan, __m128i block) {
  const __m128i* stops = reinterpret_cast<const __m128i*>(scan.asciiStops);
  return _mm_or_si128(
      _mm_or_si128(_mm_cmpeq_epi8(block, _mm_loadu_si128(stops)), _mm_cmpeq_epi8(block, _mm_loadu_si128(stops + 1))),
      _mm_or_si128(_mm_cmpeq_epi8(block, _mm_loadu_si128(stops + 2)), _mm_cmpeq_epi8(block, _mm_loadu_si128(stops + 3))));
}

// The same, sixteen at a time by compares: up to the first byte that is one of the class's few
// ASCII stop bytes or above 0x7F, or to where fewer than sixteen bytes are left before limit.
QUELVANE_SSE2 const Byte* SkipAsciiSse2(const ClassScan& scan, const Byte* p, const Byte* limit) {
  while (limit - p >= 16) {
    __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    __m128i hit = _mm_or_si128(block, StopBytesSse2(scan, block));  // the sign bit: above 0x7F
    if (unsigned mask = unsigned(_mm_movemask_epi8(hit))) return p + __builtin_ctz(mask);
    p += 16;
  }
  return p;
}
#endif

// For a class with few ASCII stop bytes: its single-byte units from p passed by the scan the
// level allows, up to where the run may end.
QUELVANE_INLINE const Byte* SkipAscii(const ClassScan& scan, const Byte* p, const Byte* limit) {
#if defined(QUELVANE_SSE2_CODE)
  if (CurrentScanLevel() >= ScanLevel::kSse2) return SkipAsciiSse2(scan, p, limit);
#endif
  return SkipAsciiPlain(scan, p, limit);
}

#if defined(QUELVANE_SSE2_CODE)
// For a class with more ASCII stop bytes than SkipAsciiSse2 compares, sixteen at a time by
// look-ups: up to the first byte that is not an ASCII unit of the class, a byte above 0x7F
// included, or to where fewer than sixteen bytes are left before limit. Below SSSE3 such a class
// has no block scan; the run's own words of eight (PassClass) are its plain form.
QUELVANE_SSSE3 const Byte* SkipAsciiSsse3(const ClassScan& scan, const Byte* p, const Byte* limit) {
  const __m128i rows = _mm_loadu_si128(reinterpret_cast<const __m128i*>(scan.asciiRows));
  for (; limit - p >= 16; p += 16)
    if (unsigned mask = OutsideSsse3(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), rows))
      return p + __builtin_ctz(mask);
  return p;
}
#endif

// Runs of every unit of a class with few ASCII stop bytes, two-byte ones included, by blocks;
// below SSE2 the run's own words (PassClass) take them.

#if defined(QUELVANE_SSE2_CODE)
// PassUnitsSse2's loop, for a class of at most two stop bytes (four false) or of up to four:
// with two, fewer registers hold the stop bytes, which the 32-bit library has few of.
QUELVANE_SSE2 inline __attribute__((always_inline)) const Byte* PassBlocksSse2(const ClassScan& scan, const Byte* p,
                                                                               const Byte* limit, bool& stopped,
                                                                               bool four) {
  const __m128i* slots = reinterpret_cast<const __m128i*>(scan.asciiStops);
  const __m128i stop0 = _mm_loadu_si128(slots), stop1 = _mm_loadu_si128(slots + 1);
  const __m128i stop2 = four ? _mm_loadu_si128(slots + 2) : stop0;
  const __m128i stop3 = four ? _mm_loadu_si128(slots + 3) : stop1;
  // Thirty-two bytes at a time, with no branch on what they hold but the rare one on a stop
  // byte: in text with two-byte characters every few dozen bytes a branch on whether a block is
  // plain ASCII is guessed wrong at every other block. open: the bytes before ended with a lead
  // byte that begins a unit, so the first byte here, if it can trail, belongs to that unit;
  // carried rather than stepped back to, the blocks' places do not wait on their contents.
  unsigned open = 0;
  for (; limit - p >= 32; p += 32) {
    __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
    __m128i lowStops = _mm_or_si128(_mm_cmpeq_epi8(low, stop0), _mm_cmpeq_epi8(low, stop1));
    __m128i highStops = _mm_or_si128(_mm_cmpeq_epi8(high, stop0), _mm_cmpeq_epi8(high, stop1));
    if (four) {
      lowStops = _mm_or_si128(lowStops, _mm_or_si128(_mm_cmpeq_epi8(low, stop2), _mm_cmpeq_epi8(low, stop3)));
      highStops = _mm_or_si128(highStops, _mm_or_si128(_mm_cmpeq_epi8(high, stop2), _mm_cmpeq_epi8(high, stop3)));
    }
    uint32_t stops = uint32_t(_mm_movemask_epi8(lowStops)) | uint32_t(_mm_movemask_epi8(highStops)) << 16;
    uint32_t leads = LeadBytesSse2(low) | LeadBytesSse2(high) << 16;
    uint32_t trailsFirst = open & unsigned(IsTrailByte(p[0]));
    if (stops) {
      uint32_t units = leads & ~trailsFirst;  // a trail byte first is no lead byte
      for (stops &= ~trailsFirst; stops; stops &= stops - 1) {
        int i = __builtin_ctz(stops);
        if (!IsTrailByte(p[i]) || !TrailsInBlock(units, i)) {
          stopped = true;
          return p + i;
        }
      }
    }
    // Whether the run of lead bytes that ends here is odd: its length is the count of leading
    // ones, and a trail byte first shortens it only when all thirty-two are lead bytes.
    unsigned run = unsigned(__builtin_clzll(~(uint64_t(leads) << 32)));
    open = (run - (trailsFirst & unsigned(leads == ~uint32_t(0)))) & 1;
  }
  return p - open;  // a unit boundary: the lead byte, when the last block left one open
}

// For a class with few ASCII stop bytes that every unit starting above 0x7F belongs to
// (ClassScan::passesUnits): from p, a unit boundary, by blocks up to the
// first stop byte that is a unit of its own (stopped set) or to near limit (fewer than thirty-two
// bytes left, or one more when a lead byte is left open), a unit boundary either way. Two-byte
// units pass with the rest of their block; only a stop byte that could trail ("{" after 0x81,
// say) is looked at more closely.
QUELVANE_SSE2 const Byte* PassUnitsSse2(const ClassScan& scan, const Byte* p, const Byte* limit, bool& stopped) {
  if (scan.asciiStopCount == 0) {  // every unit belongs: on to the limit, a unit boundary
    stopped = true;
    return limit;
  }
  // Unused stop slots repeat a used one, so the first two slots hold every stop of a class of two.
  return scan.asciiStopCount <= 2 ? PassBlocksSse2(scan, p, limit, stopped, false)
                                  : PassBlocksSse2(scan, p, limit, stopped, true);
}
#endif

// The run of a class repeat.

// The index of x's lowest set bit (x not 0). __builtin_ctzll is a library call in 32-bit code.
QUELVANE_INLINE int LowestBit(uint64_t x) {
  uint32_t low = uint32_t(x);
  return low ? __builtin_ctz(low) : 32 + __builtin_ctz(uint32_t(x >> 32));
}

// The step word of eight units of their own.
constexpr uint64_t kUnitWord = 0x0101010101010101u * ClassScan::kStepUnit;

// The steps of the eight bytes from p, the first in the low byte.
QUELVANE_INLINE uint64_t StepWord(const uint8_t* step, const Byte* p) {
  uint32_t low = uint32_t(step[p[0]]) | uint32_t(step[p[1]]) << 8 | uint32_t(step[p[2]]) << 16 |
                 uint32_t(step[p[3]]) << 24;
  uint32_t high = uint32_t(step[p[4]]) | uint32_t(step[p[5]]) << 8 | uint32_t(step[p[6]]) << 16 |
                  uint32_t(step[p[7]]) << 24;
  return uint64_t(high) << 32 | low;
}

// The end of the run of units of cls from p, a unit boundary, before limit: one table look-up per
// single byte. As limit is a unit boundary too, a two-byte unit that starts before it ends before
// it, so its trail byte is looked for before limit alone.
QUELVANE_INLINE const Byte* PassClass(const ProgramClass& cls, const Byte* p, const Byte* limit) {
  const ClassScan& scan = cls.scan;
#if defined(QUELVANE_SSE2_CODE)
  if (scan.passesUnits && CurrentScanLevel() >= ScanLevel::kSse2) {
    bool stopped = false;
    p = PassUnitsSse2(scan, p, limit, stopped);
    if (stopped) return p;
  }
#endif
  const uint8_t* step = scan.step;
  bool allPairs = scan.allPairs;
  for (;;) {
    // Single-byte units eight at a time: their steps as one word, whose first byte other
    // than kStepUnit is where the run ends, so that a run ends on one branch wherever it ends (a
    // short one mostly in its first word). Sixteen at a time first, by compares where the
    // class has few ASCII stop bytes, by look-ups where it has more and SSSE3 is there.
    unsigned kind;  // the step of the byte at p, taken from the word rather than read again
#if defined(QUELVANE_SSE2_CODE)
    if (scan.asciiStopCount < 0 && CurrentScanLevel() >= ScanLevel::kSsse3) {
      // Where the blocks stop short of the limit, the byte they stop at is the run's end
      // unless it is a single byte above 0x7F of the class, which the words pass.
      p = SkipAsciiSsse3(scan, p, limit);
      if (limit - p >= 16 && (kind = step[*p]) != ClassScan::kStepUnit) goto decided;
    }
#endif
    if (scan.asciiStopCount >= 0) p = SkipAscii(scan, p, limit);
    for (;; p += 8) {
      if (limit - p < 8) {
        while (p < limit && step[*p] == ClassScan::kStepUnit) ++p;
        if (p >= limit) return p;
        kind = step[*p];
        break;
      }
      if (uint64_t others = StepWord(step, p) ^ kUnitWord) {
        int shift = LowestBit(others) & ~7;
        p += shift >> 3;
        kind = (unsigned(others >> shift) & 0xFFu) ^ ClassScan::kStepUnit;
        break;
      }
    }
  decided:
    if (kind == ClassScan::kStepEnd) return p;
    // A lead byte: a two-byte unit, or a single byte if no trail byte follows.
    if (p + 1 < limit && IsTrailByte(p[1])) {
      if (!allPairs && !cls.set.MatchesPair((unsigned(*p) << 8) | p[1])) return p;
      p += 2;
    } else {
      if (!scan.single[*p]) return p;
      ++p;
    }
  }
}

}  // namespace
}  // namespace matcher

#endif
