// Asks Perl, which defines the matching rules, and BMatch the same questions, and gives both
// answers in one form so that they compare with ==.
#pragma once

#include <string>
#include <vector>

#include "bregexp.h"

namespace oracle {

struct Question {
  std::string body;     // the expression, as it stands between the delimiters
  std::string flags;    // flag letters
  std::string pattern;  // the same in match-operator form, for BMatch
  std::string subject;
  // Perl compiles the body as a qr/.../ written in a program, the flags after it, so that the
  // lexer's \Q...\E and the like apply (the body must hold no variable to interpolate); else
  // as an interpolated string, the flags in front of it as (?flags).
  bool literal = false;
};

struct Answer {
  enum Kind { kNoMatch, kMatch, kError } kind = kNoMatch;
  // With kMatch: [start, end) of the whole match and of every group; -1, -1 for a group that
  // took no part.
  std::vector<std::pair<long, long>> spans;
  std::string message;  // with kError: what was said

  bool operator==(const Answer& other) const {
    return kind == other.kind && (kind != kMatch || spans == other.spans);
  }
  std::string Describe() const;
};

// Runs one Perl process over all the questions; an empty vector (and *problem set) when Perl
// could not be run or its output could not be read.
std::vector<Answer> AskPerl(const std::vector<Question>& questions, std::string* problem);

// Where BMatch is shown the subject.
enum class Placement {
  kExactBuffer,  // a heap block of exactly the subject's bytes: the sanitizer catches any read past it
  kInsideText,   // the middle of a longer text whose bytes around it would change the answer if read
};

// One search; *record is kept for the next call, as the tool keeps it.
Answer AskBMatch(const Question& question, Placement placement, BREGEXP** record);

}  // namespace oracle
