// Bilinear zoom of a picture with its alpha plane, blended over the destination.
//
// A destination pixel at position (i, j) of the scaled source samples p = (i * step x, j * step y) in 16.16
// fixed point: column c = p.x >> 16, row r = p.y >> 16, fractions fx = (p.x >> 8) & 255, fy = (p.y >> 8) & 255,
// from the four neighbours A (c, r), B (c + 1, r), C (c, r + 1), D (c + 1, r + 1); neighbours past the last
// column or row repeat the edge pixel. Each channel is filtered as lerp(lerp(A, B, fx), lerp(C, D, fx), fy):
// - alpha values and the bytes of 888/8888: lerp(a, b, t) = T1[a][255 - t] + T1[b][t];
// - 565 colour fields and 565 alpha: ((b - a) * t + 255 * a + 255) >> 8;
// - 555 colour fields: (a * (255 - t) + b * t) >> 8.
// 16-bit fields are filtered in their bit position and masked only when written. A pixel is drawn where A's
// alpha is not 0 (565: where any of the four is not 0).

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "graphics/blend_kernels.h"
#include "graphics/blend_tables.h"
#include "graphics/blit_clip.h"
#include "graphics/cpu_features.h"
#include "graphics/effects.h"
#include "graphics/effects_common.h"
#include "graphics/effects_kernels_simd.h"

#if FERRO_BLEND_SIMD
#include <immintrin.h>
#endif

namespace graphics::effects {

using namespace detail;

namespace {

constexpr int64_t kSizeLimit = int64_t{1} << 30;

int64_t LimitSize(int64_t v) { return std::clamp<int64_t>(v, -kSizeLimit, kSizeLimit); }
// trunc(v) for any float, limited to +-2^30 (NaN counts as 0).
int64_t TruncLimited(float v) {
  if (!(v == v)) return 0;
  if (v >= static_cast<float>(kSizeLimit)) return kSizeLimit;
  if (v <= -static_cast<float>(kSizeLimit)) return -kSizeLimit;
  return static_cast<int64_t>(v);
}

inline int Lerp565(int a, int b, int t) { return ((b - a) * t + 255 * a + 255) >> 8; }
inline int Lerp555(int a, int b, int t) { return (a * (255 - t) + b * t) >> 8; }

struct Axis {
  std::vector<int> first, second;  // the two neighbours (edge repeated)
  std::vector<uint8_t> fraction;
};

// Sample positions of `count` destination pixels starting at scaled position `start`.
Axis SampleAxis(int start, int count, uint64_t step, int source_size) {
  Axis axis;
  axis.first.resize(count);
  axis.second.resize(count);
  axis.fraction.resize(count);
  for (int k = 0; k < count; ++k) {
    const uint64_t p = static_cast<uint64_t>(start + k) * step;
    const int c = static_cast<int>(std::min<uint64_t>(p >> 16, static_cast<uint64_t>(source_size - 1)));
    axis.first[k] = c;
    axis.second[k] = std::min(c + 1, source_size - 1);
    axis.fraction[k] = static_cast<uint8_t>(p >> 8);
  }
  return axis;
}

struct ZoomJob {
  BlitRect rect;  // dx, dy on the destination; sx, sy in the scaled source
  uint64_t step_x = 0, step_y = 0;
  int opacity1 = 0;  // 0: ZoomBlt (the destination's alpha plane takes the filtered alpha)
};

#if FERRO_BLEND_SIMD
struct Lanes {
  __m128i v;
};

// The byte formats two pixels at a time: each neighbour's three colour bytes and its alpha value as four
// 16-bit lanes, filtered together (the alpha values use the same lerp as the bytes). The horizontal lerp of
// a source row is kept for the destination rows that share it.
template <int kBytes>
void DrawZoomBytesSse2(CDirectDrawSurface* dst, const CDirectDrawSurface* src, const ZoomJob& job, const Axis& cols,
                       const Axis& rows) {
  using kernels::simd::T1Words;
  const BlitRect& r = job.rect;
  const __m128i zero = _mm_setzero_si128();
  const __m128i c255 = _mm_set1_epi16(255);
  auto lerp = [](__m128i a, __m128i b, __m128i t, __m128i it) { return _mm_add_epi16(T1Words(a, it), T1Words(b, t)); };
  // Colour bytes of the pixel at p (reading one byte past a 24-bit pixel stays inside the spare rows) with
  // the alpha value on top.
  auto texel = [](const uint8_t* p, uint8_t alpha) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return static_cast<uint64_t>((v & 0xFFFFFFu) | static_cast<uint32_t>(alpha) << 24);
  };
  auto lanes = [&](uint64_t two) { return _mm_unpacklo_epi8(_mm_cvtsi64_si128(static_cast<long long>(two)), zero); };

