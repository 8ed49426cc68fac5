// The block scans of class repeats against a walk over the subject unit by unit, on long
// random CP932 subjects: runs of two-byte characters whose trail bytes look like ASCII
// ("{", "@", "~", "Z"), lone lead bytes, single bytes above 0x7F, line feeds. Every case runs
// with the scans the processor allows, with the SSE2 ones alone and with the plain ones, and all
// must give the walk's answer: a block that ends inside a two-byte unit, or a stop byte that is
// really a trail byte, shows here as a match that ends at the wrong byte.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bregexp.h"
#include "scan_level.h"

namespace {

bool Lead(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }
bool Trail(unsigned char b) { return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC); }

int UnitAt(const std::string& s, size_t i) {
  return Lead(s[i]) && i + 1 < s.size() && Trail(s[i + 1]) ? 2 : 1;
}

// A negated class: every two-byte unit belongs, and every single byte but the stop bytes. Or,
// with members set, a class of single bytes: those, and nothing else.
struct ClassRow {
  const char* text;     // the class as the pattern writes it
  const char* stops;    // the single bytes a negated class does not take
  const char* members = nullptr;  // the single bytes a class of single bytes takes, or null
};

bool Takes(const ClassRow& row, const std::string& s, size_t i, int length) {
  if (row.members) return length == 1 && s[i] != '\0' && std::strchr(row.members, s[i]) != nullptr;
  return length == 2 || s[i] == '\0' || std::strchr(row.stops, s[i]) == nullptr;
}

// The end of the greedy scan from i.
size_t ScanEnd(const ClassRow& row, const std::string& s, size_t i) {
  while (i < s.size()) {
    int length = UnitAt(s, i);
    if (!Takes(row, s, i, length)) break;
    i += size_t(length);
  }
  return i;
}

// Where /CLASS*X/ matches, X a single-byte unit: the first unit boundary from which the scan
// reaches a unit X, and the last such X within the scan. "-" for none. ("Z" can trail a lead
// byte; ")" cannot, and is looked for by blocks when the repeat gives back units.)
std::string ExpectedBefore(const ClassRow& row, const std::string& s, char x) {
  for (size_t start = 0; start < s.size(); start += size_t(UnitAt(s, start))) {
    size_t end = ScanEnd(row, s, start), last = std::string::npos;
    for (size_t i = start; i < s.size() && i <= end; i += size_t(UnitAt(s, i)))
      if (s[i] == x && UnitAt(s, i) == 1) last = i;
    if (last != std::string::npos) return std::to_string(start) + "-" + std::to_string(last + 1);
  }
  return "-";
}

// The match as "start-end", "-" for none. With kept, the record is kept there from call to call,
// so a pattern is compiled once for many subjects; the caller frees it.
//
// The subject stands in a heap block of exactly its size, with no NUL behind it: a scan that
// reads one byte past the subject's end reads outside the block, which AddressSanitizer reports.
std::string Found(const std::string& pattern, const std::string& subject, BREGEXP** kept = nullptr) {
  std::vector<char> p(pattern.begin(), pattern.end());
  p.push_back('\0');
  std::unique_ptr<char[]> text(new char[subject.size()]);
  std::memcpy(text.get(), subject.data(), subject.size());
  char message[BREGEXP_MESSAGE_SIZE];
  BREGEXP* own = nullptr;
  BREGEXP** record = kept ? kept : &own;
  int found = BMatch(p.data(), text.get(), text.get() + subject.size(), record, message);
  std::string out = found < 0   ? std::string("error: ") + message
                    : found == 0 ? "-"
                                 : std::to_string((*record)->startp[0] - text.get()) + "-" +
                                       std::to_string((*record)->endp[0] - text.get());
  BRegfree(own);
  return out;
}

