// See file_list.h.
#include "file_list.h"

#include <string_view>

#include "source_encoding.h"

#ifdef _WIN32
#include <windows.h>

#include "windows_wildcards.h"
#endif

namespace {

// Turns the bytes of a list into numbered names. NamesInList settles one encoding for the whole
// list, and on Windows Utf16Names or EightBitNames then brings each line to UTF-16, while the
// other build keeps the bytes. Both ways split with EachLine and return the records in list order;
// a bad line keeps its place, with its problem set.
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
    // After a last line without LF this is size + 1, which also ends the loop.
    start = end + 1;
  }
}

#ifdef _WIN32
constexpr char kHoldsWildcard[] =
    "a file name cannot hold * or ? (the names of a list are taken as they stand)";

// The line in UTF-16, or false when it is not text in codePage.
bool Widened(std::string_view line, unsigned codePage, std::wstring& wide) {
  // The line must not be empty, since MultiByteToWideChar fails on a size of 0; EachLine passes no
  // empty one. With the size given, a NUL inside is converted too, so NameProblem can find it.
  const int size = static_cast<int>(line.size());
  const int length = MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, line.data(), size, nullptr, 0);
  if (length <= 0) return false;
  wide.assign(static_cast<size_t>(length), L'\0');
  return MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, line.data(), size, &wide[0], length) == length;
}

bool HoldsUnpairedSurrogate(std::wstring_view line) {
  for (size_t i = 0; i < line.size(); ++i) {
    if (IS_HIGH_SURROGATE(line[i]) && i + 1 < line.size() && IS_LOW_SURROGATE(line[i + 1])) {
      // Steps over the low half of a pair, which the next round would otherwise report as
      // unpaired.
      ++i;
    } else if (IS_HIGH_SURROGATE(line[i]) || IS_LOW_SURROGATE(line[i])) {
      return true;
    }
  }
  return false;
}

// Why a name read from a list names no file, or null.
const char* NameProblem(std::wstring_view name) {
  if (name.find(L'\0') != std::wstring_view::npos) return kHoldsNul;
  if (IsWildcardPattern(name)) return kHoldsWildcard;
  return nullptr;
}

std::vector<ListedName> Utf16Names(const char* text, size_t length, Encoding encoding) {
  // An odd last byte is dropped here and reported after the split.
  std::wstring units(length / 2, L'\0');
  for (size_t i = 0; i < units.size(); ++i) units[i] = Utf16Unit(text + 2 * i, encoding);
  std::vector<ListedName> names;
  EachLine<wchar_t>(units, [&names](std::wstring_view line, size_t number) {
    ListedName listed{number, std::wstring(line), {}};
    if (HoldsUnpairedSurrogate(line)) {
      listed.problem = "not UTF-16 text (an unpaired surrogate)";
    } else if (const char* problem = NameProblem(line)) {
      listed.problem = problem;
    }
    names.push_back(std::move(listed));
  });
  if (length % 2 == 1) {
    // A last byte that makes no unit: the last line is not whole.
    if (names.empty()) names.push_back({1, {}, {}});
    // Replaces any problem this last record already had.
    names.back().problem = "not UTF-16 text (a byte too many at the end of the list)";
  }
  return names;
}

// Whether a list of even length holds the bytes 0A 00 at an even offset: a UTF-16LE line end,
// which in 8-bit text would be an LF and a NUL, the start of no name.
bool HoldsUtf16LeLineEnd(const char* text, size_t length) {
  // Only even offsets count: 41 0A 00 42 holds 0A 00 across two units, U+0A41 and U+4200, and no
  // line end.
  if (length % 2 != 0) return false;
  for (size_t at = 0; at < length; at += 2) {
    if (text[at] == '\n' && text[at + 1] == '\0') return true;
  }
  return false;
}

std::vector<ListedName> EightBitNames(const char* text, size_t length, unsigned codePage) {
  std::vector<ListedName> names;
  const char* notText = codePage == CP_UTF8 ? "not UTF-8 text" : "not text in the ANSI code page";
  EachLine<char>(std::string_view(text, length), [&](std::string_view line, size_t number) {
    ListedName listed{number, {}, {}};
    // Tested before Widened, because the ANSI code page may accept the same bytes: C3 A9 is one
    // letter in UTF-8 but two characters in code page 1252.
    if (codePage != CP_UTF8 && AsciiRunLength(line.data(), line.size()) < line.size() &&
        IsValidUtf8(line.data(), line.size())) {
      listed.problem =
          "UTF-8 text in a list that is not UTF-8 as a whole (read in the ANSI code page, it "
          "would name another file)";
    } else if (!Widened(line, codePage, listed.name)) {
      listed.problem = notText;
    } else if (const char* problem = NameProblem(listed.name)) {
      listed.problem = problem;
    }
    names.push_back(std::move(listed));
  });
  return names;
}
#endif

}  // namespace

std::vector<ListedName> NamesInList(const char* text, size_t length) {
  const bool utf8Mark = StartsWithUtf8Bom(text, length);
  if (utf8Mark) text += 3, length -= 3;
#ifdef _WIN32
  if (utf8Mark) return EightBitNames(text, length, CP_UTF8);
  if (length >= 2 && Utf16Unit(text, Encoding::kUtf16Le) == 0xFEFF) {
    return Utf16Names(text + 2, length - 2, Encoding::kUtf16Le);
  }
  if (length >= 2 && Utf16Unit(text, Encoding::kUtf16Be) == 0xFEFF) {
    return Utf16Names(text + 2, length - 2, Encoding::kUtf16Be);
  }
  // Must come before the UTF-8 test: "a" and LF in UTF-16LE are 61 00 0A 00, which is valid UTF-8
  // as well.
  if (HoldsUtf16LeLineEnd(text, length)) return Utf16Names(text, length, Encoding::kUtf16Le);
  return EightBitNames(text, length, IsValidUtf8(text, length) ? CP_UTF8 : CP_ACP);
#else
  std::vector<ListedName> names;
  EachLine<char>(std::string_view(text, length), [&names](std::string_view line, size_t number) {
    ListedName listed{number, std::string(line), {}};
    // The name stays in the record beside its problem, so a caller must look at problem first.
    if (line.find('\0') != std::string_view::npos) listed.problem = kHoldsNul;
    names.push_back(std::move(listed));
  });
  return names;
#endif
}
