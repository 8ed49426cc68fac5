// The differential test: BMatch must give Perl's answer, captures included, on generated
// expressions and subjects. Each seed is one batch of cases and one Perl process; a failure
// prints the case (pattern, subject, both answers) and the seed and case number that make it.
#include <gtest/gtest.h>

#include "perl_oracle.h"
#include "regex_generator.h"

namespace oracle {
namespace {

constexpr int kPatternsPerSeed = 300;
constexpr int kSubjectsPerPattern = 5;

// One seed's batch of the generator's cases, asked of Perl and of BMatch.
void ExpectPerlsAnswers(uint64_t seed, RegexGenerator::Settings settings) {
  RegexGenerator generator(seed, settings);
  std::vector<Question> questions;
  for (int p = 0; p < kPatternsPerSeed; ++p) {
    GeneratedCase c = generator.Next(kSubjectsPerPattern);
    for (const std::string& subject : c.subjects) {
      questions.push_back(Question{c.body, c.flags, c.pattern, subject});
    }
  }
  std::string problem;
  std::vector<Answer> perl = AskPerl(questions, &problem);
  ASSERT_EQ(perl.size(), questions.size()) << problem;

  // One record for the whole batch: every pattern's later subjects reuse its compiled program,
  // and every new pattern makes BMatch recompile the record it is handed.
  BREGEXP* record = nullptr;
  for (size_t n = 0; n < questions.size(); ++n) {
    const Question& q = questions[n];
    ASSERT_NE(perl[n].kind, Answer::kError)
        << "Perl rejects a generated pattern, a fault of the generator: " << Shown(q.pattern)
        << "\n  Perl: " << perl[n].message;
    Placement placement = n % 2 ? Placement::kInsideText : Placement::kExactBuffer;
    Answer ours = AskBMatch(q, placement, &record);
    EXPECT_TRUE(ours == perl[n]) << "case " << n << " of seed " << seed
                                 << "\n  pattern: " << Shown(q.pattern)
                                 << "\n  subject: \"" << Escaped(q.subject) << "\""
                                 << (placement == Placement::kInsideText ? " (inside a longer text)" : "")
                                 << "\n  Perl:   " << perl[n].Describe()
                                 << "\n  BMatch: " << ours.Describe();
  }
  BRegfree(record);
}

class GeneratedCases : public testing::TestWithParam<uint64_t> {};
TEST_P(GeneratedCases, BMatchAgreesWithPerl) { ExpectPerlsAnswers(GetParam(), RegexGenerator::Settings()); }
INSTANTIATE_TEST_SUITE_P(Seeds, GeneratedCases, testing::Values(1, 2, 3, 4, 5, 6));

// Repeats that a backtracker can walk in very many ways, on subjects long enough for that to
// show: the search must answer as Perl does, never give up.
class GeneratedAmbiguousRepeats : public testing::TestWithParam<uint64_t> {};
TEST_P(GeneratedAmbiguousRepeats, BMatchAgreesWithPerl) {
  RegexGenerator::Settings settings;
  settings.ambiguousRepeats = true;
  ExpectPerlsAnswers(GetParam(), settings);
}
INSTANTIATE_TEST_SUITE_P(Seeds, GeneratedAmbiguousRepeats, testing::Values(101, 102, 103, 104, 105, 106));

// The syntax past the basics, mixed with the rest: POSIX classes, \h \v \N, \cX, \o{...},
// named groups and comments.
class GeneratedRichSyntax : public testing::TestWithParam<uint64_t> {};
TEST_P(GeneratedRichSyntax, BMatchAgreesWithPerl) {
  RegexGenerator::Settings settings;
  settings.richSyntax = true;
  ExpectPerlsAnswers(GetParam(), settings);
}
INSTANTIATE_TEST_SUITE_P(Seeds, GeneratedRichSyntax, testing::Values(201, 202, 203, 204, 205, 206));

// Repeats that a backtracker can walk in exponentially many ways, on subjects long enough that a
// search trying each way would run out of its budget: BMatch must answer, and answer as Perl
// does, captures included. Each subject is a run of one piece and a tail that decides the answer.
struct AmbiguousRepeat {
  const char* body;
  const char* flags;
  const char* piece;
  int count;
  const char* tail;
};

void PrintTo(const AmbiguousRepeat& row, std::ostream* os) {
  *os << "/" << Shown(row.body) << "/" << row.flags << " on " << row.count << " x \"" << Escaped(row.piece) << "\" + \""
      << Escaped(row.tail) << "\"";
}

class AmbiguousRepeats : public testing::TestWithParam<AmbiguousRepeat> {};

TEST_P(AmbiguousRepeats, BMatchAnswersAsPerlDoes) {
  const AmbiguousRepeat& row = GetParam();
  std::string subject;
  for (int i = 0; i < row.count; ++i) subject += row.piece;
  subject += row.tail;
  Question q{row.body, row.flags, std::string("/") + row.body + "/" + row.flags, subject};
  std::string problem;
  std::vector<Answer> perl = AskPerl({q}, &problem);
  ASSERT_EQ(perl.size(), 1u) << problem;
  ASSERT_NE(perl[0].kind, Answer::kError) << perl[0].message;
  BREGEXP* record = nullptr;
  for (Placement placement : {Placement::kExactBuffer, Placement::kInsideText}) {
    Answer ours = AskBMatch(q, placement, &record);
    EXPECT_TRUE(ours == perl[0]) << "Perl:   " << perl[0].Describe() << "\n  BMatch: " << ours.Describe();
  }
  BRegfree(record);
}

INSTANTIATE_TEST_SUITE_P(
    Table, AmbiguousRepeats,
    testing::Values(
        // Two ways through every round: 2^n ways through n rounds.
        AmbiguousRepeat{"(?:a|a)*b", "", "a", 21, ""}, AmbiguousRepeat{"(?:a|a)*b", "", "a", 25, "cb"},
        AmbiguousRepeat{"(?:a|a)*b", "", "a", 100000, ""}, AmbiguousRepeat{"(?:a|a)*b", "", "a", 2000, "cb"},
        AmbiguousRepeat{"(a|a)*b", "", "a", 20, ""}, AmbiguousRepeat{"(a|a)*b", "", "a", 2000, "cb"},
        AmbiguousRepeat{"([^;]|\\D)*b", "", "a", 21, ""}, AmbiguousRepeat{"([^;]|\\D)*b", "", "a", 2000, ";b"},
        AmbiguousRepeat{"(?:a|\\w)*b", "", "a", 21, ""}, AmbiguousRepeat{"(?:a|\\w)*b", "", "a", 2000, ";b"},
        AmbiguousRepeat{"(?:a|a)+b", "", "a", 100, "cb"}, AmbiguousRepeat{"(?:a|A)*b", "i", "aA", 500, "cB"},
        AmbiguousRepeat{"(?:a|a)(?:a|a)(?:a|a)(?:a|a)(?:a|a)(?:a|a)(?:a|a)(?:a|a)(?:a|a)(?:a|a)(?:a|a)(?:a|a)"
                        "(?:a|a)(?:a|a)(?:a|a)(?:a|a)(?:a|a)(?:a|a)(?:a|a)(?:a|a)(?:a|a)(?:a|a)(?:a|a)(?:a|a)b",
                        "", "a", 40, "cb"},
        // Alternatives of different lengths.
        AmbiguousRepeat{"(?:a|aa)*c", "", "a", 2000, "bc"}, AmbiguousRepeat{"(?:aa|a)*b", "", "a", 1001, "cb"},
        AmbiguousRepeat{"(?:a|ab|b)*c", "", "ab", 1000, "d"}, AmbiguousRepeat{"(?:ab|a|b)*c", "", "ab", 1000, "dc"},
        // Repeats inside repeats.
        AmbiguousRepeat{"(a*)*b", "", "a", 40, ""}, AmbiguousRepeat{"(?:a*)*b", "", "a", 2000, "cb"},
        AmbiguousRepeat{"(a+)+b", "", "a", 2000, "cb"}, AmbiguousRepeat{"(?:(?:a|a)*)*b", "", "a", 300, "cb"},
        AmbiguousRepeat{"(?:(a|a)+)+b", "", "a", 300, "cb"}, AmbiguousRepeat{"(?:\\w+\\s*)*x", "", "a", 2000, "!x"},
        AmbiguousRepeat{"(?:\\w+\\s*)*;", "", "ab ", 600, "!;"}, AmbiguousRepeat{"(?:a+|b)*c", "", "ab", 1000, "d"},
        AmbiguousRepeat{"(?:x(?:a|a)*)*b", "", "xaa", 300, "cb"},
        // Bounded repeats: the count is part of where a search is.
        AmbiguousRepeat{"(?:a|a){2,5}b", "", "a", 25, "cb"}, AmbiguousRepeat{"(?:a|a){0,30}b", "", "a", 40, "cb"},
        AmbiguousRepeat{"(?:(?:a|a){1,3})*b", "", "a", 60, "cb"}, AmbiguousRepeat{"(a|aa){3,}c", "", "a", 50, "bc"},
        AmbiguousRepeat{"(?:a|a){20}b", "", "a", 40, "cb"},
        // Lazy repeats.
        AmbiguousRepeat{"(?:a|a)*?b", "", "a", 2000, "cb"}, AmbiguousRepeat{"(?:a|a)+?b", "", "a", 100, "cb"},
        AmbiguousRepeat{"a*?c", "", "a", 2000, ""}, AmbiguousRepeat{"(?:a*?)*b", "", "a", 300, "cb"},
        AmbiguousRepeat{"(?:a|aa)*?c", "", "a", 1000, "bc"}, AmbiguousRepeat{"(a|a)*?b", "", "a", 1000, "cb"},
        AmbiguousRepeat{"(?:a+?|b)*c", "", "ab", 500, "d"},
        // Groups inside the repeat, and around it.
        AmbiguousRepeat{"(?:(a)|a)*b", "", "a", 1000, "cb"}, AmbiguousRepeat{"(?:a|(a))*b", "", "a", 1000, "cb"},
        AmbiguousRepeat{"((?:a|a)*)b", "", "a", 1000, "cb"}, AmbiguousRepeat{"(?:(a)|(a))*b", "", "a", 1000, "ab"},
        AmbiguousRepeat{"(a|a)*(a|a)*b", "", "a", 300, "cb"},
        // Bodies that can match nothing: the loop leaves after an empty round.
        AmbiguousRepeat{"(?:a?)*b", "", "a", 1000, "cb"}, AmbiguousRepeat{"(?:a|)*b", "", "a", 1000, "cb"},
        AmbiguousRepeat{"(a|)*b", "", "a", 1000, "cb"}, AmbiguousRepeat{"(?:|a)*b", "", "a", 1000, "cb"},
        AmbiguousRepeat{"(?:a*|b)*c", "", "ab", 500, "d"}, AmbiguousRepeat{"(a?)+?b", "", "a", 300, "cb"},
        AmbiguousRepeat{"(?:a*b*)*c", "", "ab", 500, "d"},
        // Anchors after the repeat.
        AmbiguousRepeat{"^(?:a|a)*$", "m", "a", 1000, "b\n"}, AmbiguousRepeat{"(?:a|a)*\\z", "", "a", 1000, "c"},
        AmbiguousRepeat{"(?:a|\\w)*\\b;", "", "a", 1000, " ;"}),
    [](const testing::TestParamInfo<AmbiguousRepeat>& info) { return "Row" + std::to_string(info.index); });

// Patterns that Perl itself refuses: BMatch must refuse them too, with a message, rather than
// match something.
struct Rejection {
  const char* body;
  const char* flags;
};

void PrintTo(const Rejection& row, std::ostream* os) { *os << "/" << Shown(row.body) << "/" << row.flags; }

class Rejections : public testing::TestWithParam<Rejection> {};

TEST_P(Rejections, PerlAndBMatchBothRefuse) {
  const Rejection& row = GetParam();
  Question q{row.body, row.flags, std::string("/") + row.body + "/" + row.flags, "abc(a)[b]{1}"};
  std::string problem;
  std::vector<Answer> perl = AskPerl({q}, &problem);
  ASSERT_EQ(perl.size(), 1u) << problem;
  ASSERT_EQ(perl[0].kind, Answer::kError) << "Perl accepts " << Shown(q.pattern) << ": " << perl[0].Describe();

  BREGEXP* record = nullptr;
  Answer ours = AskBMatch(q, Placement::kExactBuffer, &record);
  EXPECT_EQ(ours.kind, Answer::kError) << "pattern " << Shown(q.pattern) << "\n  Perl:   " << perl[0].message
                                       << "\n  BMatch: " << ours.Describe();
  EXPECT_FALSE(ours.message.empty()) << "pattern " << Shown(q.pattern) << ": no message";
  BRegfree(record);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Rejections,
    testing::Values(Rejection{"(a", ""}, Rejection{"a)", ""}, Rejection{"(?:a|b", ""},
                    Rejection{"[b-a]", ""}, Rejection{"[a", ""}, Rejection{"[]", ""},
                    Rejection{"*a", ""}, Rejection{"a|+", ""}, Rejection{"(?i)?", ""},
                    Rejection{"a**", ""}, Rejection{"a{2}{3}", ""}, Rejection{"a{99999999}", ""},
                    Rejection{"(?", ""}, Rejection{"(?i", ""}, Rejection{"(?z)", ""},
                    Rejection{"a", "q"}, Rejection{"a", "iZ"}),
    [](const testing::TestParamInfo<Rejection>& info) { return "Row" + std::to_string(info.index); });

}  // namespace
}  // namespace oracle
