#pragma once
// The effect operations of surfaces: colour effects, cross-fades and mask transitions, additive and
// recolouring copies, zoom, rotation and lines. Every operation takes its destination surface first and
// works in each pixel format (555, 565, 888, 8888; a surface of code 0 is drawn on its 24-bit bitmap with
// the 888 arithmetic and always reports 0). Source and destination rectangles are clipped against their
// surfaces as the copies are (graphics/blit_clip.h); sizes, angles and positions out of range draw nothing
// or only the part that lies on every buffer involved, never outside one.
//
// Byte arithmetic uses the tables of graphics/blend_tables.h: T1[x][a] = floor(x * a / 255) and
// T2[x][a] = x - T1[x][a]. 16-bit formats work on each colour field.
//
// Results, unless noted: 0 success; 1 a surface is missing (could not be locked) or the surfaces differ in
// format; 2 nothing left after clipping or a size of 0. Only CrossBlend, RecolourBlt (their rectangle) and
// MaskBlend (the whole surface) mark the destination dirty; the rest leave the dirty rectangle alone.

#include <cstdint>

#include "platform/presenter.h"

class CDirectDrawSurface;

namespace graphics::effects {

// An 8-bit picture held elsewhere (masks, weight maps, grey images): `pitch` bytes from one row to the next.
struct ByteImage {
  const uint8_t* data = nullptr;
  int width = 0;
  int height = 0;
  int pitch = 0;

