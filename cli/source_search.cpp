// See source_search.h.
//
// Why the view gives the same matches as the generate button on the same text after an editor's
// copy to CP932: there each character is one unit too (a character that CP932 lacks becomes "?",
// an ASCII unit), so the two texts differ only where the view holds 0xA0 and the copy another
// non-ASCII unit or "?". The matches are the same when every element of the pattern takes all of
// these alike or none of them. TellsNoNonAsciiUnitApart checks the pattern text for what that
// rests on, and the argument from there is this:
// - the text is printable ASCII (and TAB) without a backslash or a POSIX class, so it names no
//   non-ASCII unit, no range of it reaches one and no escape stands for one;
// - outside a class an element is then an ASCII character other than "?" (which unescaped is a
//   quantifier), ".", or an anchor: each takes all of those units and "?" alike, or none;
// - no class lists "?", alone or within a range, so a class takes "?" exactly when it takes the
//   non-ASCII units, that is when it is negated ([^ \t(extern)#] and [^{}] take them all, the
//   other classes none).
// A pattern that fails the check needs another way to read UTF-8.
#include "source_search.h"

#include <string>
#include <string_view>

#include "function_pattern.h"

namespace {

// A byte that stands for itself in the pattern text: printable ASCII or TAB, no backslash.
constexpr bool IsPlainByte(char c) {
  return c == '\t' || (c >= 0x20 && c <= 0x7E && c != '\\');
}

constexpr bool TellsNoNonAsciiUnitApart(const char* pattern) {
  bool inClass = false;
  const char* firstMember = nullptr;  // of the open class: a "]" there is a member
  for (const char* p = pattern; *p; ++p) {
    if (!IsPlainByte(*p)) return false;           // an escape, or a byte beyond printable ASCII
    if (*p == '[' && p[1] == ':') return false;   // a POSIX class
    if (!inClass) {
      if (*p == '[') {
        inClass = true;
        if (p[1] == '^') ++p;
        firstMember = p + 1;
      }
      continue;
    }
    if (*p == ']' && p != firstMember) {
      inClass = false;
      continue;
    }
    // A member, or a range from it to the byte after "-" (a "-" before "]" is a member).
    const char low = *p;
    char high = low;
    if (p[1] == '-' && p[2] != '\0' && p[2] != ']') {
      high = p[2];
      if (!IsPlainByte(high)) return false;
      p += 2;
    }
    if (low <= '?' && '?' <= high) return false;  // the class lists "?"
  }
  return !inClass;
}

static_assert(TellsNoNonAsciiUnitApart(QUELVANE_FUNCTION_PATTERN_TEXT),
              "the UTF-8 view is exact only for a pattern that tells no non-ASCII unit apart");
// What the check refuses, each of which would break the argument above.
static_assert(!TellsNoNonAsciiUnitApart("/[^?]/") && !TellsNoNonAsciiUnitApart("/[a?]/") &&
                  !TellsNoNonAsciiUnitApart("/[!-@]/") && !TellsNoNonAsciiUnitApart("/[^]?]/") &&
                  !TellsNoNonAsciiUnitApart("/\\w/") &&
                  !TellsNoNonAsciiUnitApart("/[[:alpha:]]/") &&
                  !TellsNoNonAsciiUnitApart("/\xA0/"),
              "a class that lists ?, an escape, a POSIX class and a non-ASCII byte are refused");

// Hands each match in the view on to sink as the input's bytes that it stands for.
class InputBytes final : public ExtractionSink {
 public:
  InputBytes(ExtractionSink& sink, const InputText& text, Encoding encoding, const InputText& view)
      : sink_(sink), walk_(text.bytes(), text.length(), encoding, view.bytes()),
        encoding_(encoding) {}

  void OnMatch(std::string_view match) override {
    const char* from = walk_.TextAt(match.data());
    const char* to = walk_.TextAt(match.data() + match.size());
    if (!IsUtf16(encoding_)) {
      sink_.OnMatch(std::string_view(from, static_cast<size_t>(to - from)));
      return;
    }
    utf8_.clear();
    AppendUtf16AsUtf8(utf8_, from, to, encoding_);
    sink_.OnMatch(utf8_);
  }
  void OnEnd() override { sink_.OnEnd(); }

 private:
  ExtractionSink& sink_;
  ViewToText walk_;  // matches come in increasing order, so one walk maps them all
  Encoding encoding_;
  std::string utf8_;  // a UTF-16 input's bytes, in UTF-8
};

}  // namespace

ExtractionResult SearchSource(InputText& text, Encoding encoding, InputText& view,
                              const MatcherEntryPoints& matcher, ExtractionSink& sink, int limit,
                              BREGEXP** keptRecord) {
  if (encoding == Encoding::kCp932) {
    return RunExtraction(text.bytes(), text.length(), FunctionPattern, matcher, sink, limit,
                         keptRecord);
  }
  view.Reserve(text.length());
  view.SetLength(MakeUnitView(text.bytes(), text.length(), encoding, view.bytes()));
  InputBytes input(sink, text, encoding, view);
  return RunExtraction(view.bytes(), view.length(), FunctionPattern, matcher, input, limit,
                       keptRecord);
}
