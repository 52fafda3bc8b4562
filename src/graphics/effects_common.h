#pragma once
// Helpers shared by the effect operations (graphics/effects.h).

#include <cstring>
#include <vector>

#include "graphics/pixel_format.h"
#include "graphics/surface.h"

namespace graphics::effects::detail {

// The result of an operation that stopped early: surfaces of code 0 always report 0.
inline int Result(const CDirectDrawSurface* dst, int code) {
  return dst != nullptr && dst->Format() == kFormatNone ? 0 : code;
}

// True when the surface has pixels to draw on.
inline bool Drawable(const CDirectDrawSurface* s) { return s != nullptr && s->HasSurface() && s->BytesPerPixel() > 0; }

// True when both surfaces have pixels of the same format.
inline bool DrawablePair(const CDirectDrawSurface* dst, const CDirectDrawSurface* src) {
  return Drawable(dst) && Drawable(src) && dst->Format() == src->Format();
}

// The format whose arithmetic draws on the surface (888 for code 0).
inline int Arithmetic(const CDirectDrawSurface* s) { return DrawingFormat(s->Format()); }

inline uint8_t* PixelAt(CDirectDrawSurface* s, int x, int y) { return s->PixelRow(y) + x * s->BytesPerPixel(); }
inline const uint8_t* PixelAt(const CDirectDrawSurface* s, int x, int y) {
  return s->PixelRow(y) + x * s->BytesPerPixel();
}

inline int ClampByte(int v) { return v < 0 ? 0 : v > 255 ? 255 : v; }

// Read access to the pixels of a source rectangle; a private copy of them when the source is also the
// surface being drawn on, so that no pixel is read after it was written.
class SourceRows {
 public:
  SourceRows(const CDirectDrawSurface* src, const CDirectDrawSurface* dst, int sx, int sy, int width, int height)
      : src_(src), sx_(sx), sy_(sy) {
    if (src != dst) return;
    row_bytes_ = static_cast<size_t>(width) * src->BytesPerPixel();
    copy_.resize(row_bytes_ * height);
    for (int j = 0; j < height; ++j) std::memcpy(copy_.data() + j * row_bytes_, PixelAt(src, sx, sy + j), row_bytes_);
  }
  // Pixel (sx + i, sy + j) of the source is Row(j) + i * bytes per pixel.
  const uint8_t* Row(int j) const {
    return copy_.empty() ? PixelAt(src_, sx_, sy_ + j) : copy_.data() + static_cast<size_t>(j) * row_bytes_;
  }

 private:
  const CDirectDrawSurface* src_;
  int sx_, sy_;
  size_t row_bytes_ = 0;
  std::vector<uint8_t> copy_;
};

}  // namespace graphics::effects::detail
