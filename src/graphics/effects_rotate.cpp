// Rotated and scaled copies: nearest source pixel through an inverse mapping in 16.16 fixed point.
//
// With S and C the integer sine and cosine of the angle (graphics/effect_tables.h) and k = 1024 / zoom, a
// destination pixel (i, j) at (dx, dy) from the centre (cx, cy) takes the source position
//   px = u + k * (C * dx + S * dy) / 1024,   py = v + k * (-S * dx + C * dy) / 1024
// within the rectangle, (u, v) being the centre in the rectangle: the picture turns clockwise as the angle
// grows. The first pixel of the box and the steps for one column and one row are evaluated in floating
// point and truncated to 16.16; along a row the column step is added, each row starts from the previous
// row's start plus the row step.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "graphics/blend_kernels.h"
#include "graphics/blend_tables.h"
#include "graphics/cpu_features.h"
#include "graphics/effect_tables.h"
#include "graphics/effects.h"
#include "graphics/effects_common.h"
#include "graphics/effects_kernels_simd.h"

#if FERRO_BLEND_SIMD
#include <immintrin.h>
#endif

namespace graphics::effects {

using namespace detail;

namespace {

enum class Mode { Key, Masked, Alpha };

// trunc(v) limited to +-limit (NaN counts as 0).
int64_t TruncLimited(double v, double limit) {
  if (!(v == v)) return 0;
  return static_cast<int64_t>(std::clamp(v, -limit, limit));
}
constexpr double kBoxLimit = 1073741824.0;             // 2^30 pixels
constexpr double kPositionLimit = 4503599627370496.0;  // 2^52 in 16.16: far outside every picture, exact

int64_t FloorDiv(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }  // b > 0
int64_t CeilDiv(int64_t a, int64_t b) { return -FloorDiv(-a, b); }

// The steps t in [0, count) for which lo <= f0 + t * df < hi, as [first, end).
void KeepInside(int64_t f0, int64_t df, int64_t lo, int64_t hi, int64_t* first, int64_t* end) {
  if (df == 0) {
    if (f0 < lo || f0 >= hi) *end = *first;
    return;
  }
  int64_t from, to;  // inclusive
  if (df > 0) {
    from = CeilDiv(lo - f0, df);
    to = FloorDiv(hi - 1 - f0, df);
  } else {
    from = CeilDiv(f0 - (hi - 1), -df);
    to = FloorDiv(f0 - lo, -df);
  }
  *first = std::max(*first, from);
  *end = std::min(*end, to + 1);
}

struct Rotation {
  int x, y;                   // the destination position of the rectangle
  int sx, sy, width, height;  // the source rectangle
  int angle;
  double zoom;
  int u, v;      // centre in the rectangle
  int64_t half;  // box half-size X
};

// 16.16 source position (in the rectangle) of destination pixel (i, j).
struct Mapping {
  double k, c, s;
  int64_t cx, cy;
  int u, v;
  int64_t X(int64_t i, int64_t j) const {
    return TruncLimited(
        (u + k * (c * static_cast<double>(i - cx) + s * static_cast<double>(j - cy)) / 1024.0) * 65536.0,
        kPositionLimit);
  }
  int64_t Y(int64_t i, int64_t j) const {
    return TruncLimited(
        (v + k * (-s * static_cast<double>(i - cx) + c * static_cast<double>(j - cy)) / 1024.0) * 65536.0,
        kPositionLimit);
  }
};

struct Box {
  int64_t left, top, right, bottom;
};
// 16.16 source position of the box's first pixel, its steps per column and per row, and the positions
// whose pixel lies in the rectangle and on the source surface: [min, end) on each axis.
struct Steps {
  int64_t x0, y0, col_dx, col_dy, row_dx, row_dy;
  int64_t min_x, end_x, min_y, end_y;
};

#if FERRO_BLEND_SIMD
// The alpha blend of 8888 pixels along a row, four at a time: the nearest source pixels and their alpha
// values are fetched one by one, then every byte becomes T1[s][a] + T2[d][a] = d + T1(s, a) - T1(d, a)
// (exact, graphics/effects_kernels_simd.h); alpha 0 leaves the pixel as it is. Returns the pixels done.
int64_t AlphaRun8888Sse2(uint8_t* d, const CDirectDrawSurface* src, int sx, int sy, int64_t px, int64_t py, int64_t dx,
                         int64_t dy, int64_t count) {
  using kernels::simd::T1Words;
  const __m128i zero = _mm_setzero_si128();
  const uint8_t* const pixel_base = src->PixelRow(sy) + ptrdiff_t{sx} * 4;
  const uint8_t* const alpha_base = src->AlphaRow(sy) + sx;
  const ptrdiff_t pitch = src->Pitch(), alpha_pitch = src->Width();
  int64_t t = 0;
  for (; t + 4 <= count; t += 4, d += 16) {
    uint32_t pixels[4];
    uint32_t alphas = 0;
    for (int k = 0; k < 4; ++k, px += dx, py += dy) {
      const ptrdiff_t col = static_cast<ptrdiff_t>(px >> 16), row = static_cast<ptrdiff_t>(py >> 16);
      std::memcpy(&pixels[k], pixel_base + row * pitch + col * 4, 4);
      alphas |= static_cast<uint32_t>(alpha_base[row * alpha_pitch + col]) << (8 * k);
    }
    if (alphas == 0) continue;
    __m128i a = _mm_cvtsi32_si128(static_cast<int>(alphas));
    a = _mm_unpacklo_epi8(a, a);
    a = _mm_unpacklo_epi16(a, a);  // every pixel's alpha on its four bytes
    const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels));
    const __m128i old = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d));
    auto half = [&](__m128i sv, __m128i dv, __m128i av) {
      return _mm_add_epi16(_mm_sub_epi16(dv, T1Words(dv, av)), T1Words(sv, av));
    };
    const __m128i lo = half(_mm_unpacklo_epi8(s, zero), _mm_unpacklo_epi8(old, zero), _mm_unpacklo_epi8(a, zero));
    const __m128i hi = half(_mm_unpackhi_epi8(s, zero), _mm_unpackhi_epi8(old, zero), _mm_unpackhi_epi8(a, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_packus_epi16(lo, hi));
  }
  return t;
}
#endif

