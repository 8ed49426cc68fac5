// See quote_name.h. The rules follow what coreutils prints (cat, cp and the others quote file
// names this way): the same characters call for quotes, the same escapes are written, and a
// name whose only special character is a single quote goes between double quotes. Where a name
// holds both a single quote and a control character, coreutils sometimes begins its quoting with
// a further empty '' pair; that pair means nothing to the shell, and it is not copied.
#include "quote_name.h"

#include <cstdint>
#include <cstring>

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

// One character of a name: its length in bytes, and whether it can be shown as it stands.
struct Character {
  size_t length;
  bool printable;
};

#ifdef _WIN32
// A character of the ANSI code page, which is what the program's arguments are in.
Character NonAsciiCharacter(std::string_view name, size_t at) {
  const auto lead = static_cast<unsigned char>(name[at]);
  const size_t length = IsDBCSLeadByte(lead) && at + 1 < name.size() ? 2 : 1;
  wchar_t wide[2];
  int count = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, name.data() + at,
                                  static_cast<int>(length), wide, 2);
  // A code page may map a byte to a C1 control character; that is no more printable than ESC.
  if (count == 1 && !(wide[0] >= 0x80 && wide[0] < 0xA0)) return {length, true};
  return {1, false};
}
#else
// A UTF-8 character; an overlong form, a surrogate, a stray continuation byte or a sequence cut
// short is no character, and each of its bytes is escaped on its own.
Character NonAsciiCharacter(std::string_view name, size_t at) {
  const auto lead = static_cast<unsigned char>(name[at]);
  size_t length;
  uint32_t code;
  uint32_t least;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, code = lead & 0x1F, least = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, code = lead & 0x0F, least = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, code = lead & 0x07, least = 0x10000;
  } else {
    return {1, false};
  }
  if (at + length > name.size()) return {1, false};
  for (size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(name[at + i]);
    if ((next & 0xC0) != 0x80) return {1, false};
    code = code << 6 | (next & 0x3F);
  }
  if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return {1, false};
  // The C1 controls (U+0080 to U+009F) are control characters to a terminal too.
  return {length, code >= 0xA0};
}
#endif

Character CharacterAt(std::string_view name, size_t at) {
  const auto c = static_cast<unsigned char>(name[at]);
  if (c < 0x80) return {1, c >= 0x20 && c != 0x7F};
  return NonAsciiCharacter(name, at);
}

// Whether the ASCII character c, at position at of a name of size bytes, makes the shell read
// the name otherwise than as one plain word (the colon: so that it cannot be taken for the
// message's own separator).
bool CallsForQuotes(char c, size_t at, size_t size) {
  if (std::strchr(" !\"$&'()*:;<=>?[\\^`|", c)) return true;
  if ((c == '#' || c == '~') && at == 0) return true;
  if ((c == '{' || c == '}') && size == 1) return true;
  return false;
}

// Whether c may stand between double quotes as it is, and there means the same as unquoted.
bool FitsDoubleQuotes(char c, size_t at) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  if (std::strchr("%+,-./:@]_ '", c)) return true;
  return (c == '#' || c == '~') && at == 0;
}

void AppendEscape(std::string& out, unsigned char c) {
  static const char kNamed[] = "\a\b\t\n\v\f\r";
  static const char kLetters[] = "abtnvfr";
  if (c != 0) {
    if (const char* named = std::strchr(kNamed, c)) {
      out += '\\';
      out += kLetters[named - kNamed];
      return;
    }
  }
  out += '\\';
  out += static_cast<char>('0' + (c >> 6));
  out += static_cast<char>('0' + ((c >> 3) & 7));
  out += static_cast<char>('0' + (c & 7));
}

std::string Quote(std::string_view name, bool always) {
  bool needsQuotes = always || name.empty();
  bool hasSingleQuote = false;
  bool doubleQuotesFit = true;
  for (size_t at = 0; at < name.size();) {
    const Character character = CharacterAt(name, at);
    if (!character.printable) {
      needsQuotes = true;
      doubleQuotesFit = false;
    } else if (character.length == 1) {
      const char c = name[at];
      if (CallsForQuotes(c, at, name.size())) needsQuotes = true;
      if (c == '\'') hasSingleQuote = true;
      if (!FitsDoubleQuotes(c, at)) doubleQuotesFit = false;
    }
    at += character.length;
  }
  if (!needsQuotes) return std::string(name);
  if (hasSingleQuote && doubleQuotesFit) return "\"" + std::string(name) + "\"";

  // Between single quotes everything stands for itself but the quote itself, written '\'',
  // and what cannot be shown, written in $'...' escapes between two quoted stretches.
  std::string out = "'";
  bool inEscapes = false;
  for (size_t at = 0; at < name.size();) {
    const Character character = CharacterAt(name, at);
    if (!character.printable) {
      if (!inEscapes) out += "'$'";
      inEscapes = true;
      for (size_t i = 0; i < character.length; ++i)
        AppendEscape(out, static_cast<unsigned char>(name[at + i]));
    } else if (name[at] == '\'') {
      out += "'\\''";  // its first quote ends the stretch, escaped or not
      inEscapes = false;
    } else {
      if (inEscapes) out += "''";
      inEscapes = false;
      out.append(name, at, character.length);
    }
    at += character.length;
  }
  out += "'";
  return out;
}

}  // namespace

std::string QuotedName(std::string_view name) { return Quote(name, false); }

std::string QuotedAlways(std::string_view text) { return Quote(text, true); }
