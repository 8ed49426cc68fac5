// quelvane-cli: the tool's extraction for files and pipes. Each input is read whole into one
// buffer and run through the same extraction loop as the dialog's generate button, with the
// matcher engine linked in; the declarations go to standard output byte for byte. The pattern
// is compiled once for the whole run: every input is searched with the same record, which is
// freed when the last one is done.
//
// Exit status: 0 when at least one declaration was written, 1 when none was found, 2 when
// anything failed (a usage error, an input that could not be read, or not wholly, a pattern that
// matches no file, a failed search, a failed write). Every failure is reported on standard
// error with the name of what failed, quoted where it holds anything that a terminal or a shell
// would take otherwise (quote_name.h on Linux, windows_names.h on Windows), each message in one
// write.
//
// An input is taken up to the longest text the search takes (kLongestInput, 2 GiB less two
// bytes); a longer one, or one without end, is refused as too large and the next input goes on.
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <fcntl.h>

#ifdef _WIN32
#include <io.h>
#include <windows.h>

#include "windows_command_line.h"
#include "windows_names.h"
#include "windows_wildcards.h"
#else
#include <unistd.h>
#endif

#include "bregexp.h"
#include "extraction.h"
#include "file_list.h"
#include "native_name.h"
#include "output.h"
#include "quote_name.h"
#include "read_input.h"
#include "source_encoding.h"
#include "source_search.h"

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

// Said of a folder given as a file, in the words Linux has for it.
constexpr char kIsAFolder[] = "Is a directory";

constexpr int kExitFound = 0;
constexpr int kExitNoneFound = 1;
constexpr int kExitFailure = 2;

constexpr char kUsage[] =
    "Usage: quelvane-cli [OPTION]... [FILE]...\n"
    "Write an extern declaration for every function header in each FILE, as Quelvane's\n"
    "generate button makes them: \"extern \", the header's bytes unchanged, \";\" and CR LF.\n"
    "With no FILE, or when FILE is -, read standard input.\n"
    "\n"
    "  --all                  write every declaration (without it, at most 200 per file)\n"
    "  --lf                   end each declaration with \";\" and LF instead of \";\" CR LF\n"
    "  --encoding=WHICH       how a FILE's characters are read: auto (the default), cp932,\n"
    "                         utf-8, utf-16, utf-16le or utf-16be, in any case and by\n"
    "                         their usual other names (Shift_JIS, sjis, windows-31j, utf8).\n"
    "                         auto reads a file that begins with a UTF-16 byte-order mark\n"
    "                         as UTF-16; one that begins with the UTF-8 byte-order mark, or\n"
    "                         is valid UTF-8 and holds a character beyond ASCII, as UTF-8;\n"
    "                         any other as CP932. utf-16 follows the byte-order mark, and\n"
    "                         is little-endian without one. The declarations of a UTF-16\n"
    "                         file are written in UTF-8; a UTF-16 file is searched as far\n"
    "                         as it is text (an unpaired surrogate or an odd last byte\n"
    "                         ends it, and is reported)\n"
    "  -L, --files-from=LIST  also read the files named in LIST, one name per line (empty\n"
    "                         lines skipped), each name as it stands (no pattern, and a\n"
    "                         UTF-8 byte-order mark is no part of it); - reads the names\n"
    "                         from standard input\n"
    "  -h, --help             show this help and exit\n"
    "  --version              show the version and exit\n"
    "\n"
    "In the Windows build a FILE or LIST with * or ?, quoted or not, stands for the\n"
    "files that match it, in name order (ordinal, ignoring case), leaving out folders\n"
    "and hidden and system files; the ? of a \\\\?\\ or //?/ prefix is no wildcard. /?\n"
    "shows this help. A list is read as UTF-16 (with a byte-order mark, or as cmd /u\n"
    "writes it), as UTF-8 (with the mark, or valid UTF-8 as a whole), or in the ANSI\n"
    "code page; a line that is no name in that encoding is reported. A character of a\n"
    "file name that the console cannot show is written <U+XXXX>.\n"
    "\n"
    "Exit status: 0 when a declaration was written, 1 when none was found, 2 on a usage\n"
    "error, an input that could not be read (wholly: a UTF-16 file that stops being text)\n"
    "or was too large, a pattern that matches no file, a failed search, or output that\n"
    "could not be written.\n";

