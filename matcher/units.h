// CP932 character units, as every stage of the matcher reads them.
//
// The subject and the pattern are CP932: a lead byte followed by a trail byte is one character
// (a "unit") and matches as a whole. Every position the matcher stops at is a unit boundary of
// the subject as read forward from its first byte, so a trail byte is never seen on its own.
#ifndef QUELVANE_MATCHER_UNITS_H
#define QUELVANE_MATCHER_UNITS_H


namespace matcher {

// CP932 lead bytes: 0x81-0x9F and 0xE0-0xFC. Trail bytes: 0x40-0x7E and 0x80-0xFC; bytes below
// 0x40 never trail, so they always start a unit wherever they stand.
struct ByteKinds {
  bool lead[256] = {};
  bool trail[256] = {};
  constexpr ByteKinds() {
    for (int b = 0; b < 256; ++b) {
      lead[b] = (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
      trail[b] = (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC);
    }
  }
};
inline constexpr ByteKinds kByteKinds{};
inline bool IsLeadByte(unsigned char b) { return kByteKinds.lead[b]; }
inline bool IsTrailByte(unsigned char b) { return kByteKinds.trail[b]; }

// The length (1 or 2) of the unit that starts at p; end bounds the look at the trail byte.
inline int UnitLength(const unsigned char* p, const unsigned char* end) {
  return (IsLeadByte(p[0]) && p + 1 < end && IsTrailByte(p[1])) ? 2 : 1;
}

// A unit's code: the byte itself for a single-byte unit, lead * 256 + trail for a two-byte one.
inline unsigned UnitCode(const unsigned char* p, int length) {
  return length == 2 ? (unsigned(p[0]) << 8) | p[1] : p[0];
}

}  // namespace matcher

#endif
