// Parsing: the match-operator text ("/re/flags", "m{re}flags", ...) into a tree of nodes.
//
// Recursive descent over CP932 units, one level per group, bounded by kMaxNesting so that no
// pattern can exhaust the native stack. Every Perl construct this engine does not implement is
// refused with a message that names it, so that a pattern never silently means something else.
// Before the expression is read, \Q...\E is applied to its text as Perl's lexer applies it to a
// match operator's (ExpandQuoting): the rest reads what Perl's regular-expression compiler reads.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <type_traits>

#include "regexp.h"
#include "units.h"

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
constexpr ByteSet kUpper = WithRange(ByteSet(), 'A', 'Z');
constexpr ByteSet kLower = WithRange(ByteSet(), 'a', 'z');
constexpr ByteSet kAlpha = WithRange(kUpper, 'a', 'z');
constexpr ByteSet kAlnum = WithRange(kAlpha, '0', '9');
constexpr ByteSet kWordBytes = WithRange(kAlnum, '_', '_');
constexpr ByteSet kSpaces = WithRange(WithRange(ByteSet(), '\t', '\r'), ' ', ' ');
constexpr ByteSet kBlanks = WithRange(WithRange(ByteSet(), '\t', '\t'), ' ', ' ');
// \h and \v mean the same whatever the character set rules, so on bytes they hold Latin-1's
// no-break space and next-line control, as in Perl.
constexpr ByteSet kHorizontalSpaces = WithRange(kBlanks, 0xA0, 0xA0);
constexpr ByteSet kVerticalSpaces = WithRange(WithRange(ByteSet(), '\n', '\r'), 0x85, 0x85);
constexpr ByteSet kControls = WithRange(WithRange(ByteSet(), 0x00, 0x1F), 0x7F, 0x7F);
constexpr ByteSet kGraphic = WithRange(ByteSet(), 0x21, 0x7E);
constexpr ByteSet kPrintable = WithRange(ByteSet(), 0x20, 0x7E);
constexpr ByteSet kPunctuation =
    WithRange(WithRange(WithRange(WithRange(ByteSet(), 0x21, 0x2F), 0x3A, 0x40), 0x5B, 0x60), 0x7B, 0x7E);
constexpr ByteSet kHexDigits = WithRange(WithRange(kDigits, 'A', 'F'), 'a', 'f');
constexpr ByteSet kAscii = WithRange(ByteSet(), 0x00, 0x7F);

// The members of \d \w \s \h \v and of their upper-case complements; null for other letters.
const ByteSet* EscapeClass(unsigned letter) {
  switch (letter) {
    case 'd': case 'D': return &kDigits;
    case 'w': case 'W': return &kWordBytes;
    case 's': case 'S': return &kSpaces;
    case 'h': case 'H': return &kHorizontalSpaces;
    case 'v': case 'V': return &kVerticalSpaces;
    default: return nullptr;
  }
}

// The POSIX classes of a bracketed class, [:name:], with their ASCII members.
struct PosixClass {
  const char* name;
  const ByteSet* members;
};
constexpr PosixClass kPosixClasses[] = {
    {"alpha", &kAlpha},        {"alnum", &kAlnum},     {"ascii", &kAscii},   {"blank", &kBlanks},
    {"cntrl", &kControls},     {"digit", &kDigits},    {"graph", &kGraphic}, {"lower", &kLower},
    {"print", &kPrintable},    {"punct", &kPunctuation}, {"space", &kSpaces}, {"upper", &kUpper},
    {"word", &kWordBytes},     {"xdigit", &kHexDigits},
};

// Adds members to set, or their complement, which holds every two-byte unit, as none is a
// digit, a letter, a space or any other member of these ASCII classes: as [^...] treats them.
void AddMembers(CharClass& set, const ByteSet& members, bool complement) {
  uint32_t flip = complement ? ~0u : 0u;
  for (int w = 0; w < 8; ++w) set.bytes[w] |= members.bits[w] ^ flip;
  if (complement) set.pairs.emplace_back(uint16_t(0x100), uint16_t(0xFFFF));
}

bool IsWordByte(unsigned c) { return c < 0x80 && kWordBytes.Has(c); }

