// See source_search.h.
//
// Why the view gives the same matches as the generate button on the same text after an editor's
// copy to CP932: there each character is one unit too (a character that CP932 lacks becomes "?",
// an ASCII unit), and the pattern cannot tell one non-ASCII unit from another, or from "?": it
// is ASCII text without a backslash or a POSIX class, so it names no non-ASCII unit, no range of
// it reaches one and no escape stands for one; every element takes all non-ASCII units or none
// (element 2 and [^{}] take them all, as they take "?"; the other classes take none of them,
// nor "?"). The check below holds the pattern to that; a pattern that names non-ASCII units, or
// an escape that could, needs another way to read UTF-8.
#include "source_search.h"

#include <string>
#include <string_view>

#include "function_pattern.h"

namespace {

constexpr bool TellsNoNonAsciiUnitApart(const char* pattern) {
  for (const char* p = pattern; *p; ++p) {
    const auto c = static_cast<unsigned char>(*p);
    if (c == '\\') return false;                                  // an escape
    if (c != '\t' && (c < 0x20 || c > 0x7E)) return false;        // a byte beyond printable ASCII
    if (c == '[' && p[1] == ':') return false;                    // a POSIX class
  }
  return true;
}

static_assert(TellsNoNonAsciiUnitApart(QUELVANE_FUNCTION_PATTERN_TEXT),
              "the UTF-8 view is exact only for a pattern that tells no non-ASCII unit apart");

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
