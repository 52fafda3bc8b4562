// Copies and blends of a 1024x768 picture, each beside a reference doing the same work: pixman compositing
// (OVER with an a8 mask) for the blends, memcpy/memset of the same bytes for copies and fills.

#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cstring>
#include <random>

#include "graphics/cpu_features.h"
#include "graphics/pixel_format.h"
#include "graphics/surface.h"

namespace {

constexpr int kWidth = 1024, kHeight = 768;

// A source with random pixels and a random alpha plane, and an opaque destination, in one format.
struct Scene {
  explicit Scene(int format) {
    graphics::SetDisplayFormat(format);
    dst.Create(kWidth, kHeight);
    src.Create(kWidth, kHeight);
    graphics::SetDisplayFormat(graphics::kPlatformFormat);
    std::mt19937 rng(1);
    for (CDirectDrawSurface* s : {&dst, &src}) {
      for (int y = 0; y < kHeight; ++y) {
        uint8_t* row = s->PixelRow(y);
        for (int i = 0; i < kWidth * s->BytesPerPixel(); ++i) row[i] = static_cast<uint8_t>(rng());
      }
    }
    for (int i = 0; i < kWidth * kHeight; ++i) src.GetAlpha()[i] = static_cast<uint8_t>(rng());
  }
  CDirectDrawSurface dst, src;
};

// The same pictures seen by pixman.
struct PixmanScene {
  explicit PixmanScene(Scene& scene, pixman_format_code_t format) {
    src = pixman_image_create_bits(format, kWidth, kHeight, reinterpret_cast<uint32_t*>(scene.src.PixelRow(0)),
                                   scene.src.Pitch());
    dst = pixman_image_create_bits(format, kWidth, kHeight, reinterpret_cast<uint32_t*>(scene.dst.PixelRow(0)),
                                   scene.dst.Pitch());
    mask = pixman_image_create_bits(PIXMAN_a8, kWidth, kHeight, reinterpret_cast<uint32_t*>(scene.src.GetAlpha()),
                                    kWidth);
  }
  ~PixmanScene() {
    pixman_image_unref(src);
    pixman_image_unref(dst);
    pixman_image_unref(mask);
  }
  void Over() { pixman_image_composite32(PIXMAN_OP_OVER, src, mask, dst, 0, 0, 0, 0, 0, 0, kWidth, kHeight); }
  pixman_image_t* src;
  pixman_image_t* dst;
  pixman_image_t* mask;
};

void SetBytes(benchmark::State& state, const Scene& scene) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kWidth * kHeight * scene.dst.BytesPerPixel());
}

void Blend(benchmark::State& state, int format, int opacity, bool grouped) {
  Scene scene(format);
  graphics::ScopedBlendVariant variant(grouped);
  for (auto _ : state) {
    if (opacity < 0) {
      scene.dst.InnerAlphaBlt(0, 0, kWidth, kHeight, &scene.src, 0, 0);
    } else {
      scene.dst.BitBltAlpha(0, 0, kWidth, kHeight, &scene.src, 0, 0, opacity);
    }
    benchmark::ClobberMemory();
  }
  SetBytes(state, scene);
}

void PixmanOver(benchmark::State& state, int format) {
  Scene scene(format);
  PixmanScene p(scene, format == 565 ? PIXMAN_r5g6b5 : PIXMAN_x8r8g8b8);
  for (auto _ : state) {
    p.Over();
    benchmark::ClobberMemory();
  }
  SetBytes(state, scene);
}

void Copy(benchmark::State& state, int format, int mode) {
  Scene scene(format);
  for (auto _ : state) {
    scene.dst.Blt(0, 0, kWidth, kHeight, &scene.src, 0, 0, mode);
    benchmark::ClobberMemory();
  }
  SetBytes(state, scene);
}

void Memcpy(benchmark::State& state, int format) {
  Scene scene(format);
  const size_t row = static_cast<size_t>(kWidth) * scene.dst.BytesPerPixel();
  for (auto _ : state) {
    for (int y = 0; y < kHeight; ++y) std::memcpy(scene.dst.PixelRow(y), scene.src.PixelRow(y), row);
    benchmark::ClobberMemory();
  }
  SetBytes(state, scene);
}

