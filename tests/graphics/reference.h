#pragma once
// A plain per-pixel model of the copies and blends, written straight from their definitions and sharing no
// code with the engine: clipping by asking of every pixel whether it lies on both surfaces, the field
// blend field by field, the byte blend with exact divisions instead of tables, and the 8-byte group rule
// walked byte by byte. Tests compare whole pixel buffers against it.

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "graphics/surface.h"

namespace ref {

// A surface's pixel bytes (all rows including the two spare ones) and its alpha plane.
struct Pixels {
  int format = 0, width = 0, height = 0, pitch = 0, bytes = 0;
  std::vector<uint8_t> data;
  std::vector<uint8_t> alpha;

  uint8_t* At(int x, int y) { return data.data() + static_cast<size_t>(y) * pitch + static_cast<size_t>(x) * bytes; }
  const uint8_t* At(int x, int y) const {
    return data.data() + static_cast<size_t>(y) * pitch + static_cast<size_t>(x) * bytes;
  }
  uint8_t AlphaAt(int x, int y) const { return alpha[static_cast<size_t>(y) * width + x]; }
};

inline Pixels Snapshot(const CDirectDrawSurface& s) {
  Pixels p;
  p.format = s.Format() == 0 ? 888 : s.Format();
  p.width = s.Width();
  p.height = s.Height();
  p.pitch = s.Pitch();
  p.bytes = s.BytesPerPixel();
  const uint8_t* first = s.PixelRow(0);
  p.data.assign(first, first + static_cast<size_t>(s.Pitch()) * (s.Height() + 2));
  const uint8_t* a = s.GetAlpha();
  p.alpha.assign(a, a + static_cast<size_t>(s.Width()) * s.Height());
  return p;
}

// Fills pixels and alpha with random values; alpha has long runs of 0 and 255 as well as mixed values so
// that every kind of 8-byte group occurs.
inline void Randomise(CDirectDrawSurface* s, uint32_t seed) {
  std::mt19937 rng(seed);
  for (int y = 0; y < s->Height(); ++y) {
    uint8_t* row = s->PixelRow(y);
    for (int i = 0; i < s->Width() * s->BytesPerPixel(); ++i) row[i] = static_cast<uint8_t>(rng());
  }
  uint8_t* a = s->GetAlpha();
  const int n = s->Width() * s->Height();
  for (int i = 0; i < n;) {
    const int kind = static_cast<int>(rng() % 4);
    const int run = 1 + static_cast<int>(rng() % 9);
    for (int k = 0; k < run && i < n; ++k, ++i) {
      a[i] = kind == 0 ? 0 : kind == 1 ? 255 : static_cast<uint8_t>(rng());
    }
  }
}

inline uint32_t Load(const uint8_t* p, int bytes) {
  uint32_t v = 0;
  for (int i = 0; i < bytes; ++i) v |= static_cast<uint32_t>(p[i]) << (8 * i);
  return v;
}
inline void Store(uint8_t* p, int bytes, uint32_t v) {
  for (int i = 0; i < bytes; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

struct Field {
  int shift, bits;
};
inline std::vector<Field> Fields(int format) {
  if (format == 565) return {{11, 5}, {5, 6}, {0, 5}};
  return {{10, 5}, {5, 5}, {0, 5}};
}

// 16-bit field blend with weight w.
inline uint32_t FieldBlend(int format, uint32_t s, uint32_t d, int w) {
  uint32_t out = 0;
  for (const Field& f : Fields(format)) {
    const uint32_t mask = (1u << f.bits) - 1;
    const uint32_t sf = (s >> f.shift) & mask, df = (d >> f.shift) & mask;
    out |= (((sf * w + df * (256 - w)) >> 8) & mask) << f.shift;
  }
  return out;
}

inline int Weight(int a) { return a > 0 ? a + 1 : 0; }

enum class Op { Copy, Key, Alpha, Opacity };

struct Blit {
  int dx, dy, w, h, sx, sy;
};

// Applies one copy or blend to `dst` (a snapshot) from `src`. `grouped` selects the 8-byte group rule for
// the 24/32-bit blends; `opacity` is used by Op::Opacity.
inline void Apply(Pixels* dst, const Pixels& src, const Blit& b, Op op, bool grouped, int opacity = 255) {
  const int bytes = dst->bytes;
  const int o1 = Weight(opacity);
  for (int j = 0; j < b.h; ++j) {
    const int sy = b.sy + j, dy = b.dy + j;
    if (sy < 0 || sy >= src.height || dy < 0 || dy >= dst->height) continue;
    // The drawn pixels of this row, and the per-byte alpha of the row span from its first drawn pixel.
    std::vector<int> columns;
    for (int i = 0; i < b.w; ++i) {
      const int sx = b.sx + i, dx = b.dx + i;
      if (sx >= 0 && sx < src.width && dx >= 0 && dx < dst->width) columns.push_back(i);
    }
    if (columns.empty()) continue;
    std::vector<uint8_t> pixel_alpha;
    for (int i : columns) {
      int a = src.AlphaAt(b.sx + i, sy);
      if (op == Op::Opacity) {
        a = dst->format == 555 || dst->format == 565 ? a : std::min(255, (o1 * Weight(a)) >> 8);
      }
      pixel_alpha.push_back(static_cast<uint8_t>(a));
    }
    for (size_t k = 0; k < columns.size(); ++k) {
      const int i = columns[k];
      const uint8_t* s = src.At(b.sx + i, sy);
      uint8_t* d = dst->At(b.dx + i, dy);
      const int a = pixel_alpha[k];
      if (op == Op::Copy) {
        std::memcpy(d, s, bytes);
      } else if (op == Op::Key) {
        const uint32_t p = Load(s, bytes);
        const bool key = bytes == 2 ? p == (dst->format == 565 ? 0x07E0u : 0x03E0u) : (p & 0xFFFFFF) == 0x00FF00;
        if (!key) std::memcpy(d, s, bytes);
      } else if (bytes == 2) {
        const int w = op == Op::Opacity ? (o1 * Weight(a)) >> 8 : Weight(a);
        if (w == 0) continue;  // weight 0 leaves the pixel as it is, 555's unused top bit included
        Store(d, 2, FieldBlend(dst->format, Load(s, 2), Load(d, 2), w));
      } else if (!grouped) {
        for (int c = 0; c < bytes; ++c) d[c] = static_cast<uint8_t>(s[c] * a / 255 + (d[c] - d[c] * a / 255));
      }
    }
    if (op == Op::Copy || op == Op::Key || bytes == 2 || !grouped) continue;
    // Grouped rule over the row span's bytes.
    const int total = static_cast<int>(columns.size()) * bytes;
    uint8_t* d0 = dst->At(b.dx + columns[0], dy);
    const uint8_t* s0 = src.At(b.sx + columns[0], sy);
    auto alpha_of = [&](int k) { return static_cast<int>(pixel_alpha[k / bytes]); };
    for (int g = 0; g + 8 <= total; g += 8) {
      bool zero = true, full = true;
      for (int k = g; k < g + 8; ++k) {
        zero = zero && alpha_of(k) == 0;
        full = full && alpha_of(k) == 255;
      }
      for (int k = g; k < g + 8; ++k) {
        if (zero) continue;
        d0[k] = full ? s0[k] : static_cast<uint8_t>((d0[k] * (255 - alpha_of(k)) + s0[k] * alpha_of(k)) >> 8);
      }
    }
    for (int k = total / 8 * 8; k < total; ++k) {
      const int a = alpha_of(k);
      d0[k] = static_cast<uint8_t>(s0[k] * a / 255 + (d0[k] - d0[k] * a / 255));
    }
  }
}

}  // namespace ref
