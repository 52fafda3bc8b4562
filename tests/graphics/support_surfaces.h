#pragma once
// Helpers shared by the graphics tests.

#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#include "graphics/pixel_format.h"

namespace testsupport {

// Sets the display's format code for the life of the object (surfaces created meanwhile take it).
class ScopedDisplayFormat {
 public:
  explicit ScopedDisplayFormat(int format) : previous_(graphics::DisplayFormat()) {
    graphics::SetDisplayFormat(format);
  }
  ~ScopedDisplayFormat() { graphics::SetDisplayFormat(previous_); }
  ScopedDisplayFormat(const ScopedDisplayFormat&) = delete;
  ScopedDisplayFormat& operator=(const ScopedDisplayFormat&) = delete;

 private:
  int previous_;
};

struct TestRgb {
  uint8_t r, g, b;
};

// A bottom-up 24-bit BMP whose pixel (x, y) (y from the top) is colour(x, y); with `alpha`, the first
// reserved word is 1 and the alpha trailer holds alpha(x, y).
inline std::vector<uint8_t> Bmp24(int w, int h, const std::function<TestRgb(int, int)>& colour,
                                  const std::function<uint8_t(int, int)>& alpha = {}) {
  const int stride = (w * 3 + 3) & ~3;
  std::vector<uint8_t> b(54 + static_cast<size_t>(stride) * h, 0);
  auto put32 = [&](size_t at, uint32_t v) { std::memcpy(b.data() + at, &v, 4); };
  b[0] = 'B';
  b[1] = 'M';
  put32(2, static_cast<uint32_t>(b.size()));
  if (alpha) b[6] = 1;
  put32(10, 54);
  put32(14, 40);
  put32(18, static_cast<uint32_t>(w));
  put32(22, static_cast<uint32_t>(h));
  b[26] = 1;
  b[28] = 24;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = b.data() + 54 + static_cast<size_t>(stride) * (h - 1 - y) + x * 3;
      const TestRgb c = colour(x, y);
      p[0] = c.b;
      p[1] = c.g;
      p[2] = c.r;
    }
  if (alpha) {
    for (int y = h - 1; y >= 0; --y)
      for (int x = 0; x < w; ++x) b.push_back(alpha(x, y));
  }
  return b;
}

}  // namespace testsupport
