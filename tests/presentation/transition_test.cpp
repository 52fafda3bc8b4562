// The transitions over small pictures, frame by frame, against a plain per-pixel model of each effect
// written from its definition: the weight of every pixel at a time t and the byte blend
// p - floor(p * w / 255) + floor(q * w / 255) (old p, new q, w = 255 shows the new picture).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

#include "core/receiver.h"
#include "core/task.h"
#include "graphics/effect_tables.h"
#include "graphics/effects.h"
#include "graphics/picture_loader.h"
#include "graphics/pixel_format.h"
#include "platform/clock.h"
#include "presentation/screen_fade.h"
#include "presentation/transitions.h"

namespace {

using presentation::TransitionPictures;
namespace fx = graphics::effects;

constexpr int kW = 48, kH = 32;

struct Rgb {
  int r, g, b;
  bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
};

Rgb At(const CDirectDrawSurface& s, int x, int y) {
  const uint8_t* p = s.PixelRow(y) + x * 4;
  return {p[2], p[1], p[0]};
}

int MixByte(int p, int q, int w) { return p - p * w / 255 + q * w / 255; }
Rgb Mix(const Rgb& p, const Rgb& q, int w) {
  return {MixByte(p.r, q.r, w), MixByte(p.g, q.g, w), MixByte(p.b, q.b, w)};
}

void Randomise(CDirectDrawSurface* s, uint32_t seed) {
  std::mt19937 rng(seed);
  for (int y = 0; y < s->Height(); ++y) {
    uint8_t* row = s->PixelRow(y);
    for (int i = 0; i < s->Width() * 4; ++i) row[i] = static_cast<uint8_t>(rng());
  }
}

// Two scenes and a screen of the test size in 8888, and an 8-bit mask.
struct Scenes {
  Scenes() {
    graphics::SetDisplayFormat(graphics::kFormat8888);
    EffectTables().Build(1024, 768);
    for (CDirectDrawSurface* s : {&target, &old_image, &new_image}) s->Create(kW, kH);
    Randomise(&old_image, 1);
    Randomise(&new_image, 2);
    Randomise(&target, 3);
    std::mt19937 rng(4);
    mask.resize(kW * kH);
    for (uint8_t& v : mask) v = static_cast<uint8_t>(rng());
  }
  TransitionPictures Pictures() { return {&target, &old_image, &new_image}; }
  fx::ByteImage Mask() const { return fx::MakeByteImage(mask.data(), kW, kH); }
  uint8_t MaskAt(int x, int y) const { return mask[y * kW + x]; }
  Rgb Old(int x, int y) const { return At(old_image, x, y); }
  Rgb New(int x, int y) const { return At(new_image, x, y); }