  // Pair p holds destination columns 2p and 2p + 1 (the last column twice at an odd end).
  const int pairs = (r.width + 1) / 2;
  auto second_of = [&](int p) { return std::min(2 * p + 1, r.width - 1); };
  std::vector<Lanes> fx(pairs), ifx(pairs);
  for (int p = 0; p < pairs; ++p) {
    const short f0 = cols.fraction[2 * p], f1 = cols.fraction[second_of(p)];
    fx[p].v = _mm_set_epi16(f1, f1, f1, f1, f0, f0, f0, f0);
    ifx[p].v = _mm_sub_epi16(c255, fx[p].v);
  }
  std::vector<Lanes> filtered[2] = {std::vector<Lanes>(pairs), std::vector<Lanes>(pairs)};
  int filtered_row[2] = {-1, -1};
  // The horizontal lerp of source row `row`, computed into the slot that does not hold `keep`.
  auto horizontal = [&](int row, int keep) -> const Lanes* {
    for (int slot = 0; slot < 2; ++slot) {
      if (filtered_row[slot] == row) return filtered[slot].data();
    }
    const int slot = filtered_row[0] == keep ? 1 : 0;
    const uint8_t* s = src->PixelRow(row);
    const uint8_t* a = src->AlphaRow(row);
    for (int p = 0; p < pairs; ++p) {
      const int i = 2 * p, k = second_of(p);
      const int ca = cols.first[i], cb = cols.first[k], da = cols.second[i], db = cols.second[k];
      const __m128i left = lanes(texel(s + ca * kBytes, a[ca]) | texel(s + cb * kBytes, a[cb]) << 32);
      const __m128i right = lanes(texel(s + da * kBytes, a[da]) | texel(s + db * kBytes, a[db]) << 32);
      filtered[slot][p].v = lerp(left, right, fx[p].v, ifx[p].v);
    }
    filtered_row[slot] = row;
    return filtered[slot].data();
  };

  // Two adjacent destination pixels as lanes, and back (8888's fourth bytes taken from `keep`).
  auto load_pair = [&](const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, 8);  // 24-bit pairs read two bytes more, inside the row or the spare rows
    if (kBytes == 3) v = (v & 0xFFFFFF) | ((v >> 24) & 0xFFFFFF) << 32;
    return v;
  };
  auto store_pair = [&](uint8_t* p, uint64_t v, uint64_t keep) {
    if (kBytes == 3) {
      v = (v & 0xFFFFFF) | ((v >> 32) & 0xFFFFFF) << 24;
      std::memcpy(p, &v, 6);
    } else {
      v = (v & 0x00FFFFFF00FFFFFFull) | (keep & 0xFF000000FF000000ull);
      std::memcpy(p, &v, 8);
    }
  };
  const __m128i opacity1 = _mm_set1_epi16(static_cast<short>(job.opacity1));
  for (int j = 0; j < r.height; ++j) {
    const int r0 = rows.first[j], r1 = rows.second[j];
    const __m128i fy = _mm_set1_epi16(rows.fraction[j]);
    const __m128i ify = _mm_sub_epi16(c255, fy);
    const uint8_t* a0 = src->AlphaRow(r0);
    const Lanes* top = horizontal(r0, r1);
    const Lanes* bottom = horizontal(r1, r0);
    uint8_t* d = dst->PixelRow(r.dy + j) + r.dx * kBytes;
    uint8_t* dalpha = dst->AlphaRow(r.dy + j) + r.dx;
    for (int p = 0; p < pairs; ++p) {
      const int i = 2 * p, k = second_of(p);
      const bool draw0 = a0[cols.first[i]] != 0, draw1 = k != i && a0[cols.first[k]] != 0;
      if (!draw0 && !draw1) continue;
      const __m128i value = lerp(top[p].v, bottom[p].v, fy, ify);
      // Every pixel's filtered alpha on its four lanes, through the opacity for ZoomAlphaBlt.
      __m128i w = _mm_shufflehi_epi16(_mm_shufflelo_epi16(value, 0xFF), 0xFF);
      if (job.opacity1 != 0) {
        w = _mm_sub_epi16(w, _mm_cmpgt_epi16(w, zero));  // alpha + 1 where alpha > 0
        // (opacity1 * w) >> 8 limited to 255; at opacity1 256 the product would not fit 16 bits.
        if (job.opacity1 != 256) w = _mm_srli_epi16(_mm_mullo_epi16(w, opacity1), 8);
        w = _mm_min_epi16(w, c255);
      }
      const bool both = draw0 && draw1;
      const uint64_t old_bytes =
          both ? load_pair(d + i * kBytes) : texel(d + i * kBytes, 0) | texel(d + k * kBytes, 0) << 32;
      const __m128i old = lanes(old_bytes);
      const __m128i mixed = _mm_add_epi16(_mm_sub_epi16(old, T1Words(old, w)), T1Words(value, w));
      const uint64_t out = static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_packus_epi16(mixed, zero)));
      if (both) {
        store_pair(d + i * kBytes, out, kBytes == 4 ? old_bytes : 0);
      } else if (draw0) {
        std::memcpy(d + i * kBytes, &out, 3);  // the colour bytes; 8888's fourth byte stays
      } else {
        const uint32_t second = static_cast<uint32_t>(out >> 32);
        std::memcpy(d + k * kBytes, &second, 3);
      }
      if (job.opacity1 == 0) {
        if (draw0) dalpha[i] = static_cast<uint8_t>(std::min(255, dalpha[i] + _mm_extract_epi16(value, 3)));
        if (draw1) dalpha[k] = static_cast<uint8_t>(std::min(255, dalpha[k] + _mm_extract_epi16(value, 7)));
      }
    }
  }
}
#endif

