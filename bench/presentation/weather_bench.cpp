// One frame of each weather effect with 1999 particles flying (started "Now") on the 1024x768 8888 screen,
// each beside pixman compositing 1999 small sprites (16x16, premultiplied, OVER) at scattered places.

#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cmath>
#include <random>
#include <vector>

#include "graphics/effect_tables.h"
#include "graphics/pixel_format.h"
#include "presentation/weather.h"

namespace {

constexpr int kWidth = 1024, kHeight = 768, kParticles = 1999;

// Each benchmark builds its own, so no drawing carries over from one effect to the next. It must
// be constructed before any sprite is painted, as it sets the 8888 format that the four-byte pixel
// steps below rely on.
struct Screen {
  Screen() {
    graphics::SetDisplayFormat(graphics::kFormat8888);
    EffectTables().Build(kWidth, kHeight);
    target.Create(kWidth, kHeight);
    target.Clear(30, 40, 80);
  }
  CDirectDrawSurface target;
};

// A white disc fading out on black, as the flakes are drawn.
void Flake(CDirectDrawSurface* s, int size) {
  s->Create(size, size);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      // For size 16 the centre falls on pixel (8, 8), which gets 255. Row 0 and column 0 lie at
      // least a full radius away and clamp to black.
      const double r = std::hypot(x - size / 2.0, y - size / 2.0) / (size / 2.0);
      const uint8_t v = static_cast<uint8_t>(std::max(0.0, 1.0 - r) * 255);
      uint8_t* p = s->PixelRow(y) + x * 4;
      p[0] = p[1] = p[2] = v;
    }
}

// A leaf ellipse on pure green.
void LeafSheet(CDirectDrawSurface* s, int w, int h, int frames) {
  s->Create(w * frames, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w * frames; ++x) {
      // The modulo restarts the ellipse in each cell, so all frames are alike. The leaf spans the
      // cell's width but only half its height, because the vertical semi-axis is h / 4.
      const double dx = (x % w - w / 2.0) / (w / 2.0), dy = (y - h / 2.0) / (h / 4.0);
      uint8_t* p = s->PixelRow(y) + x * 4;
      const bool leaf = dx * dx + dy * dy < 1;
      p[0] = leaf ? 40 : 0;
      p[1] = leaf ? 150 : 255;
      p[2] = leaf ? 230 : 0;
    }
}

// Sprites or sheets must be painted before this call. Each timed frame continues from the previous
// one, so the particles keep moving during the measurement.
void Run(benchmark::State& state, presentation::CEasyWeather* weather, Screen* screen,
         const presentation::WeatherSetting& setting) {
  weather->Begin(setting, true, &screen->target);
  for (int i = 0; i < 30; ++i) weather->Frame();  // into the steady state
  for (auto _ : state) {
    weather->Frame();
    benchmark::ClobberMemory();
  }
  // Read once after the loop: the count left by the last frame, which shows the load really drawn.
  state.counters["flying"] = weather->Flying();
}

void BM_WeatherRain(benchmark::State& state) {
  Screen screen;
  presentation::CEasyRain rain;
  Run(state, &rain, &screen, {1, kParticles, 0, 0, 5});
}

void BM_WeatherSnow(benchmark::State& state) {
  Screen screen;
  presentation::CEasySnow snow;
  Flake(&snow.Sprite(0), 16);
  Flake(&snow.Sprite(1), 24);
  Flake(&snow.Sprite(2), 32);
  Run(state, &snow, &screen, {1, kParticles, 0, 0, 5});
}

void BM_WeatherLeaf(benchmark::State& state) {
  Screen screen;
  presentation::CEasyLeaf leaves;
  for (int i = 0; i < 3; ++i) {
    // Cell size and frame count come from the class's own table, so the painted sheets follow it
    // if it changes.
    const auto& sheet = presentation::CEasyLeaf::kSheets[i];
    LeafSheet(&leaves.SheetSurface(i), sheet.cell_width, sheet.cell_height, sheet.frames);
  }
  Run(state, &leaves, &screen, {1, kParticles, 5, 10, 10});
}

void Sprites(benchmark::State& state) {
  Screen screen;
  std::vector<uint32_t> sprite(16 * 16);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      const double r = std::hypot(x - 8.0, y - 8.0) / 8.0;
      const uint32_t a = static_cast<uint32_t>(std::max(0.0, 1.0 - r) * 255);
      // Premultiplied white: each colour channel equals alpha. Pixel (12, 8) has r = 0.5, so a =
      // 127 and the word is 0x7F7F7F7F.
      sprite[y * 16 + x] = a << 24 | a << 16 | a << 8 | a;
    }
  pixman_image_t* dst = pixman_image_create_bits(
      PIXMAN_x8r8g8b8, kWidth, kHeight, reinterpret_cast<uint32_t*>(screen.target.PixelRow(0)), screen.target.Pitch());
  // The stride is in bytes, 16 pixels of 4. Pixman uses the vector's memory in place, so it must
  // outlive the image.
  pixman_image_t* src = pixman_image_create_bits(PIXMAN_a8r8g8b8, 16, 16, sprite.data(), 64);
  std::mt19937 rng(3);
  std::vector<std::pair<int, int>> places(kParticles);
  // These are top-left corners, so a sprite placed beyond x = 1008 or y = 752 is partly clipped.
  // The fixed seed repeats the same places on each run.
  for (auto& p : places) p = {static_cast<int>(rng() % kWidth), static_cast<int>(rng() % kHeight)};
  for (auto _ : state) {
    for (const auto& p : places)
      pixman_image_composite32(PIXMAN_OP_OVER, src, nullptr, dst, 0, 0, 0, 0, p.first, p.second, 16, 16);
    benchmark::ClobberMemory();
  }
  pixman_image_unref(src);
  pixman_image_unref(dst);
}

// All three references run the same workload, so their times can be compared across the effects.
void BM_WeatherRain_Ref(benchmark::State& state) { Sprites(state); }
void BM_WeatherSnow_Ref(benchmark::State& state) { Sprites(state); }
void BM_WeatherLeaf_Ref(benchmark::State& state) { Sprites(state); }

BENCHMARK(BM_WeatherRain)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WeatherRain_Ref)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WeatherSnow)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WeatherSnow_Ref)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WeatherLeaf)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WeatherLeaf_Ref)->Unit(benchmark::kMicrosecond);

}  // namespace
