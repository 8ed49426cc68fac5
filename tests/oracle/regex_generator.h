// Random regular expressions of the matcher's syntax and subjects to try them on, for the
// differential test against Perl. Everything comes from a seed, so a failing case can be
// reproduced from the seed and the case number alone.
//
// The expressions stay within what both Perl and the matcher accept: literals and escapes,
// ".", classes, the shorthand classes, anchors, groups, inline flags, alternation and the
// quantifiers, greedy and lazy. No quantifier is ever nested inside another, so that Perl
// itself never backtracks for long, and every alternative of a repeated group consumes at
// least one character, so that no repetition can be empty.
//
// With Settings::richSyntax they take the syntax past the basics too (POSIX classes, \h \v \N,
// \cX, \o{...}, named groups and comments); every other seed's cases stay what they were.
//
// With Settings::ambiguousRepeats the generator makes the repeats a backtracker can walk in many
// ways: repeated groups with an alternative in front that matches some of what the rest does
// ("(?:\w|a)*", "(?:ab|ab)+"), quantifiers inside repeated groups (bodies that may match nothing
// among them), and samples in which an unbounded repeat takes 20 to 80 rounds, so that the
// subjects made from them are long enough for such repeats to matter. They keep to what Perl
// itself mostly answers at once: repeats nest two deep at most, and a repeat of a group inside
// another repeat, or around one, has no upper bound (Perl remembers the failures of those alone).
// Even so, about one seed in thirty makes a pattern that Perl takes minutes over, and about one
// in two hundred meets a fault of Perl's own (it misses the match of ((Za)+|)Zx(?:~{3}){2,} in
// "Zx~~~~~~"): pick new seeds by running them first.
//
// A repeated group holds at most one capturing group, and only in the last alternative of any
// alternation inside it. Perl has a long-standing fault there: when an alternative inside a
// repeat sets a group and then fails, and the same iteration goes on through another
// alternative, the failed one's span can show in @- and @+ ("Y0byY0by" =~
// /((.)[A-G]|(Y\d)by){2}/ reports group 2 at 4..5, though the iteration there took the other
// alternative; "CzCC" =~ /((\S)[\D]|C)+\B/ reports group 2 at 2..3, not 0..1). That is not a
// matching rule anyone relies on, and the test should not demand it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace oracle {

struct GeneratedCase {
  std::string body;     // the expression between the delimiters, delimiters escaped inside
  std::string flags;    // any of "imsx", in that order
  std::string pattern;  // the match-operator form handed to BMatch: "/body/flags" or "m!body!flags"
  std::vector<std::string> subjects;
};

// Deterministic: the same seed gives the same cases on every machine.
class RegexGenerator {
 public:
  struct Settings {
    bool ambiguousRepeats = false;
    // The syntax past the basics as well: POSIX classes, \h \v \N and their kin, \cX and
    // \o{...}, named groups and (?#...) comments, even between an atom and its quantifier.
    bool richSyntax = false;
  };
  explicit RegexGenerator(uint64_t seed);
  RegexGenerator(uint64_t seed, Settings settings);

  GeneratedCase Next(int subjectsPerPattern);

 private:
  uint64_t state_;
  Settings settings_;
  bool inRepeatBody_ = false;  // generating the inside of a quantified group
  int capturesInRepeat_ = 0;   // capturing groups made inside it so far
  int notLastAlternative_ = 0; // inside it, within an alternative that another one follows
  int quantifiers_ = 0;        // quantifiers made so far
  int repeatDepth_ = 0;        // quantified groups around the piece being made
  uint32_t Random();
  int Pick(int n);              // 0 .. n-1
  bool Chance(int percent);

  struct Flags {
    bool i = false, m = false, s = false, x = false;
  };
  // How many different strings each piece carries that it matches (anchors aside).
  static constexpr int kVariants = 3;
  struct Piece {
    std::string text;                  // the pattern text of this piece
    std::vector<std::string> samples;  // kVariants strings it matches
  };
  static Piece Fixed(std::string text, const std::string& sample);
  Piece Varied(std::string text, const std::string& choices);

  Piece Alternation(Flags& flags, int depth, bool repeated);
  Piece Sequence(Flags& flags, int depth, bool repeated);
  Piece Atom(Flags& flags, int depth, bool repeated, bool* quantifiable);
  Piece Group(const Flags& flags, int depth, bool repeated);
  Piece Literal(const Flags& flags);
  Piece Escape();
  Piece Class();
  std::string ClassChar(char c);
  std::string Quantifier(int* minCount, int* maxCount, bool* unbounded, bool unboundedOnly);
  Piece Overlap(const Piece& body, bool capturing);
  std::string FlagLetters(Flags* flags);
  std::string Whitespace();
  char RandomSubjectChar();
  std::string RandomSubject(int maxLength);
  std::string Mutate(std::string s);
  std::string CaseScramble(std::string s);
};

// A pattern as it stands, but for its control bytes, which show as <LF>, <TAB>, <CR>, <HH>.
std::string Shown(const std::string& pattern);

// The bytes of s with every control byte, backslash and non-ASCII byte written as an escape,
// so that a case prints on one readable line.
std::string Escaped(const std::string& s);

}  // namespace oracle
