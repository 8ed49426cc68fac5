// See windows_command_line.h.
#include "windows_command_line.h"

namespace {

bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t'; }

}  // namespace

// The program's name is skipped and not returned, so a line holding nothing else gives an empty
// vector.
std::vector<std::wstring> SplitCommandLine(std::wstring_view line) {
  size_t at = 0;
  // The program's name: quotes only group, backslashes are plain.
  for (bool inQuotes = false; at < line.size() && (inQuotes || !IsBlank(line[at])); ++at) {
    if (line[at] == L'"') inQuotes = !inQuotes;
  }

  std::vector<std::wstring> arguments;
  for (;;) {
    while (at < line.size() && IsBlank(line[at])) ++at;
    if (at == line.size()) break;
    std::wstring argument;
    bool inQuotes = false;
    while (at < line.size() && (inQuotes || !IsBlank(line[at]))) {
      size_t backslashes = 0;
      while (at < line.size() && line[at] == L'\\') ++backslashes, ++at;
      if (at < line.size() && line[at] == L'"') {
        // Backslashes count in pairs only before a quote: three and a quote give one backslash and
        // a literal quote, two and a quote give one backslash and a quote that opens or closes.
        argument.append(backslashes / 2, L'\\');
        if (backslashes % 2 == 1) {
          argument += L'"';
          ++at;
        } else if (inQuotes && at + 1 < line.size() && line[at + 1] == L'"') {
          argument += L'"';  // "" inside quotes: one quote, and the quoted part goes on
          at += 2;
        } else {
          inQuotes = !inQuotes;
          ++at;
        }
      } else {
        argument.append(backslashes, L'\\');
        // Checked again because the backslashes may have run up to the line's end or a blank that
        // ends the argument.
        if (at < line.size() && (inQuotes || !IsBlank(line[at]))) {
          argument += line[at];
          ++at;
        }
      }
    }
    // Pushed even when empty, so "" yields an empty argument.
    arguments.push_back(std::move(argument));
  }
  return arguments;
}
