// Bright lines in every pixel format against a plain Bresenham walk over the whole line.

#include <gtest/gtest.h>

#include <array>

#include "effects_reference.h"

namespace {

namespace fx = graphics::effects;
using namespace eref;

// The size fixes the literals below: (39, 26) is the last pixel, and coordinates such as -1 or 41
// lie just outside.
constexpr int kW = 40, kH = 27;

// Surfaces whose alpha plane is 0 but for scattered opaque pixels (which lines leave alone).
std::unique_ptr<CDirectDrawSurface> Target(int format, uint32_t seed) {
  auto s = Make(format, kW, kH, seed);
  // The random alpha from Make is replaced so that most pixels can be drawn on. As 40 % 7 is 5,
  // the opaque ones shift from row to row: x = 0, 7, 14 in row 0, but x = 2, 9, 16 in row 1.
  for (int k = 0; k < kW * kH; ++k) s->GetAlpha()[k] = k % 7 == 0 ? 200 : 0;
  return s;
}

// Swapped ends are separate cases because ties round by direction: (0, 0) to (4, 1) passes (2, 0),
// while the reverse passes (2, 1). The others cover a single point, level and upright lines, lines
// crossing from outside, lines that miss, and one that starts on the last pixel and leaves.
const std::array<int, 4> kLines[] = {
    {2, 3, 30, 9},       {30, 9, 2, 3},        {5, 1, 9, 25},     {9, 25, 5, 1},     {0, 0, 39, 26},   {39, 0, 0, 26},
    {7, 7, 7, 7},        {3, 5, 35, 5},        {12, 0, 12, 26},   {-20, -9, 60, 40}, {-5, 30, 45, -8}, {60, 3, -50, 20},
    {-3, -100, 20, 200}, {100, 100, 200, 120}, {-10, 13, -1, 13}, {39, 26, 41, 28},
};

TEST(EffectsLines, DrawLineMatchesBresenham) {
  for (int format : kFormats) {
    for (int v : {0, 1, 100, 255}) {
      for (const auto& l : kLines) {
        auto s = Target(format, 1);
        ref::Pixels expected = ref::Snapshot(*s);
        eref::Line(&expected, l[0], l[1], l[2], l[3], v, nullptr);
        const int result = fx::DrawLine(s.get(), l[0], l[1], l[2], l[3], v);
        // Either code is accepted because some of these lines never touch the surface; the pixel
        // comparison decides.
        EXPECT_TRUE(result == 0 || result == 2);
        ASSERT_EQ(Diff(expected, *s), "")
            << Name(format) << " intensity " << v << " line " << l[0] << "," << l[1] << " " << l[2] << "," << l[3];
      }
    }
  }
}

TEST(EffectsLines, DrawMaskedLineSkipsMaskedAndUncoveredPixels) {
  // The mask is 33 x 23, so pixels right of it and below it must stay as they were.
  const eref::Mask mask = eref::RandomMask(kW - 7, kH - 4, 2);  // smaller than the surface
  for (int format : kFormats) {
    for (const auto& l : kLines) {
      auto s = Target(format, 3);
      ref::Pixels expected = ref::Snapshot(*s);
      eref::Line(&expected, l[0], l[1], l[2], l[3], 180, &mask);
      fx::DrawMaskedLine(s.get(), l[0], l[1], l[2], l[3], 180, eref::View(mask));
      ASSERT_EQ(Diff(expected, *s), "") << Name(format) << " line " << l[0] << "," << l[1] << " " << l[2] << ","
                                        << l[3];
    }
  }
}

// The model walks each step of a line, which is out of reach for billions of steps, so the
// expected pixels come from a formula.
TEST(EffectsLines, FarEndpointsAreClippedQuickly) {
  // Lines from far outside cross the surface exactly where the whole line would.
  constexpr int kMin = -2147483647 - 1, kMax = 2147483647;
  for (int format : kFormats) {
    auto s = Target(format, 4);
    std::memset(s->GetAlpha(), 0, kW * kH);
    s->Clear(0, 0, 0);
    EXPECT_EQ(fx::DrawLine(s.get(), -2000000000, 5, 2000000000, 5, 255), 0);
    EXPECT_EQ(fx::DrawLine(s.get(), 11, 2000000000, 11, -2000000000, 255), 0);
    EXPECT_EQ(fx::DrawLine(s.get(), kMin, kMin, kMax, kMax, 255), 0);  // the diagonal x == y
    EXPECT_EQ(fx::DrawLine(s.get(), kMax, kMin, kMin, kMax, 255), 0);  // x + y == -1: nothing on the surface
    EXPECT_EQ(fx::DrawLine(s.get(), kW, 0, 2000000000, 3, 255), format == 0 ? 0 : 2);
    const ref::Pixels out = ref::Snapshot(*s);
    for (int y = 0; y < kH; ++y) {
      for (int x = 0; x < kW; ++x) {
        const bool lit = y == 5 || x == 11 || x == y;
        // Tested for non-zero rather than white: in 555, black at intensity 255 becomes 31 * 255
        // >> 8 = 30, not 31.
        ASSERT_EQ(eref::Px(out, x, y) != 0, lit) << Name(format) << " at " << x << "," << y;
      }
    }
  }
}

TEST(EffectsLines, KnownPixelValues) {
  auto s = Make(565, 2, 1, 1);
  std::memset(s->GetAlpha(), 0, 2);
  graphics::StorePixel(s->PixelRow(0), 2, 30u << 11 | 10u << 5 | 3u);
  fx::DrawLine(s.get(), 0, 0, 0, 0, 40);  // + (5, 10, 5), red limited to 31
  EXPECT_EQ(graphics::LoadPixel(s->PixelRow(0), 2), 31u << 11 | 20u << 5 | 8u);
  auto t = Make(8888, 1, 1, 1);
  std::memset(t->GetAlpha(), 0, 1);
  graphics::StorePixel(t->PixelRow(0), 4, 0x7F00FF10u);
  fx::DrawLine(t.get(), 0, 0, 0, 0, 128);  // T2[c][128] + 128; the fourth byte stays
  // 0 gives 128, 255 gives 127 + 128 = 255 and 0x10 gives 8 + 128 = 136, so the whole value is
  // 0x7F80FF88.
  EXPECT_EQ(graphics::LoadPixel(t->PixelRow(0), 4), 0x7F000000u | uint32_t(eref::T2(0, 128) + 128) << 16 |
                                                        uint32_t(eref::T2(255, 128) + 128) << 8 |
                                                        uint32_t(eref::T2(0x10, 128) + 128));
}

}  // namespace