#if FERRO_BLEND_SIMD
// ZoomAlphaBlt onto 8888 with AVX2, four destination pixels per step. Each source row is first made a row
// of texels (colour bytes with the alpha value as fourth byte, the last texel repeated once more), so that
// one 8-byte load gives a column's two neighbours; the horizontal lerp of the row is kept for the
// destination rows that share it. The arithmetic is the one of DrawZoomBytesSse2, lane for lane.
namespace avx2 {

// Sixteen 16-bit lanes kept in memory (unaligned loads and stores: vector storage is not 32-byte aligned).
struct Lanes {
  int16_t v[16];
};
__attribute__((target("avx2"))) inline __m256i Load(const Lanes& l) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(l.v));
}
__attribute__((target("avx2"))) inline void Store(Lanes* l, __m256i v) {
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(l->v), v);
}

__attribute__((target("avx2"))) inline __m256i T1(__m256i x, __m256i a) {
  return _mm256_srli_epi16(_mm256_mulhi_epu16(_mm256_mullo_epi16(x, a), _mm256_set1_epi16(static_cast<short>(0x8081))),
                           7);
}

// The destination columns of group g (4g .. 4g + 3, the last column repeated past the end).
inline int Column(int g, int k, int width) { return std::min(4 * g + k, width - 1); }

// Weights of the horizontal lerp: for the unpacked neighbour pairs of columns (0, 2) and (1, 3) of a group,
// 255 - f on the four lanes of the left neighbour and f on those of the right one.
__attribute__((target("avx2"))) inline __m256i PairWeights(int f_low, int f_high) {
  const short a = static_cast<short>(255 - f_low), b = static_cast<short>(f_low);
  const short c = static_cast<short>(255 - f_high), d = static_cast<short>(f_high);
  return _mm256_setr_epi16(a, a, a, a, b, b, b, b, c, c, c, c, d, d, d, d);
}

