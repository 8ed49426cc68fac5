// The engines the benchmarks compare, all behind one search call, and the tool's search loop
// over any of them: each search is a new subject that starts right after the previous match
// and runs to the end of the text, so "^" holds at its first byte.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace bench {

struct Span {
  size_t start, end;  // offsets into the text
  bool operator==(const Span& other) const { return start == other.start && end == other.end; }
};

class Engine {
 public:
  virtual ~Engine() = default;
  virtual const char* Name() const = 0;
  // Searches the subject [begin, end); true with *start, *end (pointers into it) on a match.
  // An engine that fails (a limit, an error) says so in error() and returns false.
  virtual bool Search(const char* begin, const char* end, const char** start, const char** end_) = 0;
  const std::string& error() const { return error_; }

 protected:
  std::string error_;
};

// The tool's pattern in match-operator form, and its expression alone for the other engines.
const char* ToolPattern();
std::string ToolExpression();

std::unique_ptr<Engine> MakeBMatch(const char* pattern);
std::unique_ptr<Engine> MakePcre2(const std::string& expression, bool jit);
std::unique_ptr<Engine> MakeRe2(const std::string& expression);
std::unique_ptr<Engine> MakeStdRegex(const std::string& expression);

// PCRE2's compile of the expression as compile_once.h's is ours: pcre2_compile without JIT,
// then pcre2_code_free; true when it compiled.
bool CompilePcre2Once(const std::string& expression);

struct LoopResult {
  std::vector<Span> matches;
  std::string error;  // the engine's, when it stopped the loop
};

// The tool's loop without its limit of 200.
LoopResult RunSearchLoop(Engine& engine, const std::string& text);

// Runs fn on a thread with a stack of the given size: std::regex recurses once per character
// that a repeat takes, and a long parameter list would overflow the usual 8 MB.
void RunWithStack(size_t stackBytes, void (*fn)(void*), void* arg);

}  // namespace bench
