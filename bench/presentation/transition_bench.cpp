// One frame of every transition at its midpoint on the full 1024x768 8888 screen, each beside the plain
// CrossBlend of the same size (the cheapest full-screen frame a transition can draw).

#include <benchmark/benchmark.h>

#include <cmath>
#include <functional>
#include <random>
#include <vector>

#include "graphics/effect_tables.h"
#include "graphics/effects.h"
#include "graphics/pixel_format.h"
#include "presentation/transitions.h"

namespace {

namespace fx = graphics::effects;
using presentation::TransitionPictures;

constexpr int kWidth = 1024, kHeight = 768;
constexpr uint32_t kDuration = 1000;

// Fills only Width times BytesPerPixel bytes of each row, so padding up to the pitch is left
// alone. The generator comes in by pointer so that a second call carries on the sequence; passed
// by value, both pictures would get identical noise.
void Randomise(CDirectDrawSurface* s, std::mt19937* rng) {
  for (int y = 0; y < s->Height(); ++y) {
    uint8_t* row = s->PixelRow(y);
    for (int i = 0; i < s->Width() * s->BytesPerPixel(); ++i) row[i] = static_cast<uint8_t>((*rng)());
  }
}

// Pictures, mask and pattern strip shared by the transition benchmarks. The display format is set
// before the surfaces are created, because the pattern and byte counts below assume 8888. The
// fixed seed gives the same two pictures on each run.
struct Screen {
  Screen() : mask(static_cast<size_t>(kWidth) * kHeight) {
    graphics::SetDisplayFormat(graphics::kFormat8888);
    EffectTables().Build(kWidth, kHeight);
    for (CDirectDrawSurface* s : {&target, &old_image, &new_image}) s->Create(kWidth, kHeight);
    std::mt19937 rng(1);
    Randomise(&old_image, &rng);
    Randomise(&new_image, &rng);
    // A soft round mask, as the sample game's masks are.
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x)
        mask[static_cast<size_t>(y) * kWidth + x] =
            static_cast<uint8_t>(std::max(0.0, 255.0 - std::hypot(x - 512.0, y - 384.0) * 0.4));
    // A strip of 16 frames of 64x64 with a growing opaque disc.
    pattern.Create(1024, 64);
    // The colour is uniform and the shape lives in the alpha plane alone. Frame x / 64 has a disc
    // of radius twice its index: frame 0 is fully transparent, since no distance is below 0, and
    // frame 15 reaches radius 30, still inside its 64-pixel cell.
    pattern.Clear(30, 30, 60);
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 1024; ++x)
        pattern.AlphaRow(y)[x] = std::hypot(x % 64 - 32.0, y - 32.0) < 2.0 * (x / 64) ? 255 : 0;
  }
  // These are pointers into this object, so it must outlive the transition that receives them.
  TransitionPictures Pictures() { return {&target, &old_image, &new_image}; }
  fx::ByteImage Mask() const { return fx::MakeByteImage(mask.data(), kWidth, kHeight); }

  CDirectDrawSurface target, old_image, new_image, pattern;
  // One byte per pixel with no row padding. The value is 255 at (512, 384) and drops 0.4 per pixel
  // of distance; corner (0, 0) is 640 away, which gives -1 and is clamped to 0 before the cast.
  std::vector<uint8_t> mask;
};

// Built on first use and kept, so its setup runs once, outside the timed loops. The target still
// holds whatever the previous benchmark drew.
Screen& TheScreen() {
  static Screen screen;
  return screen;
}

// Draws the same moment on every iteration, so the timing covers one repeated frame and not a run
// through the transition. The caller must have called Begin already.
void Frames(benchmark::State& state, presentation::CTransition* transition, uint32_t at) {
  for (auto _ : state) {
    transition->Render(at);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kWidth * kHeight * 4);
}

void Reference(benchmark::State& state) {
  Screen& s = TheScreen();
  int weight = 1;
  for (auto _ : state) {
    fx::CrossBlend(&s.target, &s.old_image, 0, 0, kWidth, kHeight, &s.new_image, 0, 0, weight);
    // Steps through 1 to 254 and back to 1 (254 % 254 + 1), so the blend is never asked for the
    // end weights 0 and 255.
    weight = weight % 254 + 1;
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kWidth * kHeight * 4);
}