// The horizontal lerp of one row of texels for every group of four destination columns (`first` holds the
// left neighbour of each column of a group), and per group a mask of the columns whose left neighbour is
// drawn (alpha not 0; bit k for column k).
// Where the four columns of a group lie within eight texels from the first one's left neighbour (`near`, for
// zooms down to about a half), their neighbour pairs come from one load through a permutation (`pick`: the
// texel offsets c, c + 1 of every column); else they are gathered.
__attribute__((target("avx2"))) void HorizontalRow(const uint32_t* texels, const int32_t* first, int groups,
                                                   const Lanes* weight_low, const Lanes* weight_high, const Lanes* pick,
                                                   bool near, Lanes* out, uint8_t* drawn) {
  const __m256i zero = _mm256_setzero_si256();
  const long long* base = reinterpret_cast<const long long*>(texels);
  for (int g = 0; g < groups; ++g) {
    // Each column's left and right neighbours, side by side.
    __m256i v;
    if (near) {
      const __m256i eight = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(texels + first[4 * g]));
      v = _mm256_permutevar8x32_epi32(eight, Load(pick[g]));
    } else {
      const __m128i index = _mm_loadu_si128(reinterpret_cast<const __m128i*>(first + 4 * g));
      v = _mm256_i32gather_epi64(base, index, 4);
    }
    const __m256i left_alpha = _mm256_and_si256(v, _mm256_set1_epi64x(0xFF000000));
    drawn[g] = static_cast<uint8_t>(_mm256_movemask_pd(_mm256_castsi256_pd(_mm256_cmpgt_epi64(left_alpha, zero))));
    const __m256i low = T1(_mm256_unpacklo_epi8(v, zero), Load(weight_low[g]));    // columns 0 and 2
    const __m256i high = T1(_mm256_unpackhi_epi8(v, zero), Load(weight_high[g]));  // columns 1 and 3
    const __m256i sum_low = _mm256_add_epi16(low, _mm256_srli_si256(low, 8));
    const __m256i sum_high = _mm256_add_epi16(high, _mm256_srli_si256(high, 8));
    Store(&out[g], _mm256_unpacklo_epi64(sum_low, sum_high));
  }
}

// A row of 8888 pixels and its alpha values as texels: the colour bytes with the alpha value on top.
__attribute__((target("avx2"))) void MakeTexels(const uint8_t* pixels, const uint8_t* alpha, int width,
                                                uint32_t* texels) {
  int c = 0;
  const __m256i colour = _mm256_set1_epi32(0xFFFFFF);
  for (; c + 8 <= width; c += 8) {
    uint64_t a8;
    std::memcpy(&a8, alpha + c, 8);
    const __m256i top = _mm256_slli_epi32(_mm256_cvtepu8_epi32(_mm_cvtsi64_si128(static_cast<long long>(a8))), 24);
    const __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pixels + c * 4));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(texels + c), _mm256_or_si256(_mm256_and_si256(p, colour), top));
  }
  for (; c < width; ++c) {
    uint32_t v;
    std::memcpy(&v, pixels + c * 4, 4);
    texels[c] = (v & 0xFFFFFFu) | static_cast<uint32_t>(alpha[c]) << 24;
  }
}

