// See source_encoding.h. The view and the walk back take a character as the same number of bytes
// (UnitLength), so that the two can never fall out of step.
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
size_t UnitLength(const unsigned char* p, const unsigned char* end) {
  const size_t length = SequenceLength(p, end);
  return length ? length : 1;
}

constexpr unsigned char kBom[] = {0xEF, 0xBB, 0xBF};

}  // namespace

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
  switch (choice) {
    case EncodingChoice::kCp932: return Encoding::kCp932;
    case EncodingChoice::kUtf8: return Encoding::kUtf8;
    case EncodingChoice::kAuto: break;
  }
  if (StartsWithUtf8Bom(text, length)) return Encoding::kUtf8;
  const size_t ascii = AsciiRunLength(text, length);
  if (ascii == length) return Encoding::kCp932;
  return IsValidUtf8(text + ascii, length - ascii) ? Encoding::kUtf8 : Encoding::kCp932;
}

size_t MakeUnitView(const char* text, size_t length, char* view) {
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  const auto* end = p + length;
  if (StartsWithUtf8Bom(text, length)) p += sizeof kBom;
  char* out = view;
  while (p < end) {
    const size_t ascii = AsciiRunLength(reinterpret_cast<const char*>(p), static_cast<size_t>(end - p));
    std::memcpy(out, p, ascii);
    out += ascii;
    p += ascii;
    if (p == end) break;
    *out++ = static_cast<char>(kViewUnit);
    p += UnitLength(p, end);
  }
  return static_cast<size_t>(out - view);
}

ViewToText::ViewToText(const char* text, size_t length, const char* view)
    : text_(text), textEnd_(text + length), view_(view) {
  if (StartsWithUtf8Bom(text, length)) text_ += sizeof kBom;
}

const char* ViewToText::TextAt(const char* at) {
  while (view_ < at) {
    // A run of ASCII bytes stands for itself, in the view and in the text alike.
    const size_t ascii = AsciiRunLength(view_, static_cast<size_t>(at - view_));
    view_ += ascii;
    text_ += ascii;
    if (view_ == at) break;
    ++view_;
    text_ += UnitLength(reinterpret_cast<const unsigned char*>(text_),
                        reinterpret_cast<const unsigned char*>(textEnd_));
  }
  return text_;
}
