// The composition of a heavy story scene onto a 1024x768 8888 surface: a background, six soft-edged sprites
// of 400x600 (two tinted, one rotating, one zoomed) and the letterbox bars. The reference composes the same
// layers with pixman: the background copied, each sprite OVER through its alpha as a mask (the rotated one
// with a rotation about its centre, nearest pixel; the zoomed one scaled, bilinear), the bars filled.
//
// BM_SceneIdle is the frame of a scene in which nothing moves: the cached composite is shown, compared with
// the same full pixman composition.

#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cmath>
#include <random>
#include <vector>

#include "graphics/pixel_format.h"
#include "graphics/surface.h"
#include "presentation/scene.h"

namespace {

constexpr int kWidth = 1024, kHeight = 768;
constexpr int kSpriteW = 400, kSpriteH = 600, kSprites = 6;
constexpr int kRotated = 3, kZoomed = 4, kZoomRate = 120;
constexpr double kAngle = 30;

int SpriteX(int i) { return -60 + i * 170; }
constexpr int kSpriteY = 168;

// A soft-edged figure: an ellipse, opaque inside, fading over 8 pixels at its edge.
void PaintSprite(CDirectDrawSurface* s, uint32_t seed) {
  std::mt19937 rng(seed);
  s->Create(kSpriteW, kSpriteH);
  const double cx = kSpriteW / 2.0, cy = kSpriteH / 2.0;
  for (int y = 0; y < kSpriteH; ++y) {
    uint32_t* row = reinterpret_cast<uint32_t*>(s->PixelRow(y));
    uint8_t* alpha = s->AlphaRow(y);
    for (int x = 0; x < kSpriteW; ++x) {
      const double dx = (x - cx) / cx, dy = (y - cy) / cy;
      const double edge = (1.0 - std::sqrt(dx * dx + dy * dy)) * cx / 8.0;
      alpha[x] = static_cast<uint8_t>(std::clamp(edge, 0.0, 1.0) * 255);
      row[x] = rng() & 0xFFFFFF;
    }
  }
  s->SetHasAlpha(1);
}

struct HeavyScene {
  HeavyScene() {
    graphics::SetDisplayFormat(graphics::kFormat8888);
    target.Create(kWidth, kHeight);
    scene.Create(kSprites + 1);
    presentation::ImageSlot* bg = scene.MutableSlot(0);
    bg->surface->main.Create(kWidth, kHeight);
    std::mt19937 rng(7);
    for (int y = 0; y < kHeight; ++y) {
      uint32_t* row = reinterpret_cast<uint32_t*>(bg->surface->main.PixelRow(y));
      for (int x = 0; x < kWidth; ++x) row[x] = rng() & 0xFFFFFF;
    }
    bg->visible = 1;
    for (int i = 1; i <= kSprites; ++i) {
      presentation::ImageSlot* s = scene.MutableSlot(i);
      PaintSprite(&s->surface->main, static_cast<uint32_t>(i));
      s->visible = 1;
      s->x = SpriteX(i - 1);
      s->y = kSpriteY;
    }
    scene.SetTint(1, 112, 66, 20, 96);  // sepia
    scene.SetTint(2, 40, 40, 120, 64);
    scene.SetRotation(kRotated, {presentation::kRotateRight, 0.0, static_cast<int>(kAngle), -1024, -1024, false});
    scene.SetRate(kZoomed, kZoomRate);
    scene.SetLetterbox(true, true);
  }
  presentation::CScene scene;
  CDirectDrawSurface target;
};

void Compose(benchmark::State& state) {
  HeavyScene h;
  for (auto _ : state) {
    h.scene.ComposeObjects(&h.target);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

void Idle(benchmark::State& state) {
  HeavyScene h;
  h.scene.SetRotation(kRotated, {presentation::kRotateOff, 0, 0, 0, 0, true});
  h.scene.SetLetterbox(false, true);
  h.scene.BeginUpdate();
  h.scene.SetAnimating(false);
  for (auto _ : state) {
    h.scene.ComposeFrame(&h.target);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

pixman_image_t* Bits(CDirectDrawSurface* s) {
  return pixman_image_create_bits(PIXMAN_x8r8g8b8, s->Width(), s->Height(), reinterpret_cast<uint32_t*>(s->PixelRow(0)),
                                  s->Pitch());
}
pixman_image_t* AlphaOf(CDirectDrawSurface* s) {
  return pixman_image_create_bits(PIXMAN_a8, s->Width(), s->Height(), reinterpret_cast<uint32_t*>(s->GetAlpha()),
                                  s->Width());
}

// The same layers through pixman. The tinted sprites use their baked pictures, as the scene does.
void PixmanCompose(benchmark::State& state) {
  HeavyScene h;
  pixman_image_t* dst = Bits(&h.target);
  pixman_image_t* bg = Bits(&h.scene.MutableSlot(0)->surface->main);
  struct Layer {
    pixman_image_t* src;
    pixman_image_t* mask;
    int x, y, w, h;
  };
  std::vector<Layer> layers;
  for (int i = 1; i <= kSprites; ++i) {
    presentation::ImageSlot* s = h.scene.MutableSlot(i);
    CDirectDrawSurface* pic = s->effect_active ? s->surface->EffectSurface() : &s->surface->main;
    Layer l{Bits(pic), AlphaOf(pic), s->x, s->y, kSpriteW, kSpriteH};
    if (i == kRotated) {
      // About the centre; the box that holds the turned sprite.
      const double a = kAngle * M_PI / 180, half_w = kSpriteW / 2.0, half_h = kSpriteH / 2.0;
      const int box = static_cast<int>(std::ceil(std::sqrt(half_w * half_w + half_h * half_h)));
      pixman_f_transform_t f;
      pixman_f_transform_init_translate(&f, -box, -box);
      pixman_f_transform_rotate(&f, nullptr, std::cos(a), -std::sin(a));
      pixman_f_transform_translate(&f, nullptr, half_w, half_h);
      pixman_transform_t t;
      pixman_transform_from_pixman_f_transform(&t, &f);
      for (pixman_image_t* img : {l.src, l.mask}) {
        pixman_image_set_transform(img, &t);
        pixman_image_set_filter(img, PIXMAN_FILTER_NEAREST, nullptr, 0);
      }
      l.x = s->x + static_cast<int>(half_w) - box;
      l.y = s->y + static_cast<int>(half_h) - box;
      l.w = l.h = 2 * box;
    } else if (i == kZoomed) {
      pixman_transform_t t;
      const double z = kZoomRate / 100.0;
      pixman_transform_init_scale(&t, pixman_double_to_fixed(1 / z), pixman_double_to_fixed(1 / z));
      for (pixman_image_t* img : {l.src, l.mask}) {
        pixman_image_set_transform(img, &t);
        pixman_image_set_filter(img, PIXMAN_FILTER_BILINEAR, nullptr, 0);
      }
      l.w = kSpriteW * kZoomRate / 100;
      l.h = kSpriteH * kZoomRate / 100;
    }
    layers.push_back(l);
  }
  const pixman_color_t black = {0, 0, 0, 0xFFFF};
  const pixman_rectangle16_t bars[2] = {{0, 0, kWidth, 60}, {0, kHeight - 152, kWidth, 152}};
  for (auto _ : state) {
    pixman_image_composite32(PIXMAN_OP_SRC, bg, nullptr, dst, 0, 0, 0, 0, 0, 0, kWidth, kHeight);
    pixman_image_fill_rectangles(PIXMAN_OP_SRC, dst, &black, 2, bars);
    for (const Layer& l : layers) {
      // Source and mask coordinates start at the layer's own origin, clipped to the screen by pixman.
      pixman_image_composite32(PIXMAN_OP_OVER, l.src, l.mask, dst, 0, 0, 0, 0, l.x, l.y, l.w, l.h);
    }
    benchmark::ClobberMemory();
  }
  for (Layer& l : layers) pixman_image_unref(l.src), pixman_image_unref(l.mask);
  pixman_image_unref(bg);
  pixman_image_unref(dst);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

void BM_SceneCompose8888(benchmark::State& s) { Compose(s); }
void BM_SceneCompose8888_Ref(benchmark::State& s) { PixmanCompose(s); }
void BM_SceneIdle8888(benchmark::State& s) { Idle(s); }
void BM_SceneIdle8888_Ref(benchmark::State& s) { PixmanCompose(s); }

}  // namespace

BENCHMARK(BM_SceneCompose8888)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SceneCompose8888_Ref)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SceneIdle8888)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SceneIdle8888_Ref)->Unit(benchmark::kMillisecond);
