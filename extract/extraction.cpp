// The extraction loop (see extraction.h). It knows the matcher only through the two entry
// points it is given, so the tool's dynamically loaded library and the engine linked into the
// command-line companion run the very same loop.
//
// A matcher is trusted only as far as the loop can check it: a negative result is an error, and
// a "match" that lies outside the search region or does not end past the region's start is
// treated as one too, so that a faulty library can neither make a run loop for ever nor make it
// read outside the text.
//
// A run reports each match as it is found and its end once, whichever way it ends: the tool's
// edit box costs much for each text it is given (under Wine tens of milliseconds), and its list
// only grows, so the tool shows the list at the end alone; the companion writes each declaration
// as it comes.
#include "extraction.h"

#include <cstdint>
#include <cstring>

namespace {

constexpr char kDeclarationStart[] = "extern ";

// Frees the run's own record on every way out of a run, an exception included; a record the
// caller keeps across runs is only lent to the matcher.
class RecordGuard {
 public:
  RecordGuard(BRegfreeFunction regfree, BREGEXP** kept)
      : regfree_(kept ? nullptr : regfree), slot_(kept ? kept : &own_) {}
  ~RecordGuard() {
    if (own_ && regfree_) regfree_(own_);
  }
  RecordGuard(const RecordGuard&) = delete;
  RecordGuard& operator=(const RecordGuard&) = delete;

  BREGEXP** address() { return slot_; }
  const BREGEXP* record() const { return *slot_; }

 private:
  BRegfreeFunction regfree_;  // null when the record is the caller's
  BREGEXP* own_ = nullptr;    // the matcher's own; set by it through address(), never by us
  BREGEXP** slot_;
};

// Addresses compared as integers: a faulty matcher's pointers need not point into the text.
bool Within(const char* p, const char* first, const char* last) {
  auto value = reinterpret_cast<std::uintptr_t>(p);
  return value >= reinterpret_cast<std::uintptr_t>(first) &&
         value <= reinterpret_cast<std::uintptr_t>(last);
}

void Fail(ExtractionResult& result, MatcherFailure failure) {
  result.status = kMatcherError;
  result.failure = failure;
}

// The loop itself: reports the matches to sink and fills result with how the run ended.
void FindMatches(char* text, size_t length, const char* pattern,
                 const MatcherEntryPoints& matcher, ExtractionSink& sink, int limit,
                 BREGEXP** keptRecord, ExtractionResult& result) {
  text[length] = ' ';
  text[length + 1] = '\0';
  char* const end = text + length + 1;

  RecordGuard record(matcher.regfree, keptRecord);
  char message[BREGEXP_MESSAGE_SIZE];
  char* region = text;
  for (;;) {
    message[0] = '\0';
    // The matcher's interface takes the pattern as char*; it does not write to it.
    int found = matcher.match(const_cast<char*>(pattern), region, end, record.address(), message);
    if (found == 0) break;
    if (found < 0) {
      Fail(result, MatcherFailure::kReportedError);
      // The buffer is the matcher's to fill; never read past it, NUL or not.
      const void* nul = std::memchr(message, '\0', sizeof message);
      size_t size = nul ? static_cast<size_t>(static_cast<const char*>(nul) - message) : sizeof message;
      result.matcherMessage.assign(message, size);
      return;
    }
    const BREGEXP* match = record.record();
    if (!match || !match->startp || !match->endp) {
      Fail(result, MatcherFailure::kMatchWithoutRecord);
      return;
    }
    char* first = match->startp[0];
    char* last = match->endp[0];
    if (!first || !last || !Within(first, region, end) || !Within(last, first, end) ||
        last == region) {
      Fail(result, MatcherFailure::kMatchOutsideRegion);
      return;
    }

    sink.OnMatch(std::string_view(first, static_cast<size_t>(last - first)));
    ++result.count;
    if (limit > 0 && result.count >= limit) {
      result.status = kLimitReached;
      return;
    }
    region = last;
  }
  result.status = result.count;
}

}  // namespace

void AppendDeclaration(PrototypeList& list, std::string_view match, const char* ending) {
  const size_t start = list.size();
  try {
    list.append(kDeclarationStart).append(match).append(ending);
  } catch (...) {
    list.resize(start);  // shorter: no allocation
    throw;
  }
}

void MakeDeclaration(std::string& declaration, std::string_view match, const char* ending) {
  // Exactly its size: one match can span most of the text, and doubling would overshoot.
  declaration.clear();
  declaration.reserve(sizeof kDeclarationStart - 1 + match.size() + std::strlen(ending));
  AppendDeclaration(declaration, match, ending);
}

ExtractionResult RunExtraction(char* text, size_t length, const char* pattern,
                               const MatcherEntryPoints& matcher, ExtractionSink& sink, int limit,
                               BREGEXP** keptRecord) {
  ExtractionResult result;
  try {
    FindMatches(text, length, pattern, matcher, sink, limit, keptRecord, result);
  } catch (...) {
    // Memory ran out while the sink's list grew: the sink is told of the end all the same, so
    // that the tool shows the declarations made so far.
    sink.OnEnd();
    throw;
  }
  sink.OnEnd();
  return result;
}

std::string FailureReason(const ExtractionResult& result, const char* withoutRecord,
                          const char* outsideRegion) {
  switch (result.failure) {
    case MatcherFailure::kMatchWithoutRecord: return withoutRecord;
    case MatcherFailure::kMatchOutsideRegion: return outsideRegion;
    case MatcherFailure::kReportedError:
    case MatcherFailure::kNone: break;
  }
  return result.matcherMessage;
}
