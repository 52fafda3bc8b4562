#include "graphics/blend_kernels_simd.h"

#if FERRO_BLEND_SIMD
#include <immintrin.h>

#include <cstring>

namespace graphics::blend::simd {

namespace {

__attribute__((target("avx2"))) inline __m256i WholeGroups(__m256i byte_equal) {
  const __m256i words = _mm256_cmpeq_epi32(byte_equal, _mm256_set1_epi32(-1));
  return _mm256_and_si256(words, _mm256_shuffle_epi32(words, _MM_SHUFFLE(2, 3, 0, 1)));
}

}  // namespace

// Eight pixels (four 8-byte groups) per step.
__attribute__((target("avx2"))) int Grouped8888Avx2(uint8_t* dst, const uint8_t* src, const uint8_t* alpha, int count) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i ones = _mm256_set1_epi8(-1);
  const __m256i c255 = _mm256_set1_epi16(255);
  const __m256i spread = _mm256_setr_epi8(0, 0, 0, 0, 4, 4, 4, 4, 8, 8, 8, 8, 12, 12, 12, 12,  //
                                          0, 0, 0, 0, 4, 4, 4, 4, 8, 8, 8, 8, 12, 12, 12, 12);
  int i = 0;
  for (; i + 8 <= count; i += 8) {
    uint64_t a8;
    std::memcpy(&a8, alpha + i, 8);
    if (a8 == 0) continue;
    __m256i* out = reinterpret_cast<__m256i*>(dst + i * 4);
    const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i * 4));
    if (a8 == ~uint64_t{0}) {
      _mm256_storeu_si256(out, s);
      continue;
    }
    const __m256i d = _mm256_loadu_si256(out);
    const __m256i a = _mm256_shuffle_epi8(_mm256_cvtepu8_epi32(_mm_cvtsi64_si128(static_cast<long long>(a8))), spread);
    const __m256i alo = _mm256_unpacklo_epi8(a, zero), ahi = _mm256_unpackhi_epi8(a, zero);
    const __m256i lo = _mm256_srli_epi16(
        _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(d, zero), _mm256_sub_epi16(c255, alo)),
                         _mm256_mullo_epi16(_mm256_unpacklo_epi8(s, zero), alo)),
        8);
    const __m256i hi = _mm256_srli_epi16(
        _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(d, zero), _mm256_sub_epi16(c255, ahi)),
                         _mm256_mullo_epi16(_mm256_unpackhi_epi8(s, zero), ahi)),
        8);
    const __m256i mixed = _mm256_packus_epi16(lo, hi);
    const __m256i zero_groups = WholeGroups(_mm256_cmpeq_epi8(a, zero));
    const __m256i full_groups = WholeGroups(_mm256_cmpeq_epi8(a, ones));
    __m256i r = _mm256_blendv_epi8(mixed, d, zero_groups);
    r = _mm256_blendv_epi8(r, s, full_groups);
    _mm256_storeu_si256(out, r);
  }
  return i;
}

}  // namespace graphics::blend::simd
#endif
