/*
 * Mixes, masks and tints pixel rows 16 bytes at a time with SSE2, for the byte formats and for 565
 * and 555. Byte mixing widens to 16-bit lanes in CrossBytes16, and 16-bit pixels are split into
 * fields, weighted and joined again in Mix16Fields. Each entry point stops at the last whole step
 * and returns its length, leaving the tail to the caller. Sources are loaded before the result is
 * stored, so a row may be mixed onto itself.
 */
#include "graphics/effects_kernels_simd.h"

#if FERRO_BLEND_SIMD
#include <emmintrin.h>

#include <cstring>

#include "graphics/pixel_format.h"

namespace graphics::effects::kernels::simd {

namespace {

// Unaligned access is needed because a row span can start at any pixel.
inline __m128i Load(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline void Store(uint8_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }

// T2[p][a] + T1[q][a] of eight 16-bit lanes.
inline __m128i CrossWords(__m128i p, __m128i q, __m128i a) {
  // No lane goes below 0, as T1Words(p, a) is at most p, and the sum is at most 255.
  return _mm_add_epi16(_mm_sub_epi16(p, T1Words(p, a)), T1Words(q, a));
}

// T2[p][a] + T1[q][a] of 16 bytes with 16 weights.
inline __m128i CrossBytes16(__m128i p, __m128i q, __m128i a) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i lo = CrossWords(_mm_unpacklo_epi8(p, zero), _mm_unpacklo_epi8(q, zero), _mm_unpacklo_epi8(a, zero));
  const __m128i hi = CrossWords(_mm_unpackhi_epi8(p, zero), _mm_unpackhi_epi8(q, zero), _mm_unpackhi_epi8(a, zero));
  return _mm_packus_epi16(lo, hi);
}

// The same with one weight for every byte (as 16-bit lanes).
inline __m128i CrossBytes16(__m128i p, __m128i q, __m128i a_words, int) {
  // The unnamed int parameter carries no value; it only tells this overload from the one with a
  // weight per byte.
  const __m128i zero = _mm_setzero_si128();
  const __m128i lo = CrossWords(_mm_unpacklo_epi8(p, zero), _mm_unpacklo_epi8(q, zero), a_words);
  const __m128i hi = CrossWords(_mm_unpackhi_epi8(p, zero), _mm_unpackhi_epi8(q, zero), a_words);
  return _mm_packus_epi16(lo, hi);
}

// The format is a template argument because the shift counts and masks are then constants in the
// loop.
template <int kFormat>
inline __m128i Mix16Fields(__m128i p, __m128i q, __m128i wp, __m128i wq) {
  constexpr int kRedShift = kFormat == kFormat565 ? 11 : 10;
  constexpr int kGreenMask = kFormat == kFormat565 ? 63 : 31;
  const __m128i m5 = _mm_set1_epi16(31), mg = _mm_set1_epi16(kGreenMask);
  auto mix = [&](__m128i pf, __m128i qf) {
    // With weights that add up to at most 256 the largest sum is 63 * 256 = 16128, so a 16-bit
    // lane holds it.
    return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(pf, wp), _mm_mullo_epi16(qf, wq)), 8);
  };
  // Masking after the shift matters for 555, where bit 15 would otherwise join the red field.
  const __m128i r =
      mix(_mm_and_si128(_mm_srli_epi16(p, kRedShift), m5), _mm_and_si128(_mm_srli_epi16(q, kRedShift), m5));
  const __m128i g = mix(_mm_and_si128(_mm_srli_epi16(p, 5), mg), _mm_and_si128(_mm_srli_epi16(q, 5), mg));
  const __m128i b = mix(_mm_and_si128(p, m5), _mm_and_si128(q, m5));
  return _mm_or_si128(_mm_slli_epi16(r, kRedShift), _mm_or_si128(_mm_slli_epi16(g, 5), b));
}

template <int kFormat>
int Mix16T(uint8_t* dst, const uint8_t* p, const uint8_t* q, const uint8_t* mask, int count, int wp, int wq) {
  const __m128i zero = _mm_setzero_si128();
  // With a mask these two values are replaced in each step that reaches the mixing.
  __m128i wpv = _mm_set1_epi16(static_cast<short>(wp)), wqv = _mm_set1_epi16(static_cast<short>(wq));
  int i = 0;
  for (; i + 8 <= count; i += 8) {
    if (mask != nullptr) {
      uint64_t m8;
      std::memcpy(&m8, mask + i, 8);
      // Weight 0 gives p's fields, weight 256 q's (555's unused top bit 0).
      if (m8 == 0 || m8 == ~uint64_t{0}) {
        // Copied pixels have to match mixed ones, and mixing drops the top bit of 555, so the copy
        // clears it too.
        const __m128i keep = _mm_set1_epi16(static_cast<short>(kFormat == kFormat565 ? 0xFFFF : 0x7FFF));
        Store(dst + i * 2, _mm_and_si128(Load((m8 == 0 ? p : q) + i * 2), keep));
        continue;
      }
      const __m128i m = _mm_unpacklo_epi8(_mm_cvtsi64_si128(static_cast<long long>(m8)), zero);
      // The comparison yields -1 where it holds, so subtracting it adds 1. Mask 128 becomes weight
      // 129 and leaves 127 for p; mask 0 stays 0.
      wqv = _mm_sub_epi16(m, _mm_cmpgt_epi16(m, zero));  // mask + 1 where mask > 0
      wpv = _mm_sub_epi16(_mm_set1_epi16(256), wqv);
    }
    Store(dst + i * 2, Mix16Fields<kFormat>(Load(p + i * 2), Load(q + i * 2), wpv, wqv));
  }
  return i;
}

}  // namespace

