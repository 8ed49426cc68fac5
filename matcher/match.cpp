// Matching: runs a program over a subject as a backtracking machine, in Perl's order.
//
// The backtracking state lives in Scratch::stack on the heap, never on the native stack, and a
// search stops with kTooComplex when it has taken more steps or entries than its budget allows.
// Start positions are tried leftmost first: only line starts for a pattern that begins with ^
// under m, and only where the first few bytes fit (Program::starts). Nothing is prepared per
// search in proportion to the subject (no pass over it before searching): the tool searches again
// from each match's end, and such a pass would make its loop quadratic. The one look ahead, for
// the units every match holds (Program::required), goes forward only and stops at the nearest
// place of each unit, which a match from there on would hold: no further than the search goes.
//
// The scans, which pass long stretches of the subject by blocks where the processor allows (line
// starts, the run of a class repeat, the byte a repeat gives units back to), are in scan_inl.h; the
// machine calls them and pays for what they pass.
//
// What a search learns, without back-references (which the parser refuses), rests on one fact:
// whether the rest of the program matches from an instruction depends on the position and on
// the loops around it alone, on their counts up to where their bounds stop telling counts apart
// and on whether their round began at the position (their test leaves after an empty round).
// Captures only say what the match holds. And a way into a state that a search was in before
// can only follow the first way's failure, as its success would have ended the search: so a
// state is walked once, and Perl's answer, the first way that matches, is found by the same way.
//
// The memo: an unbounded repeat of one unit learns, when all of its choices have failed, the
// stretch its unit covers and that the continuation fails from every position in it; so a later
// entry inside that stretch fails at once, and one that reaches it stops its scan there; where
// every match must reach such a repeat through units it takes itself (Program::gates), whole
// starts inside the stretch are skipped. This keeps the function pattern linear on text where a
// ")" is never reachable. Inside loops a repeat keeps a memo for each state of their counts, and
// the one place where taking no unit leaves another state (a round of a loop whose body can
// match nothing began there) is left out of what it learns.
//
// The visits: at every join of the program (Program::visitRows, compile.cpp's AddVisits) a
// search marks the position and the loops' state it came there in, and fails a second arrival
// in the same. With the memos, that bounds a search by positions x states, however many ways a
// pattern has to the same place: (?:a|a)*b on a long run of "a" is linear. The marks, and the
// memos of repeats inside loops, are kept only for the states a search reaches, in tables by
// key (StateTable), which a new search empties by taking their next generation: a search pays
// for what it reaches, not for every state of every position it passes, and a short search on a
// pattern of many joins costs about what it would without them. What is not marked is left to
// the budget: joins inside loops of more than kMaxVisitRows states together (counts of hundreds
// nested three deep; a loop whose body can match nothing has twice the states of its counts),
// positions 2^30 bytes or more into the subject, and marks and memos past the room of their
// tables (kMaxMarkSlots, kMaxLoopMemoSlots).
//
// The budget: every piece of work whose amount depends on the subject or the pattern is either
// bounded by a small constant per step or paid from the same count of steps that ends a search
// in kTooComplex, so that a search ends, with an answer or with the error, in time linear in
// (subject x pattern) at most, plus what its marks add. Repeats pay for the bytes they scan, and
// stepping back from a repeat's end walks only bytes its scan paid for; a walk back to find how a
// run of lead bytes pairs up is paid for by the byte; a start costs nothing per group; a table
// that doubles moves what its search made. Where every join has its mark and every repeat inside
// loops its memo (Program::marksBound), the marks bound a search's work, positions x states of
// it, whatever the subject's length, but for the scans of a repeat with a bound and a choice
// (a{0,1000}), which takes its units again at every entry: there each new mark adds
// Budget::stepsPerMark steps, more than a search does from one join to the next, so that every
// search whose marks fit is answered. Once a mark or a memo finds no room, the marks no longer
// bound the search, and it has only what it would have had without them. Whatever is added here
// must keep to this.
#include <algorithm>
#include <cstring>

#include "program.h"
#include "scan_inl.h"
#include "search.h"
#include "units.h"

namespace matcher {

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

  // Whether p lies in the stretch that the continuation is known to fail from.
  bool Covers(const unsigned char* p) const { return failFrom && failFrom <= p && p <= stretchEnd; }
};

Scratch::Scratch() = default;
Scratch::~Scratch() = default;

