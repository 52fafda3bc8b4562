// Rotated copies in every pixel format against the plain model of effects_reference.h, and the geometry a
// player sees: identity, a quarter turn clockwise, angles and rectangles out of range.

#include <gtest/gtest.h>

#include <cmath>

#include "effects_reference.h"
#include "graphics/effect_tables.h"

namespace {

namespace fx = graphics::effects;
using namespace eref;

// Destination size in pixels. Every test here except the 40 by 40 quarter turn and the table check
// draws into a surface this big.
constexpr int kDw = 71, kDh = 53;

struct Source {
  int sx, sy, w, h;
};
// The sheet is 21 by 15. In turn these take the whole sheet, a part inside it, a rectangle running
// past its right and bottom edges (10 + 20 > 21, 8 + 20 > 15) and one starting left of and above
// it.
const Source kSources[] = {{0, 0, 21, 15}, {3, 2, 12, 9}, {10, 8, 20, 20}, {-4, -3, 12, 10}};
// 1024 steps make a full turn, so 256 is a quarter and 512 a half. The last two lie outside
// 0..1023: -5 stands for 1019 and 2000 for 976.
const int kAngles[] = {0, 1, 100, 256, 512, 700, 1023, -5, 2000};

// Pictures with colour-key pixels scattered over them.
std::unique_ptr<CDirectDrawSurface> Sprite(int format, uint32_t seed) {
  auto s = Make(format, 21, 15, seed);
  const uint32_t green = eref::Colour(graphics::DrawingFormat(format), 0, 255, 0);
  for (int y = 0; y < 15; ++y) {
    // The starting column shifts by one per row, so the key pixels form diagonals: row 0 has them
    // at 0, 4, 8 and row 1 at 1, 5, 9.
    for (int x = y % 4; x < 21; x += 4) {
      uint8_t* p = s->PixelRow(y) + x * s->BytesPerPixel();
      graphics::StorePixel(p, s->BytesPerPixel(), green);
      if (s->BytesPerPixel() == 4) p[3] = static_cast<uint8_t>(x * 37);  // the key ignores the fourth byte
    }
  }
  return s;
}

TEST(EffectsRotate, RotateBltAndMaskedMatchModel) {
  // The mask is 62 by 48, so large zooms reach destination pixels that have no mask entry. At zoom
  // 3000 and a quarter turn, the last column of the whole sheet lies 10 columns from the centre
  // and lands about 29 rows below row 22, past mask row 47.
  const eref::Mask mask = eref::RandomMask(kDw - 9, kDh - 5, 3);  // smaller than the destination
  for (int format : kFormats) {
    for (const eref::Variant& v : {eref::kVariants[0], eref::kVariants[4]}) {  // plain code and AVX2
      eref::ScopedVariant variant(v);
      for (int angle : kAngles) {
        for (double zoom : {1024.0, 1536.0, 700.5, 4.0, 3000.0}) {
          for (const Source& src : kSources) {
            for (bool masked : {false, true}) {
              auto s = Sprite(format, 1);
              auto d = Make(format, kDw, kDh, 2);
              ref::Pixels expected = ref::Snapshot(*d);
              // Zoom 1024 is life size, so dividing by 2048 gives half of each zoomed side, and
              // the larger one sizes the box. For 21 by 15 at zoom 1536: 15.75 and 11.25 truncate
              // to 15 and 11, so m is 15. At zoom 4 every source truncates to 0.
              const double m = std::max(std::trunc(zoom * src.w / 2048.0), std::trunc(zoom * src.h / 2048.0));
              eref::Rotate(&expected, 20, 15, ref::Snapshot(*s), src.sx, src.sy, src.w, src.h, angle, zoom, src.w / 2,
                           src.h / 2, eref::BoxHalf(m), masked ? RotateMode::Masked : RotateMode::Key,
                           masked ? &mask : nullptr);
              const int result =
                  masked ? fx::RotateMaskedBlt(d.get(), 20, 15, s.get(), src.sx, src.sy, src.w, src.h, angle, zoom,
                                               eref::View(mask))
                         : fx::RotateBlt(d.get(), 20, 15, s.get(), src.sx, src.sy, src.w, src.h, angle, zoom);
              // A box of half size 0 reports 2, for nothing drawn. Format 0 reports 0 even then.
              EXPECT_EQ(result, eref::BoxHalf(m) == 0 && format != 0 ? 2 : 0);
              ASSERT_EQ(Diff(expected, *d), "")
                  << Name(format) << " " << v.name << " angle " << angle << " zoom " << zoom << " source " << src.sx
                  << "," << src.sy << (masked ? " masked" : "");
            }
          }
        }
      }
    }
  }
}

TEST(EffectsRotate, RotateAlphaBltMatchesModel) {
  struct Centre {
    int x, y;
  };
  // -1024 asks for the middle of the source, separately for each coordinate, as {5, -1024} shows.
  // The last two centres lie outside every source rectangle.
  const Centre centres[] = {{-1024, -1024}, {0, 0}, {5, -1024}, {30, 40}, {-7, 3}};
  for (int format : kFormats) {
    for (const eref::Variant& v : {eref::kVariants[0], eref::kVariants[4]}) {  // the table blend in either
      eref::ScopedVariant variant(v);
      for (int angle : {0, 100, 256, 700, -5}) {
        for (double zoom : {1024.0, 1300.0, 512.0}) {
          for (const Centre& c : centres) {
            for (const Source& src : kSources) {
              auto s = Make(format, 21, 15, 4);
              auto d = Make(format, kDw, kDh, 5);
              ref::Pixels expected = ref::Snapshot(*d);
              const int u = c.x == -1024 ? src.w / 2 : c.x, vv = c.y == -1024 ? src.h / 2 : c.y;
              // A centre away from the middle needs a box that reaches the farther side. With
              // width 21, u = 30 gives max(30, -9) = 30 and u = -7 gives max(-7, 28) = 28. These
              // are already distances from the centre, hence 1024 and not 2048.
              const double m = std::max(std::trunc(zoom * std::max(u, src.w - u) / 1024.0),
                                        std::trunc(zoom * std::max(vv, src.h - vv) / 1024.0));
              eref::Rotate(&expected, 25, 12, ref::Snapshot(*s), src.sx, src.sy, src.w, src.h, angle, zoom, u, vv,
                           eref::BoxHalf(m), RotateMode::Alpha, nullptr);
              // The raw centre goes in, -1024 included, so the function has to find the middle
              // itself and agree with u and vv above.
              const int result =
                  fx::RotateAlphaBlt(d.get(), 25, 12, s.get(), src.sx, src.sy, src.w, src.h, angle, zoom, c.x, c.y);
              EXPECT_TRUE(result == 0 || result == 2);
              ASSERT_EQ(Diff(expected, *d), "") << Name(format) << " " << v.name << " angle " << angle << " zoom "
                                                << zoom << " centre " << c.x << "," << c.y;
            }
          }
        }
      }
    }
  }
}

TEST(EffectsRotate, AngleZeroReproducesTheRectangle) {
  for (int format : kFormats) {
    auto s = Sprite(format, 6);
    auto d = Make(format, kDw, kDh, 7);
    const ref::Pixels before = ref::Snapshot(*d), src = ref::Snapshot(*s);
    EXPECT_EQ(fx::RotateBlt(d.get(), 10, 5, s.get(), 2, 1, 16, 12, 0, 1024.0), 0);
    const ref::Pixels after = ref::Snapshot(*d);
    for (int y = 0; y < kDh; ++y) {
      for (int x = 0; x < kDw; ++x) {
        const bool inside = x >= 10 && x < 26 && y >= 5 && y < 17;
        uint32_t want = eref::Px(before, x, y);
        // The inside check must come first: at x = 0 the source column would be -8. Key pixels
        // inside the rectangle keep the old destination colour.
        if (inside && !eref::IsGreen(src, eref::Px(src, x - 10 + 2, y - 5 + 1)))
          want = eref::Px(src, x - 10 + 2, y - 5 + 1);
        ASSERT_EQ(eref::Px(after, x, y), want) << Name(format) << " at " << x << "," << y;
      }
    }
  }
}

TEST(EffectsRotate, AngleIndex256TurnsAQuarterClockwise) {
  // A square picture whose top row is red, left column blue, the rest black: after a quarter turn
  // clockwise the top row is a column right of the centre and the left column a row above it.
  for (int format : kFormats) {
    auto s = Make(format, 9, 9, 8);
    s->Clear(0, 0, 0);
    s->Fill(0, 0, 9, 1, 255, 0, 0);
    // Starts at row 1, so the shared corner stays red; the blue check below skips k = 0 for that
    // reason.
    s->Fill(0, 1, 1, 8, 0, 0, 255);
    auto d = Make(format, 40, 40, 9);
    // White differs from all three source colours, so an untouched pixel cannot pass for a copied
    // black one.
    d->Clear(255, 255, 255);
    EXPECT_EQ(fx::RotateBlt(d.get(), 10, 10, s.get(), 0, 0, 9, 9, 256, 1024.0), 0);
    const ref::Pixels out = ref::Snapshot(*d);
    const int f = graphics::DrawingFormat(format);
    const uint32_t red = eref::Colour(f, 255, 0, 0), blue = eref::Colour(f, 0, 0, 255), black = 0;
    // Centre (14, 14): source (u + b, v - a) lands at (14 + a, 14 + b).
    for (int k = 0; k < 9; ++k) {
      EXPECT_EQ(eref::Px(out, 18, 10 + k), red) << Name(format) << " row " << k;  // the top row: column 14 + 4
      if (k > 0) {
        EXPECT_EQ(eref::Px(out, 18 - k, 10), blue) << Name(format) << " column " << k;  // the left column: row 10
      }
    }
    EXPECT_EQ(eref::Px(out, 14, 14), black);
    // Here a = -5 asks for source row 4 + 5 = 9, one past the last, so the background stays.
    EXPECT_EQ(eref::Px(out, 9, 14), eref::Colour(f, 255, 255, 255));
  }
}

TEST(EffectsRotate, OutOfRangeArgumentsDrawNothingOutsideTheBuffers) {
  for (int format : kFormats) {
    auto s = Make(format, 21, 15, 10);
    auto d = Make(format, kDw, kDh, 11);
    const ref::Pixels before = ref::Snapshot(*d);
    const int code0 = format == 0;
    // Just under the smallest zoom drawn: 4.0 is accepted in the model test above, while 3.99 is
    // refused with 1.
    EXPECT_EQ(fx::RotateBlt(d.get(), 0, 0, s.get(), 0, 0, 21, 15, 0, 3.99), code0 ? 0 : 1);
    EXPECT_EQ(fx::RotateBlt(d.get(), 0, 0, s.get(), 0, 0, 21, 15, 0, -1024.0), code0 ? 0 : 1);
    // NaN compares false with everything, so a plain "zoom < limit" test would let it through.
    EXPECT_EQ(fx::RotateBlt(d.get(), 0, 0, s.get(), 0, 0, 21, 15, 0, std::nan("")), code0 ? 0 : 1);
    EXPECT_EQ(fx::RotateAlphaBlt(d.get(), 0, 0, s.get(), 0, 0, 21, 15, 0, 2.0, -1024, -1024), code0 ? 0 : 1);
    EXPECT_EQ(fx::RotateBlt(d.get(), 500, 0, s.get(), 0, 0, 21, 15, 100, 1024.0), code0 ? 0 : 2);  // box outside
    EXPECT_EQ(fx::RotateBlt(d.get(), -500, -500, s.get(), 0, 0, 21, 15, 100, 1024.0), code0 ? 0 : 2);
    EXPECT_EQ(fx::RotateBlt(d.get(), 0, 0, s.get(), 0, 0, 0, 15, 100, 1024.0), code0 ? 0 : 2);    // empty rectangle
    EXPECT_EQ(fx::RotateBlt(d.get(), 0, 0, s.get(), 40, 0, 10, 10, 100, 1024.0), code0 ? 0 : 2);  // beyond the sheet
    // Position plus centre is 4000000000, more than a 32-bit int holds, and the zoomed extent is
    // far larger still.
    EXPECT_EQ(fx::RotateAlphaBlt(d.get(), 2000000000, 0, s.get(), 0, 0, 21, 15, 3, 1e12, 2000000000, 5), code0 ? 0 : 2);
    EXPECT_EQ(Diff(before, *d), "") << Name(format);
    CDirectDrawSurface empty;
    // These two results do not depend on the format: a missing destination gives 2 from the alpha
    // copy, a missing source 1 from the keyed one.
    EXPECT_EQ(fx::RotateAlphaBlt(&empty, 0, 0, s.get(), 0, 0, 21, 15, 0, 1024.0, -1024, -1024), 2);
    EXPECT_EQ(fx::RotateBlt(d.get(), 0, 0, &empty, 0, 0, 21, 15, 0, 1024.0), 1);
  }
  // Angle indexes outside 0..1023 turn like their value modulo 1024.
  auto s = Make(8888, 21, 15, 12);
  // The same seed gives both surfaces the same start, so they may differ only through the angle.
  // The second pair of calls draws over the first result, which is equal by then.
  auto a = Make(8888, kDw, kDh, 13), b = Make(8888, kDw, kDh, 13);
  fx::RotateAlphaBlt(a.get(), 20, 20, s.get(), 0, 0, 21, 15, 1024 * 7 + 300, 1100.0, -1024, -1024);
  fx::RotateAlphaBlt(b.get(), 20, 20, s.get(), 0, 0, 21, 15, 300, 1100.0, -1024, -1024);
  EXPECT_EQ(Diff(ref::Snapshot(*b), *a), "");
  // -100 + 1024 = 924. The % operator would leave -100 negative, so wrapping needs more than a
  // remainder.
  fx::RotateAlphaBlt(a.get(), 20, 20, s.get(), 0, 0, 21, 15, -100, 1100.0, -1024, -1024);
  fx::RotateAlphaBlt(b.get(), 20, 20, s.get(), 0, 0, 21, 15, 924, 1100.0, -1024, -1024);
  EXPECT_EQ(Diff(ref::Snapshot(*b), *a), "");
}

TEST(EffectsRotate, UsesTheSharedSineTables) {
  const CEffectTables& t = EffectTables();
  // The model can match pixel for pixel only if both sides use the same integer sines, so the
  // whole turn is compared.
  for (int a = 0; a < 1024; ++a) {
    ASSERT_EQ(t.Sine(a), eref::Sine(a));
    ASSERT_EQ(t.Cosine(a), eref::Cosine(a));
  }
  EXPECT_EQ(t.Sine(256), 1024);
  EXPECT_EQ(t.Cosine(256), 0);
  EXPECT_EQ(t.Sine(1024 + 256), 1024);
}

}  // namespace
