/*
 * Paints shapes and small scenes onto a grid of floating-point pixels and turns the result into
 * RGBA bytes at the end. Soft-edged shapes give Shape a signed distance, negative inside; Shape
 * makes coverage of it and Paint blends that over what is already there. Rectangles, gradients,
 * glows and hills call Paint directly, and the scenes are put together from these shapes. Later
 * calls cover earlier ones, so a picture is drawn from back to front. Channels run from 0 to 1,
 * and colour is not multiplied by alpha.
 */
#include "picgen/canvas.h"

#include <algorithm>
#include <cmath>
#include <random>

#include "picgen/font5x7.h"

namespace picgen {

namespace {

constexpr float kPi = 3.14159265358979f;

float Clamp01(float v) { return std::min(1.0f, std::max(0.0f, v)); }

// Projects the point onto the line and holds t within the segment, so beyond an end the distance
// is to that end. From (13, 4) to the segment (0, 0)-(10, 0), t is 1.3, held at 1, and the result
// is 5. Equal ends give the distance to a point.
float SegmentDistance(float px, float py, Point a, Point b) {
  const float vx = b.x - a.x, vy = b.y - a.y;
  const float wx = px - a.x, wy = py - a.y;
  const float len2 = vx * vx + vy * vy;
  const float t = len2 > 0 ? Clamp01((wx * vx + wy * vy) / len2) : 0.0f;
  const float dx = wx - t * vx, dy = wy - t * vy;
  return std::sqrt(dx * dx + dy * dy);
}

// Negative inside, 0 on the edge, positive outside. The fabs folds the four corners into one, and
// r is held to half the shorter side. For a 20 x 10 box at the origin with r = 2, the centre gives
// qx = -8, qy = -3 and so -3 - 2 = -5: five pixels to the nearest edge.
float RoundRectDistance(float px, float py, float x, float y, float w, float h, float r) {
  r = std::min({r, w / 2, h / 2});
  const float qx = std::fabs(px - (x + w / 2)) - (w / 2 - r);
  const float qy = std::fabs(py - (y + h / 2)) - (h / 2 - r);
  const float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
  return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f) - r;
}

// Doesn't clamp t, and blends alpha along with the colour.
Colour Mix(const Colour& a, const Colour& b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

}  // namespace

Canvas::Canvas(int width, int height)
    : width_(width), height_(height), pixels_(static_cast<size_t>(width) * height, Colour{0, 0, 0, 0}) {}

// Drops points outside the canvas, so shapes may hang over its edges. White at half coverage over
// opaque black keeps alpha 1 and gives 0.5 grey; over an empty pixel it stays white with alpha
// 0.5.
void Canvas::Paint(int x, int y, const Colour& c, float coverage) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  const float sa = Clamp01(c.a * coverage);
  if (sa <= 0) return;
  Colour& d = pixels_[static_cast<size_t>(y) * width_ + x];
  if (sa >= 1) {
    d = {c.r, c.g, c.b, 1};
    return;
  }
  const float da = d.a * (1 - sa);
  const float oa = sa + da;
  // Dividing by the joint alpha brings the colour back to its unmultiplied form. sa is above 0
  // here, so oa can't be zero.
  d.r = (c.r * sa + d.r * da) / oa;
  d.g = (c.g * sa + d.g * da) / oa;
  d.b = (c.b * sa + d.b * da) / oa;
  d.a = oa;
}

// Writes the pixels directly, because Paint ignores a colour with alpha 0 and couldn't erase
// anything.
void Canvas::Clear(int x, int y, int w, int h) {
  for (int j = std::max(0, y); j < std::min(height_, y + h); ++j)
    for (int i = std::max(0, x); i < std::min(width_, x + w); ++i)
      pixels_[static_cast<size_t>(j) * width_ + i] = {0, 0, 0, 0};
}

// Blends like the other shapes: a translucent colour tints the canvas and doesn't replace it.
void Canvas::Fill(const Colour& c) { Rect(0, 0, width_, height_, c); }

void Canvas::Gradient(int x, int y, int w, int h, const Colour& c0, const Colour& c1, bool vertical) {
  for (int j = std::max(0, y); j < std::min(height_, y + h); ++j)
    for (int i = std::max(0, x); i < std::min(width_, x + w); ++i) {
      // Measured at the pixel centre and from the unclipped corner, so a part outside the canvas
      // doesn't shift the colours. With h = 4 the rows get 0.125, 0.375, 0.625 and 0.875.
      const float t = vertical ? (j - y + 0.5f) / h : (i - x + 0.5f) / w;
      Paint(i, j, Mix(c0, c1, t), 1);
    }
}

