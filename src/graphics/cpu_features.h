#pragma once
// The processor test of the blend operations. The engine's blends come in two variants:
// - grouped: bytes are blended 8 at a time where the processor offers 8-byte group instructions (the
//   processor test: CPUID leaf 1, EDX bit 23). Per 8-byte group of a row (counted from the first pixel of
//   the blit), all alpha bytes 0 leave the destination, all 255 take the source, any other mix gives
//   (d * (255 - a) + s * a) >> 8 per byte; the leftover bytes of a row (fewer than 8) use the tables.
// - tables: every byte is T1[s][a] + T2[d][a] (graphics/blend_tables.h).
// 16-bit formats give the same results in both variants. The test's result is kept for the whole process;
// tests can choose a variant with ScopedBlendVariant.

namespace graphics {

// CPUID leaf 1, EDX bit 23 (always false on processors without CPUID).
bool ProcessorHasGroupInstructions();
// AVX2 and SSE2 are used to realise the grouped variant faster; they change no result.
bool ProcessorHasAvx2();

// True when the blends use the grouped variant.
bool UseGroupedBlend();

class ScopedBlendVariant {
 public:
  explicit ScopedBlendVariant(bool grouped);
  ~ScopedBlendVariant();
  ScopedBlendVariant(const ScopedBlendVariant&) = delete;
  ScopedBlendVariant& operator=(const ScopedBlendVariant&) = delete;

 private:
  bool previous_;
};

// The SIMD width used for the grouped variant: 0 plain code, 1 SSE2, 2 AVX2 (for tests and benchmarks that
// compare the realisations with each other); every setting gives the same bytes.
int SimdLevel();
void SetSimdLevel(int level);

}  // namespace graphics
