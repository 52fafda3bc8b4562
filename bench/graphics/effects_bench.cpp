// The effect operations, each beside pixman doing the same blend on the same pixels (bench/README.md says why
// each pair is fair): cross-fades and mask transitions of a 1024x768 screen (OVER of an opaque picture
// through a constant or an a8 mask), tint (a premultiplied solid colour OVER the screen), zoom by 1.5 of a
// 512x512 sprite (bilinear) and its rotation (nearest pixel).

#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cmath>
#include <vector>

#include "bench_pictures.h"
#include "graphics/effect_tables.h"
#include "graphics/effects.h"
#include "graphics/pixel_format.h"
#include "graphics/surface.h"

namespace {

namespace fx = graphics::effects;
using graphics::kFormat565;
using graphics::kFormat888;
using graphics::kFormat8888;

constexpr int kWidth = 1024, kHeight = 768, kSprite = 512;

// Two scene pictures p and q, a transition weight map in the middle of a wipe (0 and 255 areas with a soft
// band between), and a sprite with a round alpha shape. The cross-fade draws onto p, as a transition does
// frame after frame.
struct Scene {
  explicit Scene(int format)
      : p(bench::MakeSurface(format, kWidth, kHeight)),
        q(bench::MakeSurface(format, kWidth, kHeight)),
        sprite(bench::MakeSurface(format, kSprite, kSprite)),
        mask(static_cast<size_t>(kWidth) * kHeight) {
    bench::Noise noise(1);
    for (CDirectDrawSurface* s : {p.get(), q.get(), sprite.get()}) bench::FillSurface(s, &noise);
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x)
        mask[static_cast<size_t>(y) * kWidth + x] = static_cast<uint8_t>(std::clamp(x - 384, 0, 255));
    }
    for (int y = 0; y < kSprite; ++y) {
      for (int x = 0; x < kSprite; ++x) {
        const double r = std::hypot(x - kSprite / 2.0, y - kSprite / 2.0);
        sprite->AlphaRow(y)[x] = static_cast<uint8_t>(std::clamp(255.0 - (r - 200.0) * 4.0, 0.0, 255.0));
      }
    }
  }
  std::unique_ptr<CDirectDrawSurface> p, q, sprite;
  std::vector<uint8_t> mask;
};

void SetScreenBytes(benchmark::State& state, int format) {
  bench::SetPixelBytes(state, int64_t{kWidth} * kHeight, graphics::BytesPerPixel(format));
}

void CrossBlend(benchmark::State& state, int format) {
  Scene scene(format);
  int weight = 1;
  for (auto _ : state) {
    fx::CrossBlend(scene.p.get(), scene.p.get(), 0, 0, kWidth, kHeight, scene.q.get(), 0, 0, weight);
    weight = weight % 254 + 1;
    benchmark::ClobberMemory();
  }
  SetScreenBytes(state, format);
}

void MaskBlend(benchmark::State& state, int format) {
  Scene scene(format);
  const fx::ByteImage mask = fx::MakeByteImage(scene.mask.data(), kWidth, kHeight);
  for (auto _ : state) {
    fx::MaskBlend(scene.p.get(), scene.p.get(), scene.q.get(), mask);
    benchmark::ClobberMemory();
  }
  SetScreenBytes(state, format);
}

// pixman: q OVER p through a solid mask of the weight (cross-fade) or through the a8 weight map (mask
// transition); q is opaque, so OVER is exactly p * (1 - m) + q * m.
void PixmanFade(benchmark::State& state, int format, bool use_map) {
  Scene scene(format);
  pixman_image_t* dst = bench::PixmanOver(scene.p.get(), bench::PixmanFormat(format));
  pixman_image_t* src = bench::PixmanOver(scene.q.get(), bench::PixmanFormat(format));
  pixman_image_t* map =
      pixman_image_create_bits(PIXMAN_a8, kWidth, kHeight, reinterpret_cast<uint32_t*>(scene.mask.data()), kWidth);
  int weight = 1;
  for (auto _ : state) {
    pixman_image_t* mask = map;
    if (!use_map) {
      const pixman_color_t c{0, 0, 0, static_cast<uint16_t>(weight * 257)};
      mask = pixman_image_create_solid_fill(&c);
    }
    pixman_image_composite32(PIXMAN_OP_OVER, src, mask, dst, 0, 0, 0, 0, 0, 0, kWidth, kHeight);
    if (!use_map) pixman_image_unref(mask);
    weight = weight % 254 + 1;
    benchmark::ClobberMemory();
  }
  pixman_image_unref(map);
  pixman_image_unref(src);
  pixman_image_unref(dst);
  SetScreenBytes(state, format);
}

void Tint(benchmark::State& state, int format) {
  Scene scene(format);
  for (auto _ : state) {
    fx::Tint(scene.p.get(), 96, 255, 200, 180);
    benchmark::ClobberMemory();
  }
  SetScreenBytes(state, format);
}

// The tint colour at 96/255 premultiplied, OVER the screen without mask (the same per-byte arithmetic:
// d * (1 - f) + c * f).
void PixmanTint(benchmark::State& state) {
  Scene scene(kFormat8888);
  pixman_image_t* dst = bench::PixmanOver(scene.p.get(), PIXMAN_x8r8g8b8);
  auto premultiply = [](int c) { return static_cast<uint16_t>(c * 96 / 255 * 257); };
  const pixman_color_t colour{premultiply(255), premultiply(200), premultiply(180), 96 * 257};
  pixman_image_t* src = pixman_image_create_solid_fill(&colour);
  for (auto _ : state) {
    pixman_image_composite32(PIXMAN_OP_OVER, src, nullptr, dst, 0, 0, 0, 0, 0, 0, kWidth, kHeight);
    benchmark::ClobberMemory();
  }
  pixman_image_unref(src);
  pixman_image_unref(dst);
  SetScreenBytes(state, kFormat8888);
}