  CDirectDrawSurface target, old_image, new_image;
  std::vector<uint8_t> mask;
};

// Expected weight of the new picture at pixel (x, y) and time t, and whether t is the last frame.
using WeightModel = std::function<int(int x, int y, uint32_t t)>;

// Renders the frames at the given times in order and compares each with the model's blend.
void ExpectFrames(Scenes* s, presentation::CTransition* transition, const std::vector<uint32_t>& times, uint32_t last,
                  const WeightModel& weight) {
  for (uint32_t t : times) {
    SCOPED_TRACE(testing::Message() << transition->Name() << " at t = " << t);
    const bool done = transition->Render(t);
    EXPECT_EQ(done, t >= last);
    int wrong = 0;
    for (int y = 0; y < kH; ++y) {
      for (int x = 0; x < kW; ++x) {
        const Rgb want = t >= last ? s->New(x, y) : Mix(s->Old(x, y), s->New(x, y), weight(x, y, t));
        if (!(At(s->target, x, y) == want) && wrong++ < 3) {
          ADD_FAILURE() << "pixel (" << x << ", " << y << ") weight " << weight(x, y, t);
        }
      }
    }
    EXPECT_EQ(wrong, 0);
  }
}

// The step of a run of D ms in S steps (ms per step and steps per ms at least 1).
uint32_t Steps(uint32_t t, uint32_t d, uint32_t s, uint32_t limit) {
  const uint32_t m = std::max<uint32_t>(d / s, 1), k = std::max<uint32_t>(s / d, 1);
  return std::min<uint32_t>(t / m * k, limit);
}

TEST(TransitionTest, CrossFadeWeightsAndItsFastRamp) {
  Scenes s;
  presentation::CUpdateCross cross;
  ASSERT_TRUE(cross.Begin(s.Pictures(), 1000));
  // m = 1000 >> 8 = 3 ms per level: full weight at 765 ms.
  ExpectFrames(&s, &cross, {0, 3, 500, 764, 765}, 765,
               [](int, int, uint32_t t) { return static_cast<int>(std::min<uint32_t>(t / 3, 255)); });
  // 100 ms: two levels per millisecond, full after 128 ms at the latest.
  ASSERT_TRUE(cross.Begin(s.Pictures(), 100));
  EXPECT_EQ(cross.WeightAt(10), 20);
  EXPECT_EQ(cross.WeightAt(127), 254);
  EXPECT_TRUE(cross.Render(128));
}

TEST(TransitionTest, WipeAndCircleWeighBlocksByTheirTables) {
  Scenes s;
  const CEffectTables& tables = EffectTables();
  auto ramp = [](int e) { return e < 512 ? 0 : (e - 512) >> 1; };
  presentation::CUpdateCircle circle;
  ASSERT_TRUE(circle.Begin(s.Pictures(), 600, presentation::CUpdateCircle::kWipe));
  ExpectFrames(&s, &circle, {0, 150, 300, 599, 600}, 600, [&](int x, int y, uint32_t t) {
    const int b = static_cast<int>(std::min<uint32_t>(t * 1024 / 600, 1023));
    const int bx = x & ~3, by = y & ~3;
    return ramp(std::min(b + tables.Ripple()[by * tables.Width() + bx], 1023));
  });
  // The sweep runs one and a half times the duration.
  ASSERT_TRUE(circle.Begin(s.Pictures(), 600, presentation::CUpdateCircle::kCircle));
  ExpectFrames(&s, &circle, {0, 300, 450, 899, 900}, 900, [&](int x, int y, uint32_t t) {
    const int v = static_cast<int>(t * 1024 / 600);
    const int b = v >= 1536 ? 1023 : v - 512;
    const int bx = x & ~3, by = y & ~3;
    return ramp(std::clamp(b + tables.AngleA()[by * tables.Width() + bx], 0, 1023));
  });
  // The ramp is the step table's entry at e * 1024.
  for (int e : {0, 511, 512, 700, 1023}) EXPECT_EQ(tables.StepTable()[e * 1024], ramp(e)) << e;
}

TEST(TransitionTest, MaskCrossHasASevenLevelEdgeAndItsReverseStartsBright) {
  Scenes s;
  presentation::CUpdateMaskCross mask_cross;
  auto soft = [&](int v, int c, bool reversed) {
    int above = v <= c ? 0 : v > c + 7 ? 255 : 36 * (v - c);
    return reversed ? above : 255 - above;
  };
  for (bool reversed : {false, true}) {
    ASSERT_TRUE(mask_cross.Begin(s.Pictures(), 1000, s.Mask(), reversed));
    ExpectFrames(&s, &mask_cross, {0, 250, 500, 999, 1000}, 1000, [&](int x, int y, uint32_t t) {
      const int step = static_cast<int>(t * 255 / 1000);
      return soft(s.MaskAt(x, y), reversed ? 255 - step : step, reversed);
    });
  }
  // Reversed, the brightest values have turned first: a quarter in, 255 is new and 0 still old.
  EXPECT_EQ(presentation::CUpdateMaskCross::WeightOf(255, 191, true), 255);
  EXPECT_EQ(presentation::CUpdateMaskCross::WeightOf(0, 191, true), 0);
  EXPECT_EQ(presentation::CUpdateMaskCross::WeightOf(0, 63, false), 255);
}

TEST(TransitionTest, ImageCrossAndImageBlindFollowTheMask) {
  Scenes s;
  presentation::CUpdateImageCross image_cross;
  ASSERT_TRUE(image_cross.Begin(s.Pictures(), 1024, s.Mask()));
  ExpectFrames(&s, &image_cross, {0, 256, 512, 700, 1021, 1022}, 1022, [&](int x, int y, uint32_t t) {
    const int p = static_cast<int>(Steps(t, 1024, 512, 511));
    const int v = s.MaskAt(x, y);
    return p <= 255 ? (v * p) >> 8 : (v * (512 - p) + 255 * (p - 256)) >> 8;
  });
  presentation::CUpdateImageBlind image_blind;
  ASSERT_TRUE(image_blind.Begin(s.Pictures(), 768, s.Mask()));
  ExpectFrames(&s, &image_blind, {0, 100, 384, 762, 765}, 765, [&](int x, int y, uint32_t t) {
    const int b = static_cast<int>(Steps(t, 768, 256, 255));
    return b + s.MaskAt(x, y) >= 255 ? 255 : 0;
  });
}

TEST(TransitionTest, DirectionalImageCrossSlidesTheMaskAcross) {
  Scenes s;
  // A horizontal gradient, white on the left, and a vertical one, white at the top.
  std::vector<uint8_t> across(kW * kH), down(kW * kH);
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      across[y * kW + x] = static_cast<uint8_t>(255 - x * 255 / (kW - 1));
      down[y * kW + x] = static_cast<uint8_t>(255 - y * 255 / (kH - 1));
    }
  }
  presentation::CUpdateImageCross_Direction slide;
  for (int direction = 0; direction < 4; ++direction) {
    const bool horizontal = direction == 0 || direction == 2;
    const std::vector<uint8_t>& plane = horizontal ? across : down;
    const int extent = horizontal ? kW : kH;
    const uint32_t steps = extent * 3 / 8;  // 18 or 12
    const uint32_t d = 720;
    ASSERT_TRUE(slide.Begin(s.Pictures(), d, fx::MakeByteImage(plane.data(), kW, kH), direction));
    const uint32_t last = (d / steps) * steps;
    ExpectFrames(&s, &slide, {0, last / 3, last / 2, last - 1, last}, last, [&](int x, int y, uint32_t t) {
      const int c = static_cast<int>(Steps(t, d, steps, steps));
      const int pos = horizontal ? x : y;
      const bool from_start = direction == 0 || direction == 1;
      const int o = from_start ? 8 * c - extent : extent - 8 * c;
      if (pos < o) return from_start ? 255 : 0;
      if (pos >= o + extent) return from_start ? 0 : 255;
      return static_cast<int>(horizontal ? plane[y * kW + (x - o)] : plane[(y - o) * kW + x]);
    });
  }
}

