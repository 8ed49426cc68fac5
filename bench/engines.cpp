// The competitors. Every engine gets the tool's expression byte for byte, in multi-line mode,
// matching bytes (no UTF-8), with its limits raised so that it answers rather than gives up:
// the point is to see how long each one takes, not where it stops.
#include "engines.h"

#include <pthread.h>

#include <cstring>
#include <regex>
#include <stdexcept>

// Must come before pcre2.h, which uses it to map plain names such as pcre2_compile to the 8-bit
// library. A code unit is then one byte, so PCRE2's offsets count bytes.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>
#include <re2/re2.h>

#include "bregexp.h"
#include "function_pattern.h"

namespace bench {

const char* ToolPattern() { return FunctionPattern; }

// The other engines take a bare expression, so the delimiters go: for "/ab/m" the last "/" is at 3
// and substr(1, 2) gives "ab". The dropped "m" has to be turned on again by each engine's own
// means.
std::string ToolExpression() {
  // Between the first "/" and the last "/", which is followed by the one modifier "m".
  std::string pattern = FunctionPattern;
  size_t last = pattern.rfind('/');
  return pattern.substr(1, last - 1);
}

namespace {

class BMatchEngine : public Engine {
 public:
  explicit BMatchEngine(const char* pattern) {
    // The array starts zeroed and at most 255 bytes are copied, so the text is always terminated;
    // a pattern has to fit in that length to arrive whole.
    std::strncpy(pattern_, pattern, sizeof pattern_ - 1);
  }
  ~BMatchEngine() override { BRegfree(record_); }
  const char* Name() const override { return "BMatch (ours)"; }
  bool Search(const char* begin, const char* end, const char** start, const char** end_) override {
    // As the tool's loop does: only the first byte is cleared before each call.
    char message[BREGEXP_MESSAGE_SIZE];
    message[0] = '\0';
    int result = BMatch(pattern_, const_cast<char*>(begin), const_cast<char*>(end), &record_, message);
    // A negative result is a failure and leaves its message for the loop to report. Zero is a
    // plain "no match": it also returns false, but leaves error_ alone.
    if (result < 0) error_ = message;
    if (result <= 0) return false;
    *start = record_->startp[0];
    *end_ = record_->endp[0];
    return true;
  }

 private:
  char pattern_[256] = {};
  BREGEXP* record_ = nullptr;  // reused from search to search, as the tool does
};

class Pcre2Engine : public Engine {
 public:
  Pcre2Engine(const std::string& expression, bool jit) : jit_(jit) {
    int code = 0;
    PCRE2_SIZE offset = 0;
    code_ = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(expression.data()), expression.size(),
                          PCRE2_MULTILINE, &code, &offset, nullptr);
    if (!code_) throw std::runtime_error("PCRE2 rejects the expression");
    if (jit_ && pcre2_jit_compile(code_, PCRE2_JIT_COMPLETE) != 0) {
      throw std::runtime_error("PCRE2's JIT is not available");
    }
    // One offset pair is enough, since only the whole match is read. It is reused by every search.
    data_ = pcre2_match_data_create(1, nullptr);
    context_ = pcre2_match_context_create(nullptr);
    pcre2_set_match_limit(context_, 0xFFFFFFFF);
    pcre2_set_depth_limit(context_, 0xFFFFFFFF);
    if (jit_) {
      // The JIT code gets its own stack, starting at 32 KB and growing to at most 64 MB, because
      // the default 32 KB can run out on long backtracking and end the search with an error.
      stack_ = pcre2_jit_stack_create(32 * 1024, 64 * 1024 * 1024, nullptr);
      pcre2_jit_stack_assign(context_, nullptr, stack_);
    }
  }
  ~Pcre2Engine() override {
    // Both JIT and non-JIT engines come through here: without JIT stack_ is still null, which
    // PCRE2's free functions accept.
    pcre2_jit_stack_free(stack_);
    pcre2_match_context_free(context_);
    pcre2_match_data_free(data_);
    pcre2_code_free(code_);
  }
  const char* Name() const override { return jit_ ? "PCRE2 JIT" : "PCRE2 (no JIT)"; }
  bool Search(const char* begin, const char* end, const char** start, const char** end_) override {
    // The region is passed as a whole subject with offset 0, so "^" also matches at begin, even
    // when the previous match ended in mid-line.
    int rc = pcre2_match(code_, reinterpret_cast<PCRE2_SPTR>(begin), static_cast<PCRE2_SIZE>(end - begin), 0,
                         jit_ ? 0 : PCRE2_NO_JIT, data_, context_);
    if (rc == PCRE2_ERROR_NOMATCH) return false;
    // Only negative codes are errors. With a single offset pair, a match that also sets groups
    // returns 0, and the pair still holds the whole match.
    if (rc < 0) {
      PCRE2_UCHAR text[120];
      pcre2_get_error_message(rc, text, sizeof text);
      error_ = reinterpret_cast<char*>(text);
      return false;
    }
    PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data_);
    *start = begin + ovector[0];
    *end_ = begin + ovector[1];
    return true;
  }

