// Matching: runs a program over a subject as a backtracking machine, in Perl's order.
//
// The backtracking state lives in Scratch::stack on the heap, never on the native stack, and a
// search stops with kTooComplex when it has taken more steps or entries than its budget allows.
// Start positions are tried leftmost first: only line starts (line feeds found by SSE2 blocks, or
// memchr) for a pattern that begins with ^ under m, and only where the first few bytes fit
// (Program::startBytes). Nothing is prepared per search in proportion to the subject (no pass
// over it before searching): the tool searches again from each match's end, and such a pass
// would make its loop quadratic.
//
// Block scans: line feeds, runs of ASCII bytes in a class and runs of two-byte characters in a
// class such as [^{}] are passed sixteen or thirty-two bytes at a time with SSE2 where the
// processor has it (the 32-bit library asks once, as it is loaded), runs of a class of many ASCII
// bytes such as [_a-zA-Z] with SSSE3 where it has that too, and with plain loops elsewhere; all
// give the same answers, and the tests run each kind.
//
// The memo: a greedy, unbounded repeat of one unit outside every loop learns, when all of its
// choices have failed, the stretch its unit covers and that the continuation fails from every
// position in it. Without backreferences the continuation's outcome depends on the position
// alone, so a later start in the same search that enters the repeat inside that stretch fails at
// once, and one that reaches it skips it; where every match must reach such a repeat through
// units it takes itself (Program::gates), whole starts inside the stretch are skipped. This keeps
// the function pattern linear on text where a ")" is never reachable.
//
// The budget: every piece of work whose amount depends on the subject or the pattern is either
// bounded by a small constant per step or paid from the same count of steps that ends a search
// in kTooComplex, so that a search ends, with an answer or with the error, in time linear in
// (subject x pattern) at most. Repeats pay for the bytes they scan, and stepping back from a
// repeat's end walks only bytes its scan paid for; a walk back to find how a run of lead bytes
// pairs up is paid for by the byte; a start costs nothing per group. Whatever is added here must
// keep to this.
#include <algorithm>
#include <cstring>

#if defined(__i386__) || defined(__x86_64__)
#include <emmintrin.h>
#include <tmmintrin.h>
// Functions with SSE2 code are compiled for SSE2 whatever the rest is compiled for (the 32-bit
// library for any i686), and are called only when g_useSse2 says the processor has it. Their
// names end in Sse2: the library's build checks that no other function holds an SSE2 instruction.
// The same for the scans with SSSE3 code, g_useSsse3 and names that end in Ssse3.
#define QUELVANE_SSE2_CODE 1
#define QUELVANE_SSE2 __attribute__((target("sse2")))
#define QUELVANE_SSSE3 __attribute__((target("ssse3")))
#endif

#include "engine.h"

namespace matcher {
namespace {

using Byte = unsigned char;

#if defined(QUELVANE_SSE2_CODE)
// Whether searches take the SSE2 scans, and the SSSE3 ones: set as the library is loaded, and by
// the switches for tests.
bool g_useSse2 = ProcessorHasSse2();
bool g_useSsse3 = ProcessorHasSsse3();

// The bytes of a block that are one of the class's few ASCII stop bytes, as a vector of 0xFF
// and 0 bytes. Unused stop slots repeat a used one (or hold 0x80).
QUELVANE_SSE2 inline __m128i StopBytesSse2(const CharClass& cls, __m128i block) {
  const __m128i* stops = reinterpret_cast<const __m128i*>(cls.asciiStops);
  return _mm_or_si128(
      _mm_or_si128(_mm_cmpeq_epi8(block, _mm_loadu_si128(stops)), _mm_cmpeq_epi8(block, _mm_loadu_si128(stops + 1))),
      _mm_or_si128(_mm_cmpeq_epi8(block, _mm_loadu_si128(stops + 2)), _mm_cmpeq_epi8(block, _mm_loadu_si128(stops + 3))));
}

// The first byte from p on that is one of the class's few ASCII stop bytes or above 0x7F, or
// where fewer than sixteen bytes are left before limit: up to there every byte is a unit of the
// class by itself.
QUELVANE_SSE2 const Byte* SkipAsciiSse2(const CharClass& cls, const Byte* p, const Byte* limit) {
  while (limit - p >= 16) {
    __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    __m128i hit = _mm_or_si128(block, StopBytesSse2(cls, block));  // the sign bit: above 0x7F
    if (unsigned mask = unsigned(_mm_movemask_epi8(hit))) return p + __builtin_ctz(mask);
    p += 16;
  }
  return p;
}

// The bytes of a block outside a set of ASCII bytes given by rows (as CharClass::asciiRows holds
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

// The first byte from p on that is not an ASCII unit of the class, a byte above 0x7F included,
// or where fewer than sixteen bytes are left before limit; for a class with more ASCII stop bytes
// than SkipAsciiSse2 compares.
QUELVANE_SSSE3 const Byte* SkipAsciiSsse3(const CharClass& cls, const Byte* p, const Byte* limit) {
  const __m128i rows = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cls.asciiRows));
  for (; limit - p >= 16; p += 16)
    if (unsigned mask = OutsideSsse3(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), rows))
      return p + __builtin_ctz(mask);
  return p;
}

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