// Perl's flags of a regular expression that this engine does not take, by what they do; null
// for other letters (g, c and o belong to the match operator, not to the expression). The
// engine's classes and case folding are ASCII's already, which is what a, d, l and u choose
// between.
const char* RefusedFlag(unsigned c) {
  switch (c) {
    case 'a': return "ASCII-restrict";
    case 'd': return "default character set";
    case 'l': return "locale";
    case 'u': return "Unicode";
    case 'n': return "no captures";
    case 'p': return "preserve";
    default: return nullptr;
  }
}

const char kCaseChanging[] = "case-changing escapes \\l \\u \\L \\U \\F are not supported";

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

  // Skips what stands between tokens and means nothing: (?#...) comments, and under x white
  // space and comments to the end of the line. Perl skips them between an atom and its
  // quantifier and between a quantifier and its ? as well. False on an unterminated comment.
  //
  // This and the other rare paths (escapes, groups, the special members of a class) are kept out
  // of line, so that the loop over plain atoms, classes and quantifiers, most of most patterns,
  // stays in one piece that the compiler inlines.
  bool SkipNothing(unsigned flags) {
    // Most tokens, of most patterns, have nothing before them: that test stays where it is called.
    if (AtEnd() || (!(flags & kExtended) && !(*p_ == '(' && Peek(1) == '?' && Peek(2) == '#'))) return true;
    return SkipSomething(flags);
  }
  __attribute__((noinline)) bool SkipSomething(unsigned flags) {
    for (;;) {
      if (AtEnd()) return true;
      unsigned c = *p_;
      if (c == '(' && Peek(1) == '?' && Peek(2) == '#') {
        // The first ")" ends it, escaped or not, as in Perl; no trail byte is a ")".
        const void* close = std::memchr(p_ + 3, ')', size_t(end_ - p_ - 3));
        if (!close) return FailBool("unterminated comment (?#...");
        p_ = static_cast<const unsigned char*>(close) + 1;
      } else if (!(flags & kExtended)) {
        return true;
      } else if (IsPerlSpace(c) || (c == 0x85 && UnitLength(p_, end_) == 1)) {
        ++p_;  // a lone 0x85 is Latin-1's next-line control, which Perl's x skips too
      } else if (c == '#') {
        while (!AtEnd() && *p_ != '\n') p_ += UnitLength(p_, end_);
      } else {
        return true;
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
      if (!SkipNothing(flags)) return nullptr;
      if (AtEnd() || *p_ == '|' || *p_ == ')') break;
      Node* atom = ParseAtom(flags);
      if (!error_.empty() || !SkipNothing(flags)) return nullptr;
      int min, max;
      bool greedy;
      const unsigned char* quantifier = p_;
      int found = ParseQuantifier(min, max, greedy, flags);
      if (found < 0) return nullptr;
      if (found) {
        if (!atom) {
          p_ = quantifier;
          return Fail("quantifier " + std::string(1, char(*p_)) + " follows nothing");
        }
        if (!SkipNothing(flags)) return nullptr;
        int again, ignored;
        bool ignoredGreedy;
        const unsigned char* second = p_;
        if (ParseQuantifier(again, ignored, ignoredGreedy, flags) != 0) {
          p_ = second;
          if (error_.empty()) error_ = "nested quantifiers";
          return nullptr;
        }
        if (max >= 0 && min > max) {
          atom = MakeNever();
        } else {
          Node* repeat = MakeNode(NodeKind::kRepeat);
          repeat->min = min, repeat->max = max, repeat->greedy = greedy;
          repeat->children = out_.nodes.NewList(&atom, 1);
          atom = repeat;
        }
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
  // quantifier is a literal, as in Perl), -1 on an error. A {n,m} with n > m comes back as it
  // stands: Perl's atom that never matches, which takes no ? or + after it.
  int ParseQuantifier(int& min, int& max, bool& greedy, unsigned flags) {
    if (AtEnd()) return 0;
    const unsigned char* start = p_;
    greedy = true;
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
        min = int(lo), max = int(hi);
        if (hi >= 0 && lo > hi) return 1;
        break;
      }
      default: return 0;
    }
    if (!SkipNothing(flags)) return -1;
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
        if (QuantifierAt(flags) != 0) return error_.empty() ? Fail("quantifier { follows nothing") : nullptr;
        ++p_;
        return MakeLiteral('{', flags);
      }
      case '\\': return ParseEscape(flags);
      default: return MakeLiteral(TakeUnit(), flags);
    }
  }

  // What ParseQuantifier finds at p_, which it leaves where it is.
  int QuantifierAt(unsigned flags) {
    const unsigned char* start = p_;
    int min, max;
    bool greedy;
    int found = ParseQuantifier(min, max, greedy, flags);
    p_ = start;
    return found;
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

  // An atom that matches nowhere: the empty class.
  Node* MakeNever() { return MakeClass(CharClass(), 0); }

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

  __attribute__((noinline)) Node* ParseGroup(unsigned& flags) {
    const unsigned char* open = p_;
    ++p_;
    int capture = 0;
    unsigned inner = flags;
    if (Next('*')) return Fail("verbs and alpha assertions (*...) are not supported");
    if (Next('?')) {
      ++p_;
      unsigned c = Peek();
      const char* refused = nullptr;
      switch (c) {
        case ':': ++p_; break;
        case '=': refused = "lookahead (?=...) is not supported"; break;
        case '!': refused = "negative lookahead (?!...) is not supported"; break;
        case '>': refused = "atomic groups (?>...) are not supported"; break;
        case '|': refused = "branch reset groups (?|...) are not supported"; break;
        case '(': refused = "conditionals (?(...)...) are not supported"; break;
        case '{': refused = "code blocks (?{...}) are not supported"; break;
        case '?': refused = "code blocks (??{...}) are not supported"; break;
        case '^': refused = "caret flags (?^...) are not supported"; break;
        case '[': refused = "extended classes (?[...]) are not supported"; break;
        case 'R': refused = "recursion (?R) is not supported"; break;
        case '&': refused = "recursion (?&name) is not supported"; break;
        case '<':
          if (Peek(1) == '=') {
            refused = "lookbehind (?<=...) is not supported";
          } else if (Peek(1) == '!') {
            refused = "negative lookbehind (?<!...) is not supported";
          } else {
            // (?<name>...): a numbered group like any other; the record has no names.
            ++p_;
            if (!ParseGroupName('>', "(?<")) return nullptr;
            capture = ++out_.captures;
          }
          break;
        case '\'':
          ++p_;
          if (!ParseGroupName('\'', "(?'")) return nullptr;
          capture = ++out_.captures;
          break;
        case 'P':
          if (Peek(1) == '<') {
            p_ += 2;
            if (!ParseGroupName('>', "(?P<")) return nullptr;
            capture = ++out_.captures;
          } else if (Peek(1) == '=') {
            refused = "backreferences (?P=name) are not supported";
          } else if (Peek(1) == '>') {
            refused = "recursion (?P>name) is not supported";
          } else {
            refused = "unknown group (?P...): Perl has (?P<name>...), (?P=name) and (?P>name)";
          }
          break;
        default: {
          if (IsDigit(c) || ((c == '+' || c == '-') && IsDigit(Peek(1)))) {
            size_t digits = 1;
            while (digits < 12 && IsDigit(Peek(digits))) ++digits;
            return Fail("recursion (?" + std::string(reinterpret_cast<const char*>(p_), digits) + ") is not supported");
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
      }
      if (refused) return Fail(refused);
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

  // The name of a named group and the quote or bracket that closes it, as Perl allows them: a
  // letter or _ first, then letters, digits and _.
  bool ParseGroupName(unsigned close, const char* opener) {
    if (AtEnd() || !(IsAsciiLetter(*p_) || *p_ == '_'))
      return FailBool(std::string("a group name after ") + opener + " starts with a letter or _");
    while (!AtEnd() && IsWordByte(*p_)) ++p_;
    if (!Next(close)) return FailBool(std::string("unterminated group name after ") + opener);
    ++p_;
    return true;
  }

  // The letters of (?imsx-imsx) or (?imsx-imsx:, up to and not including the ")" or ":". One x
  // sets x alone, two or more set xx as well, and -x clears both, as in Perl.
  bool ParseInlineFlags(unsigned& flags) {
    const unsigned char* start = p_;
    bool negative = false;
    int xs = 0;
    unsigned on = 0, off = 0;
    while (!AtEnd() && *p_ != ')' && *p_ != ':') {
      unsigned c = *p_, bit = 0;
      switch (c) {
        case 'i': bit = kFoldCase; break;
        case 'm': bit = kMultiLine; break;
        case 's': bit = kDotAll; break;
        case 'x':
          if (negative) bit = kExtended | kExtendedClass;
          else ++xs;
          break;
        case '-':
          if (negative) return FailBool("two - in an inline flag group");
          negative = true;
          ++p_;
          continue;
        default:
          if (const char* what = RefusedFlag(c))
            return FailBool("inline flag " + Show(c) + " (" + what + ") is not supported");
          if (p_ == start && !IsAsciiLetter(c)) return FailBool("unknown group (?" + Show(c) + "...)");
          return FailBool("inline flag " + Show(c) + " is not supported (only i m s x)");
      }
      (negative ? off : on) |= bit;
      ++p_;
    }
    if (AtEnd()) return FailBool("unterminated inline flag group (?");
    if (xs) {
      on |= kExtended;
      (xs > 1 ? on : off) |= kExtendedClass;
    }
    flags = (flags | on) & ~off;
    return true;
  }

  // An escape outside a class: a literal, an assertion or a class.
  __attribute__((noinline)) Node* ParseEscape(unsigned flags) {
    ++p_;
    if (AtEnd()) return Fail("\\ at the end of the pattern");
    unsigned c = *p_;
    switch (c) {
      case 'b': case 'B':
        // \b{wb} and the like: Unicode's word, sentence and line rules, which bytes have none of.
        if (Peek(1) == '{') return Fail(std::string("Unicode boundaries \\") + char(c) + "{...} are not supported");
        ++p_;
        return MakeAssert(c == 'b' ? Assertion::kWordBoundary : Assertion::kNotWordBoundary);
      case 'A': ++p_; return MakeAssert(Assertion::kBeginText);
      case 'z': ++p_; return MakeAssert(Assertion::kEndText);
      case 'Z': ++p_; return MakeAssert(Assertion::kEndTextOrLast);
      case 'N': {
        // Any unit but a line feed, whatever s says; \N{3} is that repeated, \N{name} a
        // character by its name.
        ++p_;
        if (Next('{') && QuantifierAt(flags) == 0) return Fail("named characters \\N{...} are not supported");
        Node* node = MakeNode(NodeKind::kAny);
        node->dotAll = false;
        return node;
      }
      case 'g': case 'k': return Fail("backreferences \\g and \\k are not supported");
      case 'K': return Fail("\\K (keep what stands before it out of the match) is not supported");
      case 'G': return Fail("\\G (where the previous match ended) is not supported");
      case 'R': return Fail("\\R (a line break, taken atomically) is not supported");
      case 'X': return Fail("\\X (a Unicode extended grapheme cluster) is not supported");
      case 'C': return Fail("\\C (one byte of a character) is not supported");
      case 'p': case 'P': return Fail("Unicode properties \\p and \\P are not supported");
      default: break;
    }
    if (const ByteSet* members = EscapeClass(c)) {
      ++p_;
      CharClass set;
      AddMembers(set, *members, c < 'a');
      return MakeClass(std::move(set), 0);
    }
    if (c >= '1' && c <= '9') {
      size_t digits = 1;
      while (digits < 12 && IsDigit(Peek(digits))) ++digits;
      return Fail("backreferences (\\" + std::string(reinterpret_cast<const char*>(p_), digits) + ") are not supported");
    }
    unsigned code;
    if (!ParseEscapedUnit(code, false)) return nullptr;
    return MakeLiteral(code, flags);
  }

  // The unit of an escape that stands for one character; p_ is just past the backslash.
  bool ParseEscapedUnit(unsigned& code, bool inClass) {
    unsigned c = *p_;
    switch (c) {
      case 't': code = '\t'; break;
      case 'n': code = '\n'; break;
      case 'r': code = '\r'; break;
      case 'f': code = '\f'; break;
      case 'e': code = 0x1B; break;
      case 'a': code = 0x07; break;
      case 'b': code = 0x08; break;  // only inside a class, where it is a backspace, as in Perl
      case 'x': {
        ++p_;
        if (Next('{')) return ParseBracedCode(16, code);
        code = 0;
        for (int i = 0; i < 2 && !AtEnd(); ++i) {
          unsigned d = *p_ | 0x20;
          if (IsDigit(*p_)) code = code * 16 + (*p_ - '0');
          else if (d >= 'a' && d <= 'f') code = code * 16 + (d - 'a' + 10);
          else break;
          ++p_;
        }
        return true;
      }
      case 'o':
        ++p_;
        if (!Next('{')) return FailBool("\\o without braces: octal escapes are \\o{...}");
        return ParseBracedCode(8, code);
      case 'c': {
        // \cX: X's control character, X's code (upper case for a letter) with bit 6 flipped.
        ++p_;
        unsigned x = Peek();
        if (x < 0x20 || x > 0x7E) return FailBool("\\c takes a printable ASCII character after it");
        if (x == '{') return FailBool("\\c{ is not supported (\\c; is that character)");
        code = (IsAsciiLetter(x) ? x & ~0x20u : x) ^ 0x40;
        break;
      }
      case '0': case '1': case '2': case '3': case '4': case '5': case '6': case '7': {
        // Octal: \0 and up to two more digits anywhere, and \1 to \7 so inside a class, where
        // no backreference can stand.
        code = 0;
        for (int i = 0; i < 3 && !AtEnd() && *p_ >= '0' && *p_ <= '7'; ++i) code = code * 8 + (*p_++ - '0');
        if (code > 0xFF) return FailBool("octal escapes above \\377 are not supported");
        return true;
      }
      case 'Q': case 'E':
        // Only left by a m'...' pattern, in which Perl quotes nothing.
        return FailBool("\\Q and \\E are not supported in m'...'");
      case 'l': case 'u': case 'L': case 'U': case 'F': return FailBool(kCaseChanging);
      default:
        if (c < 0x80 && (IsAsciiLetter(c) || IsDigit(c)))
          return FailBool("unknown escape \\" + Show(c) + (inClass ? " in a class" : ""));
        code = TakeUnit();  // a backslash before anything else stands for that character
        return true;
    }
    ++p_;
    return true;
  }

  // The number of \x{...} or \o{...}, p_ at its brace: blanks may stand at either end inside
  // the braces and a _ between two digits, as in Perl.
  bool ParseBracedCode(unsigned base, unsigned& code) {
    const char* name = base == 16 ? "\\x{...}" : "\\o{...}";
    const auto* close = static_cast<const unsigned char*>(std::memchr(p_, '}', size_t(end_ - p_)));
    if (!close) return FailBool(std::string("missing } after ") + std::string(name, 3));
    const unsigned char* q = p_ + 1;
    const unsigned char* last = close;
    while (q < last && (*q == ' ' || *q == '\t')) ++q;
    while (last > q && (last[-1] == ' ' || last[-1] == '\t')) --last;
    if (q == last && base == 8) return FailBool("empty \\o{}");
    auto digit = [base](unsigned d) {
      int value = IsDigit(d) ? int(d - '0') : ((d | 0x20) >= 'a' && (d | 0x20) <= 'f') ? int((d | 0x20) - 'a' + 10) : 99;
      return value < int(base) ? value : -1;
    };
    unsigned long value = 0;
    for (const unsigned char* d = q; d < last; ++d) {
      if (*d == '_' && d > q && d + 1 < last && digit(d[-1]) >= 0 && digit(d[1]) >= 0) continue;
      if (digit(*d) < 0) return FailBool(std::string(base == 16 ? "non-hex" : "non-octal") + " digit in " + name);
      if (value <= 0xFF) value = value * base + unsigned(digit(*d));
    }
    if (value > 0xFF) return FailBool(std::string(name) + " above \\xFF is not supported");
    code = unsigned(value);
    p_ = close + 1;
    return true;
  }

  // Under xx, spaces and tabs inside a class stand for nothing.
  void SkipClassBlanks(unsigned flags) {
    if (flags & kExtendedClass) SkipBlanks();
  }

  Node* ParseClass(unsigned flags) {
    const unsigned char* open = p_ - 1;
    CharClass set;
    SkipClassBlanks(flags);
    if (Next('^')) set.negated = true, ++p_;
    bool first = true;
    for (;;) {
      SkipClassBlanks(flags);
      if (AtEnd()) {
        p_ = open;
        return Fail("unterminated class [");
      }
      if (*p_ == ']' && !first) {
        ++p_;
        break;
      }
      first = false;
      unsigned lo;
      bool isSet;
      if (!ParseClassItem(set, lo, isSet, flags)) return nullptr;
      if (isSet) continue;
      SkipClassBlanks(flags);
      const unsigned char* dash = p_;
      if (Next('-')) {
        ++p_;
        SkipClassBlanks(flags);
        if (!AtEnd() && *p_ != ']') {
          const unsigned char* hiStart = p_;
          CharClass ignored;
          unsigned hi;
          bool hiIsSet;
          if (!ParseClassItem(ignored, hi, hiIsSet, flags)) return nullptr;
          if (hiIsSet) {
            // [a-\d], [a-[:digit:]]: the dash is a literal, as in Perl; the class adds its own members.
            p_ = hiStart;
            ParseClassItem(set, hi, hiIsSet, flags);
            AddUnit(set, lo);
            set.AddByte('-');
            continue;
          }
          if (lo > hi) return Fail("invalid range " + Show(lo) + "-" + Show(hi) + " in a class");
          AddRange(set, lo, hi);
          continue;
        }
        p_ = dash;  // a dash before the closing bracket is a member, taken in the next round
      }
      AddUnit(set, lo);
    }
    return MakeClass(std::move(set), flags);
  }

  // One member of a class: a unit (code), or a class added to set (isSet).
  bool ParseClassItem(CharClass& set, unsigned& code, bool& isSet, unsigned flags) {
    isSet = false;
    if (*p_ == '\\' || *p_ == '[') return ParseSpecialClassItem(set, code, isSet, flags);
    code = TakeUnit();
    return true;
  }

  // A member of a class that a backslash or a bracket begins.
  __attribute__((noinline)) bool ParseSpecialClassItem(CharClass& set, unsigned& code, bool& isSet, unsigned flags) {
    if (*p_ == '[' && (Peek(1) == ':' || Peek(1) == '.' || Peek(1) == '=')) {
      int found = ParsePosixClass(set, flags);
      if (found < 0) return false;
      if (found) return isSet = true;
    }
    if (*p_ != '\\') {
      code = TakeUnit();
      return true;
    }
    ++p_;
    if (AtEnd()) return FailBool("unterminated class [");
    unsigned c = *p_;
    if (const ByteSet* members = EscapeClass(c)) {
      ++p_;
      AddMembers(set, *members, c < 'a');
      return isSet = true;
    }
    if (c == 'N') return FailBool(Peek(1) == '{' ? "named characters \\N{...} are not supported" : "\\N is not supported in a class");
    if (c == 'p' || c == 'P') return FailBool("Unicode properties \\p and \\P are not supported");
    return ParseEscapedUnit(code, true);
  }

  // A POSIX class such as [:digit:] or [:^alpha:] at p_, added to set: 1. 0 when no such class
  // stands there, the bracket being a member; -1 when it names none.
  int ParsePosixClass(CharClass& set, unsigned flags) {
    const unsigned kind = Peek(1);
    const unsigned char* close = p_ + 2;
    while (close + 1 < end_ && *close != ']' && !(*close == kind && close[1] == ']')) ++close;
    if (!(close + 1 < end_ && *close == kind && close[1] == ']')) return 0;
    if (kind != ':') return FailBool("POSIX collating elements [. .] and [= =] are not supported"), -1;
    const unsigned char* name = p_ + 2;
    bool complement = name < close && *name == '^';
    if (complement) ++name;
    const size_t length = size_t(close - name);
    for (const PosixClass& posix : kPosixClasses) {
      if (std::strlen(posix.name) != length || std::memcmp(posix.name, name, length) != 0) continue;
      // Under i, [:upper:] and [:lower:] are both cases, as in Perl, also when complemented.
      const ByteSet* members = posix.members;
      if ((flags & kFoldCase) && (members == &kUpper || members == &kLower)) members = &kAlpha;
      AddMembers(set, *members, complement);
      p_ = close + 2;
      return 1;
    }
    std::string shown(reinterpret_cast<const char*>(p_), std::min<size_t>(size_t(close + 2 - p_), 24));
    return FailBool("unknown POSIX class " + shown), -1;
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

// What Perl's lexer does first to the body of a match operator whose delimiter opens and closes
// it alike: an escaped delimiter loses its backslash, and then means what it means bare, so that
// in m.a\.c. the dot is any unit and in m!\c\!! the \c takes the "!". Brackets keep theirs.
void RemoveDelimiterEscapes(const unsigned char* p, const unsigned char* end, unsigned delimiter,
                            std::string& out) {
  out.clear();
  while (p < end) {
    if (*p == '\\' && p + 1 < end) {
      if (p[1] != delimiter) out += '\\';
      ++p;  // the unit after a backslash is never one itself
    }
    const unsigned char* unit = p;
    p += UnitLength(p, end);
    out.append(reinterpret_cast<const char*>(unit), size_t(p - unit));
  }
}

// What Perl's lexer does next to a match operator's text before the regular expression is read: \Q
// quotes the text up to \E or the end, each ASCII character in it but a letter, a digit or _
// taken as a literal by a backslash before it, and \E that ends no \Q stands for nothing.
// Inside \Q, an escape is quoted with its backslash, as Perl has it. The case-changing escapes,
// which would change the text the same way, are refused.
bool ExpandQuoting(const unsigned char* p, const unsigned char* end, std::string& out, std::string& error) {
  out.clear();
  int depth = 0;
  auto append = [&out](const unsigned char* unit, int length) {
    out.append(reinterpret_cast<const char*>(unit), size_t(length));
  };
  auto quote = [&](const unsigned char* unit, int length) {
    if (length == 1 && unit[0] < 0x80 && !IsWordByte(unit[0])) out += '\\';
    append(unit, length);
  };
  while (p < end) {
    if (*p != '\\' || p + 1 == end) {
      int length = UnitLength(p, end);
      depth ? quote(p, length) : append(p, length);
      p += length;
      continue;
    }
    unsigned c = p[1];
    if (c == 'Q' || c == 'E') {
      depth = c == 'Q' ? depth + 1 : std::max(depth - 1, 0);
      p += 2;
      continue;
    }
    if (c == 'l' || c == 'u' || c == 'L' || c == 'U' || c == 'F') return error = kCaseChanging, false;
    int length = UnitLength(p + 1, end);
    if (!depth) {
      append(p, 1 + length);
    } else {
      quote(p, 1);
      quote(p + 1, length);
    }
    p += 1 + length;
  }
  return true;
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

int ByteSet::Single() const {
  int single = -1;
  for (int w = 0; w < 8; ++w) {
    if (!bits[w]) continue;
    // A second member, in this word or an earlier one.
    if (single >= 0 || (bits[w] & (bits[w] - 1))) return -1;
    single = w * 32 + __builtin_ctz(bits[w]);
  }
  return single;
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
  // The body runs to the matching delimiter, past escaped ones, and bracket delimiters nest, as
  // in Perl.
  const unsigned char* body = p;
  int depth = 0;
  bool lexerEscapes = false;      // \Q \E or a case-changing escape, which Perl's lexer sees to
  bool escapedDelimiter = false;  // which the lexer unescapes first, where it is no bracket
  while (p < end) {
    if (*p == '\\' && p + 1 < end) {
      lexerEscapes |= p[1] < 0x80 && std::strchr("QELUluF", p[1]) && p[1];
      escapedDelimiter |= open == close && p[1] == close;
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
  int xs = 0;
  for (; p < end; ++p) {
    switch (*p) {
      case 'i': flags |= kFoldCase; break;
      case 'm': flags |= kMultiLine; break;
      case 's': flags |= kDotAll; break;
      case 'x': flags |= ++xs > 1 ? kExtended | kExtendedClass : kExtended; break;
      default:
        if (const char* what = RefusedFlag(*p)) return error = "flag " + Show(*p) + " (" + what + ") is not supported", false;
        return error = "unknown flag " + Show(*p) + " (only i m s x)", false;
    }
  }
  if (body == bodyEnd) return error = "empty regular expression", false;
  std::string unescaped;
  if (escapedDelimiter) {
    RemoveDelimiterEscapes(body, bodyEnd, close, unescaped);
    body = reinterpret_cast<const unsigned char*>(unescaped.data());
    bodyEnd = body + unescaped.size();
  }
  // m'...' is the one form whose \Q and \E Perl's lexer leaves as they stand.
  std::string expanded;
  if (lexerEscapes && open != '\'') {
    if (!ExpandQuoting(body, bodyEnd, expanded, error)) return false;
    body = reinterpret_cast<const unsigned char*>(expanded.data());
    bodyEnd = body + expanded.size();
  }
  Parser parser(body, bodyEnd, out, error);
  out.root = parser.ParseAll(flags);
  if (!out.root) {
    if (error.empty()) error = "bad pattern";
    return false;
  }
  return true;
}

}  // namespace matcher
