// How quelvane-cli takes an input's characters (source_encoding.h, source_search.h): which inputs
// are UTF-8 or UTF-16, which --encoding names it knows, where a UTF-16 text stops being text,
// what the engine's view of a text holds and how its places map back, and, as oracles, that a
// UTF-8 text gives the declarations the generate button gives for the same text in CP932 (each
// character that CP932 lacks there as "?", as an editor's copy makes it), in the UTF-8 text's
// own bytes, and that the same text in UTF-16 gives those same bytes. The engine and the tool's
// pattern are the real ones.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "bregexp.h"
#include "extraction.h"
#include "function_pattern.h"
#include "source_encoding.h"
#include "source_search.h"

namespace {

constexpr char kBom[] = "\xEF\xBB\xBF";

TEST(AsciiRun, EndsAtTheFirstByteFromEightyUpAtEveryPlaceAndAlignment) {
  // Every place in and around the blocks of four words and of one word, from every alignment.
  std::string buffer(200, 'a');
  for (size_t offset = 0; offset < 8; ++offset) {
    for (size_t length : {size_t{0}, size_t{1}, size_t{7}, size_t{8}, size_t{31}, size_t{32},
                          size_t{33}, size_t{64}, size_t{100}}) {
      const char* text = buffer.data() + offset;
      EXPECT_EQ(AsciiRunLength(text, length), length) << offset << " " << length;
      for (size_t at = 0; at < length; ++at) {
        for (char high : {'\x80', '\xFF'}) {
          buffer[offset + at] = high;
          EXPECT_EQ(AsciiRunLength(text, length), at) << offset << " " << length << " " << at;
          buffer[offset + at] = 'a';
        }
      }
    }
  }
}

struct Utf8Case {
  const char* name;
  std::string text;
  bool valid;
};
void PrintTo(const Utf8Case& row, std::ostream* out) { *out << row.name; }

class Utf8Validity : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8Validity, FollowsRfc3629) {
  EXPECT_EQ(IsValidUtf8(GetParam().text.data(), GetParam().text.size()), GetParam().valid);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, Utf8Validity,
    ::testing::Values(
        Utf8Case{"Empty", "", true},
        Utf8Case{"Ascii", "int f(void)\r\n", true},
        Utf8Case{"TwoBytes", "caf\xC3\xA9", true},
        Utf8Case{"ThreeBytes", "\xE3\x83\xAA\xE3\x82\xB9\xE3\x83\x88", true},
        Utf8Case{"FourBytes", "\xF0\x9F\x98\x80", true},
        Utf8Case{"LastCodePoint", "\xF4\x8F\xBF\xBF", true},
        Utf8Case{"PastTheLastCodePoint", "\xF4\x90\x80\x80", false},
        Utf8Case{"LeadBeyondF4", "\xF5\x80\x80\x80", false},
        Utf8Case{"OverlongTwoBytes", "\xC0\xAF", false},
        Utf8Case{"OverlongC1", "\xC1\xBF", false},
        Utf8Case{"OverlongThreeBytes", "\xE0\x9F\xBF", false},
        Utf8Case{"SmallestThreeBytes", "\xE0\xA0\x80", true},
        Utf8Case{"OverlongFourBytes", "\xF0\x8F\xBF\xBF", false},
        Utf8Case{"SmallestFourBytes", "\xF0\x90\x80\x80", true},
        Utf8Case{"LastBeforeSurrogates", "\xED\x9F\xBF", true},
        Utf8Case{"Surrogate", "\xED\xA0\x80", false},
        Utf8Case{"LoneContinuation", "a\x80", false},
        Utf8Case{"CutShortAtTheEnd", "a\xE3\x83", false},
        Utf8Case{"CutShortBeforeAscii", "\xE3\x83" "a", false},
        Utf8Case{"Cp932", "\x95\x5c\x8e\xa6", false},
        Utf8Case{"AfterALongAsciiRun", std::string(100, 'x') + "\xE3\x83\xAA" + std::string(40, 'y'), true},
        Utf8Case{"BadAfterALongAsciiRun", std::string(100, 'x') + "\xFF", false}),
    [](const auto& info) { return std::string(info.param.name); });

