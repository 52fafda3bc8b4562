// Cross-fades, mask transitions, screen, recolouring and scaled additive copies in every pixel format and
// every realisation of the blends, against the plain model of effects_reference.h.

#include <gtest/gtest.h>

#include <array>

#include "effects_reference.h"

namespace {

namespace fx = graphics::effects;
using namespace eref;

// Runs each effect on a real surface and holds the result against a second computation. The
// comparison tests take a Snapshot of the destination before the call, let the model draw into
// that copy, run the effect on the surface and expect Diff to return an empty string. Where a
// ScopedVariant stands in the loop, it selects one realisation of the blends until the end of its
// scope, so it has to be created before the effect runs. Other tests pin return codes, dirty marks
// and pixel values worked out by hand.
constexpr int kW = 45, kH = 13;

// The destination rectangle and the origin in q. p has no origin of its own because CrossBlend
// reads it at the destination's coordinates.
struct Placement {
  int x, y, w, h, qx, qy;
};
// In order: fully inside, off the top left, off the bottom right, a negative q origin, a q that
// runs out early, and larger than everything. In the fifth, q is 33 x 11 and read from (10, 4), so
// it has only 23 columns and 7 rows for the 40 x 12 asked for.
const Placement kPlacements[] = {
    {3, 2, 30, 8, 1, 0},    {-6, -2, 30, 9, 0, 0}, {kW - 10, kH - 4, 30, 30, 2, 2},
    {0, 0, kW, kH, -5, -3}, {5, 1, 40, 12, 10, 4}, {0, 0, kW + 20, kH + 20, 0, 0},
};

TEST(EffectsBlend, CrossBlendMatchesModelInBothVariants) {
  for (int format : kFormats) {
    for (const eref::Variant& v : eref::kVariants) {
      eref::ScopedVariant variant(v);
      // The weights 0 and 255 are left out because they do not blend: 0 draws nothing and 255
      // copies q. CrossBlendEndWeights covers them.
      for (int g : {1, 77, 128, 200, 254}) {
        for (const Placement& pl : kPlacements) {
          auto d = Make(format, kW, kH, 1);
          auto p = Make(format, kW - 3, kH, 2);  // p smaller than the destination: only the shared part
          auto q = Make(format, 33, 11, 3);
          ref::Pixels expected = ref::Snapshot(*d);
          // The model is told which arithmetic is in force, since the two round differently in the
          // 16-bit formats.
          const eref::Rect want = eref::CrossBlend(&expected, ref::Snapshot(*p), pl.x, pl.y, pl.w, pl.h,
                                                   ref::Snapshot(*q), pl.qx, pl.qy, g, v.grouped);
          const platform::Rect got = fx::CrossBlend(d.get(), p.get(), pl.x, pl.y, pl.w, pl.h, q.get(), pl.qx, pl.qy, g);
          // ASSERT ends the test at the first wrong picture, so one fault does not repeat through
          // every remaining weight and placement.
          ASSERT_EQ(Diff(expected, *d), "") << Name(format) << " " << v.name << " weight " << g << " at " << pl.x;
          EXPECT_EQ(got.left, want.left);
          EXPECT_EQ(got.top, want.top);
          EXPECT_EQ(got.right, want.right);
          EXPECT_EQ(got.bottom, want.bottom);
          // The surface is new for each placement, so its dirty rectangle can only come from this
          // call and has to agree with the clipped area that was returned.
          EXPECT_EQ(d->GetDirty().left, want.left);
          EXPECT_EQ(d->GetDirty().bottom, want.bottom);
        }
      }
    }
  }
}

TEST(EffectsBlend, CrossBlendVariantsDifferOnlyIn16BitFormats) {
  // Weight 8: the table variant of 565 gives q the weight 9 (black p, white q: 31 * 9 >> 8 = 1, grouped 0);
  // that of 555 gives p 247 (white p, black q: 31 * 247 >> 8 = 29, grouped 30). The byte formats agree.
  struct Case {
    int format;
    int p, q;  // grey levels
    uint32_t grouped, tables;
  };
  // The levels are chosen so that one step of weight crosses a multiple of 256. For 565, 31 * 8 =
  // 248 stays below 256 while 31 * 9 = 279 passes it; for 555, 31 * 248 = 7688 lies above 30 * 256
  // = 7680 while 31 * 247 = 7657 lies below.
  const Case cases[] = {{565, 0, 255, 0, 1}, {555, 255, 0, 30, 29}, {8888, 0, 255, 8, 8}};
  for (const Case& c : cases) {
    for (bool grouped : {false, true}) {
      graphics::ScopedBlendVariant variant(grouped);
      auto d = Make(c.format, 8, 1, 1), p = Make(c.format, 8, 1, 2), q = Make(c.format, 8, 1, 3);
      p->Clear(c.p, c.p, c.p);
      q->Clear(c.q, c.q, c.q);
      fx::CrossBlend(d.get(), p.get(), 0, 0, 8, 1, q.get(), 0, 0, 8);
      // Blue sits in the lowest bits of each of these formats: eight bits in 8888, five in 565 and
      // 555.
      const uint32_t blue = graphics::LoadPixel(d->PixelRow(0), d->BytesPerPixel()) & (c.format == 8888 ? 255 : 31);
      EXPECT_EQ(blue, grouped ? c.grouped : c.tables) << Name(c.format) << (grouped ? " grouped" : " tables");
    }
  }
}

TEST(EffectsBlend, CrossBlendEndWeights) {
  for (int format : kFormats) {
    auto d = Make(format, kW, kH, 4), p = Make(format, kW, kH, 5), q = Make(format, kW, kH, 6);
    const ref::Pixels before = ref::Snapshot(*d);
    // Weight 0 returns an all-zero rectangle and leaves the surface unmarked, so a following
    // present has nothing to copy on its account.
    const platform::Rect none = fx::CrossBlend(d.get(), p.get(), 0, 0, kW, kH, q.get(), 0, 0, 0);
    EXPECT_TRUE(none.left == 0 && none.top == 0 && none.right == 0 && none.bottom == 0);
    EXPECT_EQ(Diff(before, *d), "");
    EXPECT_FALSE(d->HasDirty());
    // 255: a plain copy of q.
    ref::Pixels expected = ref::Snapshot(*d);
    ref::Apply(&expected, ref::Snapshot(*q), {2, 1, 20, 5, 3, 4}, ref::Op::Copy, false);
    const platform::Rect all = fx::CrossBlend(d.get(), p.get(), 2, 1, 20, 5, q.get(), 3, 4, 255);
    EXPECT_EQ(Diff(expected, *d), "") << Name(format);
    // The right and bottom edges are exclusive: 2 + 20 = 22 and 1 + 5 = 6.
    EXPECT_EQ(all.right, 22);
    EXPECT_EQ(all.bottom, 6);
  }
}

TEST(EffectsBlend, CrossBlendOntoItsOwnSurfaces) {
  // The destination may be p (in place) and q at another position.
  for (int format : kFormats) {
    auto d = Make(format, kW, kH, 7);
    ref::Pixels expected = ref::Snapshot(*d);
    // The model reads from this untouched copy, so its result cannot depend on the order in which
    // pixels are written.
    const ref::Pixels source = expected;
    // No variant is forced in this test, so the model's last argument has to match the default
    // arithmetic, here the grouped one. The pixel at (x, y) takes q from (x + 2, y + 1), which a
    // pass from top left to bottom right has not yet overwritten.
    eref::CrossBlend(&expected, source, 4, 2, 20, 8, source, 6, 3, 99, true);
    fx::CrossBlend(d.get(), d.get(), 4, 2, 20, 8, d.get(), 6, 3, 99);
    EXPECT_EQ(Diff(expected, *d), "") << Name(format);
  }
}

TEST(EffectsBlend, MaskBlendCoversEveryWeightAndValue) {
  // p's bytes run through every value and the mask through every weight: all 65536 pairs of T1/T2.
  for (int format : {888, 8888, 0}) {
    for (const eref::Variant& v : eref::kVariants) {
      eref::ScopedVariant variant(v);
      auto d = Make(format, 256, 256, 1), p = Make(format, 256, 256, 2), q = Make(format, 256, 256, 3);
      eref::Mask mask{256, 256, std::vector<uint8_t>(65536)};
      for (int y = 0; y < 256; ++y) {
        for (int x = 0; x < 256; ++x) {
          // The column gives the value and the row the weight. At (200, 3) the bytes of p are 200,
          // those of q are 55 and the mask is 3, so q runs through the values in the opposite
          // direction.
          std::memset(p->PixelRow(y) + x * p->BytesPerPixel(), x, p->BytesPerPixel());
          std::memset(q->PixelRow(y) + x * q->BytesPerPixel(), 255 - x, q->BytesPerPixel());
          mask.data[y * 256 + x] = static_cast<uint8_t>(y);
        }
      }
      ref::Pixels expected = ref::Snapshot(*d);
      // Unlike CrossBlend, this model takes no variant: every realisation must produce the same
      // pixels.
      eref::MaskBlend(&expected, ref::Snapshot(*p), ref::Snapshot(*q), mask);
      EXPECT_EQ(fx::MaskBlend(d.get(), p.get(), q.get(), eref::View(mask)), 0);
      EXPECT_EQ(Diff(expected, *d), "") << Name(format) << " " << v.name;
    }
  }
}

TEST(EffectsBlend, MaskBlendBlendsOnlyWhatEveryBufferCovers) {
  struct Sizes {
    int pw, ph, qw, qh, mw, mh;
  };
  // The wide secondary surface over 1024-wide scenes, scaled down; masks of any size.
  const Sizes cases[] = {{kW, kH, kW, kH, kW, kH},
                         {kW - 8, kH, kW - 8, kH, kW - 8, kH},
                         {kW, kH - 2, kW - 5, kH, kW - 1, kH - 4},
                         {kW + 5, kH + 3, kW + 2, kH + 1, 7, 3}};
  for (int format : kFormats) {
    for (const eref::Variant& v : eref::kVariants) {
      eref::ScopedVariant variant(v);
      for (const Sizes& c : cases) {
        auto d = Make(format, kW, kH, 8), p = Make(format, c.pw, c.ph, 9), q = Make(format, c.qw, c.qh, 10);
        const eref::Mask mask = eref::RandomMask(c.mw, c.mh, 11);
        ref::Pixels expected = ref::Snapshot(*d);
        eref::MaskBlend(&expected, ref::Snapshot(*p), ref::Snapshot(*q), mask);
        EXPECT_EQ(fx::MaskBlend(d.get(), p.get(), q.get(), eref::View(mask)), 0);
        EXPECT_EQ(Diff(expected, *d), "") << Name(format) << " " << v.name << " mask " << c.mw;
        // The whole destination is marked dirty even when a small mask lets only a corner of it
        // change.
        const platform::Rect dirty = d->GetDirty();
        EXPECT_TRUE(dirty.left == 0 && dirty.top == 0 && dirty.right == kW && dirty.bottom == kH);
      }
    }
  }
}

TEST(EffectsBlend, MaskBlendInPlace) {
  for (int format : kFormats) {
    auto d = Make(format, kW, kH, 12), q = Make(format, kW, kH, 13);
    const eref::Mask mask = eref::RandomMask(kW, kH, 14);
    ref::Pixels expected = ref::Snapshot(*d);
    // Both snapshots of the destination are taken before the effect runs, because afterwards d no
    // longer holds the p that the model needs.
    eref::MaskBlend(&expected, ref::Snapshot(*d), ref::Snapshot(*q), mask);
    fx::MaskBlend(d.get(), d.get(), q.get(), eref::View(mask));
    EXPECT_EQ(Diff(expected, *d), "") << Name(format);
  }
}

// Sources whose pixels include the colour key and magenta.
std::unique_ptr<CDirectDrawSurface> KeyedSource(int format, int w, int h, uint32_t seed) {
  auto s = Make(format, w, h, seed);
  for (int y = 0; y < h; ++y) {
    // Every third pixel is replaced, shifted by one column per row, and green and magenta
    // alternate. Row 0 gets green at 0, magenta at 3 and green at 6; the other pixels keep their
    // seeded colours.
    for (int x = (y % 3); x < w; x += 3) {
      const bool green = (x + y) % 2 == 0;
      const uint32_t key =
          eref::Colour(graphics::DrawingFormat(format), green ? 0 : 255, green ? 255 : 0, green ? 0 : 255);
      graphics::StorePixel(s->PixelRow(y) + x * s->BytesPerPixel(), s->BytesPerPixel(), key);
    }
  }
  return s;
}

TEST(EffectsBlend, ScreenAndRecolourCopies) {
  // The last rectangle combines an overhang with a negative source origin: the source's first
  // pixel lands at (41, 11), which leaves 4 columns and 2 rows inside the destination.
  const std::array<int, 6> rects[] = {{2, 1, 20, 8, 0, 0}, {-4, -3, 25, 12, 2, 1}, {kW - 7, kH - 3, 20, 20, -3, -1}};
  for (int format : kFormats) {
    for (const auto& r : rects) {
      auto d = Make(format, kW, kH, 20);
      auto s = KeyedSource(format, 30, 12, 21);
      ref::Pixels expected = ref::Snapshot(*d);
      eref::ScreenBlt(&expected, r[0], r[1], r[2], r[3], ref::Snapshot(*s), r[4], r[5]);
      EXPECT_EQ(fx::ScreenBlt(d.get(), r[0], r[1], r[2], r[3], s.get(), r[4], r[5]), 0);
      EXPECT_EQ(Diff(expected, *d), "") << Name(format) << " screen";
      // ScreenBlt leaves marking to its caller, whereas RecolourBlt marks the surface itself. This
      // check must stay ahead of the recolour call, which sets the mark.
      EXPECT_FALSE(d->HasDirty());

      // Drawn on top of the screened picture in both the model and the surface, so the two stay in
      // step.
      eref::RecolourBlt(&expected, r[0], r[1], r[2], r[3], ref::Snapshot(*s), r[4], r[5], 12, 200, 99);
      EXPECT_EQ(fx::RecolourBlt(d.get(), r[0], r[1], r[2], r[3], s.get(), r[4], r[5], 12, 200, 99), 0);
      EXPECT_EQ(Diff(expected, *d), "") << Name(format) << " recolour";
      EXPECT_TRUE(d->HasDirty());
    }
    auto d = Make(format, kW, kH, 22);
    auto s = Make(format, 30, 12, 23);
    // Nothing remains after clipping, here beyond the destination and in the next call beyond the
    // 30-pixel source. That reports 2, except in format 0, which reports 0.
    EXPECT_EQ(fx::ScreenBlt(d.get(), kW, 0, 5, 5, s.get(), 0, 0), format == 0 ? 0 : 2);
    EXPECT_EQ(fx::RecolourBlt(d.get(), 0, 0, 5, 5, s.get(), 30, 0, 1, 2, 3), format == 0 ? 0 : 2);
    EXPECT_FALSE(d->HasDirty());
  }
}

// Each byte becomes d + s * (255 - d) / 256. The added part is not negative, and a source byte of
// 0 leaves the destination byte as it was.
TEST(EffectsBlend, ScreenBrightensAndNeverDarkens) {
  auto d = Make(8888, 1, 1, 1), s = Make(8888, 1, 1, 2);
  graphics::StorePixel(d->PixelRow(0), 4, 0x80FF4000u);
  graphics::StorePixel(s->PixelRow(0), 4, 0xFF00FFFFu);
  fx::ScreenBlt(d.get(), 0, 0, 1, 1, s.get(), 0, 0);
  // bytes: 0x00 + 255 * 255 / 256 = 254; 0x40 + 255 * 191 / 256 = 254; 0xFF stays; fourth 0x80 + 126 = 254.
  EXPECT_EQ(graphics::LoadPixel(d->PixelRow(0), 4), 0xFEFFFEFEu);
}

TEST(EffectsBlend, AddScaledWithAndWithoutMask) {
  struct Case {
    int dx, dy, w, h;
  };
  // The 17 x 9 source is stretched, shrunk to 3 x 2 and flattened to a single row, with overhangs
  // on every side of the destination.
  const Case cases[] = {{3, 2, 20, 7}, {-5, -2, 60, 30}, {kW - 4, kH - 3, 9, 9}, {0, 0, 3, 2}, {1, 1, 100, 1}};
  for (int format : kFormats) {
    for (const Case& c : cases) {
      auto s = Make(format, 17, 9, 30);
      auto d = Make(format, kW, kH, 31);
      ref::Pixels expected = ref::Snapshot(*d);
      eref::AddScaled(&expected, c.dx, c.dy, c.w, c.h, ref::Snapshot(*s), nullptr);
      EXPECT_EQ(fx::AddScaledBlt(d.get(), c.dx, c.dy, c.w, c.h, s.get()), 0);
      EXPECT_EQ(Diff(expected, *d), "") << Name(format) << " at " << c.dx;

      const eref::Mask mask = eref::RandomMask(kW - 6, kH - 2, 32);  // smaller than the destination
      eref::AddScaled(&expected, c.dx, c.dy, c.w, c.h, ref::Snapshot(*s), &mask);
      // The mask is 39 x 11, so the third case, starting at x = 41, lies wholly outside it and
      // draws nothing.
      const bool misses_mask = c.dx >= mask.width || c.dy >= mask.height;
      EXPECT_EQ(fx::AddScaledMaskedBlt(d.get(), c.dx, c.dy, c.w, c.h, s.get(), eref::View(mask)),
                misses_mask && format != 0 ? 2 : 0);
      EXPECT_EQ(Diff(expected, *d), "") << Name(format) << " masked at " << c.dx;
    }
    auto s = Make(format, 17, 9, 33);
    auto d = Make(format, kW, kH, 34);
    const ref::Pixels before = ref::Snapshot(*d);
    // A zero or negative size is an empty rectangle: it does not mirror the picture, and the
    // destination stays unchanged.
    for (auto [w, h] : {std::pair{0, 5}, std::pair{5, 0}, std::pair{-3, 5}, std::pair{5, -1}}) {
      EXPECT_EQ(fx::AddScaledBlt(d.get(), 0, 0, w, h, s.get()), format == 0 ? 0 : 2);
    }
    EXPECT_EQ(Diff(before, *d), "");
  }
}

// A missing surface, an empty mask or a differing pixel format is reported as 1. RotateAlphaBlt
// reports 2 instead, and CrossBlend, which returns a rectangle, gives an empty one. The final Diff
// proves that none of the calls touched d.
TEST(EffectsBlend, SurfacesMissingOrOfOtherFormats) {
  auto d = Make(8888, 8, 8, 1);
  auto other = Make(565, 8, 8, 2);
  CDirectDrawSurface empty;
  const ref::Pixels before = ref::Snapshot(*d);
  const platform::Rect r = fx::CrossBlend(d.get(), other.get(), 0, 0, 8, 8, d.get(), 0, 0, 100);
  EXPECT_TRUE(r.Empty());
  const uint8_t mask[64] = {};
  EXPECT_EQ(fx::MaskBlend(d.get(), d.get(), &empty, fx::MakeByteImage(mask, 8, 8)), 1);
  EXPECT_EQ(fx::MaskBlend(d.get(), d.get(), d.get(), fx::ByteImage{}), 1);
  EXPECT_EQ(fx::ScreenBlt(d.get(), 0, 0, 8, 8, other.get(), 0, 0), 1);
  EXPECT_EQ(fx::AddScaledBlt(d.get(), 0, 0, 8, 8, &empty), 1);
  EXPECT_EQ(fx::ScreenBlt(nullptr, 0, 0, 8, 8, d.get(), 0, 0), 1);
  EXPECT_EQ(fx::RecolourBlt(d.get(), 0, 0, 8, 8, nullptr, 0, 0, 1, 2, 3), 1);
  EXPECT_EQ(fx::ZoomBlt(nullptr, 0, 0, d.get(), 1024), 1);
  EXPECT_EQ(fx::RotateAlphaBlt(nullptr, 0, 0, d.get(), 0, 0, 8, 8, 0, 1024.0, -1024, -1024), 2);
  EXPECT_EQ(fx::DrawLine(nullptr, 0, 0, 5, 5, 100), 1);
  EXPECT_TRUE(fx::CrossBlend(nullptr, d.get(), 0, 0, 8, 8, d.get(), 0, 0, 100).Empty());
  EXPECT_EQ(Diff(before, *d), "");
}

}  // namespace
