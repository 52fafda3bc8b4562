#pragma once
// SSE2 and AVX2 realisations of the effect row kernels (x86-64 only). Each handles a prefix of the run and
// returns its length (pixels, or bytes for the byte kernels); the plain code finishes the rest.

#include <cstdint>

#include "graphics/blend_kernels_simd.h"

#if FERRO_BLEND_SIMD
#include <emmintrin.h>

namespace graphics::effects::kernels::simd {

// floor(x * a / 255) of eight 16-bit lanes (x, a in 0..255): floor(n / 255) = (n * 0x8081) >> 23 for every
// 16-bit n.
inline __m128i T1Words(__m128i x, __m128i a) {
  return _mm_srli_epi16(_mm_mulhi_epu16(_mm_mullo_epi16(x, a), _mm_set1_epi16(static_cast<short>(0x8081))), 7);
}

// For a constant weight f below 255, floor(x * f / 255) = (x * m) >> 16 for every byte x with
// m = ceil(f * 65536 / 255) (the error of m stays below 1/256 of the smallest step of x * f / 255); the high
// byte of ((x << 8) * m) >> 16 is the same value, so the odd bytes of a 16-bit lane need no unpacking.
inline int TintMultiplier(int f) { return (f * 65536 + 254) / 255; }

int CrossBytesSse2(uint8_t* dst, const uint8_t* p, const uint8_t* q, int bytes, int g);
int CrossBytesAvx2(uint8_t* dst, const uint8_t* p, const uint8_t* q, int bytes, int g);
// mask holds one weight per byte.
int MaskBytesSse2(uint8_t* dst, const uint8_t* p, const uint8_t* q, const uint8_t* mask, int bytes);
int Mask8888Sse2(uint8_t* dst, const uint8_t* p, const uint8_t* q, const uint8_t* mask, int count);
int Mask8888Avx2(uint8_t* dst, const uint8_t* p, const uint8_t* q, const uint8_t* mask, int count);
int Mix16Sse2(int format, uint8_t* dst, const uint8_t* p, const uint8_t* q, const uint8_t* mask, int count, int wp,
              int wq);
// add is the per-byte addend of 48 (96) bytes, a whole number of pixels of 3 and of 4 bytes.
int TintBytesSse2(uint8_t* row, int bytes, const uint8_t add48[48], int f);
int TintBytesAvx2(uint8_t* row, int bytes, const uint8_t add96[96], int f);

}  // namespace graphics::effects::kernels::simd
#endif