TEST(TransitionTest, BlindsOpenEveryStripeEvenWithSlowFrames) {
  Scenes s;
  presentation::CUpdateBlind blind;
  // 48 pixels: three stripes, (48 + 256) / 16 = 19 steps; 950 ms gives 50 ms per step.
  ASSERT_TRUE(blind.Begin(s.Pictures(), 950));
  ASSERT_EQ(blind.Steps(), 19u);
  auto open = [](int x, uint32_t t) {
    const int c = static_cast<int>(Steps(t, 950, 19, 19));
    const int k = x / 16;
    const int width = c == 0 ? 0 : c >= k ? std::min(16, c - k + 1) : 0;
    return x % 16 < width ? 255 : 0;
  };
  // Frames far apart: the steps between are drawn too.
  ExpectFrames(&s, &blind, {0, 60, 400, 420, 900, 950}, 950, [&](int x, int, uint32_t t) { return open(x, t); });
}

TEST(TransitionTest, WaterDisplacesRowsOfTheCrossFadeAndIgnoresTheDuration) {
  Scenes s;
  presentation::CUpdateWater water;
  ASSERT_TRUE(water.Begin(s.Pictures(), 500));
  EXPECT_EQ(water.Duration(), 3000u);
  // Before the first step nothing is drawn.
  const std::vector<uint8_t> before(s.target.PixelRow(0), s.target.PixelRow(0) + s.target.Pitch() * kH);
  EXPECT_FALSE(water.Render(10));
  EXPECT_TRUE(std::equal(before.begin(), before.end(), s.target.PixelRow(0)));
  for (uint32_t t : {11u, 700u, 1500u, 2000u, 2804u}) {
    SCOPED_TRACE(t);
    EXPECT_FALSE(water.Render(t));
    const int c = static_cast<int>(std::min<uint32_t>(t / 11, 255));
    const int h = c < 128 ? 2 * c : 2 * (255 - c);
    const int ph = -static_cast<int>(t / 10);
    int wrong = 0;
    for (int y = 0; y < kH; ++y) {
      for (int x = 0; x < kW; ++x) {
        const int bx = x & ~1, by = y & ~1;
        const int dist = static_cast<int>(std::hypot(kW / 2 - bx, by - kH / 2) / 2) * 32;
        const int j = (dist + ph) & 1023;
        const int sine = static_cast<int>((std::sin(j * 2 * M_PI / 1024) + 1) * 127);
        const int shift = h * (sine - 128) / 255;
        const int e = std::clamp(bx + shift, 0, kW - 2) + (x - bx);
        const Rgb want = Mix(s.Old(e, y), s.New(e, y), c);
        if (!(At(s.target, x, y) == want)) ++wrong;
      }
    }
    EXPECT_EQ(wrong, 0);
  }
  EXPECT_TRUE(water.Render(2805));
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) ASSERT_TRUE(At(s.target, x, y) == s.New(x, y));
}