 private:
  bool jit_;
  pcre2_code* code_ = nullptr;
  pcre2_match_data* data_ = nullptr;
  pcre2_match_context* context_ = nullptr;
  pcre2_jit_stack* stack_ = nullptr;
};

class Re2Engine : public Engine {
 public:
  // RE2 takes multi-line mode from the "(?m)" put in front of the expression.
  explicit Re2Engine(const std::string& expression) : re_("(?m)" + expression, Options()) {
    if (!re_.ok()) throw std::runtime_error("RE2 rejects the expression: " + re_.error());
  }
  const char* Name() const override { return "RE2"; }
  bool Search(const char* begin, const char* end, const char** start, const char** end_) override {
    re2::StringPiece subject(begin, static_cast<size_t>(end - begin));
    re2::StringPiece match;
    // The one submatch asked for is the whole match. It points into the caller's text, so its
    // address can be handed back directly.
    if (!re_.Match(subject, 0, subject.size(), RE2::UNANCHORED, &match, 1)) return false;
    *start = match.data();
    *end_ = match.data() + match.size();
    return true;
  }

 private:
  static RE2::Options Options() {
    RE2::Options options;
    options.set_encoding(RE2::Options::EncodingLatin1);  // bytes, as the others see them
    options.set_log_errors(false);
    return options;
  }
  RE2 re_;
};

class StdRegexEngine : public Engine {
 public:
  explicit StdRegexEngine(const std::string& expression)
      : re_(expression, std::regex::ECMAScript | std::regex::multiline) {}
  const char* Name() const override { return "std::regex"; }
  bool Search(const char* begin, const char* end, const char** start, const char** end_) override {
    std::cmatch match;
    // std::regex reports running out of resources by throwing; here that becomes a false return
    // with error_ set, as in the other engines.
    try {
      if (!std::regex_search(begin, end, match, re_)) return false;
    } catch (const std::regex_error& e) {
      error_ = e.what();
      return false;
    }
    *start = match[0].first;
    *end_ = match[0].second;
    return true;
  }

 private:
  std::regex re_;
};

}  // namespace

std::unique_ptr<Engine> MakeBMatch(const char* pattern) { return std::make_unique<BMatchEngine>(pattern); }
std::unique_ptr<Engine> MakePcre2(const std::string& expression, bool jit) {
  return std::make_unique<Pcre2Engine>(expression, jit);
}
std::unique_ptr<Engine> MakeRe2(const std::string& expression) { return std::make_unique<Re2Engine>(expression); }
std::unique_ptr<Engine> MakeStdRegex(const std::string& expression) {
  return std::make_unique<StdRegexEngine>(expression);
}

// Nothing is kept between calls, so each one pays for a full compile and release. A failed compile
// needs no branch, since freeing null does nothing.
bool CompilePcre2Once(const std::string& expression) {
  int code = 0;
  PCRE2_SIZE offset = 0;
  pcre2_code* compiled = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(expression.data()), expression.size(),
                                       PCRE2_MULTILINE, &code, &offset, nullptr);
  pcre2_code_free(compiled);
  return compiled != nullptr;
}

// Offsets count from the start of the text, not of the region: after a match at 3 to 9 the next
// search begins at 9, and a hit 3 bytes into that region is stored as 12.
LoopResult RunSearchLoop(Engine& engine, const std::string& text) {
  LoopResult result;
  const char* base = text.data();
  const char* end = base + text.size();
  const char* from = base;
  const char *start, *stop;
  while (engine.Search(from, end, &start, &stop)) {
    result.matches.push_back(Span{static_cast<size_t>(start - base), static_cast<size_t>(stop - base)});
    // Each further round needs stop beyond from, which guarantees an end. An empty match further
    // on is let through once; the next search starts right there, and finding it again stops the
    // loop.
    if (stop <= from) {  // an empty match at the region's start would loop for ever
      result.error = "empty match";
      break;
    }
    from = stop;
  }
  // A false return means either no more matches or a failed search; the engine's error text tells
  // which.
  if (result.error.empty()) result.error = engine.error();
  return result;
}

namespace {
struct ThreadCall {
  void (*fn)(void*);
  void* arg;
};
void* ThreadEntry(void* p) {
  ThreadCall* call = static_cast<ThreadCall*>(p);
  call->fn(call->arg);
  return nullptr;
}
}  // namespace

// Blocks until fn has returned, so callers can read what it stored through arg straight
// afterwards.
void RunWithStack(size_t stackBytes, void (*fn)(void*), void* arg) {
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, stackBytes);
  ThreadCall call{fn, arg};
  pthread_t thread;
  if (pthread_create(&thread, &attr, ThreadEntry, &call) != 0) {
    fn(arg);  // no thread of that size to be had: run on this one
  } else {
    // The new thread reads call from this function's stack, so the join must come before
    // returning.
    pthread_join(thread, nullptr);
  }
  pthread_attr_destroy(&attr);
}

}  // namespace bench
