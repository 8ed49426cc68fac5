// The pattern text a record was compiled from. The tool hands its pattern over on every search,
// so every search first checks that the text is still the one compiled.
#ifndef QUELVANE_MATCHER_PATTERN_TEXT_H
#define QUELVANE_MATCHER_PATTERN_TEXT_H

#include <cstddef>
#include <memory>

#include "scan_level.h"

namespace matcher {

class PatternText {
 public:
  PatternText() = default;
  PatternText(const PatternText&) = delete;
  PatternText& operator=(const PatternText&) = delete;

  // Keeps a copy of text (NUL-terminated); may throw std::bad_alloc.
  void Assign(const char* text);
  // Whether text (NUL-terminated) is the kept text. Nothing is kept yet: false.
  bool Same(const char* text) const;
#if defined(QUELVANE_SSE2_CODE)
  // The same by blocks of thirty-two bytes, on a processor with SSE2: what Same does in the
  // Windows library, open to tests everywhere. Reads no byte of text past its NUL outside the
  // aligned thirty-two bytes that hold it, which never cross a page.
  bool SameSse2(const char* text) const;
#endif

 private:
  static constexpr size_t kPad = 32;
  // The text with thirty-two NULs before and after it, so that blocks of it can be read
  // wherever the caller's blocks fall; null while nothing is kept. A text of most patterns'
  // length stands in this object itself, so that keeping it costs no allocation.
  const char* padded_ = nullptr;
  char inline_[2 * kPad + 128];
  std::unique_ptr<char[]> heap_;  // a longer one
};

}  // namespace matcher

#endif