void Canvas::Glow(float cx, float cy, float r, const Colour& c) {
  for (int j = std::max(0, static_cast<int>(cy - r)); j < std::min(height_, static_cast<int>(cy + r) + 1); ++j)
    for (int i = std::max(0, static_cast<int>(cx - r)); i < std::min(width_, static_cast<int>(cx + r) + 1); ++i) {
      const float d = std::hypot(i + 0.5f - cx, j + 0.5f - cy) / r;
      // Squaring makes the light fall off quickly: halfway to the rim a quarter is left.
      if (d < 1) Paint(i, j, c, (1 - d) * (1 - d));
    }
}

void Canvas::Rect(int x, int y, int w, int h, const Colour& c) {
  for (int j = std::max(0, y); j < std::min(height_, y + h); ++j)
    for (int i = std::max(0, x); i < std::min(width_, x + w); ++i) Paint(i, j, c, 1);
}

// The corners must enclose the shape, as pixels beyond them, apart from a margin of soft, are not
// tested. soft is the width of the edge in pixels, at least 1.
template <typename Distance>
void Canvas::Shape(float x0, float y0, float x1, float y1, const Colour& c, float soft, Distance distance) {
  soft = std::max(soft, 1.0f);
  const int i0 = std::max(0, static_cast<int>(std::floor(x0 - soft)));
  const int j0 = std::max(0, static_cast<int>(std::floor(y0 - soft)));
  const int i1 = std::min(width_, static_cast<int>(std::ceil(x1 + soft)) + 1);
  const int j1 = std::min(height_, static_cast<int>(std::ceil(y1 + soft)) + 1);
  for (int j = j0; j < j1; ++j)
    for (int i = i0; i < i1; ++i) {
      // The edge itself gets half coverage. With soft = 2, one pixel inside gives 1 and one pixel
      // outside gives 0.
      const float cov = Clamp01(0.5f - distance(i + 0.5f, j + 0.5f) / soft);
      if (cov > 0) Paint(i, j, c, cov);
    }
}

void Canvas::RoundRect(float x, float y, float w, float h, float radius, const Colour& c, float soft) {
  Shape(x, y, x + w, y + h, c, soft, [&](float px, float py) { return RoundRectDistance(px, py, x, y, w, h, radius); });
}

// Takes the distance to an outline set in by half the thickness, so the band lies wholly inside
// the given rectangle: a thickness of 4 covers depths 0 to 4.
void Canvas::Frame(float x, float y, float w, float h, float radius, float thickness, const Colour& c, float soft) {
  Shape(x, y, x + w, y + h, c, soft, [&](float px, float py) {
    return std::fabs(
               RoundRectDistance(px, py, x + thickness / 2, y + thickness / 2, w - thickness, h - thickness, radius)) -
           thickness / 2;
  });
}

// The distance is exact for a circle and approximate otherwise, as it is scaled by the smaller
// radius. With radii 20 and 10, a point one pixel past the long end counts as 0.5 away, so the
// edge is softer there. Neither radius may be 0.
void Canvas::Ellipse(float cx, float cy, float rx, float ry, const Colour& c, float soft) {
  const float m = std::min(rx, ry);
  Shape(cx - rx, cy - ry, cx + rx, cy + ry, c, soft, [&](float px, float py) {
    const float u = (px - cx) / rx, v = (py - cy) / ry;
    return (std::sqrt(u * u + v * v) - 1) * m;
  });
}

void Canvas::Polygon(const std::vector<Point>& points, const Colour& c, float soft) {
  if (points.size() < 3) return;
  float x0 = points[0].x, x1 = x0, y0 = points[0].y, y1 = y0;
  for (const Point& p : points) {
    x0 = std::min(x0, p.x);
    x1 = std::max(x1, p.x);
    y0 = std::min(y0, p.y);
    y1 = std::max(y1, p.y);
  }
  Shape(x0, y0, x1, y1, c, soft, [&](float px, float py) {
    float d = 1e30f;
    bool inside = false;
    // l trails k and starts at the last point, which closes the outline.
    for (size_t k = 0, l = points.size() - 1; k < points.size(); l = k++) {
      const Point a = points[l], b = points[k];
      d = std::min(d, SegmentDistance(px, py, a, b));
      // Each edge crossed to the right of the point flips inside. Comparing with > on both ends
      // counts a shared corner once and skips level edges, which would divide by zero.
      if ((a.y > py) != (b.y > py) && px < (b.x - a.x) * (py - a.y) / (b.y - a.y) + a.x) inside = !inside;
    }
    return inside ? -d : d;
  });
}

// The distance to a segment gives the line round ends that reach half the width past a and b.
void Canvas::Line(Point a, Point b, float width, const Colour& c, float soft) {
  Shape(std::min(a.x, b.x) - width, std::min(a.y, b.y) - width, std::max(a.x, b.x) + width, std::max(a.y, b.y) + width,
        c, soft, [&](float px, float py) { return SegmentDistance(px, py, a, b) - width / 2; });
}

