// quelvane-cli: the tool's extraction for files and pipes. Each input is read whole into one
// buffer and run through the same extraction loop as the dialog's generate button, with the
// matcher engine linked in; the declarations go to standard output byte for byte.
//
// Exit status: 0 when at least one declaration was written, 1 when none was found, 2 when
// anything failed (a usage error, an input that could not be read, a failed search, a failed
// write). Every failure is reported on standard error with the name of what failed, quoted
// where it holds anything that a terminal or a shell would take otherwise (quote_name.h).
//
// An input is taken up to the longest text the search takes (kLongestInput, 2 GiB less two
// bytes); a longer one, or one without end, is refused as too large and the next input goes on.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include "bregexp.h"
#include "extraction.h"
#include "function_pattern.h"
#include "quote_name.h"
#include "read_input.h"

#ifndef QUELVANE_VERSION
#error "QUELVANE_VERSION must be defined by the build"
#endif

namespace {

constexpr char kProgram[] = "quelvane-cli";
constexpr char kStdinName[] = "(standard input)";
constexpr char kStdoutName[] = "(standard output)";

// Said of an input longer than kLongestInput.
const std::string kTooLongText =
    "too large: the search takes at most " + std::to_string(kLongestInput) + " bytes";

constexpr int kExitFound = 0;
constexpr int kExitNoneFound = 1;
constexpr int kExitFailure = 2;

constexpr char kUsage[] =
    "Usage: quelvane-cli [OPTION]... [FILE]...\n"
    "Write an extern declaration for every function header in each FILE, as Quelvane's\n"
    "generate button makes them: \"extern \", the header's bytes unchanged, \";\" and CR LF.\n"
    "With no FILE, or when FILE is -, read standard input.\n"
    "\n"
    "  --all       write every declaration (without it, at most 200 per file)\n"
    "  --lf        end each declaration with \";\" and LF instead of \";\" CR LF\n"
    "  -h, --help  show this help and exit\n"
    "  --version   show the version and exit\n"
    "\n"
    "Exit status: 0 when a declaration was written, 1 when none was found, 2 on a usage\n"
    "error, an input that could not be read or was too large, a failed search, or output\n"
    "that could not be written.\n";

struct Options {
  bool all = false;
  bool lf = false;
  bool help = false;
  bool version = false;
  std::vector<std::string> inputs;  // "-" for standard input
};

void Report(const std::string& name, const std::string& what) {
  std::fprintf(stderr, "%s: %s: %s\n", kProgram, name.c_str(), what.c_str());
}

// Parses the command line; options may stand anywhere before "--". Returns false after
// reporting a usage error.
bool ParseArguments(int argc, char** argv, Options& options) {
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (optionsEnded || argument == "-" || argument.empty() || argument[0] != '-') {
      options.inputs.push_back(argument);
    } else if (argument == "--") {
      optionsEnded = true;
    } else if (argument == "--all") {
      options.all = true;
    } else if (argument == "--lf") {
      options.lf = true;
    } else if (argument == "-h" || argument == "--help") {
      options.help = true;
    } else if (argument == "--version") {
      options.version = true;
    } else {
      std::fprintf(stderr, "%s: unknown option %s\nTry '%s --help' for more information.\n",
                   kProgram, QuotedAlways(argument).c_str(), kProgram);
      return false;
    }
  }
  if (options.inputs.empty()) options.inputs.push_back("-");
  return true;
}

// Writes bytes to standard output; false (with the failure reported) when they did not all go.
bool WriteOut(const char* bytes, size_t length) {
  errno = 0;
  if (std::fwrite(bytes, 1, length, stdout) == length) return true;
  Report(kStdoutName, std::string("cannot write: ") + (errno ? std::strerror(errno) : "write error"));
  return false;
}

// Flushes standard output, so that a full disk is not mistaken for success.
bool FlushOut() {
  errno = 0;
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return true;
  Report(kStdoutName, std::string("cannot write: ") + (errno ? std::strerror(errno) : "write error"));
  return false;
}

