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
  // Called after every match with the whole list so far (the tool puts it into its edit box).
  std::function<void(const PrototypeList&)> onList;
  // Called after every match with the new declaration alone.
  std::function<void(std::string_view declaration)> onDeclaration;
  // False: the list is not collected and stays empty, so that a caller that streams the
  // declarations through onDeclaration needs memory for the text and one declaration only.
  bool keepList = true;
};

struct ExtractionResult {
  int status = 0;               // the count, 0, kLimitReached or kMatcherError
  int count = 0;                // declarations made, also when the limit or an error stopped
  PrototypeList list;
  std::string matcherMessage;   // with kMatcherError: what the matcher said, or why it was faulty
};

// Appends one space to text (text[length] must be its NUL, with one more byte of room behind
// it), then searches [text, text + length + 1) region by region, each search beginning where
// the previous match ended. The matcher's record is freed before this returns, on every path.
ExtractionResult RunExtraction(char* text, size_t length, const char* pattern,
                               const MatcherEntryPoints& matcher, const ExtractionOptions& options);
