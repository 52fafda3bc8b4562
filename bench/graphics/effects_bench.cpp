// The effect operations on full 1024x768 pictures (cross-fade and mask transition frames, tint) and on a
// 512x512 sprite (zoom at 1.5x, rotation), each beside a reference doing comparable work: the engine's own
// InnerAlphaBlt of the same size for the transitions, pixman for tint, scaling and rotation.

#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cmath>
#include <random>
#include <vector>

#include "graphics/effects.h"
#include "graphics/pixel_format.h"
#include "graphics/surface.h"

namespace {

namespace fx = graphics::effects;

constexpr int kWidth = 1024, kHeight = 768, kSprite = 512;

void Randomise(CDirectDrawSurface* s, std::mt19937* rng) {
  for (int y = 0; y < s->Height(); ++y) {
    uint8_t* row = s->PixelRow(y);
    for (int i = 0; i < s->Width() * s->BytesPerPixel(); ++i) row[i] = static_cast<uint8_t>((*rng)());
  }
  for (int i = 0; i < s->Width() * s->Height(); ++i) s->GetAlpha()[i] = static_cast<uint8_t>((*rng)());
}

// A screen, two scene pictures, a transition weight map in the middle of a wipe (0 and 255 areas with a
// soft band between), and a sprite with a round alpha shape.
struct Scene {
  explicit Scene(int format) : mask(static_cast<size_t>(kWidth) * kHeight) {
    graphics::SetDisplayFormat(format);
    for (CDirectDrawSurface* s : {&dst, &p, &q}) s->Create(kWidth, kHeight);
    sprite.Create(kSprite, kSprite);
    graphics::SetDisplayFormat(graphics::kPlatformFormat);
    std::mt19937 rng(1);
    for (CDirectDrawSurface* s : {&dst, &p, &q, &sprite}) Randomise(s, &rng);
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x)
        mask[static_cast<size_t>(y) * kWidth + x] = static_cast<uint8_t>(std::clamp(x - 384, 0, 255));
    }
    for (int y = 0; y < kSprite; ++y) {
      for (int x = 0; x < kSprite; ++x) {
        const double r = std::hypot(x - kSprite / 2.0, y - kSprite / 2.0);
        sprite.AlphaRow(y)[x] = static_cast<uint8_t>(std::clamp(255.0 - (r - 200.0) * 4.0, 0.0, 255.0));
      }
    }
  }
  CDirectDrawSurface dst, p, q, sprite;
  std::vector<uint8_t> mask;
};

void SetScreenBytes(benchmark::State& state, const Scene& scene) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kWidth * kHeight * scene.dst.BytesPerPixel());
}

void CrossBlend(benchmark::State& state, int format) {
  Scene scene(format);
  int weight = 1;
  for (auto _ : state) {
    fx::CrossBlend(&scene.dst, &scene.p, 0, 0, kWidth, kHeight, &scene.q, 0, 0, weight);
    weight = weight % 254 + 1;
    benchmark::ClobberMemory();
  }
  SetScreenBytes(state, scene);
}

void MaskBlend(benchmark::State& state, int format) {
  Scene scene(format);
  const fx::ByteImage mask = fx::MakeByteImage(scene.mask.data(), kWidth, kHeight);
  for (auto _ : state) {
    fx::MaskBlend(&scene.dst, &scene.p, &scene.q, mask);
    benchmark::ClobberMemory();
  }
  SetScreenBytes(state, scene);
}

void InnerAlphaBlt(benchmark::State& state, int format) {
  Scene scene(format);
  for (auto _ : state) {
    scene.dst.InnerAlphaBlt(0, 0, kWidth, kHeight, &scene.q, 0, 0);
    benchmark::ClobberMemory();
  }
  SetScreenBytes(state, scene);
}

void Tint(benchmark::State& state, int format) {
  Scene scene(format);
  for (auto _ : state) {
    fx::Tint(&scene.dst, 96, 255, 200, 180);
    benchmark::ClobberMemory();
  }
  SetScreenBytes(state, scene);
}

pixman_image_t* Pixman(CDirectDrawSurface* s, pixman_format_code_t format) {
  return pixman_image_create_bits(format, s->Width(), s->Height(), reinterpret_cast<uint32_t*>(s->PixelRow(0)),
                                  s->Pitch());
}

// A solid colour at opacity 96/255 over the screen.
void PixmanTint(benchmark::State& state) {
  Scene scene(8888);
  pixman_image_t* dst = Pixman(&scene.dst, PIXMAN_x8r8g8b8);
  const pixman_color_t colour{0xFFFF, 0xC8C8, 0xB4B4, 0xFFFF};
  const pixman_color_t opacity{0, 0, 0, 96 * 257};
  pixman_image_t* src = pixman_image_create_solid_fill(&colour);
  pixman_image_t* mask = pixman_image_create_solid_fill(&opacity);
  for (auto _ : state) {
    pixman_image_composite32(PIXMAN_OP_OVER, src, mask, dst, 0, 0, 0, 0, 0, 0, kWidth, kHeight);
    benchmark::ClobberMemory();
  }
  pixman_image_unref(src);
  pixman_image_unref(mask);
  pixman_image_unref(dst);
  SetScreenBytes(state, scene);
}

// The sprite scaled by 1.5 (768x768 drawn) with bilinear filtering, or rotated by 100/1024 of a turn.
void ZoomAlphaBlt(benchmark::State& state) {
  Scene scene(8888);
  for (auto _ : state) {
    fx::ZoomAlphaBlt(&scene.dst, 128, 0, &scene.sprite, 0, 0, kSprite, kSprite, 1536, 200);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 768 * 768);
}

