// How quelvane-cli takes an input's characters. The engine works on CP932 units (a lead byte and
// its trail byte are one unit); a UTF-8 source read as CP932 would have bytes of one character
// paired with the next character's, so that a brace after one is lost. A UTF-8 input is
// therefore searched through a view shaped for the engine: every ASCII byte as it is, every
// other character (and, in a text that is not valid UTF-8, every stray byte) as one byte 0xA0,
// which CP932 holds as a unit of its own that is never part of a pair; the byte-order mark is
// left out. A match in the view is then mapped back to the input's own bytes.
//
// A UTF-16 input (Notepad's and Visual Studio's "Unicode", Windows PowerShell's >) is searched
// through the same view, made from its units: every ASCII character as its byte, every other
// character (a surrogate pair too) as 0xA0. The view of a UTF-16 text is therefore the view of
// the same text in UTF-8, and so are the matches; the declarations are its characters written
// in UTF-8, the program's output being one byte stream. A UTF-16 text is read only as far as
// it is text: an unpaired surrogate, or an odd byte at the end, ends it (UnreadablePart).
//
// What decides (auto): a text that begins with the UTF-16LE or UTF-16BE byte-order mark is
// UTF-16 in that order; one that begins with the UTF-8 byte-order mark, or that is valid UTF-8
// (RFC 3629: no overlong form, no surrogate, nothing past U+10FFFF) and holds at least one
// non-ASCII byte, is UTF-8; anything else is CP932. A text of ASCII alone reads the same either
// way and is searched as it stands.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// What --encoding asks for. kUtf16 follows the text's byte-order mark, little-endian without one
// (as Windows writes UTF-16).
enum class EncodingChoice { kAuto, kCp932, kUtf8, kUtf16, kUtf16Le, kUtf16Be };
enum class Encoding { kCp932, kUtf8, kUtf16Le, kUtf16Be };

// The choice that an --encoding value names, in any case, with or without - and _, and by the
// usual other names (Shift_JIS, sjis, windows-31j, UTF-16LE...); false when it names none.
bool EncodingNamed(std::string_view name, EncodingChoice& choice);

// The byte that stands for one character in the view.
constexpr unsigned char kViewUnit = 0xA0;

// The length of the run of ASCII bytes at the start of [text, text + length), read a machine
// word at a time: every input of a tree goes through it whole.
size_t AsciiRunLength(const char* text, size_t length);

bool StartsWithUtf8Bom(const char* text, size_t length);
bool IsValidUtf8(const char* text, size_t length);

bool IsUtf16(Encoding encoding);
// The UTF-16 unit at p, in the byte order of encoding (kUtf16Le or kUtf16Be).
char16_t Utf16Unit(const char* p, Encoding encoding);

// The encoding an input is searched in.
Encoding EncodingOf(const char* text, size_t length, EncodingChoice choice);

// Where a text stops being text in its encoding, and why; what is null when all of it is text
// (CP932 and UTF-8 always are: each byte is a unit at worst).
struct Unreadable {
  size_t at = 0;             // the offset of the first byte that is not text
  const char* what = nullptr;
};
Unreadable UnreadablePart(const char* text, size_t length, Encoding encoding);

// Writes the view of a UTF-8 or UTF-16 text (all of it text, see UnreadablePart) into view,
// which has room for length bytes; returns the view's length (never more than the text's).
size_t MakeUnitView(const char* text, size_t length, Encoding encoding, char* view);

// Walks a view and its text in step: for positions in the view that never go back, the
// positions of the same places in the text, in time linear in the text overall.
class ViewToText {
 public:
  ViewToText(const char* text, size_t length, Encoding encoding, const char* view);
  // The place in the text that stands where at stands in the view; at is never before the place
  // asked for last.
  const char* TextAt(const char* at);

 private:
  const char* text_;       // where the view's cursor stands in the text
  const char* textEnd_;
  Encoding encoding_;
  const char* view_;       // the view's cursor
};

// Appends the character c in UTF-8.
void AppendUtf8(std::string& out, char32_t c);

// Appends [from, to) of a UTF-16 text (whole characters, in the order of encoding) in UTF-8.
void AppendUtf16AsUtf8(std::string& out, const char* from, const char* to, Encoding encoding);
