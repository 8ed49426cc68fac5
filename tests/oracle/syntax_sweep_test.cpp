// The syntax sweep: every escape letter and digit (outside and inside a class, bare and before
// a brace), every (? form, every flag letter and the quantifier shapes, each on a set of short
// subjects, asked of Perl (as a qr/.../ written in a program) and of BMatch. For each, BMatch
// gives Perl's answer or refuses the pattern with a message that names a construct the pattern
// holds; never a third thing. The one difference allowed: a brace after an escape that takes
// none, which Perl refuses, is a literal, so the answer must be Perl's for the brace escaped.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "perl_oracle.h"
#include "regex_generator.h"

namespace oracle {
namespace {

// Short subjects that tell the constructs apart: letters of either case, digits, blanks and
// line ends, the control characters \c makes, Latin-1's no-break space and next-line byte
// (single bytes at the end, where no trail byte follows them), braces and the texts that
// quoting and a literal brace make.
const std::vector<std::string> kSubjects = {
    "",   "a",   "aa",  "aaa",  "ab",     "ba",  "A",      "b",  "1",     "12",   "_",
    " ",  "\t",  "\n",  "a\n",  "\r\n",   "\x0b", "\x01",  "\x1c", "\x7f", "\xa0", "\x85",
    "x{wb}", "a{2}", "{",  "-",  "]",     "\\",  "a b",    "\\d", "aB",    "S",    "q=",
};

struct SweepCase {
  std::string body;
  std::string flags;
};

// The escapes: \ and every letter, digit and punctuation character, followed by nothing, by a
// letter or a digit, or by a brace of the shapes that escapes, quantifiers and Perl's named and
// Unicode forms take; outside a class (with a named group before it, for the references to
// find) and inside one.
std::vector<SweepCase> Escapes() {
  static const char* const kFollowers[] = {"",      "a",     "A",    "1",     "{",     "{wb}",  "{ wb }",
                                           "{2}",   "{2,}",  "{,2}", "{2,3}", "{41}",  "{U+41}", "{}",
                                           "{ 41 }", "{-1}", "<n>",  "'n'",   "{n}"};
  std::vector<SweepCase> cases;
  for (int c = 0x21; c < 0x7F; ++c) {
    for (const char* follower : kFollowers) {
      std::string escape = std::string("\\") + char(c) + follower;
      for (const std::string& body : {escape, "(?<n>a)" + escape, "[" + escape + "]", "[^" + escape + "]",
                                      "[a-" + escape + "]"})
        cases.push_back({body, ""});
    }
  }
  return cases;
}

// (? and every printable character, followed by the ends that the groups, flags, names,
// references, recursion, conditionals and code blocks take; alone and after a named group.
std::vector<SweepCase> GroupForms() {
  static const char* const kTails[] = {")",     "a)",    ":a)",  "n>a)",   "n'a)",  "=a)",   "!a)",  "<n>a)",
                                       "=n)",   ">n)",   "1)a|b)", "{1})", "-i)a", "i)a",   "x)a b", "-)a",
                                       "#x)a",  "",      "a"};
  std::vector<SweepCase> cases;
  for (int c = 0x20; c < 0x7F; ++c) {
    if (c == '/' || c == '$' || c == '@') continue;  // the delimiter, and what a literal would interpolate
    for (const char* tail : kTails) {
      std::string group = std::string("(?") + char(c) + tail;
      cases.push_back({group, ""});
      cases.push_back({"(?<n>a)" + group, ""});
    }
  }
  for (const char* verb : {"(*FAIL)", "(*F)", "(*ACCEPT)", "(*COMMIT)", "(*PRUNE)", "(*SKIP)", "(*THEN)",
                           "(*MARK:x)", "(*:x)", "(*pla:a)", "(*nla:a)", "(*atomic:a)", "(*sr:a)", "(*)"})
    cases.push_back({std::string("a") + verb, ""});
  return cases;
}

// Every letter as a flag after the delimiter (alone, twice, with x) and inline (on, off, twice,
// scoped, with i).
std::vector<SweepCase> Flags() {
  static const char* const kBodies[] = {"a", "[a ]b", "A.b$", "^b", "a b"};
  std::vector<SweepCase> cases;
  for (int c = 0; c < 52; ++c) {
    char letter = char(c < 26 ? 'a' + c : 'A' + c - 26);
    std::string l(1, letter);
    for (const char* body : kBodies) {
      for (const std::string& flags : {l, l + l, "x" + l, l + "x"}) cases.push_back({body, flags});
      for (const std::string& group : {"(?" + l + ")", "(?-" + l + ")", "(?" + l + l + ")", "(?i" + l + ")",
                                       "(?" + l + "-i)"})
        cases.push_back({group + body, ""});
      cases.push_back({"(?" + l + ":" + body + ")", ""});
      cases.push_back({"(?" + l + l + ":" + body + ")", ""});
    }
  }
  return cases;
}

// Atoms under every shape of quantifier, with what may follow a quantifier, bare and under x;
// and the quantifiers with nothing before them.
std::vector<SweepCase> Quantifiers() {
  static const char* const kAtoms[] = {"a", "(a)", "[a]", ".", "\\d", "^", "(?:)", "\\b", "(?:a|b)", "\\N"};
  static const char* const kQuantifiers[] = {"*",     "+",      "?",     "{2}",   "{2,}",  "{,2}",    "{2,3}",
                                             "{3,2}", "{0}",    "{0,0}", "{ 2 }", "{2 ,3}", "{,}",    "{x}",
                                             "{2,1}", "{65534}", "{65535}", "{1,65535}"};
  static const char* const kAfters[] = {"", "?", "+", " ?", " +", "??", "*", "{2}", "(?#c)?", "\t?"};
  std::vector<SweepCase> cases;
  for (const char* quantifier : kQuantifiers) {
    for (const char* after : kAfters) {
      for (const char* flags : {"", "x"}) {
        for (const char* atom : kAtoms) cases.push_back({std::string(atom) + quantifier + after, flags});
        cases.push_back({std::string(quantifier) + after + "a", flags});
        cases.push_back({std::string("a|") + quantifier + after, flags});
      }
    }
  }
  return cases;
}

// Whether a refusal names what it refuses: one of the constructs it mentions (an escape, a
// group's opening, a flag, a POSIX class, a quantifier) stands in the pattern.
bool NamesItsConstruct(const std::string& message, const SweepCase& c) {
  const std::string& body = c.body;
  for (size_t at = message.find('\\'); at != std::string::npos && at + 1 < message.size();
       at = message.find('\\', at + 1)) {
    if (body.find(message.substr(at, 2)) != std::string::npos) return true;
  }
  for (const std::string opening : {"(?", "(*", "[:"}) {
    for (size_t at = message.find(opening); at != std::string::npos; at = message.find(opening, at + 1)) {
      // A POSIX class whole; (? and the character after it; (* alone.
      size_t close = opening == "[:" ? message.find(":]", at) : opening == "(?" ? at + 1 : at;
      if (close == std::string::npos || close + 2 > message.size()) continue;
      if (body.find(message.substr(at, close + 2 - at)) != std::string::npos) return true;
    }
  }
  size_t flag = message.find("flag ");
  if (flag != std::string::npos && flag + 5 < message.size()) {
    char letter = message[flag + 5];
    if (c.flags.find(letter) != std::string::npos || body.find(letter) != std::string::npos) return true;
  }
  for (const char* shape : {"quantifier", "nested quantifiers", "possessive quantifiers"}) {
    if (message.rfind(shape, 0) == 0 && body.find_first_of("*+?{") != std::string::npos) return true;
  }
  return false;
}

// The body with the brace after its first escape written \{, as BMatch reads it.
std::string BraceEscaped(const std::string& body) {
  for (size_t at = 0; at + 2 < body.size(); ++at) {
    if (body[at] == '\\') {
      if (body[at + 2] == '{') return body.substr(0, at + 2) + "\\" + body.substr(at + 2);
      ++at;
    }
  }
  return std::string();
}

void ExpectPerlsAnswersOrRefusals(const std::vector<SweepCase>& cases) {
  // Each case on every subject, and those whose brace Perl may refuse once more, with it escaped.
  std::vector<Question> questions;
  std::vector<size_t> braced(cases.size(), std::string::npos);
  for (size_t k = 0; k < cases.size(); ++k) {
    const SweepCase& c = cases[k];
    for (const std::string& subject : kSubjects)
      questions.push_back(Question{c.body, c.flags, "/" + c.body + "/" + c.flags, subject, true});
  }
  for (size_t k = 0; k < cases.size(); ++k) {
    std::string escaped = BraceEscaped(cases[k].body);
    if (escaped.empty()) continue;
    braced[k] = questions.size();
    for (const std::string& subject : kSubjects)
      questions.push_back(Question{escaped, cases[k].flags, "", subject, true});
  }
  std::string problem;
  std::vector<Answer> perl = AskPerl(questions, &problem);
  ASSERT_EQ(perl.size(), questions.size()) << problem;

  BREGEXP* record = nullptr;
  int failures = 0;
  for (size_t k = 0; k < cases.size() && failures < 40; ++k) {
    const SweepCase& c = cases[k];
    for (size_t s = 0; s < kSubjects.size(); ++s) {
      const size_t n = k * kSubjects.size() + s;
      const Question& q = questions[n];
      Answer ours = AskBMatch(q, Placement::kExactBuffer, &record);
      const Answer& theirs = perl[n];
      bool fine;
      if (ours.kind == Answer::kError) {
        fine = theirs.kind == Answer::kError || NamesItsConstruct(ours.message, c);
      } else if (theirs.kind == Answer::kError && braced[k] != std::string::npos &&
                 theirs.message.find("Unescaped left brace") != std::string::npos) {
        fine = ours == perl[braced[k] + s];
      } else {
        fine = ours == theirs;
      }
      if (fine) continue;
      // One subject is enough to show a case; forty cases are enough to go on.
      ADD_FAILURE() << "pattern: " << Shown(q.pattern) << "\n  subject: \"" << Escaped(q.subject) << "\""
                    << "\n  Perl:   " << theirs.Describe() << "\n  BMatch: " << ours.Describe();
      ++failures;
      break;
    }
  }
  BRegfree(record);
}

TEST(SyntaxSweep, Escapes) { ExpectPerlsAnswersOrRefusals(Escapes()); }
TEST(SyntaxSweep, GroupForms) { ExpectPerlsAnswersOrRefusals(GroupForms()); }
TEST(SyntaxSweep, Flags) { ExpectPerlsAnswersOrRefusals(Flags()); }
TEST(SyntaxSweep, Quantifiers) { ExpectPerlsAnswersOrRefusals(Quantifiers()); }

}  // namespace
}  // namespace oracle
