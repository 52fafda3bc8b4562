/*
 * Predicts what an effect leaves in a buffer by changing a Pixels snapshot in place, one pixel at
 * a time. A test takes the snapshot before drawing, applies a model function to it and the engine
 * to the surface, then hands both to Diff. Whole pixels go through Px and SetPx; the arithmetic
 * works on Fields in the 16-bit formats and on single bytes in the others. Zoom needs a ZoomPlan
 * built beforehand, and Rotate a box half-size that its caller derives with BoxHalf. ScopedVariant
 * selects the blend code and SIMD level for the length of a scope.
 */
#pragma once
// A plain per-pixel model of the effect operations, written from their definitions and sharing no code
// with the engine: clipping by asking of every pixel whether it lies on every buffer involved, 16-bit
// fields one by one, and the byte tables as exact divisions (T1(x, a) = x * a / 255). Tests run an
// operation on a surface and on a snapshot of it (reference.h) and compare the whole buffers.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "graphics/cpu_features.h"
#include "graphics/effects.h"
#include "graphics/surface.h"
#include "reference.h"
#include "support_surfaces.h"

namespace eref {

using ref::Pixels;

// The division truncates, so T1(255, a) is exactly a and T1(x, 255) is exactly x, but T1(1, 128)
// is 0.
inline int T1(int x, int a) { return x * a / 255; }
// The complement is taken by subtraction, so T1(x, a) + T2(x, a) gives back x without loss. T1(x,
// 255 - a) would not: for x = 1 and a = 128 it is 0, while T2 is 1.
inline int T2(int x, int a) { return x - T1(x, a); }
inline bool Is16(const Pixels& p) { return p.bytes == 2; }

struct Field {
  int shift;
  // The largest value also serves as the bit mask in Get, which works because it is all ones.
  uint32_t max;
};
// The order is red, green, blue, and Line relies on it to pair each field with its increment. Any
// format other than 565 gets the 555 layout, so callers must have ruled out the byte formats
// first.
inline std::vector<Field> Fields(int format) {
  if (format == 565) return {{11, 31}, {5, 63}, {0, 31}};
  return {{10, 31}, {5, 31}, {0, 31}};
}
inline uint32_t Get(uint32_t p, const Field& f) { return (p >> f.shift) & f.max; }

// The colour as stored by the format (8888's fourth byte 0).
inline uint32_t Colour(int format, int r, int g, int b) {
  // Low bits are cut off, not rounded: (255, 128, 0) becomes 31, 32, 0, which is 0xFC00.
  if (format == 565) return static_cast<uint32_t>((r >> 3) << 11 | (g >> 2) << 5 | (b >> 3));
  if (format == 555) return static_cast<uint32_t>((r >> 3) << 10 | (g >> 3) << 5 | (b >> 3));
  return static_cast<uint32_t>(r << 16 | g << 8 | b);
}

// In the 16-bit formats the whole value must match, so a 555 pixel with bit 15 set is not the key.
// The byte formats ignore the fourth byte.
inline bool IsGreen(const Pixels& p, uint32_t v) {
  if (p.format == 565) return v == 0x07E0;
  if (p.format == 555) return v == 0x03E0;
  return (v & 0xFFFFFF) == 0x00FF00;
}
inline bool IsMagenta(const Pixels& p, uint32_t v) {
  if (p.format == 565) return v == 0xF81F;
  if (p.format == 555) return v == 0x7C1F;
  return (v & 0xFFFFFF) == 0xFF00FF;
}

// Coordinates are 64-bit so that line and rotation positions far outside the buffer can be tested
// without being narrowed first.
inline bool On(const Pixels& p, int64_t x, int64_t y) { return x >= 0 && y >= 0 && x < p.width && y < p.height; }
inline uint32_t Px(const Pixels& p, int x, int y) { return ref::Load(p.At(x, y), p.bytes); }
inline void SetPx(Pixels* p, int x, int y, uint32_t v) { ref::Store(p->At(x, y), p->bytes, v); }

// An 8-bit mask for the reference.
struct Mask {
  int width = 0, height = 0;
  std::vector<uint8_t> data;
  bool On(int64_t x, int64_t y) const { return x >= 0 && y >= 0 && x < width && y < height; }
  // Rows follow each other without padding. There is no range check, so callers have to ask On
  // first or clip their loops to the mask.
  uint8_t At(int x, int y) const { return data[static_cast<size_t>(y) * width + x]; }
};

// ---- colour effects -------------------------------------------------------------------------------

inline void TintRect(Pixels* p, int x, int y, int w, int h, int f, int r, int g, int b) {
  const uint32_t target = Colour(p->format, r, g, b);
  for (int j = y; j < y + h; ++j) {
    for (int i = x; i < x + w; ++i) {
      if (!On(*p, i, j)) continue;
      if (Is16(*p)) {
        uint32_t out = 0;
        const uint32_t c = Px(*p, i, j);
        for (const Field& fl : Fields(p->format)) {
          // The weights are f and 256 - f, so f = 255 does not quite reach the target: a field
          // going from 0 to 31 ends at 31 * 255 >> 8 = 30.
          out |= ((Get(target, fl) * f + Get(c, fl) * (256 - f)) >> 8) << fl.shift;
        }
        SetPx(p, i, j, out);
        continue;
      }
      uint8_t* d = p->At(i, j);
      // Bytes lie in memory as blue, green, red. The fourth byte of 8888 is blended too, towards f
      // itself.
      const int targets[4] = {b, g, r, f};
      for (int k = 0; k < p->bytes; ++k) d[k] = static_cast<uint8_t>(T1(targets[k], f) + T2(d[k], f));
    }
  }
}

inline void Negative(Pixels* p) {
  for (int j = 0; j < p->height; ++j) {
    for (int i = 0; i < p->width; ++i) {
      const uint32_t c = Px(*p, i, j);
      // The masks clear what is not colour: bit 15 in 555 and the fourth byte in 8888 come out as
      // 0 whatever they held.
      if (p->format == 555) SetPx(p, i, j, ~c & 0x7FFF);
      if (p->format == 565) SetPx(p, i, j, ~c & 0xFFFF);
      if (p->format == 888) SetPx(p, i, j, ~c & 0xFFFFFF);
      if (p->format == 8888) SetPx(p, i, j, ~c & 0xFFFFFF);
    }
  }
}

inline void Mono(Pixels* p) {
  for (int j = 0; j < p->height; ++j) {
    for (int i = 0; i < p->width; ++i) {
      const uint32_t c = Px(*p, i, j);
      if (p->format == 565) {
        // Fields are widened by shifting alone, so 565 white is 248 + 252 + 248 = 748, a third of
        // which is 249. That goes back as 31, 62, 31: green loses one step.
        const int d = static_cast<int>(((c >> 11 & 31) << 3) + ((c >> 5 & 63) << 2) + ((c & 31) << 3)) / 3;
        SetPx(p, i, j, static_cast<uint32_t>((d >> 3) << 11 | (d >> 2) << 5 | (d >> 3)));
      } else if (p->format == 555) {
        const int d = static_cast<int>(((c >> 10 & 31) << 3) + ((c >> 5 & 31) << 3) + ((c & 31) << 3)) / 3;
        SetPx(p, i, j, static_cast<uint32_t>((d >> 3) << 10 | (d >> 3) << 5 | (d >> 3)));
      } else {
        const int d = static_cast<int>((c & 255) + (c >> 8 & 255) + (c >> 16 & 255)) / 3;
        SetPx(p, i, j, static_cast<uint32_t>(d << 16 | d << 8 | d));
      }
    }
  }
}

// Returns the generator state after the call.
inline uint32_t Noise(Pixels* p, int x, int y, int w, int h, uint32_t s) {
  // The clipped rectangle.
  const int x0 = std::max(x, 0), y0 = std::max(y, 0);
  // Clipping comes before the generator is advanced, so the returned state depends on the visible
  // part only, and pairs start at the clipped left edge.
  const int x1 = std::min(x + w, p->width), y1 = std::min(y + h, p->height);
  for (int j = y0; j < y1; ++j) {
    // One value covers two neighbouring pixels. With an odd width the last column is neither
    // written nor does it advance the generator: 5 columns take 2 values per row.
    for (int i = x0; i + 1 < x1; i += 2) {
      // Unsigned arithmetic wraps modulo 2^32, which the generator depends on. The grey level is
      // bits 16 to 23 of the new state.
      s = s * 1103515245u + 12345u;
      const int v = static_cast<int>((s >> 16) & 0xFF);
      SetPx(p, i, j, Colour(p->format, v, v, v));
      SetPx(p, i + 1, j, Colour(p->format, v, v, v));
    }
  }
  return s;
}

inline void ShowGrey(Pixels* p, int x, int y, int w, int h, const Mask& image, int sx, int sy) {
  for (int j = 0; j < h; ++j) {
    for (int i = 0; i < w; ++i) {
      if (!On(*p, x + i, y + j) || !image.On(sx + i, sy + j)) continue;
      const int v = image.At(sx + i, sy + j);
      SetPx(p, x + i, y + j, Colour(p->format, v, v, v));
    }
  }
}

// ---- blends ---------------------------------------------------------------------------------------

struct Rect {
  int left = 0, top = 0, right = 0, bottom = 0;
};

// Blends p at the destination's own coordinates with q at a separate offset, and returns the
// bounding box of the pixels that lie on all three buffers. With g <= 0 nothing is written, not
// even p, and the box is empty.
inline Rect CrossBlend(Pixels* d, const Pixels& p, int x, int y, int w, int h, const Pixels& q, int qx, int qy, int g,
                       bool grouped) {
  Rect drawn;
  bool any = false;
  if (g <= 0) return drawn;
  for (int j = 0; j < h; ++j) {
    for (int i = 0; i < w; ++i) {
      const int X = x + i, Y = y + j;
      if (!On(*d, X, Y) || !On(p, X, Y) || !On(q, qx + i, qy + j)) continue;
      // The first pixel has to set the box, since the zeros it starts with would pin left and top
      // to 0.
      if (!any) drawn = {X, Y, X + 1, Y + 1};
      any = true;
      drawn = {std::min(drawn.left, X), std::min(drawn.top, Y), std::max(drawn.right, X + 1),
               std::max(drawn.bottom, Y + 1)};
      const uint32_t pv = Px(p, X, Y), qv = Px(q, qx + i, qy + j);
      // Full weight copies q outright, because some of the formulas below would lose a step at
      // 255.
      if (g >= 255) {
        SetPx(d, X, Y, qv);
        continue;
      }
      if (Is16(*d)) {
        uint32_t out = 0;
        for (const Field& f : Fields(d->format)) {
          uint32_t v;
          // The grouped weights add up to 256, as do the 565 table weights 255 - g and g + 1. The
          // 555 table weights add up to only 255 and so darken: blending 31 with 31 at g = 128
          // gives 7905 >> 8 = 30, where the grouped form keeps 31.
          if (grouped) {
            v = (Get(pv, f) * (256 - g) + Get(qv, f) * g) >> 8;
          } else if (d->format == 565) {
            v = (Get(pv, f) * (255 - g) + Get(qv, f) * (g + 1)) >> 8;
          } else {
            v = (Get(pv, f) * (255 - g) + Get(qv, f) * g) >> 8;
          }
          out |= v << f.shift;
        }
        SetPx(d, X, Y, out);
        continue;
      }
      for (int k = 0; k < d->bytes; ++k) {
        d->At(X, Y)[k] = static_cast<uint8_t>(T2(p.At(X, Y)[k], g) + T1(q.At(qx + i, qy + j)[k], g));
      }
    }
  }
  return drawn;
}

inline void MaskBlend(Pixels* d, const Pixels& p, const Pixels& q, const Mask& mask) {
  for (int Y = 0; Y < d->height; ++Y) {
    for (int X = 0; X < d->width; ++X) {
      if (!On(p, X, Y) || !On(q, X, Y) || !mask.On(X, Y)) continue;
      const int a = mask.At(X, Y);
      if (Is16(*d)) {
        // Mask 255 becomes weight 256 and takes q whole, and 0 stays 0 and takes p whole. Using a
        // directly would leave a trace of p at full mask.
        const uint32_t m = a > 0 ? a + 1 : 0;
        uint32_t out = 0;
        for (const Field& f : Fields(d->format)) {
          out |= ((Get(Px(p, X, Y), f) * (256 - m) + Get(Px(q, X, Y), f) * m) >> 8) << f.shift;
        }
        SetPx(d, X, Y, out);
        continue;
      }
      for (int k = 0; k < d->bytes; ++k) {
        d->At(X, Y)[k] = static_cast<uint8_t>(T2(p.At(X, Y)[k], a) + T1(q.At(X, Y)[k], a));
      }
    }
  }
}

inline void ScreenBlt(Pixels* d, int dx, int dy, int w, int h, const Pixels& s, int sx, int sy) {
  for (int j = 0; j < h; ++j) {
    for (int i = 0; i < w; ++i) {
      if (!On(*d, dx + i, dy + j) || !On(s, sx + i, sy + j)) continue;
      const uint32_t sv = Px(s, sx + i, sy + j);
      if (IsGreen(s, sv)) continue;
      const uint32_t dv = Px(*d, dx + i, dy + j);
      if (Is16(*d)) {
        uint32_t out = 0;
        for (const Field& f : Fields(d->format)) {
          const uint32_t df = Get(dv, f);
          // Dividing by max + 1 keeps the sum within the field but short of full: white on black
          // gives 31 * 31 / 32 = 30. A field of 10 under 20 becomes 10 + 20 * 21 / 32 = 23.
          out |= (df + Get(sv, f) * (f.max - df) / (f.max + 1)) << f.shift;
        }
        SetPx(d, dx + i, dy + j, out);
        continue;
      }
      uint8_t* o = d->At(dx + i, dy + j);
      const uint8_t* in = s.At(sx + i, sy + j);
      for (int k = 0; k < d->bytes; ++k) o[k] = static_cast<uint8_t>(o[k] + in[k] * (255 - o[k]) / 256);
    }
  }
}

inline void RecolourBlt(Pixels* d, int dx, int dy, int w, int h, const Pixels& s, int sx, int sy, int r, int g, int b) {
  for (int j = 0; j < h; ++j) {
    for (int i = 0; i < w; ++i) {
      if (!On(*d, dx + i, dy + j) || !On(s, sx + i, sy + j)) continue;
      const uint32_t sv = Px(s, sx + i, sy + j);
      if (IsGreen(s, sv)) continue;
      // Other pixels are copied whole, the fourth byte included, while a recoloured pixel gets a
      // fourth byte of 0.
      SetPx(d, dx + i, dy + j, IsMagenta(s, sv) ? Colour(d->format, r, g, b) : sv);
    }
  }
}

// mask may be null.
inline void AddScaled(Pixels* d, int dx, int dy, int w, int h, const Pixels& s, const Mask* mask) {
  // Keeps zero out of the divisions below and negative sizes out of the unsigned conversion.
  if (w <= 0 || h <= 0) return;
  // Steps are source pixels per destination pixel in 16.16, rounded down, so the last column
  // cannot pass the source's edge. From width 10 to w = 20 the step is 32768, and i = 5 reads
  // column 2.
  const uint64_t step_x = static_cast<uint64_t>(s.width) * 65536 / w,
                 step_y = static_cast<uint64_t>(s.height) * 65536 / h;
  for (int j = 0; j < h; ++j) {
    for (int i = 0; i < w; ++i) {
      const int X = dx + i, Y = dy + j;
      if (!On(*d, X, Y)) continue;
      // Only 255 blocks a pixel here; lower mask values let the full sum through. Line is
      // different: there any non-zero value blocks.
      if (mask != nullptr && (!mask->On(X, Y) || mask->At(X, Y) == 255)) continue;
      // The position counts from the rectangle's own corner, not from the clipped edge, so cutting
      // off the left side does not shift the picture.
      const int c = static_cast<int>((i * step_x) >> 16), r = static_cast<int>((j * step_y) >> 16);
      const uint32_t sv = Px(s, c, r), dv = Px(*d, X, Y);
      if (Is16(*d)) {
        uint32_t out = 0;
        for (const Field& f : Fields(d->format)) out |= std::min(f.max, Get(sv, f) + Get(dv, f)) << f.shift;
        SetPx(d, X, Y, out);
        continue;
      }
      for (int k = 0; k < d->bytes; ++k)
        d->At(X, Y)[k] = static_cast<uint8_t>(std::min(255, s.At(c, r)[k] + d->At(X, Y)[k]));
    }
  }
}

// ---- zoom -----------------------------------------------------------------------------------------

inline int LerpT(int a, int b, int t) { return T1(a, 255 - t) + T1(b, t); }
// The added 255 makes both ends exact for values up to 255: t = 0 gives a and t = 255 gives b. The
// sum is never negative for t in 0..255, so the shift is a plain floor.
inline int Lerp565(int a, int b, int t) { return ((b - a) * t + 255 * a + 255) >> 8; }
// The weights add up to 255 but the shift divides by 256, so even equal inputs drop: 31 and 31
// give 30.
inline int Lerp555(int a, int b, int t) { return (a * (255 - t) + b * t) >> 8; }

// The scaled rectangle: size dw x dh, origin (ox, oy) in a scaled source of sw x sh; steps in 16.16.
struct ZoomPlan {
  // Nothing here is clipped: Zoom tests each pixel against both the rectangle and the scaled
  // source, so a negative or zero size draws nothing.
  int64_t dw, dh, ox, oy, sw, sh;
  uint64_t step_x, step_y;
};

// opacity 0: ZoomBlt.
inline void Zoom(Pixels* d, int x, int y, const Pixels& s, const ZoomPlan& z, int opacity) {
  const uint32_t masks565[3] = {0xF800, 0x07E0, 0x001F};
  const uint32_t masks555[3] = {0x7C00, 0x03E0, 0x001F};
  for (int Y = 0; Y < d->height; ++Y) {
    for (int X = 0; X < d->width; ++X) {
      const int64_t ri = X - x, rj = Y - y;  // position in the scaled rectangle
      if (ri < 0 || rj < 0 || ri >= z.dw || rj >= z.dh) continue;
      const int64_t i = z.ox + ri, j = z.oy + rj;  // position in the scaled source
      if (i < 0 || j < 0 || i >= z.sw || j >= z.sh) continue;
      const uint64_t px = static_cast<uint64_t>(i) * z.step_x, py = static_cast<uint64_t>(j) * z.step_y;
      // The clamp is needed because ZoomAlphaPlan truncates each size separately. With source
      // width 21, sx = 18, w = 3 and zoom 1536, dw is 4, ox is 27 and the step is 0.75, so the
      // last pixel i = 30 would read column 22.
      const int c = static_cast<int>(std::min<uint64_t>(px >> 16, s.width - 1));
      const int r = static_cast<int>(std::min<uint64_t>(py >> 16, s.height - 1));
      // At the right and bottom edges the last column or row serves as its own neighbour.
      const int c1 = std::min(c + 1, s.width - 1), r1 = std::min(r + 1, s.height - 1);
      const int fx = static_cast<int>((px >> 8) & 255), fy = static_cast<int>((py >> 8) & 255);
      const int aa = s.AlphaAt(c, r), ab = s.AlphaAt(c1, r), ac = s.AlphaAt(c, r1), ad = s.AlphaAt(c1, r1);
      const bool f565 = d->format == 565;
      // 565 skips a pixel only when all four samples are transparent. The other formats look at
      // the top left sample alone, so opaque neighbours do not make such a pixel appear.
      if (f565 ? (aa == 0 && ab == 0 && ac == 0 && ad == 0) : aa == 0) continue;
      const int alpha = f565 ? Lerp565(Lerp565(aa, ab, fx), Lerp565(ac, ad, fx), fy)
                             : LerpT(LerpT(aa, ab, fx), LerpT(ac, ad, fx), fy);
      int a = alpha;
      // Adding 1 to both factors makes full opacity with full alpha 256, limited to 255, while
      // alpha 0 stays 0. Opacity 127 with alpha 255 gives 128 * 256 >> 8 = 128.
      if (opacity != 0) a = std::min(255, ((opacity + 1) * (alpha > 0 ? alpha + 1 : 0)) >> 8);
      if (Is16(*d)) {
        const uint32_t* masks = f565 ? masks565 : masks555;
        const uint32_t A = Px(s, c, r), B = Px(s, c1, r), C = Px(s, c, r1), D = Px(s, c1, r1), old = Px(*d, X, Y);
        uint32_t out = 0;
        for (int k = 0; k < 3; ++k) {
          // Fields are filtered in place, without shifting them down, so fractions spill into
          // lower bits until the final mask removes them. The result differs from filtering the
          // shifted values: one Lerp565 of 0xF800 at t = 0 gives 0xF708, which masks to red 30
          // instead of 31.
          const int m = static_cast<int>(masks[k]);
          const int dv = static_cast<int>(old) & m;
          int v, res;
          if (f565) {
            v = Lerp565(Lerp565(A & m, B & m, fx), Lerp565(C & m, D & m, fx), fy);
            res = Lerp565(dv, v, a);
          } else {
            v = Lerp555(Lerp555(A & m, B & m, fx), Lerp555(C & m, D & m, fx), fy);
            res = (v * a + dv * (255 - a)) >> 8;
          }
          out |= static_cast<uint32_t>(res & m);
        }
        SetPx(d, X, Y, out);
      } else {
        // Just the three colour bytes are blended; the fourth byte of 8888 is left alone.
        for (int k = 0; k < 3; ++k) {
          const int v = LerpT(LerpT(s.At(c, r)[k], s.At(c1, r)[k], fx), LerpT(s.At(c, r1)[k], s.At(c1, r1)[k], fx), fy);
          uint8_t& o = d->At(X, Y)[k];
          o = static_cast<uint8_t>(T2(o, a) + T1(v, a));
        }
      }
      // Without an opacity the filtered alpha is also added to the destination's alpha plane,
      // stopping at 255. With an opacity that plane is not touched.
      if (opacity == 0) {
        uint8_t& da = d->alpha[static_cast<size_t>(Y) * d->width + X];
        da = static_cast<uint8_t>(std::min(255, da + alpha));
      }
    }
  }
}

inline ZoomPlan ZoomBltPlan(const Pixels& s, int zoom) {
  ZoomPlan z{};
  // Zoom 1024 is life size. Width 21 at zoom 512 gives dw = 10, and the step is then taken from
  // that truncated size: 21 * 65536 / 10 = 137625, about 2.1 source pixels.
  z.dw = int64_t{zoom} * s.width / 1024;
  z.dh = int64_t{zoom} * s.height / 1024;
  z.sw = z.dw;
  z.sh = z.dh;
  if (z.dw > 0) z.step_x = static_cast<uint64_t>(s.width) * 65536 / z.dw;
  if (z.dh > 0) z.step_y = static_cast<uint64_t>(s.height) * 65536 / z.dh;
  return z;
}

// The plan of ZoomAlphaBlt for a rectangle already limited to the source.
inline ZoomPlan ZoomAlphaPlan(const Pixels& s, int sx, int sy, int w, int h, int zoom) {
  const float f = static_cast<float>(zoom) / 1024.0f;
  ZoomPlan z{};
  // Each product is rounded to single precision and then truncated on its own, so ox + dw need not
  // equal the scaled right edge of the rectangle.
  z.dw = static_cast<int64_t>(w * f);
  z.dh = static_cast<int64_t>(h * f);
  z.ox = static_cast<int64_t>(sx * f);
  z.oy = static_cast<int64_t>(sy * f);
  z.sw = static_cast<int64_t>(s.width * f);
  z.sh = static_cast<int64_t>(s.height * f);
  if (z.dw > 0) z.step_x = static_cast<uint64_t>(w) * 65536 / z.dw;
  if (z.dh > 0) z.step_y = static_cast<uint64_t>(h) * 65536 / z.dh;
  return z;
}

// ---- rotation -------------------------------------------------------------------------------------

enum class RotateMode { Key, Masked, Alpha };

// A full turn is 1024 steps and the result is scaled by 1024, then truncated towards zero:
// Sine(128) is 724 and Sine(256) is 1024.
inline int Sine(int a) { return static_cast<int>(1024.0 * std::sin(a * 3.14159265358979323846 / 512.0)); }
inline int Cosine(int a) { return static_cast<int>(1024.0 * std::cos(a * 3.14159265358979323846 / 512.0)); }

// The rotation with centre (u, v) of the rectangle and box half-size X.
inline void Rotate(Pixels* d, int x, int y, const Pixels& s, int sx, int sy, int w, int h, int angle, double zoom,
                   int u, int v, int64_t X, RotateMode mode, const Mask* mask) {
  // The mask also brings negative angles into range: -5 becomes 1019.
  const int a = angle & 1023;
  const double S = Sine(a), C = Cosine(a), k = 1024.0 / zoom;
  const int64_t cx = int64_t{x} + u, cy = int64_t{y} + v;
  // Maps a destination pixel back into the source rectangle, in 16.16. At the centre (cx, cy) the
  // result is u; k is the number of source pixels per destination pixel, and the division by 1024
  // undoes the scale of S and C.
  auto fx = [&](int64_t i, int64_t j) {
    return static_cast<int64_t>((u + k * (C * (i - cx) + S * (j - cy)) / 1024.0) * 65536.0);
  };
  auto fy = [&](int64_t i, int64_t j) {
    return static_cast<int64_t>((v + k * (-S * (i - cx) + C * (j - cy)) / 1024.0) * 65536.0);
  };
  // The box on the destination (and mask).
  int64_t left = std::max<int64_t>(cx - X, 0), top = std::max<int64_t>(cy - X, 0);
  int64_t right = std::min<int64_t>(cx + X, d->width), bottom = std::min<int64_t>(cy + X, d->height);
  // Limiting the box to the mask is what allows the mask to be read below without a range check.
  if (mask != nullptr) {
    right = std::min<int64_t>(right, mask->width);
    bottom = std::min<int64_t>(bottom, mask->height);
  }
  if (left >= right || top >= bottom) return;
  // Only the clipped corner and its two neighbours are computed in floating point; other positions
  // are reached by adding whole 16.16 steps. The truncation in a step therefore grows with the
  // distance from the corner, and calling fx and fy for each pixel could select other source
  // pixels.
  const int64_t x0 = fx(left, top), y0 = fy(left, top);
  const int64_t cdx = fx(left + 1, top) - x0, cdy = fy(left + 1, top) - y0;
  const int64_t rdx = fx(left, top + 1) - x0, rdy = fy(left, top + 1) - y0;
  for (int64_t j = top; j < bottom; ++j) {
    for (int64_t i = left; i < right; ++i) {
      const int64_t px = x0 + (j - top) * rdx + (i - left) * cdx;
      const int64_t py = y0 + (j - top) * rdy + (i - left) * cdy;
      // Rejecting negative positions first means that the shifts below act on values inside the
      // rectangle only.
      if (px < 0 || py < 0 || px >= (int64_t{w} << 16) || py >= (int64_t{h} << 16)) continue;
      const int64_t scol = sx + (px >> 16), srow = sy + (py >> 16);
      if (!On(s, scol, srow)) continue;  // the rectangle may reach past the source
      if (mask != nullptr && mask->At(static_cast<int>(i), static_cast<int>(j)) == 255) continue;
      const int I = static_cast<int>(i), J = static_cast<int>(j), SC = static_cast<int>(scol),
                SR = static_cast<int>(srow);
      const uint32_t sv = Px(s, SC, SR);
      // Key and Masked take the same path; it is the mask pointer that makes the difference.
      if (mode != RotateMode::Alpha) {
        if (!IsGreen(s, sv)) SetPx(d, I, J, sv);
        continue;
      }
      const int al = s.AlphaAt(SC, SR);
      if (Is16(*d)) {
        const int wgt = al > 0 ? al + 1 : 0;
        uint32_t out = 0;
        const uint32_t dv = Px(*d, I, J);
        for (const Field& f : Fields(d->format)) out |= ((Get(sv, f) * wgt + Get(dv, f) * (256 - wgt)) >> 8) << f.shift;
        // At weight 0 the fields would come out unchanged, but a rebuilt 555 pixel would lose bit
        // 15, which belongs to no field.
        if (wgt > 0) SetPx(d, I, J, out);
        continue;
      }
      for (int c = 0; c < d->bytes; ++c) {
        uint8_t& o = d->At(I, J)[c];
        o = static_cast<uint8_t>(T1(s.At(SC, SR)[c], al) + T2(o, al));
      }
    }
  }
}

// This is half the diagonal of a square with half-side m, rounded down, so 10 gives 14. It is 0
// for m = 0, which makes the box in Rotate empty.
inline int64_t BoxHalf(double m) { return static_cast<int64_t>(std::sqrt(2.0 * m * m)); }

// ---- lines ----------------------------------------------------------------------------------------

// Every pixel of the whole line in Bresenham order (error from n / 2, minor step when it falls below 0).
inline std::vector<std::pair<int64_t, int64_t>> LinePixels(int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
  std::vector<std::pair<int64_t, int64_t>> out;
  const int64_t dx = std::llabs(x1 - x0), dy = std::llabs(y1 - y0);
  const int64_t sx = x1 >= x0 ? 1 : -1, sy = y1 >= y0 ? 1 : -1;
  int64_t x = x0, y = y0;
  // An exact diagonal counts as x-major. From (0, 0) to (4, 1) the error runs 2, 1, 0, then -1
  // steps y and restores 3, so the pixels are (0, 0), (1, 0), (2, 0), (3, 1), (4, 1). A single
  // point passes the loop once.
  if (dx >= dy) {
    int64_t e = dx / 2;
    for (int64_t t = 0; t <= dx; ++t) {
      out.push_back({x, y});
      e -= dy;
      if (e < 0) {
        y += sy;
        e += dx;
      }
      x += sx;
    }
  } else {
    int64_t e = dy / 2;
    for (int64_t t = 0; t <= dy; ++t) {
      out.push_back({x, y});
      e -= dx;
      if (e < 0) {
        x += sx;
        e += dy;
      }
      y += sy;
    }
  }
  return out;
}

inline void Line(Pixels* d, int x0, int y0, int x1, int y1, int v, const Mask* mask) {
  for (auto [x, y] : LinePixels(x0, y0, x1, y1)) {
    if (!On(*d, x, y)) continue;
    if (mask != nullptr && (!mask->On(x, y) || mask->At(static_cast<int>(x), static_cast<int>(y)) != 0)) continue;
    const int X = static_cast<int>(x), Y = static_cast<int>(y);
    // Only pixels whose alpha plane is 0 take the line.
    if (d->AlphaAt(X, Y) != 0) continue;
    const uint32_t c = Px(*d, X, Y);
    if (d->format == 565) {
      const uint32_t add[3] = {static_cast<uint32_t>(v >> 3), static_cast<uint32_t>(v >> 2),
                               static_cast<uint32_t>(v >> 3)};
      uint32_t out = 0;
      int k = 0;
      for (const Field& f : Fields(565)) out |= std::min(f.max, Get(c, f) + add[k++]) << f.shift;
      SetPx(d, X, Y, out);
    } else if (d->format == 555) {
      uint32_t out = 0;
      // 555 moves towards 31 instead of adding: at v = 255 black reaches 30. Bit 15 is dropped
      // even when v is 0.
      for (const Field& f : Fields(555)) out |= ((Get(c, f) * (256 - v) + 31 * v) >> 8) << f.shift;
      SetPx(d, X, Y, out);
    } else {
      // Since T1(255, v) is v, this is a blend towards 255 that cannot overflow a byte.
      for (int k = 0; k < 3; ++k) d->At(X, Y)[k] = static_cast<uint8_t>(T2(d->At(X, Y)[k], v) + v);
    }
  }
}

// ---- test helpers ---------------------------------------------------------------------------------

// Every pixel format, code 0 (the 24-bit bitmap) included.
inline constexpr int kFormats[] = {555, 565, 888, 8888, 0};

// A surface of the format with random pixels and alpha plane.
inline std::unique_ptr<CDirectDrawSurface> Make(int format, int width, int height, uint32_t seed) {
  // Create is given no format, so the scope that sets it has to open first and outlast the call.
  testsupport::ScopedDisplayFormat scoped(format);
  auto s = std::make_unique<CDirectDrawSurface>();
  s->Create(width, height);
  ref::Randomise(s.get(), seed);
  return s;
}

// Runs of 0, of 255 and of mixed values, long enough for whole SIMD groups of every kind.
inline Mask RandomMask(int width, int height, uint32_t seed) {
  // The standard fixes the sequence of mt19937, so one seed gives the same mask on each run and
  // platform.
  std::mt19937 rng(seed);
  Mask m{width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height)};
  for (size_t i = 0; i < m.data.size();) {
    const int kind = static_cast<int>(rng() % 3);
    const size_t run = 1 + rng() % 40;
    for (size_t k = 0; k < run && i < m.data.size(); ++k, ++i) {
      m.data[i] = kind == 0 ? 0 : kind == 1 ? 255 : static_cast<uint8_t>(rng());
    }
  }
  return m;
}
inline graphics::effects::ByteImage View(const Mask& m) {
  return graphics::effects::MakeByteImage(m.data.data(), m.width, m.height);
}