// Subjects of up to 300 bytes in stretches: two-byte characters (some with trail bytes in the
// ASCII range, some runs cut after a lead byte), plain ASCII, single bytes above 0x7F.
std::string RandomSubject(uint32_t& state) {
  auto next = [&state](uint32_t n) {
    state = state * 1103515245u + 12345u;
    return (state >> 16) % n;
  };
  const unsigned char leads[] = {0x81, 0x83, 0x9F, 0xE0, 0xFC};
  const unsigned char trails[] = {'{', '}', '@', '~', 'Z', 0x5C, 0x80, 0x81, 0x9F, 0xA0, 0xFC};
  const unsigned char ascii[] = {'a', 'Z', '{', '}', '@', '~', 0x7F, '\n', '(', ')', ' ', '<'};
  const unsigned char high[] = {0x80, 0xA0, 0xA1, 0xDF, 0xFD, 0xFF};
  std::string s;
  size_t length = next(301);
  while (s.size() < length) {
    int stretch = 1 + int(next(20));
    switch (next(4)) {
      case 0:
      case 1:
        for (int k = 0; k < stretch; ++k) {
          s += char(leads[next(sizeof leads)]);
          if (next(12)) s += char(trails[next(sizeof trails)]);  // else a lead byte left on its own
        }
        break;
      case 2:
        for (int k = 0; k < stretch; ++k) s += char(ascii[next(sizeof ascii)]);
        break;
      default:
        for (int k = 0; k < stretch % 4; ++k) s += char(high[next(sizeof high)]);
        break;
    }
  }
  return s;
}

const char* Printable() {
  static const std::string bytes = [] {
    std::string s;
    for (char c = '!'; c <= '~'; ++c) s += c;
    return s;
  }();
  return bytes.c_str();
}

const ClassRow kClasses[] = {
    {"[^{}]", "{}"},
    {"[^{}\\n]", "{}\n"},
    {"[^@]", "@"},                  // the lowest byte that can trail
    {"[^~]", "~"},                  // the highest ASCII one
    {"[^\\x7f]", "\x7f"},           // never a trail byte
    {"[^\\n]", "\n"},
    {"[^{}()<>]", "{}()<>"},        // more stop bytes than the blocks take
    {"[^{\\xa1]", "{\xa1"},         // a single byte above 0x7F stops it: no blocks over those
    {"[^\\x80]", "\x80"},           // never a lead byte, but a trail byte
    {".", "\n"},
    {"(?s:.)", ""},
    // Classes with more ASCII stop bytes than the compares take, passed by looking each byte up.
    {"[a-zA-Z_]", "", "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ_"},
    {"[ \\t_*~&a-zA-Z0-9<>]", "", " \t_*~&abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789<>"},
    {"[!-~]", "", Printable()},
    {"[^{}()<>\\xa1]", "{}()<>\xa1"},  // high single bytes but one pass, a byte at a time
};

void PrintTo(const ClassRow& row, std::ostream* os) { *os << row.text; }

class ClassScans : public testing::TestWithParam<ClassRow> {};

