#include "pattern_text.h"

#include <cstdint>
#include <cstring>

#include "scan_level.h"

#if defined(QUELVANE_SSE2_CODE)
#include <emmintrin.h>
#endif

namespace matcher {

void PatternText::Assign(const char* text) {
  size_t length = std::strlen(text);
  size_t size = kPad + length + kPad;
  char* padded = inline_;
  if (size > sizeof inline_) {
    heap_.reset(new char[size]);
    padded = heap_.get();
  } else {
    heap_.reset();
  }
  std::memset(padded, 0, kPad);
  std::memcpy(padded + kPad, text, length);
  std::memset(padded + kPad + length, 0, kPad);
  padded_ = padded;
}

bool PatternText::Same(const char* text) const {
  if (!padded_) return false;
#if defined(_WIN32) && defined(QUELVANE_SSE2_CODE)
  // msvcrt's strcmp goes byte by byte (under Wine it takes longer than many a short search);
  // glibc's is quicker than the blocks.
  if (CurrentScanLevel() >= ScanLevel::kSse2) return SameSse2(text);
#endif
  return std::strcmp(padded_ + kPad, text) == 0;
}

#if defined(QUELVANE_SSE2_CODE)
// The caller's text is read in aligned blocks, each within one page, from the block that holds
// its first byte up to the block where it first differs from ours or where ours ends, which is no
// later than the block of its own NUL. An aligned read past the end of the caller's buffer is no
// fault here, so the address sanitizer is told not to report it.
__attribute__((target("sse2"), no_sanitize_address)) bool PatternText::SameSse2(const char* text) const {
  if (!padded_) return false;
  uintptr_t skip = uintptr_t(text) & 31;
  const char* block = text - skip;
  const char* ours = padded_ + kPad - skip;  // within the NULs before ours
  uint32_t valid = ~uint32_t(0) << skip;
  const __m128i zero = _mm_setzero_si128();
  for (;; block += 32, ours += 32, valid = ~uint32_t(0)) {
    // The bytes that are the same and not the end of ours: on while the block holds only those.
    __m128i mine = _mm_loadu_si128(reinterpret_cast<const __m128i*>(ours));
    __m128i going = _mm_andnot_si128(_mm_cmpeq_epi8(mine, zero),
                                     _mm_cmpeq_epi8(_mm_load_si128(reinterpret_cast<const __m128i*>(block)), mine));
    __m128i mine2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(ours + 16));
    __m128i going2 = _mm_andnot_si128(
        _mm_cmpeq_epi8(mine2, zero), _mm_cmpeq_epi8(_mm_load_si128(reinterpret_cast<const __m128i*>(block + 16)), mine2));
    uint32_t stop = ~(uint32_t(_mm_movemask_epi8(going)) | uint32_t(_mm_movemask_epi8(going2)) << 16) & valid;
    if (!stop) continue;
    // The first other byte: the texts are the same when both end there.
    int at = __builtin_ctz(stop);
    return block[at] == ours[at];
  }
}
#endif

}  // namespace matcher
