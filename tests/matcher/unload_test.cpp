// Bregexp.dll unloads clean. The tool loads the library at the start of every generate run and
// unloads it at its end, so anything that a load, a search or an unload leaves behind in the
// process adds up with every press. The test runs the tool's cycle (load by full path, look up
// both entry points, the search loop with the function pattern, BRegfree, FreeLibrary) 2,000
// times after a warm-up and bounds what the process has grown by since. A plain C library with
// the same entry points, built by the same toolchain, is held to the same bounds beside it: it
// shows what Wine's loader and the test's own loop cost, so the bounds ask nothing of ours that a
// library without a C++ runtime does not meet.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <string>

#include "bregexp.h"
#include "cp932.h"
#include "process_memory.h"
#include "search_loop.h"

namespace {

constexpr int kWarmUp = 20;  // the first loads fill Wine's and the heaps' caches
constexpr int kCycles = 2000;
constexpr int kCheckEvery = 100;

// The plain library grows by 0 bytes of heap, 0 KB of working set, no TLS slot and no handle over
// the cycles, in every run so far, and ours as it is built now by 0 bytes, 16 KB, none and none.
// Built as it used to be, a load of ours kept 18,944 bytes of libstdc++'s emergency pool, 352
// bytes of winpthreads and one TLS slot: 38 MB, 700 KB and 2,000 slots over the cycles (the
// process aborted when Wine's 1,088 slots ran out, hence the check points); and later one
// semaphore, the lock of libgcc's unwinder, made when the library registered its frame tables at
// load: 2,000 handles. 64 KB of heap is a 32-byte average a cycle, a tenth of the smallest of
// those, with room for a one-off allocation of Wine's; the working set counts the pages touched,
// and the old library's grew by 4 to 16 KB a cycle. Neither library keeps a handle, so the place
// of the next handle does not move: one handle kept every twenty loads moves it by 5 by the first
// check point.
constexpr long long kHeapBound = 64 * 1024;
constexpr long long kWorkingSetBound = 512 * 1024;
constexpr long kTlsBound = 4;
constexpr long kHandleBound = 0;

const char kText[] =
    "static int add(int a, int b)\r\n"
    "{\r\n"
    "    return a + b;\r\n"
    "}\r\n";

struct Footprint {
  long long heap;
  long long workingSet;
  long tls;
  long handles;
};

Footprint Now() {
  return {static_cast<long long>(HeapBytesInUse()),
          static_cast<long long>(WorkingSetBytes(GetCurrentProcess())),
          static_cast<long>(FirstFreeTlsSlot()), NextHandleSlot(GetCurrentProcess())};
}

bool WithinBounds(const Footprint& growth) {
  return growth.heap <= kHeapBound && growth.workingSet <= kWorkingSetBound &&
         growth.tls <= kTlsBound && growth.handles <= kHandleBound;
}

struct Library {
  const char* name;
  std::string path;
  std::string declarations;  // what one search loop over kText makes
};

void PrintTo(const Library& library, std::ostream* out) { *out << library.name; }

// One run as the tool makes it; the reason when it did not go as it should.
std::string Cycle(const Library& library) {
  HMODULE module = LoadLibraryA(library.path.c_str());
  if (!module) return "cannot load " + library.path;
  auto match = reinterpret_cast<BMatchFunction>(reinterpret_cast<void*>(GetProcAddress(module, "BMatch")));
  auto regfree = reinterpret_cast<BRegfreeFunction>(reinterpret_cast<void*>(GetProcAddress(module, "BRegfree")));
  std::string failure;
  if (!match || !regfree) {
    failure = "no BMatch or BRegfree";
  } else {
    LoopResult result = RunSearchLoop(match, regfree, kText);
    if (result.error != 0) failure = "the search failed: " + result.message;
    else if (result.declarations != library.declarations) failure = "made " + result.declarations;
  }
  FreeLibrary(module);
  return failure;
}

class Unload : public testing::TestWithParam<Library> {};

TEST_P(Unload, EachLoadSearchAndUnloadGivesBackWhatItTook) {
  const Library& library = GetParam();
  for (int i = 0; i < kWarmUp; ++i) ASSERT_EQ(Cycle(library), "") << "warm-up cycle " << i;

  // Checked every kCheckEvery cycles, so that a library that keeps a TLS slot a load fails here
  // rather than taking the process down with it.
  Footprint start = Now();
  Footprint growth{0, 0, 0, 0};
  int cycles = 0;
  while (cycles < kCycles && WithinBounds(growth)) {
    ASSERT_EQ(Cycle(library), "") << "cycle " << cycles;
    if (++cycles % kCheckEvery != 0) continue;
    Footprint now = Now();
    growth = {now.heap - start.heap, now.workingSet - start.workingSet, now.tls - start.tls,
              now.handles - start.handles};
  }
  std::printf("%s: after %d cycles the heap has grown by %lld bytes, the working set by %lld KB, "
              "the TLS slots in use by %ld, the place of the next handle by %ld\n",
              library.name, cycles, growth.heap, growth.workingSet / 1024, growth.tls,
              growth.handles);
  EXPECT_LE(growth.heap, kHeapBound) << "bytes in use on the heaps, after " << cycles << " cycles";
  EXPECT_LE(growth.workingSet, kWorkingSetBound) << "bytes of working set, after " << cycles << " cycles";
  EXPECT_LE(growth.tls, kTlsBound) << "TLS slots, after " << cycles << " cycles";
  EXPECT_LE(growth.handles, kHandleBound) << "handles, after " << cycles << " cycles";
}

INSTANTIATE_TEST_SUITE_P(
    Libraries, Unload,
    testing::Values(Library{"PlainLibrary", AnsiPath(QUELVANE_PLAIN_DLL),
                            "extern " + std::string(kText) + " ;\r\n"},
                    Library{"Bregexp", AnsiPath(QUELVANE_BREGEXP_DLL),
                            "extern static int add(int a, int b);\r\n"}),
    [](const testing::TestParamInfo<Library>& info) { return std::string(info.param.name); });

}  // namespace
