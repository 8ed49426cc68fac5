// See file_list.h.
#include "file_list.h"

#include <string_view>

#ifdef _WIN32
#include <windows.h>

#include "source_encoding.h"
#endif

namespace {

constexpr char kHoldsNul[] = "a file name cannot hold a NUL character";

// Calls take(line, number) for every line that is not empty, its CR of a CR LF taken off.
template <typename Unit, typename Take>
void EachLine(std::basic_string_view<Unit> text, Take take) {
  size_t number = 0;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(Unit('\n'), start);
    if (end == std::basic_string_view<Unit>::npos) end = text.size();
    ++number;
    std::basic_string_view<Unit> line = text.substr(start, end - start);
    if (!line.empty() && line.back() == Unit('\r')) line.remove_suffix(1);
    if (!line.empty()) take(line, number);
    start = end + 1;
  }
}

#ifdef _WIN32
// The line in UTF-16, or false when it is not text in codePage.
bool Widened(std::string_view line, unsigned codePage, std::wstring& wide) {
  const int size = static_cast<int>(line.size());
  // This first call only measures. The flag makes invalid bytes fail with 0 instead of being
  // replaced, and the explicit size means no terminator is counted. An empty line would also fail
  // here, but EachLine passes none.
  const int length = MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, line.data(), size, nullptr, 0);
  if (length <= 0) return false;
  wide.assign(static_cast<size_t>(length), L'\0');
  return MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, line.data(), size, &wide[0], length) == length;
}

std::vector<ListedName> Utf16Names(const char* text, size_t length) {
  std::wstring units(length / 2, L'\0');
  for (size_t i = 0; i < units.size(); ++i) {
    // Joins the bytes low one first, so 41 00 becomes 0x0041. The casts to unsigned char keep
    // bytes from 80 up from being sign-extended into the other half.
    units[i] = static_cast<wchar_t>(static_cast<unsigned char>(text[2 * i]) |
                                    static_cast<unsigned char>(text[2 * i + 1]) << 8);
  }
  std::vector<ListedName> names;
  EachLine<wchar_t>(units, [&names](std::wstring_view line, size_t number) {
    ListedName listed{number, std::wstring(line), {}};
    if (line.find(L'\0') != std::wstring_view::npos) listed.problem = kHoldsNul;
    names.push_back(std::move(listed));
  });
  if (length % 2 == 1) {
    // A last byte that makes no unit: the last line is not whole.
    if (names.empty()) names.push_back({1, {}, {}});
    names.back().problem = "not UTF-16 text (a byte too many at the end of the list)";
  }
  return names;
}
#endif

}  // namespace

// The encoding is settled once for the whole list, but problems are recorded per line, so one bad
// name leaves the others usable.
std::vector<ListedName> NamesInList(const char* text, size_t length) {
  std::vector<ListedName> names;
#ifdef _WIN32
  if (length >= 2 && text[0] == '\xFF' && text[1] == '\xFE') return Utf16Names(text + 2, length - 2);
  unsigned codePage = CP_ACP;
  if (StartsWithUtf8Bom(text, length)) {
    text += 3, length -= 3;
    codePage = CP_UTF8;
  } else if (IsValidUtf8(text, length)) {
    codePage = CP_UTF8;
  }
  const char* problem = codePage == CP_UTF8 ? "not UTF-8 text" : "not text in the ANSI code page";
  EachLine<char>(std::string_view(text, length), [&](std::string_view line, size_t number) {
    ListedName listed{number, {}, {}};
    // Tested before converting, because a conversion with an explicit length would carry the NUL
    // into the name.
    if (line.find('\0') != std::string_view::npos) {
      listed.problem = kHoldsNul;
    } else if (!Widened(line, codePage, listed.name)) {
      listed.problem = problem;
    }
    names.push_back(std::move(listed));
  });
#else
  // Here the bytes become the name as they stand, with no byte order mark removed and no encoding
  // checked.
  EachLine<char>(std::string_view(text, length), [&names](std::string_view line, size_t number) {
    ListedName listed{number, std::string(line), {}};
    if (line.find('\0') != std::string_view::npos) listed.problem = kHoldsNul;
    names.push_back(std::move(listed));
  });
#endif
  return names;
}