// PassUnitsSse2's loop, for a class of at most two stop bytes (four false) or of up to four:
// with two, fewer registers hold the stop bytes, which the 32-bit library has few of.
QUELVANE_SSE2 inline __attribute__((always_inline)) const Byte* PassBlocksSse2(const CharClass& cls, const Byte* p,
                                                                               const Byte* limit, bool& stopped,
                                                                               bool four) {
  const __m128i* slots = reinterpret_cast<const __m128i*>(cls.asciiStops);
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
// (CharClass::passesUnits): from p, a unit boundary, by blocks up to the
// first stop byte that is a unit of its own (stopped set) or to near limit (fewer than thirty-two
// bytes left, or one more when a lead byte is left open), a unit boundary either way. Two-byte
// units pass with the rest of their block; only a stop byte that could trail ("{" after 0x81,
// say) is looked at more closely.
QUELVANE_SSE2 const Byte* PassUnitsSse2(const CharClass& cls, const Byte* p, const Byte* limit, bool& stopped) {
  if (cls.asciiStopCount == 0) {  // every unit belongs: on to the limit, a unit boundary
    stopped = true;
    return limit;
  }
  // Unused stop slots repeat a used one, so the first two slots hold every stop of a class of two.
  return cls.asciiStopCount <= 2 ? PassBlocksSse2(cls, p, limit, stopped, false)
                                 : PassBlocksSse2(cls, p, limit, stopped, true);
}

// LastByte for stretches longer than a few bytes: sixteen bytes at a time, from p down to lo.
QUELVANE_SSE2 const Byte* LastByteSse2(const Byte* lo, const Byte* p, Byte b) {
  const __m128i bytes = _mm_set1_epi8(char(b));
  while (p - lo >= 16) {
    const Byte* block = p - 15;
    unsigned mask = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(block)), bytes)));
    if (mask) return block + (31 - __builtin_clz(mask));
    p -= 16;
  }
  for (;; --p) {
    if (*p == b) return p;
    if (p == lo) return nullptr;
  }
}
#else
constexpr bool g_useSse2 = false;
constexpr bool g_useSsse3 = false;
#endif

// The scan of a class repeat is the innermost loop of most searches; inlined, its set-up folds
// into the repeat's.
#if defined(__GNUC__)
#define QUELVANE_INLINE inline __attribute__((always_inline))
#else
#define QUELVANE_INLINE inline
#endif

enum EntryKind : uint32_t {
  kAlternative,    // resume at pc with pos
  kRestoreCapture, // captures[a] = b
  kRestoreLoop,    // counts[a] = b, iterationStarts[a] = pos
  kLoopIterate,    // a lazy loop's next iteration: the loop test at pc, from pos
  kGreedyRepeat,   // a greedy repeat at pc last tried its continuation at pos; a: lowest end; b: lead run
  kLazyRepeat,     // a lazy repeat at pc took a units up to pos
};

constexpr uint32_t Tag(EntryKind kind, int pc) { return uint32_t(kind) | (uint32_t(pc) << 4); }

// The last byte b in [lo, p], or null: the first few bytes one by one, as the byte mostly stands
// close by, then sixteen at a time where the processor has SSE2.
QUELVANE_INLINE const Byte* LastByte(const Byte* lo, const Byte* p, Byte b) {
  const Byte* near = p - lo > 16 ? p - 16 : lo;
  while (*p != b) {
    if (p == near) {
      if (p == lo) return nullptr;
#if defined(QUELVANE_SSE2_CODE)
      if (g_useSse2) return LastByteSse2(lo, p - 1, b);
#endif
      while (*--p != b)
        if (p == lo) return nullptr;
      return p;
    }
    --p;
  }
  return p;
}

// v = n copies of value. Every search of a program resets its scratch so, to the same sizes: the
// common case is a plain loop over the few elements.
template <class T>
QUELVANE_INLINE void Reset(std::vector<T>& v, size_t n, const T& value) {
  if (v.size() != n) v.assign(n, value);
  else
    for (T& x : v) x = value;
}

bool IsWordByte(unsigned b) {
  return (b >= '0' && b <= '9') || ((b | 0x20) >= 'a' && (b | 0x20) <= 'z') || b == '_';
}

// The number of consecutive lead bytes that end at p - 1, not counting bytes before lo.
intptr_t LeadRunBefore(const Byte* lo, const Byte* p) {
  const Byte* q = p;
  while (q > lo && IsLeadByte(q[-1])) --q;
  return p - q;
}