// The sprite scaled by 1.5 (768x768 drawn) with bilinear filtering, or rotated by 100/1024 of a turn.
void ZoomAlphaBlt(benchmark::State& state) {
  Scene scene(kFormat8888);
  for (auto _ : state) {
    fx::ZoomAlphaBlt(scene.p.get(), 128, 0, scene.sprite.get(), 0, 0, kSprite, kSprite, 1536, 200);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 768 * 768);
}

void RotateAlphaBlt(benchmark::State& state) {
  Scene scene(kFormat8888);
  EffectTables();
  for (auto _ : state) {
    fx::RotateAlphaBlt(scene.p.get(), 256, 128, scene.sprite.get(), 0, 0, kSprite, kSprite, 100, 1024.0, -1024, -1024);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kSprite * kSprite);
}

// pixman composites the sprite (premultiplied a8r8g8b8) OVER the screen through a transform.
void PixmanTransformed(benchmark::State& state, const pixman_transform_t& transform, pixman_filter_t filter, int x,
                       int y, int w, int h, int64_t items) {
  Scene scene(kFormat8888);
  pixman_image_t* dst = bench::PixmanOver(scene.p.get(), PIXMAN_x8r8g8b8);
  bench::Premultiplied sprite(scene.sprite.get());
  pixman_image_t* src = sprite.Image();
  pixman_image_set_transform(src, &transform);
  pixman_image_set_filter(src, filter, nullptr, 0);
  for (auto _ : state) {
    pixman_image_composite32(PIXMAN_OP_OVER, src, nullptr, dst, 0, 0, 0, 0, x, y, w, h);
    benchmark::ClobberMemory();
  }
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

void BM_CrossBlend8888_vs_pixman_over_solidmask(benchmark::State& s) { CrossBlend(s, kFormat8888); }
void BM_CrossBlend8888_vs_pixman_over_solidmask_Ref(benchmark::State& s) { PixmanFade(s, kFormat8888, false); }
void BM_CrossBlend888_vs_pixman_over_solidmask(benchmark::State& s) { CrossBlend(s, kFormat888); }
void BM_CrossBlend888_vs_pixman_over_solidmask_Ref(benchmark::State& s) { PixmanFade(s, kFormat888, false); }
void BM_CrossBlend565_vs_pixman_over_solidmask(benchmark::State& s) { CrossBlend(s, kFormat565); }
void BM_CrossBlend565_vs_pixman_over_solidmask_Ref(benchmark::State& s) { PixmanFade(s, kFormat565, false); }
void BM_MaskBlend8888_vs_pixman_over_a8mask(benchmark::State& s) { MaskBlend(s, kFormat8888); }
void BM_MaskBlend8888_vs_pixman_over_a8mask_Ref(benchmark::State& s) { PixmanFade(s, kFormat8888, true); }
void BM_MaskBlend888_vs_pixman_over_a8mask(benchmark::State& s) { MaskBlend(s, kFormat888); }
void BM_MaskBlend888_vs_pixman_over_a8mask_Ref(benchmark::State& s) { PixmanFade(s, kFormat888, true); }
void BM_MaskBlend565_vs_pixman_over_a8mask(benchmark::State& s) { MaskBlend(s, kFormat565); }
void BM_MaskBlend565_vs_pixman_over_a8mask_Ref(benchmark::State& s) { PixmanFade(s, kFormat565, true); }
void BM_Tint8888_vs_pixman_solid_over(benchmark::State& s) { Tint(s, kFormat8888); }
void BM_Tint8888_vs_pixman_solid_over_Ref(benchmark::State& s) { PixmanTint(s); }
void BM_ZoomAlphaBlt8888_vs_pixman_bilinear_premul(benchmark::State& s) { ZoomAlphaBlt(s); }
void BM_ZoomAlphaBlt8888_vs_pixman_bilinear_premul_Ref(benchmark::State& s) { PixmanZoom(s); }
void BM_RotateAlphaBlt8888_vs_pixman_nearest_premul(benchmark::State& s) { RotateAlphaBlt(s); }
void BM_RotateAlphaBlt8888_vs_pixman_nearest_premul_Ref(benchmark::State& s) { PixmanRotate(s); }

}  // namespace

FERRO_PAIR(CrossBlend8888_vs_pixman_over_solidmask);
FERRO_PAIR(CrossBlend888_vs_pixman_over_solidmask);
FERRO_PAIR(CrossBlend565_vs_pixman_over_solidmask);
FERRO_PAIR(MaskBlend8888_vs_pixman_over_a8mask);
FERRO_PAIR(MaskBlend888_vs_pixman_over_a8mask);
FERRO_PAIR(MaskBlend565_vs_pixman_over_a8mask);
FERRO_PAIR(Tint8888_vs_pixman_solid_over);
FERRO_PAIR(ZoomAlphaBlt8888_vs_pixman_bilinear_premul);
FERRO_PAIR(RotateAlphaBlt8888_vs_pixman_nearest_premul);
