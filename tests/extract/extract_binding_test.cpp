// ExtractPrototypes' binding of Bregexp.dll, against stand-in libraries that report through a
// shared block (stand_in_state.h) whether they are loaded and what they were called with. Each
// test puts the stand-in it needs beside this program as Bregexp.dll and removes it afterwards,
// so the tests of this program must not run side by side.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "cp932.h"
#include "function_pattern.h"
#include "message_box_watcher.h"
#include "output_window.h"
#include "prototype_extraction.h"
#include "stand_in_state.h"

// Both halves are replaced together, so malloc and free do pair up; GCC cannot see that.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

// While armed, allocations of this many bytes or more fail: the list growing past what the
// machine has, without having to exhaust the machine.
static size_t g_failAllocationsFrom = 0;  // set and cleared by the test that needs it

void* operator new(std::size_t size) {
  if (g_failAllocationsFrom && size >= g_failAllocationsFrom) throw std::bad_alloc();
  if (void* block = std::malloc(size ? size : 1)) return block;
  throw std::bad_alloc();
}
void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }

namespace {

const std::string kCaption = Cp932("警告");
const std::string kLoadFailed = Cp932("Bregexp.dllロードに失敗しました");
const std::string kFunctionsFailed = Cp932("関数ロードに失敗しました");
const std::string kSearchFailed = Cp932("検索に失敗しました");
const std::string kWithoutRecord = Cp932("ライブラリが返した一致に位置の記録がありません");
const std::string kOutsideRegion = Cp932("ライブラリが検索範囲の外にある一致を返しました");
constexpr char kBefore[] = "typed before the run";

std::string ProgramFolder() {
  char path[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string folder = path;
  return folder.substr(0, folder.find_last_of("\\/"));
}

// What a box looked like, whether the library was still loaded while it was shown, and what the
// edit box held then.
struct SeenBox {
  ObservedBox box;
  bool moduleLoaded;
  LONG standInLoaded;
  std::string output;
};

class Binding : public ::testing::Test {
 protected:
  void SetUp() override {
    mapping_ = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                  sizeof(StandInState), STAND_IN_STATE_NAME);
    ASSERT_NE(mapping_, nullptr);
    state_ = static_cast<StandInState*>(MapViewOfFile(mapping_, FILE_MAP_ALL_ACCESS, 0, 0, 0));
    ASSERT_NE(state_, nullptr);
    std::memset(state_, 0, sizeof *state_);
    beside_ = ProgramFolder() + "\\Bregexp.dll";
    DeleteFileA(beside_.c_str());
    watcher_.whileShown = [this](const ObservedBox& box) {
      seen_.push_back(
          {box, GetModuleHandleA("Bregexp.dll") != nullptr, state_->loaded, window_.text()});
    };
    window_.Preset(kBefore);
  }

  void TearDown() override {
    DeleteFileA(beside_.c_str());
    if (state_) UnmapViewOfFile(state_);
    if (mapping_) CloseHandle(mapping_);
  }

  void Install(const char* variant) {
    std::string from = AnsiPath(QUELVANE_STAND_IN_DIR "/") + variant + ".dll";
    ASSERT_TRUE(CopyFileA(from.c_str(), beside_.c_str(), FALSE)) << from;
  }

  void Script(std::vector<StandInStep> steps, bool repeatLast = false) {
    state_->stepCount = static_cast<int>(steps.size());
    state_->repeatLastStep = repeatLast;
    for (size_t i = 0; i < steps.size(); ++i) state_->steps[i] = steps[i];
  }

  // Runs the tool's extraction over a fresh WorkText holding source.
  int Run(const std::string& source) {
    text_.assign(source.begin(), source.end());
    text_.resize(source.size() + 4, '\0');
    return ExtractPrototypes(text_.data(), FunctionPattern, window_.dialog());
  }

  std::string WorkTextNow() const { return text_.data(); }

  static void ExpectWarning(const SeenBox& seen, const std::string& text) {
    EXPECT_EQ(seen.box.caption, kCaption);
    EXPECT_EQ(seen.box.text, text);
    EXPECT_EQ(seen.box.owner, nullptr);
    EXPECT_EQ(seen.box.buttonCount, 1);
    EXPECT_TRUE(seen.box.hasOkButton);
    EXPECT_FALSE(seen.moduleLoaded) << "the library must be unloaded before the box";
    EXPECT_EQ(seen.standInLoaded, 0);
  }

  HANDLE mapping_ = nullptr;
  StandInState* state_ = nullptr;
  std::string beside_;
  OutputWindow window_;
  MessageBoxWatcher watcher_;
  std::vector<SeenBox> seen_;
  std::vector<char> text_;
};

TEST_F(Binding, NoLibraryShowsTheLoadBoxAndTouchesNothing) {
  EXPECT_EQ(Run("int f(int x)\r\n"), 0);
  ASSERT_EQ(seen_.size(), 1u);
  ExpectWarning(seen_[0], kLoadFailed);
  EXPECT_EQ(WorkTextNow(), "int f(int x)\r\n") << "no space appended";
  EXPECT_TRUE(window_.writes().empty());
  EXPECT_EQ(window_.text(), kBefore);

  // The next run looks for the library again.
  Install("stand_in_full");
  EXPECT_EQ(Run("int f(int x)\r\n"), 0);
  EXPECT_EQ(state_->attached, 1);
  EXPECT_EQ(seen_.size(), 1u);
}

struct MissingCase {
  const char* name;
  const char* variant;
};
void PrintTo(const MissingCase& row, std::ostream* out) { *out << row.name; }

class MissingEntryPoint : public Binding, public ::testing::WithParamInterface<MissingCase> {};

TEST_P(MissingEntryPoint, UnloadsThenShowsOneFunctionBox) {
  Install(GetParam().variant);
  EXPECT_EQ(Run("int f(int x)\r\n"), 0);
  ASSERT_EQ(seen_.size(), 1u);
  ExpectWarning(seen_[0], kFunctionsFailed);
  EXPECT_EQ(state_->attached, 1);
  EXPECT_EQ(state_->detached, 1);
  EXPECT_EQ(state_->matchCalls, 0);
  EXPECT_EQ(state_->regfreeCalls, 0);
  EXPECT_EQ(WorkTextNow(), "int f(int x)\r\n") << "no space appended";
  EXPECT_TRUE(window_.writes().empty());
  EXPECT_EQ(window_.text(), kBefore);
}

INSTANTIATE_TEST_SUITE_P(Rows, MissingEntryPoint,
                         ::testing::Values(MissingCase{"NoBMatch", "stand_in_no_bmatch"},
                                           MissingCase{"NoBRegfree", "stand_in_no_bregfree"},
                                           MissingCase{"Neither", "stand_in_neither"}),
                         [](const auto& info) { return std::string(info.param.name); });

// One run against the scripted stand-in, for each way a run ends. Every declaration of these rows
// is "extern a(b);\r\n", and the text is "a(b)" repeated.
struct RunCase {
  const char* name;
  int repeats;                     // of "a(b)" in the text
  std::vector<StandInStep> steps;  // offsets are relative to each search region
  bool repeatLast;
  int result;
  int declarations;   // in the edit box's one write; 0: no write
  int searches;
  const std::string* boxDetail;  // null: no box; else the line after the search-failed text
};
void PrintTo(const RunCase& row, std::ostream* out) { *out << row.name; }

class ScriptedRun : public Binding, public ::testing::WithParamInterface<RunCase> {};

TEST_P(ScriptedRun, ReleasesTheMatcherOnEveryEnd) {
  const RunCase& row = GetParam();
  Install("stand_in_full");
  Script(row.steps, row.repeatLast);
  std::string source;
  for (int i = 0; i < row.repeats; ++i) source += "a(b)";

  EXPECT_EQ(Run(source), row.result);

  EXPECT_EQ(WorkTextNow(), source + " ");
  std::string list;
  for (int i = 0; i < row.declarations; ++i) list += "extern a(b);\r\n";
  // One write of the whole list, whichever way the run ended; none without a declaration.
  EXPECT_EQ(window_.writes(), row.declarations ? std::vector<std::string>{list}
                                               : std::vector<std::string>{});
  const std::string shown = row.declarations ? list : std::string(kBefore);
  EXPECT_EQ(window_.text(), shown);

  EXPECT_EQ(state_->matchCalls, row.searches);
  const char* text = text_.data();
  for (int i = 0; i < row.searches; ++i) {
    EXPECT_EQ(state_->calls[i].target, text + 4 * i) << "search " << i;
    EXPECT_EQ(state_->calls[i].targetEnd, text + source.size() + 1) << "search " << i;
    EXPECT_EQ(state_->calls[i].recordWasNull, i == 0) << "search " << i;
  }
  EXPECT_STREQ(state_->firstPattern, FunctionPattern);
  EXPECT_EQ(state_->recordsMade, 1);
  EXPECT_EQ(state_->regfreeCalls, 1);
  EXPECT_EQ(state_->regfreeForeign, 0);
  EXPECT_EQ(state_->attached, 1);
  EXPECT_EQ(state_->detached, 1);

  if (!row.boxDetail) {
    EXPECT_TRUE(seen_.empty());
  } else {
    ASSERT_EQ(seen_.size(), 1u);
    ExpectWarning(seen_[0], kSearchFailed + "\n" + *row.boxDetail);
    EXPECT_EQ(seen_[0].output, shown) << "the list goes into the edit box before the box";
  }
}

const StandInStep kOneHeader{1, 0, 4, ""};
const std::string kOutOfMemory = "out of memory";

INSTANTIATE_TEST_SUITE_P(
    Rows, ScriptedRun,
    ::testing::Values(
        RunCase{"NoMatch", 3, {}, false, 0, 0, 1, nullptr},
        RunCase{"ThreeMatches", 3, {kOneHeader, kOneHeader, kOneHeader}, false, 3, 3, 4, nullptr},
        RunCase{"StoppedByTheLimit", 250, {kOneHeader}, true, kLimitReached, 200, 200, nullptr},
        RunCase{"MatcherError", 3, {kOneHeader, {-1, 0, 0, "out of memory"}}, false,
                kMatcherError, 1, 2, &kOutOfMemory},
        RunCase{"MatcherErrorAtOnce", 3, {{-1, 0, 0, "out of memory"}}, false, kMatcherError, 0,
                1, &kOutOfMemory},
        // Our own reason, in the tool's language; the matcher's buffer is not shown for it.
        RunCase{"MatchBeforeTheRegion", 3, {kOneHeader, {1, -2, 3, "stale"}}, false,
                kMatcherError, 1, 2, &kOutsideRegion},
        RunCase{"MatchPastTheText", 3, {kOneHeader, {1, 0, 40, ""}}, false, kMatcherError, 1, 2,
                &kOutsideRegion}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Binding, AMatchWithoutARecordIsToldInTheToolsLanguage) {
  Install("stand_in_full");
  Script({{1, 0, 4, "stale"}});
  state_->withoutRecord = 1;
  EXPECT_EQ(Run("a(b)"), kMatcherError);
  ASSERT_EQ(seen_.size(), 1u);
  ExpectWarning(seen_[0], kSearchFailed + "\n" + kWithoutRecord);
  EXPECT_EQ(state_->recordsMade, 0);
  EXPECT_EQ(state_->regfreeCalls, 0);
  EXPECT_TRUE(window_.writes().empty());
}

TEST_F(Binding, EveryRunLoadsAnewAndStartsWithANullRecord) {
  Install("stand_in_full");
  Script({kOneHeader, {0, 0, 0, ""}, kOneHeader, {0, 0, 0, ""}});
  EXPECT_EQ(Run("a(b)"), 1);
  EXPECT_EQ(Run("a(b)"), 1);
  EXPECT_EQ(state_->attached, 2);
  EXPECT_EQ(state_->detached, 2);
  ASSERT_EQ(state_->matchCalls, 4);
  EXPECT_TRUE(state_->calls[0].recordWasNull);
  EXPECT_FALSE(state_->calls[1].recordWasNull);
  EXPECT_TRUE(state_->calls[2].recordWasNull);
  EXPECT_EQ(state_->recordsMade, 2);
  EXPECT_EQ(state_->regfreeCalls, 2);
  EXPECT_EQ(state_->regfreeForeign, 0);
}

TEST_F(Binding, ALibraryInTheCurrentDirectoryOnlyIsNotLoaded) {
  std::string folder = AnsiPath(QUELVANE_STAND_IN_DIR) + "/current-directory";
  CreateDirectoryA(folder.c_str(), nullptr);
  std::string planted = folder + "/Bregexp.dll";
  ASSERT_TRUE(CopyFileA(AnsiPath(QUELVANE_STAND_IN_DIR "/stand_in_full.dll").c_str(),
                        planted.c_str(), FALSE));
  char previous[MAX_PATH] = {};
  GetCurrentDirectoryA(MAX_PATH, previous);
  ASSERT_TRUE(SetCurrentDirectoryA(folder.c_str()));

  // The usual search would have found it there.
  HMODULE usual = LoadLibraryA("Bregexp.dll");
  EXPECT_NE(usual, nullptr);
  if (usual) FreeLibrary(usual);
  std::memset(state_, 0, sizeof *state_);

  int result = Run("int f(int x)\r\n");
  SetCurrentDirectoryA(previous);
  DeleteFileA(planted.c_str());

  EXPECT_EQ(result, 0);
  EXPECT_EQ(state_->attached, 0);
  ASSERT_EQ(seen_.size(), 1u);
  ExpectWarning(seen_[0], kLoadFailed);
}

TEST_F(Binding, ALibraryBesideTheProgramIsLoadedWhateverTheCurrentDirectory) {
  Install("stand_in_full");
  char previous[MAX_PATH] = {};
  GetCurrentDirectoryA(MAX_PATH, previous);
  ASSERT_TRUE(SetCurrentDirectoryA(AnsiPath(QUELVANE_STAND_IN_DIR).c_str()));
  int result = Run("int f(int x)\r\n");
  SetCurrentDirectoryA(previous);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(state_->attached, 1);
  EXPECT_EQ(state_->matchCalls, 1);
  EXPECT_TRUE(seen_.empty());
}

// Memory runs out on the first declaration, or on the second: the edit box gets the complete
// declarations made before (or nothing), and the run unwinds with nothing left loaded.
TEST_F(Binding, MemoryRunningOutShowsTheListSoFarAndLeavesNothingLoaded) {
  Install("stand_in_full");
  const int size = 1 << 20;
  for (int before : {0, 1}) {
    std::memset(state_, 0, sizeof *state_);
    std::vector<StandInStep> steps(before, kOneHeader);
    steps.push_back({1, 0, size, ""});
    Script(steps);
    std::string source;
    for (int i = 0; i < before; ++i) source += "a(b)";
    source += std::string(size, 'a');
    text_.assign(source.begin(), source.end());
    text_.resize(source.size() + 4, '\0');
    OutputWindow window;

    g_failAllocationsFrom = size / 2;
    bool threw = false;
    try {
      ExtractPrototypes(text_.data(), FunctionPattern, window.dialog());
    } catch (const std::bad_alloc&) {
      threw = true;
    }
    g_failAllocationsFrom = 0;

    EXPECT_TRUE(threw) << before;
    EXPECT_EQ(state_->regfreeCalls, 1) << before;
    EXPECT_EQ(state_->detached, 1) << before;
    EXPECT_EQ(GetModuleHandleA("Bregexp.dll"), nullptr) << before;
    EXPECT_EQ(window.writes(), before ? std::vector<std::string>{"extern a(b);\r\n"}
                                      : std::vector<std::string>{})
        << before;
  }
}

}  // namespace