#if FERRO_BLEND_SIMD
// The colour-keyed copy of 8888 pixels along a row with AVX2, eight at a time: the source positions of the
// eight pixels advance together in 32-bit lanes (every position of the run lies in the rectangle, so they
// fit), their pixels are gathered and every one that is not pure green is stored. Returns the pixels done
// (0 when the picture or the steps are too large for 32-bit lanes).
__attribute__((target("avx2"))) int64_t KeyRun8888Avx2(uint8_t* d, const CDirectDrawSurface* src, int sx, int sy,
                                                       int64_t px, int64_t py, int64_t dx, int64_t dy, int64_t count) {
  constexpr int64_t kLane = int64_t{1} << 30;
  if (count < 8 || int64_t{src->Pitch()} * (src->Height() + 2) >= kLane || px >= kLane || py >= kLane ||
      std::abs(dx) >= kLane / 8 || std::abs(dy) >= kLane / 8) {
    return 0;
  }
  const int* const base = reinterpret_cast<const int*>(src->PixelRow(sy) + ptrdiff_t{sx} * 4);
  const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  __m256i x = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(px)),
                               _mm256_mullo_epi32(lane, _mm256_set1_epi32(static_cast<int>(dx))));
  __m256i y = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(py)),
                               _mm256_mullo_epi32(lane, _mm256_set1_epi32(static_cast<int>(dy))));
  const __m256i step_x = _mm256_set1_epi32(static_cast<int>(8 * dx)),
                step_y = _mm256_set1_epi32(static_cast<int>(8 * dy));
  const __m256i pitch = _mm256_set1_epi32(src->Pitch());
  const __m256i colour = _mm256_set1_epi32(0xFFFFFF), key = _mm256_set1_epi32(0x00FF00);
  int64_t t = 0;
  for (; t + 8 <= count; t += 8, d += 32) {
    const __m256i offset = _mm256_add_epi32(_mm256_mullo_epi32(_mm256_srai_epi32(y, 16), pitch),
                                            _mm256_slli_epi32(_mm256_srai_epi32(x, 16), 2));
    const __m256i pixels = _mm256_i32gather_epi32(base, offset, 1);
    const __m256i keyed = _mm256_cmpeq_epi32(_mm256_and_si256(pixels, colour), key);
    _mm256_maskstore_epi32(reinterpret_cast<int*>(d), _mm256_xor_si256(keyed, _mm256_set1_epi32(-1)), pixels);
    x = _mm256_add_epi32(x, step_x);
    y = _mm256_add_epi32(y, step_y);
  }
  return t;
}
#endif