void Fill(benchmark::State& state, int format) {
  Scene scene(format);
  for (auto _ : state) {
    scene.dst.Fill(0, 0, kWidth, kHeight, 12, 34, 56);
    benchmark::ClobberMemory();
  }
  SetBytes(state, scene);
}

void Memset(benchmark::State& state, int format) {
  Scene scene(format);
  const size_t row = static_cast<size_t>(kWidth) * scene.dst.BytesPerPixel();
  for (auto _ : state) {
    for (int y = 0; y < kHeight; ++y) std::memset(scene.dst.PixelRow(y), 0x5A, row);
    benchmark::ClobberMemory();
  }
  SetBytes(state, scene);
}

void BM_InnerAlphaBlt8888(benchmark::State& s) { Blend(s, 8888, -1, true); }
void BM_InnerAlphaBlt8888_Ref(benchmark::State& s) { PixmanOver(s, 8888); }
void BM_InnerAlphaBlt8888Tables(benchmark::State& s) { Blend(s, 8888, -1, false); }
void BM_InnerAlphaBlt8888Tables_Ref(benchmark::State& s) { PixmanOver(s, 8888); }
void BM_BitBltAlpha8888(benchmark::State& s) { Blend(s, 8888, 160, true); }
void BM_BitBltAlpha8888_Ref(benchmark::State& s) { PixmanOver(s, 8888); }
void BM_InnerAlphaBlt565(benchmark::State& s) { Blend(s, 565, -1, true); }
void BM_InnerAlphaBlt565_Ref(benchmark::State& s) { PixmanOver(s, 565); }
void BM_BitBltAlpha565(benchmark::State& s) { Blend(s, 565, 160, true); }
void BM_BitBltAlpha565_Ref(benchmark::State& s) { PixmanOver(s, 565); }
void BM_Blt0_8888(benchmark::State& s) { Copy(s, 8888, 0); }
void BM_Blt0_8888_Ref(benchmark::State& s) { Memcpy(s, 8888); }
void BM_Blt1_8888(benchmark::State& s) { Copy(s, 8888, 1); }
void BM_Blt1_8888_Ref(benchmark::State& s) { Memcpy(s, 8888); }
void BM_Blt0_565(benchmark::State& s) { Copy(s, 565, 0); }
void BM_Blt0_565_Ref(benchmark::State& s) { Memcpy(s, 565); }
void BM_Blt1_565(benchmark::State& s) { Copy(s, 565, 1); }
void BM_Blt1_565_Ref(benchmark::State& s) { Memcpy(s, 565); }
void BM_Fill8888(benchmark::State& s) { Fill(s, 8888); }
void BM_Fill8888_Ref(benchmark::State& s) { Memset(s, 8888); }
void BM_Fill565(benchmark::State& s) { Fill(s, 565); }
void BM_Fill565_Ref(benchmark::State& s) { Memset(s, 565); }

}  // namespace

BENCHMARK(BM_InnerAlphaBlt8888);
BENCHMARK(BM_InnerAlphaBlt8888_Ref);
BENCHMARK(BM_InnerAlphaBlt8888Tables);
BENCHMARK(BM_InnerAlphaBlt8888Tables_Ref);
BENCHMARK(BM_BitBltAlpha8888);
BENCHMARK(BM_BitBltAlpha8888_Ref);
BENCHMARK(BM_InnerAlphaBlt565);
BENCHMARK(BM_InnerAlphaBlt565_Ref);
BENCHMARK(BM_BitBltAlpha565);
BENCHMARK(BM_BitBltAlpha565_Ref);
BENCHMARK(BM_Blt0_8888);
BENCHMARK(BM_Blt0_8888_Ref);
BENCHMARK(BM_Blt1_8888);
BENCHMARK(BM_Blt1_8888_Ref);
BENCHMARK(BM_Blt0_565);
BENCHMARK(BM_Blt0_565_Ref);
BENCHMARK(BM_Blt1_565);
BENCHMARK(BM_Blt1_565_Ref);
BENCHMARK(BM_Fill8888);
BENCHMARK(BM_Fill8888_Ref);
BENCHMARK(BM_Fill565);
BENCHMARK(BM_Fill565_Ref);
