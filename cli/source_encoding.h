// How quelvane-cli takes an input's characters. The engine works on CP932 units (a lead byte and
// its trail byte are one unit); a UTF-8 source read as CP932 would have bytes of one character
// paired with the next character's, so that a brace after one is lost. A UTF-8 input is
// therefore searched through a view shaped for the engine: every ASCII byte as it is, every
// other character (and, in a text that is not valid UTF-8, every stray byte) as one byte 0xA0,
// which CP932 holds as a unit of its own that is never part of a pair; the byte-order mark is
// left out. A match in the view is then mapped back to the input's own bytes.
//
// What decides (auto): a text that begins with the UTF-8 byte-order mark, or that is valid UTF-8
// (RFC 3629: no overlong form, no surrogate, nothing past U+10FFFF) and holds at least one
// non-ASCII byte, is UTF-8; anything else is CP932. A text of ASCII alone reads the same either
// way and is searched as it stands.
#pragma once

#include <cstddef>

enum class EncodingChoice { kAuto, kCp932, kUtf8 };
enum class Encoding { kCp932, kUtf8 };

// The byte that stands for one character in the view.
constexpr unsigned char kViewUnit = 0xA0;

// The length of the run of ASCII bytes at the start of [text, text + length), read a machine
// word at a time: every input of a tree goes through it whole.
size_t AsciiRunLength(const char* text, size_t length);

bool StartsWithUtf8Bom(const char* text, size_t length);
bool IsValidUtf8(const char* text, size_t length);

// The encoding an input is searched in.
Encoding EncodingOf(const char* text, size_t length, EncodingChoice choice);

// Writes the view of a UTF-8 text into view, which has room for length bytes; returns the
// view's length (never more than the text's).
size_t MakeUnitView(const char* text, size_t length, char* view);

// Walks a view and its text in step: for positions in the view that never go back, the
// positions of the same places in the text, in time linear in the text overall.
class ViewToText {
 public:
  ViewToText(const char* text, size_t length, const char* view);
  // The place in the text that stands where at stands in the view; at is never before the place
  // asked for last.
  const char* TextAt(const char* at);

 private:
  const char* text_;       // where the view's cursor stands in the text
  const char* textEnd_;
  const char* view_;       // the view's cursor
};
