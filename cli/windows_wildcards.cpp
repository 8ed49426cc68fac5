// See windows_wildcards.h.
#include "windows_wildcards.h"

#include <windows.h>

#include <algorithm>

namespace {

// The unit as Windows folds a name's case: its upper case, the same for every locale.
wchar_t Folded(wchar_t c) {
  wchar_t folded = c;
  if (LCMapStringW(LOCALE_INVARIANT, LCMAP_UPPERCASE, &c, 1, &folded, 1) != 1) return c;
  return folded;
}

// The units of one character at name[at]: two for a surrogate pair, else one.
size_t CharacterLength(std::wstring_view name, size_t at) {
  return IS_HIGH_SURROGATE(name[at]) && at + 1 < name.size() && IS_LOW_SURROGATE(name[at + 1])
             ? 2
             : 1;
}

// The classic match with one point to come back to: the last * tried, and where in the name it
// stood. Linear in practice, and never worse than the product of the two lengths.
bool Matches(std::wstring_view name, std::wstring_view pattern, size_t from, size_t end) {
  size_t n = 0, p = from;
  size_t starAt = std::wstring::npos, resumeAt = 0;
  while (n < name.size()) {
    if (p < end && pattern[p] == L'*') {
      starAt = p++;
      resumeAt = n;
    } else if (p < end && pattern[p] == L'?') {
      n += CharacterLength(name, n);
      ++p;
    } else if (p < end && Folded(pattern[p]) == Folded(name[n])) {
      ++n;
      ++p;
    } else if (starAt != std::wstring::npos) {
      p = starAt + 1;
      resumeAt += CharacterLength(name, resumeAt);
      n = resumeAt;
    } else {
      return false;
    }
  }
  while (p < end && pattern[p] == L'*') ++p;
  return p == end;
}

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

// Where the folder part of a path ends: after its last separator, or after a drive's colon.
size_t FolderPartLength(const std::wstring& path) {
  const size_t separator = path.find_last_of(L"\\/");
  if (separator != std::wstring::npos) return separator + 1;
  if (path.size() >= 2 && path[1] == L':') return 2;
  return 0;
}

// Name order (see windows_wildcards.h).
bool ComesBefore(const std::wstring& a, const std::wstring& b) {
  const int order = CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                                         static_cast<int>(b.size()), TRUE);
  if (order != CSTR_EQUAL) return order == CSTR_LESS_THAN;
  return a < b;
}

}  // namespace

size_t PathPrefixLength(std::wstring_view path) {
  if (path.size() < 4 || !IsSeparator(path[3])) return 0;
  // \\?\ and \\.\ with either separator; \??\ as the system's own names write it.
  if (IsSeparator(path[0]) && IsSeparator(path[1]) && (path[2] == L'?' || path[2] == L'.')) return 4;
  if (path.substr(0, 4) == L"\\??\\") return 4;
  return 0;
}

bool IsWildcardPattern(std::wstring_view argument) {
  return argument.find_first_of(L"*?", PathPrefixLength(argument)) != std::wstring_view::npos;
}

bool MatchesWildcard(std::wstring_view name, std::wstring_view pattern, size_t from) {
  const size_t end = pattern.size();
  if (Matches(name, pattern, from, end)) return true;
  // "x.*" also takes a name without a dot that "x" takes.
  if (end - from >= 2 && pattern[end - 1] == L'*' && pattern[end - 2] == L'.' &&
      name.find(L'.') == std::wstring_view::npos) {
    return Matches(name, pattern, from, end - 2);
  }
  return false;
}

std::vector<std::wstring> ExpandWildcard(const std::wstring& pattern) {
  const size_t folderLength = FolderPartLength(pattern);
  const size_t prefixLength = PathPrefixLength(pattern);
  if (pattern.find_first_of(L"*?", prefixLength) < folderLength) return {};
  const std::wstring folder = pattern.substr(0, folderLength);
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW((folder + L"*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return {};
  constexpr DWORD kNotTaken = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
  do {
    if (found.dwFileAttributes & kNotTaken) continue;
    if (MatchesWildcard(found.cFileName, pattern, folderLength)) names.push_back(found.cFileName);
  } while (FindNextFileW(search, &found));
  FindClose(search);
  std::sort(names.begin(), names.end(), ComesBefore);
  for (std::wstring& name : names) name.insert(0, folder);
  return names;
}