// "" when the surface holds exactly the expected pixels and alpha plane, else the first difference.
inline std::string Diff(const Pixels& expected, const CDirectDrawSurface& actual) {
  // Both buffers must have the same size and format, since the loops run over the expected data
  // and index the other with it. Bytes are checked one by one, which also catches writes to bits
  // outside the colour fields.
  const Pixels got = ref::Snapshot(actual);
  for (size_t k = 0; k < expected.data.size(); ++k) {
    if (expected.data[k] != got.data[k]) {
      // With pitch 120 and 3 bytes per pixel, k = 247 is row 2, column 7 / 3 = 2, byte 1.
      const int y = static_cast<int>(k / expected.pitch), x = static_cast<int>(k % expected.pitch) / expected.bytes;
      return "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") byte " +
             std::to_string(k % expected.pitch % expected.bytes) + ": expected " + std::to_string(expected.data[k]) +
             ", got " + std::to_string(got.data[k]);
    }
  }
  for (size_t k = 0; k < expected.alpha.size(); ++k) {
    if (expected.alpha[k] != got.alpha[k]) {
      return "alpha at " + std::to_string(k % expected.width) + ", " + std::to_string(k / expected.width) +
             ": expected " + std::to_string(expected.alpha[k]) + ", got " + std::to_string(got.alpha[k]);
    }
  }
  return "";
}

// The realisations of the blends: table or grouped variant, plain code, SSE2 or AVX2 (capped at what the
// processor has).
struct Variant {
  const char* name;
  bool grouped;
  int simd;
};
inline constexpr Variant kVariants[] = {{"tables", false, 0},
                                        {"tables-sse2", false, 1},
                                        {"grouped-plain", true, 0},
                                        {"grouped-sse2", true, 1},
                                        {"grouped-avx2", true, 2}};

class ScopedVariant {
 public:
  // The old level is saved in the initialiser list, before the body replaces it.
  explicit ScopedVariant(const Variant& v) : blend_(v.grouped), previous_(graphics::SimdLevel()) {
    graphics::SetSimdLevel(v.simd);
  }
  // The SIMD level goes back first; blend_ is destroyed after this body has run.
  ~ScopedVariant() { graphics::SetSimdLevel(previous_); }

 private:
  graphics::ScopedBlendVariant blend_;
  int previous_;
};

inline std::string Name(int format) { return "format " + std::to_string(format); }

}  // namespace eref
