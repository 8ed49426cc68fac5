// A hash of a search loop's matches (FNV-1a over each match's start and end offset, 64 bits
// each), so that the Windows loop program can show it found exactly what the native loop found
// without handing back every match.
#pragma once

#include <cstdint>

namespace bench {

constexpr uint64_t kMatchHashStart = 1469598103934665603ull;

inline void MixMatchOffset(uint64_t& hash, uint64_t offset) {
  for (int i = 0; i < 8; ++i) {
    hash ^= (offset >> (8 * i)) & 0xFF;
    hash *= 1099511628211ull;
  }
}

}  // namespace bench
