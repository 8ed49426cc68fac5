// Whether the processor runs SSE2 and SSSE3 instructions, for the matcher's block scans. The
// 32-bit library is compiled for any i686, so it asks once, when it is loaded, and takes those
// scans only where the answer is yes. For SSE2 Windows is asked rather than the processor
// itself, as Windows also knows whether it saves the SSE registers across thread switches; SSSE3
// uses the same registers, so with that answer yes the processor's own word on SSSE3 is enough
// (Windows answers for SSSE3 only from Windows 10 on).
#if defined(_WIN32)
#include <windows.h>
#endif
#if defined(__i386__) || defined(__x86_64__)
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

bool ProcessorHasSsse3() {
#if defined(__i386__) || defined(__x86_64__)
  unsigned eax, ebx, ecx, edx;
  return ProcessorHasSse2() && __get_cpuid(1, &eax, &ebx, &ecx, &edx) && (ecx & bit_SSSE3);
#else
  return false;
#endif
}

}  // namespace matcher