namespace {

enum EntryKind : uint32_t {
  kAlternative,    // resume at pc with pos
  kRestoreCapture, // captures[a] = b
  kRestoreLoop,    // counts[a] = b, iterationStarts[a] = pos
  kLoopExit,       // a greedy loop's test at pc with count a: counts = a, iterationStarts = b as a
                   // pointer, and leave from pos
  kLoopIterate,    // a lazy loop's next iteration: the loop test at pc with count a and iteration
                   // start b as a pointer, from pos
  kGreedyRepeat,   // a greedy repeat at pc last tried its continuation at pos; a: lowest end; b: lead run
  kLazyRepeat,     // a lazy repeat at pc took a units up to pos; b: where its memo's failures would start, or -1
  kRestoreMemo,    // memos[a].pendingEnd = pos, pendingFrom = b as a pointer, for a repeat inside loops
};

constexpr uint32_t Tag(EntryKind kind, int pc) { return uint32_t(kind) | (uint32_t(pc) << 4); }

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

// A StateTable (search.h): open addressing, a multiplicative hash, linear probing. A slot whose
// key holds another generation than the table's is free, so that a search empties the table by
// taking the next generation (NewSearch) and pays for no slot it does not reach; once in 65,535
// searches the slots are cleared, so that a generation is taken again only from clean slots. A
// table doubles at three quarters full, up to its most slots; past them it keeps nothing more.
constexpr int kGenerationShift = 48;
constexpr uint64_t kKeyBits = (uint64_t(1) << kGenerationShift) - 1;
constexpr size_t kFirstSlots = 64;

void NewSearch(StateTable& table) {
  if (++table.generation == 0) {
    std::fill(table.slots.begin(), table.slots.end(), StateTable::Slot{0, 0});
    table.generation = 1;
  }
  table.used = 0;
}

bool Current(const StateTable& table, const StateTable::Slot& slot) {
  return slot.key >> kGenerationShift == table.generation;
}

size_t Home(uint64_t key, int shift) { return size_t((key * 0x9E3779B97F4A7C15u) >> shift); }

// Twice the slots, with this search's moved over; false at maxSlots.
bool Grow(StateTable& table, size_t maxSlots) {
  size_t size = table.slots.empty() ? kFirstSlots : 2 * table.slots.size();
  if (size > maxSlots) return false;
  std::vector<StateTable::Slot> slots(size);  // all free: none has a generation but 0
  int shift = 64 - __builtin_ctzll(size);
  for (const StateTable::Slot& slot : table.slots) {
    if (!Current(table, slot)) continue;
    size_t i = Home(slot.key & kKeyBits, shift);
    while (slots[i].key) i = (i + 1) & (size - 1);
    slots[i] = slot;
  }
  table.slots.swap(slots);
  table.shift = uint8_t(shift);
  return true;
}

// The slot of key (below 2^48) in this search, new ones with the value 0; null when the table has
// no room for a new one.
StateTable::Slot* Reach(StateTable& table, uint64_t key, size_t maxSlots) {
  const uint64_t tagged = (uint64_t(table.generation) << kGenerationShift) | key;
  for (;;) {
    if (!table.slots.empty()) {
      const size_t mask = table.slots.size() - 1;
      for (size_t i = Home(key, table.shift);; i = (i + 1) & mask) {
        StateTable::Slot& slot = table.slots[i];
        if (slot.key == tagged) return &slot;
        if (Current(table, slot)) continue;
        if (4 * (table.used + 1) > 3 * table.slots.size()) break;  // free, but the table is full
        ++table.used;
        slot = StateTable::Slot{tagged, 0};
        return &slot;
      }
    }
    if (!Grow(table, maxSlots)) return nullptr;
  }
}

// The marks (Machine::Visited): 64 positions of one row a slot, as a key of the row and the
// positions' place, below 2^30 bytes into the subject, and their bits. At most 2^20 slots, 16 MiB
// (24 MiB while the last doubling moves them).
constexpr int kPlaceBits = 24;
constexpr size_t kMarkedBytes = size_t(64) << kPlaceBits;
constexpr size_t kMaxMarkSlots = size_t(1) << 20;
// The memos of repeats inside loops: at most 2^17 slots (2 MiB) and three quarters as many memos.
constexpr size_t kMaxLoopMemoSlots = size_t(1) << 17;

// The number of consecutive lead bytes that end at p - 1, not counting bytes before lo.
intptr_t LeadRunBefore(const Byte* lo, const Byte* p) {
  const Byte* q = p;
  while (q > lo && IsLeadByte(q[-1])) --q;
  return p - q;
}

// The backtracking machine of a search: Run tries one start, running the program from there an
// instruction at a time, each by its handler (On and the name of its Op), and going back through
// the stack (Backtrack) where one fails. The class lists what the machine does and holds; the
// definitions follow in its order.
class Machine {
 public:
  Machine(const Program& program, const Byte* begin, const Byte* end, Scratch& scratch, uint64_t steps,
          size_t stackLimit, uint64_t stepsPerMark);

  // Tries one start; on a match the spans are in s_.captures.
  SearchResult Run(const Byte* start);

 private:
  // How an instruction's handler goes on: to the instruction at pc, to the last alternative, or
  // to the end of the search.
  enum Step { kGo, kFail, kGiveUp };

  // The run loop's handlers (Run), one for each Op, On and its name: each does what the
  // instruction at pc says at pos and, on kGo, leaves pc and pos where the machine goes on. They
  // are the loop's own code, inlined into it, so that each ends with its own jump to the next.
  QUELVANE_INLINE Step OnUnit(int& pc, const Byte*& pos);  // kUnit, kClass, kAny, kAnyNotLF
  QUELVANE_INLINE Step OnAssert(int& pc, const Byte* pos);
  QUELVANE_INLINE Step OnSave(int& pc, const Byte* pos);
  QUELVANE_INLINE Step OnClear(int& pc);
  QUELVANE_INLINE Step OnSplit(int& pc, const Byte* pos);
  QUELVANE_INLINE Step OnRepeatUnit(int& pc, const Byte*& pos);
  QUELVANE_INLINE Step OnLoopStart(int& pc);
  QUELVANE_INLINE Step OnLoopTest(int& pc, const Byte* pos);
  QUELVANE_INLINE Step OnVisit(int& pc, const Byte* pos);

  // The way back, where an instruction fails: pops the stack, undoing what each entry undoes, up
  // to an entry that resumes the search (kGo, with pc and pos where it goes on); kFail once the
  // stack is empty, when no match starts at the start being tried.
  QUELVANE_INLINE Step Backtrack(int& pc, const Byte*& pos);
  // Backtrack's entries that resume, Resume and the kind's name. An entry e at the top that is
  // resumed again stays there; the repeats' entries return false once they have no choice left.
  QUELVANE_INLINE void ResumeLoopExit(const Entry& e, int at, int& pc, const Byte*& pos);
  QUELVANE_INLINE void ResumeLoopIterate(Entry& e, int at, int& pc, const Byte*& pos);
  QUELVANE_INLINE bool ResumeGreedyRepeat(Entry& e, int at, int& pc, const Byte*& pos);
  QUELVANE_INLINE bool ResumeLazyRepeat(Entry& e, int at, int& pc, const Byte*& pos);

  // The stack: false where it would pass its limit.
  bool Push(EntryKind kind, int pc, const Byte* pos, int32_t a, intptr_t b);

  // Units and assertions.

  // Whether the one-unit instruction in matches at p; its length in length.
  bool UnitMatches(const Inst& in, const Byte* p, int& length) const;

  // Whether the unit that ends at p, a unit boundary, is a word character. Two-byte units never
  // are, so only a word byte that could trail a lead byte before it needs a look further back.
  bool WordBefore(const Byte* p);

