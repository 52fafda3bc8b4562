/*
 * Processes blend, key-copy and alpha-scaling rows in fixed blocks of 4 or 8 pixels or 16 bytes,
 * and returns the amount done so that the caller can finish the tail. Bytes or colour fields are
 * widened to 16-bit lanes, combined there and packed again. Where the plain code would skip a
 * pixel, the vector code computes a result for the whole block and then selects the old
 * destination with a mask, so skipped pixels are still written, with their own value. Loads and
 * stores are unaligned, so rows may start at any address.
 */
#include "graphics/blend_kernels_simd.h"

#if FERRO_BLEND_SIMD
#include <emmintrin.h>

#include <cstring>

#include "graphics/pixel_format.h"

namespace graphics::blend::simd {

namespace {

// Copying through memcpy allows any alignment and lets eight alphas be tested with one integer
// compare.
inline uint64_t Load8(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}

// (d * (255 - a) + s * a) >> 8 for 16 bytes with 16 alpha bytes.
inline __m128i MixBytes(__m128i d, __m128i s, __m128i a) {
  // Each weighted sum is at most 255 * 255 = 65025, which fits an unsigned 16-bit lane. The shift
  // must be the logical one, because sums above 32767 look negative to an arithmetic shift.
  // Results are at most 254, so the final pack never saturates.
  const __m128i zero = _mm_setzero_si128();
  const __m128i c255 = _mm_set1_epi16(255);
  const __m128i alo = _mm_unpacklo_epi8(a, zero), ahi = _mm_unpackhi_epi8(a, zero);
  const __m128i lo = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(d, zero), _mm_sub_epi16(c255, alo)),
                                                  _mm_mullo_epi16(_mm_unpacklo_epi8(s, zero), alo)),
                                    8);
  const __m128i hi = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(d, zero), _mm_sub_epi16(c255, ahi)),
                                                  _mm_mullo_epi16(_mm_unpackhi_epi8(s, zero), ahi)),
                                    8);
  return _mm_packus_epi16(lo, hi);
}

// Masks of the two 8-byte groups whose bytes are all `byte_mask` set: from a per-byte comparison result.
inline __m128i WholeGroups(__m128i byte_equal) {
  // The 32-bit compare finds halves of a group that are set throughout; the shuffle swaps the two
  // halves of each group, and the AND demands both. If the alphas are 0 in the first four bytes
  // but 7 in the next four, the first half passes, the second fails and the whole group counts as
  // mixed.
  const __m128i words = _mm_cmpeq_epi32(byte_equal, _mm_set1_epi32(-1));
  return _mm_and_si128(words, _mm_shuffle_epi32(words, _MM_SHUFFLE(2, 3, 0, 1)));
}

// The grouped result: unchanged where a group's alphas are all 0, source where all 255, else the mix.
inline __m128i GroupedBytes(__m128i d, __m128i s, __m128i a) {
  const __m128i zero_groups = WholeGroups(_mm_cmpeq_epi8(a, _mm_setzero_si128()));
  const __m128i full_groups = WholeGroups(_mm_cmpeq_epi8(a, _mm_set1_epi8(-1)));
  const __m128i mixed = MixBytes(d, s, a);
  // No group can be in both masks, so the three masked parts never overlap and OR joins them.
  const __m128i keep = _mm_or_si128(zero_groups, full_groups);
  return _mm_or_si128(_mm_andnot_si128(keep, mixed),
                      _mm_or_si128(_mm_and_si128(zero_groups, d), _mm_and_si128(full_groups, s)));
}

// Eight field blends at once, with w in 0..256 per lane. The largest sum is 63 * 256 = 16128, so
// nothing overflows. For a field with s = 31, d = 0 and w = 129 the result is 3999 >> 8 = 15.
// Masking after the shift drops bit 15 of 555 pixels.
template <int kFormat>
inline __m128i FieldBlend8(__m128i s, __m128i d, __m128i w) {
  constexpr int kRedShift = kFormat == kFormat565 ? 11 : 10;
  constexpr int kGreenMask = kFormat == kFormat565 ? 63 : 31;
  const __m128i m5 = _mm_set1_epi16(31), mg = _mm_set1_epi16(kGreenMask);
  const __m128i iw = _mm_sub_epi16(_mm_set1_epi16(256), w);
  auto mix = [&](__m128i sf, __m128i df) {
    return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(sf, w), _mm_mullo_epi16(df, iw)), 8);
  };
  const __m128i r =
      mix(_mm_and_si128(_mm_srli_epi16(s, kRedShift), m5), _mm_and_si128(_mm_srli_epi16(d, kRedShift), m5));
  const __m128i g = mix(_mm_and_si128(_mm_srli_epi16(s, 5), mg), _mm_and_si128(_mm_srli_epi16(d, 5), mg));
  const __m128i b = mix(_mm_and_si128(s, m5), _mm_and_si128(d, m5));
  return _mm_or_si128(_mm_slli_epi16(r, kRedShift), _mm_or_si128(_mm_slli_epi16(g, 5), b));
}

