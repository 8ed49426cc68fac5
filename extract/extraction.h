// The extraction loop, apart from any window: searches a text match by match with a pattern
// through the matcher's C interface and builds the list of declarations. The tool's
// ExtractPrototypes (prototype_extraction.h) and the command-line companion both run it.
#pragma once

#include <cstddef>
#include <functional>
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

struct ExtractionOptions {
  int limit = kMaxPrototypes;   // 0: no limit
  const char* ending = ";\r\n";  // what follows each match in its declaration
  // Called once, when the run ends, with the whole list, unless the list is empty (the tool puts
  // it into its edit box). It is called on every way a run ends: the end of the text, the limit,
  // a matcher error, and memory running out while the list grows, where the list ends with the
  // last complete declaration and the exception goes on after the call.
  std::function<void(const PrototypeList&)> onFinishedList;
  // Called after every match with the new declaration alone.
  std::function<void(std::string_view declaration)> onDeclaration;
  // False: the list is not collected and stays empty, so that a caller that streams the
  // declarations through onDeclaration needs memory for the text and one declaration only.
  bool keepList = true;
  // Null: the run has a record of its own, null at its start and freed at its end. Otherwise the
  // caller's record pointer, which the run hands to the matcher as it finds it and never frees,
  // so that a caller with many texts and one pattern has it compiled once; the caller frees it
  // with the matcher's regfree when it is done.
  BREGEXP** keptRecord = nullptr;
  // Null: a declaration holds the match's own bytes. Otherwise called with each match [first,
  // last) in the searched text, in increasing order, and returns the bytes that stand for it in
  // the declaration: a caller that searches a view of its input gives back the input's bytes.
  std::function<std::string_view(const char* first, const char* last)> declaredBytes;
};

struct ExtractionResult {
  int status = 0;               // the count, 0, kLimitReached or kMatcherError
  int count = 0;                // declarations made, also when the limit or an error stopped
  PrototypeList list;
  MatcherFailure failure = MatcherFailure::kNone;  // with kMatcherError: why
  std::string matcherMessage;   // with kReportedError: what the matcher wrote in its buffer
};

// Appends one space to text (text[length] must be its NUL, with one more byte of room behind
// it), then searches [text, text + length + 1) region by region, each search beginning where
// the previous match ended. The run's own record is freed before this returns, on every path,
// and before the list is handed to onFinishedList; a kept one is left to the caller.
ExtractionResult RunExtraction(char* text, size_t length, const char* pattern,
                               const MatcherEntryPoints& matcher, const ExtractionOptions& options);

// What to tell about a run that stopped with kMatcherError: the caller's own words for a match
// that was refused, or what the matcher said about its error (possibly nothing).
std::string FailureReason(const ExtractionResult& result, const char* withoutRecord,
                          const char* outsideRegion);