TEST(TransitionTest, NoiseFadesThroughFreshNoiseInTwoPhases) {
  Scenes s;
  presentation::CUpdateNoise noise;
  ASSERT_TRUE(noise.Begin(s.Pictures(), 1000));
  // The noise of a frame: the process-wide generator run over a scratch picture of the same size.
  CDirectDrawSurface scratch;
  scratch.Create(kW, kH);
  auto expect_blend = [&](const std::function<Rgb(int, int)>& p, const std::function<Rgb(int, int)>& q, int w) {
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) ASSERT_TRUE(At(s.target, x, y) == Mix(p(x, y), q(x, y), w)) << x << "," << y;
  };
  auto noise_at = [&](int x, int y) { return At(scratch, x, y); };
  auto run = [&](uint32_t t) {
    const uint32_t state = fx::NoiseState();
    const bool done = noise.Render(t);
    const uint32_t after = fx::NoiseState();
    fx::SetNoiseState(state);
    fx::Noise(&scratch, 0, 0, kW, kH);
    fx::SetNoiseState(after);
    return done;
  };
  // Phase 1 over 500 ms (m = 1, k = 1): old into noise.
  EXPECT_FALSE(run(0));
  expect_blend([&](int x, int y) { return s.Old(x, y); }, noise_at, 0);
  EXPECT_FALSE(run(100));
  expect_blend([&](int x, int y) { return s.Old(x, y); }, noise_at, 100);
  EXPECT_FALSE(run(300));
  EXPECT_EQ(noise.Phase(), 2);
  expect_blend([&](int x, int y) { return s.Old(x, y); }, noise_at, 255);
  // Phase 2 from 300: noise into the new picture; weight 0 is the noise itself.
  EXPECT_FALSE(run(300));
  expect_blend(
      noise_at, [&](int x, int y) { return s.New(x, y); }, 0);
  EXPECT_FALSE(run(420));
  expect_blend(
      noise_at, [&](int x, int y) { return s.New(x, y); }, 120);
  EXPECT_TRUE(run(555));
  expect_blend(
      noise_at, [&](int x, int y) { return s.New(x, y); }, 255);
  // A run of 0 ms has phases of 1 ms.
  ASSERT_TRUE(noise.Begin(s.Pictures(), 0));
  EXPECT_FALSE(noise.Render(1));
  EXPECT_TRUE(noise.Render(2));
}

TEST(TransitionTest, PatternCoversEveryCellOfTheNewPicture) {
  Scenes s;
  // Four frames of 8x8 cells: frame f is opaque red in its first 8 - 2f rows, transparent below.
  CDirectDrawSurface pattern;
  pattern.Create(32, 8);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 32; ++x) {
      uint8_t* p = pattern.PixelRow(y) + x * 4;
      p[0] = 0, p[1] = 0, p[2] = 255;
      pattern.AlphaRow(y)[x] = y < 8 - 2 * (x / 8) ? 255 : 0;
    }
  }
  presentation::CUpdatePattern cells;
  EXPECT_FALSE(cells.Begin(s.Pictures(), 400, &pattern, -1, 8, 8));
  EXPECT_FALSE(cells.Begin(s.Pictures(), 400, &pattern, 3, 0, 8));
  const std::vector<uint8_t> before(s.target.PixelRow(0), s.target.PixelRow(0) + s.target.Pitch() * kH);
  ASSERT_TRUE(cells.Begin(s.Pictures(), 400, &pattern, 3, 8, 8));
  // Begun, nothing is drawn yet: the screen never shows the bare new picture before the pattern covers it.
  EXPECT_TRUE(std::equal(before.begin(), before.end(), s.target.PixelRow(0)));
  for (uint32_t t : {0u, 150u, 299u, 300u}) {
    SCOPED_TRACE(t);
    const int f = static_cast<int>(Steps(t, 400, 4, 3));
    EXPECT_EQ(cells.Render(t), f == 3);
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        const Rgb want = y % 8 < 8 - 2 * f ? Rgb{255, 0, 0} : s.New(x, y);
        ASSERT_TRUE(At(s.target, x, y) == want) << x << "," << y;
      }
  }
}