  // Whether a unit starts at q, a lead byte: whether an even number of lead bytes stands between
  // q and the unit boundary below it. The stretch of lead bytes looked at last is kept, so that
  // questions about the same run (a start walking through it, a repeat giving it back unit by
  // unit) are answered at once; anything else is found by a walk back, which stops at the start
  // of this attempt (a unit boundary) or where the kept stretch ends, and is paid from the budget.
  bool UnitStartsAt(const Byte* q);
  // Whether the unit that starts at p is a word character.
  bool WordAt(const Byte* p) const;

  // Whether assertion holds at p.
  bool Check(Assertion assertion, const Byte* p);

  // Repeats of one unit.

  // Takes units matching in from p while fewer than max (-1: no bound) are taken and p is not
  // stop; returns the end and adds the units taken to count (with no bound, count is not kept:
  // nothing asks for it).
  QUELVANE_INLINE const Byte* Scan(const Inst& in, const Byte* p, long max, const Byte* stop, long& count) const;

  // The unit boundary before p (p > lo, lo a boundary); run caches the lead run before p - 1,
  // so that a repeat giving back a run of lead bytes unit by unit walks over it once.
  const Byte* Previous(const Byte* lo, const Byte* p, intptr_t& run) const;

  // Whether the continuation of a repeat may start at p, by its first byte.
  bool MayFollow(const Inst& in, const Byte* p) const;

  // The highest position in [lo, p] from which the continuation may start, or null.
  const Byte* Candidate(const Inst& in, const Byte* lo, const Byte* p, intptr_t& run) const;

  // The end of the units a repeat must take at least from p, or null when fewer stand there;
  // count gets their number. From any unit boundary between p and where they ran out the same
  // units run out sooner, so that stretch is kept and entering the repeat in it fails at once:
  // starts walking through a stretch too short for the repeat do not each take it again.
  QUELVANE_INLINE const Byte* Minimum(int pc, const Byte* p, long& count);

  // Enters the repeat of one unit at pc from pos: on kGo, pc and pos are where the machine goes
  // on. Written once for repeats inside loops and outside them, so that those outside, which
  // most searches run, take none of the work of those inside.
  template <bool kInLoop>
  QUELVANE_INLINE Step EnterRepeat(int& pc, const Byte*& pos);
  // EnterRepeat's two ways, with the repeat's memo, and emptyHere as MemoOf tells it.
  template <bool kInLoop>
  QUELVANE_INLINE Step EnterGreedyRepeat(int& pc, const Byte*& pos, Memo& memo, bool emptyHere);
  QUELVANE_INLINE Step EnterLazyRepeat(int& pc, const Byte*& pos, Memo& memo, bool emptyHere);

  // EnterRepeat for a repeat inside loops, out of the machine's loop, so that the loop keeps its
  // registers and its code for the repeats that most searches run.
  struct Entered {
    Step step;
    int pc;
    const Byte* pos;
  };
  __attribute__((noinline)) Entered EnterRepeatInLoop(int pc, const Byte* pos);

  // What a search learns (the rule at the top of this file): the repeats' memos and the joins'
  // marks.

  // The state of the loops around in at p (Program::stateLoops), from first: each loop's count up
  // to its top, by its stride, and with kRow, for a kVisit's row, the emptyStride of each loop
  // whose iteration began at p. began: one of them whose body can match nothing began it there,
  // which a memo's state leaves out (MemoOf).
  template <bool kRow>
  QUELVANE_INLINE uint32_t LoopState(const Inst& in, uint32_t first, const Byte* p, bool& began) const;

  // The memo of the repeat in entered at p: inside loops, its slot for the state of their counts,
  // and whether taking no unit leaves the rest of the match in another state than the memo's,
  // that of the positions past p: when an iteration of one of the loops whose body can match
  // nothing began at p, so that its test would see an empty iteration. A state's memo is made as
  // the search first reaches it; where there is no room for it, the repeat goes on as one
  // without a memo.
  __attribute__((noinline)) Memo* MemoOf(const Inst& in, const Byte* p, bool& emptyHere);

  // Whether memo is a repeat's own, which learns; the one shared by repeats without a memo never does.
  bool Keeps(const Memo* memo) const { return memo != s_.memos.data(); }

  // A greedy repeat inside loops, entered at p with its units from lowest to end, sets out what
  // its failures will tell. An iteration that its choices lead to may enter it again before they
  // are all tried, and find its own pending stretch: this one is given back on the way back.
  bool PendInLoop(Memo& memo, const Byte* p, const Byte* lowest, const Byte* end, bool emptyHere);

  // A lazy repeat's choices from from to to, a unit boundary where its units end, have all failed.
  void Learn(const Inst& in, const Byte* from, const Byte* to);

  // Whether this search was at p in the state of row before; marks it so, and a new mark adds to
  // the budget where the marks bound the search's work. A position past what a key holds, or a
  // mark the table has no room for, is not kept, and the search is left to its budget there.
  bool Visited(uint32_t row, const Byte* p);

  // The budget.

  // Takes work from the budget; once it is spent, the next step ends the search.
  void Charge(uint64_t work) { steps_ = steps_ > work ? steps_ - work : 0; }

  // Once a mark or a memo is not kept, the marks no longer bound the search: it has left what its
  // budget would have without them.
  void Unbound();

  // A stretch of lead bytes whose unit boundaries are known: from, a unit boundary, and every
  // byte up to to (not included) a lead byte, so the boundaries in it stand an even distance
  // from from. Boundaries belong to the subject, so what is known holds for the whole search.
  struct LeadStretch {
    const Byte* from = nullptr;
    const Byte* to = nullptr;
  };

