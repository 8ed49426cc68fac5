// The extraction loop, apart from any window: searches a text match by match with a pattern
// through the matcher's C interface and reports each match to a sink that its caller
// implements; and the one form of a declaration. The tool's ExtractPrototypes
// (prototype_extraction.h) keeps the declarations in its list and shows it once, when the run
// ends; the command-line companion writes each one as it comes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "bregexp.h"

// The most declarations one run of the tool makes, and the result of a run that stopped there.
constexpr int kMaxPrototypes = 200;
constexpr int kLimitReached = -2;
// The matcher reported an error (or a match it could not have found); the search stopped.
constexpr int kMatcherError = -1;

// The room behind a text that a run writes: the space it appends and the NUL after that.
constexpr size_t kSearchRoom = 2;

// Why a run stopped with kMatcherError. Each front end words it in its own language.
enum class MatcherFailure {
  kNone,                 // the run did not stop on an error
  kReportedError,        // the matcher returned an error; matcherMessage holds what it said
  kMatchWithoutRecord,   // it reported a match but left no record to read the match from
  kMatchOutsideRegion,   // it reported a match that lies outside the search region
};

// The declarations of one run, in the order found: "extern " + match + ending, each.
using PrototypeList = std::string;

// The matcher's two entry points: the loaded Bregexp.dll's, or the engine linked in directly.
struct MatcherEntryPoints {
  BMatchFunction match = nullptr;
  BRegfreeFunction regfree = nullptr;
};

// What a run reports to its caller; each caller implements it for what it takes from a run.
class ExtractionSink {
 public:
  // One match, in the order found: its bytes in the searched text, where they stay put until the
  // run ends. It may throw (memory running out while a list grows): the run then ends, and the
  // exception goes on after OnEnd.
  virtual void OnMatch(std::string_view match) = 0;
  // Once, when the run ends, however it ends: the end of the text, the limit, a matcher error,
  // or an exception from OnMatch. The run's own record is freed by then.
  virtual void OnEnd() {}

 protected:
  ~ExtractionSink() = default;
};

// What follows each match in the tool's declarations.
constexpr char kDeclarationEnd[] = ";\r\n";

// Appends the declaration of match, "extern " + match + ending, to list, or nothing at all: when
// memory runs out halfway, the part already appended is taken off again, so that the list
// always ends with a complete declaration.
void AppendDeclaration(PrototypeList& list, std::string_view match,
                       const char* ending = kDeclarationEnd);
// Makes declaration hold the declaration of match alone, for a caller that takes each one as it
// comes and keeps no list: its block is about the declaration's size, so that such a caller
// needs memory for the text and one declaration only.
void MakeDeclaration(std::string& declaration, std::string_view match, const char* ending);

struct ExtractionResult {
  int status = 0;               // the count, 0, kLimitReached or kMatcherError
  int count = 0;                // matches reported (a declaration each), also when stopped
  MatcherFailure failure = MatcherFailure::kNone;  // with kMatcherError: why
  std::string matcherMessage;   // with kReportedError: what the matcher wrote in its buffer
};

// Appends one space to text (text[length] and the byte after it are the run's to write:
// kSearchRoom), then searches [text, text + length + 1) region by region, each search beginning
// where the previous match ended, and reports each match to sink, at most limit of them (0: no
// limit). keptRecord null: the run has a record of its own, null at its start and freed at its
// end, on every path. Otherwise the caller's record pointer, which the run hands to the matcher
// as it finds it and never frees, so that a caller with many texts and one pattern has it
// compiled once; the caller frees it with the matcher's regfree when it is done.
ExtractionResult RunExtraction(char* text, size_t length, const char* pattern,
                               const MatcherEntryPoints& matcher, ExtractionSink& sink,
                               int limit = kMaxPrototypes, BREGEXP** keptRecord = nullptr);

// What to tell about a run that stopped with kMatcherError: the caller's own words for a match
// that was refused, or what the matcher said about its error (possibly nothing).
std::string FailureReason(const ExtractionResult& result, const char* withoutRecord,
                          const char* outsideRegion);
