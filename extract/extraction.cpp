// The extraction loop (see extraction.h). It knows the matcher only through the two entry
// points it is given, so the tool's dynamically loaded library and the engine linked into the
// command-line companion run the very same loop.
//
// A matcher is trusted only as far as the loop can check it: a negative result is an error, and
// a "match" that lies outside the search region or does not end past the region's start is
// treated as one too, so that a faulty library can neither make a run loop for ever nor make it
// read outside the text.
//
// The list is handed over once, at the end of a run, not after every match: the tool's edit box
// costs much for each text it is given (under Wine tens of milliseconds), and the list only
// grows, so the last text is the only one that counts.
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

// Appends "extern " + bytes + ending to into, or nothing at all: when memory runs out halfway,
// the part already appended is taken off again, so that the list always ends with a complete
// declaration. The one place where a declaration is formed.
void AppendDeclaration(PrototypeList& into, std::string_view bytes, const char* ending) {
  const size_t start = into.size();
  try {
    into.append(kDeclarationStart).append(bytes).append(ending);
  } catch (...) {
    into.resize(start);  // shorter: no allocation
    throw;
  }
}

void Fail(ExtractionResult& result, MatcherFailure failure) {
  result.status = kMatcherError;
  result.failure = failure;
}

// The search itself: fills result with the declarations and how the run ended.
void FindMatches(char* text, size_t length, const char* pattern,
                 const MatcherEntryPoints& matcher, const ExtractionOptions& options,
                 ExtractionResult& result) {
  text[length] = ' ';
  text[length + 1] = '\0';
  char* const end = text + length + 1;

  RecordGuard record(matcher.regfree, options.keptRecord);
  char message[BREGEXP_MESSAGE_SIZE];
  char* region = text;
  PrototypeList declaration;  // the latest one, when the list is not kept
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

    const std::string_view bytes =
        options.declaredBytes ? options.declaredBytes(first, last)
                              : std::string_view(first, static_cast<size_t>(last - first));
    PrototypeList& into = options.keepList ? result.list : declaration;
    if (!options.keepList) {
      // Exactly its size: one match can span most of the text, and doubling would overshoot.
      declaration.clear();
      declaration.reserve(sizeof kDeclarationStart - 1 + bytes.size() + std::strlen(options.ending));
    }
    const size_t start = into.size();
    AppendDeclaration(into, bytes, options.ending);
    ++result.count;
    if (options.onDeclaration) options.onDeclaration(std::string_view(into).substr(start));
    if (options.limit > 0 && result.count >= options.limit) {
      result.status = kLimitReached;
      return;
    }
    region = last;
  }
  result.status = result.count;
}

void HandOverList(const ExtractionOptions& options, const ExtractionResult& result) {
  if (options.onFinishedList && !result.list.empty()) options.onFinishedList(result.list);
}

}  // namespace

ExtractionResult RunExtraction(char* text, size_t length, const char* pattern,
                               const MatcherEntryPoints& matcher, const ExtractionOptions& options) {
  ExtractionResult result;
  try {
    FindMatches(text, length, pattern, matcher, options, result);
  } catch (...) {
    // Memory ran out while the list grew: what was made so far is still shown.
    HandOverList(options, result);
    throw;
  }
  HandOverList(options, result);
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
