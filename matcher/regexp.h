// The parsed pattern: a tree of nodes over CP932 units, with its classes, and the entries of the
// stage that makes it, parse.cpp (text -> tree), and of dump.cpp, which prints a tree for tests
// and debugging. The compiler (program.h) reads the tree.
#ifndef QUELVANE_MATCHER_REGEXP_H
#define QUELVANE_MATCHER_REGEXP_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace matcher {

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
  bool MatchesPair(unsigned code) const;  // a two-byte unit; the single bytes are SingleBytes
};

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
  int Single() const;  // the one member when there is exactly one, else -1
};

// The ASCII letters in a set's words: A to Z are bits 1 to 26 of word 2, a to z the same bits of
// word 3.
constexpr uint32_t kAsciiLetterBits = ((1u << 26) - 1) << 1;

// The bytes that cls matches as single-byte units: those of its bitmap, or, negated, the others.
inline ByteSet SingleBytes(const CharClass& cls) {
  ByteSet set;
  uint32_t flip = cls.negated ? ~0u : 0u;
  for (int w = 0; w < 8; ++w) set.bits[w] = cls.bytes[w] ^ flip;
  return set;
}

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

}  // namespace matcher

#endif