template <int kBytes>
void DrawRows(CDirectDrawSurface* dst, const CDirectDrawSurface* src, const Rotation& rot, Mode mode,
              const ByteImage* mask, const Box& box, const Steps& st) {
  const int format = Arithmetic(dst);
  const BlendTables& blend_tables = GetBlendTables();
  int64_t row_x = st.x0, row_y = st.y0;
  for (int64_t j = box.top; j < box.bottom; ++j, row_x += st.row_dx, row_y += st.row_dy) {
    // The columns of this row whose source position lies inside, found once instead of per pixel.
    int64_t first = 0, end = box.right - box.left;
    KeepInside(row_x, st.col_dx, st.min_x, st.end_x, &first, &end);
    KeepInside(row_y, st.col_dy, st.min_y, st.end_y, &first, &end);
    if (first >= end) continue;
    uint8_t* d = dst->PixelRow(static_cast<int>(j)) + (box.left + first) * kBytes;
    const uint8_t* m = mask != nullptr ? mask->Row(static_cast<int>(j)) + box.left : nullptr;
    int64_t px = row_x + first * st.col_dx, py = row_y + first * st.col_dy;
    int64_t t = first;
#if FERRO_BLEND_SIMD
    if constexpr (kBytes == 4) {
      int64_t done = 0;
      if (mode == Mode::Key && format == kFormat8888 && SimdLevel() >= 2) {
        done = KeyRun8888Avx2(d, src, rot.sx, rot.sy, px, py, st.col_dx, st.col_dy, end - first);
      } else if (mode == Mode::Alpha && SimdLevel() >= 1) {
        done = AlphaRun8888Sse2(d, src, rot.sx, rot.sy, px, py, st.col_dx, st.col_dy, end - first);
      }
      {
        t += done;
        px += done * st.col_dx;
        py += done * st.col_dy;
        d += done * kBytes;
      }
    }
#endif
    for (; t < end; ++t, px += st.col_dx, py += st.col_dy, d += kBytes) {
      if (m != nullptr && m[t] == 255) continue;
      const int scol = rot.sx + static_cast<int>(px >> 16), srow = rot.sy + static_cast<int>(py >> 16);
      const uint8_t* s = src->PixelRow(srow) + scol * kBytes;
      if (mode != Mode::Alpha) {
        const uint32_t sp = LoadPixel(s, kBytes);
        if (!IsColourKey(format, sp)) StorePixel(d, kBytes, sp);
        continue;
      }
      const int a = src->AlphaRow(srow)[scol];
      if (a == 0) continue;
      if constexpr (kBytes == 2) {
        const uint32_t sp = LoadPixel(s, 2), dp = LoadPixel(d, 2);
        const int w = blend::FieldWeight(a);
        StorePixel(d, 2, format == kFormat565 ? blend::FieldBlend565(sp, dp, w) : blend::FieldBlend555(sp, dp, w));
      } else {
        const uint8_t* t1 = blend_tables.Row1(a);
        const uint8_t* t2 = blend_tables.Row2(a);
        for (int c = 0; c < kBytes; ++c) d[c] = static_cast<uint8_t>(t1[s[c]] + t2[d[c]]);
      }
    }
  }
}