__attribute__((target("avx2"))) void DrawZoom8888(CDirectDrawSurface* dst, const CDirectDrawSurface* src,
                                                  const ZoomJob& job, const Axis& cols, const Axis& rows) {
  const BlitRect& r = job.rect;
  const int width = r.width, groups = (width + 3) / 4;
  const __m256i zero = _mm256_setzero_si256();
  const __m256i c255 = _mm256_set1_epi16(255);
  std::vector<Lanes> weight_low(groups), weight_high(groups);
  for (int g = 0; g < groups; ++g) {
    Store(&weight_low[g], PairWeights(cols.fraction[Column(g, 0, width)], cols.fraction[Column(g, 2, width)]));
    Store(&weight_high[g], PairWeights(cols.fraction[Column(g, 1, width)], cols.fraction[Column(g, 3, width)]));
  }
  // The texel row ends with the last texel repeated, then spare texels that a load of eight may read.
  std::vector<uint32_t> texels(static_cast<size_t>(src->Width()) + 8);
  std::vector<Lanes> filtered[2] = {std::vector<Lanes>(groups), std::vector<Lanes>(groups)};
  std::vector<uint8_t> drawn[2] = {std::vector<uint8_t>(groups), std::vector<uint8_t>(groups)};
  std::vector<int32_t> first(static_cast<size_t>(groups) * 4);
  for (int g = 0; g < groups; ++g) {
    for (int k = 0; k < 4; ++k) first[4 * g + k] = cols.first[Column(g, k, width)];
  }
  std::vector<Lanes> pick(groups);
  bool near = true;
  for (int g = 0; g < groups; ++g) {
    const int32_t* f = &first[4 * g];
    near = near && f[3] - f[0] <= 6;
    for (int k = 0; k < 4; ++k) {
      pick[g].v[4 * k] = static_cast<int16_t>(f[k] - f[0]);  // 32-bit lanes 2k and 2k + 1, low halves
      pick[g].v[4 * k + 1] = 0;
      pick[g].v[4 * k + 2] = static_cast<int16_t>(f[k] - f[0] + 1);
      pick[g].v[4 * k + 3] = 0;
    }
  }
  int filtered_row[2] = {-1, -1};

  // The slot holding the horizontal lerp of source row `row`, computed into the slot not holding `keep`.
  auto horizontal = [&](int row, int keep) -> int {
    for (int slot = 0; slot < 2; ++slot) {
      if (filtered_row[slot] == row) return slot;
    }
    const int slot = filtered_row[0] == keep ? 1 : 0;
    const uint8_t* p = src->PixelRow(row);
    const uint8_t* a = src->AlphaRow(row);
    const int w = src->Width();
    MakeTexels(p, a, w, texels.data());
    texels[w] = texels[w - 1];
    HorizontalRow(texels.data(), first.data(), groups, weight_low.data(), weight_high.data(), pick.data(), near,
                  filtered[slot].data(), drawn[slot].data());
    filtered_row[slot] = row;
    return slot;
  };

  const __m256i opacity1 = _mm256_set1_epi16(static_cast<short>(job.opacity1));
  const __m256i alpha_words = _mm256_setr_epi8(6, 7, 6, 7, 6, 7, -1, -1, 14, 15, 14, 15, 14, 15, -1, -1,  //
                                               6, 7, 6, 7, 6, 7, -1, -1, 14, 15, 14, 15, 14, 15, -1, -1);
  for (int j = 0; j < r.height; ++j) {
    const int r0 = rows.first[j], r1 = rows.second[j];
    const __m256i fy = _mm256_set1_epi16(rows.fraction[j]);
    const __m256i ify = _mm256_sub_epi16(c255, fy);
    const bool fy0 = rows.fraction[j] == 0;
    const int top_slot = horizontal(r0, r1);
    const int bottom_slot = horizontal(r1, r0);
    const Lanes* top = filtered[top_slot].data();
    const Lanes* bottom = filtered[bottom_slot].data();
    const uint8_t* draw = drawn[top_slot].data();
    uint8_t* d = dst->PixelRow(r.dy + j) + r.dx * 4;
    for (int g = 0; g < groups; ++g) {
      const int count = std::min(4, width - 4 * g);
      const int flags = draw[g] & ((1 << count) - 1);
      if (flags == 0) continue;
      // (A fraction of 0 is the top row exactly.)
      const __m256i value = fy0 ? Load(top[g]) : _mm256_add_epi16(T1(Load(top[g]), ify), T1(Load(bottom[g]), fy));
      // Every pixel's filtered alpha on its three colour lanes, through the opacity; 0 on the fourth, which
      // so keeps the destination's fourth byte.
      __m256i w = _mm256_shuffle_epi8(value, alpha_words);
      w = _mm256_sub_epi16(w, _mm256_cmpgt_epi16(w, zero));  // alpha + 1 where alpha > 0
      if (job.opacity1 != 256) w = _mm256_srli_epi16(_mm256_mullo_epi16(w, opacity1), 8);
      w = _mm256_min_epi16(w, c255);
      uint8_t* out = d + 16 * g;
      // The last group of a row may hold fewer than four pixels: it goes through a copy.
      uint32_t old_pixels[4] = {};
      uint8_t* io = count == 4 ? out : reinterpret_cast<uint8_t*>(old_pixels);
      if (count < 4) std::memcpy(old_pixels, out, static_cast<size_t>(count) * 4);
      const __m128i old = _mm_loadu_si128(reinterpret_cast<const __m128i*>(io));
      const __m256i old16 = _mm256_cvtepu8_epi16(old);
      const __m256i mixed = _mm256_add_epi16(_mm256_sub_epi16(old16, T1(old16, w)), T1(value, w));
      const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi16(mixed, mixed), 0x08);
      __m128i result = _mm256_castsi256_si128(packed);
      if (flags != 0xF) {
        // Pixels whose top-left neighbour is transparent stay as they are.
        const __m128i bits = _mm_setr_epi32(1, 2, 4, 8);
        const __m128i draw_mask = _mm_cmpeq_epi32(_mm_and_si128(_mm_set1_epi32(flags), bits), bits);
        result = _mm_blendv_epi8(old, result, draw_mask);
      }
      _mm_storeu_si128(reinterpret_cast<__m128i*>(io), result);
      if (count < 4) std::memcpy(out, old_pixels, static_cast<size_t>(count) * 4);
    }
  }
}

}  // namespace avx2
#endif