TEST(TransitionTest, BadArgumentsStartNothing) {
  Scenes s;
  presentation::CUpdateMaskCross mask_cross;
  std::vector<uint8_t> small(8 * 8, 0);
  EXPECT_FALSE(mask_cross.Begin(s.Pictures(), 100, fx::MakeByteImage(small.data(), 8, 8), false));
  EXPECT_FALSE(mask_cross.Begin(s.Pictures(), 100, fx::ByteImage(), false));
  CDirectDrawSurface other;
  other.Create(kW / 2, kH);
  presentation::CUpdateCross cross;
  EXPECT_FALSE(cross.Begin({&s.target, &other, &s.new_image}, 100));
  EXPECT_FALSE(cross.Begin({nullptr, &s.old_image, &s.new_image}, 100));
  EXPECT_FALSE(cross.IsRunning());
  EXPECT_EQ(cross.Start({&s.target, &other, &s.new_image}, 100), 0);

  // A mask picture of another size fits into the plane: the part that fits, zeros elsewhere.
  CGreyImage picture;
  picture.width = 4;
  picture.height = 2;
  picture.pixels = {1, 2, 3, 4, 5, 6, 7, 8};
  std::vector<uint8_t> plane;
  presentation::FitMask(picture, 3, 3, &plane);
  EXPECT_EQ(plane, (std::vector<uint8_t>{1, 2, 3, 5, 6, 7, 0, 0, 0}));
}

// The tasks in a task list on a manual clock: owner called back after the last frame, a click finishes.
class Owner : public CTask {
 public:
  void Resume() { ++resumed; }
  int resumed = 0;
};

TEST(TransitionTest, TaskRunsOnTheClockAndAClickShowsTheNewScene) {
  Scenes s;
  platform::ManualClock clock(5000);
  platform::SetClock(&clock);
  CTaskList tasks;
  CReceiverList receivers;
  CGameTask::Bind(&tasks, &receivers);
  Owner owner;
  presentation::CTransitions all;
  auto frame = [&] {
    tasks.RunAll(0);
    tasks.Sweep();
    tasks.RunAll(1);
    tasks.Sweep();
    clock.Advance(33);
  };

  all.cross.SetOwner(&owner);
  all.cross.SetCompletion(&Owner::Resume);
  ASSERT_EQ(all.cross.Start(s.Pictures(), 300), 1);
  EXPECT_EQ(all.cross.Name(), "CUpdateCross");
  EXPECT_EQ(all.Running(), &all.cross);
  int frames = 0;
  while (tasks.Contains(&all.cross) && frames < 100) {
    frame();
    ++frames;
  }
  EXPECT_EQ(frames, 9);  // 0, 33, ..., 264 ms: full weight from 255 ms
  EXPECT_EQ(owner.resumed, 1);
  EXPECT_EQ(all.Running(), nullptr);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) ASSERT_TRUE(At(s.target, x, y) == s.New(x, y));

  // A click in the middle of a long wipe: the next step shows the new scene and calls back.
  Randomise(&s.target, 9);
  all.circle.SetOwner(&owner);
  all.circle.SetCompletion(&Owner::Resume);
  ASSERT_EQ(all.circle.Start(s.Pictures(), 10000, presentation::CUpdateCircle::kCircle), 1);
  frame();
  frame();
  receivers.Dispatch({}, platform::WM_LBUTTONUP, 0, 0);
  frame();
  EXPECT_FALSE(tasks.Contains(&all.circle));
  EXPECT_EQ(owner.resumed, 2);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) ASSERT_TRUE(At(s.target, x, y) == s.New(x, y));

  CGameTask::Bind(nullptr, nullptr);
  platform::SetClock(nullptr);
}

