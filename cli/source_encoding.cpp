// See source_encoding.h. The view and the walk back take a character as the same number of bytes
// (Utf8CharacterBytes in UTF-8, Utf16CharacterBytes in UTF-16), so that the two can never fall
// out of step.
#include "source_encoding.h"

#include <cstdint>
#include <cstring>

namespace {

constexpr uint64_t kHighBits = 0x8080808080808080ull;

uint64_t Word(const char* p) {
  uint64_t word;
  std::memcpy(&word, p, sizeof word);
  return word;
}

// The length (2 to 4) of the valid UTF-8 sequence at p, or 0 when none begins there.
size_t SequenceLength(const unsigned char* p, const unsigned char* end) {
  const unsigned lead = p[0];
  const size_t left = static_cast<size_t>(end - p);
  auto follows = [](unsigned char c) { return (c & 0xC0) == 0x80; };
  if (lead >= 0xC2 && lead <= 0xDF) return left >= 2 && follows(p[1]) ? 2 : 0;
  if (lead >= 0xE0 && lead <= 0xEF) {
    if (left < 3) return 0;
    // E0 would be overlong below A0; ED A0 to ED BF are the surrogates.
    const unsigned low = lead == 0xE0 ? 0xA0 : 0x80, high = lead == 0xED ? 0x9F : 0xBF;
    return p[1] >= low && p[1] <= high && follows(p[2]) ? 3 : 0;
  }
  if (lead >= 0xF0 && lead <= 0xF4) {
    if (left < 4) return 0;
    // F0 would be overlong below 90; F4 90 and above lie past U+10FFFF.
    const unsigned low = lead == 0xF0 ? 0x90 : 0x80, high = lead == 0xF4 ? 0x8F : 0xBF;
    return p[1] >= low && p[1] <= high && follows(p[2]) && follows(p[3]) ? 4 : 0;
  }
  return 0;
}

// How many bytes of the text one unit of the view stands for, at a non-ASCII byte: a whole
// valid sequence, or the stray byte alone.
size_t Utf8CharacterBytes(const unsigned char* p, const unsigned char* end) {
  const size_t length = SequenceLength(p, end);
  return length ? length : 1;
}

constexpr unsigned char kBom[] = {0xEF, 0xBB, 0xBF};
constexpr char16_t kUtf16Bom = 0xFEFF;

bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// How many bytes the UTF-16 character at p takes: 4 for a surrogate pair, else 2.
size_t Utf16CharacterBytes(const char* p, const char* end, Encoding encoding) {
  return end - p >= 4 && IsHighSurrogate(Utf16Unit(p, encoding)) &&
                 IsLowSurrogate(Utf16Unit(p + 2, encoding))
             ? 4
             : 2;
}

// The bytes of the byte-order mark that the text begins with in its encoding, which is no part
// of the text.
size_t ByteOrderMarkLength(const char* text, size_t length, Encoding encoding) {
  if (encoding == Encoding::kUtf8) return StartsWithUtf8Bom(text, length) ? sizeof kBom : 0;
  if (IsUtf16(encoding)) return length >= 2 && Utf16Unit(text, encoding) == kUtf16Bom ? 2 : 0;
  return 0;
}

// The name as the table below writes it: in lower case, without "-" and "_".
std::string Folded(std::string_view name) {
  std::string folded;
  for (char c : name) {
    if (c == '-' || c == '_') continue;
    folded += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  }
  return folded;
}

struct EncodingName {
  const char* folded;
  EncodingChoice choice;
};

// Shift_JIS and its names stand for CP932 as Windows takes them: its Japanese code page.
constexpr EncodingName kEncodingNames[] = {
    {"auto", EncodingChoice::kAuto},
    {"cp932", EncodingChoice::kCp932},     {"ms932", EncodingChoice::kCp932},
    {"windows31j", EncodingChoice::kCp932}, {"shiftjis", EncodingChoice::kCp932},
    {"sjis", EncodingChoice::kCp932},
    {"utf8", EncodingChoice::kUtf8},
    {"utf16", EncodingChoice::kUtf16},      {"utf16le", EncodingChoice::kUtf16Le},
    {"utf16be", EncodingChoice::kUtf16Be},
};

}  // namespace

bool EncodingNamed(std::string_view name, EncodingChoice& choice) {
  const std::string folded = Folded(name);
  for (const EncodingName& known : kEncodingNames) {
    if (folded == known.folded) {
      choice = known.choice;
      return true;
    }
  }
  return false;
}

bool IsUtf16(Encoding encoding) {
  return encoding == Encoding::kUtf16Le || encoding == Encoding::kUtf16Be;
}

char16_t Utf16Unit(const char* p, Encoding encoding) {
  const auto first = static_cast<unsigned char>(p[0]), second = static_cast<unsigned char>(p[1]);
  return static_cast<char16_t>(encoding == Encoding::kUtf16Be ? first << 8 | second
                                                              : second << 8 | first);
}

size_t AsciiRunLength(const char* text, size_t length) {
  size_t at = 0;
  // Four words a step with one test, then word by word, then byte by byte.
  for (; at + 32 <= length; at += 32) {
    const char* p = text + at;
    if ((Word(p) | Word(p + 8) | Word(p + 16) | Word(p + 24)) & kHighBits) break;
  }
  for (; at + 8 <= length; at += 8) {
    if (Word(text + at) & kHighBits) break;
  }
  while (at < length && static_cast<unsigned char>(text[at]) < 0x80) ++at;
  return at;
}