class Machine {
 public:
  Machine(const Program& program, const Byte* begin, const Byte* end, Scratch& scratch, uint64_t steps,
          size_t stackLimit)
      : prog_(program), begin_(begin), end_(end), s_(scratch), steps_(steps), stackLimit_(stackLimit) {
    Reset(s_.captures, 2 * size_t(program.captures + 1), intptr_t(-1));
    Reset(s_.counts, size_t(program.loops), intptr_t(0));
    Reset(s_.iterationStarts, size_t(program.loops), static_cast<const Byte*>(nullptr));
    // One slot more, the first: the one of every repeat without a slot of its own, never marked
    // failed, so that a repeat needs no test of whether it has one.
    if (s_.memos.size() != size_t(program.memos) + 1) s_.memos.assign(size_t(program.memos) + 1, Memo());
    for (Memo& memo : s_.memos) memo.failFrom = nullptr;  // the rest is read only once it is set
    if (s_.stack.size() < 64) s_.stack.resize(64);
    stackSize_ = s_.stack.size();
  }

  // Tries one start; on a match the spans are in s_.captures.
  SearchResult Run(const Byte* start);

 private:
  bool Push(EntryKind kind, int pc, const Byte* pos, int32_t a, intptr_t b) {
    if (top_ == stackSize_) {
      if (top_ >= stackLimit_) return false;
      s_.stack.resize(std::min(stackLimit_, top_ * 2));
      stackSize_ = s_.stack.size();
    }
    s_.stack[top_++] = Entry{Tag(kind, pc), a, pos, b};
    return true;
  }

  int UnitAt(const Byte* p, unsigned& code) const {
    int length = UnitLength(p, end_);
    code = UnitCode(p, length);
    return length;
  }

  // Whether the one-unit instruction in matches at p; its length in length.
  bool UnitMatches(const Inst& in, const Byte* p, int& length) const {
    if (p >= end_) return false;
    Byte b = *p;
    if (!IsLeadByte(b) || p + 1 >= end_ || !IsTrailByte(p[1])) {
      length = 1;
      switch (in.op) {
        case Op::kUnit: return (in.fold ? (b | 0x20u) : b) == in.unit;
        case Op::kClass: return prog_.classes[in.arg].single[b];
        case Op::kAny: return true;
        default: return b != '\n';
      }
    }
    length = 2;
    unsigned code = (unsigned(b) << 8) | p[1];
    switch (in.op) {
      case Op::kUnit: return !in.fold && code == in.unit;
      case Op::kClass: return prog_.classes[in.arg].MatchesPair(code);
      default: return true;
    }
  }

  // The index of x's lowest set bit (x not 0). __builtin_ctzll is a library call in 32-bit code.
  static QUELVANE_INLINE int LowestBit(uint64_t x) {
    uint32_t low = uint32_t(x);
    return low ? __builtin_ctz(low) : 32 + __builtin_ctz(uint32_t(x >> 32));
  }

  // The steps of the eight bytes from p, the first in the low byte.
  static QUELVANE_INLINE uint64_t StepWord(const uint8_t* step, const Byte* p) {
    uint32_t low = uint32_t(step[p[0]]) | uint32_t(step[p[1]]) << 8 | uint32_t(step[p[2]]) << 16 |
                   uint32_t(step[p[3]]) << 24;
    uint32_t high = uint32_t(step[p[4]]) | uint32_t(step[p[5]]) << 8 | uint32_t(step[p[6]]) << 16 |
                    uint32_t(step[p[7]]) << 24;
    return uint64_t(high) << 32 | low;
  }

  // Passes the bytes from p that are units of cls on their own (step 1), by blocks; with few
  // stop bytes, up to the first byte that is not such a unit.
  static QUELVANE_INLINE const Byte* SkipPlain(const CharClass& cls, const Byte* p, const Byte* limit) {
#if defined(QUELVANE_SSE2_CODE)
    if (cls.asciiStopCount >= 0 && g_useSse2) return SkipAsciiSse2(cls, p, limit);
#endif
    const uint8_t* step = cls.step;
    while (limit - p >= 8 && (step[p[0]] & step[p[1]] & step[p[2]] & step[p[3]] & step[p[4]] & step[p[5]] &
                              step[p[6]] & step[p[7]]) == 1)
      p += 8;
    return p;
  }

