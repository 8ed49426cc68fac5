// The compiled program: instructions for the backtracking machine of match.cpp, each class with
// the tables its scans read, where a match may start, and the entry of the stage that makes it,
// compile.cpp (tree -> program). scan.cpp makes the scans' tables as a program is compiled.
#ifndef QUELVANE_MATCHER_PROGRAM_H
#define QUELVANE_MATCHER_PROGRAM_H

#include <cstdint>
#include <vector>

#include "regexp.h"

namespace matcher {

// What a search reads of a class besides the set itself: its single bytes as a table, and the
// tables of its scans (scan_inl.h). Made from the set by PrepareClassScan (scan.cpp), which fills
// in every member, so that a program's entry is written once, not cleared first.
struct ClassScan {
  explicit ClassScan(const CharClass& cls);
  bool single[256];                                        // SingleBytes, a byte each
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
// of the counts alone (match.cpp says why). compile.cpp's AddStateLoops makes them for both, and
// match.cpp's LoopState reads them.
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

}  // namespace matcher

#endif