template <int kFormat>
void DrawZoom(CDirectDrawSurface* dst, const CDirectDrawSurface* src, const ZoomJob& job) {
  const BlendTables& t = GetBlendTables();
  const BlitRect& r = job.rect;
  const Axis cols = SampleAxis(r.sx, r.width, job.step_x, src->Width());
  const Axis rows = SampleAxis(r.sy, r.height, job.step_y, src->Height());
  constexpr int kBytes = kFormat == kFormat565 || kFormat == kFormat555 ? 2 : kFormat == kFormat888 ? 3 : 4;
#if FERRO_BLEND_SIMD
  if (kFormat == kFormat8888 && job.opacity1 != 0 && SimdLevel() >= 2) {
    avx2::DrawZoom8888(dst, src, job, cols, rows);
    return;
  }
  if (kBytes > 2 && SimdLevel() >= 1) {
    DrawZoomBytesSse2<kBytes>(dst, src, job, cols, rows);
    return;
  }
#endif
  auto lerp_t = [&t](int a, int b, int f) { return t.T1(a, 255 - f) + t.T1(b, f); };
  auto lerp_alpha = [&](int a, int b, int f) { return kFormat == kFormat565 ? Lerp565(a, b, f) : lerp_t(a, b, f); };
  for (int j = 0; j < r.height; ++j) {
    const int fy = rows.fraction[j];
    const uint8_t* s0 = src->PixelRow(rows.first[j]);
    const uint8_t* s1 = src->PixelRow(rows.second[j]);
    const uint8_t* a0 = src->AlphaRow(rows.first[j]);
    const uint8_t* a1 = src->AlphaRow(rows.second[j]);
    uint8_t* d = dst->PixelRow(r.dy + j) + r.dx * kBytes;
    uint8_t* dalpha = dst->AlphaRow(r.dy + j) + r.dx;
    for (int i = 0; i < r.width; ++i, d += kBytes) {
      const int c0 = cols.first[i], c1 = cols.second[i], fx = cols.fraction[i];
      const int aa = a0[c0], ab = a0[c1], ac = a1[c0], ad = a1[c1];
      if (kFormat == kFormat565 ? (aa | ab | ac | ad) == 0 : aa == 0) continue;
      const int alpha = lerp_alpha(lerp_alpha(aa, ab, fx), lerp_alpha(ac, ad, fx), fy);
      const int a = job.opacity1 == 0 ? alpha : blend::OpacityAlpha(job.opacity1, alpha);
      if constexpr (kBytes == 2) {
        const uint32_t pa = LoadPixel(s0 + c0 * 2, 2), pb = LoadPixel(s0 + c1 * 2, 2);
        const uint32_t pc = LoadPixel(s1 + c0 * 2, 2), pd = LoadPixel(s1 + c1 * 2, 2);
        const uint32_t old = LoadPixel(d, 2);
        const uint32_t masks[3] = {kFormat == kFormat565 ? 0xF800u : 0x7C00u, kFormat == kFormat565 ? 0x07E0u : 0x03E0u,
                                   0x001Fu};
        uint32_t out = 0;
        for (const uint32_t m : masks) {
          auto field = [m](uint32_t p) { return static_cast<int>(p & m); };
          const int df = field(old);
          int v, blended;
          if constexpr (kFormat == kFormat565) {
            v = Lerp565(Lerp565(field(pa), field(pb), fx), Lerp565(field(pc), field(pd), fx), fy);
            blended = Lerp565(df, v, a);
          } else {
            v = Lerp555(Lerp555(field(pa), field(pb), fx), Lerp555(field(pc), field(pd), fx), fy);
            blended = (v * a + df * (255 - a)) >> 8;
          }
          out |= static_cast<uint32_t>(blended) & m;
        }
        StorePixel(d, 2, out);
      } else {
        const uint8_t* pa = s0 + c0 * kBytes;
        const uint8_t* pb = s0 + c1 * kBytes;
        const uint8_t* pc = s1 + c0 * kBytes;
        const uint8_t* pd = s1 + c1 * kBytes;
        const uint8_t* t1 = t.Row1(a);
        const uint8_t* t2 = t.Row2(a);
        for (int k = 0; k < 3; ++k) {  // the colour bytes; 8888's fourth byte stays
          const int v = lerp_t(lerp_t(pa[k], pb[k], fx), lerp_t(pc[k], pd[k], fx), fy);
          d[k] = static_cast<uint8_t>(t2[d[k]] + t1[v]);
        }
      }
      if (job.opacity1 == 0) dalpha[i] = static_cast<uint8_t>(std::min(255, dalpha[i] + alpha));
    }
  }
}