struct EncodingCase {
  const char* name;
  std::string text;
  EncodingChoice choice;
  Encoding encoding;
};
void PrintTo(const EncodingCase& row, std::ostream* out) { *out << row.name; }

class EncodingChoiceRows : public ::testing::TestWithParam<EncodingCase> {};

TEST_P(EncodingChoiceRows, DecidesHowTheInputIsRead) {
  const EncodingCase& row = GetParam();
  EXPECT_EQ(EncodingOf(row.text.data(), row.text.size(), row.choice), row.encoding);
}

constexpr EncodingChoice kAuto = EncodingChoice::kAuto;
constexpr Encoding kCp932 = Encoding::kCp932;
constexpr Encoding kUtf8 = Encoding::kUtf8;
constexpr Encoding kUtf16Le = Encoding::kUtf16Le;
constexpr Encoding kUtf16Be = Encoding::kUtf16Be;

INSTANTIATE_TEST_SUITE_P(
    Rows, EncodingChoiceRows,
    ::testing::Values(
        EncodingCase{"AsciiIsReadAsItStands", "int f(void)", kAuto, kCp932},
        EncodingCase{"EmptyIsReadAsItStands", "", kAuto, kCp932},
        EncodingCase{"ValidUtf8", "int f(void) /* \xE8\xA1\xA8 */", kAuto, kUtf8},
        EncodingCase{"ByteOrderMark", std::string(kBom) + "int f(void)", kAuto, kUtf8},
        EncodingCase{"ByteOrderMarkBeforeInvalid", std::string(kBom) + "\xFF", kAuto, kUtf8},
        EncodingCase{"InvalidUtf8IsCp932", "int f(void) /* \x95\x5c */", kAuto, kCp932},
        EncodingCase{"ForcedCp932", "\xE8\xA1\xA8", EncodingChoice::kCp932, kCp932},
        EncodingCase{"ForcedUtf8", "\x95\x5c", EncodingChoice::kUtf8, kUtf8},
        EncodingCase{"Utf16LeByteOrderMark", std::string("\xFF\xFEi\0", 4), kAuto, kUtf16Le},
        EncodingCase{"Utf16BeByteOrderMark", std::string("\xFE\xFF\0i", 4), kAuto, kUtf16Be},
        EncodingCase{"Utf16WithoutAMarkIsJudgedAsBefore", std::string("i\0n\0", 4), kAuto, kCp932},
        EncodingCase{"Utf16FollowsTheMark", "\xFE\xFF", EncodingChoice::kUtf16, kUtf16Be},
        EncodingCase{"Utf16IsLittleEndianWithoutAMark", "\xE8\xA1", EncodingChoice::kUtf16, kUtf16Le},
        EncodingCase{"ForcedUtf16Le", "\xFE\xFF", EncodingChoice::kUtf16Le, kUtf16Le},
        EncodingCase{"ForcedUtf16Be", "\xFF\xFE", EncodingChoice::kUtf16Be, kUtf16Be}),
    [](const auto& info) { return std::string(info.param.name); });

struct NameCase {
  const char* name;
  bool known;
  EncodingChoice choice;
};
void PrintTo(const NameCase& row, std::ostream* out) { *out << row.name; }

class EncodingNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(EncodingNames, AreTakenInAnyCaseWithTheirOtherNames) {
  EncodingChoice choice = EncodingChoice::kAuto;
  EXPECT_EQ(EncodingNamed(GetParam().name, choice), GetParam().known);
  if (GetParam().known) {
    EXPECT_EQ(choice, GetParam().choice);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, EncodingNames,
    ::testing::Values(
        NameCase{"auto", true, kAuto}, NameCase{"AUTO", true, kAuto},
        NameCase{"cp932", true, EncodingChoice::kCp932}, NameCase{"CP932", true, EncodingChoice::kCp932},
        NameCase{"Shift_JIS", true, EncodingChoice::kCp932}, NameCase{"shift-jis", true, EncodingChoice::kCp932},
        NameCase{"sjis", true, EncodingChoice::kCp932}, NameCase{"windows-31j", true, EncodingChoice::kCp932},
        NameCase{"MS932", true, EncodingChoice::kCp932},
        NameCase{"utf-8", true, EncodingChoice::kUtf8}, NameCase{"UTF-8", true, EncodingChoice::kUtf8},
        NameCase{"utf8", true, EncodingChoice::kUtf8},
        NameCase{"UTF-16", true, EncodingChoice::kUtf16}, NameCase{"utf16", true, EncodingChoice::kUtf16},
        NameCase{"UTF-16LE", true, EncodingChoice::kUtf16Le}, NameCase{"utf16be", true, EncodingChoice::kUtf16Be},
        NameCase{"latin1", false, kAuto}, NameCase{"", false, kAuto}, NameCase{"utf", false, kAuto},
        NameCase{"utf-32", false, kAuto}, NameCase{"utf-8 ", false, kAuto}),
    [](const auto& info) { return std::to_string(info.index); });

// Where a UTF-16 text stops being text.
struct UnreadableCase {
  const char* name;
  std::string text;
  Encoding encoding;
  size_t at;  // the length of the text when all of it is text
};
void PrintTo(const UnreadableCase& row, std::ostream* out) { *out << row.name; }

class Utf16Text : public ::testing::TestWithParam<UnreadableCase> {};

TEST_P(Utf16Text, EndsAtTheFirstUnitThatIsNoText) {
  const UnreadableCase& row = GetParam();
  const Unreadable unreadable = UnreadablePart(row.text.data(), row.text.size(), row.encoding);
  EXPECT_EQ(unreadable.what == nullptr, row.at == row.text.size());
  if (unreadable.what) {
    EXPECT_EQ(unreadable.at, row.at);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, Utf16Text,
    ::testing::Values(
        UnreadableCase{"Whole", std::string("\xFF\xFEi\0=\xD8\0\xDE", 8), kUtf16Le, 8},
        UnreadableCase{"WholeBigEndian", std::string("\xD8=\xDE\0\0i", 6), kUtf16Be, 6},
        UnreadableCase{"LowSurrogateAlone", std::string("i\0\0\xDCn\0", 6), kUtf16Le, 2},
        UnreadableCase{"HighSurrogateBeforeAnotherCharacter", std::string("\xD8=\0i", 4), kUtf16Be, 0},
        UnreadableCase{"HighSurrogateAtTheEnd", std::string("i\0=\xD8", 4), kUtf16Le, 2},
        UnreadableCase{"TwoHighSurrogates", std::string("=\xD8=\xD8\0\xDE", 6), kUtf16Le, 0},
        UnreadableCase{"OddByteAtTheEnd", std::string("\xFF\xFEi\0x", 5), kUtf16Le, 4},
        UnreadableCase{"HalfAPairThenAnOddByte", std::string("\xD8=x", 3), kUtf16Be, 0},
        UnreadableCase{"Utf8IsWholeText", "\xFF", kUtf8, 1},
        UnreadableCase{"Cp932IsWholeText", "\x95", kCp932, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// The view of a text and, for each byte of the view, the place in the text that it maps to.
struct ViewCase {
  const char* name;
  std::string text;
  Encoding encoding;
  std::string view;
  std::vector<size_t> places;  // the text's offset for every offset of the view, and its end
};
void PrintTo(const ViewCase& row, std::ostream* out) { *out << row.name; }

class UnitView : public ::testing::TestWithParam<ViewCase> {};

TEST_P(UnitView, HoldsOneUnitPerCharacterAndMapsBack) {
  const ViewCase& row = GetParam();
  std::string view(row.text.size(), '\0');
  view.resize(MakeUnitView(row.text.data(), row.text.size(), row.encoding, &view[0]));
  EXPECT_EQ(view, row.view);
  ASSERT_EQ(row.places.size(), view.size() + 1);
  ViewToText walk(row.text.data(), row.text.size(), row.encoding, view.data());
  for (size_t at = 0; at <= view.size(); ++at) {
    EXPECT_EQ(walk.TextAt(view.data() + at) - row.text.data(), static_cast<long>(row.places[at]))
        << "view offset " << at;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, UnitView,
    ::testing::Values(
        ViewCase{"Ascii", "f(x)", kUtf8, "f(x)", {0, 1, 2, 3, 4}},
        ViewCase{"EachCharacterOneUnit", "a\xC3\xA9" "b\xE3\x83\x88{\xF0\x9F\x98\x80", kUtf8,
                 "a\xA0" "b\xA0{\xA0", {0, 1, 3, 4, 7, 8, 12}},
        ViewCase{"ByteOrderMarkLeftOut", std::string(kBom) + "ab", kUtf8, "ab", {3, 4, 5}},
        ViewCase{"ByteOrderMarkAloneIsAnEmptyView", kBom, kUtf8, "", {3}},
        ViewCase{"ByteOrderMarkLaterIsACharacter", "a" + std::string(kBom), kUtf8, "a\xA0", {0, 1, 4}},
        ViewCase{"StrayBytesOneUnitEach", "\xFF\xE3\x83" "a\xE3\x83\x88", kUtf8,
                 "\xA0\xA0\xA0" "a\xA0", {0, 1, 2, 3, 4, 7}},
        ViewCase{"CutShortAtTheEnd", "a\xF0\x9F\x98", kUtf8, "a\xA0\xA0\xA0", {0, 1, 2, 3, 4}},
        // a, e acute, {, an emoji (a surrogate pair), NUL, b
        ViewCase{"Utf16LeEachCharacterOneUnit", std::string("\xFF\xFE" "a\0\xE9\0{\0=\xD8\0\xDE\0\0b\0", 16),
                 kUtf16Le, std::string("a\xA0{\xA0\0b", 6), {2, 4, 6, 8, 12, 14, 16}},
        ViewCase{"Utf16BeEachCharacterOneUnit", std::string("\xFE\xFF\0a\x8A\x08\0)", 8), kUtf16Be,
                 "a\xA0)", {2, 4, 6, 8}},
        ViewCase{"Utf16ByteOrderMarkLaterIsACharacter", std::string("a\0\xFF\xFE", 4), kUtf16Le,
                 "a\xA0", {0, 2, 4}},
        ViewCase{"Utf16MarkOfTheOtherOrderIsACharacter", std::string("\xFE\xFF" "a\0", 4), kUtf16Le,
                 "\xA0" "a", {0, 2, 4}}),
    [](const auto& info) { return std::string(info.param.name); });

// The oracle: random texts built of characters with both forms, searched as UTF-8 through the
// view and as CP932 as the generate button searches them.
struct Character {
  const char* utf8;
  const char* cp932;  // "?" where CP932 has no such character
};

const Character kCharacters[] = {
    {"i", "i"}, {"n", "n"}, {"t", "t"}, {"f", "f"}, {"g", "g"}, {"e", "e"}, {"_", "_"},
    {" ", " "}, {"\t", "\t"}, {"(", "("}, {")", ")"}, {"{", "{"}, {"}", "}"}, {"\n", "\n"},
    {"\r", "\r"}, {";", ";"}, {"*", "*"}, {"#", "#"}, {"/", "/"}, {"1", "1"}, {"?", "?"},
    {"\xE3\x83\xAA", "\x83\x8A"},      // リ
    {"\xE3\x82\xB9", "\x83\x58"},      // ス
    {"\xE3\x83\x88", "\x83\x67"},      // ト, whose UTF-8 ends in the CP932 lead byte 0x88
    {"\xE8\xA1\xA8", "\x95\x5C"},      // 表, whose CP932 trail byte is a backslash
    {"\xEF\xBC\x8B", "\x81\x7B"},      // ＋, whose CP932 trail byte is "{"
    {"\xEF\xBD\xB1", "\xB1"},          // ｱ, one byte in CP932
    {"\xC3\xA9", "?"},                 // é
    {"\xED\x95\x9C", "?"},             // 한
    {"\xF0\x9F\x98\x80", "?"},         // an emoji
};

struct TwoTexts {
  std::string utf8, cp932;
  std::vector<size_t> utf8At, cp932At;  // where each character begins, and the ends
};

void Append(TwoTexts& texts, const Character& c) {
  texts.utf8At.push_back(texts.utf8.size());
  texts.cp932At.push_back(texts.cp932.size());
  texts.utf8 += c.utf8;
  texts.cp932 += c.cp932;
}

void AppendAscii(TwoTexts& texts, const char* ascii) {
  for (const char* p = ascii; *p; ++p) {
    const char one[2] = {*p, '\0'};
    Append(texts, {one, one});
  }
}

// Lines that are headers often enough, with any character where the pattern looks at one: the
// first byte of a line, the first word, the parameter lists, the comments, the line ends.
TwoTexts RandomTexts(std::mt19937& random) {
  constexpr size_t kCount = sizeof kCharacters / sizeof kCharacters[0];
  const char* const words[] = {"int", "void", "static", "x", "tn", "f", "_g"};
  auto any = [&](TwoTexts& texts, int most) {
    for (int i = static_cast<int>(random() % (most + 1)); i > 0; --i) Append(texts, kCharacters[random() % kCount]);
  };
  TwoTexts texts;
  for (int lines = 1 + static_cast<int>(random() % 6); lines > 0; --lines) {
    if (random() % 3 != 0) {
      if (random() % 4 == 0) any(texts, 1);  // a character before the first word, often not ASCII
      AppendAscii(texts, words[random() % 7]);
      AppendAscii(texts, random() % 2 ? " " : " \t ");
      if (random() % 4 == 0) any(texts, 2);
      AppendAscii(texts, words[random() % 7]);
      AppendAscii(texts, "(");
      any(texts, 8);
      AppendAscii(texts, ")");
    }
    any(texts, 6);
    AppendAscii(texts, random() % 2 ? "\n" : "\r\n");
  }
  texts.utf8At.push_back(texts.utf8.size());
  texts.cp932At.push_back(texts.cp932.size());
  return texts;
}

// The generate button's declarations for the CP932 text, written with the UTF-8 text's bytes of
// the same characters.
std::vector<std::string> ExpectedDeclarations(const TwoTexts& texts) {
  std::vector<char> buffer(texts.cp932.begin(), texts.cp932.end());
  buffer.resize(texts.cp932.size() + kSearchRoom, '\0');
  struct InUtf8 final : ExtractionSink {
    InUtf8(const TwoTexts& texts, const std::vector<char>& buffer) : texts(texts), buffer(buffer) {}
    void OnMatch(std::string_view match) override {
      auto character = [&](const char* p) {
        const size_t offset = static_cast<size_t>(p - buffer.data());
        for (size_t i = 0; i < texts.cp932At.size(); ++i) {
          if (texts.cp932At[i] == offset) return i;
        }
        ADD_FAILURE() << "a match ends inside a character at " << offset;
        return size_t{0};
      };
      const size_t from = texts.utf8At[character(match.data())];
      const size_t to = texts.utf8At[character(match.data() + match.size())];
      declarations.push_back("extern " + texts.utf8.substr(from, to - from) + ";\r\n");
    }
    const TwoTexts& texts;
    const std::vector<char>& buffer;
    std::vector<std::string> declarations;
  } sink(texts, buffer);
  RunExtraction(buffer.data(), texts.cp932.size(), FunctionPattern, {BMatch, BRegfree}, sink, 0);
  return sink.declarations;
}

// The declarations of a text in the given encoding, as quelvane-cli makes them.
std::vector<std::string> Declarations(const std::string& bytes, Encoding encoding, BREGEXP** record) {
  InputText text, view;
  text.Reserve(bytes.size());
  std::copy(bytes.begin(), bytes.end(), text.bytes());
  text.SetLength(bytes.size());
  struct Streaming final : ExtractionSink {
    void OnMatch(std::string_view match) override {
      MakeDeclaration(declaration, match, kDeclarationEnd);
      declarations.push_back(declaration);
    }
    std::string declaration;
    std::vector<std::string> declarations;
  } sink;
  SearchSource(text, encoding, view, {BMatch, BRegfree}, sink, 0, record);
  return sink.declarations;
}

std::vector<std::string> Utf8Declarations(const std::string& utf8, BREGEXP** record) {
  return Declarations(utf8, Encoding::kUtf8, record);
}

// The same valid UTF-8 text in UTF-16, with the byte-order mark of its order.
std::string InUtf16(const std::string& utf8, Encoding encoding) {
  std::string out;
  auto unit = [&](char32_t u) {
    const char high = static_cast<char>(u >> 8), low = static_cast<char>(u & 0xFF);
    out += encoding == Encoding::kUtf16Be ? high : low;
    out += encoding == Encoding::kUtf16Be ? low : high;
  };
  unit(0xFEFF);
  for (size_t at = 0; at < utf8.size();) {
    const auto lead = static_cast<unsigned char>(utf8[at]);
    const size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    char32_t c = length == 1 ? lead : lead & (0x7F >> length);
    for (size_t i = 1; i < length; ++i) c = c << 6 | (static_cast<unsigned char>(utf8[at + i]) & 0x3F);
    at += length;
    if (c >= 0x10000) {
      unit(0xD800 + ((c - 0x10000) >> 10));
      unit(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      unit(c);
    }
  }
  return out;
}

std::string Shown(const std::string& bytes) {
  std::string shown;
  for (unsigned char c : bytes) {
    char hex[8];
    std::snprintf(hex, sizeof hex, c >= 0x20 && c < 0x7F ? "%c" : "\\x%02X", c);
    shown += hex;
  }
  return shown;
}

// The UTF-16 form of each text gives the UTF-8 form's declarations, byte for byte.
TEST(Utf8Oracle, GivesTheGenerateButtonsDeclarationsInTheInputsOwnBytes) {
  std::mt19937 random(20261218);
  BREGEXP* record = nullptr;
  int withDeclarations = 0;
  for (int round = 0; round < 2000; ++round) {
    const TwoTexts texts = RandomTexts(random);
    const std::vector<std::string> expected = ExpectedDeclarations(texts);
    if (!expected.empty()) ++withDeclarations;
    EXPECT_EQ(Utf8Declarations(texts.utf8, &record), expected) << Shown(texts.utf8);
    EXPECT_EQ(Utf8Declarations(kBom + texts.utf8, &record), expected) << "with a BOM: " << Shown(texts.utf8);
    for (Encoding order : {kUtf16Le, kUtf16Be}) {
      EXPECT_EQ(Declarations(InUtf16(texts.utf8, order), order, &record), expected)
          << "in UTF-16" << (order == kUtf16Le ? "LE: " : "BE: ") << Shown(texts.utf8);
    }
  }
  BRegfree(record);
  EXPECT_GT(withDeclarations, 1000) << "the texts too seldom hold a header to show anything";
}

// The brace after ト is what a CP932 reading of UTF-8 loses: read as UTF-8 it ends the first
// header, read as CP932 the first declaration runs on to the next brace.
TEST(Utf8Oracle, TheBraceAfterAJapaneseCharacterIsKept) {
  const std::string text =
      "int f(int x) /* \xE3\x83\xAA\xE3\x82\xB9\xE3\x83\x88{ */\r\nint g(void) /* ) */\r\n{\r\n}\r\n";
  BREGEXP* record = nullptr;
  EXPECT_EQ(Utf8Declarations(text, &record),
            (std::vector<std::string>{"extern int f(int x);\r\n", "extern int g(void) /* );\r\n"}));
  BRegfree(record);
}

}  // namespace