// One argument of the command line.
struct Argument {
  NativeName text;
  // Whether it names the files that match it: on Linux the shell has expanded every pattern.
  bool IsPattern() const {
#ifdef _WIN32
    return IsWildcardPattern(text);
#else
    return false;
#endif
  }
};

struct Input {
  enum Kind { kFile, kStandardInput, kWildcard, kList } kind;
  // kFile and kWildcard: the file or pattern; kList: the list, a pattern of lists, "-" for stdin
  Argument argument;
};

struct Options {
  bool all = false;
  bool lf = false;
  bool help = false;
  bool version = false;
  EncodingChoice encoding = EncodingChoice::kAuto;
  std::vector<Input> inputs;
};

// Whether a (platform) argument is the ASCII text expected.
bool Is(const NativeName& text, std::string_view expected) {
  if (text.size() != expected.size()) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != static_cast<unsigned char>(expected[i])) return false;
  }
  return true;
}

// cmd's own way to ask for help: /? (on Linux, a path).
bool IsWindowsHelp(const NativeName& text) {
#ifdef _WIN32
  return Is(text, "/?");
#else
  (void)text;
  return false;
#endif
}

bool StartsWith(const NativeName& text, std::string_view start) {
  return text.size() >= start.size() && Is(text.substr(0, start.size()), start);
}

// The argument after `from` characters, as an argument of its own (an option's value).
Argument Rest(const Argument& argument, size_t from) { return {argument.text.substr(from)}; }

// The text of a name as messages show it.
std::string Shown(const NativeName& name) {
#ifdef _WIN32
  return ShownName(name, MessageCodePage());
#else
  return QuotedName(name);
#endif
}

// An argument that stands between quotes in its message.
std::string ShownQuoted(const NativeName& text) {
#ifdef _WIN32
  return QuotedAlways(InCodePage(text, MessageCodePage()));
#else
  return QuotedAlways(text);
#endif
}

// A message about what is shown: "quelvane-cli: SHOWN: WHAT", in one write.
void Tell(const std::string& shown, const std::string& what) {
  WriteMessage(std::string(kProgram) + ": " + shown + ": " + what + "\n");
}

// The common end of every usage error.
bool UsageError(const std::string& what) {
  WriteMessage(std::string(kProgram) + ": " + what + "\nTry '" + kProgram +
               " --help' for more information.\n");
  return false;
}

bool ChooseEncoding(const NativeName& value, Options& options) {
  std::string ascii;  // a name beyond ASCII names no encoding
  for (auto c : value) {
    const auto unit = static_cast<std::make_unsigned_t<NativeName::value_type>>(c);
    ascii += unit < 0x80 ? static_cast<char>(unit) : '\x80';
  }
  if (EncodingNamed(ascii, options.encoding)) return true;
  return UsageError("unknown encoding " + ShownQuoted(value) +
                    ": the encodings are auto, cp932 (Shift_JIS), utf-8, utf-16, utf-16le"
                    " and utf-16be");
}