void Draw(CDirectDrawSurface* dst, const CDirectDrawSurface* src, const ZoomJob& job) {
  switch (Arithmetic(dst)) {
    case kFormat555: DrawZoom<kFormat555>(dst, src, job); break;
    case kFormat565: DrawZoom<kFormat565>(dst, src, job); break;
    case kFormat888: DrawZoom<kFormat888>(dst, src, job); break;
    case kFormat8888: DrawZoom<kFormat8888>(dst, src, job); break;
    default: break;
  }
}

}  // namespace

int ZoomBlt(CDirectDrawSurface* dst, int x, int y, CDirectDrawSurface* src, int zoom) {
  if (!DrawablePair(dst, src)) return kEffectNoSurface;
  const int64_t dw = LimitSize(int64_t{zoom} * src->Width() / 1024);
  const int64_t dh = LimitSize(int64_t{zoom} * src->Height() / 1024);
  if (dw <= 0) return Result(dst, kZoomNoWidth);
  if (dh <= 0) return Result(dst, kZoomNoHeight);
  ZoomJob job;
  job.rect = {x, y, 0, 0, static_cast<int>(dw), static_cast<int>(dh)};
  if (!ClipBlit(&job.rect, static_cast<int>(dw), static_cast<int>(dh), dst->Width(), dst->Height())) {
    return Result(dst, kZoomClippedAway);
  }
  job.step_x = (static_cast<uint64_t>(src->Width()) << 16) / static_cast<uint64_t>(dw);
  job.step_y = (static_cast<uint64_t>(src->Height()) << 16) / static_cast<uint64_t>(dh);
  Draw(dst, src, job);
  return kZoomDone;
}

int ZoomAlphaBlt(CDirectDrawSurface* dst, int x, int y, CDirectDrawSurface* src, int sx, int sy, int width, int height,
                 int zoom, int opacity) {
  if (opacity < 1 || opacity > 255 || !Drawable(dst)) return kZoomDone;
  if (!DrawablePair(dst, src)) return kEffectNoSurface;
  // The rectangle limited to the source.
  sx = std::max(sx, 0);
  sy = std::max(sy, 0);
  if (int64_t{sx} + width > src->Width()) width = src->Width() - sx;
  if (int64_t{sy} + height > src->Height()) height = src->Height() - sy;
  // An empty rectangle scales to nothing: width first, then height, as for any other scaled size of 0.
  const float f = static_cast<float>(zoom) / 1024.0f;
  const int64_t dw = TruncLimited(static_cast<float>(width) * f);
  const int64_t dh = TruncLimited(static_cast<float>(height) * f);
  if (width <= 0 || dw <= 0) return Result(dst, kZoomNoWidth);
  if (height <= 0 || dh <= 0) return Result(dst, kZoomNoHeight);
  const int64_t scaled_w = TruncLimited(static_cast<float>(src->Width()) * f);
  const int64_t scaled_h = TruncLimited(static_cast<float>(src->Height()) * f);
  ZoomJob job;
  job.rect = {x,
              y,
              static_cast<int>(TruncLimited(static_cast<float>(sx) * f)),
              static_cast<int>(TruncLimited(static_cast<float>(sy) * f)),
              static_cast<int>(dw),
              static_cast<int>(dh)};
  if (!ClipBlit(&job.rect, static_cast<int>(scaled_w), static_cast<int>(scaled_h), dst->Width(), dst->Height())) {
    return Result(dst, kZoomClippedAway);
  }
  job.step_x = (static_cast<uint64_t>(width) << 16) / static_cast<uint64_t>(dw);
  job.step_y = (static_cast<uint64_t>(height) << 16) / static_cast<uint64_t>(dh);
  job.opacity1 = opacity + 1;
  Draw(dst, src, job);
  return kZoomDone;
}

}  // namespace graphics::effects
