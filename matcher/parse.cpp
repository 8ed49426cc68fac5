// Parsing: the match-operator text ("/re/flags", "m{re}flags", ...) into a tree of nodes.
//
// Recursive descent over CP932 units, one level per group, bounded by kMaxNesting so that no
// pattern can exhaust the native stack. Every Perl construct this engine does not implement is
// refused with a message that names it, so that a pattern never silently means something else.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <type_traits>

#include "engine.h"

namespace matcher {
namespace {

bool IsAsciiLetter(unsigned c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }
bool IsDigit(unsigned c) { return c >= '0' && c <= '9'; }
bool IsPerlSpace(unsigned c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// A unit as it appears in a message: the character itself when printable ASCII, else its bytes.
std::string Show(unsigned code) {
  char text[16];
  if (code >= 0x21 && code < 0x7F) {
    text[0] = char(code), text[1] = 0;
  } else if (code > 0xFF) {
    std::snprintf(text, sizeof text, "\\x%02X\\x%02X", code >> 8, code & 0xFF);
  } else {
    std::snprintf(text, sizeof text, "\\x%02X", code);
  }
  return text;
}

// The units lo to hi (inclusive) to set: the single bytes among them a word at a time, the
// two-byte ones as a range.
void AddRange(CharClass& set, unsigned lo, unsigned hi) {
  if (lo <= 0xFF) {
    unsigned top = hi < 0xFF ? hi : 0xFF;
    for (unsigned w = lo >> 5; w <= top >> 5; ++w) {
      unsigned from = w == lo >> 5 ? lo & 31 : 0, to = w == top >> 5 ? top & 31 : 31;
      set.bytes[w] |= (~0u << from) & (~0u >> (31 - to));
    }
  }
  if (hi > 0xFF) set.pairs.emplace_back(uint16_t(lo > 0xFF ? lo : 0x100), uint16_t(hi));
}

// One unit to set, a class's most common member.
inline void AddUnit(CharClass& set, unsigned code) {
  if (code <= 0xFF) set.AddByte(code);
  else set.pairs.emplace_back(uint16_t(code), uint16_t(code));
}

constexpr ByteSet WithRange(ByteSet set, unsigned lo, unsigned hi) {
  for (unsigned b = lo; b <= hi; ++b) set.Add(b);
  return set;
}
constexpr ByteSet kDigits = WithRange(ByteSet(), '0', '9');
constexpr ByteSet kWordBytes = WithRange(WithRange(WithRange(kDigits, 'A', 'Z'), 'a', 'z'), '_', '_');
constexpr ByteSet kSpaces = WithRange(WithRange(ByteSet(), '\t', '\r'), ' ', ' ');

// \d \w \s and their complements; the complements hold every two-byte unit, as none is a digit,
// a word character or white space.
void AddPerlClass(CharClass& set, unsigned letter) {
  const ByteSet& plain = (letter | 0x20) == 'd' ? kDigits : (letter | 0x20) == 'w' ? kWordBytes : kSpaces;
  bool complement = letter >= 'A' && letter <= 'Z';
  uint32_t flip = complement ? ~0u : 0u;
  for (int w = 0; w < 8; ++w) set.bytes[w] |= plain.bits[w] ^ flip;
  if (complement) set.pairs.emplace_back(uint16_t(0x100), uint16_t(0xFFFF));
}

// Equal classes share one entry: a long pattern of the same class stays small. They are found by
// a hash of their contents in an open-addressing table of indices into the pattern's classes, so
// that a pattern of many classes is not quadratic in them; the few classes of most patterns fit
// in the table's own slots, and a class costs no allocation to look up.
class ClassTable {
 public:
  ClassTable() { std::fill(own_, own_ + kOwnSlots, -1); }
  ClassTable(const ClassTable&) = delete;
  ClassTable& operator=(const ClassTable&) = delete;

  // The index in classes of a class equal to set; or, when there is none, classes.size(), which
  // the table now holds for set, to be added there.
  int FindOrAdd(const std::vector<CharClass>& classes, const CharClass& set) {
    for (uint32_t i = Hash(set) & mask_;; i = (i + 1) & mask_) {
      if (slots_[i] < 0) {
        int index = int(classes.size());
        slots_[i] = index;
        if (2 * ++used_ > mask_) Grow(classes, set);
        return index;
      }
      if (Same(classes[size_t(slots_[i])], set)) return slots_[i];
    }
  }

 private:
  static constexpr uint32_t kOwnSlots = 16;

  static uint32_t Hash(const CharClass& set) {
    uint32_t h = set.negated ? 0x9E3779B9u : 0u;
    for (uint32_t w : set.bytes) h = (h ^ w) * 0x01000193u;
    for (const auto& range : set.pairs) h = (h ^ (uint32_t(range.first) << 16 | range.second)) * 0x01000193u;
    return h ^ (h >> 16);
  }
  static bool Same(const CharClass& a, const CharClass& b) {
    return a.negated == b.negated && std::memcmp(a.bytes, b.bytes, sizeof a.bytes) == 0 && a.pairs == b.pairs;
  }

  // Twice the slots, once half are used; the newest entry (added) is not in classes yet.
  void Grow(const std::vector<CharClass>& classes, const CharClass& added) {
    std::vector<int32_t> bigger(2 * (size_t(mask_) + 1), -1);
    uint32_t mask = uint32_t(bigger.size() - 1);
    for (uint32_t i = 0; i <= mask_; ++i) {
      int32_t index = slots_[i];
      if (index < 0) continue;
      const CharClass& set = size_t(index) < classes.size() ? classes[size_t(index)] : added;
      uint32_t at = Hash(set) & mask;
      while (bigger[at] >= 0) at = (at + 1) & mask;
      bigger[at] = index;
    }
    heap_.swap(bigger);
    slots_ = heap_.data();
    mask_ = mask;
  }

  int32_t own_[kOwnSlots];
  std::vector<int32_t> heap_;
  int32_t* slots_ = own_;
  uint32_t mask_ = kOwnSlots - 1;
  uint32_t used_ = 0;
};

// The items of the lists being parsed, innermost last: in place for the few dozen of most
// patterns, so that gathering them costs no allocation, and on the heap past them.
class PendingNodes {
 public:
  PendingNodes() = default;
  PendingNodes(const PendingNodes&) = delete;
  PendingNodes& operator=(const PendingNodes&) = delete;

  size_t size() const { return size_; }
  Node* const* data() const { return items_; }
  Node* back() const { return items_[size_ - 1]; }
  void push_back(Node* node) {
    if (size_ == capacity_) Grow();
    items_[size_++] = node;
  }
  void pop_back() { --size_; }
  void resize(size_t smaller) { size_ = smaller; }

 private:
  void Grow() {
    std::vector<Node*> bigger(2 * capacity_);
    std::copy(items_, items_ + size_, bigger.data());
    heap_.swap(bigger);
    items_ = heap_.data();
    capacity_ = heap_.size();
  }

  static constexpr size_t kOwn = 32;
  Node* own_[kOwn];
  std::vector<Node*> heap_;
  Node** items_ = own_;
  size_t size_ = 0;
  size_t capacity_ = kOwn;
};

class Parser {
 public:
  Parser(const unsigned char* begin, const unsigned char* end, Regexp& out, std::string& error)
      : p_(begin), end_(end), out_(out), error_(error) {}

  Node* ParseAll(unsigned flags) {
    Node* node = ParseAlternation(flags);
    if (node && p_ < end_) return Fail("unmatched ) in the pattern");
    return node;
  }

 private:
  Node* Fail(const std::string& message) {
    if (error_.empty()) error_ = message;
    return nullptr;
  }
  bool FailBool(const std::string& message) { Fail(message); return false; }

  bool AtEnd() const { return p_ >= end_; }
  unsigned Peek(size_t ahead = 0) const { return p_ + ahead < end_ ? p_[ahead] : 0x100; }
  bool Next(unsigned c) { return !AtEnd() && *p_ == c; }

  // Takes one unit and returns its code.
  unsigned TakeUnit() {
    int length = UnitLength(p_, end_);
    unsigned code = UnitCode(p_, length);
    p_ += length;
    return code;
  }

  // Under x, white space and comments to the end of the line stand between tokens.
  void SkipExtended(unsigned flags) {
    if (!(flags & kExtended)) return;
    while (!AtEnd()) {
      if (IsPerlSpace(*p_)) {
        ++p_;
      } else if (*p_ == '#') {
        while (!AtEnd() && *p_ != '\n') p_ += UnitLength(p_, end_);
      } else {
        break;
      }
    }
  }

  Node* MakeNode(NodeKind kind) { return out_.nodes.NewNode(kind); }

  // A node of kind whose children are the nodes from pending_[base] on, which it takes off.
  Node* Collect(NodeKind kind, size_t base) {
    Node* node = MakeNode(kind);
    node->children = out_.nodes.NewList(pending_.data() + base, pending_.size() - base);
    pending_.resize(base);
    return node;
  }

  Node* ParseAlternation(unsigned& flags) {
    Node* first = ParseConcat(flags);
    if (!first || !Next('|')) return first;
    const size_t base = pending_.size();
    pending_.push_back(first);
    while (Next('|')) {
      ++p_;
      Node* branch = ParseConcat(flags);
      if (!branch) return nullptr;
      pending_.push_back(branch);
    }
    return Collect(NodeKind::kAlternate, base);
  }

  Node* ParseConcat(unsigned& flags) {
    // The items are gathered on pending_, above those of the enclosing groups, and the list of
    // them made once their number is known.
    const size_t base = pending_.size();
    for (;;) {
      SkipExtended(flags);
      if (AtEnd() || *p_ == '|' || *p_ == ')') break;
      Node* atom = ParseAtom(flags);
      if (!error_.empty()) return nullptr;
      SkipExtended(flags);
      int min, max;
      bool greedy;
      const unsigned char* quantifier = p_;
      int found = ParseQuantifier(min, max, greedy);
      if (found < 0) return nullptr;
      if (found) {
        if (!atom) {
          p_ = quantifier;
          return Fail("quantifier " + std::string(1, char(*p_)) + " follows nothing");
        }
        SkipExtended(flags);
        int again, ignored;
        bool ignoredGreedy;
        const unsigned char* second = p_;
        if (ParseQuantifier(again, ignored, ignoredGreedy) != 0) {
          p_ = second;
          if (error_.empty()) error_ = "nested quantifiers";
          return nullptr;
        }
        Node* repeat = MakeNode(NodeKind::kRepeat);
        repeat->min = min, repeat->max = max, repeat->greedy = greedy;
        repeat->children = out_.nodes.NewList(&atom, 1);
        atom = repeat;
      }
      if (atom) pending_.push_back(atom);
    }
    if (pending_.size() - base == 1) {
      Node* only = pending_.back();
      pending_.pop_back();
      return only;
    }
    return Collect(pending_.size() == base ? NodeKind::kEmpty : NodeKind::kConcat, base);
  }

  // A number of a {n,m} quantifier, or -1 when no digit stands at p_.
  long ParseNumber() {
    if (AtEnd() || !IsDigit(*p_)) return -1;
    long value = 0;
    while (!AtEnd() && IsDigit(*p_)) {
      if (value <= kMaxRepeat) value = value * 10 + (*p_ - '0');
      ++p_;
    }
    return value;
  }
  void SkipBlanks() { while (!AtEnd() && (*p_ == ' ' || *p_ == '\t')) ++p_; }

  // 1 with the bounds when a quantifier stands at p_, 0 when none does (a "{" that is not a
  // quantifier is a literal, as in Perl), -1 on an error.
  int ParseQuantifier(int& min, int& max, bool& greedy) {
    if (AtEnd()) return 0;
    const unsigned char* start = p_;
    switch (*p_) {
      case '*': min = 0, max = -1, ++p_; break;
      case '+': min = 1, max = -1, ++p_; break;
      case '?': min = 0, max = 1, ++p_; break;
      case '{': {
        ++p_;
        SkipBlanks();
        long lo = ParseNumber(), hi = lo;
        SkipBlanks();
        bool comma = Next(',');
        if (comma) {
          ++p_;
          SkipBlanks();
          hi = ParseNumber();
          SkipBlanks();
        }
        if (!Next('}') || (lo < 0 && hi < 0)) {
          p_ = start;
          return 0;
        }
        ++p_;
        if (lo < 0) lo = 0;
        if (lo > kMaxRepeat || hi > kMaxRepeat) {
          Fail("quantifier count above " + std::to_string(kMaxRepeat));
          return -1;
        }
        if (hi >= 0 && lo > hi) {
          Fail("quantifier {" + std::to_string(lo) + "," + std::to_string(hi) + "} has min > max");
          return -1;
        }
        min = int(lo), max = int(hi);
        break;
      }
      default: return 0;
    }
    greedy = true;
    if (Next('?')) {
      greedy = false, ++p_;
    } else if (Next('+')) {
      Fail("possessive quantifiers (" + std::string(reinterpret_cast<const char*>(start), reinterpret_cast<const char*>(p_ + 1)) +
           ") are not supported");
      return -1;
    }
    return 1;
  }

  // One atom; null without an error for an inline flag group such as (?i), which only changes
  // the flags for the rest of the enclosing group.
  Node* ParseAtom(unsigned& flags) {
    unsigned c = *p_;
    switch (c) {
      case '(': return ParseGroup(flags);
      case '[': ++p_; return ParseClass(flags);
      case '.': {
        ++p_;
        Node* node = MakeNode(NodeKind::kAny);
        node->dotAll = flags & kDotAll;
        return node;
      }
      case '^': ++p_; return MakeAssert(flags & kMultiLine ? Assertion::kBeginLine : Assertion::kBeginText);
      case '$': ++p_; return MakeAssert(flags & kMultiLine ? Assertion::kEndLine : Assertion::kEndTextOrLast);
      case '*': case '+': case '?':
        return Fail("quantifier " + std::string(1, char(c)) + " follows nothing");
      case '{': {
        int min, max;
        bool greedy;
        const unsigned char* start = p_;
        int found = ParseQuantifier(min, max, greedy);
        p_ = start;
        if (found < 0) return nullptr;
        if (found) return Fail("quantifier { follows nothing");
        ++p_;
        return MakeLiteral('{', flags);
      }
      case '\\': return ParseEscape(flags);
      default: return MakeLiteral(TakeUnit(), flags);
    }
  }

  Node* MakeAssert(Assertion assertion) {
    Node* node = MakeNode(NodeKind::kAssert);
    node->assertion = assertion;
    return node;
  }

  Node* MakeLiteral(unsigned code, unsigned flags) {
    Node* node = MakeNode(NodeKind::kLiteral);
    node->code = code;
    node->fold = (flags & kFoldCase) && code < 0x80 && IsAsciiLetter(code);
    return node;
  }

  Node* MakeClass(CharClass set, unsigned flags) {
    if (flags & kFoldCase) {
      uint32_t either = (set.bytes[2] | set.bytes[3]) & kAsciiLetterBits;
      set.bytes[2] |= either, set.bytes[3] |= either;
    }
    // The two-byte ranges in order, overlapping and adjacent ones joined, as MatchesPair needs.
    auto& pairs = set.pairs;
    std::sort(pairs.begin(), pairs.end());
    size_t kept = 0;
    for (const auto& range : pairs) {
      if (kept && range.first <= pairs[kept - 1].second + 1u)
        pairs[kept - 1].second = std::max(pairs[kept - 1].second, range.second);
      else
        pairs[kept++] = range;
    }
    pairs.resize(kept);
    // A class of one ASCII byte, such as [(], is that byte: as a literal it costs the program no
    // class entry and its tables, and a search the same test.
    if (!set.negated && pairs.empty()) {
      int only = SingleBytes(set).Single();
      if (only >= 0 && only < 0x80) return MakeLiteral(unsigned(only), 0);
    }
    Node* node = MakeNode(NodeKind::kClass);
    node->classIndex = classTable_.FindOrAdd(out_.classes, set);
    if (size_t(node->classIndex) == out_.classes.size()) {
      if (out_.classes.empty()) out_.classes.reserve(8);  // most patterns' classes, in one block
      out_.classes.push_back(std::move(set));
    }
    return node;
  }

  Node* ParseGroup(unsigned& flags) {
    const unsigned char* open = p_;
    ++p_;
    int capture = 0;
    unsigned inner = flags;
    if (Next('*')) return Fail("backtracking verbs (*...) are not supported");
    if (Next('?')) {
      ++p_;
      unsigned c = Peek();
      const char* what = nullptr;
      switch (c) {
        case ':': ++p_; break;
        case '#': what = "comments (?#...)"; break;
        case '=': what = "lookahead (?=...)"; break;
        case '!': what = "negative lookahead (?!...)"; break;
        case '>': what = "atomic groups (?>...)"; break;
        case '|': what = "branch reset (?|...)"; break;
        case '(': what = "conditionals (?(...)...)"; break;
        case '{': what = "code blocks (?{...})"; break;
        case '?': what = "code blocks (??{...})"; break;
        case '^': what = "caret flags (?^...)"; break;
        case '&': case 'R': case '+': what = "recursion (?R), (?&name), (?+1)"; break;
        case '\'': what = "named groups (?'name'...)"; break;
        case 'P': what = "named groups (?P<name>...), (?P=name), (?P>name)"; break;
        case '<':
          what = Peek(1) == '=' ? "lookbehind (?<=...)"
                 : Peek(1) == '!' ? "negative lookbehind (?<!...)"
                                  : "named groups (?<name>...)";
          break;
        default:
          if (IsDigit(c) || (c == '-' && IsDigit(Peek(1)))) {
            what = "recursion (?1), (?-1)";
            break;
          }
          if (!ParseInlineFlags(inner)) return nullptr;
          if (Next(')')) {
            // (?imsx-imsx): the flags hold for the rest of the enclosing group.
            ++p_;
            flags = inner;
            return nullptr;
          }
          ++p_;  // the ':' of (?imsx-imsx:...)
      }
      if (what) return Fail(std::string(what) + " are not supported");
    } else {
      capture = ++out_.captures;
    }
    if (++depth_ > kMaxNesting) return Fail("groups nested too deeply");
    Node* body = ParseAlternation(inner);
    --depth_;
    if (!body) return nullptr;
    if (!Next(')')) {
      p_ = open;
      return Fail("unmatched ( in the pattern");
    }
    ++p_;
    Node* group = MakeNode(NodeKind::kGroup);
    group->capture = capture;
    group->children = out_.nodes.NewList(&body, 1);
    return group;
  }

  // The letters of (?imsx-imsx) or (?imsx-imsx:, up to and not including the ")" or ":".
  bool ParseInlineFlags(unsigned& flags) {
    bool negative = false;
    while (!AtEnd() && *p_ != ')' && *p_ != ':') {
      unsigned c = *p_, bit = 0;
      switch (c) {
        case 'i': bit = kFoldCase; break;
        case 'm': bit = kMultiLine; break;
        case 's': bit = kDotAll; break;
        case 'x': bit = kExtended; break;
        case '-':
          if (negative) return FailBool("two - in an inline flag group");
          negative = true;
          ++p_;
          continue;
        default:
          return FailBool("inline flag " + Show(c) + " is not supported (only i m s x)");
      }
      flags = negative ? flags & ~bit : flags | bit;
      ++p_;
    }
    if (AtEnd()) return FailBool("unterminated inline flag group (?");
    return true;
  }

  // An escape outside a class: a literal, an assertion or a Perl class.
  Node* ParseEscape(unsigned flags) {
    ++p_;
    if (AtEnd()) return Fail("\\ at the end of the pattern");
    unsigned c = *p_;
    switch (c) {
      case 'b': ++p_; return MakeAssert(Assertion::kWordBoundary);
      case 'B': ++p_; return MakeAssert(Assertion::kNotWordBoundary);
      case 'A': ++p_; return MakeAssert(Assertion::kBeginText);
      case 'z': ++p_; return MakeAssert(Assertion::kEndText);
      case 'Z': ++p_; return MakeAssert(Assertion::kEndTextOrLast);
      case 'd': case 'D': case 'w': case 'W': case 's': case 'S': {
        ++p_;
        CharClass set;
        AddPerlClass(set, c);
        return MakeClass(std::move(set), 0);
      }
      default: {
        unsigned code;
        if (!ParseEscapedUnit(code, false)) return nullptr;
        return MakeLiteral(code, flags);
      }
    }
  }

  // The unit of an escape that stands for one character; p_ is just past the backslash.
  bool ParseEscapedUnit(unsigned& code, bool inClass) {
    unsigned c = *p_;
    const char* what = nullptr;
    switch (c) {
      case 't': code = '\t'; break;
      case 'n': code = '\n'; break;
      case 'r': code = '\r'; break;
      case 'f': code = '\f'; break;
      case 'e': code = 0x1B; break;
      case 'a': code = 0x07; break;
      case 'b':
        if (!inClass) return FailBool("\\b here");
        code = 0x08;  // a backspace inside a class, as in Perl
        break;
      case '0': {
        // \0 and up to two more octal digits.
        ++p_;
        code = 0;
        for (int i = 0; i < 2 && !AtEnd() && *p_ >= '0' && *p_ <= '7'; ++i) code = code * 8 + (*p_++ - '0');
        return true;
      }
      case 'x': {
        ++p_;
        code = 0;
        if (Next('{')) {
          const unsigned char* close = static_cast<const unsigned char*>(std::memchr(p_, '}', end_ - p_));
          if (!close) return FailBool("missing } after \\x{");
          unsigned long value = 0;
          for (const unsigned char* q = p_ + 1; q < close; ++q) {
            unsigned d = *q;
            int digit = IsDigit(d) ? int(d - '0') : ((d | 0x20) >= 'a' && (d | 0x20) <= 'f') ? int((d | 0x20) - 'a' + 10) : -1;
            if (digit < 0) return FailBool("non-hex digit in \\x{...}");
            if (value <= 0xFF) value = value * 16 + unsigned(digit);
          }
          if (value > 0xFF) return FailBool("\\x{...} above \\xFF is not supported");
          code = unsigned(value);
          p_ = close + 1;
          return true;
        }
        for (int i = 0; i < 2 && !AtEnd(); ++i) {
          unsigned d = *p_ | 0x20;
          if (IsDigit(*p_)) code = code * 16 + (*p_ - '0');
          else if (d >= 'a' && d <= 'f') code = code * 16 + (d - 'a' + 10);
          else break;
          ++p_;
        }
        return true;
      }
      case 'g': case 'k': what = "backreferences \\g \\k"; break;
      case 'K': what = "\\K"; break;
      case 'G': what = "\\G"; break;
      case 'p': case 'P': what = "Unicode properties \\p \\P"; break;
      case 'X': what = "\\X"; break;
      case 'R': what = "\\R"; break;
      case 'h': case 'H': what = "\\h \\H"; break;
      case 'v': case 'V': what = "\\v \\V"; break;
      case 'N': what = "\\N"; break;
      case 'C': what = "\\C"; break;
      case 'Q': case 'E': what = "\\Q...\\E quoting"; break;
      case 'l': case 'u': case 'L': case 'U': what = "case-changing escapes \\l \\u \\L \\U"; break;
      case 'c': what = "control-character escapes \\c"; break;
      case 'o': what = "octal escapes \\o{...}"; break;
      default:
        if (IsDigit(c)) {
          what = inClass ? "octal escapes \\1 to \\7" : "backreferences \\1 to \\9";
          break;
        }
        if (c < 0x80 && (IsAsciiLetter(c) || IsDigit(c)))
          return FailBool("unknown escape \\" + Show(c));
        code = TakeUnit();  // a backslash before anything else stands for that character
        return true;
    }
    if (what) return FailBool(std::string(what) + " are not supported");
    ++p_;
    return true;
  }

  Node* ParseClass(unsigned flags) {
    const unsigned char* open = p_ - 1;
    CharClass set;
    if (Next('^')) set.negated = true, ++p_;
    bool first = true;
    for (;;) {
      if (AtEnd()) {
        p_ = open;
        return Fail("unterminated class [");
      }
      if (*p_ == ']' && !first) {
        ++p_;
        break;
      }
      first = false;
      if (*p_ == '[' && (Peek(1) == ':' || Peek(1) == '.' || Peek(1) == '=')) {
        const char closer[2] = {char(Peek(1)), ']'};
        for (const unsigned char* q = p_ + 2; q + 1 < end_ && *q != ']'; ++q) {
          if (q[0] == unsigned(closer[0]) && q[1] == ']')
            return Fail("POSIX classes [:...:] are not supported");
        }
      }
      unsigned lo;
      bool isSet;
      if (!ParseClassItem(set, lo, isSet)) return nullptr;
      if (isSet) continue;
      if (Next('-') && Peek(1) != ']' && Peek(1) != 0x100) {
        const unsigned char* dash = p_;
        ++p_;
        CharClass ignored;
        unsigned hi;
        bool hiIsSet;
        if (!ParseClassItem(ignored, hi, hiIsSet)) return nullptr;
        if (hiIsSet) {
          // [a-\d]: the dash is a literal, as in Perl; the class escape adds its own members.
          p_ = dash + 1;
          ParseClassItem(set, hi, hiIsSet);
          AddUnit(set, lo);
          set.AddByte('-');
          continue;
        }
        if (lo > hi) return Fail("invalid range " + Show(lo) + "-" + Show(hi) + " in a class");
        AddRange(set, lo, hi);
        continue;
      }
      AddUnit(set, lo);
    }
    return MakeClass(std::move(set), flags);
  }

  // One member of a class: a unit (code) or a Perl class added to set (isSet).
  bool ParseClassItem(CharClass& set, unsigned& code, bool& isSet) {
    isSet = false;
    if (*p_ != '\\') {
      code = TakeUnit();
      return true;
    }
    ++p_;
    if (AtEnd()) return FailBool("unterminated class [");
    unsigned c = *p_;
    if (c == 'd' || c == 'D' || c == 'w' || c == 'W' || c == 's' || c == 'S') {
      ++p_;
      AddPerlClass(set, c);
      isSet = true;
      return true;
    }
    return ParseEscapedUnit(code, true);
  }

  const unsigned char* p_;
  const unsigned char* end_;
  Regexp& out_;
  std::string& error_;
  int depth_ = 0;
  ClassTable classTable_;  // the classes of out_.classes, by their contents
  PendingNodes pending_;
};

bool IsBracketOpen(unsigned c, unsigned& close) {
  switch (c) {
    case '(': close = ')'; return true;
    case '[': close = ']'; return true;
    case '{': close = '}'; return true;
    case '<': close = '>'; return true;
    default: return false;
  }
}

}  // namespace

static_assert(std::is_trivially_destructible<Node>::value, "a store frees its nodes without running anything");

namespace {
// The part of a heap block before its nodes, which keeps their alignment.
constexpr size_t kBlockHeader = (sizeof(void*) + alignof(Node) - 1) / alignof(Node) * alignof(Node);
// Blocks double up to this size, so that a long pattern takes few and wastes little of the last.
constexpr size_t kLargestBlock = size_t(1) << 16;
}  // namespace

void* NodeStore::Take(size_t bytes) {
  bytes = (bytes + alignof(Node) - 1) / alignof(Node) * alignof(Node);
  if (size_t(freeEnd_ - free_) < bytes) {
    size_t size = std::max(nextBlock_, kBlockHeader + bytes);
    auto* block = static_cast<unsigned char*>(::operator new(size));
    reinterpret_cast<Block*>(block)->next = blocks_;
    blocks_ = reinterpret_cast<Block*>(block);
    free_ = block + kBlockHeader;
    freeEnd_ = block + size;
    if (nextBlock_ < kLargestBlock) nextBlock_ *= 2;
  }
  void* at = free_;
  free_ += bytes;
  return at;
}

Node* NodeStore::NewNode(NodeKind kind) {
  Node* node = new (Take(sizeof(Node))) Node;
  node->kind = kind;
  ++count_;
  return node;
}

NodeList NodeStore::NewList(Node* const* items, size_t size) {
  if (size == 0) return NodeList();
  auto* copy = static_cast<Node**>(Take(size * sizeof(Node*)));
  std::copy(items, items + size, copy);
  return NodeList(copy, size);
}

void NodeStore::Clear() {
  while (blocks_) {
    Block* next = blocks_->next;
    ::operator delete(blocks_);
    blocks_ = next;
  }
  free_ = own_;
  freeEnd_ = own_ + sizeof own_;
  nextBlock_ = kFirstHeapBlock;
  count_ = 0;
}

bool CharClass::MatchesPair(unsigned code) const {
  // The ranges are sorted and apart (MakeClass): the last one that starts at or below code is
  // the only one that can hold it, found by halves, so a unit costs the same in a class of
  // thousands of ranges as in one of a few.
  auto after = std::upper_bound(pairs.begin(), pairs.end(), code,
                                [](unsigned c, const std::pair<uint16_t, uint16_t>& range) { return c < range.first; });
  bool in = after != pairs.begin() && code <= after[-1].second;
  return in != negated;
}

bool Parse(const char* text, Regexp& out, std::string& error) {
  error.clear();
  out.nodes.Clear();
  out.root = nullptr;
  out.classes.clear();
  out.captures = 0;
  size_t length = std::strlen(text);
  if (length == 0) return error = "empty pattern", false;
  if (length > kMaxPatternLength) return error = "pattern longer than 1 MiB", false;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  const unsigned char* end = p + length;
  unsigned open, close;
  if (*p == '/') {
    open = close = '/';
    ++p;
  } else if (*p == 'm' && p + 1 < end && p[1] < 0x80 && std::strchr("!\"#$%&'()*+,-./:;<=>?@[]^_`{|}~", p[1]) && p[1]) {
    open = close = p[1];
    IsBracketOpen(open, close);
    p += 2;
  } else {
    return error = "the pattern must be /re/flags or m followed by a punctuation delimiter", false;
  }
  // The body runs to the matching delimiter; escaped delimiters stay in it as escapes, and
  // bracket delimiters nest, as in Perl.
  const unsigned char* body = p;
  int depth = 0;
  while (p < end) {
    if (*p == '\\' && p + 1 < end) {
      p += 1 + UnitLength(p + 1, end);
      continue;
    }
    if (*p == close && depth == 0) break;
    if (open != close) {
      if (*p == open) ++depth;
      else if (*p == close) --depth;
    }
    p += UnitLength(p, end);
  }
  if (p >= end) return error = "unterminated pattern: no closing " + Show(close), false;
  const unsigned char* bodyEnd = p++;
  unsigned flags = 0;
  for (; p < end; ++p) {
    switch (*p) {
      case 'i': flags |= kFoldCase; break;
      case 'm': flags |= kMultiLine; break;
      case 's': flags |= kDotAll; break;
      case 'x': flags |= kExtended; break;
      default: return error = "unknown flag " + Show(*p) + " (only i m s x)", false;
    }
  }
  if (body == bodyEnd) return error = "empty regular expression", false;
  Parser parser(body, bodyEnd, out, error);
  out.root = parser.ParseAll(flags);
  if (!out.root) {
    if (error.empty()) error = "bad pattern";
    return false;
  }
  return true;
}

}  // namespace matcher
