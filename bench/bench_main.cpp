// quelvane_bench: the tool's search loop with our BMatch against PCRE2 (with and without its
// JIT), RE2 and std::regex, on real C source, on adversarial text and on CP932 text, and the
// command-line companion against the same loop in PCRE2-JIT and against grep over a whole tree. It prints times (medians), ratios
// and the number of declarations each engine found; it judges nothing.
//
//   quelvane_bench [--megabytes N] [--wine RUNNER LOOP LIBRARY] [real] [adversarial] [cp932] [joins] [compile] [tree] [wine]
//
// All sections by default. The joins section times the same loop with patterns whose paths join
// (alternations inside counted loops) on short items, and one long search through such joins,
// against PCRE2's interpreter. The compile section times one compile of the tool's pattern, as a
// caller pays it who compiles a pattern for every search, against PCRE2's compile of it. The
// tree section times the whole companion over glibc's tree of .c files (unpacked into the build
// folder once) against grep over the same files. The wine section times the same loop with the
// built Bregexp.dll as the tool meets it, in the Windows program LOOP
// (bench/wine/dll_search_loop.cpp) started by RUNNER (a build tree's wine-run), on the texts of
// the other sections written to files, and the same compile as the compile section's.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bregexp.h"
#include "compile_once.h"
#include "engines.h"
#include "match_hash.h"
#include "measure.h"
#include "texts.h"

extern char** environ;