int DrawRotation(CDirectDrawSurface* dst, const CDirectDrawSurface* src, const Rotation& rot, Mode mode,
                 const ByteImage* mask) {
  // The box, clipped to the destination (and to the mask where there is one).
  const int64_t cx = int64_t{rot.x} + rot.u, cy = int64_t{rot.y} + rot.v;
  int64_t limit_w = dst->Width(), limit_h = dst->Height();
  if (mask != nullptr) {
    limit_w = std::min<int64_t>(limit_w, mask->width);
    limit_h = std::min<int64_t>(limit_h, mask->height);
  }
  const int64_t left = std::max<int64_t>(cx - rot.half, 0), right = std::min<int64_t>(cx + rot.half, limit_w);
  const int64_t top = std::max<int64_t>(cy - rot.half, 0), bottom = std::min<int64_t>(cy + rot.half, limit_h);
  if (left >= right || top >= bottom) return kRotateOffTarget;

  // Rectangle positions whose source pixel lies on the source surface (the rectangle may reach past it).
  const int64_t min_x = std::max<int64_t>(0, -int64_t{rot.sx}) << 16;
  const int64_t end_x = std::min<int64_t>(rot.width, int64_t{src->Width()} - rot.sx) << 16;
  const int64_t min_y = std::max<int64_t>(0, -int64_t{rot.sy}) << 16;
  const int64_t end_y = std::min<int64_t>(rot.height, int64_t{src->Height()} - rot.sy) << 16;
  if (min_x >= end_x || min_y >= end_y) return kRotateOffTarget;

  const CEffectTables& tables = EffectTables();
  const Mapping map{1024.0 / rot.zoom,
                    static_cast<double>(tables.Cosine(rot.angle)),
                    static_cast<double>(tables.Sine(rot.angle)),
                    cx,
                    cy,
                    rot.u,
                    rot.v};
  const int64_t x0 = map.X(left, top), y0 = map.Y(left, top);
  const int64_t col_dx = map.X(left + 1, top) - x0, col_dy = map.Y(left + 1, top) - y0;
  const int64_t row_dx = map.X(left, top + 1) - x0, row_dy = map.Y(left, top + 1) - y0;

  const Steps steps{x0, y0, col_dx, col_dy, row_dx, row_dy, min_x, end_x, min_y, end_y};
  const Box box{left, top, right, bottom};
  switch (dst->BytesPerPixel()) {
    case 2: DrawRows<2>(dst, src, rot, mode, mask, box, steps); break;
    case 3: DrawRows<3>(dst, src, rot, mode, mask, box, steps); break;
    default: DrawRows<4>(dst, src, rot, mode, mask, box, steps); break;
  }
  return 0;
}

// Checks shared by the three rotations: the result when the rotation stops here, nothing when it goes on.
std::optional<int> Refusal(const CDirectDrawSurface* dst, const CDirectDrawSurface* src, int width, int height,
                           double zoom, int no_surface) {
  if (!Drawable(dst)) return no_surface;
  if (!DrawablePair(dst, src)) return 1;
  if (!(zoom >= 4.0)) return Result(dst, kRotateTooSmall);
  if (width <= 0 || height <= 0) return Result(dst, kRotateOffTarget);
  return std::nullopt;
}

int64_t BoxHalf(double m) { return TruncLimited(std::sqrt(2.0 * m * m), kBoxLimit); }

int RotateCentred(CDirectDrawSurface* dst, int x, int y, CDirectDrawSurface* src, int sx, int sy, int width, int height,
                  int angle, double zoom, Mode mode, const ByteImage* mask) {
  if (auto r = Refusal(dst, src, width, height, zoom, 1)) return *r;
  if (mask != nullptr && !mask->Valid()) return 1;
  const double m = std::max(std::trunc(zoom * width / 2048.0), std::trunc(zoom * height / 2048.0));
  const Rotation rot{x, y, sx, sy, width, height, angle & 1023, zoom, width / 2, height / 2, BoxHalf(m)};
  return Result(dst, DrawRotation(dst, src, rot, mode, mask));
}

}  // namespace

int RotateBlt(CDirectDrawSurface* dst, int x, int y, CDirectDrawSurface* src, int sx, int sy, int width, int height,
              int angle, double zoom) {
  return RotateCentred(dst, x, y, src, sx, sy, width, height, angle, zoom, Mode::Key, nullptr);
}

int RotateMaskedBlt(CDirectDrawSurface* dst, int x, int y, CDirectDrawSurface* src, int sx, int sy, int width,
                    int height, int angle, double zoom, const ByteImage& mask) {
  return RotateCentred(dst, x, y, src, sx, sy, width, height, angle, zoom, Mode::Masked, &mask);
}

int RotateAlphaBlt(CDirectDrawSurface* dst, int x, int y, CDirectDrawSurface* src, int sx, int sy, int width,
                   int height, int angle, double zoom, int centre_x, int centre_y) {
  if (auto r = Refusal(dst, src, width, height, zoom, 2)) return *r;
  const int u = centre_x == -1024 ? width / 2 : centre_x;
  const int v = centre_y == -1024 ? height / 2 : centre_y;
  const double m = std::max(std::trunc(zoom * std::max<double>(u, static_cast<double>(width) - u) / 1024.0),
                            std::trunc(zoom * std::max<double>(v, static_cast<double>(height) - v) / 1024.0));
  const Rotation rot{x, y, sx, sy, width, height, angle & 1023, zoom, u, v, BoxHalf(m)};
  return Result(dst, DrawRotation(dst, src, rot, Mode::Alpha, nullptr));
}

}  // namespace graphics::effects
