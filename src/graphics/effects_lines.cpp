// Bright lines (rain): Bresenham stepping, clipped to the surface without changing which pixels are lit.
//
// Along the major axis (the longer of |x1 - x0| and |y1 - y0|, x on a tie) step t = 0..n lights one pixel;
// the minor coordinate moves by one whenever the error, starting at n / 2 and lowered by the minor length
// each step, falls below 0 (it is then raised by n). After t steps the minor coordinate has moved
// k(t) = (t * minor + n - 1 - n / 2) / n times, which lets a clipped line start where it enters the surface.

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "graphics/blend_tables.h"
#include "graphics/effects.h"
#include "graphics/effects_common.h"

namespace graphics::effects {

using namespace detail;

namespace {

// One lit pixel: 555 and bytes toward their maximum, 565 grey added with saturation.
uint32_t Brighten(int format, uint32_t c, int v, const BlendTables& t) {
  switch (format) {
    case kFormat555: {
      uint32_t out = 0;
      for (int shift : {10, 5, 0}) {
        const uint32_t f = c >> shift & 31;
        out |= ((f * (256 - v) + 31 * v) >> 8) << shift;
      }
      return out;
    }
    case kFormat565: {
      const uint32_t r = std::min<uint32_t>(31, (c >> 11 & 31) + (v >> 3));
      const uint32_t g = std::min<uint32_t>(63, (c >> 5 & 63) + (v >> 2));
      const uint32_t b = std::min<uint32_t>(31, (c & 31) + (v >> 3));
      return r << 11 | g << 5 | b;
    }
    default: {
      uint32_t out = c & 0xFF000000u;  // 8888's fourth byte stays
      for (int shift : {16, 8, 0}) out |= static_cast<uint32_t>(t.T2(c >> shift & 255, v) + v) << shift;
      return out;
    }
  }
}

int Line(CDirectDrawSurface* dst, int x0, int y0, int x1, int y1, int intensity, const ByteImage* mask) {
  if (!Drawable(dst) || (mask != nullptr && !mask->Valid())) return 1;
  const int v = ClampByte(intensity);
  int64_t width = dst->Width(), height = dst->Height();
  if (mask != nullptr) {
    width = std::min<int64_t>(width, mask->width);
    height = std::min<int64_t>(height, mask->height);
  }
  const int64_t dx = std::llabs(int64_t{x1} - x0), dy = std::llabs(int64_t{y1} - y0);
  const bool x_major = dx >= dy;
  const int64_t n = x_major ? dx : dy, minor = x_major ? dy : dx;
  const int64_t major0 = x_major ? x0 : y0, minor0 = x_major ? y0 : x0;
  const int64_t major_step = (x_major ? x1 >= x0 : y1 >= y0) ? 1 : -1;
  const int64_t minor_step = (x_major ? y1 >= y0 : x1 >= x0) ? 1 : -1;
  const int64_t major_size = x_major ? width : height, minor_size = x_major ? height : width;

  // Steps whose major coordinate lies on the surface.
  int64_t t_begin, t_end;  // [t_begin, t_end]
  if (major_step > 0) {
    t_begin = std::max<int64_t>(0, -major0);
    t_end = std::min<int64_t>(n, major_size - 1 - major0);
  } else {
    t_begin = std::max<int64_t>(0, major0 - (major_size - 1));
    t_end = std::min<int64_t>(n, major0);
  }
  if (t_begin > t_end) return Result(dst, 2);

  const int format = Arithmetic(dst);
  const int bytes = dst->BytesPerPixel();
  const BlendTables& tables = GetBlendTables();
  const int64_t half = n / 2;
  // t * minor can pass 2^63 for endpoints near the ends of the int range.
  const __int128 walked = static_cast<__int128>(t_begin) * minor;
  const int64_t moved = n == 0 ? 0 : static_cast<int64_t>((walked + n - 1 - half) / n);
  int64_t minor_pos = minor0 + minor_step * moved;
  int64_t error = static_cast<int64_t>(half - walked + static_cast<__int128>(moved) * n);
  for (int64_t t = t_begin; t <= t_end; ++t) {
    const int64_t major_pos = major0 + major_step * t;
    if (minor_pos >= 0 && minor_pos < minor_size) {
      const int px = static_cast<int>(x_major ? major_pos : minor_pos);
      const int py = static_cast<int>(x_major ? minor_pos : major_pos);
      const bool skip = dst->AlphaRow(py)[px] != 0 || (mask != nullptr && mask->Row(py)[px] != 0);
      if (!skip) {
        uint8_t* p = PixelAt(dst, px, py);
        StorePixel(p, bytes, Brighten(format, LoadPixel(p, bytes), v, tables));
      }
    }
    error -= minor;
    if (error < 0) {
      minor_pos += minor_step;
      error += n;
    }
  }
  return 0;
}

}  // namespace

int DrawLine(CDirectDrawSurface* dst, int x0, int y0, int x1, int y1, int intensity) {
  return Line(dst, x0, y0, x1, y1, intensity, nullptr);
}

int DrawMaskedLine(CDirectDrawSurface* dst, int x0, int y0, int x1, int y1, int intensity, const ByteImage& mask) {
  return Line(dst, x0, y0, x1, y1, intensity, &mask);
}

}  // namespace graphics::effects