// A menu that fades in: out of the task list for the fade, its owner not called, back when it has shown.
class Menu : public CGameTask {
 public:
  Menu() { SetHandler(1, &Menu::Draw); }
  void Draw() { ++draws; }
  int draws = 0;
};

TEST(TransitionTest, AMenuStepsAsideForItsFadeAndComesBackWithoutResumingItsOwner) {
  graphics::SetDisplayFormat(graphics::kFormat8888);
  platform::ManualClock clock(5000);
  platform::SetClock(&clock);
  CTaskList tasks;
  CReceiverList receivers;
  CGameTask::Bind(&tasks, &receivers);
  {
    CDirectDrawSurface screen, menu_picture;
    screen.Create(1024, 768);
    menu_picture.Create(1024, 768);
    screen.Clear(0, 0, 0);
    menu_picture.Clear(200, 100, 50);
    Owner owner;
    Menu menu;
    presentation::CScreenFade fade;
    menu.SetOwner(&owner);
    menu.SetCompletion(&Owner::Resume);
    menu.Start(0x80000000u);
    ASSERT_TRUE(fade.Start(&menu, 0x80000000u, &screen, &menu_picture));
    EXPECT_FALSE(fade.Start(&menu, 0x80000000u, &screen, &menu_picture));  // one fade at a time
    int frames = 0, halfway_red = -1;
    while (fade.Running() && frames < 100) {
      tasks.RunAll(0);
      tasks.RunAll(1);
      if (frames == 4) halfway_red = At(screen, 500, 400).r;
      clock.Advance(33);
      ++frames;
    }
    EXPECT_EQ(frames, 9);  // the cross-fade's 256 steps of 1 ms: full weight from 255 ms
    EXPECT_GT(halfway_red, 50);
    EXPECT_LT(halfway_red, 150);
    EXPECT_EQ(At(screen, 500, 400).r, 200);
    EXPECT_EQ(menu.draws, 0);  // nothing drawn by the menu during its fade
    EXPECT_EQ(owner.resumed, 0);
    EXPECT_TRUE(tasks.Contains(&menu));
    EXPECT_TRUE(receivers.IsRegistered(&menu));
    tasks.RunAll(1);
    EXPECT_EQ(menu.draws, 1);

    // Leaving at once during a fade: the fade no longer puts the menu back.
    ASSERT_TRUE(fade.Start(&menu, 0x80000000u, &screen, &menu_picture));
    fade.Cancel();
    for (int i = 0; i < 20; ++i) {
      tasks.RunAll(0);
      tasks.RunAll(1);
      clock.Advance(33);
    }
    EXPECT_FALSE(tasks.Contains(&menu));
    EXPECT_FALSE(fade.Start(&menu, 0x80000000u, &screen, nullptr));  // nothing to fade on
    tasks.Unlink(&menu);
  }
  CGameTask::Bind(nullptr, nullptr);
  platform::SetClock(nullptr);
}

TEST(TransitionTest, PicturesCoverTheTopLeftOfAWiderTarget) {
  Scenes s;
  CDirectDrawSurface wide;
  wide.Create(kW + 16, kH);
  wide.Clear(1, 2, 3);
  wide.ClearDirty();
  presentation::CUpdateCross cross;
  ASSERT_TRUE(cross.Begin({&wide, &s.old_image, &s.new_image}, 100));
  EXPECT_TRUE(cross.Render(128));
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) ASSERT_TRUE(At(wide, x, y) == s.New(x, y));
    for (int x = kW; x < kW + 16; ++x) ASSERT_TRUE(At(wide, x, y) == (Rgb{1, 2, 3}));
  }
  // A wiping frame too: the mask blend leaves the columns beyond the pictures alone.
  presentation::CUpdateCircle circle;
  ASSERT_TRUE(circle.Begin({&wide, &s.old_image, &s.new_image}, 100, presentation::CUpdateCircle::kWipe));
  circle.Render(50);
  for (int y = 0; y < kH; ++y)
    for (int x = kW; x < kW + 16; ++x) ASSERT_TRUE(At(wide, x, y) == (Rgb{1, 2, 3}));
}

}  // namespace