  // Takes units matching in from p while fewer than max (-1: no bound) are taken and p is not
  // stop; returns the end and adds the units taken to count (with no bound, count is not kept:
  // nothing asks for it).
  QUELVANE_INLINE const Byte* Scan(const Inst& in, const Byte* p, long max, const Byte* stop, long& count) const {
    if (in.op == Op::kClass) {
      const CharClass& cls = prog_.classes[in.arg];
      const Byte* limit = stop ? stop : end_;
      if (max < 0) {
        // The common case: no count to keep, one table look-up per single byte.
#if defined(QUELVANE_SSE2_CODE)
        if (cls.passesUnits && g_useSse2) {
          bool stopped = false;
          p = PassUnitsSse2(cls, p, limit, stopped);
          if (stopped) return p;
        }
#endif
        const uint8_t* step = cls.step;
        bool allPairs = cls.allPairs;
        for (;;) {
          // Single-byte units eight at a time: their steps as one word, whose first byte other
          // than 1 is where the run ends, so that a run ends on one branch wherever it ends (a
          // short one mostly in its first word). Sixteen at a time first, by compares where the
          // class has few ASCII stop bytes, by look-ups where it has more and SSSE3 is there.
          unsigned kind;  // the step of the byte at p, taken from the word rather than read again
#if defined(QUELVANE_SSE2_CODE)
          if (cls.asciiStopCount < 0 && g_useSsse3) {
            // Where the blocks stop short of the limit, the byte they stop at is the run's end
            // unless it is a single byte above 0x7F of the class, which the words pass.
            p = SkipAsciiSsse3(cls, p, limit);
            if (limit - p >= 16 && (kind = step[*p]) != 1) goto decided;
          }
#endif
          if (cls.asciiStopCount >= 0) p = SkipPlain(cls, p, limit);
          for (;; p += 8) {
            if (limit - p < 8) {
              while (p < limit && step[*p] == 1) ++p;
              if (p >= limit) return p;
              kind = step[*p];
              break;
            }
            if (uint64_t others = StepWord(step, p) ^ 0x0101010101010101u) {
              int shift = LowestBit(others) & ~7;
              p += shift >> 3;
              kind = (unsigned(others >> shift) & 0xFFu) ^ 1u;
              break;
            }
          }
        decided:
          if (kind == 0) return p;
          // A lead byte: a two-byte unit, or a single byte if no trail byte follows.
          if (p + 1 < end_ && IsTrailByte(p[1])) {
            if (!allPairs && !cls.MatchesPair((unsigned(*p) << 8) | p[1])) return p;
            p += 2;
          } else {
            if (!cls.single[*p]) return p;
            ++p;
          }
        }
      }
      while (count != max && p < limit) {
        Byte b = *p;
        if (IsLeadByte(b) && p + 1 < end_ && IsTrailByte(p[1])) {
          if (!cls.MatchesPair((unsigned(b) << 8) | p[1])) break;
          p += 2;
        } else {
          if (!cls.single[b]) break;
          ++p;
        }
        ++count;
      }
      return p;
    }
    if (max < 0 && (in.op == Op::kAny || in.op == Op::kAnyNotLF)) {
      // Every unit, or every unit but a line feed, which never trails and so ends the scan
      // wherever it stands; the limit is a unit boundary.
      const Byte* limit = stop ? stop : end_;
      if (in.op == Op::kAny || p == limit) return limit;
      const Byte* lineFeed = static_cast<const Byte*>(std::memchr(p, '\n', size_t(limit - p)));
      return lineFeed ? lineFeed : limit;
    }
    int length;
    while (count != max && p != stop && UnitMatches(in, p, length)) p += length, ++count;
    return p;
  }

  // Whether the unit that ends at p, a unit boundary, is a word character. Two-byte units never
  // are, so only a word byte that could trail a lead byte before it needs a look further back.
  bool WordBefore(const Byte* p) {
    if (p == begin_ || !IsWordByte(p[-1])) return false;
    return !(p - 2 >= begin_ && IsTrailByte(p[-1]) && IsLeadByte(p[-2]) && UnitStartsAt(p - 2));
  }

  // Whether a unit starts at q, a lead byte: whether an even number of lead bytes stands between
  // q and the unit boundary below it. The stretch of lead bytes looked at last is kept, so that
  // questions about the same run (a start walking through it, a repeat giving it back unit by
  // unit) are answered at once; anything else is found by a walk back, which stops at the start
  // of this attempt (a unit boundary) or where the kept stretch ends, and is paid from the budget.
  bool UnitStartsAt(const Byte* q) {
    if (q < leads_.from || q >= leads_.to) {
      const Byte* floor = start_ <= q ? start_ : begin_;
      const Byte* r = q;
      while (r > floor && r != leads_.to && IsLeadByte(r[-1])) --r;
      Charge(uint64_t(q - r));
      if (r != leads_.to) leads_.from = r;
      leads_.to = q + 1;
    }
    return ((q - leads_.from) & 1) == 0;
  }
  bool WordAt(const Byte* p) const {
    if (p >= end_) return false;
    return UnitLength(p, end_) == 1 && IsWordByte(*p);
  }

