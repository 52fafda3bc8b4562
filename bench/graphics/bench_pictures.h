#pragma once
// Pictures shared by the graphics benchmarks: surfaces filled with noise, alpha planes shaped like random
// noise or like sprites (large opaque and transparent areas with soft edges), the same pixels as pixman
// images (straight or premultiplied), and sets of layers larger than the caches so that a blit reads its
// data from memory.

#include <benchmark/benchmark.h>
#include <pixman.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "graphics/pixel_format.h"
#include "graphics/surface.h"

// Registers BM_name and its reference BM_name_Ref, one after the other so that both run in the same
// conditions; ./ferro bench prints their ratio as "ratio name VALUE".
#define FERRO_PAIR(name) \
  BENCHMARK(BM_##name);  \
  BENCHMARK(BM_##name##_Ref)

namespace bench {

// A fast, fixed sequence of noise bytes.
class Noise {
 public:
  explicit Noise(uint64_t seed) : s_(seed * 0x9E3779B97F4A7C15ull + 1) {}
  uint64_t Next() {
    s_ ^= s_ << 13;
    s_ ^= s_ >> 7;
    s_ ^= s_ << 17;
    return s_;
  }
  void Fill(uint8_t* p, size_t n) {
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
      const uint64_t v = Next();
      std::memcpy(p + i, &v, 8);
    }
    for (; i < n; ++i) p[i] = static_cast<uint8_t>(Next());
  }

 private:
  uint64_t s_;
};

enum class AlphaShape { kRandom, kSprite };

// Sprite alpha: soft discs of radius 100 on a 256-pixel grid, opaque inside, transparent outside, an
// 8-pixel soft edge (about 48 % opaque, 44 % transparent, 8 % in between).
inline uint8_t SpriteAlpha(int x, int y) {
  const double cx = (x & ~255) + 128.0, cy = (y & ~255) + 128.0;
  const double r = std::hypot(x - cx, y - cy);
  return static_cast<uint8_t>(std::clamp((104.0 - r) * 32.0, 0.0, 255.0));
}

inline void FillSurface(CDirectDrawSurface* s, Noise* noise) {
  for (int y = 0; y < s->Height(); ++y)
    noise->Fill(s->PixelRow(y), static_cast<size_t>(s->Width()) * s->BytesPerPixel());
}

inline void ShapeAlpha(CDirectDrawSurface* s, AlphaShape shape, Noise* noise) {
  for (int y = 0; y < s->Height(); ++y) {
    uint8_t* a = s->AlphaRow(y);
    if (shape == AlphaShape::kRandom) {
      noise->Fill(a, static_cast<size_t>(s->Width()));
    } else {
      for (int x = 0; x < s->Width(); ++x) a[x] = SpriteAlpha(x, y);
    }
  }
}

// Where the alpha is 0 the pixel becomes the colour key (pure green), as in pictures drawn with a key.
inline void KeyTransparent(CDirectDrawSurface* s, int format) {
  const int bytes = s->BytesPerPixel();
  const uint32_t key = graphics::Is16BitFormat(format) ? graphics::ColourKey(format) : 0x00FF00u;
  for (int y = 0; y < s->Height(); ++y) {
    for (int x = 0; x < s->Width(); ++x) {
      if (s->AlphaRow(y)[x] == 0) graphics::StorePixel(s->PixelRow(y) + x * bytes, bytes, key);
    }
  }
}

inline std::unique_ptr<CDirectDrawSurface> MakeSurface(int format, int width, int height) {
  auto s = std::make_unique<CDirectDrawSurface>();
  graphics::SetDisplayFormat(format);
  s->Create(width, height);
  graphics::SetDisplayFormat(graphics::kPlatformFormat);
  return s;
}

inline pixman_format_code_t PixmanFormat(int format) {
  switch (format) {
    case graphics::kFormat565: return PIXMAN_r5g6b5;
    case graphics::kFormat888: return PIXMAN_r8g8b8;
    default: return PIXMAN_x8r8g8b8;
  }
}

// A pixman image over a surface's own pixels.
inline pixman_image_t* PixmanOver(CDirectDrawSurface* s, pixman_format_code_t format) {
  return pixman_image_create_bits(format, s->Width(), s->Height(), reinterpret_cast<uint32_t*>(s->PixelRow(0)),
                                  s->Pitch());
}

// The colour of an 8888 surface with its alpha plane, premultiplied, as pixman's a8r8g8b8 (owns its bits).
class Premultiplied {
 public:
  explicit Premultiplied(CDirectDrawSurface* s)
      : width_(s->Width()), height_(s->Height()), bits_(static_cast<size_t>(width_) * height_) {
    for (int y = 0; y < height_; ++y) {
      const uint8_t* p = s->PixelRow(y);
      const uint8_t* a = s->AlphaRow(y);
      for (int x = 0; x < width_; ++x) {
        const uint32_t al = a[x];
        auto mul = [al](uint32_t c) { return (c * al + 127) / 255; };
        bits_[static_cast<size_t>(y) * width_ + x] =
            al << 24 | mul(p[x * 4 + 2]) << 16 | mul(p[x * 4 + 1]) << 8 | mul(p[x * 4]);
      }
    }
    image_ = pixman_image_create_bits(PIXMAN_a8r8g8b8, width_, height_, bits_.data(), width_ * 4);
  }
  ~Premultiplied() { pixman_image_unref(image_); }
  Premultiplied(const Premultiplied&) = delete;
  Premultiplied& operator=(const Premultiplied&) = delete;
  pixman_image_t* Image() const { return image_; }

 private:
  int width_, height_;
  std::vector<uint32_t> bits_;
  pixman_image_t* image_;
};

// The alpha plane of a surface as pixman's a8.
inline pixman_image_t* PixmanAlpha(CDirectDrawSurface* s) {
  return pixman_image_create_bits(PIXMAN_a8, s->Width(), s->Height(), reinterpret_cast<uint32_t*>(s->GetAlpha()),
                                  s->Width());
}

// One layer drawn over one screen, both width x height, in a format.
struct Layer {
  Layer(int format, int width, int height, AlphaShape shape, uint64_t seed)
      : dst(MakeSurface(format, width, height)), src(MakeSurface(format, width, height)) {
    Noise noise(seed);
    FillSurface(dst.get(), &noise);
    FillSurface(src.get(), &noise);
    ShapeAlpha(src.get(), shape, &noise);
  }
  std::unique_ptr<CDirectDrawSurface> dst, src;
};

// Enough layers of one size that their bytes together pass `bytes` (one for pictures meant to stay in the
// caches): each iteration draws the next, so from the second round on its data comes from memory.
inline std::vector<Layer> MakeLayers(int format, int width, int height, AlphaShape shape, size_t bytes) {
  const size_t per_layer = static_cast<size_t>(width) * height * (graphics::BytesPerPixel(format) * 2 + 1);
  const size_t count = std::max<size_t>(1, (bytes + per_layer - 1) / per_layer);
  std::vector<Layer> layers;
  layers.reserve(count);
  for (size_t i = 0; i < count; ++i) layers.emplace_back(format, width, height, shape, i + 1);
  return layers;
}

// The sizes of the blit benchmarks: a 1024x768 screen whose data stays in the caches, and 1080p and 4K
// layers drawn in turn from a set of 512 MB.
struct Size {
  int width, height;
  size_t bytes;
};
inline constexpr Size kHot{1024, 768, 0};
inline constexpr Size k1080p{1920, 1080, size_t{512} << 20};
inline constexpr Size k4K{3840, 2160, size_t{512} << 20};

inline void SetPixelBytes(benchmark::State& state, int64_t pixels, int bytes_per_pixel) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * pixels * bytes_per_pixel);
}

}  // namespace bench