// Parses the command line; options may stand anywhere before "--". Returns false after
// reporting a usage error.
bool ParseArguments(const std::vector<Argument>& arguments, Options& options) {
  bool optionsEnded = false;
  bool stdinIsInput = false;
  int stdinLists = 0;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const Argument& argument = arguments[i];
    const NativeName& text = argument.text;
    // An option's value: after "=" (or glued to -L), else the next argument.
    auto value = [&](const char* option, size_t from, const char* needs, Argument& into) {
      if (from < text.size() || (from == text.size() && text[from - 1] == '=')) {
        into = Rest(argument, from);
      } else if (i + 1 < arguments.size()) {
        into = arguments[++i];
      }
      if (into.text.empty()) return UsageError(std::string("option '") + option + "' needs " + needs);
      return true;
    };
    if (optionsEnded || Is(text, "-") || text.empty() || (text[0] != '-' && !IsWindowsHelp(text))) {
      if (Is(text, "-")) {
        stdinIsInput = true;
        options.inputs.push_back({Input::kStandardInput, argument});
      } else {
        options.inputs.push_back({argument.IsPattern() ? Input::kWildcard : Input::kFile, argument});
      }
    } else if (Is(text, "--")) {
      optionsEnded = true;
    } else if (Is(text, "--all")) {
      options.all = true;
    } else if (Is(text, "--lf")) {
      options.lf = true;
    } else if (Is(text, "-h") || Is(text, "--help") || IsWindowsHelp(text)) {
      options.help = true;
    } else if (Is(text, "--version")) {
      options.version = true;
    } else if (Is(text, "--encoding") || StartsWith(text, "--encoding=")) {
      Argument chosen;
      if (!value("--encoding", sizeof "--encoding", "auto, cp932, utf-8, utf-16, utf-16le or utf-16be", chosen)) return false;
      if (!ChooseEncoding(chosen.text, options)) return false;
    } else if (StartsWith(text, "-L") || Is(text, "--files-from") ||
               StartsWith(text, "--files-from=")) {
      const bool shortForm = StartsWith(text, "-L");
      Argument list;
      if (!value(shortForm ? "-L" : "--files-from", shortForm ? 2 : sizeof "--files-from",
                 "the name of a list of files", list)) {
        return false;
      }
      if (Is(list.text, "-")) ++stdinLists;
      options.inputs.push_back({Input::kList, list});
    } else {
      return UsageError("unknown option " + ShownQuoted(text));
    }
  }
  if (stdinLists > 0 && stdinIsInput) {
    return UsageError("standard input cannot be both the list of files (-L -) and an input (-)");
  }
  if (stdinLists > 1) return UsageError("standard input cannot be read as two lists of files");
  if (options.inputs.empty()) options.inputs.push_back({Input::kStandardInput, {}});
  return true;
}

struct Outcome {
  bool failed = false;        // reported on standard error
  bool wroteDeclaration = false;
  bool outputBroken = false;  // standard output failed: nothing more can be delivered
};

// What the whole run shares: the output, the matcher's record (compiled at the first search,
// freed at the end of the run) and the buffers that every input reuses.
class Run {
 public:
  explicit Run(const Options& options) : options_(options) {}
  ~Run() { FreeRecord(); }
  Run(const Run&) = delete;
  Run& operator=(const Run&) = delete;

  void ProcessAll();
  int ExitStatus();

 private:
  void ProcessFile(const NativeName& name);
  void ProcessStandardInput();
  // Processes each file that pattern matches with process (ProcessFile or ProcessList).
  void ProcessWildcard(const Argument& pattern, void (Run::*process)(const NativeName&));
  void ProcessList(const NativeName& list);
  // Reads a named file or list into text; false after reporting why it could not.
  bool ReadNamed(const NativeName& name, const char* object, InputText& into);
  // name: the file's, or null for standard input.
  void WriteDeclarations(const NativeName* name);
  void FreeRecord() {
    if (record_) BRegfree(record_);
    record_ = nullptr;
  }
  void Report(const std::string& shown, const std::string& what);
  void OutputFailed();

  const Options& options_;
  Output output_;
  BREGEXP* record_ = nullptr;
  InputText text_;
  InputText view_;
  Outcome outcome_;
};

void Run::OutputFailed() {
  outcome_.failed = outcome_.outputBroken = true;
  Tell(kStdoutName, "cannot write: " + output_.failure());
}

// A message follows the declarations written before it, wherever the two streams go.
void Run::Report(const std::string& shown, const std::string& what) {
  if (!outcome_.outputBroken && !output_.Flush()) OutputFailed();
  Tell(shown, what);
}

void Run::ProcessAll() {
  for (const Input& input : options_.inputs) {
    switch (input.kind) {
      case Input::kFile: ProcessFile(input.argument.text); break;
      case Input::kStandardInput: ProcessStandardInput(); break;
      case Input::kWildcard: ProcessWildcard(input.argument, &Run::ProcessFile); break;
      case Input::kList:
        if (input.argument.IsPattern()) {
          ProcessWildcard(input.argument, &Run::ProcessList);
        } else {
          ProcessList(input.argument.text);
        }
        break;
    }
    if (outcome_.outputBroken) return;
  }
}

