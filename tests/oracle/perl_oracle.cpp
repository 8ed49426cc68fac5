// Runs the Perl side (perl_oracle.pl) through a pair of files: the whole batch goes in at once,
// so one Perl process answers thousands of questions in well under a second.
#include "perl_oracle.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>

#include <gtest/gtest.h>

namespace oracle {

namespace {

// Writes two lowercase digits a byte, so that a tab, a line feed or a NUL in a body or subject
// cannot split the question's line: "a\n" goes out as "610a". The loop variable is unsigned
// because a byte such as 0x83 held in a signed char would shift to a negative index.
std::string Hex(const std::string& bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += kDigits[c >> 4];
    out += kDigits[c & 15];
  }
  return out;
}

// Keeps empty fields in the middle of a line but yields none after a trailing tab: "3\tE\t" gives
// two fields, not three, so callers must check the count before they index.
std::vector<std::string> SplitTabs(const std::string& line) {
  std::vector<std::string> fields;
  std::string field;
  std::istringstream in(line);
  while (std::getline(in, field, '\t')) fields.push_back(field);
  return fields;
}

}  // namespace

std::string Answer::Describe() const {
  switch (kind) {
    case kNoMatch: return "no match";
    case kError: return "error \"" + message + "\"";
    case kMatch: break;
  }
  std::string out = "match";
  for (size_t i = 0; i < spans.size(); ++i) {
    out += " " + std::to_string(i) + ":";
    if (spans[i].first < 0) {
      out += "unset";
    } else {
      out += "[" + std::to_string(spans[i].first) + "," + std::to_string(spans[i].second) + ")";
    }
  }
  return out;
}

// Returns one answer per question, in the order of the questions, or an empty vector with the
// reason in problem; a partly answered batch is never handed back.
std::vector<Answer> AskPerl(const std::vector<Question>& questions, std::string* problem) {
  static int batch = 0;
  // The process id keeps test programs running side by side apart, the counter the calls within
  // one.
  std::string base = testing::TempDir() + "quelvane_oracle_" + std::to_string(getpid()) + "_" +
                     std::to_string(++batch);
  std::string inPath = base + ".in", outPath = base + ".out";
  {
    // The stream lives only in this block: its end flushes and closes the file before the command
    // below reads it.
    std::ofstream in(inPath, std::ios::binary);
    for (size_t id = 0; id < questions.size(); ++id) {
      const Question& q = questions[id];
      in << id << '\t' << Hex(q.body) << '\t' << q.flags << '\t' << Hex(q.subject) << '\t'
         << (q.literal ? "literal" : "") << '\n';
    }
    if (!in) {
      *problem = "cannot write " + inPath;
      return {};
    }
  }
  std::string command = std::string("'") + QUELVANE_PERL + "' '" + QUELVANE_PERL_ORACLE + "' <'" +
                        inPath + "' >'" + outPath + "'";
  int status = std::system(command.c_str());
  std::vector<Answer> answers(questions.size());
  // Tracked apart from the answers, since an Answer nobody filled in would not show that its
  // question was skipped.
  std::vector<bool> answered(questions.size());
  std::ifstream out(outPath, std::ios::binary);
  std::string line;
  // After a nonzero status no line is read, so the check at the end reports question 0 as
  // unanswered.
  while (status == 0 && std::getline(out, line)) {
    std::vector<std::string> f = SplitTabs(line);
    if (f.size() < 2) continue;
    size_t id = std::strtoul(f[0].c_str(), nullptr, 10);
    if (id >= answers.size()) continue;
    Answer& a = answers[id];
    answered[id] = true;
    if (f[1] == "0") {
      a.kind = Answer::kNoMatch;
    } else if (f[1] == "E") {
      a.kind = Answer::kError;
      a.message = f.size() > 2 ? f[2] : "";
    } else {
      // From the third field on, each is one span: "5\t1\t0,3\t-" gives question 5 the spans (0,3)
      // and (-1,-1), the latter for an unset group.
      a.kind = Answer::kMatch;
      for (size_t k = 2; k < f.size(); ++k) {
        long start = -1, end = -1;
        if (f[k] != "-") std::sscanf(f[k].c_str(), "%ld,%ld", &start, &end);
        a.spans.emplace_back(start, end);
      }
    }
  }
  std::remove(inPath.c_str());
  std::remove(outPath.c_str());
  for (size_t id = 0; id < answered.size(); ++id) {
    if (!answered[id]) {
      *problem = "Perl (" + command + ") exited with status " + std::to_string(status) +
                 " and left question " + std::to_string(id) + " unanswered";
      return {};
    }
  }
  return answers;
}

// The record passes through to BMatch and stays the caller's to free. Spans are offsets from the
// subject's first byte, so both placements compare with the same Perl answer.
Answer AskBMatch(const Question& question, Placement placement, BREGEXP** record) {
  // Bytes around the subject that a search looking outside its range would trip over: a word
  // character before it (for \b), a word character and a line feed after it (for \b, $, \z,
  // and any repeat running on).
  static const std::string kBefore = "w", kAfter = "wa\n";
  std::string pattern = question.pattern;
  std::unique_ptr<char[]> buffer;
  char* target;
  if (placement == Placement::kExactBuffer) {
    // Exactly the subject's size, with no NUL behind it, so a read past the end leaves the block.
    buffer.reset(new char[question.subject.size()]);
    target = buffer.get();
  } else {
    std::string text = kBefore + question.subject + kAfter;
    buffer.reset(new char[text.size()]);
    std::memcpy(buffer.get(), text.data(), text.size());
    target = buffer.get() + kBefore.size();
  }
  std::memcpy(target, question.subject.data(), question.subject.size());
  char* targetEnd = target + question.subject.size();

  char message[BREGEXP_MESSAGE_SIZE];
  // Filled with a byte other than NUL, so that a NUL found later was written by BMatch.
  std::memset(message, 'X', sizeof message);
  int result = BMatch(&pattern[0], target, targetEnd, record, message);

  Answer a;
  if (result < 0) {
    a.kind = Answer::kError;
    const void* nul = std::memchr(message, '\0', sizeof message);
    a.message = nul ? std::string(message) : "(message not NUL-terminated within 80 bytes)";
    return a;
  }
  if (result == 0) return a;
  a.kind = Answer::kMatch;
  const BREGEXP* r = *record;
  if (!r || !r->startp || !r->endp || r->nparens < 0) {
    a.kind = Answer::kError;
    a.message = "(BMatch reported a match but left no usable record)";
    return a;
  }
  // Inclusive, because span 0 is the whole match: nparens of 2 makes three spans.
  for (int i = 0; i <= r->nparens; ++i) {
    if (!r->startp[i] && !r->endp[i]) {
      a.spans.emplace_back(-1, -1);
    } else if (!r->startp[i] || !r->endp[i]) {
      a.spans.emplace_back(-2, -2);  // half set: never equal to anything Perl says
    } else {
      a.spans.emplace_back(r->startp[i] - target, r->endp[i] - target);
    }
  }
  return a;
}

}  // namespace oracle