template <int kFormat>
int FieldBlendRowT(uint8_t* dst, const uint8_t* src, const uint8_t* alpha, int count, int opacity1) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i o = _mm_set1_epi16(static_cast<short>(opacity1));
  int i = 0;
  for (; i + 8 <= count; i += 8) {
    const uint64_t a8 = Load8(alpha + i);
    // Alpha 0 has weight 0 at every opacity, so the whole block can stay untouched.
    if (a8 == 0) continue;
    // (555 keeps its unused top bit only where nothing is drawn, so it has no copy shortcut.)
    if (kFormat == kFormat565 && opacity1 == 256 && a8 == ~uint64_t{0}) {
      // Every weight here is 256, which leaves 0 for the destination, so the blend would return
      // the source exactly.
      std::memcpy(dst + i * 2, src + i * 2, 16);
      continue;
    }
    const __m128i a = _mm_unpacklo_epi8(_mm_cvtsi64_si128(static_cast<long long>(a8)), zero);
    // The comparison yields -1 in lanes where it holds, so subtracting it adds one and leaves zero
    // alphas at 0.
    __m128i w = _mm_sub_epi16(a, _mm_cmpgt_epi16(a, zero));  // a + 1 where a > 0
    // Full opacity has to bypass the multiplication: 256 * 256 = 65536 would wrap to 0 in a 16-bit
    // lane. At 255 the largest product is 65280, which still fits.
    if (opacity1 != 256) w = _mm_srli_epi16(_mm_mullo_epi16(w, o), 8);
    const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i * 2));
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i * 2));
    __m128i r = FieldBlend8<kFormat>(s, d, w);
    if (kFormat == kFormat555) {
      // The 555 blend clears bit 15 even at weight 0, whereas the plain loop skips such pixels, so
      // their old value is put back. In 565 the three fields cover all 16 bits and weight 0
      // already reproduces the destination.
      const __m128i untouched = _mm_cmpeq_epi16(w, zero);
      r = _mm_or_si128(_mm_and_si128(untouched, d), _mm_andnot_si128(untouched, r));
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i * 2), r);
  }
  return i;
}

}  // namespace

// Any format other than 565 is treated as 555.
int FieldBlendRowSse2(int format, uint8_t* dst, const uint8_t* src, const uint8_t* alpha, int count, int opacity1) {
  return format == kFormat565 ? FieldBlendRowT<kFormat565>(dst, src, alpha, count, opacity1)
                              : FieldBlendRowT<kFormat555>(dst, src, alpha, count, opacity1);
}

int Grouped8888Sse2(uint8_t* dst, const uint8_t* src, const uint8_t* alpha, int count) {
  int i = 0;
  // Four pixels are two whole groups, so the result is a multiple of 4 and at most 3 pixels remain
  // for the caller.
  for (; i + 4 <= count; i += 4) {
    uint32_t a4;
    std::memcpy(&a4, alpha + i, 4);
    if (a4 == 0) continue;
    if (a4 == ~uint32_t{0}) {
      std::memcpy(dst + i * 4, src + i * 4, 16);
      continue;
    }
    __m128i a = _mm_cvtsi32_si128(static_cast<int>(a4));
    // Alphas A B C D become AABBCCDD here and AAAABBBBCCCCDDDD after the next step.
    a = _mm_unpacklo_epi8(a, a);
    a = _mm_unpacklo_epi16(a, a);  // every pixel's alpha on its four bytes
    const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i * 4));
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i * 4));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i * 4), GroupedBytes(d, s, a));
  }
  return i;
}

int GroupedBytesSse2(uint8_t* dst, const uint8_t* src, const uint8_t* alpha, int bytes) {
  int i = 0;
  // Each step covers two groups; up to 15 bytes are left, which can still contain one complete
  // group.
  for (; i + 16 <= bytes; i += 16) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(alpha + i));
    const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), GroupedBytes(d, s, a));
  }
  return i;
}

int ScaleAlphaSse2(uint8_t* out, const uint8_t* in, int count, int opacity1) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i o = _mm_set1_epi16(static_cast<short>(opacity1));
  const __m128i c255 = _mm_set1_epi16(255);
  auto scale = [&](__m128i a) {
    // At full opacity nonzero alphas still rise by one, so 1 becomes 2, and 255 is held at 255 by
    // the minimum. This matches OpacityAlpha.
    const __m128i w = _mm_sub_epi16(a, _mm_cmpgt_epi16(a, zero));  // a + 1 where a > 0
    // o' <= 255 keeps (o' * w) within 16 bits; o' = 256 is w itself.
    return opacity1 == 256 ? _mm_min_epi16(w, c255) : _mm_srli_epi16(_mm_mullo_epi16(w, o), 8);
  };
  int i = 0;
  for (; i + 16 <= count; i += 16) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
    const __m128i r = _mm_packus_epi16(scale(_mm_unpacklo_epi8(a, zero)), scale(_mm_unpackhi_epi8(a, zero)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), r);
  }
  return i;
}

int KeyCopy16Sse2(uint8_t* dst, const uint8_t* src, int count, uint16_t key) {
  const __m128i k = _mm_set1_epi16(static_cast<short>(key));
  int i = 0;
  for (; i + 8 <= count; i += 8) {
    const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i * 2));
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i * 2));
    // Lanes equal to the key become all ones and take the destination; the others take the source.
    const __m128i skip = _mm_cmpeq_epi16(s, k);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i * 2),
                     _mm_or_si128(_mm_and_si128(skip, d), _mm_andnot_si128(skip, s)));
  }
  return i;
}

int KeyCopy8888Sse2(uint8_t* dst, const uint8_t* src, int count) {
  // The mask removes the fourth byte from the comparison only: 0x8000FF00 is skipped just like
  // 0x0000FF00, while a copied pixel brings its fourth byte along unchanged.
  const __m128i colour = _mm_set1_epi32(0x00FFFFFF);
  const __m128i key = _mm_set1_epi32(0x0000FF00);
  int i = 0;
  for (; i + 4 <= count; i += 4) {
    const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i * 4));
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i * 4));
    const __m128i skip = _mm_cmpeq_epi32(_mm_and_si128(s, colour), key);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i * 4),
                     _mm_or_si128(_mm_and_si128(skip, d), _mm_andnot_si128(skip, s)));
  }
  return i;
}

}  // namespace graphics::blend::simd
#endif