int Run::ExitStatus() {
  if (!outcome_.outputBroken && !output_.Flush()) OutputFailed();
  if (outcome_.failed) return kExitFailure;
  return outcome_.wroteDeclaration ? kExitFound : kExitNoneFound;
}

// Reads one whole input from an open descriptor; false with the reason in failure. object
// names what is read in the message where it is not the input itself (" the list of files").
bool ReadFrom(int descriptor, InputText& into, const char* object, std::string& failure) {
  std::string error;
  try {
    switch (ReadWholeInput(descriptor, into, error)) {
      case ReadResult::kRead: return true;
      case ReadResult::kTooLong: failure = kTooLongText; break;
      case ReadResult::kFailed: failure = std::string("cannot read") + object + ": " + error; break;
      case ReadResult::kFolder: failure = std::string("cannot read") + object + ": " + kIsAFolder; break;
    }
  } catch (const std::bad_alloc&) {
    // On 32-bit Windows this comes long before the search's limit: 2 GiB of address space hold
    // the gathered chunks and then their copy.
    failure = "too large to hold in memory";
  }
  into.Release();  // a buffer the size of a refused input is not kept for the next one
  return false;
}

bool Run::ReadNamed(const NativeName& name, const char* object, InputText& into) {
  std::string failure;
  if (name.find(NativeName::value_type{0}) != NativeName::npos) {
    // The platform's functions would take the name as ending there: another file.
    failure = std::string("cannot open") + object + ": Invalid argument";
  } else {
#ifdef _WIN32
    const int descriptor = _wopen(name.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
#else
    const int descriptor = open(name.c_str(), O_RDONLY | O_CLOEXEC);
#endif
    if (descriptor < 0) {
      failure = std::string("cannot open") + object + ": " + std::strerror(errno);
#ifdef _WIN32
      // Windows opens no folder as a file, and says only that access was denied.
      const DWORD attributes = GetFileAttributesW(name.c_str());
      if (errno == EACCES && attributes != INVALID_FILE_ATTRIBUTES &&
          (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        failure = std::string("cannot read") + object + ": " + kIsAFolder;
      }
#endif
    } else {
      ReadFrom(descriptor, into, object, failure);
#ifdef _WIN32
      _close(descriptor);
#else
      close(descriptor);
#endif
    }
  }
  if (failure.empty()) return true;
  Report(Shown(name), failure);
  outcome_.failed = true;
  return false;
}

void Run::ProcessFile(const NativeName& name) {
  if (ReadNamed(name, "", text_)) WriteDeclarations(&name);
}

void Run::ProcessStandardInput() {
  std::string failure;
  if (!ReadFrom(0, text_, "", failure)) {
    Report(kStdinName, failure);
    outcome_.failed = true;
    return;
  }
  WriteDeclarations(nullptr);
}

void Run::ProcessWildcard(const Argument& pattern, void (Run::*process)(const NativeName&)) {
#ifdef _WIN32
  const std::vector<std::wstring> names = ExpandWildcard(pattern.text);
  if (names.empty()) {
    Report(Shown(pattern.text), "no file matches");
    outcome_.failed = true;
    return;
  }
  for (const std::wstring& name : names) {
    (this->*process)(name);
    if (outcome_.outputBroken) return;
  }
#else
  (this->*process)(pattern.text);
#endif
}

void Run::ProcessList(const NativeName& list) {
  // The list is read into a buffer of its own: the inputs it names take text_ in turn.
  InputText names;
  constexpr char kListObject[] = " the list of files";
  std::string shown;
  if (Is(list, "-")) {
    shown = kStdinName;
    std::string failure;
    if (!ReadFrom(0, names, kListObject, failure)) {
      Report(shown, failure);
      outcome_.failed = true;
      return;
    }
  } else {
    shown = Shown(list);
    if (!ReadNamed(list, kListObject, names)) return;
  }
  for (const ListedName& listed : NamesInList(names.bytes(), names.length())) {
    if (!listed.problem.empty()) {
      Report(shown, "line " + std::to_string(listed.line) + ": " + listed.problem);
      outcome_.failed = true;
      continue;
    }
    ProcessFile(listed.name);
    if (outcome_.outputBroken) return;
  }
}

// Writes the declarations of text_, as read from the input, and tells how its search ended. The
// name is shown only in a message: quoting it for every input of a tree would cost more than
// its search.
void Run::WriteDeclarations(const NativeName* name) {
  auto shown = [name] { return name ? Shown(*name) : std::string(kStdinName); };
  // Each declaration is written as soon as it is made and not collected, so that memory stays
  // near the size of the input however many declarations it gives. Without --all the search
  // goes one declaration further than it writes: the note belongs where a 201st exists.
  struct Writer final : ExtractionSink {
    explicit Writer(Run& run) : run(run), ending(run.options_.lf ? ";\n" : kDeclarationEnd) {}
    void OnMatch(std::string_view match) override {
      MakeDeclaration(declaration, match, ending);
      if (run.outcome_.outputBroken || (!run.options_.all && ++made > kMaxPrototypes)) return;
      if (run.output_.Write(declaration.data(), declaration.size())) {
        wrote = true;
      } else {
        run.OutputFailed();
      }
    }

    Run& run;
    const char* ending;
    std::string declaration;  // the latest alone
    int made = 0;
    bool wrote = false;
  } writer(*this);
  const MatcherEntryPoints matcher{BMatch, BRegfree};
  ExtractionResult result;
  Unreadable unreadable;
  try {
    const Encoding encoding = EncodingOf(text_.bytes(), text_.length(), options_.encoding);
    // Searched as far as it is text; the rest is reported below, never guessed at.
    unreadable = UnreadablePart(text_.bytes(), text_.length(), encoding);
    if (unreadable.what) text_.SetLength(unreadable.at);
    result = SearchSource(text_, encoding, view_, matcher, writer,
                          options_.all ? 0 : kMaxPrototypes + 1, &record_);
  } catch (const std::bad_alloc&) {
    Report(shown(), "not enough memory for the declarations");
    outcome_.failed = true;
    return;
  }

  // A reader at the other end of a pipe or at a terminal gets each input's declarations as the
  // input ends; a file gets them when the buffer is full.
  if (!outcome_.outputBroken && writer.wrote && !output_.isFile() && !output_.Flush()) {
    OutputFailed();
  }
  if (outcome_.outputBroken) return;
  if (writer.wrote) outcome_.wroteDeclaration = true;
  if (result.status == kLimitReached && !options_.all) {
    Report(shown(), "stopped after " + std::to_string(kMaxPrototypes) +
                      " declarations (--all writes them all)");
  } else if (result.status == kMatcherError) {
    // The next input starts from a new record: one the matcher failed on, or left half made, is
    // not trusted with another search.
    FreeRecord();
    Report(shown(), "the search failed: " +
                      FailureReason(result, "the matcher reported a match without a record",
                                    "the matcher reported a match outside the search region"));
    outcome_.failed = true;
  }
  if (unreadable.what) {
    Report(shown(), "not UTF-16 text at byte offset " + std::to_string(unreadable.at) + " (" +
                      unreadable.what + "): searched up to there");
    outcome_.failed = true;
  }
}

// The arguments after the program's name.
std::vector<Argument> ProgramArguments(int argc, char** argv) {
  std::vector<Argument> arguments;
#ifdef _WIN32
  (void)argc, (void)argv;
  for (std::wstring& text : SplitCommandLine(GetCommandLineW())) arguments.push_back({std::move(text)});
#else
  for (int i = 1; i < argc; ++i) arguments.push_back({argv[i]});
#endif
  return arguments;
}

// Writes a whole text (the help, the version) to standard output.
int WriteText(const char* text, size_t length) {
  Output output;
  if (output.Write(text, length) && output.Flush()) return kExitFound;
  Tell(kStdoutName, "cannot write: " + output.failure());
  return kExitFailure;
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
  if (!ParseArguments(ProgramArguments(argc, argv), options)) return kExitFailure;
  if (options.help) return WriteText(kUsage, sizeof kUsage - 1);
  if (options.version) {
    const char version[] = "quelvane-cli " QUELVANE_VERSION "\n";
    return WriteText(version, sizeof version - 1);
  }

  Run run(options);
  run.ProcessAll();
  return run.ExitStatus();
}