  const Program& prog_;
  // prog_.insts, which every handler reads: here, one load away, rather than two through prog_
  // on the way from one step to the next.
  const Inst* const insts_;
  const Byte* begin_;
  const Byte* end_;
  Scratch& s_;
  uint64_t steps_;
  size_t stackLimit_;
  uint64_t stepsPerMark_;        // what a new mark adds to steps_
  uint64_t credited_ = 0;        // what the marks have added
  size_t stackSize_ = 0;  // s_.stack.size(), kept here: a vector of 24-byte entries divides for it
  size_t top_ = 0;
  const Byte* start_ = nullptr;  // the start being tried, a unit boundary
  bool marking_ = false;         // a kVisit has been reached in this search
  bool memoing_ = false;         // a repeat inside loops has asked for its memo in this search
  LeadStretch leads_{begin_, begin_};
  // The repeat (instruction pc) that, entered anywhere from from to to, cannot take its minimum.
  struct ShortStretch {
    int pc = -1;
    const Byte* from = nullptr;
    const Byte* to = nullptr;
  } short_;
};

inline Machine::Machine(const Program& program, const Byte* begin, const Byte* end, Scratch& scratch,
                        uint64_t steps, size_t stackLimit, uint64_t stepsPerMark)
    : prog_(program), insts_(program.insts.data()), begin_(begin), end_(end), s_(scratch), steps_(steps),
      stackLimit_(stackLimit), stepsPerMark_(stepsPerMark) {
  Reset(s_.captures, 2 * size_t(program.captures + 1), intptr_t(-1));
  Reset(s_.counts, size_t(program.loops), intptr_t(0));
  Reset(s_.iterationStarts, size_t(program.loops), static_cast<const Byte*>(nullptr));
  // One slot more, the first: the one of every repeat without a slot of its own, never marked
  // failed, so that a repeat needs no test of whether it has one. The memos of repeats inside
  // loops that the last search made go.
  s_.memos.resize(size_t(program.memos) + 1);
  for (Memo& memo : s_.memos) memo.failFrom = nullptr;  // the rest is read only once it is set
  // A first stack small enough for the allocator's quick sizes: a compile and one short search
  // take no more, and the stack doubles as a search needs it.
  if (s_.stack.size() < 16) s_.stack.resize(16);
  stackSize_ = s_.stack.size();
}

SearchResult Machine::Run(const Byte* start) {
  const Inst* const insts = insts_;  // held in a register through the loop where it can be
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
                                          &&loopEndOp, &&matchOp,    &&visitOp};
  static_assert(int(Op::kUnit) == 0 && int(Op::kClass) == 1 && int(Op::kAny) == 2 && int(Op::kAnyNotLF) == 3 &&
                    int(Op::kAssert) == 4 && int(Op::kSave) == 5 && int(Op::kClear) == 6 && int(Op::kSplit) == 7 &&
                    int(Op::kJump) == 8 && int(Op::kRepeatUnit) == 9 && int(Op::kLoopStart) == 10 &&
                    int(Op::kLoopTest) == 11 && int(Op::kLoopEnd) == 12 && int(Op::kMatch) == 13 &&
                    int(Op::kVisit) == 14,
                "kHandlers follows the order of Op");
#define QUELVANE_NEXT()                                  \
  do {                                                   \
    if (steps_-- == 0) return SearchResult::kTooComplex; \
    goto* kHandlers[size_t(insts[pc].op)];               \
  } while (0)
  // On as the handler's Step says.
#define QUELVANE_ON(step)                                  \
  do {                                                     \
    switch (step) {                                        \
      case kGo: QUELVANE_NEXT();                           \
      case kFail: goto fail;                               \
      case kGiveUp: return SearchResult::kTooComplex;      \
    }                                                      \
  } while (0)

  QUELVANE_NEXT();
unitOp:      QUELVANE_ON(OnUnit(pc, pos));  // kUnit, kClass, kAny, kAnyNotLF
assertOp:    QUELVANE_ON(OnAssert(pc, pos));
saveOp:      QUELVANE_ON(OnSave(pc, pos));
clearOp:     QUELVANE_ON(OnClear(pc));
splitOp:     QUELVANE_ON(OnSplit(pc, pos));
jumpOp:      pc = insts[pc].x;
             QUELVANE_NEXT();
repeatOp:    QUELVANE_ON(OnRepeatUnit(pc, pos));
loopStartOp: QUELVANE_ON(OnLoopStart(pc));
loopTestOp:  QUELVANE_ON(OnLoopTest(pc, pos));
loopEndOp:   pc = insts[pc].x;
             QUELVANE_NEXT();
visitOp:     QUELVANE_ON(OnVisit(pc, pos));
matchOp:
  s_.captures[0] = start - begin_;
  s_.captures[1] = pos - begin_;
  return SearchResult::kMatch;
fail:
  switch (Backtrack(pc, pos)) {
    case kGo: QUELVANE_NEXT();
    case kFail: return SearchResult::kNoMatch;
    case kGiveUp: return SearchResult::kTooComplex;
  }
  return SearchResult::kNoMatch;  // not reached
#undef QUELVANE_ON
#undef QUELVANE_NEXT
}

inline Machine::Step Machine::OnUnit(int& pc, const Byte*& pos) {
  int length;
  if (!UnitMatches(insts_[size_t(pc)], pos, length)) return kFail;
  pos += length;
  ++pc;
  return kGo;
}

inline Machine::Step Machine::OnAssert(int& pc, const Byte* pos) {
  if (!Check(insts_[size_t(pc)].assertion, pos)) return kFail;
  ++pc;
  return kGo;
}

inline Machine::Step Machine::OnSave(int& pc, const Byte* pos) {
  intptr_t* caps = s_.captures.data();
  int slot = insts_[size_t(pc)].CaptureSlot();
  if (!Push(kRestoreCapture, 0, nullptr, slot, caps[slot])) return kGiveUp;
  caps[slot] = pos - begin_;
  ++pc;
  return kGo;
}

inline Machine::Step Machine::OnClear(int& pc) {
  intptr_t* caps = s_.captures.data();
  int slot = insts_[size_t(pc)].CaptureSlot();
  if (!Push(kRestoreCapture, 0, nullptr, slot, caps[slot]) ||
      !Push(kRestoreCapture, 0, nullptr, slot + 1, caps[slot + 1]))
    return kGiveUp;
  caps[slot] = caps[slot + 1] = -1;
  ++pc;
  return kGo;
}

inline Machine::Step Machine::OnSplit(int& pc, const Byte* pos) {
  const Inst& in = insts_[size_t(pc)];
  if (!Push(kAlternative, in.y, pos, 0, 0)) return kGiveUp;
  pc = in.x;
  return kGo;
}