TEST_P(ClassScans, AgreeWithAWalkUnitByUnit) {
  const ClassRow& row = GetParam();
  std::string anchored = std::string("/\\A") + row.text + "*/";
  std::string beforeZ = std::string("/") + row.text + "*Z/";
  std::string beforeParen = std::string("/") + row.text + "*\\)/";
  for (matcher::ScanSet scans : {matcher::ScanSet::kAll, matcher::ScanSet::kSse2, matcher::ScanSet::kPlain}) {
    matcher::LimitScans(scans);
    const char* named = scans == matcher::ScanSet::kAll    ? ""
                        : scans == matcher::ScanSet::kSse2 ? " (no SSSE3 scan)"
                                                           : " (plain scans)";
    uint32_t state = 7;
    std::vector<std::string> subjects;
    for (int n = 0; n < 400; ++n) subjects.push_back(RandomSubject(state));
    // Every place where a block can end inside a run of lead bytes, short runs and runs longer
    // than a block of either parity, with each kind of byte after the run: a stop byte that
    // cannot trail, one that can, a trail byte, a lead byte.
    for (const char* filler : {"a", "\x81\x40"})
      for (size_t k = 0; k < 40; ++k)
        for (size_t run : {1, 2, 3, 32, 33, 64, 65})
          for (const char* after : {"\n", "{", "}", "@", "\x7f", "\x80", "\x81", "Z"}) {
            std::string s;
            while (s.size() < k) s += filler;
            subjects.push_back(s + std::string(run, '\x81') + after + " Z)" + std::string(40, 'b'));
          }
    for (size_t n = 0; n < subjects.size(); ++n) {
      const std::string& s = subjects[n];
      std::string shown;
      for (unsigned char c : s) {
        char hex[4];
        std::snprintf(hex, sizeof hex, "%02X ", c);
        shown += hex;
      }
      EXPECT_EQ(Found(anchored, s), "0-" + std::to_string(ScanEnd(row, s, 0)))
          << anchored << named << " on case " << n << ": " << shown;
      EXPECT_EQ(Found(beforeZ, s), ExpectedBefore(row, s, 'Z'))
          << beforeZ << named << " on case " << n << ": " << shown;
      EXPECT_EQ(Found(beforeParen, s), ExpectedBefore(row, s, ')'))
          << beforeParen << named << " on case " << n << ": " << shown;
    }
  }
  matcher::LimitScans(matcher::ScanSet::kAll);
}

INSTANTIATE_TEST_SUITE_P(Table, ClassScans, testing::ValuesIn(kClasses),
                         [](const testing::TestParamInfo<ClassRow>& info) { return "Row" + std::to_string(info.index); });


// Line starts found by blocks: with the bytes after each line feed looked up for the whole block
// where the processor has SSSE3, a start whose line feed ends one block and whose first byte
// begins the next, or whose second byte is the next block's first, is the one to get wrong. The
// plain scans (checked against Perl by the differential) give the answer the others must give.
TEST(LineStarts, EveryScanSetFindsTheSameStart) {
  const char* const patterns[] = {
      "/^[^ \\t(extern)#][_a-zA-Z]+[ \\t]+[ \\t_*~&a-zA-Z0-9<>]+[(][^{}]*[)]/m",
      "/^a/m",  // one byte of prefix: no second byte to look up by blocks
      "/^ab/m",
      "/^[a-c][x-z]+;/m",
      "/^[^a]b/m",  // a two-byte first unit: its trail byte is no second byte
      "/^\\x83\\x41b/m",
      "/^.x/m",
  };
  uint32_t state = 11;
  std::vector<std::string> subjects;
  for (int n = 0; n < 300; ++n) subjects.push_back(RandomSubject(state));
  for (const char* line : {"ab", "az;", "by;\n", "\x83\x41" "b", "zx", "f(x)", "\x81" "x", "a"})
    for (size_t k = 0; k < 70; ++k)
      for (const char* before : {"  ", "q\n", "\x81\x40\n"}) {
        std::string s;
        while (s.size() < k) s += before;
        s.resize(k);
        subjects.push_back(s + "\n" + line + std::string(40, ' '));
        subjects.push_back(s + "\n" + line);
      }
  for (const char* pattern : patterns) {
    BREGEXP* record = nullptr;  // compiled once for all the subjects
    for (size_t n = 0; n < subjects.size(); ++n) {
      std::string found[3];
      int k = 0;
      for (matcher::ScanSet scans : {matcher::ScanSet::kPlain, matcher::ScanSet::kSse2, matcher::ScanSet::kAll}) {
        matcher::LimitScans(scans);
        found[k++] = Found(pattern, subjects[n], &record);
      }
      EXPECT_EQ(found[1], found[0]) << pattern << " with the SSE2 scans alone, on case " << n;
      EXPECT_EQ(found[2], found[0]) << pattern << " with every scan, on case " << n;
    }
    BRegfree(record);
  }
  matcher::LimitScans(matcher::ScanSet::kAll);
}

}  // namespace