struct Outcome {
  bool failed = false;       // reported on standard error
  bool wroteDeclaration = false;
  bool outputBroken = false;  // standard output failed: nothing more can be delivered
};

// Reads one input, extracts its declarations and writes them out.
void ProcessInput(const std::string& input, const Options& options, Outcome& outcome) {
  const bool isStdin = input == "-";
  const std::string name = isStdin ? kStdinName : QuotedName(input);
  std::FILE* stream = isStdin ? stdin : std::fopen(input.c_str(), "rb");
  if (!stream) {
    Report(name, std::string("cannot open: ") + std::strerror(errno));
    outcome.failed = true;
    return;
  }
  InputText text;
  std::string error;
  std::string failure;
  try {
    switch (ReadWholeStream(stream, text, error)) {
      case ReadResult::kRead: break;
      case ReadResult::kTooLong: failure = kTooLongText; break;
      case ReadResult::kFailed: failure = "cannot read: " + error; break;
    }
  } catch (const std::bad_alloc&) {
    // On 32-bit Windows this comes long before the search's limit: 2 GiB of address space hold
    // the gathered chunks and then their copy.
    failure = "too large to hold in memory";
  }
  if (!isStdin) std::fclose(stream);
  if (!failure.empty()) {
    Report(name, failure);
    outcome.failed = true;
    return;
  }

  // Each declaration is written as soon as it is made and not collected, so that memory stays
  // near the size of the input however many declarations it gives.
  bool wrote = false;
  ExtractionOptions extraction;
  extraction.limit = options.all ? 0 : kMaxPrototypes;
  extraction.ending = options.lf ? ";\n" : ";\r\n";
  extraction.keepList = false;
  extraction.onDeclaration = [&outcome, &wrote](std::string_view declaration) {
    if (outcome.outputBroken) return;
    if (WriteOut(declaration.data(), declaration.size())) {
      wrote = true;
    } else {
      outcome.failed = outcome.outputBroken = true;
    }
  };
  const MatcherEntryPoints matcher{BMatch, BRegfree};
  ExtractionResult result;
  try {
    result = RunExtraction(text.bytes.get(), text.length, FunctionPattern, matcher, extraction);
  } catch (const std::bad_alloc&) {
    Report(name, "not enough memory for the declarations");
    outcome.failed = true;
    return;
  }
  text.bytes.reset();

  // Flushed file by file: a message about a later file then follows this file's output, and a
  // broken output stops the run at once.
  if (!outcome.outputBroken && wrote && !FlushOut()) outcome.failed = outcome.outputBroken = true;
  if (outcome.outputBroken) return;
  if (wrote) outcome.wroteDeclaration = true;
  if (result.status == kLimitReached) {
    Report(name, "stopped after " + std::to_string(kMaxPrototypes) +
                     " declarations (--all writes them all)");
  } else if (result.status == kMatcherError) {
    Report(name, "the search failed: " +
                     FailureReason(result, "the matcher reported a match without a record",
                                   "the matcher reported a match outside the search region"));
    outcome.failed = true;
  }
}

}  // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
  // No byte may change on the way: no CR added before LF, no CR LF folded, no Ctrl+Z as end.
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
#else
  // A closed pipe is a write error to report, not a silent death by signal.
  std::signal(SIGPIPE, SIG_IGN);
#endif

  Options options;
  if (!ParseArguments(argc, argv, options)) return kExitFailure;
  if (options.help) {
    return WriteOut(kUsage, sizeof kUsage - 1) && FlushOut() ? kExitFound : kExitFailure;
  }
  if (options.version) {
    const char version[] = "quelvane-cli " QUELVANE_VERSION "\n";
    return WriteOut(version, sizeof version - 1) && FlushOut() ? kExitFound : kExitFailure;
  }

  Outcome outcome;
  for (const std::string& input : options.inputs) {
    ProcessInput(input, options, outcome);
    if (outcome.outputBroken) break;
  }
  if (!outcome.outputBroken && !FlushOut()) outcome.failed = true;
  if (outcome.failed) return kExitFailure;
  return outcome.wroteDeclaration ? kExitFound : kExitNoneFound;
}
