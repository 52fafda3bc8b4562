// Bilinear zoom in every pixel format against the plain model of effects_reference.h, with the sizes and
// positions that scripts can produce.

#include <gtest/gtest.h>

#include "effects_reference.h"

namespace {

namespace fx = graphics::effects;
using namespace eref;

// Draws small generated surfaces with ZoomBlt and ZoomAlphaBlt and checks pixels, alpha planes and
// return codes. The model tests snapshot both surfaces before the call, let eref::Zoom draw the
// same plan into the destination's snapshot, and compare that with the real destination
// afterwards. Zoom is counted in 1024ths, so 1024 keeps the size. Outside format 0, the code is 1
// when the scaled width is not positive, 2 when the height is not, and 3 when the result lies off
// the destination; format 0 answers 0 in these cases.
constexpr int kDw = 61, kDh = 37;

struct At {
  int x, y;
};
// Inside, over the top left corner, over the bottom right corner (49, 31), and far left. At x =
// -40 a 23-pixel source is out of sight at zoom 1024, but at 2048 it is 46 wide and 6 columns
// show.
const At kPositions[] = {{3, 2}, {-7, -5}, {kDw - 12, kDh - 6}, {-40, 10}};

TEST(EffectsZoom, ZoomBltMatchesModel) {
  for (int format : kFormats) {
    for (const eref::Variant& v : {eref::kVariants[0], eref::kVariants[3]}) {  // plain code and SSE2
      eref::ScopedVariant variant(v);
      for (int zoom : {1024, 1536, 2048, 700, 333, 3000, 1}) {
        for (const At& at : kPositions) {
          auto s = Make(format, 23, 17, 1);
          auto d = Make(format, kDw, kDh, 2);
          const ref::Pixels src = ref::Snapshot(*s);
          ref::Pixels expected = ref::Snapshot(*d);
          // Zoom 1 gives 23 * 1 / 1024 = 0 columns, which leads to the branch that expects no
          // drawing.
          const eref::ZoomPlan plan = eref::ZoomBltPlan(src, zoom);
          const int result = fx::ZoomBlt(d.get(), at.x, at.y, s.get(), zoom);
          if (plan.dw <= 0) {
            EXPECT_EQ(result, format == 0 ? 0 : 1);
          } else {
            // ZoomBlt takes no opacity; the model gets 0 here, a value outside the 1 to 255 the
            // alpha test hands it.
            eref::Zoom(&expected, at.x, at.y, src, plan, 0);
            // Only left and top need testing, since no position starts beyond the right or bottom
            // edge. Zoom 333 makes the picture 7 by 5, so at (-7, -5) it ends exactly at 0 and
            // counts as off.
            const bool off = at.x + plan.dw <= 0 || at.y + plan.dh <= 0;
            EXPECT_EQ(result, off && format != 0 ? 3 : 0);
          }
          // Compared in the undrawn cases too: the expected picture is then still the first
          // snapshot, so a stray write shows up.
          EXPECT_EQ(Diff(expected, *d), "")
              << Name(format) << " " << v.name << " zoom " << zoom << " at " << at.x << "," << at.y;
        }
      }
    }
  }
}

TEST(EffectsZoom, ZoomAlphaBltMatchesModel) {
  struct Rect {
    int sx, sy, w, h;
  };
  const Rect rects[] = {{0, 0, 23, 17}, {4, 3, 10, 9}, {-5, -2, 12, 8}, {15, 10, 30, 30}, {22, 16, 1, 1}};
  for (int format : kFormats) {
    for (const eref::Variant& v : {eref::kVariants[0], eref::kVariants[3], eref::kVariants[4]}) {
      eref::ScopedVariant variant(v);
      // Zooms from about a half up take a column's neighbours from eight texels in a row; smaller ones
      // gather them.
      for (int zoom : {1024, 1536, 2048, 640, 1590, 520, 400, 333}) {
        for (int opacity : {1, 128, 255}) {
          for (const Rect& r : rects) {
            for (const At& at : kPositions) {
              auto s = Make(format, 23, 17, 3);
              auto d = Make(format, kDw, kDh, 4);
              const ref::Pixels src = ref::Snapshot(*s);
              ref::Pixels expected = ref::Snapshot(*d);
              // The rectangle limited to the source as the operation limits it.
              const int sx = std::max(r.sx, 0), sy = std::max(r.sy, 0);
              const int w = std::min(r.w, 23 - sx), h = std::min(r.h, 17 - sy);
              const eref::ZoomPlan plan = eref::ZoomAlphaPlan(src, sx, sy, w, h, zoom);
              const int result = fx::ZoomAlphaBlt(d.get(), at.x, at.y, s.get(), r.sx, r.sy, r.w, r.h, zoom, opacity);
              if (plan.dw <= 0 || plan.dh <= 0) {
                EXPECT_EQ(result, format == 0 ? 0 : plan.dw <= 0 ? 1 : 2);
              } else {
                eref::Zoom(&expected, at.x, at.y, src, plan, opacity);
                EXPECT_TRUE(result == 0 || result == 3);
              }
              EXPECT_EQ(Diff(expected, *d), "") << Name(format) << " " << v.name << " zoom " << zoom << " opacity "
                                                << opacity << " rect " << r.sx << "," << r.sy;
            }
          }
        }
      }
    }
  }
}

TEST(EffectsZoom, ZoomOfOneIsAnExactCopy) {
  // Steps of 65536 and fractions 0: every pixel samples its own source pixel; opaque alpha copies it
  // exactly in the byte formats, and the destination's alpha plane grows by the source alpha.
  for (int format : {888, 8888, 0}) {
    auto s = Make(format, 19, 7, 5);
    auto d = Make(format, 30, 12, 6);
    for (int i = 0; i < 19 * 7; ++i) s->GetAlpha()[i] = 255;
    std::memset(d->GetAlpha(), 0, 30 * 12);
    // Lies under source pixel (3, 2), as the picture is drawn at (2, 1). 100 + 255 must stop at
    // 255 and not wrap.
    d->GetAlpha()[30 * 3 + 5] = 100;
    EXPECT_EQ(fx::ZoomBlt(d.get(), 2, 1, s.get(), 1024), 0);
    for (int y = 0; y < 7; ++y) {
      for (int x = 0; x < 19; ++x) {
        // Three bytes only, so the fourth byte of a 32-bit pixel is left out of the comparison.
        ASSERT_EQ(
            std::memcmp(d->PixelRow(y + 1) + (x + 2) * d->BytesPerPixel(), s->PixelRow(y) + x * s->BytesPerPixel(), 3),
            0)
            << Name(format) << " " << x << "," << y;
        ASSERT_EQ(d->AlphaRow(y + 1)[x + 2], 255);
      }
    }
    // Half-transparent source: the alpha plane adds up (limited to 255).
    for (int i = 0; i < 19 * 7; ++i) s->GetAlpha()[i] = 60;
    std::memset(d->GetAlpha(), 0, 30 * 12);
    // Under source pixel (0, 0): 250 + 60 = 310 is limited to 255, while its neighbour starts at 0
    // and becomes 60.
    d->GetAlpha()[30 * 1 + 2] = 250;
    fx::ZoomBlt(d.get(), 2, 1, s.get(), 1024);
    EXPECT_EQ(d->AlphaRow(1)[2], 255);
    EXPECT_EQ(d->AlphaRow(1)[3], 60);
    EXPECT_EQ(d->AlphaRow(0)[2], 0);
  }
}

TEST(EffectsZoom, ZoomOfTwoDoublesTheSize) {
  // A 100-pixel source becomes 200 pixels with a step of half a pixel.
  for (int format : kFormats) {
    auto s = Make(format, 100, 3, 7);
    auto d = Make(format, 250, 8, 8);
    for (int i = 0; i < 300; ++i) s->GetAlpha()[i] = 255;
    d->Clear(0, 0, 0);
    // With the destination's alpha at 0 and the source's at 255, the alpha plane marks exactly
    // which pixels were drawn: 200 columns and 3 * 2 = 6 rows.
    std::memset(d->GetAlpha(), 0, 250 * 8);
    fx::ZoomBlt(d.get(), 0, 0, s.get(), 2048);
    const ref::Pixels src = ref::Snapshot(*s);
    for (int x = 0; x < 250; ++x) EXPECT_EQ(d->AlphaRow(0)[x], x < 200 ? 255 : 0) << Name(format) << " column " << x;
    for (int y = 0; y < 8; ++y) EXPECT_EQ(d->AlphaRow(y)[0], y < 6 ? 255 : 0);
    const eref::ZoomPlan plan = eref::ZoomBltPlan(src, 2048);
    EXPECT_EQ(plan.dw, 200);
    // Steps are 16.16 fixed point: 65536 is one source pixel, so half a pixel is 32768.
    EXPECT_EQ(plan.step_x, 32768u);
  }
}

TEST(EffectsZoom, SizesOutOfRangeDrawNothing) {
  for (int format : kFormats) {
    auto s = Make(format, 100, 50, 9);
    auto d = Make(format, 40, 30, 10);
    const ref::Pixels before = ref::Snapshot(*d);
    // True for format 0, whose expected code is 0 wherever the others report a reason.
    const int code0 = format == 0;
    EXPECT_EQ(fx::ZoomBlt(d.get(), 0, 0, s.get(), 10), code0 ? 0 : 1);       // width 0
    EXPECT_EQ(fx::ZoomBlt(d.get(), 0, 0, s.get(), -2048), code0 ? 0 : 1);    // negative
    // The bounds are exact: x = 40 is the first column past the destination, and -100 puts the
    // right edge of a 100-pixel picture at 0.
    EXPECT_EQ(fx::ZoomBlt(d.get(), 40, 0, s.get(), 1024), code0 ? 0 : 3);    // off the right
    EXPECT_EQ(fx::ZoomBlt(d.get(), -100, 0, s.get(), 1024), code0 ? 0 : 3);  // off the left
    auto flat = Make(format, 100, 2, 11);
    // The width survives as 100 * 400 / 1024 = 39, but 2 * 400 / 1024 rounds down to 0 rows.
    EXPECT_EQ(fx::ZoomBlt(d.get(), 0, 0, flat.get(), 400), code0 ? 0 : 2);  // height 0
    // Opacities outside 1 to 255 return 0 in each format, unlike sizes that scale to nothing.
    EXPECT_EQ(fx::ZoomAlphaBlt(d.get(), 0, 0, s.get(), 0, 0, 10, 10, 1024, 0), 0);
    EXPECT_EQ(fx::ZoomAlphaBlt(d.get(), 0, 0, s.get(), 0, 0, 10, 10, 1024, 256), 0);
    EXPECT_EQ(fx::ZoomAlphaBlt(d.get(), 0, 0, s.get(), 0, 0, 10, 10, 1024, -5), 0);
    // Empty rectangles (also after limiting them to the source) scale to width or height 0.
    EXPECT_EQ(fx::ZoomAlphaBlt(d.get(), 0, 0, s.get(), 0, 0, 0, 10, 1024, 100), code0 ? 0 : 1);
    EXPECT_EQ(fx::ZoomAlphaBlt(d.get(), 0, 0, s.get(), 0, 0, -4, 10, 1024, 100), code0 ? 0 : 1);
    EXPECT_EQ(fx::ZoomAlphaBlt(d.get(), 0, 0, s.get(), 0, 0, 10, 0, 1024, 100), code0 ? 0 : 2);
    // An origin at the source's width leaves min(10, 100 - 100) = 0 columns.
    EXPECT_EQ(fx::ZoomAlphaBlt(d.get(), 0, 0, s.get(), 100, 0, 10, 10, 1024, 100), code0 ? 0 : 1);
    EXPECT_EQ(fx::ZoomAlphaBlt(d.get(), 0, 0, s.get(), 0, 50, 10, 10, 1024, 100), code0 ? 0 : 2);
    EXPECT_EQ(fx::ZoomAlphaBlt(d.get(), 0, 0, s.get(), 0, 0, 10, 10, 50, 100), code0 ? 0 : 1);
    EXPECT_EQ(fx::ZoomAlphaBlt(d.get(), 0, 0, s.get(), 0, 0, 10, 10, -1024, 100), code0 ? 0 : 1);
    EXPECT_EQ(fx::ZoomAlphaBlt(d.get(), 0, 0, s.get(), 0, 0, 100, 1, 512, 100), code0 ? 0 : 2);
    // Huge zooms and positions stay inside the buffers.
    EXPECT_EQ(fx::ZoomAlphaBlt(d.get(), -2000000000, 0, s.get(), 0, 0, 100, 50, 2000000000, 100), code0 ? 0 : 3);
    // The scaled width is 100 * 2000000000 / 1024 = 195312500. Both that product and the right
    // edge, 2195312500, exceed a 32-bit int, so neither may be computed in one.
    EXPECT_EQ(fx::ZoomBlt(d.get(), 2000000000, 2000000000, s.get(), 2000000000), code0 ? 0 : 3);
    EXPECT_EQ(Diff(before, *d), "") << Name(format);
    CDirectDrawSurface empty;
    EXPECT_EQ(fx::ZoomAlphaBlt(&empty, 0, 0, s.get(), 0, 0, 10, 10, 1024, 100), 0);
    // An empty source gives 1 even in format 0, while an empty destination gives 0.
    EXPECT_EQ(fx::ZoomBlt(d.get(), 0, 0, &empty, 1024), 1);
  }
}

TEST(EffectsZoom, HugeZoomRepeatsTheEdgePixels) {
  // Positions far past the last column sample the edge (never outside the picture or its alpha plane).
  for (int format : kFormats) {
    for (const eref::Variant& v : {eref::kVariants[0], eref::kVariants[3]}) {
      eref::ScopedVariant variant(v);
      auto s = Make(format, 4, 3, 12);
      auto d = Make(format, 50, 40, 13);
      const ref::Pixels src = ref::Snapshot(*s);
      ref::Pixels expected = ref::Snapshot(*d);
      // The 3 by 2 part grows to 87 by 58 and covers the whole destination. Its bottom visible
      // row, 42, samples about 1.4 rows into the part, between the last source row and one that
      // does not exist, so the last row has to be repeated.
      eref::Zoom(&expected, -5, -3, src, eref::ZoomAlphaPlan(src, 1, 1, 3, 2, 30000), 200);
      fx::ZoomAlphaBlt(d.get(), -5, -3, s.get(), 1, 1, 3, 2, 30000, 200);
      EXPECT_EQ(Diff(expected, *d), "") << Name(format) << " " << v.name;
    }
  }
}

}  // namespace