bool StartsWithUtf8Bom(const char* text, size_t length) {
  return length >= sizeof kBom && std::memcmp(text, kBom, sizeof kBom) == 0;
}

bool IsValidUtf8(const char* text, size_t length) {
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  const auto* end = p + length;
  while (p < end) {
    p += AsciiRunLength(reinterpret_cast<const char*>(p), static_cast<size_t>(end - p));
    if (p == end) break;
    const size_t sequence = SequenceLength(p, end);
    if (!sequence) return false;
    p += sequence;
  }
  return true;
}

Encoding EncodingOf(const char* text, size_t length, EncodingChoice choice) {
  const bool bigEndianMark = length >= 2 && Utf16Unit(text, Encoding::kUtf16Be) == kUtf16Bom;
  const bool littleEndianMark = length >= 2 && Utf16Unit(text, Encoding::kUtf16Le) == kUtf16Bom;
  switch (choice) {
    case EncodingChoice::kCp932: return Encoding::kCp932;
    case EncodingChoice::kUtf8: return Encoding::kUtf8;
    case EncodingChoice::kUtf16: return bigEndianMark ? Encoding::kUtf16Be : Encoding::kUtf16Le;
    case EncodingChoice::kUtf16Le: return Encoding::kUtf16Le;
    case EncodingChoice::kUtf16Be: return Encoding::kUtf16Be;
    case EncodingChoice::kAuto: break;
  }
  if (littleEndianMark) return Encoding::kUtf16Le;
  if (bigEndianMark) return Encoding::kUtf16Be;
  if (StartsWithUtf8Bom(text, length)) return Encoding::kUtf8;
  const size_t ascii = AsciiRunLength(text, length);
  if (ascii == length) return Encoding::kCp932;
  return IsValidUtf8(text + ascii, length - ascii) ? Encoding::kUtf8 : Encoding::kCp932;
}

Unreadable UnreadablePart(const char* text, size_t length, Encoding encoding) {
  if (!IsUtf16(encoding)) return {};
  const char* const end = text + length;
  for (const char* p = text; end - p >= 2;) {
    const char16_t unit = Utf16Unit(p, encoding);
    if (IsHighSurrogate(unit) || IsLowSurrogate(unit)) {
      if (Utf16CharacterBytes(p, end, encoding) != 4) {
        return {static_cast<size_t>(p - text), "an unpaired surrogate"};
      }
      p += 4;
    } else {
      p += 2;
    }
  }
  if (length % 2 == 1) return {length - 1, "a byte too many at the end"};
  return {};
}

size_t MakeUnitView(const char* text, size_t length, Encoding encoding, char* view) {
  const char* const end = text + length;
  char* out = view;
  if (IsUtf16(encoding)) {
    for (const char* p = text + ByteOrderMarkLength(text, length, encoding); end - p >= 2;) {
      const char16_t unit = Utf16Unit(p, encoding);
      *out++ = static_cast<char>(unit < 0x80 ? unit : kViewUnit);
      p += Utf16CharacterBytes(p, end, encoding);
    }
    return static_cast<size_t>(out - view);
  }
  for (const char* p = text + ByteOrderMarkLength(text, length, encoding); p < end;) {
    const size_t ascii = AsciiRunLength(p, static_cast<size_t>(end - p));
    std::memcpy(out, p, ascii);
    out += ascii;
    p += ascii;
    if (p == end) break;
    *out++ = static_cast<char>(kViewUnit);
    p += Utf8CharacterBytes(reinterpret_cast<const unsigned char*>(p),
                            reinterpret_cast<const unsigned char*>(end));
  }
  return static_cast<size_t>(out - view);
}

ViewToText::ViewToText(const char* text, size_t length, Encoding encoding, const char* view)
    : text_(text + ByteOrderMarkLength(text, length, encoding)),
      textEnd_(text + length),
      encoding_(encoding),
      view_(view) {}

const char* ViewToText::TextAt(const char* at) {
  while (view_ < at) {
    // A run of ASCII bytes stands for itself, in the view and in the text alike.
    const size_t ascii = AsciiRunLength(view_, static_cast<size_t>(at - view_));
    view_ += ascii;
    if (IsUtf16(encoding_)) {
      text_ += 2 * ascii;
      if (view_ == at) break;
      ++view_;
      text_ += Utf16CharacterBytes(text_, textEnd_, encoding_);
      continue;
    }
    text_ += ascii;
    if (view_ == at) break;
    ++view_;
    text_ += Utf8CharacterBytes(reinterpret_cast<const unsigned char*>(text_),
                                reinterpret_cast<const unsigned char*>(textEnd_));
  }
  return text_;
}

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

void AppendUtf16AsUtf8(std::string& out, const char* from, const char* to, Encoding encoding) {
  while (to - from >= 2) {
    const char16_t unit = Utf16Unit(from, encoding);
    if (Utf16CharacterBytes(from, to, encoding) == 4) {
      const char16_t low = Utf16Unit(from + 2, encoding);
      AppendUtf8(out, 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (low - 0xDC00));
      from += 4;
    } else {
      AppendUtf8(out, unit);
      from += 2;
    }
  }
}
