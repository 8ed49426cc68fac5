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

class GeneratedCases : public testing::TestWithParam<uint64_t> {};

TEST_P(GeneratedCases, BMatchAgreesWithPerl) {
  RegexGenerator generator(GetParam());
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
    EXPECT_TRUE(ours == perl[n]) << "case " << n << " of seed " << GetParam()
                                 << "\n  pattern: " << Shown(q.pattern)
                                 << "\n  subject: \"" << Escaped(q.subject) << "\""
                                 << (placement == Placement::kInsideText ? " (inside a longer text)" : "")
                                 << "\n  Perl:   " << perl[n].Describe()
                                 << "\n  BMatch: " << ours.Describe();
  }
  BRegfree(record);
}

INSTANTIATE_TEST_SUITE_P(Seeds, GeneratedCases, testing::Values(1, 2, 3, 4, 5, 6));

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
