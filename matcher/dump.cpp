// A dump of the parsed pattern, as in "cat{lit{a}star{cls{0-9}}}", for tests and debugging.
// Non-capturing groups leave no trace of their own: their structure shows in their contents.
#include <cstdio>

#include "regexp.h"

namespace matcher {
namespace {

// Printable ASCII stands for itself. Anything else, and the dump's own marks (braces, backslash,
// hyphen), goes out as hex, so that a literal brace cannot pass for structure.
void AppendUnit(std::string& out, unsigned code) {
  char text[16];
  if (code > 0xFF) {
    // Lead byte first: code 0x82A0 gives \x82\xA0, eight characters and the terminator, which text
    // has room for.
    std::snprintf(text, sizeof text, "\\x%02X\\x%02X", code >> 8, code & 0xFF);
  } else if (code >= 0x21 && code < 0x7F && code != '{' && code != '}' && code != '\\' && code != '-') {
    text[0] = char(code), text[1] = 0;
  } else {
    std::snprintf(text, sizeof text, "\\x%02X", code);
  }
  out += text;
}

// Prints the set as stored: for a negated class, a caret and then the units it excludes.
void AppendClass(std::string& out, const CharClass& set) {
  if (set.negated) out += '^';
  for (unsigned b = 0; b < 256; ++b) {
    if (!set.HasByte(b)) continue;
    // Grow the run while the next byte is also in the set: 0x30 to 0x39 come out as 0-9, a lone
    // byte without a hyphen.
    unsigned last = b;
    while (last + 1 < 256 && set.HasByte(last + 1)) ++last;
    AppendUnit(out, b);
    if (last > b) {
      out += '-';
      AppendUnit(out, last);
    }
    // The loop's own increment then steps past the run, so no byte is printed twice.
    b = last;
  }
  for (const auto& range : set.pairs) {
    AppendUnit(out, range.first);
    if (range.second > range.first) {
      out += '-';
      AppendUnit(out, range.second);
    }
  }
}

const char* AssertionName(Assertion assertion) {
  switch (assertion) {
    case Assertion::kBeginText: return "bot";
    case Assertion::kBeginLine: return "bol";
    case Assertion::kEndText: return "eot";
    case Assertion::kEndTextOrLast: return "eotnl";
    case Assertion::kEndLine: return "eol";
    case Assertion::kWordBoundary: return "wb";
    case Assertion::kNotWordBoundary: return "nwb";
  }
  return "?";
}

void DumpNode(std::string& out, const Regexp& regexp, const Node& node) {
  switch (node.kind) {
    case NodeKind::kEmpty: out += "empty"; return;
    case NodeKind::kLiteral:
      out += node.fold ? "litfold{" : "lit{";
      AppendUnit(out, node.code);
      out += '}';
      return;
    case NodeKind::kClass:
      out += "cls{";
      AppendClass(out, regexp.classes[node.classIndex]);
      out += '}';
      return;
    case NodeKind::kAny: out += node.dotAll ? "any" : "dot"; return;
    case NodeKind::kAssert: out += AssertionName(node.assertion); return;
    case NodeKind::kGroup:
      // Returns at once, as no brace was opened that the end of the function would have to close.
      if (node.capture == 0) return DumpNode(out, regexp, *node.children[0]);
      out += "cap" + std::to_string(node.capture) + "{";
      break;
    case NodeKind::kConcat: out += "cat{"; break;
    case NodeKind::kAlternate: out += "alt{"; break;
    case NodeKind::kRepeat: {
      // Lazy repeats get an n in front, as in nstar{ for *?.
      if (!node.greedy) out += 'n';
      // A negative max means no bound, so {2,} falls through to rep{2,}{ with the upper count left
      // blank.
      if (node.min == 0 && node.max < 0) out += "star{";
      else if (node.min == 1 && node.max < 0) out += "plus{";
      else if (node.min == 0 && node.max == 1) out += "que{";
      else out += "rep{" + std::to_string(node.min) + "," + (node.max < 0 ? std::string() : std::to_string(node.max)) + "}{";
      break;
    }
  }
  // Only kinds that left one brace open get here; leaves have returned.
  for (const auto& child : node.children) DumpNode(out, regexp, *child);
  out += '}';
}

}  // namespace

std::string Dump(const Regexp& regexp) {
  std::string out;
  // A pattern without a tree dumps as an empty string.
  if (regexp.root) DumpNode(out, regexp, *regexp.root);
  return out;
}

}  // namespace matcher
