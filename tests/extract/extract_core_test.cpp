// The extraction loop on its own, driven by a scripted matcher: what each search is handed,
// what the sink is told and when, how a list of declarations grows, where a run stops, and that
// the record is freed on every way out. Runs natively (under the sanitizers) and under Wine.
#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "extraction.h"
#include "failing_allocator.h"
#include "function_pattern.h"

namespace {

// One answer of the scripted matcher. With result > 0 the match is [region + start,
// region + end); offsets may point outside the region on purpose.
struct Step {
  int result = 0;
  long start = 0;
  long end = 0;
  const char* message = nullptr;  // copied into the message buffer (at most 80 bytes)
  size_t messageSize = 0;         // 0: strlen(message) + 1
  bool giveRecord = true;         // false: make no record (a faulty matcher's "match")
};

struct Call {
  const char* region;
  const char* regionEnd;
  bool recordWasNull;
  std::string pattern;
};

// The scripted matcher's state; reset by the fixture. Once the script is used up every
// further search finds nothing.
std::vector<Step> g_script;
std::vector<Call> g_calls;
std::vector<BREGEXP*> g_freed;
BREGEXP g_record;
char* g_startp[1];
char* g_endp[1];

int ScriptedMatch(char* pattern, char* target, char* targetEnd, BREGEXP** record, char* message) {
  g_calls.push_back({target, targetEnd, *record == nullptr, pattern});
  if (g_calls.size() > g_script.size()) return 0;
  const Step& step = g_script[g_calls.size() - 1];
  if (step.message) {
    size_t size = step.messageSize ? step.messageSize : std::strlen(step.message) + 1;
    std::memcpy(message, step.message, size);
  }
  if (step.giveRecord && !*record) {
    g_record = BREGEXP{};
    g_record.startp = g_startp;
    g_record.endp = g_endp;
    *record = &g_record;
  }
  if (step.result > 0 && *record) {
    g_startp[0] = target + step.start;
    g_endp[0] = target + step.end;
  }
  return step.result;
}

void CountingRegfree(BREGEXP* record) { g_freed.push_back(record); }

const MatcherEntryPoints kScripted{ScriptedMatch, CountingRegfree};

// A caller that keeps the declarations in a list, as the tool does, and notes what it is told.
struct ListSink final : ExtractionSink {
  void OnMatch(std::string_view match) override {
    matches.push_back(match);
    AppendDeclaration(list, match, ending);
  }
  void OnEnd() override {
    listsAtEnd.push_back(list);
    freedAtEnd = g_freed.size();
  }

  const char* ending = kDeclarationEnd;
  PrototypeList list;
  std::vector<std::string_view> matches;
  std::vector<PrototypeList> listsAtEnd;  // the list at each OnEnd
  size_t freedAtEnd = 0;                  // records freed by then
};

class ExtractionLoop : public ::testing::Test {
 protected:
  void SetUp() override {
    g_script.clear();
    g_calls.clear();
    g_freed.clear();
    sink_ = ListSink();
  }

  // The text in a buffer with the room the loop needs behind it.
  ExtractionResult Run(const std::string& source, int limit = kMaxPrototypes,
                       BREGEXP** keptRecord = nullptr) {
    return Run(source, sink_, limit, keptRecord);
  }
  ExtractionResult Run(const std::string& source, ExtractionSink& sink, int limit = kMaxPrototypes,
                       BREGEXP** keptRecord = nullptr) {
    buffer_.assign(source.begin(), source.end());
    buffer_.resize(source.size() + 4, '\0');
    return RunExtraction(buffer_.data(), source.size(), "/p/m", kScripted, sink, limit,
                         keptRecord);
  }

  long Offset(const char* p) const { return static_cast<long>(p - buffer_.data()); }

  std::vector<char> buffer_;
  ListSink sink_;
};

TEST(FunctionPatternBytes, SixtyFiveBytesWithRealTabsThenZeros) {
  const std::string expected =
      "/^[^ \x09(extern)#][_a-zA-Z]+[ \x09]+[ \x09_*~&a-zA-Z0-9<>]+[(][^{}]*[)]/m";
  ASSERT_EQ(expected.size(), 65u);
  EXPECT_EQ(std::string(FunctionPattern, 65), expected);
  for (size_t i = 65; i < sizeof FunctionPattern; ++i) EXPECT_EQ(FunctionPattern[i], '\0') << i;
}

TEST_F(ExtractionLoop, NoMatchAppendsTheSpaceSearchesOnceAndFreesTheRecord) {
  g_script = {{0}};
  ExtractionResult result = Run("abc");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.count, 0);
  EXPECT_TRUE(sink_.matches.empty());
  EXPECT_EQ(std::string(buffer_.data(), 5), std::string("abc \0", 5));
  ASSERT_EQ(g_calls.size(), 1u);
  EXPECT_EQ(Offset(g_calls[0].region), 0);
  EXPECT_EQ(Offset(g_calls[0].regionEnd), 4);  // where the NUL now stands
  EXPECT_TRUE(g_calls[0].recordWasNull);
  EXPECT_EQ(g_calls[0].pattern, "/p/m");
  EXPECT_EQ(g_freed, std::vector<BREGEXP*>{&g_record});
}

