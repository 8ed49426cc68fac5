// See windows_command_line.h.
#include "windows_command_line.h"

namespace {

bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t'; }

}  // namespace

bool CommandArgument::HasUnquotedWildcard() const {
  for (size_t i = 0; i < text.size(); ++i) {
    if ((text[i] == L'*' || text[i] == L'?') && !quoted[i]) return true;
  }
  return false;
}

// Each pass of the outer loop skips blanks and then builds one argument, so blanks at the end of
// the line add none.
std::vector<CommandArgument> SplitCommandLine(std::wstring_view line) {
  size_t at = 0;
  // The program's name: quotes only group, backslashes are plain.
  for (bool inQuotes = false; at < line.size() && (inQuotes || !IsBlank(line[at])); ++at) {
    if (line[at] == L'"') inQuotes = !inQuotes;
  }

  std::vector<CommandArgument> arguments;
  for (;;) {
    while (at < line.size() && IsBlank(line[at])) ++at;
    if (at == line.size()) break;
    CommandArgument argument;
    // Text and flag grow together, which lets HasUnquotedWildcard use one index for both.
    auto add = [&argument](wchar_t c, bool quoted) {
      argument.text += c;
      argument.quoted.push_back(quoted);
    };
    bool inQuotes = false;
    while (at < line.size() && (inQuotes || !IsBlank(line[at]))) {
      size_t backslashes = 0;
      while (at < line.size() && line[at] == L'\\') ++backslashes, ++at;
      if (at < line.size() && line[at] == L'"') {
        // Halving rounds down: three backslashes before a quote give one backslash and a literal
        // quote, four give two and leave the quote to open or close a part.
        for (size_t i = 0; i < backslashes / 2; ++i) add(L'\\', inQuotes);
        if (backslashes % 2 == 1) {
          add(L'"', inQuotes);
          ++at;
        } else if (inQuotes && at + 1 < line.size() && line[at + 1] == L'"') {
          add(L'"', true);  // "" inside quotes: one quote, and the quoted part goes on
          at += 2;
        } else {
          // The quote itself is not stored, so "" standing alone still yields an argument, an
          // empty one.
          inQuotes = !inQuotes;
          ++at;
        }
      } else {
        for (size_t i = 0; i < backslashes; ++i) add(L'\\', inQuotes);
        // The run of backslashes may have reached the line's end or an unquoted blank; that blank
        // is left unread to end the argument.
        if (at < line.size() && (inQuotes || !IsBlank(line[at]))) {
          add(line[at], inQuotes);
          ++at;
        }
      }
    }
    arguments.push_back(std::move(argument));
  }
  return arguments;
}
