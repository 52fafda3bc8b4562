// Rain, snow and leaves: spawning, directions, clamps, the ground line, drawing and repeatability.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/receiver.h"
#include "core/task.h"
#include "graphics/effect_tables.h"
#include "graphics/pixel_format.h"
#include "presentation/weather.h"

namespace {

using presentation::CEasyWeather;
using presentation::WeatherSetting;

// A 1024x768 surface filled with red 20, green 30, blue 60. The checks below know that colour by
// its bytes, which lie in the order blue, green, red, so a new fill colour has to be changed in
// them too.
struct Screen {
  Screen() {
    graphics::SetDisplayFormat(graphics::kFormat8888);
    EffectTables().Build(1024, 768);
    surface.Create(1024, 768);
    surface.Clear(20, 30, 60);
  }
  // Copies whole rows by pitch, so the result outlives a Screen that is local to a lambda and two
  // runs can be compared byte for byte.
  std::vector<uint8_t> Pixels() const {
    const uint8_t* p = surface.PixelRow(0);
    return std::vector<uint8_t>(p, p + static_cast<size_t>(surface.Pitch()) * 768);
  }
  // The fourth byte of a pixel is ignored, and a pixel redrawn in exactly the background colour
  // does not count.
  int Changed() const {
    int n = 0;
    for (int y = 0; y < 768; ++y)
      for (int x = 0; x < 1024; ++x) {
        const uint8_t* p = surface.PixelRow(y) + x * 4;
        if (p[0] != 60 || p[1] != 30 || p[2] != 20) ++n;
      }
    return n;
  }
  // Also true for an untouched screen, so it proves something only together with Changed() > 0.
  bool OnlyBrighter() const {
    for (int y = 0; y < 768; ++y)
      for (int x = 0; x < 1024; ++x) {
        const uint8_t* p = surface.PixelRow(y) + x * 4;
        if (p[0] < 60 || p[1] < 30 || p[2] < 20) return false;
      }
    return true;
  }
  CDirectDrawSurface surface;
};

// A white 4x4 flake.
void WhiteSprite(CDirectDrawSurface* s, int w, int h) {
  s->Create(w, h);
  s->Clear(255, 255, 255);
}

TEST(WeatherTest, ParticlesSpawnOnTheLineUpstreamWithTheirSpread) {
  Screen screen;
  presentation::CEasyRain rain;
  // In the setting the second value is the count, the fourth the angle and the fifth the spread.
  // Angle 0 with spread 5 gives angles 0..4.
  ASSERT_EQ(rain.Begin({1, 1999, 0, 0, 5}, true, &screen.surface), 1);
  for (int i = 0; i < rain.Count(); ++i) {
    const auto& p = rain.At(i);
    ASSERT_TRUE(p.active);
    EXPECT_EQ(p.delay, 0);
    EXPECT_GE(p.angle, 0);
    EXPECT_LE(p.angle, 4);
    EXPECT_GE(p.size, 10);
    EXPECT_LE(p.size, 99);
    // Speed and length both follow from the size: size 40 gives speed 60 and length 12.
    EXPECT_EQ(p.own_speed, p.size / 2 * 3);
    EXPECT_EQ(p.length, 30 * p.size / 100);
    // Straight down: the line runs across at y = -300, and "Now" moves each particle up to 999 further.
    EXPECT_GE(p.x, -201);
    EXPECT_LE(p.x, 1200);
    EXPECT_GE(p.y, -300.5);
    // The lowest start is -300 + 999 = 699.
    EXPECT_LE(p.y, 700);
  }
  // Without "Now" every particle waits 0..799 frames first: the first frame draws nothing.
  ASSERT_EQ(rain.Begin({1, 300, 0, 0, 5}, false, &screen.surface), 1);
  int longest = 0;
  for (int i = 0; i < rain.Count(); ++i) longest = std::max(longest, rain.At(i).delay);
  EXPECT_LT(longest, 800);
  EXPECT_GT(longest, 700);
  rain.Frame();
  EXPECT_EQ(screen.Changed(), 0);
  // 900 frames outlast the longest wait of 799, so every particle has had its start. The bound of
  // 250 out of 300 leaves room for those not in the air at this moment.
  for (int f = 0; f < 900; ++f) rain.Frame();
  EXPECT_GT(rain.Flying(), 250);
  EXPECT_GT(screen.Changed(), 0);
  EXPECT_TRUE(screen.OnlyBrighter());
}

TEST(WeatherTest, AngleNinetyFliesRightFromTheLeftSide) {
  Screen screen;
  presentation::CEasyRain rain;
  ASSERT_EQ(rain.Begin({1, 500, 0, 0, 5}, false, &screen.surface), 1);
  // A new angle reaches the existing particles at once, spread included, but says nothing about
  // where they spawned; hence the second Begin below.
  rain.SetAngle(90);
  for (int i = 0; i < rain.Count(); ++i) {
    EXPECT_GE(rain.At(i).angle, 90);
    EXPECT_LE(rain.At(i).angle, 94);
  }
  // Spawned after the change: on a vertical line left of the screen.
  ASSERT_EQ(rain.Begin({1, 500, 0, 90, 5}, false, &screen.surface), 1);
  std::vector<double> start_x(500);
  // 801 frames are more than the longest wait, so no particle is still waiting for its first start
  // when the positions are taken.
  for (int f = 0; f < 801; ++f) rain.Frame();
  for (int i = 0; i < 500; ++i) start_x[i] = rain.At(i).x;
  rain.Frame();
  int right = 0;
  for (int i = 0; i < 500; ++i) {
    // A particle that is inactive or was put back on the left in this one frame is not counted,
    // hence 400 of 500.
    if (rain.At(i).active && rain.At(i).x > start_x[i]) ++right;
  }
  EXPECT_GT(right, 400);
  presentation::CEasyRain fresh;
  ASSERT_EQ(fresh.Begin({1, 1, 0, 90, 1}, false, &screen.surface), 1);
  while (!fresh.At(0).active) fresh.Frame();
  // The loop stops in the frame the single particle becomes active, so x is still close to its
  // spawn line.
  EXPECT_LT(fresh.At(0).x, -150);
  EXPECT_GT(fresh.At(0).x, -250);
}

TEST(WeatherTest, CountsSpreadsAndAnglesAreKeptInRange) {
  Screen screen;
  presentation::CEasySnow snow;
  ASSERT_EQ(snow.Begin({1, 5000, 0, -725, 999}, true, &screen.surface), 1);
  EXPECT_EQ(snow.Count(), 1999);
  EXPECT_EQ(snow.Spread(), 360);
  snow.SetCount(-3);
  EXPECT_EQ(snow.Count(), 0);
  snow.SetSpread(0);
  // A spread of n gives offsets 0..n - 1, so 1 is the smallest useful value and means the exact
  // angle.
  EXPECT_EQ(snow.Spread(), 1);
  // -725 + 3 * 360 = 355: negative angles come out in 0..359 too, unlike with a plain C++
  // remainder, which would give -5.
  EXPECT_EQ(CEasyWeather::ReduceAngle(-725), 355);
  EXPECT_EQ(CEasyWeather::ReduceAngle(718), 358);
  // Angle and spread together may pass 359 and the stored angle may be negative: the table is never left.
  EXPECT_DOUBLE_EQ(CEasyWeather::TableSin(718), CEasyWeather::TableSin(358));
  EXPECT_DOUBLE_EQ(CEasyWeather::TableCos(-1), CEasyWeather::TableCos(359));
  // The table steps are 3.14 / 180: 90 degrees is just short of a right angle.
  EXPECT_NEAR(CEasyWeather::TableSin(90), std::sin(90 * 3.14 / 180), 1e-12);
  // With the full value of pi the sine would round to exactly 1.0; sin(1.57) stays just below it.
  EXPECT_LT(CEasyWeather::TableSin(90), 1.0);
}

TEST(WeatherTest, TheGroundLineTakesDistantParticlesFirst) {
  EXPECT_FALSE(CEasyWeather::BelowGround(300.9, 0));
  EXPECT_FALSE(CEasyWeather::BelowGround(309, 0));  // 9 * 50 / 468 = 0
  EXPECT_TRUE(CEasyWeather::BelowGround(310, 0));
  EXPECT_FALSE(CEasyWeather::BelowGround(767, 99));  // depth 99 falls past the bottom
  // 467 * 50 / 468 = 49 in whole numbers, which exceeds 48. A particle is taken only when the
  // quotient is greater than its depth.
  EXPECT_TRUE(CEasyWeather::BelowGround(767, 48));

  // Flakes at depth 0 therefore never get far below y = 300.
  Screen screen;
  presentation::CEasySnow snow;
  WhiteSprite(&snow.Sprite(0), 4, 4);
  WhiteSprite(&snow.Sprite(1), 4, 4);
  WhiteSprite(&snow.Sprite(2), 4, 4);
  ASSERT_EQ(snow.Begin({1, 1999, 0, 0, 5}, true, &screen.surface), 1);
  for (int f = 0; f < 200; ++f) {
    snow.Frame();
    for (int i = 0; i < snow.Count(); ++i) {
      const auto& p = snow.At(i);
      if (p.active && p.z < 1) {
        // Depth 0 is cut from y = 310 on; the rest up to 330 is slack for the last move.
        ASSERT_LT(p.y, 330) << i;
      }
    }
  }
  EXPECT_TRUE(screen.OnlyBrighter());
  EXPECT_GT(screen.Changed(), 0);
}

TEST(WeatherTest, RunsRepeatAndMissingSpritesDrawNothing) {
  // Each call builds its own screen and snow, so equal pixels show that a run does not depend on
  // what ran before it in the process.
  auto run = [](bool sprites) {
    Screen screen;
    presentation::CEasySnow snow;
    if (sprites) {
      WhiteSprite(&snow.Sprite(0), 16, 16);
      WhiteSprite(&snow.Sprite(1), 24, 24);
      WhiteSprite(&snow.Sprite(2), 32, 32);
    }
    snow.Begin({1, 1000, 0, 0, 5}, true, &screen.surface);
    for (int f = 0; f < 50; ++f) snow.Frame();
    return screen.Pixels();
  };
  const std::vector<uint8_t> first = run(true);
  EXPECT_EQ(first, run(true));
  Screen blank;
  EXPECT_EQ(run(false), blank.Pixels());
}

TEST(WeatherTest, LeavesTurnThroughTheirFramesAndPowerZeroKeepsTheTask) {
  Screen screen;
  presentation::CEasyLeaf leaves;
  for (int i = 0; i < 3; ++i) {
    const auto& sheet = presentation::CEasyLeaf::kSheets[i];
    CDirectDrawSurface& s = leaves.SheetSurface(i);
    // The frames of a sheet lie side by side in one row.
    s.Create(sheet.cell_width * sheet.frames, sheet.cell_height);
    s.Clear(250, 200, 40);
  }
  ASSERT_EQ(leaves.Begin({1, 300, 5, 10, 10}, true, &screen.surface), 1);
  for (int i = 0; i < leaves.Count(); ++i) {
    const auto& p = leaves.At(i);
    const auto& sheet = presentation::CEasyLeaf::kSheets[p.sprite];
    EXPECT_GE(p.angle, 10);
    EXPECT_LE(p.angle, 19);
    EXPECT_EQ(p.frames, sheet.frames);
    EXPECT_GE(p.hold, sheet.hold);
    EXPECT_LE(p.hold, sheet.hold + 2);
    EXPECT_DOUBLE_EQ(p.rotation_speed, 0.2);
  }
  // A near leaf high on the screen stays in flight for a few frames.
  int near = -1;
  for (int i = 0; i < leaves.Count() && near < 0; ++i) {
    // The ground line reaches only depth 49 at the bottom row, so a leaf at depth 90 or more
    // cannot be taken by it while the frames below run.
    if (leaves.At(i).z >= 90 && leaves.At(i).y > 0 && leaves.At(i).y < 200) near = i;
  }
  ASSERT_GE(near, 0);
  // Copied by value, because Frame() changes the particle in place.
  const auto before = leaves.At(near);
  // Exactly one hold period, so the picture advances by one frame, wrapping to 0 after the last.
  // The rotation advances every frame: a hold of 5 adds 1.0.
  for (int f = 0; f < before.hold; ++f) leaves.Frame();
  const auto after = leaves.At(near);
  ASSERT_TRUE(after.active);
  EXPECT_EQ(after.frame, (before.frame + 1) % before.frames);
  EXPECT_NEAR(after.rotation, std::fmod(before.rotation + 0.2 * before.hold, 1024.0), 1e-9);
  EXPECT_GT(after.y, before.y);
  EXPECT_GT(screen.Changed(), 0);

  // Power 0: nothing drawn, the task stays in the list.
  CTaskList tasks;
  CReceiverList receivers;
  CGameTask::Bind(&tasks, &receivers);
  Screen empty;
  ASSERT_EQ(leaves.Start({1, 0, 5, 10, 10}, false, &empty.surface), 1);
  EXPECT_EQ(leaves.Name(), "CEasyLeaf");
  EXPECT_STREQ(leaves.Description(), "CEasyLeaf::【簡易葉クラス】");
  for (int f = 0; f < 5; ++f) {
    tasks.RunAll(0);
    tasks.Sweep();
    tasks.RunAll(1);
    tasks.Sweep();
  }
  EXPECT_TRUE(tasks.Contains(&leaves));
  EXPECT_EQ(empty.Changed(), 0);
  // Off and on again in one script step: the task stays; off: it leaves at its next draw phase.
  leaves.Stop();
  // Starting again before the next draw phase cancels the pending removal.
  ASSERT_EQ(leaves.Start({1, 10, 5, 10, 10}, true, &empty.surface), 1);
  tasks.RunAll(1);
  tasks.Sweep();
  EXPECT_TRUE(tasks.Contains(&leaves));
  leaves.Stop();
  // Stop() clears the active state at once, but the task stays listed until the draw phase and the
  // sweep have run.
  EXPECT_FALSE(leaves.IsActive());
  tasks.RunAll(1);
  tasks.Sweep();
  EXPECT_FALSE(tasks.Contains(&leaves));
  // The bound lists are locals of this test, so the binding must not outlive them.
  CGameTask::Bind(nullptr, nullptr);
}

}  // namespace