TEST_F(ExtractionLoop, EmptyTextIsSearchedAsTheSpaceAlone) {
  ExtractionResult result = Run("");
  EXPECT_EQ(result.status, 0);
  ASSERT_EQ(g_calls.size(), 1u);
  EXPECT_EQ(Offset(g_calls[0].regionEnd), 1);
}

TEST_F(ExtractionLoop, EachSearchStartsWhereTheLastMatchEnded) {
  //                 0123456789012345678
  std::string text = "ab(x)cd(yy)\r\nef(z)";
  g_script = {{1, 0, 5}, {1, 0, 6}, {1, 0, 7}};
  ExtractionResult result = Run(text);

  EXPECT_EQ(result.status, 3);
  EXPECT_EQ(result.count, 3);
  EXPECT_EQ(sink_.list, "extern ab(x);\r\nextern cd(yy);\r\nextern \r\nef(z);\r\n");
  ASSERT_EQ(g_calls.size(), 4u);
  const long expectedStarts[] = {0, 5, 11, 18};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(Offset(g_calls[i].region), expectedStarts[i]) << "search " << i;
    EXPECT_EQ(Offset(g_calls[i].regionEnd), 19) << "search " << i;
    EXPECT_EQ(g_calls[i].recordWasNull, i == 0) << "search " << i;
  }
  EXPECT_EQ(g_freed.size(), 1u);
}

TEST_F(ExtractionLoop, TheEndingIsTheCallersChoice) {
  g_script = {{1, 0, 4}};
  sink_.ending = ";\n";
  Run("f(x)");
  EXPECT_EQ(sink_.list, "extern f(x);\n");
}

// A caller that keeps no list: each match is reported before the next search, and each
// declaration made alone holds that one only.
TEST_F(ExtractionLoop, StreamedDeclarationsComeOneByOne) {
  struct Streaming final : ExtractionSink {
    void OnMatch(std::string_view match) override {
      MakeDeclaration(declaration, match, kDeclarationEnd);
      streamed.push_back(declaration);
      searchesAtMatch.push_back(g_calls.size());
    }
    std::string declaration;
    std::vector<std::string> streamed;
    std::vector<size_t> searchesAtMatch;
  } streaming;
  g_script = {{1, 0, 5}, {1, 0, 6}};
  ExtractionResult result = Run("ab(x)cd(yy)", streaming);
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(streaming.streamed,
            (std::vector<std::string>{"extern ab(x);\r\n", "extern cd(yy);\r\n"}));
  EXPECT_EQ(streaming.searchesAtMatch, (std::vector<size_t>{1, 2}));
}

struct LimitCase {
  const char* name;
  int limit;
  int matches;         // how many the matcher would report
  int status;
  int count;
  size_t searches;
};

void PrintTo(const LimitCase& row, std::ostream* out) { *out << row.name; }

class ExtractionLimit : public ExtractionLoop, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(ExtractionLimit, StopsAtTheLimitAndHandsOverTheWholeList) {
  const LimitCase& row = GetParam();
  std::string text;
  for (int i = 0; i < row.matches + 5; ++i) text += "a(b)";
  g_script.assign(row.matches, Step{1, 0, 4});
  ExtractionResult result = Run(text, row.limit);

