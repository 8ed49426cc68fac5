// A search: a program run over a subject by match.cpp (program + subject -> captures), the limits
// of one search (Budget) and the working memory kept between searches (Scratch).
#ifndef QUELVANE_MATCHER_SEARCH_H
#define QUELVANE_MATCHER_SEARCH_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "program.h"

namespace matcher {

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

// match.cpp's own: one backtracking entry, and what a repeat learnt in this search.
struct Entry;
struct Memo;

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
  Scratch();  // and the destructor: in match.cpp, where Entry and Memo are whole
  ~Scratch();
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

}  // namespace matcher

#endif
