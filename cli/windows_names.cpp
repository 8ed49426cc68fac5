// See windows_names.h.
#include "windows_names.h"

#include <windows.h>

#include <cstdio>
#include <cstring>

#include "source_encoding.h"

namespace {

// What cmd takes for something other than part of a name: its own list of the characters that
// make a completed file name need quotes, and the ones it gives a meaning to besides.
bool SpecialToCmd(wchar_t c) {
  return c != 0 && std::wcschr(L" \t&<>[]{}^=;!'+,`~()%|", c) != nullptr;
}

// Written as <U+XXXX> whatever the code page: controls, and the characters the form uses.
bool AlwaysWrittenAsCodePoint(char32_t c) {
  return c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0) || c == U'<' || c == U'>' ||
         c == U'"' || (c >= 0xD800 && c <= 0xDFFF);
}

void AppendCodePoint(std::string& out, char32_t c) {
  char form[16];
  std::snprintf(form, sizeof form, "<U+%04X>", static_cast<unsigned>(c));
  out += form;
}

// The character's bytes in codePage when the code page holds it exactly (no best fit, no
// default character, and the bytes read back as the same character); false otherwise.
bool AppendInCodePage(std::string& out, const wchar_t* units, int count, unsigned codePage) {
  char bytes[16];
  BOOL usedDefault = FALSE;
  const int length = WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, units, count, bytes,
                                         sizeof bytes, nullptr, &usedDefault);
  if (length <= 0 || usedDefault) return false;
  wchar_t back[4];
  const int backLength = MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes, length, back, 4);
  if (backLength != count || std::wmemcmp(back, units, count) != 0) return false;
  out.append(bytes, static_cast<size_t>(length));
  return true;
}

// The name's bytes; asName: every control character and <, > and " as a code point, in quotes
// where cmd needs them; otherwise ASCII as it is and nothing quoted.
std::string Shown(std::wstring_view name, unsigned codePage, bool asName) {
  std::string out;
  bool needsQuotes = name.empty();
  for (size_t at = 0; at < name.size();) {
    const wchar_t* units = name.data() + at;
    int count = 1;
    char32_t c = units[0];
    if (IS_HIGH_SURROGATE(units[0]) && at + 1 < name.size() && IS_LOW_SURROGATE(units[1])) {
      count = 2;
      c = 0x10000 + ((static_cast<char32_t>(units[0]) - 0xD800) << 10) + (units[1] - 0xDC00);
    }
    at += static_cast<size_t>(count);
    if (asName ? AlwaysWrittenAsCodePoint(c) : c >= 0xD800 && c <= 0xDFFF) {
      AppendCodePoint(out, c);
      needsQuotes = true;
    } else if (c < 0x80) {
      out += static_cast<char>(c);
      if (SpecialToCmd(static_cast<wchar_t>(c))) needsQuotes = true;
    } else if (codePage == CP_UTF8) {
      AppendUtf8(out, c);  // every character is there (WC_NO_BEST_FIT_CHARS is refused for it)
    } else if (!AppendInCodePage(out, units, count, codePage)) {
      AppendCodePoint(out, c);
      needsQuotes = true;
    }
  }
  if (asName && needsQuotes) return "\"" + out + "\"";
  return out;
}

}  // namespace

unsigned MessageCodePage() {
  const unsigned console = GetConsoleOutputCP();
  return console != 0 ? console : GetACP();
}

std::string ShownName(std::wstring_view name, unsigned codePage) {
  return Shown(name, codePage, true);
}

std::string InCodePage(std::wstring_view text, unsigned codePage) {
  return Shown(text, codePage, false);
}
