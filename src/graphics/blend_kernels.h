#pragma once
// The per-pixel arithmetic of the alpha blends and the row loops built on it. Pointers are the first pixel
// of a row span (dst, src) and the source alpha-plane value of that pixel (alpha); count is in pixels.
//
// 16-bit formats: field blend. Weight w = a + 1 for a > 0, else 0 (so 0 or 2..256); every colour field in
// its bit position becomes (s * w + d * (256 - w)) >> 8. BitBltAlpha scales the weight by its opacity:
// w = (o' * w) >> 8 with o' = o + 1 for o > 0, else 0.
// 24/32-bit formats: byte blend. Every byte (in 8888 also the fourth) becomes T1[s][a] + T2[d][a] in the
// table variant, or follows the 8-byte group rule of the grouped variant (graphics/cpu_features.h).

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace graphics::blend {

// Field-blend weight of an alpha value (0 or 2..256); also o' of an opacity.
inline int FieldWeight(int a) { return a > 0 ? a + 1 : 0; }
// The weight BitBltAlpha gives a 16-bit pixel (opacity1 = FieldWeight(opacity)).
inline int OpacityWeight(int opacity1, int a) { return (opacity1 * FieldWeight(a)) >> 8; }
// The alpha byte BitBltAlpha gives a 24/32-bit pixel.
inline int OpacityAlpha(int opacity1, int a) { return std::min(255, (opacity1 * FieldWeight(a)) >> 8); }

// Field blend of one pixel with weight w (0..256).
inline uint32_t FieldBlend565(uint32_t s, uint32_t d, int w) {
  const uint32_t iw = static_cast<uint32_t>(256 - w), uw = static_cast<uint32_t>(w);
  const uint32_t r = (((s >> 11) & 31) * uw + ((d >> 11) & 31) * iw) >> 8;
  const uint32_t g = (((s >> 5) & 63) * uw + ((d >> 5) & 63) * iw) >> 8;
  const uint32_t b = ((s & 31) * uw + (d & 31) * iw) >> 8;
  return r << 11 | g << 5 | b;
}
inline uint32_t FieldBlend555(uint32_t s, uint32_t d, int w) {
  const uint32_t iw = static_cast<uint32_t>(256 - w), uw = static_cast<uint32_t>(w);
  const uint32_t r = (((s >> 10) & 31) * uw + ((d >> 10) & 31) * iw) >> 8;
  const uint32_t g = (((s >> 5) & 31) * uw + ((d >> 5) & 31) * iw) >> 8;
  const uint32_t b = ((s & 31) * uw + (d & 31) * iw) >> 8;
  return r << 10 | g << 5 | b;
}

// One byte of a mixed 8-byte group in the grouped variant.
inline uint8_t GroupByteBlend(int s, int d, int a) { return static_cast<uint8_t>((d * (255 - a) + s * a) >> 8); }

// 16-bit rows (format 555 or 565); opacity1 = 256 is the plain per-pixel blend.
void FieldBlendRow(int format, uint8_t* dst, const uint8_t* src, const uint8_t* alpha, int count, int opacity1);

// 24/32-bit rows (bytes_per_pixel 3 or 4) in the variant UseGroupedBlend() selects.
void ByteBlendRow(uint8_t* dst, const uint8_t* src, const uint8_t* alpha, int count, int bytes_per_pixel);
// ByteBlendRow over a rectangle (row j of each plane starts j pitches after the first). With opacity1 > 0
// (BitBltAlpha) the alpha values first go through ScaleAlphaRow; kPlainAlpha takes them as they are.
inline constexpr int kPlainAlpha = -1;
void ByteBlendRect(uint8_t* dst, ptrdiff_t dst_pitch, const uint8_t* src, ptrdiff_t src_pitch, const uint8_t* alpha,
                   ptrdiff_t alpha_pitch, int width, int height, int bytes_per_pixel, int opacity1);
// The two variants themselves.
void TableBlendRow(uint8_t* dst, const uint8_t* src, const uint8_t* alpha, int count, int bytes_per_pixel);
void GroupedBlendRow(uint8_t* dst, const uint8_t* src, const uint8_t* alpha, int count, int bytes_per_pixel);

// Colour-keyed copy of a row in a drawing format (555, 565, 888, 8888): pixels equal to the colour key are
// skipped.
void KeyCopyRow(int format, uint8_t* dst, const uint8_t* src, int count);

// alpha values through BitBltAlpha's opacity: out[i] = OpacityAlpha(opacity1, in[i]).
void ScaleAlphaRow(uint8_t* out, const uint8_t* in, int count, int opacity1);

}  // namespace graphics::blend
