#include "platform/presenter_fit.h"

#include <algorithm>
#include <cstdint>

namespace platform {
namespace {

// Division rounding toward minus infinity (points beside the picture can be negative).
int64_t FloorDiv(int64_t a, int64_t b) {
  int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

int Clamp32(int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

}  // namespace

PictureFit FitPicture(int picture_width, int picture_height, int drawable_width, int drawable_height,
                      ScaleFilter filter) {
  if (picture_width <= 0 || picture_height <= 0 || drawable_width <= 0 || drawable_height <= 0) return {};
  const int64_t pw = picture_width, ph = picture_height, dw = drawable_width, dh = drawable_height;
  PictureFit fit;
  // The largest size with the picture's aspect: limited by the width or by the height.
  if (dw * ph <= dh * pw) {
    fit.width = drawable_width;
    fit.height = static_cast<int>(dw * ph / pw);
  } else {
    fit.width = static_cast<int>(dh * pw / ph);
    fit.height = drawable_height;
  }
  int64_t whole = std::min(dw / pw, dh / ph);
  bool exact = whole >= 1 && fit.width == whole * pw && fit.height == whole * ph;
  if (!exact && filter == ScaleFilter::kInteger && whole >= 1) {
    fit.width = static_cast<int>(whole * pw);
    fit.height = static_cast<int>(whole * ph);
    exact = true;
  }
  fit.smooth = !exact && (filter != ScaleFilter::kNearest);
  fit.x = (drawable_width - fit.width) / 2;
  fit.y = (drawable_height - fit.height) / 2;
  return fit;
}

PointMapping MakePointMapping(int window_width, int window_height, int drawable_width, int drawable_height,
                              int picture_width, int picture_height, ScaleFilter filter) {
  PointMapping m;
  m.window_width = window_width;
  m.window_height = window_height;
  m.drawable_width = drawable_width;
  m.drawable_height = drawable_height;
  m.picture_width = picture_width;
  m.picture_height = picture_height;
  m.fit = FitPicture(picture_width, picture_height, drawable_width, drawable_height, filter);
  return m;
}

namespace {

bool Usable(const PointMapping& m) {
  return m.window_width > 0 && m.window_height > 0 && m.drawable_width > 0 && m.drawable_height > 0 &&
         m.picture_width > 0 && m.picture_height > 0 && m.fit.width > 0 && m.fit.height > 0;
}

// One axis, window point -> picture pixel: the drawable pixel under the middle of the point, then the
// picture pixel under the middle of that drawable pixel.
int64_t ToPicture(int64_t v, int64_t window, int64_t drawable, int64_t place, int64_t size, int64_t picture) {
  int64_t d = FloorDiv((2 * v + 1) * drawable, 2 * window);
  return FloorDiv((2 * (d - place) + 1) * picture, 2 * size);
}

// One axis, picture pixel -> window point: the drawable pixel in the middle of the picture pixel, then the
// window point over the middle of that drawable pixel.
int64_t ToWindow(int64_t p, int64_t window, int64_t drawable, int64_t place, int64_t size, int64_t picture) {
  int64_t d = place + FloorDiv((2 * p + 1) * size, 2 * picture);
  return FloorDiv((2 * d + 1) * window, 2 * drawable);
}

}  // namespace

void WindowToPicture(const PointMapping& m, int x, int y, int* px, int* py, bool* inside) {
  if (!Usable(m)) {
    *px = x;
    *py = y;
    if (inside) *inside = true;
    return;
  }
  int64_t rx = ToPicture(x, m.window_width, m.drawable_width, m.fit.x, m.fit.width, m.picture_width);
  int64_t ry = ToPicture(y, m.window_height, m.drawable_height, m.fit.y, m.fit.height, m.picture_height);
  *px = Clamp32(rx);
  *py = Clamp32(ry);
  if (inside) *inside = rx >= 0 && ry >= 0 && rx < m.picture_width && ry < m.picture_height;
}

void PictureToWindow(const PointMapping& m, int px, int py, int* x, int* y) {
  if (!Usable(m)) {
    *x = px;
    *y = py;
    return;
  }
  *x = Clamp32(ToWindow(px, m.window_width, m.drawable_width, m.fit.x, m.fit.width, m.picture_width));
  *y = Clamp32(ToWindow(py, m.window_height, m.drawable_height, m.fit.y, m.fit.height, m.picture_height));
}

}  // namespace platform
