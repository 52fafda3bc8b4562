// Tint, negative, monochrome, noise and grey images in every pixel format against the plain model of
// effects_reference.h.

#include <gtest/gtest.h>

#include <array>

#include "effects_reference.h"

namespace {

namespace fx = graphics::effects;
using namespace eref;

// Applies each colour effect to a seeded surface and the model to a Snapshot taken just before,
// then expects an empty Diff. Where effects are chained, the model's picture is carried along, so
// each step starts from the previous result on both sides. Noise also depends on a generator state
// shared by all calls, which a test must set first to get a known pattern. Small surfaces with
// hand-computed pixels pin the rounding and the treatment of the fourth byte.
constexpr int kW = 37, kH = 11;  // odd widths: row ends of every SIMD remainder

TEST(EffectsColour, TintMatchesModelForEveryAmount) {
  // 37 pixels leave a remainder at every row end; 48 pixels fill their rows without padding in every
  // format, so the whole surface is tinted as one run across the row ends.
  struct Size {
    int w, h;
  };
  for (const Size size : {Size{kW, kH}, Size{48, 5}}) {
    for (int format : kFormats) {
      for (const eref::Variant& v : eref::kVariants) {
        eref::ScopedVariant variant(v);
        // Every amount: the byte kernels divide by 255 through a multiplier chosen per amount.
        for (int f = 0; f <= 255; ++f) {
          auto s = Make(format, size.w, size.h, 7 + f);
          ref::Pixels expected = ref::Snapshot(*s);
          eref::TintRect(&expected, 0, 0, size.w, size.h, f, 200, 30, 129);
          EXPECT_EQ(fx::Tint(s.get(), f, 200, 30, 129), 0);
          EXPECT_EQ(Diff(expected, *s), "") << Name(format) << " " << v.name << " amount " << f << " width " << size.w;
          EXPECT_FALSE(s->HasDirty());
        }
      }
    }
  }
}

TEST(EffectsColour, TintRectClipsAndReportsEmpty) {
  struct Case {
    int x, y, w, h;
  };
  // The second rectangle keeps 7 x 6 pixels after clipping, the third 4 x 2, and the last covers
  // the whole surface.
  const Case cases[] = {{3, 2, 20, 5}, {-5, -3, 12, 9}, {kW - 4, kH - 2, 30, 30}, {-100, 0, 500, 500}};
  for (int format : kFormats) {
    for (const Case& c : cases) {
      auto s = Make(format, kW, kH, 3);
      ref::Pixels expected = ref::Snapshot(*s);
      eref::TintRect(&expected, c.x, c.y, c.w, c.h, 90, 10, 250, 0);
      EXPECT_EQ(fx::TintRect(s.get(), c.x, c.y, c.w, c.h, 90, 10, 250, 0), 0);
      EXPECT_EQ(Diff(expected, *s), "") << Name(format) << " rect " << c.x << "," << c.y;
    }
    auto s = Make(format, kW, kH, 4);
    const ref::Pixels before = ref::Snapshot(*s);
    // An empty rectangle reports 2, but 0 in format 0.
    const int empty = format == 0 ? 0 : 2;
    EXPECT_EQ(fx::TintRect(s.get(), kW, 0, 5, 5, 90, 1, 2, 3), empty);
    EXPECT_EQ(fx::TintRect(s.get(), 0, 0, 0, 5, 90, 1, 2, 3), empty);
    // The bottom edge is exclusive: -5 + 5 = 0, so not even row 0 is reached.
    EXPECT_EQ(fx::TintRect(s.get(), 0, -5, 5, 5, 90, 1, 2, 3), empty);
    EXPECT_EQ(Diff(before, *s), "");
  }
}

TEST(EffectsColour, TintEdgeAmounts) {
  for (int format : {555, 565}) {
    auto s = Make(format, kW, kH, 5);
    const ref::Pixels before = ref::Snapshot(*s);
    fx::Tint(s.get(), 0, 255, 255, 255);
    // Amount 0 keeps every colour field (555's unused top bit is written 0).
    for (int y = 0; y < kH; ++y) {
      for (int x = 0; x < kW; ++x) {
        const uint32_t keep = format == 555 ? 0x7FFF : 0xFFFF;
        ASSERT_EQ(eref::Px(ref::Snapshot(*s), x, y), eref::Px(before, x, y) & keep);
      }
    }
    // Amount 255 toward white does not quite reach it from black.
    s->Clear(0, 0, 0);
    // The shift by 8 divides by 256, not 255, so a full amount loses one step: 31 * 255 >> 8 = 30
    // and 63 * 255 >> 8 = 62.
    fx::Tint(s.get(), 255, 255, 255, 255);
    EXPECT_EQ(eref::Px(ref::Snapshot(*s), 0, 0),
              format == 565 ? (30u << 11 | 62u << 5 | 30u) : (30u << 10 | 30u << 5 | 30u));
  }
  // 8888: the fourth byte moves with T1[f][f].
  auto s = Make(8888, 4, 1, 6);
  s->PixelRow(0)[3] = 200;
  // The colour arguments are all 0, yet the fourth byte heads for the amount itself, from 200
  // toward 100.
  fx::Tint(s.get(), 100, 0, 0, 0);
  EXPECT_EQ(s->PixelRow(0)[3], eref::T1(100, 100) + eref::T2(200, 100));
}

TEST(EffectsColour, NegativeAndMono) {
  for (int format : kFormats) {
    auto s = Make(format, kW, kH, 9);
    ref::Pixels expected = ref::Snapshot(*s);
    eref::Negative(&expected);
    EXPECT_EQ(fx::Negative(s.get()), 0);
    EXPECT_EQ(Diff(expected, *s), "") << Name(format);

    // Works on the negated picture, which both sides hold at this point.
    eref::Mono(&expected);
    EXPECT_EQ(fx::Mono(s.get()), 0);
    EXPECT_EQ(Diff(expected, *s), "") << Name(format);
  }
  // Twice negative restores 565 exactly; 8888 ends with the fourth byte 0.
  auto s = Make(565, kW, kH, 10);
  const ref::Pixels before = ref::Snapshot(*s);
  fx::Negative(s.get());
  fx::Negative(s.get());
  EXPECT_EQ(Diff(before, *s), "");
  auto t = Make(8888, 3, 1, 11);
  // A value other than 0, so that the 0 expected below can only have been written by Negative. The
  // second call must keep it at 0 and not invert it to 255.
  t->PixelRow(0)[3] = 0x5A;
  fx::Negative(t.get());
  EXPECT_EQ(t->PixelRow(0)[3], 0);
  fx::Negative(t.get());
  EXPECT_EQ(t->PixelRow(0)[3], 0);
}

TEST(EffectsColour, MonoOfKnownColours) {
  auto s = Make(565, 1, 1, 1);
  graphics::StorePixel(s->PixelRow(0), 2, 31u << 11);  // pure red: (248 + 0 + 0) / 3 = 82
  fx::Mono(s.get());
  // The grey 82 is cut to each field's width: 82 >> 3 = 10 for red and blue, 82 >> 2 = 20 for the
  // six bits of green.
  EXPECT_EQ(graphics::LoadPixel(s->PixelRow(0), 2), (82u >> 3) << 11 | (82u >> 2) << 5 | (82u >> 3));
  auto t = Make(8888, 1, 1, 1);
  // The fourth byte starts as 0xAB and takes no part in the average; Mono clears it.
  graphics::StorePixel(t->PixelRow(0), 4, 0xAB102030u);
  fx::Mono(t.get());
  EXPECT_EQ(graphics::LoadPixel(t->PixelRow(0), 4), 0x00202020u);  // (0x10 + 0x20 + 0x30) / 3 = 0x20
}

TEST(EffectsColour, NoiseFollowsTheGeneratorAcrossCalls) {
  for (int format : kFormats) {
    // The state outlives the surface and the loop pass, so each format starts again from 1.
    fx::SetNoiseState(1);
    auto s = Make(format, kW, kH, 12);
    ref::Pixels expected = ref::Snapshot(*s);
    // Odd width and a rectangle off the left edge: pairs from the clipped left edge, the last column left.
    uint32_t state = eref::Noise(&expected, -4, 2, 20, 5, 1);
    EXPECT_EQ(fx::Noise(s.get(), -4, 2, 20, 5), 0);
    EXPECT_EQ(Diff(expected, *s), "") << Name(format);
    // Equal states show that the effect drew as many numbers as the model, which equal pixels
    // alone would not prove.
    EXPECT_EQ(fx::NoiseState(), state);
    // A second call continues the sequence and gives another pattern.
    state = eref::Noise(&expected, -4, 2, 20, 5, state);
    fx::Noise(s.get(), -4, 2, 20, 5);
    EXPECT_EQ(Diff(expected, *s), "") << Name(format);
    EXPECT_EQ(fx::NoiseState(), state);
  }
  // The first pair after start comes from s = 1 * 1103515245 + 12345.
  fx::SetNoiseState(1);
  auto s = Make(8888, 4, 1, 13);
  fx::Noise(s.get(), 0, 0, 4, 1);
  // The sum is 1103527590; shifted right by 16 it gives 16838, whose low byte is 198. Pixels 0 and
  // 1 share that grey, and pixel 2 begins the next pair with a new number.
  const uint32_t v = ((1103515245u + 12345u) >> 16) & 0xFF;
  EXPECT_EQ(graphics::LoadPixel(s->PixelRow(0), 4), v * 0x010101u);
  EXPECT_EQ(graphics::LoadPixel(s->PixelRow(0) + 4, 4), v * 0x010101u);
  EXPECT_NE(graphics::LoadPixel(s->PixelRow(0) + 8, 4), v * 0x010101u);
  // Nothing left after clipping.
  EXPECT_EQ(fx::Noise(s.get(), 10, 0, 4, 1), 2);
}

TEST(EffectsColour, ShowGreyClipsLikeACopy) {
  const eref::Mask image = eref::RandomMask(13, 9, 14);
  for (int format : kFormats) {
    // Clipping on the left or top moves the image origin along: in the second case image pixel (4,
    // 3) lands at (0, 0). In the third, the negative origin puts image column 0 at x = 33.
    for (auto [x, y, sx, sy] : {std::array{2, 1, 0, 0}, std::array{-3, -2, 1, 1}, std::array{kW - 6, kH - 4, -2, 3}}) {
      auto s = Make(format, kW, kH, 15);
      ref::Pixels expected = ref::Snapshot(*s);
      eref::ShowGrey(&expected, x, y, 10, 8, image, sx, sy);
      EXPECT_EQ(fx::ShowGrey(s.get(), x, y, 10, 8, eref::View(image), sx, sy), 0);
      EXPECT_EQ(Diff(expected, *s), "") << Name(format);
    }
  }
  auto s = Make(555, 2, 1, 1);
  const uint8_t grey[2] = {0xF8, 0x47};
  fx::ShowGrey(s.get(), 0, 0, 2, 1, fx::MakeByteImage(grey, 2, 1), 0, 0);
  // 0x421 has the lowest bit of each five-bit field set, so the product repeats the grey in all
  // three: 31 gives 0x7FFF, and 0x47 >> 3 = 8 gives 0x2108.
  EXPECT_EQ(graphics::LoadPixel(s->PixelRow(0), 2), (0xF8u >> 3) * 0x421);
  EXPECT_EQ(graphics::LoadPixel(s->PixelRow(0) + 2, 2), (0x47u >> 3) * 0x421);
}

// A null pointer and a surface that was never created are treated alike and report 1, distinct
// from the 2 for an empty rectangle.
TEST(EffectsColour, MissingSurfaceDrawsNothing) {
  CDirectDrawSurface empty;
  EXPECT_EQ(fx::Tint(&empty, 10, 1, 2, 3), 1);
  EXPECT_EQ(fx::Negative(&empty), 1);
  EXPECT_EQ(fx::Mono(&empty), 1);
  EXPECT_EQ(fx::Noise(&empty, 0, 0, 4, 4), 1);
  EXPECT_EQ(fx::Tint(nullptr, 10, 1, 2, 3), 1);
}

}  // namespace