int CrossBytesSse2(uint8_t* dst, const uint8_t* p, const uint8_t* q, int bytes, int g) {
  const __m128i a = _mm_set1_epi16(static_cast<short>(g));
  int k = 0;
  // The trailing 0 selects the overload with one weight for all bytes.
  for (; k + 16 <= bytes; k += 16) Store(dst + k, CrossBytes16(Load(p + k), Load(q + k), a, 0));
  return k;
}

int MaskBytesSse2(uint8_t* dst, const uint8_t* p, const uint8_t* q, const uint8_t* mask, int bytes) {
  const __m128i zero = _mm_setzero_si128(), full = _mm_set1_epi8(-1);
  int k = 0;
  for (; k + 16 <= bytes; k += 16) {
    const __m128i m = Load(mask + k);
    // Weight 0 is p exactly, weight 255 q exactly.
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(m, zero)) == 0xFFFF) {
      Store(dst + k, Load(p + k));
    } else if (_mm_movemask_epi8(_mm_cmpeq_epi8(m, full)) == 0xFFFF) {
      Store(dst + k, Load(q + k));
    } else {
      Store(dst + k, CrossBytes16(Load(p + k), Load(q + k), m));
    }
  }
  return k;
}

int Mask8888Sse2(uint8_t* dst, const uint8_t* p, const uint8_t* q, const uint8_t* mask, int count) {
  int i = 0;
  for (; i + 4 <= count; i += 4) {
    uint32_t m4;
    std::memcpy(&m4, mask + i, 4);
    // Weight 0 is p exactly, weight 255 q exactly.
    if (m4 == 0) {
      // Nothing needs copying when the row is already its own source, and memcpy must not be given
      // overlapping ranges.
      if (dst != p) std::memcpy(dst + i * 4, p + i * 4, 16);
      continue;
    }
    if (m4 == ~uint32_t{0}) {
      if (dst != q) std::memcpy(dst + i * 4, q + i * 4, 16);
      continue;
    }
    __m128i a = _mm_cvtsi32_si128(static_cast<int>(m4));
    // Two doublings turn weights a b c d into aabbccdd and then aaaabbbbccccdddd, which lines them
    // up with the bytes of four pixels.
    a = _mm_unpacklo_epi8(a, a);
    a = _mm_unpacklo_epi16(a, a);  // every pixel's weight on its four bytes
    Store(dst + i * 4, CrossBytes16(Load(p + i * 4), Load(q + i * 4), a));
  }
  return i;
}

int Mix16Sse2(int format, uint8_t* dst, const uint8_t* p, const uint8_t* q, const uint8_t* mask, int count, int wp,
              int wq) {
  // Any format other than 565 is handled as 555, the same choice as FieldsOf makes in the plain
  // code.
  return format == kFormat565 ? Mix16T<kFormat565>(dst, p, q, mask, count, wp, wq)
                              : Mix16T<kFormat555>(dst, p, q, mask, count, wp, wq);
}

int TintBytesSse2(uint8_t* row, int bytes, const uint8_t add48[48], int f) {
  // One step is 48 bytes, sixteen pixels of three bytes or twelve of four, so every step can reuse
  // the same three vectors.
  const __m128i add[3] = {Load(add48), Load(add48 + 16), Load(add48 + 32)};
  int k = 0;
  // Besides being quicker, this branch is required: the multiplier for 255 would be 65536, one
  // more than a lane can hold.
  if (f >= 255) {  // T1[x][255] = x: every byte becomes its addend
    for (; k + 48 <= bytes; k += 48) {
      for (int part = 0; part < 3; ++part) Store(row + k + part * 16, add[part]);
    }
    return k;
  }
  // T1[x][f] of the even and odd bytes in place, through one high multiplication each (TintMultiplier).
  const __m128i m = _mm_set1_epi16(static_cast<short>(TintMultiplier(f)));
  const __m128i low_bytes = _mm_set1_epi16(0x00FF), high_bytes = _mm_set1_epi16(static_cast<short>(0xFF00));
  for (; k + 48 <= bytes; k += 48) {
    for (int part = 0; part < 3; ++part) {
      uint8_t* at = row + k + part * 16;
      const __m128i x = Load(at);
      // The even bytes sit in the low half of their lanes: 200 * 32897 >> 16 = 100, the same as
      // 200 * 128 / 255 rounded down.
      const __m128i t_even = _mm_mulhi_epu16(_mm_and_si128(x, low_bytes), m);
      const __m128i t_odd = _mm_and_si128(_mm_mulhi_epu16(_mm_and_si128(x, high_bytes), m), high_bytes);
      // Byte-wise subtraction cannot borrow, because the scaled part never exceeds x. The addition
      // stays within a byte as long as each addend is at most f.
      Store(at, _mm_add_epi8(_mm_sub_epi8(x, _mm_or_si128(t_even, t_odd)), add[part]));
    }
  }
  return k;
}

}  // namespace graphics::effects::kernels::simd
#endif