inline Machine::Step Machine::OnRepeatUnit(int& pc, const Byte*& pos) {
  // Inside loops their state picks the memo; the one test is all that a repeat elsewhere pays.
  if (__builtin_expect(insts_[size_t(pc)].inLoop, false)) {
    const Entered entered = EnterRepeatInLoop(pc, pos);
    pc = entered.pc, pos = entered.pos;
    return entered.step;
  }
  return EnterRepeat<false>(pc, pos);
}

inline Machine::Step Machine::OnLoopStart(int& pc) {
  // An outermost loop's state is read only inside it, which the search enters again only through
  // here: what an entry would restore, nothing reads.
  const Inst& in = insts_[size_t(pc)];
  int loop = in.LoopIndex();
  if (in.inLoop && !Push(kRestoreLoop, 0, s_.iterationStarts[loop], loop, s_.counts[loop])) return kGiveUp;
  s_.counts[loop] = 0;
  s_.iterationStarts[loop] = nullptr;
  ++pc;
  return kGo;
}

inline Machine::Step Machine::OnLoopTest(int& pc, const Byte* pos) {
  // The count goes up as an iteration begins, so that the one entry that undoes it is pushed
  // here and a greedy loop's way out shares it: an iteration costs the stack one entry, however
  // deeply the loop is nested. Counts stop at kMaxRepeat + 1, past every bound.
  const Inst& in = insts_[size_t(pc)];
  const int loop = in.LoopIndex();
  intptr_t n = s_.counts[loop];
  const Byte* began = s_.iterationStarts[loop];
  if (n >= in.min && pos == began) {
    pc = in.x;  // the last iteration matched the empty string: leave, as Perl does
    return kGo;
  }
  if (n >= in.min && in.max >= 0 && n >= in.max) {
    pc = in.x;
    return kGo;
  }
  if (in.follow >= 0 && (pos == end_ || !prog_.followSets[size_t(in.follow)].Has(unsigned(*pos)))) {
    // An iteration could not begin here: as if it had failed at once.
    if (n < in.min) return kFail;
    pc = in.x;
    return kGo;
  }
  if (n >= in.min && !in.greedy) {
    if (!Push(kLoopIterate, pc, pos, int32_t(n), reinterpret_cast<intptr_t>(began))) return kGiveUp;
    pc = in.x;
    return kGo;
  }
  if (n >= in.min ? !Push(kLoopExit, pc, pos, int32_t(n), reinterpret_cast<intptr_t>(began))
                  : !Push(kRestoreLoop, 0, began, loop, n))
    return kGiveUp;
  s_.counts[loop] = n + (n <= kMaxRepeat);
  s_.iterationStarts[loop] = pos;
  ++pc;
  return kGo;
}

inline Machine::Step Machine::OnVisit(int& pc, const Byte* pos) {
  bool began = false;
  const Inst& in = insts_[size_t(pc)];
  if (Visited(LoopState<true>(in, uint32_t(in.FirstRow()), pos, began), pos)) return kFail;
  ++pc;
  return kGo;
}

inline Machine::Step Machine::Backtrack(int& pc, const Byte*& pos) {
  for (;;) {
    if (top_ == 0) return kFail;
    if (steps_-- == 0) return kGiveUp;
    Entry& e = s_.stack[--top_];
    const int at = int(e.tag >> 4);
    switch (EntryKind(e.tag & 15)) {
      case kAlternative:
        pc = at, pos = e.pos;
        return kGo;
      case kRestoreCapture:
        s_.captures[size_t(e.a)] = e.b;
        break;
      case kRestoreMemo:
        s_.memos[size_t(e.a)].pendingEnd = e.pos;
        s_.memos[size_t(e.a)].pendingFrom = reinterpret_cast<const Byte*>(e.b);
        break;
      case kRestoreLoop:
        s_.counts[e.a] = e.b;
        s_.iterationStarts[e.a] = e.pos;
        break;
      case kLoopExit:
        ResumeLoopExit(e, at, pc, pos);
        return kGo;
      case kLoopIterate:
        ResumeLoopIterate(e, at, pc, pos);
        return kGo;
      case kGreedyRepeat:
        if (ResumeGreedyRepeat(e, at, pc, pos)) return kGo;
        break;
      case kLazyRepeat:
        if (ResumeLazyRepeat(e, at, pc, pos)) return kGo;
        break;
    }
  }
}

inline void Machine::ResumeLoopExit(const Entry& e, int at, int& pc, const Byte*& pos) {
  const Inst& test = insts_[size_t(at)];
  int loop = test.LoopIndex();
  s_.counts[loop] = e.a;
  s_.iterationStarts[loop] = reinterpret_cast<const Byte*>(e.b);
  pc = test.x, pos = e.pos;
}

inline void Machine::ResumeLoopIterate(Entry& e, int at, int& pc, const Byte*& pos) {
  // The iteration begins as at a greedy test, and the entry stays to undo it.
  int loop = insts_[size_t(at)].LoopIndex();
  intptr_t n = e.a;
  const Byte* from = e.pos;
  e = Entry{Tag(kRestoreLoop, 0), loop, reinterpret_cast<const Byte*>(e.b), n};
  ++top_;
  s_.counts[loop] = n + (n <= kMaxRepeat);
  s_.iterationStarts[loop] = from;
  pc = at + 1, pos = from;
}

inline bool Machine::ResumeGreedyRepeat(Entry& e, int at, int& pc, const Byte*& pos) {
  const Inst& rep = insts_[size_t(at)];
  const Byte* lowest = begin_ + e.a;
  const Byte* c = nullptr;
  intptr_t run = e.b;
  if (e.pos > lowest) c = Candidate(rep, lowest, Previous(lowest, e.pos, run), run);
  if (!c) {
    if (rep.MemoSlot() >= 0) {
      bool ignored;
      Memo* memo = rep.inLoop ? MemoOf(rep, lowest, ignored) : &s_.memos[size_t(rep.MemoSlot() + 1)];
      const Byte* from = rep.inLoop ? memo->pendingFrom : lowest;
      if (from && Keeps(memo)) memo->failFrom = from, memo->stretchEnd = memo->pendingEnd;
    }
    return false;
  }
  ++top_;
  e.pos = c;
  e.b = run;
  pc = rep.x, pos = c;
  if (rep.takesFollowByte) ++pos, ++pc;
  return true;
}