void BM_TransitionCross(benchmark::State& st) {
  presentation::CUpdateCross t;
  t.Begin(TheScreen().Pictures(), kDuration);
  Frames(st, &t, kDuration / 3);  // weight 111 of the 765 ms ramp
}
void BM_TransitionMaskCross(benchmark::State& st) {
  presentation::CUpdateMaskCross t;
  t.Begin(TheScreen().Pictures(), kDuration, TheScreen().Mask(), false);
  Frames(st, &t, kDuration / 2);
}
void BM_TransitionWaip(benchmark::State& st) {
  presentation::CUpdateCircle t;
  t.Begin(TheScreen().Pictures(), kDuration, presentation::CUpdateCircle::kWipe);
  Frames(st, &t, kDuration / 2);
}
void BM_TransitionCircle(benchmark::State& st) {
  presentation::CUpdateCircle t;
  t.Begin(TheScreen().Pictures(), kDuration, presentation::CUpdateCircle::kCircle);
  Frames(st, &t, kDuration * 3 / 4);
}
void BM_TransitionBlind(benchmark::State& st) {
  presentation::CUpdateBlind t;
  t.Begin(TheScreen().Pictures(), kDuration);
  Frames(st, &t, kDuration / 2);
}
void BM_TransitionWater(benchmark::State& st) {
  presentation::CUpdateWater t;
  // Begin takes no duration here, so the midpoint comes from the class's own constant.
  t.Begin(TheScreen().Pictures());
  Frames(st, &t, presentation::CUpdateWater::kDuration / 2);
}
void BM_TransitionNoise(benchmark::State& st) {
  presentation::CUpdateNoise t;
  t.Begin(TheScreen().Pictures(), kDuration);
  Frames(st, &t, kDuration / 4);  // the middle of the first phase
}
void BM_TransitionImageCross(benchmark::State& st) {
  presentation::CUpdateImageCross t;
  t.Begin(TheScreen().Pictures(), kDuration, TheScreen().Mask());
  Frames(st, &t, kDuration / 2);
}
void BM_TransitionImageCrossLeft(benchmark::State& st) {
  presentation::CUpdateImageCross_Direction t;
  // The last argument is the only difference from the Top benchmark, which passes 1.
  t.Begin(TheScreen().Pictures(), kDuration, TheScreen().Mask(), 0);
  Frames(st, &t, kDuration / 2);
}
void BM_TransitionImageCrossTop(benchmark::State& st) {
  presentation::CUpdateImageCross_Direction t;
  t.Begin(TheScreen().Pictures(), kDuration, TheScreen().Mask(), 1);
  Frames(st, &t, kDuration / 2);
}
void BM_TransitionImageBlind(benchmark::State& st) {
  presentation::CUpdateImageBlind t;
  t.Begin(TheScreen().Pictures(), kDuration, TheScreen().Mask());
  Frames(st, &t, kDuration / 2);
}
void BM_TransitionPattern(benchmark::State& st) {
  presentation::CUpdatePattern t;
  t.Begin(TheScreen().Pictures(), kDuration, &TheScreen().pattern, 15, 64, 64);
  Frames(st, &t, kDuration / 2);
}

// Pastes the name into a reference function and two registrations, so BM_Transition plus that name
// must already be defined above. Registering the pair together keeps them adjacent in the results.
// The expansion ends in a semicolon, so uses carry none.
#define TRANSITION(name)                                                  \
  void BM_Transition##name##_Ref(benchmark::State& st) { Reference(st); } \
  BENCHMARK(BM_Transition##name)->Unit(benchmark::kMicrosecond);          \
  BENCHMARK(BM_Transition##name##_Ref)->Unit(benchmark::kMicrosecond);

TRANSITION(Cross)
TRANSITION(MaskCross)
TRANSITION(Waip)
TRANSITION(Circle)
TRANSITION(Blind)
TRANSITION(Water)
TRANSITION(Noise)
TRANSITION(ImageCross)
TRANSITION(ImageCrossLeft)
TRANSITION(ImageCrossTop)
TRANSITION(ImageBlind)
TRANSITION(Pattern)

}  // namespace