// The weights 0.6 and 0.4 sum to 1, so the crest stays within amplitude of y. The second wave has
// a different length, which hides the repetition.
void Canvas::Hills(float y, float amplitude, float wavelength, float phase, const Colour& c) {
  for (int i = 0; i < width_; ++i) {
    const float x = i + 0.5f;
    const float top = y - amplitude * (0.6f * std::sin(2 * kPi * x / wavelength + phase) +
                                       0.4f * std::sin(2 * kPi * x / (wavelength * 0.43f) + phase * 1.7f));
    // The row holding the crest is partly covered: for top = 10.3, row 10 gets 0.7 and row 11 is
    // full.
    for (int j = std::max(0, static_cast<int>(top) - 1); j < height_; ++j)
      Paint(i, j, c, Clamp01(j + 0.5f - top + 0.5f));
  }
}

void Canvas::Skyline(float y, float min_h, float max_h, float min_w, float max_w, uint32_t seed, const Colour& c,
                     const Colour& windows) {
  // A fixed seed makes the same picture again with the same standard library.
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> height(min_h, max_h), width(min_w, max_w), unit(0, 1);
  // Starts up to max_w left of the canvas, so the first building may be cut by the edge. Widths
  // must be positive for the loop to end.
  for (float x = -unit(rng) * max_w; x < width_;) {
    const float w = width(rng), h = height(rng);
    const int left = static_cast<int>(x), top = static_cast<int>(y - h);
    // Two pixels less than the step leave a gap to the next building.
    Rect(left, top, static_cast<int>(w) - 2, height_ - top, c);
    // Windows draw from the same random series as the buildings, so switching them off also
    // changes the sizes of the buildings that follow.
    if (windows.a > 0) {
      for (int wy = top + 8; wy + 6 < static_cast<int>(y); wy += 14)
        for (int wx = left + 6; wx + 5 < left + static_cast<int>(w) - 6; wx += 11)
          if (unit(rng) < 0.35f) Rect(wx, wy, 5, 6, windows);
    }
    x += w;
  }
}

void Canvas::Trees(float y, int count, float min_h, float max_h, uint32_t seed, const Colour& c) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> height(min_h, max_h), unit(0, 1);
  for (int k = 0; k < count; ++k) {
    // Each tree stays in the middle of its own slot: with 10 trees on 640 pixels, the first stands
    // between 12.8 and 51.2.
    const float cx = (k + 0.2f + 0.6f * unit(rng)) * width_ / count;
    const float h = height(rng);
    const float w = h * 0.42f;
    for (int tier = 0; tier < 3; ++tier) {
      // Tiers start 0.22 h apart but are 0.45 h tall, so they overlap. The lowest ends at 0.89 h,
      // just below the top of the trunk at 0.88 h.
      const float top = y - h + tier * h * 0.22f;
      const float bottom = top + h * 0.45f;
      const float half = w * (0.55f + tier * 0.22f) / 2;
      Polygon({{cx, top}, {cx + half, bottom}, {cx - half, bottom}}, c, 1.5f);
    }
    RoundRect(cx - w * 0.06f, y - h * 0.12f, w * 0.12f, h * 0.12f + 2, 1, c, 1);
  }
}

void Canvas::Stars(int x, int y, int w, int h, int count, uint32_t seed, const Colour& c) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> unit(0, 1);
  for (int k = 0; k < count; ++k) {
    Colour star = c;
    star.a *= 0.35f + 0.65f * unit(rng);
    // The product of two random numbers favours small stars; radii run from 0.7 to 1.8.
    const float r = 0.7f + 1.1f * unit(rng) * unit(rng);
    Ellipse(x + unit(rng) * w, y + unit(rng) * h, r, r, star, 1);
  }
}

void Canvas::Text(float x, float y, float scale, const Colour& c, std::string_view text, bool centred) {
  if (centred) x -= TextWidth(text, scale) / 2;
  for (char ch : text) {
    const uint8_t* glyph = Glyph5x7(ch);
    for (int row = 0; row < 7; ++row)
      for (int col = 0; col < 5; ++col) {
        // Bit 4 of a row is its leftmost dot.
        if ((glyph[row] >> (4 - col) & 1) == 0) continue;
        const float px = x + col * scale, py = y + row * scale;
        RoundRect(px, py, scale, scale, scale * 0.3f, c, 1);
      }
    // Five dots and one of space.
    x += 6 * scale;
  }
}

// Leaves out the space after the last character, so centring is exact: 3 characters at scale 1 are
// 17 wide.
float TextWidth(std::string_view text, float scale) {
  return text.empty() ? 0 : (static_cast<float>(text.size()) * 6 - 1) * scale;
}