inline bool Machine::ResumeLazyRepeat(Entry& e, int at, int& pc, const Byte*& pos) {
  const Inst& rep = insts_[size_t(at)];
  int length;
  if ((rep.max >= 0 && e.a >= rep.max) || !UnitMatches(insts_[size_t(at) + 1], e.pos, length)) {
    if (e.b >= 0) Learn(rep, begin_ + e.b, e.pos);
    return false;
  }
  if (e.b >= 0) {
    // The next choices are known to fail: so do all of this entry's.
    bool ignored;
    const Memo& memo = *MemoOf(rep, e.pos, ignored);
    const Byte* next = e.pos + length;
    if (memo.Covers(next)) {
      Learn(rep, begin_ + e.b, memo.stretchEnd);
      return false;
    }
  }
  ++top_;
  e.pos += length;
  if (e.a < INT32_MAX) ++e.a;
  pc = rep.x, pos = e.pos;
  return true;
}

inline bool Machine::Push(EntryKind kind, int pc, const Byte* pos, int32_t a, intptr_t b) {
  if (top_ == stackSize_) {
    if (top_ >= stackLimit_) return false;
    s_.stack.resize(std::min(stackLimit_, top_ * 2));
    stackSize_ = s_.stack.size();
  }
  s_.stack[top_++] = Entry{Tag(kind, pc), a, pos, b};
  return true;
}

inline bool Machine::UnitMatches(const Inst& in, const Byte* p, int& length) const {
  if (p >= end_) return false;
  Byte b = *p;
  if (!IsLeadByte(b) || p + 1 >= end_ || !IsTrailByte(p[1])) {
    length = 1;
    switch (in.op) {
      case Op::kUnit: return (in.fold ? (b | 0x20u) : b) == in.unit;
      case Op::kClass: return prog_.classes[in.ClassIndex()].scan.single[b];
      case Op::kAny: return true;
      default: return b != '\n';
    }
  }
  length = 2;
  unsigned code = (unsigned(b) << 8) | p[1];
  switch (in.op) {
    case Op::kUnit: return !in.fold && code == in.unit;
    case Op::kClass: return prog_.classes[in.ClassIndex()].set.MatchesPair(code);
    default: return true;
  }
}

inline bool Machine::WordBefore(const Byte* p) {
  if (p == begin_ || !IsWordByte(p[-1])) return false;
  return !(p - 2 >= begin_ && IsTrailByte(p[-1]) && IsLeadByte(p[-2]) && UnitStartsAt(p - 2));
}

