// Colour effects: tint, negative, monochrome, noise and grey images.

#include <cstdint>
#include <cstring>

#include "core/log.h"
#include "graphics/blend_tables.h"
#include "graphics/blit_clip.h"
#include "graphics/effects.h"
#include "graphics/effects_common.h"
#include "graphics/effects_kernels.h"

namespace graphics::effects {

using namespace detail;

namespace {

// Carries the noise sequence from one Noise call to the next. From state 1 the first step gives
// 0x41C67EA6, so the first grey is bits 16 to 23, 0xC6 = 198.
uint32_t g_noise_state = 1;

}  // namespace

int TintRect(CDirectDrawSurface* dst, int x, int y, int width, int height, int amount, int red, int green, int blue) {
  if (!Drawable(dst)) return 1;
  if (!ClipRect(&x, &y, &width, &height, dst->Width(), dst->Height())) return Result(dst, 2);
  const int f = ClampByte(amount);
  const int format = Arithmetic(dst);
  const uint8_t r = static_cast<uint8_t>(ClampByte(red)), g = static_cast<uint8_t>(ClampByte(green)),
                b = static_cast<uint8_t>(ClampByte(blue));
  if (Is16BitFormat(format)) {
    const uint32_t target = PackColour(format, r, g, b);
    for (int j = y; j < y + height; ++j) kernels::Tint16(format, PixelAt(dst, x, j), width, target, f);
    return 0;
  }
  const BlendTables& t = GetBlendTables();
  // The addends follow the order of a pixel's bytes, blue first. The fourth byte moves toward f
  // itself; TintBytes leaves that addend out for three-byte pixels.
  const uint8_t add[4] = {t.T1(b, f), t.T1(g, f), t.T1(r, f), t.T1(f, f)};
  const int bytes = dst->BytesPerPixel();
  // The limit on the pixel count keeps count * bytes_per_pixel inside TintBytes within an int, at
  // up to 4 bytes per pixel.
  if (x == 0 && int64_t{width} * bytes == dst->Pitch() && int64_t{width} * height <= INT32_MAX / 4) {
    // Whole rows without a gap between them: one run.
    kernels::TintBytes(PixelAt(dst, 0, y), width * height, bytes, add, f);
    return 0;
  }
  for (int j = y; j < y + height; ++j) kernels::TintBytes(PixelAt(dst, x, j), width, bytes, add, f);
  return 0;
}

int Tint(CDirectDrawSurface* dst, int amount, int red, int green, int blue) {
  // Has to come before the size calls in the next statement, which would go through a null dst.
  if (!Drawable(dst)) return 1;
  return TintRect(dst, 0, 0, dst->Width(), dst->Height(), amount, red, green, blue);
}

int Negative(CDirectDrawSurface* dst) {
  if (!Drawable(dst)) return 1;
  const int format = Arithmetic(dst);
  const int bytes = dst->BytesPerPixel();
  for (int j = 0; j < dst->Height(); ++j) {
    uint8_t* row = dst->PixelRow(j);
    if (format == kFormat888) {
      for (int k = 0; k < dst->Width() * 3; ++k) row[k] = static_cast<uint8_t>(~row[k]);
      continue;
    }
    // Inverting also sets bits that hold no colour, so they are cleared again: 0x80102030 in a
    // four-byte format becomes 0x00EFDFCF, and the top bit of 555 becomes 0.
    const uint32_t keep = format == kFormat555 ? 0x7FFF : format == kFormat565 ? 0xFFFF : 0xFFFFFF;
    for (int i = 0; i < dst->Width(); ++i)
      StorePixel(row + i * bytes, bytes, ~LoadPixel(row + i * bytes, bytes) & keep);
  }
  return 0;
}

int Mono(CDirectDrawSurface* dst) {
  if (!Drawable(dst)) return 1;
  const int format = Arithmetic(dst);
  const int bytes = dst->BytesPerPixel();
  for (int j = 0; j < dst->Height(); ++j) {
    uint8_t* row = dst->PixelRow(j);
    for (int i = 0; i < dst->Width(); ++i) {
      uint8_t* px = row + i * bytes;
      const uint32_t p = LoadPixel(px, bytes);
      uint32_t out;
      if (format == kFormat565) {
        // The fields are first scaled to a common 8-bit range, since green has one bit more. White
        // gives 248 + 252 + 248 = 748, and 748 / 3 = 249 is packed as the grey.
        const uint32_t d = ((p >> 11 & 31) << 3) + ((p >> 5 & 63) << 2) + ((p & 31) << 3);
        out = PackColour(format, static_cast<uint8_t>(d / 3), static_cast<uint8_t>(d / 3), static_cast<uint8_t>(d / 3));
      } else if (format == kFormat555) {
        const uint32_t d = (((p >> 10 & 31) + (p >> 5 & 31) + (p & 31)) << 3) / 3;
        // 0x421 has bits 0, 5 and 10 set, so the multiplication copies one level into the three
        // fields. Pure red 31 gives d = 248 / 3 = 82, level 10 and pixel 0x294A.
        out = (d >> 3) * 0x421;
      } else {
        // The division comes first, so the average is at most 255 and its three copies cannot
        // carry into each other. A fourth byte becomes 0.
        out = ((p & 0xFF) + (p >> 8 & 0xFF) + (p >> 16 & 0xFF)) / 3 * 0x010101;
      }
      StorePixel(px, bytes, out);
    }
  }
  return 0;
}

uint32_t NoiseState() { return g_noise_state; }
// Putting back a value read with NoiseState() makes the next Noise call repeat the same greys.
void SetNoiseState(uint32_t state) { g_noise_state = state; }

int Noise(CDirectDrawSurface* dst, int x, int y, int width, int height) {
  if (!Drawable(dst)) return 1;
  // Tested before clipping, so an unknown format is logged and reports 0 even when the rectangle
  // misses the surface.
  if (!IsKnownFormat(dst->Format())) {
    EngineLog().Printf("CDirectDrawSurface::Noiseで謎のピクセルフォーマットが… %d", dst->Format());
    return 0;
  }
  if (!ClipRect(&x, &y, &width, &height, dst->Width(), dst->Height())) return Result(dst, 2);
  const int format = Arithmetic(dst);
  const int bytes = dst->BytesPerPixel();
  uint32_t s = g_noise_state;
  for (int j = y; j < y + height; ++j) {
    uint8_t* px = PixelAt(dst, x, j);
    // One random step serves two neighbouring pixels. With an odd width the last column keeps its
    // pixels and uses up no step: width 5 takes two steps per row.
    for (int i = 0; i + 1 < width; i += 2, px += 2 * bytes) {
      s = s * 1103515245u + 12345u;
      // Taken from the upper half of the state because the low bits of such a generator repeat
      // after very few steps.
      const uint8_t v = static_cast<uint8_t>(s >> 16);
      const uint32_t grey = PackColour(format, v, v, v);
      StorePixel(px, bytes, grey);
      StorePixel(px + bytes, bytes, grey);
    }
  }
  // Stored only here, so calls that return early leave the sequence where it was.
  g_noise_state = s;
  return 0;
}

int ShowGrey(CDirectDrawSurface* dst, int x, int y, int width, int height, const ByteImage& image, int sx, int sy) {
  if (!Drawable(dst) || !image.Valid()) return 1;
  BlitRect r{x, y, sx, sy, width, height};
  if (!ClipBlit(&r, image.width, image.height, dst->Width(), dst->Height())) return Result(dst, 2);
  const int format = Arithmetic(dst);
  const int bytes = dst->BytesPerPixel();
  // Every possible image byte is packed once up front, which leaves a table lookup per pixel; a
  // byte index cannot leave the 256 entries.
  uint32_t grey[256];
  for (int v = 0; v < 256; ++v)
    grey[v] = PackColour(format, static_cast<uint8_t>(v), static_cast<uint8_t>(v), static_cast<uint8_t>(v));
  for (int j = 0; j < r.height; ++j) {
    const uint8_t* in = image.Row(r.sy + j) + r.sx;
    uint8_t* out = PixelAt(dst, r.dx, r.dy + j);
    for (int i = 0; i < r.width; ++i) StorePixel(out + i * bytes, bytes, grey[in[i]]);
  }
  return 0;
}

}  // namespace graphics::effects