  bool Check(Assertion assertion, const Byte* p) {
    switch (assertion) {
      case Assertion::kBeginText: return p == begin_;
      case Assertion::kBeginLine: return p == begin_ || (p < end_ && p[-1] == '\n');
      case Assertion::kEndText: return p == end_;
      case Assertion::kEndTextOrLast: return p == end_ || (p + 1 == end_ && *p == '\n');
      case Assertion::kEndLine: return p == end_ || *p == '\n';
      case Assertion::kWordBoundary: return WordBefore(p) != WordAt(p);
      case Assertion::kNotWordBoundary: return WordBefore(p) == WordAt(p);
    }
    return false;
  }

  // The unit boundary before p (p > lo, lo a boundary); run caches the lead run before p - 1,
  // so that a repeat giving back a run of lead bytes unit by unit walks over it once.
  const Byte* Previous(const Byte* lo, const Byte* p, intptr_t& run) const {
    // Most often the byte before cannot trail, or no lead byte stands before it: one byte back.
    if (run < 0 && (p - 1 == lo || !IsTrailByte(p[-1]) || !IsLeadByte(p[-2]))) return p - 1;
    if (run < 0) run = LeadRunBefore(lo, p - 1);
    if ((run & 1) && IsTrailByte(p[-1])) {
      run = run >= 3 ? run - 2 : -1;
      return p - 2;
    }
    run = run >= 1 ? run - 1 : -1;
    return p - 1;
  }

  // Whether the continuation of a repeat may start at p, by its first byte.
  bool MayFollow(const Inst& in, const Byte* p) const {
    if (in.follow < 0) return true;
    return p < end_ && prog_.followSets[in.follow].Has(*p);
  }

  // The highest position in [lo, p] from which the continuation may start, or null.
  const Byte* Candidate(const Inst& in, const Byte* lo, const Byte* p, intptr_t& run) const {
    if (in.followByte >= 0) {
      // A byte below 0x40 starts a unit wherever it stands: look for it byte by byte.
      if (p == end_) {
        if (p == lo) return nullptr;
        --p;
      }
      run = -1;
      return LastByte(lo, p, Byte(in.followByte));
    }
    for (;;) {
      if (MayFollow(in, p)) return p;
      if (p <= lo) return nullptr;
      p = Previous(lo, p, run);
    }
  }

  // The end of the units a repeat must take at least from p, or null when fewer stand there;
  // count gets their number. From any unit boundary between p and where they ran out the same
  // units run out sooner, so that stretch is kept and entering the repeat in it fails at once:
  // starts walking through a stretch too short for the repeat do not each take it again.
  QUELVANE_INLINE const Byte* Minimum(int pc, const Byte* p, long& count) {
    const Inst& in = prog_.insts[size_t(pc)];
    if (in.min == 0) return p;
    if (in.min == 1) {  // the common +: one unit, without a counting scan
      int length;
      if (!UnitMatches(prog_.insts[size_t(pc) + 1], p, length)) return nullptr;
      count = 1;
      return p + length;
    }
    if (pc == short_.pc && short_.from <= p && p <= short_.to) return nullptr;
    const Byte* q = Scan(prog_.insts[size_t(pc) + 1], p, in.min, nullptr, count);
    if (count == in.min) return q;  // paid for with the rest of the repeat's units
    Charge(uint64_t(q - p));
    short_ = ShortStretch{pc, p, q};
    return nullptr;
  }

  // Takes work from the budget; once it is spent, the next step ends the search.
  void Charge(uint64_t work) { steps_ = steps_ > work ? steps_ - work : 0; }

  // A stretch of lead bytes whose unit boundaries are known: from, a unit boundary, and every
  // byte up to to (not included) a lead byte, so the boundaries in it stand an even distance
  // from from. Boundaries belong to the subject, so what is known holds for the whole search.
  struct LeadStretch {
    const Byte* from = nullptr;
    const Byte* to = nullptr;
  };

  const Program& prog_;
  const Byte* begin_;
  const Byte* end_;
  Scratch& s_;
  uint64_t steps_;
  size_t stackLimit_;
  size_t stackSize_ = 0;  // s_.stack.size(), kept here: a vector of 24-byte entries divides for it
  size_t top_ = 0;
  const Byte* start_ = nullptr;  // the start being tried, a unit boundary
  LeadStretch leads_{begin_, begin_};
  // The repeat (instruction pc) that, entered anywhere from from to to, cannot take its minimum.
  struct ShortStretch {
    int pc = -1;
    const Byte* from = nullptr;
    const Byte* to = nullptr;
  } short_;
};