namespace bench {
namespace {

using EngineFactory = std::unique_ptr<Engine> (*)();

std::unique_ptr<Engine> Ours() { return MakeBMatch(ToolPattern()); }
std::unique_ptr<Engine> PcreJit() { return MakePcre2(ToolExpression(), true); }
std::unique_ptr<Engine> PcreInterpreted() { return MakePcre2(ToolExpression(), false); }
std::unique_ptr<Engine> Re2() { return MakeRe2(ToolExpression()); }
std::unique_ptr<Engine> StdRegex() { return MakeStdRegex(ToolExpression()); }

const EngineFactory kEngines[] = {Ours, PcreJit, PcreInterpreted, Re2, StdRegex};

constexpr size_t kBigStack = size_t{1} << 30;  // for std::regex's recursion

// The loop over text with one engine, timed; on its own thread with a big stack.
struct LoopRun {
  EngineFactory factory;
  const std::string* text;
  int maxRuns;
  double budget;
  Timing timing;
  LoopResult result;
  std::string name;
};

void RunLoopRun(void* p) {
  LoopRun* run = static_cast<LoopRun*>(p);
  std::unique_ptr<Engine> engine = run->factory();
  run->name = engine->Name();
  run->timing = Measure([&] { run->result = RunSearchLoop(*engine, *run->text); }, run->maxRuns, run->budget);
}

LoopRun TimeLoop(EngineFactory factory, const std::string& text, int maxRuns = 7, double budget = 4.0) {
  LoopRun run{factory, &text, maxRuns, budget, {}, {}, {}};
  RunWithStack(kBigStack, RunLoopRun, &run);
  return run;
}

// Two loops in turn, each once a pair, pairs times: the median and quartiles of the per-pair
// ratios (a's time over b's). A machine whose speed changes from one second to the next (other
// work on its cores) moves two medians taken apart far more than the ratio of runs taken side by
// side.
std::string InTurn(Engine& a, const std::string& textA, Engine& b, const std::string& textB, int pairs = 21) {
  auto time = [](Engine& engine, const std::string& text) {
    auto start = std::chrono::steady_clock::now();
    RunSearchLoop(engine, text);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  std::vector<double> ratios;
  for (int i = 0; i < pairs; ++i) {
    double ta, tb;
    if (i & 1) {  // each loop first in turn
      tb = time(b, textB);
      ta = time(a, textA);
    } else {
      ta = time(a, textA);
      tb = time(b, textB);
    }
    ratios.push_back(ta / tb);
  }
  std::sort(ratios.begin(), ratios.end());
  return Ratio(ratios[ratios.size() / 2]) + " (quartiles " + Ratio(ratios[ratios.size() / 4]) + " to " +
         Ratio(ratios[3 * ratios.size() / 4]) + ", " + std::to_string(pairs) + " pairs)";
}

// Ours and PCRE2-JIT in turn on the tool's pattern.
std::string PairedRatio(const std::string& text, int pairs = 21) {
  std::unique_ptr<Engine> ours = Ours(), jit = PcreJit();
  return InTurn(*ours, text, *jit, text, pairs);
}

Timing TimeMemchr(const std::string& text) {
  volatile size_t sink = 0;
  return Measure([&] { sink = sink + CountLineFeeds(text); }, 15, 1.0);
}

// "same", or where the engine's matches first part from ours.
std::string Agreement(const std::vector<Span>& theirs, const std::vector<Span>& ours) {
  if (theirs == ours) return "same";
  size_t k = 0;
  while (k < theirs.size() && k < ours.size() && theirs[k] == ours[k]) ++k;
  return "differ from #" + std::to_string(k + 1);
}

std::string Pad(const std::string& s, size_t width) { return s.size() >= width ? s + " " : s + std::string(width - s.size(), ' '); }

// The declarations the tool makes from these matches, every one ending in ";\r\n".
std::string Declarations(const std::string& text, const std::vector<Span>& matches) {
  std::string out;
  for (const Span& m : matches) out += "extern " + text.substr(m.start, m.end - m.start) + ";\r\n";
  return out;
}

// Runs the program with its output to outputPath (in folder, when given); returns its exit
// status, -1 if it did not run.
int RunProcess(const std::vector<std::string>& args, const char* outputPath, const char* folder = nullptr) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, outputPath, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (folder) posix_spawn_file_actions_addchdir_np(&actions, folder);
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid;
  int status = -1;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
    waitpid(pid, &status, 0);
    status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  posix_spawn_file_actions_destroy(&actions);
  return status;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The command-line companion on the source (without the appended space: it appends its own).
void BenchCli(const std::string& label, const std::string& source, const std::vector<Span>& ourMatches,
              double pcreJitSeconds) {
  const char* cli = QUELVANE_CLI;
  if (!*cli || access(cli, X_OK) != 0) {
    std::printf("  quelvane-cli --all: skipped, the program is not built in this tree\n");
    return;
  }
  char dir[] = "/tmp/quelvane_bench_XXXXXX";
  if (!mkdtemp(dir)) return;
  std::string input = std::string(dir) + "/source.c", output = std::string(dir) + "/out.h";
  std::ofstream(input, std::ios::binary) << source;
  std::string withSpace = source + " ";
  int status = RunProcess({cli, "--all", input}, output.c_str());
  bool identical = ReadFile(output) == Declarations(withSpace, ourMatches);
  Timing t = Measure([&] { RunProcess({cli, "--all", input}, "/dev/null"); }, 7, 5.0);
  std::printf("  %s %s  (%d runs, exit %d)  x PCRE2-JIT loop: %s   output identical to the tool's: %s\n",
              Pad("quelvane-cli --all, " + label + ":", 30).c_str(), Pad(Seconds(t.seconds), 10).c_str(), t.runs,
              status, Ratio(t.seconds / pcreJitSeconds).c_str(), identical ? "yes" : "NO");
  std::remove(input.c_str());
  std::remove(output.c_str());
  rmdir(dir);
}

void BenchRealSource(size_t megabytes) {
  std::printf("== The tool's search loop on real C source (each search starts right after the previous match)\n");
  std::string problem;
  std::string lf = GlibcSource(megabytes << 20, &problem);
  if (lf.empty()) {
    std::printf("  skipped: %s\n\n", problem.c_str());
    return;
  }
  struct Variant {
    std::string label, source;
  } variants[] = {{"LF", lf}, {"CRLF", WithCrlf(lf)}};
  std::vector<std::pair<std::string, double>> cliRuns;
  for (const Variant& v : variants) {
    std::string text = v.source + " ";  // the tool appends one space before it searches
    Timing floor = TimeMemchr(text);
    std::printf("-- %s line ends: %s of glibc's .c files, %zu lines\n", v.label.c_str(), Megabytes(text.size()).c_str(),
                CountLineFeeds(text));
    std::printf("  %s %s %s %s %s %s %s\n", Pad("engine", 16).c_str(), Pad("median", 10).c_str(), Pad("runs", 5).c_str(),
                Pad("x memchr", 9).c_str(), Pad("x PCRE2-JIT", 12).c_str(), Pad("found", 7).c_str(), "matches vs ours");
    std::vector<LoopRun> runs;
    for (EngineFactory f : kEngines) runs.push_back(TimeLoop(f, text));
    double jit = runs[1].timing.seconds;
    std::printf("  %s %s %s %s %s\n", Pad("memchr per LF", 16).c_str(), Pad(Seconds(floor.seconds), 10).c_str(),
                Pad(std::to_string(floor.runs), 5).c_str(), Pad("1.00x", 9).c_str(),
                Ratio(floor.seconds / jit).c_str());
    for (const LoopRun& r : runs) {
      std::printf("  %s %s %s %s %s %s %s%s\n", Pad(r.name, 16).c_str(), Pad(Seconds(r.timing.seconds), 10).c_str(),
                  Pad(std::to_string(r.timing.runs), 5).c_str(), Pad(Ratio(r.timing.seconds / floor.seconds), 9).c_str(),
                  Pad(Ratio(r.timing.seconds / jit), 12).c_str(), Pad(std::to_string(r.result.matches.size()), 7).c_str(),
                  Agreement(r.result.matches, runs[0].result.matches).c_str(),
                  r.result.error.empty() ? "" : ("  stopped: " + r.result.error).c_str());
    }
    std::printf("  ours x PCRE2-JIT, run by run in turn: %s\n", PairedRatio(text).c_str());
    BenchCli(v.label, v.source, runs[0].result.matches, jit);
  }
  std::printf("  (std::regex's multi-line mode also takes a carriage return for a line end, so on CRLF text its\n"
              "   matches differ; where the text holds CP932-like byte pairs our matches may differ from the\n"
              "   byte-wise engines' too.)\n\n");
}

// The whole companion as a user runs it over a source tree, against grep over the same files:
// both are given every .c file of glibc's tree on one command line, from the tree's root, and
// write to a file (grep stops at the first match of each file when its output is /dev/null).
// They run in turn, round by round, and the ratio is the median of the rounds' ratios.
void BenchTree(const std::string& folder) {
  std::printf("== quelvane-cli --all over a whole tree against grep -c '(' over the same files\n");
  const char* cli = QUELVANE_CLI;
  if (!*cli || access(cli, X_OK) != 0) {
    std::printf("  skipped: quelvane-cli is not built in this tree\n\n");
    return;
  }
  std::string problem;
  std::vector<std::string> files = GlibcTree(folder, &problem);
  if (files.empty()) {
    std::printf("  skipped: %s\n\n", problem.c_str());
    return;
  }
  size_t bytes = 0;
  for (const std::string& f : files) bytes += ReadFile(folder + "/" + f).size();
  std::printf("  %s: %zu .c files, %s\n", folder.c_str(), files.size(), Megabytes(bytes).c_str());

  char dir[] = "/tmp/quelvane_bench_XXXXXX";
  if (!mkdtemp(dir)) return;
  const std::string output = std::string(dir) + "/out";
  std::vector<std::string> ours = {cli, "--all"}, grep = {"grep", "-c", "("};
  ours.insert(ours.end(), files.begin(), files.end());
  grep.insert(grep.end(), files.begin(), files.end());
  auto time = [&](const std::vector<std::string>& command, int* status) {
    auto start = std::chrono::steady_clock::now();
    *status = RunProcess(command, output.c_str(), folder.c_str());
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  int oursStatus = 0, grepStatus = 0;
  time(ours, &oursStatus);  // the page cache warm for both
  const size_t declarations = CountLineFeeds(ReadFile(output));
  time(grep, &grepStatus);
  constexpr int kRounds = 11;
  std::vector<double> oursTimes, grepTimes, ratios;
  for (int round = 0; round < kRounds; ++round) {
    double a, b;
    if (round & 1) {
      b = time(grep, &grepStatus);
      a = time(ours, &oursStatus);
    } else {
      a = time(ours, &oursStatus);
      b = time(grep, &grepStatus);
    }
    oursTimes.push_back(a);
    grepTimes.push_back(b);
    ratios.push_back(a / b);
  }
  std::sort(ratios.begin(), ratios.end());
  std::printf("  quelvane-cli --all  %s  (exit %d, %zu lines of declarations)\n", Pad(Seconds(Median(oursTimes)), 10).c_str(),
              oursStatus, declarations);
  std::printf("  grep -c '('         %s  (exit %d)\n", Pad(Seconds(Median(grepTimes)), 10).c_str(), grepStatus);
  std::printf("  quelvane-cli x grep, round by round: %s (range %s to %s, %d rounds)\n\n",
              Ratio(ratios[ratios.size() / 2]).c_str(), Ratio(ratios.front()).c_str(), Ratio(ratios.back()).c_str(),
              kRounds);
  std::remove(output.c_str());
  rmdir(dir);
}

// One engine on the adversarial text at growing sizes, for as long as the next size is
// expected to finish within a few seconds; returns the times by size.
std::map<size_t, double> Ladder(EngineFactory factory, const std::vector<size_t>& sizes, std::string* name,
                                std::string* outcome) {
  std::map<size_t, double> times;
  double exponent = 2;  // time ~ size^exponent: quadratic until the engine shows otherwise
  size_t previous = 0;
  for (size_t size : sizes) {
    if (previous) {
      double expected = times[previous] * std::pow(static_cast<double>(size) / previous, exponent);
      if (expected > 3.0) {
        *outcome = "stopped before " + Megabytes(size) + " (expected about " + Seconds(expected) + ")";
        break;
      }
    }
    std::string text = AdversarialText(size) + " ";
    LoopRun run = TimeLoop(factory, text, 9, 2.0);
    *name = run.name;
    if (!run.result.matches.empty()) *outcome = "found a match in adversarial text!";
    if (!run.result.error.empty()) *outcome = "stopped: " + run.result.error;
    times[size] = run.timing.seconds;
    if (previous && times[previous] > 1e-4) {
      exponent = std::max(1.0, std::log(times[size] / times[previous]) / std::log(static_cast<double>(size) / previous));
    }
    previous = size;
  }
  return times;
}

void BenchAdversarial() {
  std::printf("== Adversarial text: lines \"ab cd(\", at the very end one \"{)\" (no match anywhere)\n");
  const size_t KB = 1024, MB = 1024 * 1024;
  std::vector<size_t> sizes = {8 * KB, 16 * KB, 32 * KB, 64 * KB, 128 * KB, 256 * KB, 512 * KB, MB, 10 * MB};
  std::map<std::string, std::map<size_t, double>> all;
  std::vector<std::string> order;
  for (EngineFactory f : kEngines) {
    std::string name, outcome;
    std::map<size_t, double> times = Ladder(f, sizes, &name, &outcome);
    order.push_back(name);
    all[name] = times;
    std::printf("  %s", Pad(name, 16).c_str());
    size_t last = 0;
    for (const auto& [size, t] : times) {
      std::printf(" %s %s", Megabytes(size).c_str(), Seconds(t).c_str());
      if (last) std::printf(" (x%.1f)", t / times[last]);
      std::printf(";");
      last = size;
    }
    std::printf("%s%s\n", outcome.empty() ? "" : "  ", outcome.c_str());
  }
  std::string oneMb = AdversarialText(MB) + " ", tenMb = AdversarialText(10 * MB) + " ";
  Timing floor1 = TimeMemchr(oneMb), floor10 = TimeMemchr(tenMb);
  const auto& ours = all[order[0]];
  const auto& re2 = all[order[3]];
  std::printf("  memchr per LF: 1.0 MB %s; 10.0 MB %s\n", Seconds(floor1.seconds).c_str(), Seconds(floor10.seconds).c_str());
  if (ours.count(MB) && re2.count(MB)) {
    std::printf("  ours at 1 MB: %s = %s RE2's %s, %s a memchr pass\n", Seconds(ours.at(MB)).c_str(),
                Ratio(ours.at(MB) / re2.at(MB)).c_str(), Seconds(re2.at(MB)).c_str(),
                Ratio(ours.at(MB) / floor1.seconds).c_str());
  }
  if (ours.count(MB) && ours.count(10 * MB)) {
    std::printf("  ours from 1 MB to 10 MB: x%.1f (linear would be x10)\n", ours.at(10 * MB) / ours.at(MB));
  }
  std::printf("  (in brackets: the growth from the size before. A backtracker tries every line start against\n"
              "   the rest of the text, so its time grows with the square of the size, x4 for each doubling;\n"
              "   it is stopped where the next size would take more than about 3 s.)\n\n");
}

void BenchCp932() {
  std::printf("== Windows-style C with CP932 comments in the parameter lists (CRLF)\n");
  int functions = 0;
  std::string text = Cp932WindowsSource(6 << 20, &functions) + " ";
  std::printf("  %s, %d function definitions generated\n", Megabytes(text.size()).c_str(), functions);
  std::vector<LoopRun> runs;
  // Up to seven runs within two seconds each: std::regex gets about six, the others seven.
  for (EngineFactory f : kEngines) runs.push_back(TimeLoop(f, text, 7, 2.0));
  for (const LoopRun& r : runs) {
    size_t whole = 0;  // matches that run from a header to its closing ")"
    for (const Span& m : r.result.matches) {
      if (text.compare(m.end, 4, "\r\n{\r") == 0) ++whole;
    }
    std::printf("  %s %s declarations, %s whole headers, %s%s\n", Pad(r.name, 16).c_str(),
                Pad(std::to_string(r.result.matches.size()), 6).c_str(), Pad(std::to_string(whole), 6).c_str(),
                Seconds(r.timing.seconds).c_str(), r.result.error.empty() ? "" : ("  stopped: " + r.result.error).c_str());
  }
  std::printf("  ours x PCRE2-JIT, run by run in turn: %s\n", PairedRatio(text).c_str());
  std::printf("  (a byte-wise engine takes the trail byte of \xef\xbc\x8b (81 7B), \xc2\xb1 (81 7D) or "
              "\xe3\x83\x9c (83 7B) for a brace and loses that header)\n\n");
}

// Patterns whose paths join, where a search marks the states it reaches: in the tool's loop over
// many short items, each search from the previous match's end, and in one search that reaches a
// join at every position. Ours against PCRE2's interpreter (its JIT is another kind of engine),
// and ours on the joins against ours on the same items with a pattern of one alternation, in turn.
void BenchJoins() {
  std::printf("== Joins: the tool's loop over 100,000 items \"abe \" (a search per item), and one search over 64 KiB\n");
  std::string items;
  for (int i = 0; i < 100000; ++i) items += "abe ";
  items += " ";
  const std::string fourJoins = "(?:x|y){0,1000}(?:x|y){0,1000}(?:x|y){0,1000}(?:x|y){0,1000}";
  const std::string plain = "(?:ab|cd)e";
  struct Row {
    std::string label, expression;
    const std::string* text;
    std::string subject;  // when the row has its own
  } rows[] = {
      {plain, plain, &items, ""},
      {"(?:ab|cd){0,1000}e", "(?:ab|cd){0,1000}e", &items, ""},
      {"(?:x|y){0,1000} four times, e", fourJoins + "e", &items, ""},
      {"the same, [eq]e: 64 KiB of q, e", fourJoins + "[eq]e", nullptr, std::string(64 * 1024, 'q') + "e"},
  };
  std::printf("  %s %s %s %s %s x ours on %s, in turn\n", Pad("pattern", 40).c_str(), Pad("ours", 10).c_str(),
              Pad("PCRE2 (no JIT)", 15).c_str(), Pad("found", 7).c_str(), Pad("ours x PCRE2, in turn", 43).c_str(),
              plain.c_str());
  std::unique_ptr<Engine> plainOurs = MakeBMatch(("/" + plain + "/").c_str());
  for (Row& row : rows) {
    const std::string& text = row.text ? *row.text : row.subject;
    std::unique_ptr<Engine> ours = MakeBMatch(("/" + row.expression + "/").c_str());
    std::unique_ptr<Engine> pcre;
    try {
      pcre = MakePcre2(row.expression, false);
    } catch (const std::exception&) {
      // PCRE2 compiles a counted group as that many copies of it, past its limit here.
    }
    LoopResult ourMatches = RunSearchLoop(*ours, text);
    Timing o = Measure([&] { RunSearchLoop(*ours, text); }, 15, 1.0);
    std::string pcreTime = "rejects it", found = std::to_string(ourMatches.matches.size()), againstPcre = "-";
    if (pcre) {
      LoopResult theirs = RunSearchLoop(*pcre, text);
      pcreTime = Seconds(Measure([&] { RunSearchLoop(*pcre, text); }, 15, 1.0).seconds);
      if (theirs.matches != ourMatches.matches) found += " (PCRE2: " + Agreement(theirs.matches, ourMatches.matches) + ")";
      againstPcre = InTurn(*ours, text, *pcre, text);
    }
    std::string againstPlain = row.text && row.expression != plain ? InTurn(*ours, text, *plainOurs, text) : "-";
    std::printf("  %s %s %s %s %s %s%s\n", Pad(row.label, 40).c_str(), Pad(Seconds(o.seconds), 10).c_str(),
                Pad(pcreTime, 15).c_str(), Pad(found, 7).c_str(), Pad(againstPcre, 43).c_str(), againstPlain.c_str(),
                ourMatches.error.empty() ? "" : ("  stopped: " + ourMatches.error).c_str());
  }
  std::printf("  (ours, PCRE2: medians of up to 15 runs; in turn: the median and quartiles of the ratios of\n"
              "   21 pairs of runs, each first in turn. PCRE2 compiles a counted group as that many copies of\n"
              "   it, past its size limit for four of them. The last row is one search, that tries each q.)\n\n");
}

// Seconds per call of compile, over a batch of calls.
template <class Compile>
double PerCall(int calls, Compile compile) {
  bool ok = true;
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < calls; ++i) ok &= compile();
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / calls;
  return ok ? seconds : -1;
}

// Our compile against PCRE2's of the same expression: batches of each in turn, round by round,
// and the median and range of the rounds' ratios, as for the search loops.
void BenchCompile() {
  std::printf("== Compiling the tool's pattern: BMatch with a new record on a short subject, then BRegfree,\n"
              "   against pcre2_compile without JIT, then pcre2_code_free\n");
  auto ours = [] { return CompileOnce(BMatch, BRegfree, ToolPattern()); };
  const std::string expression = ToolExpression();
  auto pcre = [&] { return CompilePcre2Once(expression); };
  // A batch of about 5 ms of PCRE2's compiles, the same number of each.
  double once = PerCall(200, pcre);
  if (once <= 0 || PerCall(1, ours) < 0) {
    std::printf("  skipped: a compile failed\n\n");
    return;
  }
  int calls = std::max(100, int(5e-3 / once));
  constexpr int kRounds = 21;
  std::vector<double> oursTimes, pcreTimes, ratios;
  for (int round = 0; round < kRounds; ++round) {
    double a, b;
    if (round & 1) {
      b = PerCall(calls, pcre);
      a = PerCall(calls, ours);
    } else {
      a = PerCall(calls, ours);
      b = PerCall(calls, pcre);
    }
    oursTimes.push_back(a);
    pcreTimes.push_back(b);
    ratios.push_back(a / b);
  }
  std::sort(ratios.begin(), ratios.end());
  std::printf("  BMatch (ours)    %s per compile\n", Seconds(Median(oursTimes)).c_str());
  std::printf("  PCRE2 (no JIT)   %s per compile\n", Seconds(Median(pcreTimes)).c_str());
  std::printf("  ours x PCRE2, round by round: %s (range %s to %s, %d rounds of %d compiles each)\n\n",
              Ratio(ratios[ratios.size() / 2]).c_str(), Ratio(ratios.front()).c_str(), Ratio(ratios.back()).c_str(),
              kRounds, calls);
}

// What the wine section needs: the program that runs a Windows program under Wine, the loop
// program and the library it loads.
struct WineSetup {
  std::string runner, loop, library;
};

// The matches' hash, as dll_search_loop prints it.
std::string MatchHash(const std::vector<Span>& matches) {
  uint64_t hash = kMatchHashStart;
  for (const Span& m : matches) {
    MixMatchOffset(hash, m.start);
    MixMatchOffset(hash, m.end);
  }
  char buffer[24];
  std::snprintf(buffer, sizeof buffer, "%016llx", static_cast<unsigned long long>(hash));
  return buffer;
}

// dll_search_loop's line for one text, by its TAB-separated fields.
struct WineRow {
  double seconds = 0, memchrSeconds = 0;
  int runs = 0;
  size_t matches = 0;
  std::string hash, error;
};

bool ParseWineRow(std::string line, WineRow* row) {
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();  // a Windows program's text output
  std::vector<std::string> fields;
  std::istringstream cells(line);
  std::string cell;
  while (std::getline(cells, cell, '\t')) fields.push_back(cell);
  if (fields.size() < 6) return false;
  row->seconds = std::strtod(fields[1].c_str(), nullptr);
  row->runs = std::atoi(fields[2].c_str());
  row->matches = std::strtoul(fields[3].c_str(), nullptr, 10);
  row->hash = fields[4];
  row->memchrSeconds = std::strtod(fields[5].c_str(), nullptr);
  if (fields.size() > 6) row->error = fields[6];
  return true;
}

// The compile of the compile section with the built library under Wine, beside ours natively,
// in rounds in turn; output is a file for dll_search_loop's line.
void BenchWineCompile(const WineSetup& wine, const std::string& output) {
  constexpr int kRounds = 5, kCalls = 1000;
  std::vector<double> dll, native, ratios;
  for (int round = 0; round < kRounds; ++round) {
    int status = RunProcess({wine.runner, wine.loop, "--library", "Z:" + wine.library, "--compiles"}, output.c_str());
    std::istringstream line(ReadFile(output));
    std::string label, ok;
    double seconds = 0;
    int batches = 0;
    if (!(line >> label >> seconds >> batches >> ok) || label != "compile" || ok != "ok") {
      std::printf("  %s not timed under Wine (dll_search_loop's status %d)\n", Pad("compile", 31).c_str(), status);
      return;
    }
    bool matched = true;
    Timing ours = Measure([&] {
      for (int i = 0; i < kCalls; ++i) matched &= CompileOnce(BMatch, BRegfree, ToolPattern());
    }, 15, 1.0);
    if (!matched) {
      std::printf("  %s the native compile failed\n", Pad("compile", 31).c_str());
      return;
    }
    dll.push_back(seconds);
    native.push_back(ours.seconds / kCalls);
    ratios.push_back(dll.back() / native.back());
  }
  std::sort(ratios.begin(), ratios.end());
  std::printf("  %s %s %s %s %s %s\n", Pad("compile (BMatch, BRegfree)", 31).c_str(), Pad(Seconds(Median(dll)), 10).c_str(),
              Pad(Seconds(Median(native)), 10).c_str(), Pad("-", 10).c_str(), Pad("-", 10).c_str(),
              (Pad(Ratio(ratios[ratios.size() / 2]), 7) + Ratio(ratios.front()) + "-" + Ratio(ratios.back())).c_str());
}

void BenchWine(size_t megabytes, const WineSetup& wine) {
  std::printf("== The tool's search loop with the built Bregexp.dll (32-bit) under Wine, beside our engine natively\n");
  if (wine.loop.empty()) {
    std::printf("  skipped: no --wine RUNNER LOOP LIBRARY (scripts/bench gives them)\n\n");
    return;
  }
  std::printf("  %s, loaded by %s\n", wine.library.c_str(), wine.loop.c_str());
  struct Text {
    std::string label, text;
    bool jit = true;  // PCRE2-JIT goes quadratic on the adversarial text
  };
  std::vector<Text> texts;
  std::string problem;
  std::string lf = GlibcSource(megabytes << 20, &problem);
  if (lf.empty()) {
    std::printf("  (no glibc rows: %s)\n", problem.c_str());
  } else {
    texts.push_back({"glibc's C, LF", lf + " "});
    texts.push_back({"glibc's C, CRLF", WithCrlf(lf) + " "});
  }
  int functions = 0;
  texts.push_back({"C with CP932 comments", Cp932WindowsSource(6 << 20, &functions) + " "});
  texts.push_back({"adversarial", AdversarialText(10 << 20) + " ", false});

  char dir[] = "/tmp/quelvane_bench_XXXXXX";
  if (!mkdtemp(dir)) {
    std::printf("  skipped: no temporary folder\n\n");
    return;
  }
  std::string file = std::string(dir) + "/text", output = std::string(dir) + "/times";
  std::printf("  %s %s %s %s %s %s %s %s %s %s %s\n", Pad("text", 31).c_str(), Pad("DLL, Wine", 10).c_str(),
              Pad("ours", 10).c_str(), Pad("PCRE2-JIT", 10).c_str(), Pad("memchr", 10).c_str(),
              Pad("x ours", 7).c_str(), Pad("(rounds)", 14).c_str(), Pad("x memchr", 9).c_str(),
              Pad("ours x JIT", 11).c_str(), Pad("memchr, Wine", 13).c_str(), "matches");
  for (const Text& t : texts) {
    std::string label = t.label + ", " + Megabytes(t.text.size());
    // Under Wine, then natively right after, in rounds: the ratio of each round's two medians,
    // taken side by side, moves far less with the machine's load than two medians taken apart.
    // Wine sees the host's root as drive Z:.
    std::ofstream(file, std::ios::binary) << t.text;
    constexpr int kRounds = 5;
    std::vector<double> dll, native, ratios;
    WineRow row;
    LoopRun ours;
    int status = 0;
    for (int round = 0; round < kRounds; ++round) {
      status = RunProcess({wine.runner, wine.loop, "--library", "Z:" + wine.library, "Z:" + file}, output.c_str());
      if (!ParseWineRow(ReadFile(output), &row)) break;
      ours = TimeLoop(Ours, t.text);
      dll.push_back(row.seconds);
      native.push_back(ours.timing.seconds);
      ratios.push_back(row.seconds / ours.timing.seconds);
    }
    if (ratios.size() < kRounds) {
      std::printf("  %s not timed under Wine (dll_search_loop's status %d)\n", Pad(label, 31).c_str(), status);
      continue;
    }
    std::sort(ratios.begin(), ratios.end());
    double jit = t.jit ? TimeLoop(PcreJit, t.text, 7, 2.0).timing.seconds : 0;
    Timing floor = TimeMemchr(t.text);
    std::string agreement = row.matches == ours.result.matches.size() && row.hash == MatchHash(ours.result.matches)
                                ? "same (" + std::to_string(row.matches) + ")"
                                : "DIFFER: " + std::to_string(row.matches) + " under Wine, " +
                                      std::to_string(ours.result.matches.size()) + " natively";
    double dllSeconds = Median(dll), oursSeconds = Median(native);
    std::printf("  %s %s %s %s %s %s %s %s %s %s %s%s\n", Pad(label, 31).c_str(), Pad(Seconds(dllSeconds), 10).c_str(),
                Pad(Seconds(oursSeconds), 10).c_str(), Pad(jit ? Seconds(jit) : "-", 10).c_str(),
                Pad(Seconds(floor.seconds), 10).c_str(), Pad(Ratio(ratios[ratios.size() / 2]), 7).c_str(),
                Pad(Ratio(ratios.front()) + "-" + Ratio(ratios.back()), 14).c_str(),
                Pad(Ratio(dllSeconds / floor.seconds), 9).c_str(),
                Pad(jit ? Ratio(oursSeconds / jit) : "-", 11).c_str(),
                Pad(Seconds(row.memchrSeconds), 13).c_str(), agreement.c_str(),
                row.error.empty() ? "" : ("  stopped: " + row.error).c_str());
  }
  BenchWineCompile(wine, output);
  std::printf("  (DLL, Wine: the loop in dll_search_loop.exe, medians of up to 7 runs, and ours: the native\n"
              "   engine's, each timed in 5 rounds in turn, the medians shown; x ours: the median of the rounds'\n"
              "   ratios, their range after it; x memchr: the DLL's time over a memchr pass over every line\n"
              "   feed natively; ours x JIT: the native engine against PCRE2-JIT; memchr, Wine: msvcrt's memchr\n"
              "   pass under Wine. The compile row: batches of 1,000 compiles as the compile section's, medians of\n"
              "   up to 15 batches, in 5 rounds in turn.)\n\n");
  std::remove(file.c_str());
  std::remove(output.c_str());
  rmdir(dir);
}

}  // namespace
}  // namespace bench

int main(int argc, char** argv) {
  size_t megabytes = 8;
  bench::WineSetup wine;
  std::vector<std::string> sections;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--megabytes" && i + 1 < argc) {
      megabytes = std::strtoul(argv[++i], nullptr, 10);
    } else if (a == "--wine" && i + 3 < argc) {
      wine = {argv[i + 1], argv[i + 2], argv[i + 3]};
      i += 3;
    } else if (a == "real" || a == "adversarial" || a == "cp932" || a == "joins" || a == "compile" || a == "tree" ||
               a == "wine") {
      sections.push_back(a);
    } else {
      std::fprintf(stderr, "usage: %s [--megabytes N] [--wine RUNNER LOOP LIBRARY] [real] [adversarial] [cp932] [joins] [compile] [tree] [wine]\n",
                   argv[0]);
      return 2;
    }
  }
  if (sections.empty()) sections = {"real", "adversarial", "cp932", "joins", "compile", "tree", "wine"};
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  std::printf("quelvane_bench: pattern %s (TABs shown as \\t)\n\n", [] {
    std::string shown;
    for (const char* p = bench::ToolPattern(); *p; ++p) shown += *p == '\t' ? std::string("\\t") : std::string(1, *p);
    return shown;
  }().c_str());
  for (const std::string& s : sections) {
    if (s == "real") bench::BenchRealSource(megabytes);
    if (s == "adversarial") bench::BenchAdversarial();
    if (s == "cp932") bench::BenchCp932();
    if (s == "joins") bench::BenchJoins();
    if (s == "compile") bench::BenchCompile();
    if (s == "tree") bench::BenchTree(QUELVANE_BENCH_TREE);
    if (s == "wine") bench::BenchWine(megabytes, wine);
  }
  return 0;
}
