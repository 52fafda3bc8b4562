#include "graphics/blend_kernels_simd.h"

#if FERRO_BLEND_SIMD
#include <immintrin.h>

#include <cstring>

namespace graphics::blend::simd {

namespace {

// Eight pixels (four 8-byte groups) whose alpha values are neither all 0 nor all 255. Each byte is
// (d * (255 - a) + s * a) >> 8, computed as ((d << 8) - d + (s - d) * a) >> 8: the same number (at most
// 65025, so exact in 16-bit lanes whose sum wraps), one multiplication instead of two.
__attribute__((target("avx2"))) inline void Mix8(uint8_t* dst, const uint8_t* src, uint64_t a8) {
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

// Pixels whose alpha values are tested together: 16 whole groups, two cache lines of colour. Pictures
// are mostly transparent or opaque over long stretches, so most blocks are skipped or copied whole.
constexpr int kBlock = 32;
// How far ahead memory is asked for, in pixels: the colour and destination lines of the block this far on,
// if its alpha values are not all 0, and the alpha values themselves twice as far on. The requests are
// non-temporal: the lines are used once, soon, and should not push the rest of the caches out.
constexpr int kAhead = 1024;
constexpr int kAlphaAhead = 2 * kAhead;

inline void AskFor(const void* p) { _mm_prefetch(static_cast<const char*>(p), _MM_HINT_NTA); }

// Asks for the lines of the block at pixel p that the blend will need, with the look-ahead running on into
// the next row past the end of this one. (Asking for memory never faults, so only the alpha values
// actually read are kept inside their rows.)
__attribute__((target("avx2"))) inline void AskAhead(const uint8_t* dst, const uint8_t* src, const uint8_t* alpha,
                                                     int count, const Lookahead* next, int p) {
  const int pa = p + kAlphaAhead - kAhead;
  if ((pa & 63) == 0) AskFor(pa < count ? alpha + pa : next->alpha + (pa - count));
  if (p >= count) {
    p -= count;
    if (p + kBlock > next->count) return;
    dst = next->dst;
    src = next->src;
    alpha = next->alpha;
  } else if (p + kBlock > count) {
    return;
  }
  const __m256i f = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(alpha + p));
  if (_mm256_testz_si256(f, f)) return;
  AskFor(src + p * 4);
  AskFor(src + p * 4 + 64);
  AskFor(dst + p * 4);
  AskFor(dst + p * 4 + 64);
}

template <bool kAskAhead>
__attribute__((target("avx2"))) int Rows(uint8_t* dst, const uint8_t* src, const uint8_t* alpha, int count,
                                         const Lookahead* next) {
  const __m256i ones = _mm256_set1_epi8(-1);
  int asked = 0;  // the look-ahead has dealt with the blocks before pixel asked + kAhead
  int i = 0;
  while (i + 8 <= count) {
    if (kAskAhead && i >= asked) {
      AskAhead(dst, src, alpha, count, next, asked + kAhead);
      asked += kBlock;
    }
    uint64_t a8;
    std::memcpy(&a8, alpha + i, 8);
    uint8_t* d = dst + i * 4;
    const uint8_t* s = src + i * 4;
    if (a8 + 1 > 1) {  // neither all 0 nor all 255
      Mix8(d, s, a8);
      i += 8;
      continue;
    }
    // A group all 0 or all 255 is mostly the start of a longer run: whole blocks are skipped or copied.
    if (i + kBlock <= count) {
      const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(alpha + i));
      if (_mm256_testz_si256(a, a)) {
        i += kBlock;
        continue;
      }
      if (_mm256_testc_si256(a, ones)) {
        const __m256i* sv = reinterpret_cast<const __m256i*>(s);
        const __m256i v0 = _mm256_loadu_si256(sv), v1 = _mm256_loadu_si256(sv + 1);
        const __m256i v2 = _mm256_loadu_si256(sv + 2), v3 = _mm256_loadu_si256(sv + 3);
        __m256i* dv = reinterpret_cast<__m256i*>(d);
        _mm256_storeu_si256(dv, v0);
        _mm256_storeu_si256(dv + 1, v1);
        _mm256_storeu_si256(dv + 2, v2);
        _mm256_storeu_si256(dv + 3, v3);
        i += kBlock;
        continue;
      }
    }
    if (a8 != 0)
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(d), _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s)));
    i += 8;
  }
  return i;
}

}  // namespace

__attribute__((target("avx2"))) int Grouped8888Avx2(uint8_t* dst, const uint8_t* src, const uint8_t* alpha, int count,
                                                    const Lookahead* next) {
  return next ? Rows<true>(dst, src, alpha, count, next) : Rows<false>(dst, src, alpha, count, nullptr);
}

}  // namespace graphics::blend::simd
#endif