SearchResult Machine::Run(const Byte* start) {
  const Inst* insts = prog_.insts.data();
  intptr_t* caps = s_.captures.data();
  // Every group is unset here without a pass over them: the constructor unset them all, and an
  // attempt that fails undoes every write it made (each one pushed its restore entry), so a
  // start costs nothing in proportion to the number of groups.
  start_ = start;
  top_ = 0;
  int pc = prog_.entry;
  const Byte* pos = start;
  // The handlers by Op. Each one ends with a jump of its own to the next instruction's handler
  // (QUELVANE_NEXT), so that the processor learns each handler's usual successor; one jump shared
  // by all, which is what a switch compiles to, it mostly guesses wrong.
  static const void* const kHandlers[] = {&&unitOp,    &&unitOp,     &&unitOp,       &&unitOp,
                                          &&assertOp,  &&saveOp,     &&clearOp,      &&splitOp,
                                          &&jumpOp,    &&repeatOp,   &&loopStartOp,  &&loopTestOp,
                                          &&loopEndOp, &&matchOp};
  static_assert(int(Op::kUnit) == 0 && int(Op::kClass) == 1 && int(Op::kAny) == 2 && int(Op::kAnyNotLF) == 3 &&
                    int(Op::kAssert) == 4 && int(Op::kSave) == 5 && int(Op::kClear) == 6 && int(Op::kSplit) == 7 &&
                    int(Op::kJump) == 8 && int(Op::kRepeatUnit) == 9 && int(Op::kLoopStart) == 10 &&
                    int(Op::kLoopTest) == 11 && int(Op::kLoopEnd) == 12 && int(Op::kMatch) == 13,
                "kHandlers follows the order of Op");
#define QUELVANE_NEXT()                                  \
  do {                                                   \
    if (steps_-- == 0) return SearchResult::kTooComplex; \
    goto* kHandlers[size_t(insts[pc].op)];               \
  } while (0)

  QUELVANE_NEXT();
unitOp: {  // kUnit, kClass, kAny, kAnyNotLF
  int length;
  if (!UnitMatches(insts[pc], pos, length)) goto fail;
  pos += length;
  ++pc;
  QUELVANE_NEXT();
}
assertOp:
  if (!Check(insts[pc].assertion, pos)) goto fail;
  ++pc;
  QUELVANE_NEXT();
saveOp: {
  int slot = insts[pc].arg;
  if (!Push(kRestoreCapture, 0, nullptr, slot, caps[slot])) return SearchResult::kTooComplex;
  caps[slot] = pos - begin_;
  ++pc;
  QUELVANE_NEXT();
}
clearOp: {
  int slot = insts[pc].arg;
  if (!Push(kRestoreCapture, 0, nullptr, slot, caps[slot]) ||
      !Push(kRestoreCapture, 0, nullptr, slot + 1, caps[slot + 1]))
    return SearchResult::kTooComplex;
  caps[slot] = caps[slot + 1] = -1;
  ++pc;
  QUELVANE_NEXT();
}
splitOp:
  if (!Push(kAlternative, insts[pc].y, pos, 0, 0)) return SearchResult::kTooComplex;
  pc = insts[pc].x;
  QUELVANE_NEXT();
jumpOp:
  pc = insts[pc].x;
  QUELVANE_NEXT();
repeatOp: {
  const Inst& in = insts[pc];
  const Inst& unit = insts[pc + 1];
  if (in.greedy) {
    Memo* memo = &s_.memos[size_t(in.arg + 1)];
    if (memo->failFrom && memo->failFrom <= pos && pos <= memo->stretchEnd) goto fail;
    long count = 0;
    const Byte* lowest;
    const Byte* stop;
    const Byte* p;
    // The scan stops where an earlier failure is known to stretch from.
    if (in.min == 1) {
      // The common +: its one unit is the scan's first, with no look of its own.
      stop = memo->failFrom && memo->failFrom > pos ? memo->failFrom : nullptr;
      p = Scan(unit, pos, in.max, stop, count);
      if (p == pos) goto fail;
      lowest = pos + UnitLength(pos, end_);
    } else {
      lowest = Minimum(pc, pos, count);
      if (!lowest) goto fail;
      stop = memo->failFrom && memo->failFrom >= lowest ? memo->failFrom : nullptr;
      p = Scan(unit, lowest, in.max, stop, count);
    }
    const Byte* known = stop && p == stop && (count != in.max) ? stop : nullptr;
    uint64_t scanned = uint64_t(p - pos);
    if (known) p = memo->stretchEnd;
    if (steps_ <= scanned) return SearchResult::kTooComplex;
    steps_ -= scanned;
    memo->pendingEnd = p;
    intptr_t run = -1;
    const Byte* c = nullptr;
    if (!known) c = Candidate(in, lowest, p, run);
    else if (known != lowest) c = Candidate(in, lowest, Previous(lowest, known, run), run);
    if (!c) {
      if (in.arg >= 0) memo->failFrom = lowest, memo->stretchEnd = p;
      goto fail;
    }
    // With no shorter choice left there is nothing to come back to.
    if (c > lowest && !Push(kGreedyRepeat, pc, c, int32_t(lowest - begin_), run))
      return SearchResult::kTooComplex;
    pos = c;
    pc = in.x;
    if (in.takesFollowByte) ++pos, ++pc;
    QUELVANE_NEXT();
  }
  long count = 0;
  const Byte* lowest = Minimum(pc, pos, count);
  if (!lowest) goto fail;
  Charge(uint64_t(lowest - pos));
  pos = lowest;
  if (!Push(kLazyRepeat, pc, pos, int32_t(count), 0)) return SearchResult::kTooComplex;
  pc = in.x;
  QUELVANE_NEXT();
}
loopStartOp: {
  int loop = insts[pc].arg;
  if (!Push(kRestoreLoop, 0, s_.iterationStarts[loop], loop, s_.counts[loop])) return SearchResult::kTooComplex;
  s_.counts[loop] = 0;
  s_.iterationStarts[loop] = nullptr;
  ++pc;
  QUELVANE_NEXT();
}
loopTestOp: {
  const Inst& in = insts[pc];
  intptr_t n = s_.counts[in.arg];
  if (n >= in.min && pos == s_.iterationStarts[in.arg]) {
    pc = in.x;  // the last iteration matched the empty string: leave, as Perl does
    QUELVANE_NEXT();
  }
  if (n >= in.min && in.max >= 0 && n >= in.max) {
    pc = in.x;
    QUELVANE_NEXT();
  }
  if (n >= in.min && !in.greedy) {
    if (!Push(kLoopIterate, pc, pos, 0, 0)) return SearchResult::kTooComplex;
    pc = in.x;
    QUELVANE_NEXT();
  }
  if (n >= in.min && !Push(kAlternative, in.x, pos, 0, 0)) return SearchResult::kTooComplex;
  if (!Push(kRestoreLoop, 0, s_.iterationStarts[in.arg], in.arg, n)) return SearchResult::kTooComplex;
  s_.iterationStarts[in.arg] = pos;
  ++pc;
  QUELVANE_NEXT();
}
loopEndOp: {
  int loop = insts[pc].arg;
  if (!Push(kRestoreLoop, 0, s_.iterationStarts[loop], loop, s_.counts[loop])) return SearchResult::kTooComplex;
  ++s_.counts[loop];
  pc = insts[pc].x;
  QUELVANE_NEXT();
}
matchOp:
  caps[0] = start - begin_;
  caps[1] = pos - begin_;
  return SearchResult::kMatch;

fail:
  for (;;) {
    if (top_ == 0) return SearchResult::kNoMatch;
    if (steps_-- == 0) return SearchResult::kTooComplex;
    Entry& e = s_.stack[--top_];
    int at = int(e.tag >> 4);
    switch (EntryKind(e.tag & 15)) {
      case kAlternative:
        pc = at, pos = e.pos;
        break;
      case kRestoreCapture:
        caps[e.a] = e.b;
        continue;
      case kRestoreLoop:
        s_.counts[e.a] = e.b;
        s_.iterationStarts[e.a] = e.pos;
        continue;
      case kLoopIterate: {
        const Inst& test = insts[at];
        const Byte* from = e.pos;
        if (!Push(kRestoreLoop, 0, s_.iterationStarts[test.arg], test.arg, s_.counts[test.arg]))
          return SearchResult::kTooComplex;
        s_.iterationStarts[test.arg] = from;
        pc = at + 1, pos = from;
        break;
      }
      case kGreedyRepeat: {
        const Inst& rep = insts[at];
        const Byte* lowest = begin_ + e.a;
        const Byte* c = nullptr;
        intptr_t run = e.b;
        if (e.pos > lowest) c = Candidate(rep, lowest, Previous(lowest, e.pos, run), run);
        if (!c) {
          if (rep.arg >= 0) {
            Memo& memo = s_.memos[size_t(rep.arg + 1)];
            memo.failFrom = lowest;
            memo.stretchEnd = memo.pendingEnd;
          }
          continue;
        }
        ++top_;
        e.pos = c;
        e.b = run;
        pc = rep.x, pos = c;
        if (rep.takesFollowByte) ++pos, ++pc;
        break;
      }
      case kLazyRepeat: {
        const Inst& rep = insts[at];
        int length;
        if ((rep.max >= 0 && e.a >= rep.max) || !UnitMatches(insts[at + 1], e.pos, length)) continue;
        ++top_;
        e.pos += length;
        if (e.a < INT32_MAX) ++e.a;
        pc = rep.x, pos = e.pos;
        break;
      }
    }
    QUELVANE_NEXT();  // on from the alternative taken
  }
#undef QUELVANE_NEXT
}

