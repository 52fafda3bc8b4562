#pragma once
// SSE2 and AVX2 realisations of the blend rows (x86-64 only). Each returns how many pixels (or bytes, for
// GroupedBytesSse2) it handled from the start of the run; the caller finishes the rest with plain code.
// Counts handled are always a multiple of 2 pixels (8888) or 16 bytes, so the 8-byte groups of the row stay
// where the plain code would put them.

#include <cstdint>

#if defined(__x86_64__)
#define FERRO_BLEND_SIMD 1
#else
#define FERRO_BLEND_SIMD 0
#endif

#if FERRO_BLEND_SIMD
namespace graphics::blend::simd {

// The same span one row further down (count 0: the blit has no further row).
struct Lookahead {
  const uint8_t* dst;
  const uint8_t* src;
  const uint8_t* alpha;
  int count;
};

int FieldBlendRowSse2(int format, uint8_t* dst, const uint8_t* src, const uint8_t* alpha, int count, int opacity1);
int Grouped8888Sse2(uint8_t* dst, const uint8_t* src, const uint8_t* alpha, int count);
// With `next`, a blit too large for the caches: memory is asked for ahead, running on into the next row.
int Grouped8888Avx2(uint8_t* dst, const uint8_t* src, const uint8_t* alpha, int count, const Lookahead* next);
// dst, src and alpha are byte runs of the same length (one alpha byte per byte).
int GroupedBytesSse2(uint8_t* dst, const uint8_t* src, const uint8_t* alpha, int bytes);
// BitBltAlpha's alpha scaling (blend::OpacityAlpha) of a run of alpha values.
int ScaleAlphaSse2(uint8_t* out, const uint8_t* in, int count, int opacity1);
// Colour-keyed copy of 16-bit (format 555/565) or 8888 pixels.
int KeyCopy16Sse2(uint8_t* dst, const uint8_t* src, int count, uint16_t key);
int KeyCopy8888Sse2(uint8_t* dst, const uint8_t* src, int count);

}  // namespace graphics::blend::simd
#endif
