// The matcher's shared vocabulary: CP932 character units, the parsed pattern (a tree of nodes),
// the compiled program (instructions for a backtracking machine) and the three stages that
// connect them: parse.cpp (text -> tree), compile.cpp (tree -> program), match.cpp (program +
// subject -> captures). The block scans that a search runs over long stretches of the subject
// are scan_inl.h's, and scan.cpp chooses them and makes their tables. dump.cpp prints a tree for
// tests and debugging.
//
// The subject and the pattern are CP932: a lead byte followed by a trail byte is one character
// (a "unit") and matches as a whole. Every position the matcher stops at is a unit boundary of
// the subject as read forward from its first byte, so a trail byte is never seen on its own.
#ifndef QUELVANE_MATCHER_ENGINE_H
#define QUELVANE_MATCHER_ENGINE_H

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace matcher {

// CP932 lead bytes: 0x81-0x9F and 0xE0-0xFC. Trail bytes: 0x40-0x7E and 0x80-0xFC; bytes below
// 0x40 never trail, so they always start a unit wherever they stand.
struct ByteKinds {
  bool lead[256] = {};
  bool trail[256] = {};
  constexpr ByteKinds() {
    for (int b = 0; b < 256; ++b) {
      lead[b] = (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
      trail[b] = (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC);
    }
  }
};
inline constexpr ByteKinds kByteKinds{};
inline bool IsLeadByte(unsigned char b) { return kByteKinds.lead[b]; }
inline bool IsTrailByte(unsigned char b) { return kByteKinds.trail[b]; }

// The length (1 or 2) of the unit that starts at p; end bounds the look at the trail byte.
inline int UnitLength(const unsigned char* p, const unsigned char* end) {
  return (IsLeadByte(p[0]) && p + 1 < end && IsTrailByte(p[1])) ? 2 : 1;
}

// A unit's code: the byte itself for a single-byte unit, lead * 256 + trail for a two-byte one.
inline unsigned UnitCode(const unsigned char* p, int length) {
  return length == 2 ? (unsigned(p[0]) << 8) | p[1] : p[0];
}

// Pattern flags, as set by the modifiers after the delimiter and by (?imsx-imsx).
enum Flags : unsigned {
  kFoldCase = 1,        // i: ASCII letters match either case
  kMultiLine = 2,       // m: ^ and $ also at line feeds
  kDotAll = 4,          // s: "." also matches a line feed
  kExtended = 8,        // x: white space and # comments between the tokens are ignored
  kExtendedClass = 16,  // xx (with x): spaces and tabs inside a bracketed class are ignored too
};

// A set of units: single-byte units by a bitmap, two-byte units by ranges of their codes.
struct CharClass {
  uint32_t bytes[8] = {};                                  // single-byte units in the set
  std::vector<std::pair<uint16_t, uint16_t>> pairs;        // two-byte ranges, inclusive, sorted and apart
  bool negated = false;                                    // matches the units NOT in the set

  void AddByte(unsigned b) { bytes[b >> 5] |= 1u << (b & 31); }
  bool HasByte(unsigned b) const { return (bytes[b >> 5] >> (b & 31)) & 1; }
  bool MatchesByte(unsigned b) const { return HasByte(b) != negated; }
  bool MatchesPair(unsigned code) const;
  bool Matches(unsigned code, int length) const {
    return length == 1 ? MatchesByte(code) : MatchesPair(code);
  }
};

// What a search reads of a class besides the set itself: its single bytes as a table, and the
// tables of its scans (scan_inl.h). Made from the set by PrepareClassScan (scan.cpp), which fills
// in every member, so that a program's entry is written once, not cleared first.
struct ClassScan {
  explicit ClassScan(const CharClass& cls);
  bool single[256];                                        // MatchesByte
  // What each byte is to a scan of the set. The values matter: eight units of their own in a row
  // are eight bytes of kStepUnit, one word that a scan compares at once, and only kStepUnit is
  // left of an AND of such steps.
  enum Step : uint8_t {
    kStepEnd = 0,   // the byte ends a scan
    kStepUnit = 1,  // the byte is a unit of the set by itself
    kStepLead = 2,  // a lead byte, whose unit depends on the next byte
  };
  uint8_t step[256];
  // The ASCII bytes that end a scan, when there are at most four of them (count, else -1), so
  // that blocks of plain ASCII can be passed sixteen at a time: each one sixteen times, to be
  // compared with a block as it stands.
  int asciiStopCount;
  uint8_t asciiStops[4][16];
  // Every two-byte unit is in the set (negated, no ranges).
  bool allPairs;
  // Every unit that starts with a byte above 0x7F is in the set, two-byte or not, and there are
  // at most four ASCII stop bytes, so that a scan can pass whole blocks of units.
  bool passesUnits;
  // The ASCII bytes that are units of the set, by their low four bits: bit h of asciiRows[l]
  // stands for the byte h * 16 + l.
  uint8_t asciiRows[16];
};
void PrepareClassScan(const CharClass& cls, ClassScan& scan);
inline ClassScan::ClassScan(const CharClass& cls) { PrepareClassScan(cls, *this); }

// A class as a program holds it. A search reads the tables at every scan and the set only for
// two-byte units: the tables first, at the element's own address.
struct ProgramClass {
  explicit ProgramClass(const CharClass& cls) : scan(cls), set(cls) {}
  ClassScan scan;
  CharClass set;
};

// Zero-width assertions.
enum class Assertion : uint8_t {
  kBeginText,      // \A, and ^ without m
  kBeginLine,      // ^ under m: the start, or after a line feed that is not the last byte
  kEndText,        // \z
  kEndTextOrLast,  // \Z, and $ without m: the end, or before a final line feed
  kEndLine,        // $ under m: the end, or before any line feed
  kWordBoundary,   // \b
  kNotWordBoundary // \B
};

enum class NodeKind : uint8_t {
  kEmpty,      // matches the empty string
  kLiteral,    // one unit: code, fold
  kClass,      // one unit of classes[classIndex]
  kAny,        // "." : any unit but a line feed, or any unit at all with dotAll
  kAssert,     // assertion
  kGroup,      // children[0], captured as group `capture` when capture > 0
  kConcat,     // children in order
  kAlternate,  // the first of children that lets the rest match
  kRepeat,     // children[0], min to max times (max -1: no bound), greedy or lazy
};

struct Node;

// The children of a node: a run of pointers in its tree's own storage (NodeStore).
class NodeList {
 public:
  NodeList() = default;
  NodeList(Node* const* items, size_t size) : items_(items), size_(size) {}
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  Node* operator[](size_t i) const { return items_[i]; }
  Node* const* begin() const { return items_; }
  Node* const* end() const { return items_ + size_; }

 private:
  Node* const* items_ = nullptr;
  size_t size_ = 0;
};

struct Node {
  NodeKind kind = NodeKind::kEmpty;
  unsigned code = 0;        // kLiteral
  bool fold = false;        // kLiteral: ASCII case folding
  bool dotAll = false;      // kAny
  int classIndex = -1;      // kClass
  Assertion assertion = Assertion::kBeginText;
  int capture = 0;          // kGroup: 1.. for capturing groups, 0 for (?:...)
  int min = 0, max = -1;    // kRepeat
  bool greedy = true;       // kRepeat
  NodeList children;
};

// Where a parsed pattern's nodes and their lists of children live: blocks that go with the
// pattern, the first of them inside this object, so that the tree of a pattern of a few dozen
// nodes costs no allocation, a longer one a few, and none of it is freed node by node.
class NodeStore {
 public:
  NodeStore() = default;
  NodeStore(const NodeStore&) = delete;
  NodeStore& operator=(const NodeStore&) = delete;
  ~NodeStore() { Clear(); }

  Node* NewNode(NodeKind kind);
  NodeList NewList(Node* const* items, size_t size);  // a copy of items
  void Clear();  // every node and list gone
  size_t Count() const { return count_; }  // the nodes made

 private:
  void* Take(size_t bytes);
  struct Block {
    Block* next;
  };
  alignas(Node) unsigned char own_[2048];
  unsigned char* free_ = own_;                 // the unused part of the newest block
  unsigned char* freeEnd_ = own_ + sizeof own_;
  Block* blocks_ = nullptr;                    // the blocks taken from the heap, the newest first
  static constexpr size_t kFirstHeapBlock = 4096;
  size_t nextBlock_ = kFirstHeapBlock;         // the size of the next one, doubling up to a limit
  size_t count_ = 0;
};

// A parsed pattern. Its nodes live in its own store, so it is neither copied nor moved.
struct Regexp {
  NodeStore nodes;
  Node* root = nullptr;
  std::vector<CharClass> classes;
  int captures = 0;  // the number of capturing groups
};

// The most deeply groups and quantifiers may nest; deeper patterns are refused rather than
// risking the native stack in the recursive stages.
constexpr int kMaxNesting = 250;
// The largest count a quantifier may give, as in Perl.
constexpr int kMaxRepeat = 65534;
// The longest pattern text accepted.
constexpr size_t kMaxPatternLength = 1 << 20;

// Parses a pattern in Perl's match-operator form ("/re/flags", "m{re}flags", ...). On an error
// returns false with a short message naming the fault.
bool Parse(const char* text, Regexp& out, std::string& error);

// The tree as text, as in "cat{lit{a}star{cls{0-9}}}".
std::string Dump(const Regexp& regexp);

enum class Op : uint8_t {
  kUnit,        // one unit: unit (with fold when set)
  kClass,       // one unit of classes[arg]
  kAny,         // any unit
  kAnyNotLF,    // any unit but a line feed
  kAssert,      // assertion
  kSave,        // captures[arg] = position
  kClear,       // captures[arg] and captures[arg + 1] = unset
  kSplit,       // try x, then y
  kJump,        // go to x
  kRepeatUnit,  // a single-unit item (the instruction at pc + 1) min..max times; continue at x
  kLoopStart,   // loops[arg]: count = 0, then the loop test at pc + 1
  kLoopTest,    // loops[arg]: iterate (count += 1, body at pc + 1) or leave (to x), per min, max, greedy
  kLoopEnd,     // loops[arg]: back to the loop test at x
  kMatch,
  kVisit,       // where paths join: fails when this search was here before in the same state
};

struct Inst {
  Op op = Op::kMatch;
  bool fold = false;        // kUnit
  bool greedy = true;       // kRepeatUnit, kLoopTest
  Assertion assertion = Assertion::kBeginText;
  unsigned unit = 0;        // kUnit: the unit's code
  int arg = 0;              // what the instruction refers to, by op: read through the accessors below
  int x = 0, y = 0;         // jump targets
  int min = 0, max = -1;    // kRepeatUnit, kLoopTest
  int follow = -1;          // kRepeatUnit: index of the first-byte set of its continuation, or -1;
                            // kLoopTest: of an iteration and what follows it
  int followByte = -1;      // kRepeatUnit: the one byte the continuation starts with, when it is
                            // one byte below 0x40 (never a trail byte), or -1
  bool takesFollowByte = false;  // kRepeatUnit: the continuation's first item is a unit that
                                 // matches followByte alone, so a candidate found takes it along
  bool inLoop = false;      // kRepeatUnit, kLoopStart: inside a counted loop, whose next iteration may
                            // enter it again
  // kVisit, kRepeatUnit: the loops whose state picks its row or memo slot, in Program::stateLoops.
  int stateLoopsFrom = 0;
  int stateLoopCount = 0;

  int ClassIndex() const { return arg; }   // kClass: its class in Program::classes
  int CaptureSlot() const { return arg; }  // kSave, kClear: 2 * group for its start, + 1 for its end
  int LoopIndex() const { return arg; }    // kLoopStart, kLoopTest, kLoopEnd: the loop's counter
  int MemoSlot() const { return arg; }     // kRepeatUnit: its memo slot (inside loops: its first
                                           // memo state), or -1
  int FirstRow() const { return arg; }     // kVisit: its first row of marks
};

// A loop around an instruction whose state the rest of a match depends on. A kVisit's row is
// FirstRow() plus, for each of its loops, stride * min(count, top), plus emptyStride when the
// loop's iteration began at the position; a repeat's memo state is MemoSlot() plus the strides
// of the counts alone (match.cpp says why).
struct StateLoop {
  int loop;              // its counter
  int top;               // the count from which on the loop behaves the same: its max, or its min without one
  uint32_t stride;       // per count
  uint32_t emptyStride;  // 0 when the body cannot match the empty string, so that the loop's test never
                         // sees an empty iteration and the position it began at does not matter
};

// The most rows of marks a program's kVisits have together, and the most memo states its repeats
// inside loops have: a join or a repeat whose loops would take it past them has no marks or no
// memo. What a search learns is kept only for the states it reaches (match.cpp), so these bound
// the numbers in its keys, not its memory.
constexpr uint32_t kMaxVisitRows = uint32_t(1) << 24;
constexpr uint32_t kMaxLoopMemoStates = uint32_t(1) << 31;

// A set of bytes, for the first byte of a match or of a continuation. Sets are combined a word
// at a time, as the compiler asks such questions of every class and instruction.
struct ByteSet {
  uint32_t bits[8] = {};
  constexpr void Add(unsigned b) { bits[b >> 5] |= 1u << (b & 31); }
  bool Has(unsigned b) const { return (bits[b >> 5] >> (b & 31)) & 1; }
  void AddAll() { for (auto& w : bits) w = ~0u; }
  void AddSet(const ByteSet& other) { for (int w = 0; w < 8; ++w) bits[w] |= other.bits[w]; }
  bool Within(const ByteSet& other) const {
    uint32_t outside = 0;
    for (int w = 0; w < 8; ++w) outside |= bits[w] & ~other.bits[w];
    return outside == 0;
  }
  bool Full() const { for (auto w : bits) if (w != ~0u) return false; return true; }
  int Single() const;  // the one member when there is exactly one, else -1
};

// The ASCII letters in a set's words: A to Z are bits 1 to 26 of word 2, a to z the same bits of
// word 3.
constexpr uint32_t kAsciiLetterBits = ((1u << 26) - 1) << 1;

// The lead bytes as a set.
constexpr ByteSet LeadByteSet() {
  ByteSet set;
  for (unsigned b = 0; b < 256; ++b)
    if (kByteKinds.lead[b]) set.Add(b);
  return set;
}
inline constexpr ByteSet kLeadBytes = LeadByteSet();

// The bytes that cls matches as single-byte units (CharClass::MatchesByte).
inline ByteSet SingleBytes(const CharClass& cls) {
  ByteSet set;
  uint32_t flip = cls.negated ? ~0u : 0u;
  for (int w = 0; w < 8; ++w) set.bits[w] = cls.bytes[w] ^ flip;
  return set;
}

// Where a match may start.
enum class Anchor : uint8_t {
  kNone,       // anywhere
  kText,       // only at the start of the subject
  kLineStart,  // at the start of the subject or after a line feed
};

// The most bytes a program's prefix looks at: four, which StartScan has a bit for each.
constexpr size_t kPrefixLength = 4;

// A program's prefix: sets[i] holds the bytes that can stand i bytes after a match's start, for
// the first few bytes of every match, as far as they are single-byte units; checked before a
// start is tried. A lead byte ends the check, as the units after it may be shifted. Only its
// table (StartScan) is kept, so that a compile makes no list of it.
struct PrefixSets {
  ByteSet sets[kPrefixLength];
  size_t length = 0;
};

// Where a match may start, as the start scans read it (scan_inl.h): the first bytes and those of
// the prefix as one table. PrepareStartScan (scan.cpp) fills it in, every member, as a
// program is compiled.
struct StartScan {
  // Bit i of bytes[b] is set when b may stand i bytes after a match's start, for i below length
  // (the prefix's length), with the first-byte set folded into bit 0; bit 7 when b is a lead byte.
  uint8_t bytes[256] = {};
  uint8_t length = 0;
  // Bits 0 and 1 of bytes for the bytes below 0x80, by their low four bits: bit h of rows[k][l]
  // is bit k of bytes[h * 16 + l], for the line-start scan.
  uint8_t rows[2][16] = {};
};
void PrepareStartScan(bool hasFirstBytes, const ByteSet& firstBytes, const PrefixSets& prefix, StartScan& starts);

// A unit that every match holds. A search looks for it by its bytes (match.cpp): where they are
// missing, so is the unit, and where they stand the unit may (a trail byte looks the same).
struct RequiredUnit {
  unsigned code = 0;  // a byte, or lead * 256 + trail; a letter in lower case when fold is set
  bool fold = false;  // an ASCII letter, matched in either case
};
// The most units of Program::required: enough to find one a subject lacks, few enough that
// looking for them costs a search nothing it notices.
constexpr size_t kMaxRequired = 4;

// A compiled pattern.
struct Program {
  std::vector<Inst> insts;
  std::vector<ProgramClass> classes;
  std::vector<ByteSet> followSets;  // for Inst::follow
  int captures = 0;                 // capturing groups, not counting the whole match
  int loops = 0;                    // loop counters
  int memos = 0;                    // memo slots of kRepeatUnit instructions outside loops
  Anchor anchor = Anchor::kNone;
  int entry = 0;                    // where a match attempt starts: past a leading ^ or \A, which
                                    // holds at every start that Search tries for the anchor
  bool hasFirstBytes = false;       // firstBytes holds every byte that can start a match
  // Every join has its kVisit and every repeat of one unit inside loops its memo, so that the
  // marks bound what a search does (match.cpp): its budget grows with the marks it makes.
  bool marksBound = false;
  ByteSet firstBytes;
  StartScan starts;                 // the first bytes and the prefix as the start scans read them
  // The memo slots of the repeats that every match reaches by a straight run of items whose
  // units (but for a first single one) the repeat takes itself. A start inside the stretch such
  // a repeat learnt it fails from would reach it inside that stretch, so such starts are skipped.
  std::vector<int> gates;
  // Units every match holds, looked for before a start is tried. Kept only for programs whose
  // searches may walk a stretch more than once (loops, joins): a search of any other program
  // costs little more than the look would.
  std::vector<RequiredUnit> required;
  // The kVisit instructions' rows of marks, one row per state of their loops.
  uint32_t visitRows = 0;
  std::vector<StateLoop> stateLoops;  // for Inst::stateLoopsFrom
};

// Compiles a parsed pattern. Never fails for a tree that Parse made.
void Compile(const Regexp& regexp, Program& out);

// The steps each new mark adds to a search's budget where the marks bound its work
// (Program::marksBound): more than what a search does from one join to the next.
constexpr uint64_t kStepsPerMark = 64;

// Limits of one search. Steps count instructions executed, bytes scanned by repeats and every
// other walk over the subject that no constant bounds; the stack counts backtracking entries.
struct Budget {
  uint64_t steps = 0;   // 0: the default for the subject's length
  size_t stackEntries = size_t(4) << 20;
  uint64_t stepsPerMark = kStepsPerMark;
};

enum class SearchResult { kNoMatch = 0, kMatch = 1, kTooComplex = -1 };

// One backtracking entry: an alternative to resume, or a value to restore on the way back.
struct Entry {
  uint32_t tag;             // kind in the low 4 bits, instruction index above
  int32_t a;
  const unsigned char* pos;
  intptr_t b;
};

// What a repeat learnt in this search: from every position in [failFrom, stretchEnd] its
// continuation fails, and its class matches every unit of that stretch. Inside loops, one memo
// for each state of the loops' counts, and for the continuation in the state where no iteration
// began at the position.
struct Memo {
  const unsigned char* failFrom = nullptr;
  const unsigned char* stretchEnd = nullptr;
  const unsigned char* pendingEnd = nullptr;   // stretch end of the repeat being tried now
  const unsigned char* pendingFrom = nullptr;  // inside loops: where its failures would be known from
};

// A table of what a search learnt about the states it reached, by keys below 2^48 (match.cpp's
// StateTable functions): a slot's key carries the search that wrote it in its top 16 bits, so that
// a new search finds the table empty without clearing it.
struct StateTable {
  struct Slot {
    uint64_t key;    // the generation of the search that wrote it, above the key; 0: never used
    uint64_t value;
  };
  std::vector<Slot> slots;   // a power of two of them, or none
  uint32_t used = 0;         // slots of this search
  uint16_t generation = 0;   // this search's
  uint8_t shift = 64;        // 64 - log2(slots.size()), for the hash
};

// The working memory of searches, kept between searches with the same program so that a search
// allocates nothing in the common case.
struct Scratch {
  std::vector<Entry> stack;
  std::vector<intptr_t> captures;
  std::vector<intptr_t> counts;
  std::vector<const unsigned char*> iterationStarts;
  // Slot n of a repeat outside loops at n + 1, at 0 the one shared by repeats without a memo; then
  // the memos of repeats inside loops, each made as the search first reaches its state.
  std::vector<Memo> memos;
  StateTable loopMemos;  // the place in memos of each state's memo, by its key
  // The marks of kVisit instructions (match.cpp): 64 positions of one row a slot, as bits.
  StateTable marks;
};

// Searches [begin, end). On a match, spans holds 2 * (captures + 1) offsets from begin: the whole
// match, then each group; -1 for a group that took no part.
SearchResult Search(const Program& program, const char* begin, const char* end,
                    std::vector<ptrdiff_t>& spans, Scratch& scratch, const Budget& budget = Budget());

// The block scans of searches (scan_inl.h): the plain loops, which any processor runs, the SSE2
// ones, or those and the SSSE3 ones. All give the same answers.
enum class ScanLevel : uint8_t { kPlain, kSse2, kSsse3 };
#if defined(__i386__) || defined(__x86_64__)
#define QUELVANE_SSE2_CODE 1  // the vector scans are compiled in, to be chosen at run time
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