// Whether a match may start at s, by the first bytes and the bytes of Program::prefix.
inline bool PrefixFits(const Program& program, const Byte* s, const Byte* end) {
  if (s >= end) return program.prefix.empty() && !program.hasFirstBytes;
  const uint8_t* table = program.startBytes;
  unsigned bits = table[s[0]];
  if (!(bits & 1)) return false;
  for (unsigned i = 1; i < program.prefixLength; ++i) {
    if (bits & 0x80) return true;  // a lead byte before: the units after it may be shifted
    if (s + i >= end) return false;
    bits = table[s[i]];
    if (!(bits & (1u << i))) return false;
  }
  return true;
}

// The first line start after a line feed at p or later, before end, where a match may start
// by Program::prefix; null when there is none.
const Byte* NextLineStart(const Program& program, const Byte* p, const Byte* end) {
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
  return NextLineStart(program, p, end);
}

// NextLineStartSse2 for a program with two bytes of Program::prefix or more: where a block holds
// more than one line start, which is where the look-ups pay for themselves, the first two bytes of
// every start are looked up for the whole block at once (Program::startRows), and only the starts
// left are looked at one by one.
QUELVANE_SSSE3 const Byte* NextLineStartSsse3(const Program& program, const Byte* p, const Byte* end) {
  const __m128i lineFeeds = _mm_set1_epi8('\n');
  const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(program.startRows[0]));
  const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(program.startRows[1]));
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
  return NextLineStart(program, p, end);
}
#else
const Byte* NextLineStartSse2(const Program& program, const Byte* p, const Byte* end) {
  return NextLineStart(program, p, end);
}
const Byte* NextLineStartSsse3(const Program& program, const Byte* p, const Byte* end) {
  return NextLineStart(program, p, end);
}
#endif

}  // namespace