inline bool Machine::UnitStartsAt(const Byte* q) {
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

inline bool Machine::WordAt(const Byte* p) const {
  if (p >= end_) return false;
  return UnitLength(p, end_) == 1 && IsWordByte(*p);
}

inline bool Machine::Check(Assertion assertion, const Byte* p) {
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

const Byte* Machine::Scan(const Inst& in, const Byte* p, long max, const Byte* stop, long& count) const {
  if (in.op == Op::kClass) {
    const ProgramClass& cls = prog_.classes[in.ClassIndex()];
    const Byte* limit = stop ? stop : end_;
    if (max < 0) return PassClass(cls, p, limit);  // the common case: no count to keep
    while (count != max && p < limit) {
      Byte b = *p;
      if (IsLeadByte(b) && p + 1 < end_ && IsTrailByte(p[1])) {
        if (!cls.set.MatchesPair((unsigned(b) << 8) | p[1])) break;
        p += 2;
      } else {
        if (!cls.scan.single[b]) break;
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

inline const Byte* Machine::Previous(const Byte* lo, const Byte* p, intptr_t& run) const {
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

inline bool Machine::MayFollow(const Inst& in, const Byte* p) const {
  if (in.follow < 0) return true;
  return p < end_ && prog_.followSets[in.follow].Has(*p);
}

inline const Byte* Machine::Candidate(const Inst& in, const Byte* lo, const Byte* p, intptr_t& run) const {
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

const Byte* Machine::Minimum(int pc, const Byte* p, long& count) {
  const Inst& in = insts_[size_t(pc)];
  if (in.min == 0) return p;
  if (in.min == 1) {  // the common +: one unit, without a counting scan
    int length;
    if (!UnitMatches(insts_[size_t(pc) + 1], p, length)) return nullptr;
    count = 1;
    return p + length;
  }
  if (pc == short_.pc && short_.from <= p && p <= short_.to) return nullptr;
  const Byte* q = Scan(insts_[size_t(pc) + 1], p, in.min, nullptr, count);
  if (count == in.min) return q;  // paid for with the rest of the repeat's units
  Charge(uint64_t(q - p));
  short_ = ShortStretch{pc, p, q};
  return nullptr;
}

template <bool kInLoop>
Machine::Step Machine::EnterRepeat(int& pc, const Byte*& pos) {
  const Inst& in = insts_[size_t(pc)];
  Memo* memo = &s_.memos[size_t(in.MemoSlot() + 1)];
  bool emptyHere = false;
  if (kInLoop) memo = MemoOf(in, pos, emptyHere);
  if (in.greedy) return EnterGreedyRepeat<kInLoop>(pc, pos, *memo, emptyHere);
  return EnterLazyRepeat(pc, pos, *memo, emptyHere);
}

template <bool kInLoop>
Machine::Step Machine::EnterGreedyRepeat(int& pc, const Byte*& pos, Memo& memo, bool emptyHere) {
  const Inst& in = insts_[size_t(pc)];
  const Inst& unit = insts_[size_t(pc) + 1];
  if (memo.Covers(pos)) {
    // Every choice fails as before, but for taking no unit where an iteration began: the
    // memo knows only the state past it.
    if (!emptyHere || !MayFollow(in, pos)) return kFail;
    pc = in.x;
    if (in.takesFollowByte) ++pos, ++pc;
    return kGo;
  }
  long count = 0;
  const Byte* lowest;
  const Byte* stop;
  const Byte* p;
  // The scan stops where an earlier failure is known to stretch from.
  if (in.min == 1) {
    // The common +: its one unit is the scan's first, with no look of its own.
    stop = memo.failFrom && memo.failFrom > pos ? memo.failFrom : nullptr;
    p = Scan(unit, pos, in.max, stop, count);
    if (p == pos) return kFail;
    lowest = pos + UnitLength(pos, end_);
  } else {
    lowest = Minimum(pc, pos, count);
    if (!lowest) return kFail;
    stop = memo.failFrom && memo.failFrom >= lowest ? memo.failFrom : nullptr;
    p = Scan(unit, lowest, in.max, stop, count);
  }
  const Byte* known = stop && p == stop && (count != in.max) ? stop : nullptr;
  uint64_t scanned = uint64_t(p - pos);
  if (known) p = memo.stretchEnd;
  if (steps_ <= scanned) return kGiveUp;
  steps_ -= scanned;
  if (kInLoop && !PendInLoop(memo, pos, lowest, p, emptyHere)) return kGiveUp;
  memo.pendingEnd = p;
  intptr_t run = -1;
  const Byte* c = nullptr;
  if (!known) c = Candidate(in, lowest, p, run);
  else if (known != lowest) c = Candidate(in, lowest, Previous(lowest, known, run), run);
  if (!c) {
    if (Keeps(&memo)) {
      const Byte* from = kInLoop ? memo.pendingFrom : lowest;
      if (from) memo.failFrom = from, memo.stretchEnd = p;
    }
    return kFail;
  }
  // With no shorter choice left there is nothing to come back to.
  if (c > lowest && !Push(kGreedyRepeat, pc, c, int32_t(lowest - begin_), run)) return kGiveUp;
  pos = c;
  pc = in.x;
  if (in.takesFollowByte) ++pos, ++pc;
  return kGo;
}

inline Machine::Step Machine::EnterLazyRepeat(int& pc, const Byte*& pos, Memo& memo, bool emptyHere) {
  const Inst& in = insts_[size_t(pc)];
  long count = 0;
  const Byte* lowest = Minimum(pc, pos, count);
  if (!lowest) return kFail;
  Charge(uint64_t(lowest - pos));
  // The choices from lowest up fail as before, but for taking no unit where an iteration began.
  intptr_t from = -1;
  if (Keeps(&memo)) {
    if (memo.Covers(lowest)) {
      if (!emptyHere) return kFail;
      pc = in.x;
      return kGo;
    }
    from = lowest - begin_;
    if (emptyHere) from = pos < end_ ? from + UnitLength(pos, end_) : -1;
  }
  pos = lowest;
  if (!Push(kLazyRepeat, pc, pos, int32_t(count), from)) return kGiveUp;
  pc = in.x;
  return kGo;
}

Machine::Entered Machine::EnterRepeatInLoop(int pc, const Byte* pos) {
  Step step = EnterRepeat<true>(pc, pos);
  return Entered{step, pc, pos};
}

template <bool kRow>
uint32_t Machine::LoopState(const Inst& in, uint32_t first, const Byte* p, bool& began) const {
  uint32_t state = first;
  const StateLoop* loop = prog_.stateLoops.data() + in.stateLoopsFrom;
  for (const StateLoop* last = loop + in.stateLoopCount; loop != last; ++loop) {
    intptr_t n = s_.counts[size_t(loop->loop)];
    state += uint32_t(n < loop->top ? n : loop->top) * loop->stride;
    if (p == s_.iterationStarts[size_t(loop->loop)]) {
      if (kRow) state += loop->emptyStride;
      began |= loop->emptyStride != 0;
    }
  }
  return state;
}

Memo* Machine::MemoOf(const Inst& in, const Byte* p, bool& emptyHere) {
  emptyHere = false;
  if (!in.inLoop || in.MemoSlot() < 0) return &s_.memos[size_t(in.MemoSlot() + 1)];
  bool began = false;
  const uint32_t state = LoopState<false>(in, uint32_t(in.MemoSlot()), p, began);
  emptyHere = began && in.min == 0;
  if (!memoing_) {
    memoing_ = true;
    NewSearch(s_.loopMemos);
  }
  StateTable::Slot* slot = Reach(s_.loopMemos, state, kMaxLoopMemoSlots);
  if (!slot) {
    Unbound();
    return s_.memos.data();
  }
  if (slot->value == 0) {
    slot->value = s_.memos.size();
    s_.memos.emplace_back();
  }
  return &s_.memos[size_t(slot->value)];
}

inline bool Machine::PendInLoop(Memo& memo, const Byte* p, const Byte* lowest, const Byte* end, bool emptyHere) {
  if (!Keeps(&memo)) return true;
  // The pointers as they stand: one left by an earlier search may point into another subject.
  if (!Push(kRestoreMemo, 0, memo.pendingEnd, int32_t(&memo - s_.memos.data()),
            reinterpret_cast<intptr_t>(memo.pendingFrom)))
    return false;
  memo.pendingFrom = lowest;
  if (emptyHere) memo.pendingFrom = p < end ? p + UnitLength(p, end_) : nullptr;
  return true;
}

inline void Machine::Learn(const Inst& in, const Byte* from, const Byte* to) {
  if (from > to) return;
  bool ignored;
  Memo* memo = MemoOf(in, from, ignored);
  if (Keeps(memo)) memo->failFrom = from, memo->stretchEnd = to;
}

inline bool Machine::Visited(uint32_t row, const Byte* p) {
  if (!marking_) {
    marking_ = true;
    NewSearch(s_.marks);
  }
  size_t offset = size_t(p - begin_);
  StateTable::Slot* slot =
      offset < kMarkedBytes ? Reach(s_.marks, (uint64_t(row) << kPlaceBits) | (offset / 64), kMaxMarkSlots) : nullptr;
  if (!slot) {
    Unbound();
    return false;
  }
  uint64_t bit = uint64_t(1) << (offset % 64);
  if (slot->value & bit) return true;
  slot->value |= bit;
  steps_ += stepsPerMark_;
  credited_ += stepsPerMark_;
  return false;
}

inline void Machine::Unbound() {
  steps_ = steps_ > credited_ ? steps_ - credited_ : 0;
  credited_ = 0;
  stepsPerMark_ = 0;
}



// Where the units of Program::required stand next, at or after the start being tried: a match
// that starts at s holds each of them at s or later, so once one is missing from s on no later
// start can match either. Each look goes forward only, so a search passes the subject once for
// each, as the start scans do.
class RequiredUnits {
 public:
  explicit RequiredUnits(const Byte* end) : end_(end) {}

  // Looks for each unit of program from begin on: whether every one stands there.
  bool Find(const Program& program, const Byte* begin) {
    for (const RequiredUnit& unit : program.required) {
      bool pair = unit.code > 0xFF;
      Look& look = looks_[count_++];
      look.byte = Byte(pair ? unit.code >> 8 : unit.code);
      look.other = unit.fold ? int(unit.code & ~0x20u) : -1;
      look.trail = pair ? int(unit.code & 0xFF) : -1;
      look.next = Find(look, begin);
      if (!look.next) return false;
    }
    return true;
  }

  // Whether every unit still stands at s or later.
  bool Ahead(const Byte* s) {
    for (int i = 0; i < count_; ++i) {
      Look& look = looks_[i];
      if (look.next < s && !(look.next = Find(look, s))) return false;
    }
    return true;
  }

 private:
  struct Look {
    const Byte* next;  // where its bytes stand next, at or after the starts so far
    Byte byte;
    int other;         // the letter's other case, or -1
    int trail;         // the second byte of a two-byte unit, or -1
  };

  // The first place of the look's bytes from from on, or null. A letter's other case is looked
  // for only up to where the first one stands, so that a look goes no further than the nearer
  // of the two: no further than a match that holds either would end.
  const Byte* Find(const Look& look, const Byte* from) const {
    if (look.other >= 0) {
      const Byte* q = from < end_ ? static_cast<const Byte*>(std::memchr(from, look.byte, size_t(end_ - from))) : nullptr;
      const Byte* to = q ? q : end_;
      const Byte* r = from < to ? static_cast<const Byte*>(std::memchr(from, look.other, size_t(to - from))) : nullptr;
      return r ? r : q;
    }
    for (;;) {
      if (from >= end_) return nullptr;
      const Byte* q = static_cast<const Byte*>(std::memchr(from, look.byte, size_t(end_ - from)));
      if (!q || look.trail < 0) return q;
      if (q + 1 < end_ && q[1] == look.trail) return q;
      from = q + 1;
    }
  }

  const Byte* end_;
  Look looks_[kMaxRequired];
  int count_ = 0;
};

// The starts of a search, leftmost first, each tried until one matches. Written once for
// programs with required units and without them, so that those without take none of the looks.
template <bool kLooks>
SearchResult TryStarts(const Program& program, const Byte* begin, const Byte* end, Machine& machine,
                       const Scratch& scratch) {
  // A start inside the stretch that the gate repeat has failed from fails too: the search goes
  // on from the stretch's end.
  auto skipTo = [&](const Byte* s) -> const Byte* {
    const Byte* to = nullptr;
    for (int slot : program.gates) {
      const Memo& memo = scratch.memos[size_t(slot + 1)];
      if (memo.Covers(s) && s < memo.stretchEnd && memo.stretchEnd > to) to = memo.stretchEnd;
    }
    return to;
  };
  // Before any start is tried, and again before each: the units every match holds.
  RequiredUnits required(end);
  if (kLooks && !required.Find(program, begin)) return SearchResult::kNoMatch;
  if (program.anchor == Anchor::kText) return machine.Run(begin);
  if (program.anchor == Anchor::kLineStart) {
    auto fits = [&](const Byte* s) { return PrefixFits(program, s, end); };
    if (begin < end && fits(begin)) {
      SearchResult result = machine.Run(begin);
      if (result != SearchResult::kNoMatch) return result;
    } else if (begin == end && !program.hasFirstBytes) {
      return machine.Run(begin);
    }
    for (const Byte* p = begin;;) {
      const Byte* s = NextLineStart(program, p, end);
      if (!s) return SearchResult::kNoMatch;
      if (const Byte* skip = skipTo(s)) {
        p = skip - 1;  // on from the byte before the stretch's end, a line feed or not
        continue;
      }
      if (kLooks && !required.Ahead(s)) return SearchResult::kNoMatch;
      SearchResult result = machine.Run(s);
      if (result != SearchResult::kNoMatch) return result;
      p = s;
    }
  }
  for (const Byte* s = begin;;) {
    if (s == end) return program.hasFirstBytes ? SearchResult::kNoMatch : machine.Run(s);
    if (PrefixFits(program, s, end)) {
      if (const Byte* skip = skipTo(s)) {
        s = skip;
        continue;
      }
      if (kLooks && !required.Ahead(s)) return SearchResult::kNoMatch;
      SearchResult result = machine.Run(s);
      if (result != SearchResult::kNoMatch) return result;
    }
    s += UnitLength(s, end);
  }
}

}  // namespace

SearchResult Search(const Program& program, const char* beginText, const char* endText,
                    std::vector<ptrdiff_t>& spans, Scratch& scratch, const Budget& budget) {
  const Byte* begin = reinterpret_cast<const Byte*>(beginText);
  const Byte* end = reinterpret_cast<const Byte*>(endText);
  uint64_t steps = budget.steps ? budget.steps : 50000000u + 64u * uint64_t(end - begin);
  Machine machine(program, begin, end, scratch, steps, budget.stackEntries,
                  program.marksBound ? budget.stepsPerMark : 0);
  SearchResult result = program.required.empty() ? TryStarts<false>(program, begin, end, machine, scratch)
                                                 : TryStarts<true>(program, begin, end, machine, scratch);
  if (result == SearchResult::kMatch) {
    // Most patterns have few groups: element by element, not through a call to memmove.
    size_t n = scratch.captures.size();
    if (spans.size() != n) spans.resize(n);
    for (size_t i = 0; i < n; ++i) spans[i] = scratch.captures[i];
  }
  return result;
}

}  // namespace matcher
