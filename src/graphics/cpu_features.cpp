/*
 * Decides which blend variant and SIMD width the process uses. The processor tests run once and
 * are cached; the variant flag and the level start from them on first use and can be changed
 * afterwards.
 */
#include "graphics/cpu_features.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#define FERRO_X86 1
#else
#define FERRO_X86 0
#endif

namespace graphics {

namespace {

bool TestGroupInstructions() {
#if FERRO_X86
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return false;
  return (edx & (1u << 23)) != 0;
#else
  return false;
#endif
}

int DefaultSimdLevel() {
#if FERRO_X86 && defined(__x86_64__)
  return ProcessorHasAvx2() ? 2 : 1;
#else
  return 0;
#endif
}

// Returned by reference so that ScopedBlendVariant can save, overwrite and restore the one shared
// flag; nested scopes unwind in reverse order.
bool& GroupedFlag() {
  static bool grouped = ProcessorHasGroupInstructions();
  return grouped;
}

int& SimdLevelRef() {
  static int level = DefaultSimdLevel();
  return level;
}

}  // namespace

bool ProcessorHasGroupInstructions() {
  static const bool result = TestGroupInstructions();
  return result;
}

bool ProcessorHasAvx2() {
#if FERRO_X86
  static const bool result = __builtin_cpu_supports("avx2");
  return result;
#else
  return false;
#endif
}

bool UseGroupedBlend() { return GroupedFlag(); }

ScopedBlendVariant::ScopedBlendVariant(bool grouped) : previous_(GroupedFlag()) { GroupedFlag() = grouped; }
ScopedBlendVariant::~ScopedBlendVariant() { GroupedFlag() = previous_; }

int SimdLevel() { return SimdLevelRef(); }

void SetSimdLevel(int level) {
  // Requests are clamped to what the processor can run: without AVX2 a level of 2 becomes 1, and
  // -1 becomes 0.
  int best = DefaultSimdLevel();
  SimdLevelRef() = level < 0 ? 0 : (level > best ? best : level);
}

}  // namespace graphics
