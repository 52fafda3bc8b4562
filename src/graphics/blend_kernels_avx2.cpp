#include "graphics/blend_kernels_simd.h"

#if FERRO_BLEND_SIMD
#include <immintrin.h>

#include <cstring>

namespace graphics::blend::simd {

namespace {

// Eight pixels (four 8-byte groups). Each byte is (d * (255 - a) + s * a) >> 8, computed as
// ((d << 8) - d + (s - d) * a) >> 8: the same number (at most 65025, so exact in 16-bit lanes whose sum
// wraps), one multiplication instead of two.
__attribute__((target("avx2"))) inline void Group8(uint8_t* dst, const uint8_t* src, uint64_t a8) {
  const __m256i zero = _mm256_setzero_si256();
  const __m128i zero128 = _mm_setzero_si128();
  const __m128i ones128 = _mm_set1_epi8(-1);
  const __m256i spread = _mm256_setr_epi8(0, 0, 0, 0, 4, 4, 4, 4, 8, 8, 8, 8, 12, 12, 12, 12,  //
                                          0, 0, 0, 0, 4, 4, 4, 4, 8, 8, 8, 8, 12, 12, 12, 12);
  auto mix = [&](__m256i d, __m256i s, __m256i a) __attribute__((target("avx2"))) {
    const __m256i t = _mm256_mullo_epi16(_mm256_sub_epi16(s, d), a);
    return _mm256_srli_epi16(_mm256_add_epi16(_mm256_sub_epi16(_mm256_slli_epi16(d, 8), d), t), 8);
  };
  __m256i* out = reinterpret_cast<__m256i*>(dst);
  const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src));
  if (a8 == ~uint64_t{0}) {
    _mm256_storeu_si256(out, s);
    return;
  }
  const __m256i d = _mm256_loadu_si256(out);
  const __m128i a8v = _mm_cvtsi64_si128(static_cast<long long>(a8));
  const __m256i a = _mm256_shuffle_epi8(_mm256_cvtepu8_epi32(a8v), spread);
  const __m256i lo = mix(_mm256_unpacklo_epi8(d, zero), _mm256_unpacklo_epi8(s, zero), _mm256_unpacklo_epi8(a, zero));
  const __m256i hi = mix(_mm256_unpackhi_epi8(d, zero), _mm256_unpackhi_epi8(s, zero), _mm256_unpackhi_epi8(a, zero));
  const __m256i mixed = _mm256_packus_epi16(lo, hi);
  // A group is two pixels: its alpha pair is one 16-bit lane, widened to the group's 8 bytes.
  const __m256i zero_groups = _mm256_cvtepi16_epi64(_mm_cmpeq_epi16(a8v, zero128));
  const __m256i full_groups = _mm256_cvtepi16_epi64(_mm_cmpeq_epi16(a8v, ones128));
  __m256i r = _mm256_blendv_epi8(mixed, d, zero_groups);
  r = _mm256_blendv_epi8(r, s, full_groups);
  _mm256_storeu_si256(out, r);
}

}  // namespace

namespace {

template <bool kAskAhead>
__attribute__((target("avx2"))) int Grouped8888Rows(uint8_t* dst, const uint8_t* src, const uint8_t* alpha, int count) {
  constexpr int kAhead = 4096;  // bytes of pixels
  int i = 0;
  for (; i + 8 <= count; i += 8) {
    if (kAskAhead && (i & 15) == 0) {
      _mm_prefetch(reinterpret_cast<const char*>(src + i * 4 + kAhead), _MM_HINT_T0);
      _mm_prefetch(reinterpret_cast<const char*>(dst + i * 4 + kAhead), _MM_HINT_T0);
      if ((i & 63) == 0) _mm_prefetch(reinterpret_cast<const char*>(alpha + i + kAhead / 4), _MM_HINT_T0);
    }
    uint64_t a8;
    std::memcpy(&a8, alpha + i, 8);
    if (a8 != 0) Group8(dst + i * 4, src + i * 4, a8);
  }
  return i;
}

}  // namespace

__attribute__((target("avx2"))) int Grouped8888Avx2(uint8_t* dst, const uint8_t* src, const uint8_t* alpha, int count) {
  // Rows of full-HD layers and wider: such a layer with its source (18 MB and more) mostly comes from
  // memory. The reads skip transparent stretches, and streams with gaps keep the processor's prefetchers
  // from running ahead on their own, so every line of the source, the destination and the alpha values is
  // asked for a little ahead. (For narrower rows, which stay in the caches, the requests only cost.)
  constexpr int kWideRow = 1920;
  return count >= kWideRow ? Grouped8888Rows<true>(dst, src, alpha, count)
                           : Grouped8888Rows<false>(dst, src, alpha, count);
}

}  // namespace graphics::blend::simd
#endif
