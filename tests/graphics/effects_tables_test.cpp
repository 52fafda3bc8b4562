// The shared lookup tables of the rotations and transitions.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "graphics/effect_tables.h"

namespace {

TEST(EffectTables, PolarTablesOfTheLogicalScreen) {
  auto t = std::make_unique<CEffectTables>();
  ASSERT_TRUE(t->Build(1024, 768));
  auto at = [&](const int16_t* table, int i, int j) { return table[j * 1024 + i]; };
  // The centre (512, 384).
  EXPECT_EQ(at(t->AngleA(), 512, 384), 0);
  EXPECT_EQ(at(t->RadiusA(), 512, 384), 0);
  EXPECT_EQ(at(t->Ripple(), 512, 384), 861);  // 1024 * sin(2 pi / 2 pi) = 861.6
  // Left of the centre: atan2 = pi, so 1024 * sin(1); radius 512.
  EXPECT_EQ(at(t->AngleA(), 0, 384), 861);
  EXPECT_EQ(at(t->RadiusA(), 0, 384), 512);
  EXPECT_EQ(at(t->RadiusC(), 0, 384), 512);
  // Above the centre: 1024 * sin(-1/2) = -490.9, wrapped to 533.06.
  EXPECT_EQ(at(t->AngleA(), 512, 0), 533);
  // The corner: hypot(512, 384) = 640; ripple 1024 * sin(2 pi / (640 * 2 / pi)) = 1024 * sin(0.01542...).
  EXPECT_EQ(at(t->RadiusA(), 0, 0), 640);
  EXPECT_EQ(at(t->Ripple(), 0, 0), static_cast<int>(1024 * std::sin(2 * M_PI / (640 * 2 / M_PI))));
  // Table B is measured from the top centre.
  EXPECT_EQ(at(t->AngleB(), 512, 0), 0);
  EXPECT_EQ(at(t->RadiusB(), 512, 0), 0);
  EXPECT_EQ(at(t->AngleB(), 512, 767), 253);  // 1024 * sin(1/4)
  EXPECT_EQ(at(t->RadiusB(), 512, 767), 767);
  EXPECT_EQ(at(t->RadiusB(), 0, 767), 922);  // hypot(512, 767) = 922.2
  // Every angle and radius lies in 0..1023.
  for (const int16_t* table : {t->AngleA(), t->RadiusA(), t->AngleB(), t->RadiusB(), t->Ripple()}) {
    for (int k = 0; k < 1024 * 768; ++k) ASSERT_TRUE(table[k] >= 0 && table[k] < 1024);
  }
}

// Every entry equals its formula from the table at the top of the header, whatever the size: odd and even
// sides, a single row or column, and screens large enough to be built on the workers.
TEST(EffectTables, EveryEntryIsItsFormula) {
  constexpr double kPi = 3.14159265358979323846;
  auto wrap = [](double v) { return static_cast<int16_t>(v < 0 ? v + 1024.0 : std::fmod(v, 1024.0)); };
  auto mod = [](double v) { return static_cast<int16_t>(std::fmod(v, 1024.0)); };
  const int sizes[][2] = {{1, 1}, {2, 1},     {1, 5},     {7, 5},      {8, 6},
                          {9, 4}, {2400, 10}, {640, 480}, {1024, 768}, {801, 601}};
  for (const auto& size : sizes) {
    const int w = size[0], h = size[1];
    auto t = std::make_unique<CEffectTables>();
    ASSERT_TRUE(t->Build(w, h));
    for (int j = 0; j < h; ++j) {
      for (int i = 0; i < w; ++i) {
        const double x = i - w / 2, y = j - h / 2, r = std::hypot(x, y);
        const size_t at = static_cast<size_t>(j) * w + i;
        ASSERT_EQ(t->AngleA()[at], wrap(1024.0 * std::sin(std::atan2(y, x) / kPi)))
            << w << "x" << h << " " << i << "," << j;
        ASSERT_EQ(t->RadiusA()[at], mod(r)) << w << "x" << h << " " << i << "," << j;
        ASSERT_EQ(t->AngleB()[at], wrap(1024.0 * std::sin(std::atan2(static_cast<double>(j), x) / (2 * kPi))))
            << w << "x" << h << " " << i << "," << j;
        ASSERT_EQ(t->RadiusB()[at], mod(std::hypot(x, static_cast<double>(j))))
            << w << "x" << h << " " << i << "," << j;
        ASSERT_EQ(t->Ripple()[at], wrap(1024.0 * std::sin(2 * kPi / std::max(r * 2 / kPi, 2 * kPi))))
            << w << "x" << h << " " << i << "," << j;
      }
    }
  }
}

TEST(EffectTables, RadiiWrapAt1024) {
  CEffectTables t;
  ASSERT_TRUE(t.Build(2400, 10));
  EXPECT_EQ(t.RadiusA()[5 * 2400 + 0], 1200 - 1024);
}

TEST(EffectTables, DitherStepAndSineTables) {
  CEffectTables t;
  EXPECT_EQ(t.Dither(), nullptr);
  ASSERT_TRUE(t.Build(8, 6));
  const int matrix[4][4] = {{10, 4, 6, 8}, {12, 0, 2, 14}, {7, 9, 11, 5}, {3, 15, 13, 1}};
  for (int j = 0; j < 6; ++j) {
    for (int i = 0; i < 8; ++i) ASSERT_EQ(t.Dither()[j * 8 + i], matrix[j % 4][i % 4]);
  }
  const uint8_t* step = t.StepTable();
  EXPECT_EQ(step[0], 0);
  EXPECT_EQ(step[524287], 0);
  EXPECT_EQ(step[524288 + 2047], 0);
  EXPECT_EQ(step[524288 + 2048], 1);
  EXPECT_EQ(step[512 * 1024 + 1024 * 2 * 100], 100);
  EXPECT_EQ(step[CEffectTables::kStepTableSize - 1], 255);
  EXPECT_EQ(t.Sine(0), 0);
  EXPECT_EQ(t.Sine(256), 1024);
  EXPECT_EQ(t.Cosine(0), 1024);
  EXPECT_EQ(t.Cosine(512), -1024);
  EXPECT_EQ(t.Sine(100), static_cast<int>(1024 * std::sin(100 * M_PI / 512)));
  EXPECT_EQ(t.Sine(-1), t.Sine(1023));
  const float* fs = t.FloatSine();
  EXPECT_FLOAT_EQ(fs[0], 0.0f);
  EXPECT_NEAR(fs[1024], 1.0f, 1e-6);
  for (int k = 0; k < 4096; k += 97) EXPECT_NEAR(fs[k + 1024], std::cos(k * 0.00153398046875), 1e-6);
  EXPECT_FLOAT_EQ(fs[5119], static_cast<float>(std::sin(5119 * 0.00153398046875)));
}

TEST(EffectTables, BuiltOnceAndNeverChanged) {
  CEffectTables t;
  EXPECT_FALSE(t.Build(0, 768));
  EXPECT_FALSE(t.Build(1024, -1));
  EXPECT_FALSE(t.IsBuilt());
  ASSERT_TRUE(t.Build(16, 12));
  const int16_t* angle = t.AngleA();
  EXPECT_TRUE(t.Build(16, 12));
  EXPECT_FALSE(t.Build(32, 12));
  EXPECT_EQ(t.Width(), 16);
  EXPECT_EQ(t.AngleA(), angle);
  // The process-wide instance has its sine tables before anything builds it.
  EXPECT_EQ(EffectTables().Sine(256), 1024);
}

}  // namespace
