// Whether the processor runs SSE2 instructions, for the matcher's block scans. The 32-bit
// library is compiled for any i686, so it asks once, when it is loaded, and takes the SSE2 scans
// only where the answer is yes. Windows is asked rather than the processor itself, as Windows
// also knows whether it saves the SSE registers across thread switches.
#if defined(_WIN32)
#include <windows.h>
#elif defined(__i386__)
#include <cpuid.h>
#endif

#include "engine.h"

namespace matcher {

bool ProcessorHasSse2() {
#if defined(__x86_64__)
  return true;  // part of the 64-bit architecture itself
#elif defined(_WIN32) && defined(__i386__)
  return IsProcessorFeaturePresent(PF_XMMI64_INSTRUCTIONS_AVAILABLE) != 0;
#elif defined(__i386__)
  unsigned eax, ebx, ecx, edx;
  return __get_cpuid(1, &eax, &ebx, &ecx, &edx) && (edx & bit_SSE2);
#else
  return false;  // not an x86: there is no SSE2 code to choose
#endif
}

}  // namespace matcher