  bool Valid() const { return data != nullptr && width > 0 && height > 0 && pitch >= width; }
  const uint8_t* Row(int y) const { return data + static_cast<ptrdiff_t>(y) * pitch; }
};
inline ByteImage MakeByteImage(const uint8_t* data, int width, int height) { return {data, width, height, width}; }

// The result codes by family, with the numbers callers and scripts rely on.
enum EffectResult : int { kEffectDone = 0, kEffectNoSurface = 1, kEffectNothingToDraw = 2 };
enum ZoomResult : int { kZoomDone = 0, kZoomNoWidth = 1, kZoomNoHeight = 2, kZoomClippedAway = 3 };
enum RotateResult : int { kRotateDone = 0, kRotateTooSmall = 1, kRotateOffTarget = 2 };

// ---- colour effects (effects_colour.cpp) -----------------------------------------------------------

// Moves the whole surface toward a colour by amount f (0..255): 16-bit fields (t * f + c * (256 - f)) >> 8,
// bytes T1[t][f] + T2[c][f] (the fourth byte of 8888 becomes T1[f][f] + T2[c][f]).
int Tint(CDirectDrawSurface* dst, int amount, int red, int green, int blue);
// Tint of the clipped rectangle.
int TintRect(CDirectDrawSurface* dst, int x, int y, int width, int height, int amount, int red, int green, int blue);
// Inverts the colour of every pixel (555 keeps its top bit 0, 8888 its fourth byte 0).
int Negative(CDirectDrawSurface* dst);
// Turns every pixel grey: the mean of the three channels widened to 8 bits (8888's fourth byte becomes 0).
int Mono(CDirectDrawSurface* dst);
// Fills the clipped rectangle with grey noise, one value per pair of horizontally adjacent pixels (an odd
// last column is not written), from the process-wide generator s = s * 1103515245 + 12345, value
// (s >> 16) & 255. The generator starts at 1 and continues across calls.
int Noise(CDirectDrawSurface* dst, int x, int y, int width, int height);
uint32_t NoiseState();
void SetNoiseState(uint32_t state);
// Writes an 8-bit image from (sx, sy) as grey pixels at (x, y), clipped like a copy.
int ShowGrey(CDirectDrawSurface* dst, int x, int y, int width, int height, const ByteImage& image, int sx, int sy);

// ---- blends and copies (effects_blend.cpp) ---------------------------------------------------------

// dst (x, y, width, height) := blend of p at the same position and q at (qx, qy) with weight 0..255
// (0 draws nothing, 255 is a plain copy of q). 16-bit fields (p * (256 - g) + q * g) >> 8 in the grouped
// variant (graphics/cpu_features.h), (p * (255 - g) + q * (g + 1)) >> 8 (565) and (p * (255 - g) + q * g) >> 8
// (555) in the table variant; bytes T2[p][g] + T1[q][g]. Returns the drawn rectangle (all 0 when nothing
// was drawn), which is also marked dirty.
platform::Rect CrossBlend(CDirectDrawSurface* dst, CDirectDrawSurface* p, int x, int y, int width, int height,
                          CDirectDrawSurface* q, int qx, int qy, int weight);
// dst := per-pixel blend of p and q with the mask as weight: 16-bit fields with m = mask + 1 (0 for 0),
// bytes T2[p][mask] + T1[q][mask]. Blends the area that p, q, the mask and dst all cover, from (0, 0); the
// rest of dst stays. The whole surface becomes dirty.
int MaskBlend(CDirectDrawSurface* dst, CDirectDrawSurface* p, CDirectDrawSurface* q, const ByteImage& mask);
// Colour-keyed screen blend: every field or byte d becomes d + floor(s * (max - d) / (max + 1)).
int ScreenBlt(CDirectDrawSurface* dst, int dx, int dy, int width, int height, CDirectDrawSurface* src, int sx, int sy);
// Colour-keyed copy in which pure magenta source pixels become the given colour. Marks its rectangle dirty.
int RecolourBlt(CDirectDrawSurface* dst, int dx, int dy, int width, int height, CDirectDrawSurface* src, int sx, int sy,
                int red, int green, int blue);
// The whole source scaled to width x height (nearest pixel) and added with saturation per field or byte
// (all four bytes in 8888).
int AddScaledBlt(CDirectDrawSurface* dst, int dx, int dy, int width, int height, CDirectDrawSurface* src);
// AddScaledBlt drawn only where the mask (in destination coordinates) exists and is not 255.
int AddScaledMaskedBlt(CDirectDrawSurface* dst, int dx, int dy, int width, int height, CDirectDrawSurface* src,
                       const ByteImage& mask);

// ---- zoom (effects_zoom.cpp) -----------------------------------------------------------------------

// The whole source scaled by zoom / 1024 with bilinear filtering, blended over dst at (x, y) through the
// filtered alpha, which is also added to dst's alpha plane (limited to 255). 1 scaled width 0 or less,
// 2 scaled height 0 or less, 3 nothing left after clipping.
int ZoomBlt(CDirectDrawSurface* dst, int x, int y, CDirectDrawSurface* src, int zoom);
// The source rectangle scaled by zoom / 1024 (single precision) and filtered as in ZoomBlt, its alpha scaled
// by the opacity; dst's alpha plane stays. 0 without drawing for an opacity outside 1..255 or without a
// destination surface; 1 scaled width 0 or less, 2 scaled height 0 or less (an empty or negative rectangle
// included), 3 nothing left after clipping.
int ZoomAlphaBlt(CDirectDrawSurface* dst, int x, int y, CDirectDrawSurface* src, int sx, int sy, int width, int height,
                 int zoom, int opacity);

// ---- rotation (effects_rotate.cpp) -----------------------------------------------------------------

// The source rectangle rotated clockwise by angle / 1024 of a turn (taken modulo 1024) about its centre and
// scaled by zoom / 1024, centred at (x + width / 2, y + height / 2); nearest source pixel, pure green
// skipped. 1 zoom below 4, 2 nothing of the rotated box on dst (or an empty source rectangle).
int RotateBlt(CDirectDrawSurface* dst, int x, int y, CDirectDrawSurface* src, int sx, int sy, int width, int height,
              int angle, double zoom);
// RotateBlt that leaves dst pixels alone where the mask (dst coordinates) is 255 or does not reach.
int RotateMaskedBlt(CDirectDrawSurface* dst, int x, int y, CDirectDrawSurface* src, int sx, int sy, int width,
                    int height, int angle, double zoom, const ByteImage& mask);
// Rotation about (centre_x, centre_y) of the rectangle (-1024 = half its width or height), which lands at
// (x + centre_x, y + centre_y); every pixel blended through the source alpha as the table variant of
// InnerAlphaBlt does. 2 without destination surface or nothing of the box on dst, 1 zoom below 4.
int RotateAlphaBlt(CDirectDrawSurface* dst, int x, int y, CDirectDrawSurface* src, int sx, int sy, int width,
                   int height, int angle, double zoom, int centre_x, int centre_y);

// ---- lines (effects_lines.cpp) ---------------------------------------------------------------------

// A Bresenham line from (x0, y0) to (x1, y1), both ends included, clipped to the surface; pixels whose
// alpha-plane value is not 0 stay. 555, 888, 8888 move every colour field or byte toward its maximum
// ((c * (256 - v) + 31 * v) >> 8 in 555, T2[c][v] + v for bytes); 565 adds grey (v, v, v) with saturation.
int DrawLine(CDirectDrawSurface* dst, int x0, int y0, int x1, int y1, int intensity);
// DrawLine that also skips pixels whose mask value is not 0 or that the mask does not reach.
int DrawMaskedLine(CDirectDrawSurface* dst, int x0, int y0, int x1, int y1, int intensity, const ByteImage& mask);

}  // namespace graphics::effects
