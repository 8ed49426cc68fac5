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
bool Matches(std::wstring_view name, const std::wstring& pattern, const std::vector<bool>& quoted,
             size_t from, size_t end) {
  size_t n = 0, p = from;
  size_t starAt = std::wstring::npos, resumeAt = 0;
  while (n < name.size()) {
    if (p < end && pattern[p] == L'*' && !quoted[p]) {
      starAt = p++;
      resumeAt = n;
    } else if (p < end && pattern[p] == L'?' && !quoted[p]) {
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
  while (p < end && pattern[p] == L'*' && !quoted[p]) ++p;
  return p == end;
}

// Where the folder part of a path ends: after its last separator, or after a drive's colon.
size_t FolderPartLength(const std::wstring& path) {
  const size_t separator = path.find_last_of(L"\\/");
  if (separator != std::wstring::npos) return separator + 1;
  if (path.size() >= 2 && path[1] == L':') return 2;
  return 0;
}

// Name order: without regard to case, as the Explorer and dir show it, then by the units.
bool ComesBefore(const std::wstring& a, const std::wstring& b) {
  const int order = CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                                         static_cast<int>(b.size()), TRUE);
  if (order != CSTR_EQUAL) return order == CSTR_LESS_THAN;
  return a < b;
}

}  // namespace

bool MatchesWildcard(std::wstring_view name, const CommandArgument& argument, size_t from) {
  const std::wstring& pattern = argument.text;
  const size_t end = pattern.size();
  if (Matches(name, pattern, argument.quoted, from, end)) return true;
  // "x.*" also takes a name without a dot that "x" takes.
  if (end - from >= 2 && pattern[end - 1] == L'*' && !argument.quoted[end - 1] &&
      pattern[end - 2] == L'.' && name.find(L'.') == std::wstring_view::npos) {
    return Matches(name, pattern, argument.quoted, from, end - 2);
  }
  return false;
}

std::vector<std::wstring> ExpandWildcard(const CommandArgument& argument) {
  const size_t folderLength = FolderPartLength(argument.text);
  for (size_t i = 0; i < folderLength; ++i) {
    const wchar_t c = argument.text[i];
    if ((c == L'*' || c == L'?') && !argument.quoted[i]) return {};
  }
  const std::wstring folder = argument.text.substr(0, folderLength);
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW((folder + L"*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return {};
  do {
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    if (MatchesWildcard(found.cFileName, argument, folderLength)) names.push_back(found.cFileName);
  } while (FindNextFileW(search, &found));
  FindClose(search);
  std::sort(names.begin(), names.end(), ComesBefore);
  for (std::wstring& name : names) name.insert(0, folder);
  return names;
}
