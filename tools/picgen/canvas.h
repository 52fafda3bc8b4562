#pragma once
// A picture being drawn: straight (not premultiplied) colour and alpha in floating point, shapes drawn with
// antialiased edges whose width ("soft") is given in pixels.

#include <cstdint>
#include <string_view>
#include <vector>

namespace picgen {

struct Colour {
  float r = 0, g = 0, b = 0, a = 1;  // 0..1
};

struct Point {
  float x, y;
};

class Canvas {
 public:
  Canvas(int width, int height);

  int Width() const { return width_; }
  int Height() const { return height_; }

  // Paints colour c over pixel (x, y) with the given coverage (0..1).
  void Paint(int x, int y, const Colour& c, float coverage);
  // Makes a rectangle fully transparent.
  void Clear(int x, int y, int w, int h);

  void Fill(const Colour& c);
  // Colour runs from c0 to c1 across the rectangle, top to bottom (vertical) or left to right.
  void Gradient(int x, int y, int w, int h, const Colour& c0, const Colour& c1, bool vertical);
  // A soft disc fading from c at the centre to nothing at radius r.
  void Glow(float cx, float cy, float r, const Colour& c);
  void Rect(int x, int y, int w, int h, const Colour& c);
  void RoundRect(float x, float y, float w, float h, float radius, const Colour& c, float soft);
  // An outline of the given thickness along a rounded rectangle.
  void Frame(float x, float y, float w, float h, float radius, float thickness, const Colour& c, float soft);
  void Ellipse(float cx, float cy, float rx, float ry, const Colour& c, float soft);
  void Polygon(const std::vector<Point>& points, const Colour& c, float soft);
  // A thick line with round ends.
  void Line(Point a, Point b, float width, const Colour& c, float soft);
  // Everything below a wavy horizon at height y (amplitude and wavelength in pixels).
  void Hills(float y, float amplitude, float wavelength, float phase, const Colour& c);
  // Blocks of buildings standing on y; lit windows in `windows` when its alpha is above 0.
  void Skyline(float y, float min_h, float max_h, float min_w, float max_w, uint32_t seed, const Colour& c,
               const Colour& windows);
  // Conifer silhouettes standing on y.
  void Trees(float y, int count, float min_h, float max_h, uint32_t seed, const Colour& c);
  // Small soft dots in the rectangle.
  void Stars(int x, int y, int w, int h, int count, uint32_t seed, const Colour& c);
  // Text in the built-in 5x7 letter set, `scale` pixels per dot, left edge x (or centred on x).
  void Text(float x, float y, float scale, const Colour& c, std::string_view text, bool centred);
  // A character's bust: hair, skin, dress and eye colours, standing on `base` with the given height.
  void Figure(float cx, float base, float height, const Colour& hair, const Colour& skin, const Colour& dress,
              const Colour& eyes, float soft);

  // The picture as 8-bit red, green, blue, alpha.
  std::vector<uint8_t> ToRgba() const;

 private:
  // Paints c over the pixels of the box where `distance` (negative inside) gives the coverage.
  template <typename Distance>
  void Shape(float x0, float y0, float x1, float y1, const Colour& c, float soft, Distance distance);

  int width_, height_;
  std::vector<Colour> pixels_;
};

// Width in pixels of text at a scale.
float TextWidth(std::string_view text, float scale);

}  // namespace picgen
