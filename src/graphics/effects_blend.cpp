// Cross-fades, mask transitions, screen and recolouring copies, and scaled additive copies.

#include <algorithm>
#include <cstdint>

#include "graphics/blit_clip.h"
#include "graphics/cpu_features.h"
#include "graphics/effects.h"
#include "graphics/effects_common.h"
#include "graphics/effects_kernels.h"

namespace graphics::effects {

using namespace detail;

namespace {

// Because max is all ones, it serves both as the largest value of a field and as its mask once the
// field is shifted down to bit 0.
struct FieldLayout {
  int shift;
  uint32_t max;
};
// Red, green, blue fields of a 16-bit format.
const FieldLayout* Fields16(int format) {
  static constexpr FieldLayout k565[3] = {{11, 31}, {5, 63}, {0, 31}};
  static constexpr FieldLayout k555[3] = {{10, 31}, {5, 31}, {0, 31}};
  // Every format other than 565 gets the 555 layout, so callers test Is16BitFormat first.
  return format == kFormat565 ? k565 : k555;
}

// d + floor(s * (max - d) / (max + 1)) of every field or byte: brightens, never darkens.
uint32_t ScreenPixel(int format, uint32_t s, uint32_t d, int bytes) {
  uint32_t out = 0;
  if (Is16BitFormat(format)) {
    for (const FieldLayout* f = Fields16(format); f != Fields16(format) + 3; ++f) {
      const uint32_t sf = s >> f->shift & f->max, df = d >> f->shift & f->max;
      // Dividing by max + 1 keeps the increase within max - df, so no carry reaches the next
      // field. A full source field over black gives 0 + 31 * 31 / 32 = 30, one short of the
      // maximum.
      out |= (df + sf * (f->max - df) / (f->max + 1)) << f->shift;
    }
    return out;
  }
  for (int c = 0; c < bytes; ++c) {
    const uint32_t sb = s >> (8 * c) & 255, db = d >> (8 * c) & 255;
    // The same with 256 as the divisor: 128 over 128 gives 128 + (128 * 127 >> 8) = 191. In a
    // 4-byte pixel the fourth byte is screened like a colour.
    out |= (db + (sb * (255 - db) >> 8)) << (8 * c);
  }
  return out;
}

// The sum of every field or byte, limited to its maximum.
uint32_t AddPixel(int format, uint32_t s, uint32_t d, int bytes) {
  uint32_t out = 0;
  if (Is16BitFormat(format)) {
    for (const FieldLayout* f = Fields16(format); f != Fields16(format) + 3; ++f) {
      // The limit is applied before the shift, since a carry would otherwise spill into the
      // neighbouring field: green 40 + 40 = 80 becomes 63 in 565.
      out |= std::min(f->max, (s >> f->shift & f->max) + (d >> f->shift & f->max)) << f->shift;
    }
    return out;
  }
  for (int c = 0; c < bytes; ++c) out |= std::min(255u, (s >> (8 * c) & 255) + (d >> (8 * c) & 255)) << (8 * c);
  return out;
}

// Full red and blue with no green: in 555 that is 31 << 10 | 31, in 565 it is 31 << 11 | 31.
uint32_t Magenta(int format) {
  switch (format) {
    case kFormat555: return 0x7C1F;
    case kFormat565: return 0xF81F;
    default: return 0xFF00FF;
  }
}

bool IsMagenta(int format, uint32_t pixel) {
  // For byte formats only the low 24 bits count, so the fourth byte of a 32-bit pixel does not
  // affect the match. For 16-bit formats all 16 bits are compared, including the unused top bit of
  // 555.
  return Is16BitFormat(format) ? (pixel & 0xFFFF) == Magenta(format) : (pixel & 0xFFFFFF) == 0xFF00FF;
}

// A colour-keyed copy in which every drawn pixel becomes pixel(source, destination); pure green source pixels
// are skipped. With mark_dirty the clipped rectangle is marked dirty.
template <typename PixelFn>
int KeyedCopy(CDirectDrawSurface* dst, int dx, int dy, int width, int height, CDirectDrawSurface* src, int sx, int sy,
              PixelFn pixel, bool mark_dirty = false) {
  // Returns 1 for unusable or differently formatted surfaces, and goes through Result with 2 when
  // clipping leaves nothing to draw.
  if (!DrawablePair(dst, src)) return 1;
  BlitRect r{dx, dy, sx, sy, width, height};
  if (!ClipBlit(&r, src->Width(), src->Height(), dst->Width(), dst->Height())) return Result(dst, 2);
  const int format = Arithmetic(dst);
  const int bytes = dst->BytesPerPixel();
  // Built after clipping, so a copy taken for src == dst holds just the visible rectangle and
  // Row(0) is its first row.
  const SourceRows source(src, dst, r.sx, r.sy, r.width, r.height);
  for (int j = 0; j < r.height; ++j) {
    const uint8_t* s = source.Row(j);
    uint8_t* d = PixelAt(dst, r.dx, r.dy + j);
    for (int i = 0; i < r.width; ++i, s += bytes, d += bytes) {
      const uint32_t sp = LoadPixel(s, bytes);
      // The key is tested on the untouched source pixel, before pixel() can change it; a skipped
      // pixel leaves the destination as it was.
      if (!IsColourKey(format, sp)) StorePixel(d, bytes, pixel(sp, LoadPixel(d, bytes)));
    }
  }
  if (mark_dirty) dst->MarkDirty(r.dx, r.dy, r.dx + r.width, r.dy + r.height);
  return 0;
}

// AddScaledBlt with an optional mask.
int AddScaled(CDirectDrawSurface* dst, int dx, int dy, int width, int height, CDirectDrawSurface* src,
              const ByteImage* mask) {
  if (!DrawablePair(dst, src) || (mask != nullptr && !mask->Valid())) return 1;
  // Must come before the steps are computed, because both divide by these sizes.
  if (width <= 0 || height <= 0) return Result(dst, 2);
  // Scaled-source coordinates run over width x height; the mask, where there is one, limits the destination.
  const int limit_w = mask != nullptr ? std::min(dst->Width(), mask->width) : dst->Width();
  const int limit_h = mask != nullptr ? std::min(dst->Height(), mask->height) : dst->Height();
  BlitRect r{dx, dy, 0, 0, width, height};
  // The source is described as width x height, its size after scaling, so r.sx and r.sy tell how
  // far into the scaled image the visible part begins.
  if (!ClipBlit(&r, width, height, limit_w, limit_h)) return Result(dst, 2);
  // Source pixels per destination pixel in 16.16 fixed point: 100 source columns drawn 200 wide
  // give 32768, so scaled column 5 reads source column 2. The step is rounded down, which keeps
  // the last index below the source size. 64 bits keep the shift and the later products from
  // overflowing.
  const uint64_t step_x = (static_cast<uint64_t>(src->Width()) << 16) / static_cast<uint32_t>(width);
  const uint64_t step_y = (static_cast<uint64_t>(src->Height()) << 16) / static_cast<uint32_t>(height);
  const int format = Arithmetic(dst);
  const int bytes = dst->BytesPerPixel();
  // Scaling may sample any row, so drawing a surface onto itself needs a copy of all of it. For
  // two different surfaces SourceRows ignores the size and the height of 1 has no effect.
  const SourceRows source(src, dst, 0, 0, src->Width(), src == dst ? src->Height() : 1);
  for (int j = 0; j < r.height; ++j) {
    const int row = static_cast<int>((static_cast<uint64_t>(r.sy + j) * step_y) >> 16);
    const uint8_t* s = source.Row(row);
    uint8_t* d = PixelAt(dst, r.dx, r.dy + j);
    // The mask is addressed with destination coordinates, so it stays fixed to the surface
    // wherever the image is drawn.
    const uint8_t* m = mask != nullptr ? mask->Row(r.dy + j) + r.dx : nullptr;
    for (int i = 0; i < r.width; ++i, d += bytes) {
      // The mask is a switch and not a weight: 255 blocks the pixel, while every value from 0 to
      // 254 lets the full sum through.
      if (m != nullptr && m[i] == 255) continue;
      const int column = static_cast<int>((static_cast<uint64_t>(r.sx + i) * step_x) >> 16);
      // There is no colour key here, so green source pixels are added too; black ones change
      // nothing.
      StorePixel(d, bytes, AddPixel(format, LoadPixel(s + column * bytes, bytes), LoadPixel(d, bytes), bytes));
    }
  }
  return 0;
}

}  // namespace

// Fades from p to q by weight and returns the rectangle drawn, or an empty one when nothing was. A
// weight of 0 or less leaves the destination as it is, without copying p to it.
platform::Rect CrossBlend(CDirectDrawSurface* dst, CDirectDrawSurface* p, int x, int y, int width, int height,
                          CDirectDrawSurface* q, int qx, int qy, int weight) {
  if (!DrawablePair(dst, p) || !DrawablePair(dst, q) || weight <= 0) return {};
  // p lies at the destination's own position, so both limit the destination rectangle.
  BlitRect r{x, y, qx, qy, width, height};
  if (!ClipBlit(&r, q->Width(), q->Height(), std::min(dst->Width(), p->Width()),
                std::min(dst->Height(), p->Height()))) {
    return {};
  }
  const platform::Rect drawn{r.dx, r.dy, r.dx + r.width, r.dy + r.height};
  // Full weight is a plain copy because the 16-bit mix would not reach q exactly: with the 555
  // weights 0 and 255 a field of 31 would end as 31 * 255 >> 8 = 30.
  if (weight >= 255) {
    dst->Blt(r.dx, r.dy, r.width, r.height, q, r.sx, r.sy, 0);
    return drawn;
  }
  const int format = Arithmetic(dst);
  const int bytes = dst->BytesPerPixel();
  // Only the 16-bit path uses these two. At weight 128 the grouped pair is 128/128, the other 565
  // pair 127/129 and the other 555 pair 127/128. The last adds up to 255, so even two equal fields
  // of 31 mix to 30.
  int wp = 256 - weight, wq = weight;
  if (Is16BitFormat(format) && !UseGroupedBlend()) {
    wp = 255 - weight;
    wq = format == kFormat565 ? weight + 1 : weight;
  }
  // Only q can be read at an offset from the pixel being written, so only q needs protection when
  // it is also dst. p is read at the very pixel that is written next.
  const SourceRows q_rows(q, dst, r.sx, r.sy, r.width, r.height);
  for (int j = 0; j < r.height; ++j) {
    uint8_t* d = PixelAt(dst, r.dx, r.dy + j);
    const uint8_t* pr = PixelAt(p, r.dx, r.dy + j);
    if (Is16BitFormat(format)) {
      kernels::Mix16(format, d, pr, q_rows.Row(j), r.width, wp, wq);
    } else {
      kernels::CrossBytes(d, pr, q_rows.Row(j), r.width * bytes, weight);
    }
  }
  dst->MarkDirty(drawn.left, drawn.top, drawn.right, drawn.bottom);
  return drawn;
}

int MaskBlend(CDirectDrawSurface* dst, CDirectDrawSurface* p, CDirectDrawSurface* q, const ByteImage& mask) {
  if (!DrawablePair(dst, p) || !DrawablePair(dst, q) || !mask.Valid()) return 1;
  // All four images are aligned at their top left corner, and the area they share is blended.
  // Since each pixel is read at the position it is written to, p or q may be dst without a copy.
  const int width = std::min({dst->Width(), p->Width(), q->Width(), mask.width});
  const int height = std::min({dst->Height(), p->Height(), q->Height(), mask.height});
  const int format = Arithmetic(dst);
  const int bytes = dst->BytesPerPixel();
  for (int j = 0; j < height; ++j) {
    uint8_t* d = dst->PixelRow(j);
    if (Is16BitFormat(format)) {
      kernels::Mask16(format, d, p->PixelRow(j), q->PixelRow(j), mask.Row(j), width);
    } else {
      kernels::MaskBytes(d, p->PixelRow(j), q->PixelRow(j), mask.Row(j), width, bytes);
    }
  }
  // Marks the whole surface, even where the blended area is smaller.
  dst->MarkDirty(0, 0, dst->Width(), dst->Height());
  return 0;
}

int ScreenBlt(CDirectDrawSurface* dst, int dx, int dy, int width, int height, CDirectDrawSurface* src, int sx, int sy) {
  // KeyedCopy makes the same test, but dst is already used on the next line and may be null.
  if (!DrawablePair(dst, src)) return 1;
  const int format = Arithmetic(dst), bytes = dst->BytesPerPixel();
  return KeyedCopy(dst, dx, dy, width, height, src, sx, sy,
                   [&](uint32_t s, uint32_t d) { return ScreenPixel(format, s, d, bytes); });
}

// Copies the source with its magenta pixels replaced by the given colour. Green pixels are still
// skipped by KeyedCopy, and components outside 0..255 are clamped, so 300 counts as 255.
int RecolourBlt(CDirectDrawSurface* dst, int dx, int dy, int width, int height, CDirectDrawSurface* src, int sx, int sy,
                int red, int green, int blue) {
  if (!DrawablePair(dst, src)) return 1;
  const int format = Arithmetic(dst);
  const uint32_t colour = PackColour(format, static_cast<uint8_t>(ClampByte(red)),
                                     static_cast<uint8_t>(ClampByte(green)), static_cast<uint8_t>(ClampByte(blue)));
  return KeyedCopy(
      dst, dx, dy, width, height, src, sx, sy, [&](uint32_t s, uint32_t) { return IsMagenta(format, s) ? colour : s; },
      true);
}

int AddScaledBlt(CDirectDrawSurface* dst, int dx, int dy, int width, int height, CDirectDrawSurface* src) {
  return AddScaled(dst, dx, dy, width, height, src, nullptr);
}

// Mask pixel (0, 0) belongs to destination pixel (0, 0), not to the corner of the drawn rectangle.
int AddScaledMaskedBlt(CDirectDrawSurface* dst, int dx, int dy, int width, int height, CDirectDrawSurface* src,
                       const ByteImage& mask) {
  return AddScaled(dst, dx, dy, width, height, src, &mask);
}

}  // namespace graphics::effects