  EXPECT_EQ(result.status, row.status);
  EXPECT_EQ(result.count, row.count);
  std::string expected;
  for (int i = 0; i < row.count; ++i) expected += "extern a(b);\r\n";
  EXPECT_EQ(sink_.listsAtEnd, std::vector<PrototypeList>{expected});
  EXPECT_EQ(g_calls.size(), row.searches);
  EXPECT_EQ(g_freed.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ExtractionLimit,
    ::testing::Values(LimitCase{"OneBelow", 200, 199, 199, 199, 200},
                      LimitCase{"Exactly", 200, 200, kLimitReached, 200, 200},
                      LimitCase{"OneAbove", 200, 201, kLimitReached, 200, 200},
                      LimitCase{"DefaultIsTheToolsLimit", kMaxPrototypes, 250, kLimitReached, 200, 200},
                      LimitCase{"NoLimit", 0, 250, 250, 250, 251}),
    [](const auto& info) { return std::string(info.param.name); });

// A matcher error, or a match that the loop cannot trust: the run stops there with
// kMatcherError, says why, keeps the declarations made so far and frees the record.
struct FaultCase {
  const char* name;
  Step step;              // the answer to the second search (the first finds "a(b)")
  MatcherFailure failure;
  const char* message;    // expected matcherMessage
};

void PrintTo(const FaultCase& row, std::ostream* out) { *out << row.name; }

class ExtractionFault : public ExtractionLoop, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(ExtractionFault, StopsWithAMatcherError) {
  const FaultCase& row = GetParam();
  g_script = {{1, 0, 4}, row.step, {1, 0, 4}};
  ExtractionResult result = Run("a(b)a(b)a(b)");
  EXPECT_EQ(result.status, kMatcherError);
  EXPECT_EQ(result.count, 1);
  EXPECT_EQ(sink_.list, "extern a(b);\r\n");
  EXPECT_EQ(result.failure, row.failure);
  EXPECT_EQ(result.matcherMessage, row.message);
  EXPECT_EQ(g_calls.size(), 2u);
  EXPECT_EQ(g_freed.size(), 1u);
}

const char kUnterminated[BREGEXP_MESSAGE_SIZE + 8] =
    "0123456789012345678901234567890123456789012345678901234567890123456789012345678901234";
constexpr MatcherFailure kReported = MatcherFailure::kReportedError;
constexpr MatcherFailure kOutside = MatcherFailure::kMatchOutsideRegion;

INSTANTIATE_TEST_SUITE_P(
    Rows, ExtractionFault,
    ::testing::Values(
        FaultCase{"NegativeResultCarriesTheMessage", {-1, 0, 0, "out of memory"}, kReported,
                  "out of memory"},
        FaultCase{"AnyNegativeResult", {-7, 0, 0, ""}, kReported, ""},
        FaultCase{"MessageWithoutNulIsCutAtTheBuffer",
                  {-1, 0, 0, kUnterminated, BREGEXP_MESSAGE_SIZE}, kReported,
                  "01234567890123456789012345678901234567890123456789012345678901234567890123456789"},
        // A refused match: the reason is ours to word, and whatever the buffer holds is not it.
        FaultCase{"StartsBeforeTheRegion", {1, -1, 3, "stale"}, kOutside, ""},
        FaultCase{"EndsPastTheText", {1, 0, 10}, kOutside, ""},
        FaultCase{"EndsBeforeItStarts", {1, 3, 2}, kOutside, ""},
        FaultCase{"EmptyAtTheRegionStart", {1, 0, 0}, kOutside, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// The other side of EndsPastTheText: a match may end at the region's very end, the NUL's place
// behind the appended space.
TEST_F(ExtractionLoop, AMatchEndingAtTheRegionsEndIsTaken) {
  g_script = {{1, 0, 4}, {1, 0, 5}};
  ExtractionResult result = Run("a(b)c(d)");
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(sink_.list, "extern a(b);\r\nextern c(d) ;\r\n");
  ASSERT_EQ(g_calls.size(), 3u);
  EXPECT_EQ(Offset(g_calls[2].region), 9);
  EXPECT_EQ(Offset(g_calls[2].regionEnd), 9);
}

TEST_F(ExtractionLoop, MatchWithoutARecordIsAMatcherError) {
  g_script = {{1, 0, 4, nullptr, 0, false}};
  ExtractionResult result = Run("a(b)");
  EXPECT_EQ(result.status, kMatcherError);
  EXPECT_EQ(result.count, 0);
  EXPECT_EQ(result.failure, MatcherFailure::kMatchWithoutRecord);
  EXPECT_EQ(result.matcherMessage, "");
  EXPECT_TRUE(g_freed.empty());
}

TEST(FailureReason, IsTheCallersWordsForARefusedMatchAndTheMatchersOtherwise) {
  ExtractionResult result;
  result.matcherMessage = "said by the matcher";
  const std::pair<MatcherFailure, std::string> rows[] = {
      {MatcherFailure::kReportedError, "said by the matcher"},
      {MatcherFailure::kMatchWithoutRecord, "no record"},
      {MatcherFailure::kMatchOutsideRegion, "outside"},
  };
  for (const auto& [failure, reason] : rows) {
    result.failure = failure;
    EXPECT_EQ(FailureReason(result, "no record", "outside"), reason)
        << static_cast<int>(failure);
  }
}

// Every way a run ends, and what the sink holds when it is told: the list as it stands, however
// the run ended, with the record freed. Every declaration of these rows is "extern a(b);\r\n"
// but the large one, whose memory runs out.
struct EndCase {
  const char* name;
  std::vector<Step> script;
  int limit;
  bool memoryRunsOut;      // at the first allocation of kLarge bytes or more: the run throws
  int status;              // when it does not
  int declarations;        // in the list at the end
};

void PrintTo(const EndCase& row, std::ostream* out) { *out << row.name; }

constexpr size_t kLarge = 512;
const Step kSmall{1, 0, 4};
const Step kLargeMatch{1, 0, 600};

class ExtractionEnd : public ExtractionLoop, public ::testing::WithParamInterface<EndCase> {};

TEST_P(ExtractionEnd, TellsTheSinkOnceAtTheEnd) {
  const EndCase& row = GetParam();
  g_script = row.script;
  const std::string text = "a(b)a(b)a(b)a(b)a(b)" + std::string(700, 'x');

  std::string expected;
  for (int i = 0; i < row.declarations; ++i) expected += "extern a(b);\r\n";
  if (row.memoryRunsOut) {
    buffer_.reserve(text.size() + 4);  // so that only the list's growth is large
    FailLargeAllocation(kLarge, 1);
    bool threw = false;
    try {
      Run(text, row.limit);
    } catch (const std::bad_alloc&) {
      threw = true;
    }
    StopFailingAllocations();
    EXPECT_TRUE(threw);
  } else {
    ExtractionResult result = Run(text, row.limit);
    EXPECT_EQ(result.status, row.status);
  }

  // Once, with the last complete declaration, and after the record is freed.
  EXPECT_EQ(sink_.listsAtEnd, std::vector<PrototypeList>{expected});
  EXPECT_EQ(sink_.freedAtEnd, 1u);
  EXPECT_EQ(g_freed, std::vector<BREGEXP*>{&g_record});
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ExtractionEnd,
    ::testing::Values(
        EndCase{"NothingFound", {{0}}, kMaxPrototypes, false, 0, 0},
        EndCase{"EndOfTheText", {kSmall, kSmall, kSmall}, kMaxPrototypes, false, 3, 3},
        EndCase{"Limit", {kSmall, kSmall, kSmall, kSmall}, 3, false, kLimitReached, 3},
        EndCase{"MatcherErrorAfterTwo", {kSmall, kSmall, {-1, 0, 0, "out of memory"}},
                kMaxPrototypes, false, kMatcherError, 2},
        EndCase{"MatcherErrorAtOnce", {{-1, 0, 0, "out of memory"}}, kMaxPrototypes, false,
                kMatcherError, 0},
        EndCase{"RefusedMatchAfterOne", {kSmall, {1, 0, 1000}}, kMaxPrototypes, false,
                kMatcherError, 1},
        // "extern " of the large declaration fits, its match does not: it is taken off again.
        EndCase{"MemoryRunsOutHalfwayThroughADeclaration", {kSmall, kSmall, kLargeMatch},
                kMaxPrototypes, true, 0, 2},
        EndCase{"MemoryRunsOutOnTheFirstDeclaration", {kLargeMatch}, kMaxPrototypes, true, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// A record kept by the caller: the first run's matcher makes it, every later run hands it over
// as it stands (so the pattern is compiled once), and no run frees it, however it ends.
TEST_F(ExtractionLoop, AKeptRecordIsMadeOnceAndNeverFreedByARun) {
  BREGEXP* kept = nullptr;
  g_script = {{1, 0, 4}, {0}, {1, 0, 4}, {-1, 0, 0, "out of memory"}, {1, 0, 4}, {1, 0, 4}};
  EXPECT_EQ(Run("a(b)", kMaxPrototypes, &kept).status, 1);
  EXPECT_EQ(kept, &g_record);
  EXPECT_EQ(Run("a(b)", kMaxPrototypes, &kept).status, kMatcherError);
  EXPECT_EQ(Run("a(b)a(b)", 1, &kept).status, kLimitReached);

  ASSERT_EQ(g_calls.size(), 5u);
  for (size_t i = 0; i < g_calls.size(); ++i) {
    EXPECT_EQ(g_calls[i].recordWasNull, i == 0) << "search " << i;
  }
  EXPECT_TRUE(g_freed.empty());
  EXPECT_EQ(kept, &g_record);
}

// Each match is reported as its place in the searched text, in order: what a caller that
// searches a view of its input maps back to the input's bytes.
TEST_F(ExtractionLoop, EachMatchIsReportedWhereItStandsInTheText) {
  g_script = {{1, 0, 4}, {1, 0, 5}};
  EXPECT_EQ(Run("f(x)gg(y)").status, 2);
  std::vector<std::pair<long, long>> places;
  for (std::string_view match : sink_.matches) {
    places.emplace_back(Offset(match.data()), Offset(match.data() + match.size()));
  }
  EXPECT_EQ(places, (std::vector<std::pair<long, long>>{{0, 4}, {4, 9}}));
}

TEST_F(ExtractionLoop, NoRecordLeftMeansNothingToFree) {
  g_script = {{0, 0, 0, nullptr, 0, false}};
  EXPECT_EQ(Run("abc").status, 0);
  EXPECT_TRUE(g_freed.empty());
}

}  // namespace
