// The generator behind the differential test: builds an expression piece by piece and, with
// every piece, a string that the piece matches, so that a good share of the subjects do match
// and the captures get exercised, not only the "no match" path.
#include "regex_generator.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace oracle {

namespace {

// Punctuation that means something to a regular expression (or is a delimiter we use): always
// written with a backslash outside classes.
const std::string kMetaCharacters = ".*+?()[]{}|^$\\/!";
// Punctuation that is literal either way: written bare or escaped, at random.
const std::string kPlainPunctuation = "-,:;<>=@%&~`'\"";
// What random subject bytes are drawn from, besides the characters the pattern itself uses.
const std::string kSubjectAlphabet = "aabbcxyzABC019 _-.,;()\n\n\r\t";

bool IsWord(unsigned char c) { return std::isalnum(c) || c == '_'; }
bool IsSpace(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

std::string Hex2(unsigned char c) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "\\x%02X", c);
  return buffer;
}

}  // namespace

std::string Shown(const std::string& pattern) {
  std::string out;
  for (unsigned char c : pattern) {
    switch (c) {
      case '\n': out += "<LF>"; break;
      case '\r': out += "<CR>"; break;
      case '\t': out += "<TAB>"; break;
      default:
        if (c < 0x20 || c >= 0x7F) {
          char buffer[8];
          std::snprintf(buffer, sizeof buffer, "<%02X>", c);
          out += buffer;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out;
}

std::string Escaped(const std::string& s) {
  std::string out;
  for (unsigned char c : s) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20 || c >= 0x7F) {
          out += Hex2(c);
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out;
}

RegexGenerator::RegexGenerator(uint64_t seed) : RegexGenerator(seed, Settings()) {}

RegexGenerator::RegexGenerator(uint64_t seed, Settings settings)
    : state_(seed * 0x9E3779B97F4A7C15ull + 1), settings_(settings) {}

// xorshift64*: small, fast and the same everywhere, unlike the standard distributions.
uint32_t RegexGenerator::Random() {
  state_ ^= state_ >> 12;
  state_ ^= state_ << 25;
  state_ ^= state_ >> 27;
  return static_cast<uint32_t>((state_ * 0x2545F4914F6CDD1Dull) >> 32);
}

int RegexGenerator::Pick(int n) { return static_cast<int>(Random() % static_cast<uint32_t>(n)); }

bool RegexGenerator::Chance(int percent) { return Pick(100) < percent; }

GeneratedCase RegexGenerator::Next(int subjectsPerPattern) {
  GeneratedCase c;
  Flags flags;
  flags.i = Chance(25);
  flags.m = Chance(30);
  flags.s = Chance(25);
  flags.x = Chance(20);
  if (flags.i) c.flags += 'i';
  if (flags.m) c.flags += 'm';
  if (flags.s) c.flags += 's';
  if (flags.x) c.flags += 'x';
  const bool ignoreCase = flags.i;

  Piece top = Alternation(flags, 0, false);
  c.body = top.text;

  bool braces = c.body.find_first_of("{}") != std::string::npos;
  int form = Pick(8);
  if (form == 0 && !braces) {
    c.pattern = "m{" + c.body + "}" + c.flags;
  } else if (form == 1) {
    c.pattern = "m!" + c.body + "!" + c.flags;
  } else {
    c.pattern = "/" + c.body + "/" + c.flags;
  }

  // Each subject takes one of the samples, which differ in the alternatives and repeat
  // counts they chose.
  auto sample = [&] { return top.samples[Pick(kVariants)]; };
  for (int k = 0; k < subjectsPerPattern; ++k) {
    std::string s;
    switch (k % 5) {
      case 0: s = RandomSubject(3) + sample() + RandomSubject(3); break;
      case 1: s = Mutate(sample()); break;
      case 2: s = RandomSubject(14); break;
      case 3: {
        static const char* const kBreaks[] = {"\n", "\r\n", "\n\n", "\r"};
        s = RandomSubject(2) + sample() + kBreaks[Pick(4)] + Mutate(sample()) + RandomSubject(2);
        break;
      }
      default: s = sample() + (Chance(50) ? "\n" : ""); break;
    }
    if (ignoreCase && Chance(60)) s = CaseScramble(s);
    c.subjects.push_back(s);
  }
  return c;
}

RegexGenerator::Piece RegexGenerator::Fixed(std::string text, const std::string& sample) {
  return Piece{std::move(text), std::vector<std::string>(kVariants, sample)};
}

RegexGenerator::Piece RegexGenerator::Varied(std::string text, const std::string& choices) {
  Piece p{std::move(text), {}};
  for (int v = 0; v < kVariants; ++v) {
    p.samples.push_back(std::string(1, choices[Pick(static_cast<int>(choices.size()))]));
  }
  return p;
}

RegexGenerator::Piece RegexGenerator::Alternation(Flags& flags, int depth, bool repeated) {
  int alternatives = 1 + (Chance(35) ? 1 + Pick(2) : 0);
  Piece result;
  std::vector<std::vector<std::string>> options;
  for (int a = 0; a < alternatives; ++a) {
    if (a > 0) result.text += '|';
    // An empty alternative now and then, but never where a repetition could then be empty.
    bool holdCaptures = inRepeatBody_ && a + 1 < alternatives;
    if (holdCaptures) ++notLastAlternative_;
    Piece p = (!repeated && alternatives > 1 && Chance(8)) ? Fixed("", "") : Sequence(flags, depth, repeated);
    if (holdCaptures) --notLastAlternative_;
    result.text += p.text;
    options.push_back(p.samples);
  }
  for (int v = 0; v < kVariants; ++v) {
    result.samples.push_back(options[Pick(static_cast<int>(options.size()))][v]);
  }
  return result;
}

RegexGenerator::Piece RegexGenerator::Sequence(Flags& flags, int depth, bool repeated) {
  int length = 1 + Pick(depth == 0 ? 5 : 3);
  Piece result = Fixed("", "");
  bool consumes = false;
  bool afterNulEscape = false;
  bool longRun = false;  // one in a sequence: runs of several repeats in a row multiply Perl's work
  for (int k = 0; k < length || (repeated && !consumes); ++k) {
    if (flags.x && Chance(25)) {
      result.text += Whitespace();
      afterNulEscape = false;
    }
    if (settings_.richSyntax && Chance(8)) {
      result.text += "(?#note)";
      afterNulEscape = false;
    }
    // Repeats two deep at most: three deep, Perl itself can take exponential time.
    bool wantQuantifier = (!repeated || (settings_.ambiguousRepeats && repeatDepth_ < 2)) && Chance(35);
    bool quantifiable = false;
    bool atomConsumes = false;
    bool holdsRepeat = false;
    Piece atom;
    if (k >= length) {
      atom = Literal(flags);  // a repeated group must consume something
      quantifiable = atomConsumes = true;
    } else {
      int quantifiersBefore = quantifiers_;
      repeatDepth_ += wantQuantifier;
      atom = Atom(flags, depth, repeated || wantQuantifier, &quantifiable);
      repeatDepth_ -= wantQuantifier;
      atomConsumes = quantifiable;
      holdsRepeat = quantifiers_ != quantifiersBefore;
    }
    // "\0" followed by a digit would read as an octal escape.
    if (afterNulEscape && !atom.text.empty() && std::isdigit(static_cast<unsigned char>(atom.text[0]))) {
      result.text += "(?:)";
    }
    afterNulEscape = atom.text == "\\0";
    consumes = consumes || atomConsumes;
    if (wantQuantifier && quantifiable) {
      int minCount = 0, maxCount = 0;
      bool unbounded = false;
      // Perl remembers where a greedy, unbounded repeat of a group failed, but not a bounded or
      // lazy one: such a repeat of a group inside another repeated group, or around a repeat,
      // can take Perl itself exponential time.
      bool group = atom.text[0] == '(';
      bool unboundedOnly = settings_.ambiguousRepeats && group && (repeated || holdsRepeat);
      if (settings_.richSyntax && Chance(10)) atom.text += "(?#q)";
      atom.text += Quantifier(&minCount, &maxCount, &unbounded, unboundedOnly);
      ++quantifiers_;
      afterNulEscape = false;
      // Long runs, where a backtracker's ways through an ambiguous repeat add up; only outside
      // repeated groups, so that nested repeats do not multiply them.
      if (settings_.ambiguousRepeats && unbounded && !repeated && !longRun && Chance(75)) {
        longRun = true;
        minCount = std::max(minCount, 20);
        maxCount = minCount + 60;
      }
      for (std::string& sample : atom.samples) {
        int count = minCount + Pick(maxCount - minCount + 1);
        std::string once = sample;
        sample.clear();
        for (int r = 0; r < count; ++r) sample += once;
      }
    }
    result.text += atom.text;
    for (int v = 0; v < kVariants; ++v) result.samples[v] += atom.samples[v];
  }
  return result;
}

// One element of a sequence. *quantifiable says whether it consumes a character and so may
// take a quantifier; with repeated set it holds no quantifier of its own.
RegexGenerator::Piece RegexGenerator::Atom(Flags& flags, int depth, bool repeated, bool* quantifiable) {
  int roll = Pick(100);
  *quantifiable = true;
  if (roll < 34) return Literal(flags);
  if (roll < 46) return Escape();
  if (roll < 62) return Class();
  if (roll < 70) {
    return Varied(".", flags.s ? "abz_-0 \t\n" : "abz_-0 \t");
  }
  if (roll < 75) {
    *quantifiable = false;
    static const char* const kAnchors[] = {"^", "$", "\\A", "\\z", "\\Z", "\\b", "\\B"};
    return Fixed(kAnchors[Pick(7)], "");
  }
  if (roll < 80) {
    *quantifiable = false;
    return Fixed("(?" + FlagLetters(&flags) + ")", "");
  }
  if (depth >= 2) return Literal(flags);
  return Group(flags, depth, repeated);
}

RegexGenerator::Piece RegexGenerator::Group(const Flags& outer, int depth, bool repeated) {
  Flags inner = outer;  // whatever the group's own flags change ends with the group
  std::string open;
  int kind = Pick(10);
  if (kind < 6 && inRepeatBody_ && (capturesInRepeat_ >= 1 || notLastAlternative_ > 0)) kind = 6;
  if (kind < 6) {
    open = "(";
    if (settings_.richSyntax && Chance(30)) {
      static const char* const kNamed[][2] = {{"(?<", ">"}, {"(?'", "'"}, {"(?P<", ">"}};
      const char* const* named = kNamed[Pick(3)];
      open = std::string(named[0]) + "g" + std::to_string(Pick(3)) + named[1];
    }
    if (inRepeatBody_) ++capturesInRepeat_;
  } else if (kind < 8) {
    open = "(?:";
  } else {
    open = "(?" + FlagLetters(&inner) + ":";
  }
  // With repeated set and no repeat around us yet, this is the repeated group itself: its
  // own capture is outside the body, everything inside is in it.
  bool entersBody = repeated && !inRepeatBody_;
  if (entersBody) {
    inRepeatBody_ = true;
    capturesInRepeat_ = 0;
  }
  int capturesBefore = capturesInRepeat_;
  Piece body = Alternation(inner, depth + 1, repeated);
  if (settings_.ambiguousRepeats && repeated && Chance(75)) body = Overlap(body, capturesInRepeat_ != capturesBefore);
  if (entersBody) inRepeatBody_ = false;
  body.text = open + body.text + ")";
  return body;
}

// body with an alternative in front that matches some of what body matches: a copy of it, or an
// item that takes most characters. It stands first, so that a capturing group inside body stays
// in the last alternative.
RegexGenerator::Piece RegexGenerator::Overlap(const Piece& body, bool capturing) {
  // A copy only of a body without groups of its own: a group's inline flags would hold on into
  // the alternatives after it.
  if (!capturing && body.text.find('(') == std::string::npos && Chance(40)) {
    return Piece{body.text + "|" + body.text, body.samples};
  }
  static const char* const kWide[] = {".", "\\w", "\\S", "\\D", "[^;]", "\\w+", ".+?", "\\S*"};
  int wide = Pick(repeatDepth_ < 2 ? 8 : 5);  // repeats two deep at most
  return Piece{std::string(kWide[wide]) + "|" + body.text, body.samples};
}

// One literal character, written the way a person might: bare, escaped, or by code.
RegexGenerator::Piece RegexGenerator::Literal(const Flags& flags) {
  int roll = Pick(100);
  unsigned char c;
  if (roll < 45) {
    c = "abcxyzABCXYZ"[Pick(12)];
  } else if (roll < 55) {
    c = "0129"[Pick(4)];
  } else if (roll < 70) {
    c = kMetaCharacters[Pick(static_cast<int>(kMetaCharacters.size()))];
  } else if (roll < 82) {
    c = kPlainPunctuation[Pick(static_cast<int>(kPlainPunctuation.size()))];
  } else if (roll < 88) {
    c = Chance(50) ? ' ' : '#';
  } else {
    static const unsigned char kControls[] = {'\t', '\n', '\r', '\f', 0x1B, 0x07, 0x00, 0x01, 0x0B, '_'};
    c = kControls[Pick(sizeof kControls)];
  }
  std::string sample(1, static_cast<char>(c));
  if (Chance(7) && c != 0) return Fixed(Hex2(c), sample);
  if (std::isalnum(c) || c == '_') return Fixed(std::string(1, static_cast<char>(c)), sample);
  if (kMetaCharacters.find(static_cast<char>(c)) != std::string::npos) {
    return Fixed(std::string("\\") + static_cast<char>(c), sample);
  }
  if (kPlainPunctuation.find(static_cast<char>(c)) != std::string::npos) {
    return Fixed((Chance(50) ? "\\" : "") + std::string(1, static_cast<char>(c)), sample);
  }
  if (c == ' ' || c == '#') {
    // Under x a bare space or "#" would be layout, not a literal.
    bool bare = !flags.x && Chance(50);
    return Fixed((bare ? "" : "\\") + std::string(1, static_cast<char>(c)), sample);
  }
  switch (c) {
    case '\t': return Fixed((!flags.x && Chance(30)) ? "\t" : "\\t", sample);
    case '\n': return Fixed((!flags.x && Chance(20)) ? "\n" : "\\n", sample);
    case '\r': return Fixed("\\r", sample);
    case '\f': return Fixed("\\f", sample);
    case 0x1B: return Fixed("\\e", sample);
    case 0x07: return Fixed("\\a", sample);
    case 0x00: return Fixed(Chance(50) ? "\\0" : "\\x00", sample);
    default: return Fixed(Hex2(c), sample);
  }
}

RegexGenerator::Piece RegexGenerator::Escape() {
  if (settings_.richSyntax && Chance(45)) {
    switch (Pick(7)) {
      case 0: return Varied("\\h", " \t\xA0");
      case 1: return Varied("\\v", "\n\x0B\f\r");
      case 2: return Varied("\\H", "a-(\n");
      case 3: return Varied("\\V", "a \t(");
      case 4: return Varied("\\N", "ab_ (");
      case 5: {
        static const char kControls[] = "AZaz@[?_^";
        char x = kControls[Pick(sizeof kControls - 1)];
        char code = static_cast<char>((std::isalpha(static_cast<unsigned char>(x)) ? x & ~0x20 : x) ^ 0x40);
        return Fixed(std::string("\\c") + x, std::string(1, code));
      }
      default: {
        static const char* const kOctal[][2] = {{"101", "A"}, {"142", "b"}, {" 60 ", "0"}, {"0073", ";"}};
        int which = Pick(4);
        return Fixed(std::string("\\o{") + kOctal[which][0] + "}", kOctal[which][1]);
      }
    }
  }
  switch (Pick(6)) {
    case 0: return Varied("\\d", "0379");
    case 1: return Varied("\\w", "aZ_5");
    case 2: return Varied("\\s", " \t\n\r\f\x0B");
    case 3: return Varied("\\D", "a -\n");
    case 4: return Varied("\\W", " -(\n");
    default: return Varied("\\S", "a0_(");
  }
}

std::string RegexGenerator::ClassChar(char c) {
  switch (c) {
    case '\\': case ']': case '[': case '^': case '-': case '/': case '!':
      return std::string("\\") + c;
    case '\t': return Chance(50) ? "\t" : "\\t";
    case '\n': return "\\n";
    case '\r': return "\\r";
    default:
      if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) return Hex2(c);
      return std::string(1, c);
  }
}

RegexGenerator::Piece RegexGenerator::Class() {
  bool member[128] = {};
  std::string text = "[";
  bool negated = Chance(30);
  if (negated) text += '^';
  if (Chance(6)) {
    text += ']';  // a leading "]" is a literal
    member[static_cast<int>(']')] = true;
  }
  int items = 1 + Pick(4);
  for (int k = 0; k < items; ++k) {
    if (settings_.richSyntax && Chance(25)) {
      static const char* const kPosix[] = {"alpha", "digit", "alnum", "upper", "lower", "space", "blank",
                                           "punct", "word",  "xdigit", "cntrl", "graph", "print"};
      int which = Pick(13);
      bool complement = Chance(30);
      text += std::string("[:") + (complement ? "^" : "") + kPosix[which] + ":]";
      for (int c = 0; c < 128; ++c) {
        bool in;
        switch (which) {
          case 0: in = std::isalpha(c); break;
          case 1: in = std::isdigit(c); break;
          case 2: in = std::isalnum(c); break;
          case 3: in = std::isupper(c); break;
          case 4: in = std::islower(c); break;
          case 5: in = IsSpace(static_cast<unsigned char>(c)); break;
          case 6: in = c == ' ' || c == '\t'; break;
          case 7: in = std::ispunct(c); break;
          case 8: in = IsWord(static_cast<unsigned char>(c)); break;
          case 9: in = std::isxdigit(c); break;
          case 10: in = std::iscntrl(c); break;
          case 11: in = std::isgraph(c); break;
          default: in = std::isprint(c); break;
        }
        // Under i, [:upper:] and [:lower:] hold both cases, complemented or not, which the class
        // does not know of: every letter counts, so that a negated class that leaves out every
        // character is still seen below.
        if (in != complement || ((which == 3 || which == 4) && std::isalpha(c))) member[c] = true;
      }
      continue;
    }
    int roll = Pick(100);
    if (roll < 50) {
      static const std::string kPool = "abcxyzABC019_ .-^]\\/$*({}|#\t\n\r";
      char c = kPool[Pick(static_cast<int>(kPool.size()))];
      text += Chance(6) ? Hex2(static_cast<unsigned char>(c)) : ClassChar(c);
      member[static_cast<unsigned char>(c)] = true;
    } else if (roll < 80) {
      static const char kStarts[] = {'a', 'A', '0', 'm', 'X', ' ', '!', '[', 'Z', '\t'};
      int lo = static_cast<unsigned char>(kStarts[Pick(sizeof kStarts)]);
      int hi = lo + Pick(lo == '\t' ? 5 : 8);
      if (hi > 0x7E) hi = 0x7E;
      text += ClassChar(static_cast<char>(lo)) + "-" + ClassChar(static_cast<char>(hi));
      for (int c = lo; c <= hi; ++c) member[c] = true;
    } else {
      static const char* const kShorthands[] = {"\\d", "\\w", "\\s", "\\D", "\\W", "\\S"};
      int which = Pick(6);
      text += kShorthands[which];
      for (int c = 0; c < 128; ++c) {
        bool in = which % 3 == 0 ? std::isdigit(c) != 0 : which % 3 == 1 ? IsWord(static_cast<unsigned char>(c)) : IsSpace(static_cast<unsigned char>(c));
        if (which >= 3) in = !in;
        if (in) member[c] = true;
      }
    }
  }
  // A negated class that leaves out every character ("[^\\d\\D]") can never match; Perl
  // stumbles over such a class under a quantifier, and it tells nothing, so keep it positive.
  bool everything = true;
  for (int c = 0; c < 128; ++c) everything = everything && member[c];
  if (negated && everything) {
    text.erase(1, 1);
    negated = false;
  }
  text += ']';
  // Characters of the class (or outside it, when negated) for the samples.
  Piece p = Fixed(text, "");
  for (std::string& sample : p.samples) {
    for (int attempt = 0; attempt < 60 && sample.empty(); ++attempt) {
      int c = attempt < 20 ? static_cast<unsigned char>(kSubjectAlphabet[Pick(static_cast<int>(kSubjectAlphabet.size()))])
                           : Pick(128);
      if (member[c] != negated) sample = std::string(1, static_cast<char>(c));
    }
  }
  return p;
}

std::string RegexGenerator::Quantifier(int* minCount, int* maxCount, bool* unbounded, bool unboundedOnly) {
  std::string q;
  *unbounded = false;
  static const int kUnbounded[] = {0, 1, 4};
  switch (unboundedOnly ? kUnbounded[Pick(3)] : Pick(6)) {
    case 0: q = "*"; *minCount = 0; *maxCount = 3; *unbounded = true; break;
    case 1: q = "+"; *minCount = 1; *maxCount = 3; *unbounded = true; break;
    case 2: q = "?"; *minCount = 0; *maxCount = 1; break;
    case 3: {
      int n = Pick(4);
      q = "{" + std::to_string(n) + "}";
      *minCount = *maxCount = n;
      break;
    }
    case 4: {
      int n = Pick(3);
      q = "{" + std::to_string(n) + ",}";
      *minCount = n;
      *maxCount = n + 2;
      *unbounded = true;
      break;
    }
    default: {
      int n = Pick(3);
      int m = n + Pick(3);
      q = "{" + std::to_string(n) + "," + std::to_string(m) + "}";
      *minCount = n;
      *maxCount = m;
      break;
    }
  }
  if (!unboundedOnly && Chance(30)) q += '?';
  return q;
}

// Letters for "(?on-off)" or "(?on-off:"; applies them to *flags.
std::string RegexGenerator::FlagLetters(Flags* flags) {
  static const char kLetters[] = "imsx";
  bool* slots[] = {&flags->i, &flags->m, &flags->s, &flags->x};
  std::string on, off;
  for (int k = 0; k < 4; ++k) {
    int roll = Pick(100);
    if (roll < 30) {
      on += kLetters[k];
      *slots[k] = true;
    } else if (roll < 45) {
      off += kLetters[k];
      *slots[k] = false;
    }
  }
  if (on.empty() && off.empty()) {
    on = "i";
    flags->i = true;
  }
  return off.empty() ? on : on + "-" + off;
}

std::string RegexGenerator::Whitespace() {
  static const char* const kLayout[] = {" ", "\t", "\n", "  ", " # note\n", "#c\n"};
  return kLayout[Pick(6)];
}

char RegexGenerator::RandomSubjectChar() {
  return kSubjectAlphabet[Pick(static_cast<int>(kSubjectAlphabet.size()))];
}

std::string RegexGenerator::RandomSubject(int maxLength) {
  std::string s;
  int length = Pick(maxLength + 1);
  for (int k = 0; k < length; ++k) s += RandomSubjectChar();
  return s;
}

std::string RegexGenerator::Mutate(std::string s) {
  int edits = 1 + Pick(2);
  for (int k = 0; k < edits; ++k) {
    size_t at = s.empty() ? 0 : static_cast<size_t>(Pick(static_cast<int>(s.size())));
    switch (Pick(3)) {
      case 0:
        if (!s.empty()) s.erase(at, 1);
        break;
      case 1: s.insert(at, 1, RandomSubjectChar()); break;
      default:
        if (!s.empty()) s[at] = RandomSubjectChar();
        break;
    }
  }
  return s;
}

std::string RegexGenerator::CaseScramble(std::string s) {
  for (char& c : s) {
    if (std::isalpha(static_cast<unsigned char>(c)) && Chance(50)) c ^= 0x20;
  }
  return s;
}

}  // namespace oracle