void RotateAlphaBlt(benchmark::State& state) {
  Scene scene(8888);
  for (auto _ : state) {
    fx::RotateAlphaBlt(&scene.dst, 256, 128, &scene.sprite, 0, 0, kSprite, kSprite, 100, 1024.0, -1024, -1024);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kSprite * kSprite);
}

// pixman composites the sprite (as premultiplied ARGB) OVER the screen through a transform.
void PixmanTransformed(benchmark::State& state, const pixman_transform_t& transform, pixman_filter_t filter, int x,
                       int y, int w, int h, int64_t items) {
  Scene scene(8888);
  pixman_image_t* dst = Pixman(&scene.dst, PIXMAN_x8r8g8b8);
  pixman_image_t* src = Pixman(&scene.sprite, PIXMAN_a8r8g8b8);
  pixman_image_set_transform(src, &transform);
  pixman_image_set_filter(src, filter, nullptr, 0);
  for (auto _ : state) {
    pixman_image_composite32(PIXMAN_OP_OVER, src, nullptr, dst, 0, 0, 0, 0, x, y, w, h);
    benchmark::ClobberMemory();
  }
  pixman_image_unref(src);
  pixman_image_unref(dst);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * items);
}

void PixmanZoom(benchmark::State& state) {
  pixman_transform_t t;
  pixman_transform_init_scale(&t, pixman_double_to_fixed(1 / 1.5), pixman_double_to_fixed(1 / 1.5));
  PixmanTransformed(state, t, PIXMAN_FILTER_BILINEAR, 128, 0, 768, 768, 768 * 768);
}

void PixmanRotate(benchmark::State& state) {
  // Rotation about the sprite's centre, drawn over the rotated box (724 x 724) with the nearest pixel.
  const double angle = 2 * M_PI * 100 / 1024, half = kSprite / 2.0, box = 362;
  pixman_f_transform_t f;
  pixman_f_transform_init_translate(&f, -box, -box);
  pixman_f_transform_rotate(&f, nullptr, std::cos(angle), -std::sin(angle));
  pixman_f_transform_translate(&f, nullptr, half, half);
  pixman_transform_t t;
  pixman_transform_from_pixman_f_transform(&t, &f);
  PixmanTransformed(state, t, PIXMAN_FILTER_NEAREST, 256 + 256 - 362, 128 + 256 - 362, 724, 724,
                    static_cast<int64_t>(kSprite) * kSprite);
}

void BM_CrossBlend8888(benchmark::State& s) { CrossBlend(s, 8888); }
void BM_CrossBlend8888_Ref(benchmark::State& s) { InnerAlphaBlt(s, 8888); }
void BM_MaskBlend8888(benchmark::State& s) { MaskBlend(s, 8888); }
void BM_MaskBlend8888_Ref(benchmark::State& s) { InnerAlphaBlt(s, 8888); }
void BM_CrossBlend565(benchmark::State& s) { CrossBlend(s, 565); }
void BM_CrossBlend565_Ref(benchmark::State& s) { InnerAlphaBlt(s, 565); }
void BM_MaskBlend565(benchmark::State& s) { MaskBlend(s, 565); }
void BM_MaskBlend565_Ref(benchmark::State& s) { InnerAlphaBlt(s, 565); }
void BM_CrossBlend888(benchmark::State& s) { CrossBlend(s, 888); }
void BM_CrossBlend888_Ref(benchmark::State& s) { InnerAlphaBlt(s, 888); }
void BM_MaskBlend888(benchmark::State& s) { MaskBlend(s, 888); }
void BM_MaskBlend888_Ref(benchmark::State& s) { InnerAlphaBlt(s, 888); }
void BM_Tint8888(benchmark::State& s) { Tint(s, 8888); }
void BM_Tint8888_Ref(benchmark::State& s) { PixmanTint(s); }
void BM_ZoomAlphaBlt8888(benchmark::State& s) { ZoomAlphaBlt(s); }
void BM_ZoomAlphaBlt8888_Ref(benchmark::State& s) { PixmanZoom(s); }
void BM_RotateAlphaBlt8888(benchmark::State& s) { RotateAlphaBlt(s); }
void BM_RotateAlphaBlt8888_Ref(benchmark::State& s) { PixmanRotate(s); }

}  // namespace

BENCHMARK(BM_CrossBlend8888);
BENCHMARK(BM_CrossBlend8888_Ref);
BENCHMARK(BM_MaskBlend8888);
BENCHMARK(BM_MaskBlend8888_Ref);
BENCHMARK(BM_CrossBlend565);
BENCHMARK(BM_CrossBlend565_Ref);
BENCHMARK(BM_MaskBlend565);
BENCHMARK(BM_MaskBlend565_Ref);
BENCHMARK(BM_CrossBlend888);
BENCHMARK(BM_CrossBlend888_Ref);
BENCHMARK(BM_MaskBlend888);
BENCHMARK(BM_MaskBlend888_Ref);
BENCHMARK(BM_Tint8888);
BENCHMARK(BM_Tint8888_Ref);
BENCHMARK(BM_ZoomAlphaBlt8888);
BENCHMARK(BM_ZoomAlphaBlt8888_Ref);
BENCHMARK(BM_RotateAlphaBlt8888);
BENCHMARK(BM_RotateAlphaBlt8888_Ref);
