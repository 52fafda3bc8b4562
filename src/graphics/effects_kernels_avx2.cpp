/*
 * Cross-fades, masks and tints byte-format pixels 32 bytes at a time with AVX2. Each routine works
 * through whole steps only and returns how far it got, in bytes or, for the mask routine, in
 * pixels; the caller finishes the row. Bytes are widened to 16-bit lanes for mixing, whereas the
 * tint multiplies them where they lie.
 */
#include "graphics/effects_kernels_simd.h"

#if FERRO_BLEND_SIMD
#include <immintrin.h>

#include <cstring>

namespace graphics::effects::kernels::simd {

namespace {

// Enables AVX2 for single functions, so the rest of the program need not be built for it. Callers
// must check the processor first, as effects_kernels.cpp does with SimdLevel() >= 2.
#define FERRO_AVX2 __attribute__((target("avx2")))

FERRO_AVX2 inline __m256i Load(const uint8_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
FERRO_AVX2 inline void Store(uint8_t* p, __m256i v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }

// floor(x * a / 255) of sixteen 16-bit lanes.
FERRO_AVX2 inline __m256i T1Words(__m256i x, __m256i a) {
  // The product is at most 65025 and fits an unsigned lane. The high half and the shift by 7 make
  // up the shift by 23: 200 * 64 = 12800 gives 6425, then 50.
  return _mm256_srli_epi16(_mm256_mulhi_epu16(_mm256_mullo_epi16(x, a), _mm256_set1_epi16(static_cast<short>(0x8081))),
                           7);
}

FERRO_AVX2 inline __m256i CrossWords(__m256i p, __m256i q, __m256i a) {
  return _mm256_add_epi16(_mm256_sub_epi16(p, T1Words(p, a)), T1Words(q, a));
}

// T2[p][a] + T1[q][a] of 32 bytes; the weights as two vectors of 16-bit lanes (low and high halves of each
// 128-bit lane, as the unpack instructions split them).
FERRO_AVX2 inline __m256i CrossBytes32(__m256i p, __m256i q, __m256i a_lo, __m256i a_hi) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i lo = CrossWords(_mm256_unpacklo_epi8(p, zero), _mm256_unpacklo_epi8(q, zero), a_lo);
  const __m256i hi = CrossWords(_mm256_unpackhi_epi8(p, zero), _mm256_unpackhi_epi8(q, zero), a_hi);
  // Unpacking and packing both work within 128-bit halves, so the bytes return to their original
  // order without a permute.
  return _mm256_packus_epi16(lo, hi);
}

}  // namespace

FERRO_AVX2 int CrossBytesAvx2(uint8_t* dst, const uint8_t* p, const uint8_t* q, int bytes, int g) {
  const __m256i a = _mm256_set1_epi16(static_cast<short>(g));
  int k = 0;
  for (; k + 32 <= bytes; k += 32) Store(dst + k, CrossBytes32(Load(p + k), Load(q + k), a, a));
  return k;
}

// Eight pixels per step.
FERRO_AVX2 int Mask8888Avx2(uint8_t* dst, const uint8_t* p, const uint8_t* q, const uint8_t* mask, int count) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i spread = _mm256_setr_epi8(0, 0, 0, 0, 4, 4, 4, 4, 8, 8, 8, 8, 12, 12, 12, 12,  //
                                          0, 0, 0, 0, 4, 4, 4, 4, 8, 8, 8, 8, 12, 12, 12, 12);
  int i = 0;
  for (; i + 8 <= count; i += 8) {
    uint64_t m8;
    std::memcpy(&m8, mask + i, 8);
    // Eight equal extreme weights are tested as one integer, which saves the arithmetic where a
    // mask is fully off or fully on.
    if (m8 == 0) {
      if (dst != p) std::memcpy(dst + i * 4, p + i * 4, 32);
      continue;
    }
    if (m8 == ~uint64_t{0}) {
      if (dst != q) std::memcpy(dst + i * 4, q + i * 4, 32);
      continue;
    }
    // Each weight is widened to its own 32-bit element, then its low byte is copied over all four
    // bytes of the pixel. The index list repeats because the shuffle cannot cross 128-bit halves.
    const __m256i a = _mm256_shuffle_epi8(_mm256_cvtepu8_epi32(_mm_cvtsi64_si128(static_cast<long long>(m8))), spread);
    Store(dst + i * 4,
          CrossBytes32(Load(p + i * 4), Load(q + i * 4), _mm256_unpacklo_epi8(a, zero), _mm256_unpackhi_epi8(a, zero)));
  }
  return i;
}

FERRO_AVX2 int TintBytesAvx2(uint8_t* row, int bytes, const uint8_t add96[96], int f) {
  // 32 bytes are not a whole number of three-byte pixels, so each third of the pattern starts at a
  // different colour byte.
  const __m256i add[3] = {Load(add96), Load(add96 + 32), Load(add96 + 64)};
  int k = 0;
  if (f >= 255) {  // T1[x][255] = x: every byte becomes its addend
    for (; k + 96 <= bytes; k += 96) {
      for (int part = 0; part < 3; ++part) Store(row + k + part * 32, add[part]);
    }
    return k;
  }
  // T1[x][f] of the even and odd bytes in place, through one high multiplication each (TintMultiplier).
  const __m256i m = _mm256_set1_epi16(static_cast<short>(TintMultiplier(f)));
  const __m256i low_bytes = _mm256_set1_epi16(0x00FF), high_bytes = _mm256_set1_epi16(static_cast<short>(0xFF00));
  for (; k + 96 <= bytes; k += 96) {
    for (int part = 0; part < 3; ++part) {
      uint8_t* at = row + k + part * 32;
      const __m256i x = Load(at);
      const __m256i t_even = _mm256_mulhi_epu16(_mm256_and_si256(x, low_bytes), m);
      // The low byte of each product is only a remainder and must be masked off: 25600 * 16449 >>
      // 16 = 0x1919, of which the high byte 25 counts.
      const __m256i t_odd = _mm256_and_si256(_mm256_mulhi_epu16(_mm256_and_si256(x, high_bytes), m), high_bytes);
      Store(at, _mm256_add_epi8(_mm256_sub_epi8(x, _mm256_or_si256(t_even, t_odd)), add[part]));
    }
  }
  return k;
}

}  // namespace graphics::effects::kernels::simd
#endif