void Canvas::Figure(float cx, float base, float h, const Colour& hair, const Colour& skin, const Colour& dress,
                    const Colour& eyes, float soft) {
  // Every measure is a share of h, counted up from base: with h = 100 and base = 300 the head is
  // centred at 234. The parts below are painted back to front, so their order must be kept.
  const float head_y = base - h * 0.66f, head_rx = h * 0.145f, head_ry = h * 0.17f;
  // Hair behind the head, falling to the shoulders.
  Ellipse(cx, head_y - h * 0.01f, head_rx * 1.22f, head_ry * 1.15f, hair, soft);
  RoundRect(cx - head_rx * 1.2f, head_y, head_rx * 2.4f, h * 0.26f, head_rx * 0.6f, hair, soft);
  // Dress: shoulders to the bottom edge, with a collar.
  const float shoulder_y = base - h * 0.42f;
  // The hem goes below base by twice the softness, so its faded edge falls under the base line.
  Polygon({{cx - h * 0.15f, shoulder_y},
           {cx + h * 0.15f, shoulder_y},
           {cx + h * 0.27f, base + soft * 2},
           {cx - h * 0.27f, base + soft * 2}},
          dress, soft);
  RoundRect(cx - h * 0.21f, shoulder_y, h * 0.42f, h * 0.16f, h * 0.08f, dress, soft);
  // Neck and head.
  RoundRect(cx - h * 0.035f, head_y + head_ry * 0.7f, h * 0.07f, h * 0.1f, h * 0.03f, skin, soft);
  // Painted over the dress, this triangle pointing down opens the neckline.
  Polygon({{cx - h * 0.07f, shoulder_y - 1}, {cx + h * 0.07f, shoulder_y - 1}, {cx, shoulder_y + h * 0.07f}}, skin,
          soft);
  Ellipse(cx, head_y, head_rx, head_ry, skin, soft);
  // Side locks along the cheeks, the fringe over the forehead with a scalloped edge.
  for (float side : {-1.0f, 1.0f}) {
    Ellipse(cx + side * head_rx * 0.92f, head_y + head_ry * 0.25f, head_rx * 0.26f, head_ry * 0.78f, hair, soft);
  }
  Ellipse(cx, head_y - head_ry * 0.62f, head_rx * 1.08f, head_ry * 0.5f, hair, soft);
  for (int k = 0; k < 4; ++k) {
    // Places the four locks evenly about the middle: -0.72, -0.24, 0.24 and 0.72 of the head's
    // half width.
    const float x = cx + head_rx * (-0.72f + 0.48f * k);
    Ellipse(x, head_y - head_ry * 0.3f, head_rx * 0.27f, head_ry * 0.26f, hair, soft);
  }
  // Eyes with a highlight, cheeks, mouth.
  const Colour white{1, 1, 1, 0.95f};
  const Colour blush{0.95f, 0.55f, 0.55f, 0.35f};
  for (float side : {-1.0f, 1.0f}) {
    const float ex = cx + side * head_rx * 0.42f, ey = head_y + head_ry * 0.12f;
    // Uses a fixed softness, so the eyes stay clear when the figure is drawn blurred.
    Ellipse(ex, ey, head_rx * 0.16f, head_ry * 0.2f, eyes, 1.2f);
    // The shift doesn't depend on side, so both highlights sit to the left as if from one light.
    Ellipse(ex - head_rx * 0.05f, ey - head_ry * 0.08f, head_rx * 0.055f, head_rx * 0.055f, white, 1);
    Ellipse(cx + side * head_rx * 0.55f, head_y + head_ry * 0.45f, head_rx * 0.18f, head_ry * 0.09f, blush, 3);
  }
  Line({cx - head_rx * 0.12f, head_y + head_ry * 0.58f}, {cx + head_rx * 0.12f, head_y + head_ry * 0.58f},
       std::max(1.5f, h * 0.006f), Colour{0.55f, 0.28f, 0.3f, 0.9f}, 1);
}

std::vector<uint8_t> Canvas::ToRgba() const {
  std::vector<uint8_t> out(pixels_.size() * 4);
  // Adding 0.5 rounds to the nearest step: 0.5 becomes 128.
  auto byte = [](float v) { return static_cast<uint8_t>(Clamp01(v) * 255 + 0.5f); };
  for (size_t k = 0; k < pixels_.size(); ++k) {
    const Colour& p = pixels_[k];
    out[k * 4 + 0] = byte(p.r);
    out[k * 4 + 1] = byte(p.g);
    out[k * 4 + 2] = byte(p.b);
    out[k * 4 + 3] = byte(p.a);
  }
  return out;
}

}  // namespace picgen