void LimitScans(ScanSet most) {
#if defined(QUELVANE_SSE2_CODE)
  g_useSse2 = most != ScanSet::kPlain && ProcessorHasSse2();
  g_useSsse3 = most == ScanSet::kAll && ProcessorHasSsse3();
#else
  (void)most;
#endif
}

bool ScansUseSse2() { return g_useSse2; }

SearchResult Search(const Program& program, const char* beginText, const char* endText,
                    std::vector<ptrdiff_t>& spans, Scratch& scratch, const Budget& budget) {
  const Byte* begin = reinterpret_cast<const Byte*>(beginText);
  const Byte* end = reinterpret_cast<const Byte*>(endText);
  uint64_t steps = budget.steps ? budget.steps : 50000000u + 64u * uint64_t(end - begin);
  Machine machine(program, begin, end, scratch, steps, budget.stackEntries);
  auto finish = [&](SearchResult result) {
    if (result == SearchResult::kMatch) {
      // Most patterns have few groups: element by element, not through a call to memmove.
      size_t n = scratch.captures.size();
      if (spans.size() != n) spans.resize(n);
      for (size_t i = 0; i < n; ++i) spans[i] = scratch.captures[i];
    }
    return result;
  };
  // A start inside the stretch that the gate repeat has failed from fails too: the search goes
  // on from the stretch's end.
  auto skipTo = [&](const Byte* s) -> const Byte* {
    const Byte* to = nullptr;
    for (int slot : program.gates) {
      const Memo& memo = scratch.memos[size_t(slot + 1)];
      if (memo.failFrom && memo.failFrom <= s && s < memo.stretchEnd && memo.stretchEnd > to) to = memo.stretchEnd;
    }
    return to;
  };
  if (program.anchor == Anchor::kText) return finish(machine.Run(begin));
  if (program.anchor == Anchor::kLineStart) {
    auto fits = [&](const Byte* s) { return PrefixFits(program, s, end); };
    if (begin < end && fits(begin)) {
      SearchResult result = machine.Run(begin);
      if (result != SearchResult::kNoMatch) return finish(result);
    } else if (begin == end && !program.hasFirstBytes) {
      return finish(machine.Run(begin));
    }
    for (const Byte* p = begin;;) {
      const Byte* s = g_useSsse3 && program.prefixLength >= 2 ? NextLineStartSsse3(program, p, end)
                      : g_useSse2                               ? NextLineStartSse2(program, p, end)
                                                                : NextLineStart(program, p, end);
      if (!s) return SearchResult::kNoMatch;
      if (const Byte* skip = skipTo(s)) {
        p = skip - 1;  // on from the byte before the stretch's end, a line feed or not
        continue;
      }
      SearchResult result = machine.Run(s);
      if (result != SearchResult::kNoMatch) return finish(result);
      p = s;
    }
  }
  for (const Byte* s = begin;;) {
    if (s == end) return program.hasFirstBytes ? SearchResult::kNoMatch : finish(machine.Run(s));
    if (PrefixFits(program, s, end)) {
      if (const Byte* skip = skipTo(s)) {
        s = skip;
        continue;
      }
      SearchResult result = machine.Run(s);
      if (result != SearchResult::kNoMatch) return finish(result);
    }
    s += UnitLength(s, end);
  }
}

}  // namespace matcher
