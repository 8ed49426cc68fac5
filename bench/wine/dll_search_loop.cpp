// dll_search_loop: the tool's search loop with a built Bregexp.dll, timed where the tool runs
// (under Wine here, or on Windows). quelvane_bench writes its texts to files, runs this program
// on them and sets the times beside its native figures; run by hand it prints the same lines.
//
//   dll_search_loop [--library PATH] [--compiles] TEXT...
//
// The library is loaded with LoadLibraryA ("Bregexp.dll" by default: beside this program or
// in the system folder, as the tool finds it). Each text file holds the searched bytes as they
// stand, the tool's appended space included. The loop is the tool's without its limit of 200:
// one record for the whole run, each search a new subject right after the previous match. For
// each text one line of TAB-separated fields: the file, the median time of the loop in seconds,
// the number of runs, the number of matches, a hash of their offsets (match_hash.h), the median
// time of a pass of msvcrt's memchr over every line feed, and the library's message if a search
// failed. With --compiles, first one line for the compile of the tool's pattern as
// compile_once.h makes it: "compile", the median time of one in seconds, the number of batches
// timed, and "ok" or "failed".
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bregexp.h"
#include "compile_once.h"
#include "function_pattern.h"
#include "match_hash.h"
#include "measure.h"

namespace {

struct Loop {
  size_t matches = 0;
  uint64_t hash = bench::kMatchHashStart;
  std::string error;
};

Loop RunLoop(BMatchFunction match, BRegfreeFunction regfree, std::string& text) {
  char pattern[sizeof FunctionPattern];  // the tool hands BMatch a copy of its own
  std::memcpy(pattern, FunctionPattern, sizeof pattern);
  char message[BREGEXP_MESSAGE_SIZE] = {};
  BREGEXP* record = nullptr;
  char* begin = &text[0];  // NUL-terminated, as the tool's text
  char* end = begin + text.size();
  Loop loop;
  for (char* from = begin;;) {
    int found = match(pattern, from, end, &record, message);
    if (found < 0) loop.error = message;
    if (found <= 0) break;
    ++loop.matches;
    bench::MixMatchOffset(loop.hash, uint64_t(record->startp[0] - begin));
    bench::MixMatchOffset(loop.hash, uint64_t(record->endp[0] - begin));
    if (record->endp[0] <= from) {  // an empty match at the subject's start would loop for ever
      loop.error = "empty match";
      break;
    }
    from = record->endp[0];
  }
  regfree(record);
  return loop;
}

bool ReadFile(const char* path, std::string& text) {
  FILE* file = std::fopen(path, "rb");
  if (!file) return false;
  text.clear();
  char chunk[1 << 16];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0) text.append(chunk, n);
  std::fclose(file);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const char* library = "Bregexp.dll";
  bool compiles = false;
  std::vector<const char*> files;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--library") == 0 && i + 1 < argc) {
      library = argv[++i];
    } else if (std::strcmp(argv[i], "--compiles") == 0) {
      compiles = true;
    } else if (argv[i][0] == '-') {
      std::fprintf(stderr, "usage: dll_search_loop [--library PATH] [--compiles] TEXT...\n");
      return 2;
    } else {
      files.push_back(argv[i]);
    }
  }
  HMODULE module = LoadLibraryA(library);
  if (!module) {
    std::fprintf(stderr, "dll_search_loop: cannot load %s (error %lu)\n", library, GetLastError());
    return 1;
  }
  auto match = reinterpret_cast<BMatchFunction>(reinterpret_cast<void*>(GetProcAddress(module, "BMatch")));
  auto regfree = reinterpret_cast<BRegfreeFunction>(reinterpret_cast<void*>(GetProcAddress(module, "BRegfree")));
  if (!match || !regfree) {
    std::fprintf(stderr, "dll_search_loop: %s lacks BMatch or BRegfree\n", library);
    FreeLibrary(module);
    return 1;
  }
  int status = 0;
  if (compiles) {
    constexpr int kCalls = 1000;  // a batch, timed as one
    bool ok = true;
    bench::Timing timing = bench::Measure([&] {
      for (int i = 0; i < kCalls; ++i) ok &= bench::CompileOnce(match, regfree, FunctionPattern);
    }, 15, 1.0);
    std::printf("compile\t%.9f\t%d\t%s\n", timing.seconds / kCalls, timing.runs, ok ? "ok" : "failed");
    std::fflush(stdout);
  }
  for (const char* file : files) {
    std::string text;
    if (!ReadFile(file, text)) {
      std::fprintf(stderr, "dll_search_loop: cannot read %s\n", file);
      status = 1;
      continue;
    }
    Loop loop;
    bench::Timing timing = bench::Measure([&] { loop = RunLoop(match, regfree, text); });
    volatile size_t sink = 0;
    bench::Timing floor = bench::Measure([&] { sink = sink + bench::CountLineFeeds(text); }, 15, 1.0);
    std::printf("%s\t%.9f\t%d\t%u\t%016llx\t%.9f\t%s\n", file, timing.seconds, timing.runs, unsigned(loop.matches),
                static_cast<unsigned long long>(loop.hash), floor.seconds, loop.error.c_str());
    std::fflush(stdout);
  }
  FreeLibrary(module);
  return status;
}
