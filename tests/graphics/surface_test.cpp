// Surface life cycle, fills, the dirty rectangle, the registry, stretching, pictures in and out, the
// bitmap-only format 0 and unknown formats.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/log.h"
#include "graphics/blend_tables.h"
#include "graphics/cpu_features.h"
#include "graphics/pixel_format.h"
#include "graphics/surface.h"
#include "graphics/surface_registry.h"
#include "reference.h"
#include "support/temp_dir.h"
#include "support_surfaces.h"

namespace {

using testsupport::ScopedDisplayFormat;

// These tests drive surfaces through creation, fills, copies, blends, stretches and picture
// loading, and compare the pixels with values worked out separately, by hand or by the per-pixel
// reference model. A surface takes its format from the display format when it is created, so a
// test sets that format first and then creates its surfaces. The results checked follow one
// pattern: 0 for done, 1 for refused, 2 for nothing left to draw or a save that could not be
// written, and 3 for a missing surface or mismatched formats. Format 0 is the exception, since its
// drawing calls report 0 even when nothing is drawn.
const int kFormats[] = {555, 565, 888, 8888};

// Both coordinates must lie on the surface, as nothing here checks them. At four bytes a pixel the
// top byte is part of the result, so expected values have to account for it.
uint32_t PixelAt(const CDirectDrawSurface& s, int x, int y) {
  return graphics::LoadPixel(s.PixelRow(y) + x * s.BytesPerPixel(), s.BytesPerPixel());
}

TEST(SurfaceCreate, MakesZeroedPixelsAndAlphaWithTwoSpareRowsAndRegisters) {
  for (int f : kFormats) {
    ScopedDisplayFormat format(f);
    CDirectDrawSurface s;
    EXPECT_FALSE(s.HasSurface());
    ASSERT_EQ(s.Create(13, 7), 0);
    EXPECT_EQ(s.Format(), f);
    EXPECT_EQ(s.Width(), 13);
    EXPECT_EQ(s.Height(), 7);
    EXPECT_GE(s.Pitch(), 13 * s.BytesPerPixel());
    EXPECT_EQ(s.Lock(), s.PixelRow(0));
    // Nine rows are the seven visible ones plus the two spare ones, and the loop runs over the
    // full pitch so that row padding is checked too. The alpha plane has no spare rows or padding,
    // just 13 * 7 bytes.
    for (int i = 0; i < s.Pitch() * 9; ++i) ASSERT_EQ(s.Lock()[i], 0);
    for (int i = 0; i < 13 * 7; ++i) ASSERT_EQ(s.GetAlpha()[i], 0);
    EXPECT_EQ(s.HasAlpha(), 0);
    EXPECT_TRUE(SurfaceRegistry().Contains(&s));
    EXPECT_EQ(s.Create(5, 5), 1) << "a second Create is refused";
    EXPECT_EQ(s.Width(), 13);
    EXPECT_EQ(s.GetFileName(), "");
    EXPECT_EQ(s.Restore(), 0);
    EXPECT_EQ(s.ReceiverName(), "CDirectDrawSurface");
  }
}

TEST(SurfaceCreate, RegistryHasNoDuplicatesAndForgetsReleasedSurfaces) {
  // Counts are taken relative to this value because the registry is shared by the whole process
  // and may already hold other surfaces.
  const int before = SurfaceRegistry().Count();
  {
    CDirectDrawSurface a, b;
    ASSERT_EQ(a.Create(4, 4), 0);
    ASSERT_EQ(b.Create(4, 4), 0);
    // Create has already registered this surface, so adding it again must not raise the count: two
    // surfaces give before + 2, not before + 3.
    SurfaceRegistry().Add(&a);
    EXPECT_EQ(SurfaceRegistry().Count(), before + 2);
    a.Release();
    EXPECT_FALSE(SurfaceRegistry().Contains(&a));
    EXPECT_FALSE(a.HasSurface());
    EXPECT_EQ(a.Restore(), 1);
    EXPECT_EQ(a.Create(6, 6), 0) << "a released surface may be created again";
    EXPECT_TRUE(SurfaceRegistry().Contains(&a));
  }
  // Both surfaces are live when the block ends, so their destructors have to take them out. A
  // pointer left behind would refer to a destroyed object.
  EXPECT_EQ(SurfaceRegistry().Count(), before) << "destruction leaves the registry";
}

TEST(SurfaceCreate, BadSizesFailAndEmptySurfacesReportThree) {
  CDirectDrawSurface s, other;
  EXPECT_EQ(s.Create(0, 10), 1);
  EXPECT_EQ(s.Create(10, -1), 1);
  // 40000 * 40000 is 1.6 billion pixels, which at two bytes each is 3.2 billion bytes, more than a
  // signed 32-bit size can hold. Create has to refuse this before it relies on such a product.
  EXPECT_EQ(s.Create(40000, 40000), 1);
  EXPECT_FALSE(s.HasSurface());
  ASSERT_EQ(other.Create(4, 4), 0);
  // The calls from here on cover an empty destination, then an empty source, then a null source.
  // Each must be noticed before any pixel is touched, and all of them give 3.
  EXPECT_EQ(s.Fill(0, 0, 1, 1, 0, 0, 0), 3);
  EXPECT_EQ(s.Blt(0, 0, 1, 1, &other, 0, 0, 0), 3);
  EXPECT_EQ(other.Blt(0, 0, 1, 1, &s, 0, 0, 0), 3);
  EXPECT_EQ(other.Blt(0, 0, 1, 1, nullptr, 0, 0, 0), 3);
  EXPECT_EQ(other.InnerAlphaBlt(0, 0, 1, 1, &s, 0, 0), 3);
  EXPECT_EQ(other.BitBltAlpha(0, 0, 1, 1, &s, 0, 0, 9), 3);
  EXPECT_EQ(other.StretchBlt(0, 0, 1, 1, &s, 0, 0, 1, 1), 3);
  EXPECT_EQ(s.SaveBmp("/nonexistent/x.bmp"), 1);
  EXPECT_EQ(s.Lock(), nullptr);
}

TEST(SurfaceCreate, SurfacesOfDifferentFormatsAreNotMixed) {
  CDirectDrawSurface a, b;
  {
    // Only the first surface is made in 565. The second takes whatever format was set before the
    // block, so the test relies on that one being different.
    ScopedDisplayFormat format(565);
    ASSERT_EQ(a.Create(4, 4), 0);
  }
  ASSERT_EQ(b.Create(4, 4), 0);
  EXPECT_EQ(b.Blt(0, 0, 4, 4, &a, 0, 0, 0), 3);
  EXPECT_EQ(b.InnerAlphaBlt(0, 0, 4, 4, &a, 0, 0), 3);
}

TEST(SurfaceFill, ConvertsTheColourPerFormatAndLeavesAlpha) {
  struct Case {
    int format;
    uint32_t expected;
  };
  // r 0xF8+7, g 0xFC+3, b 0x08+... chosen so that every truncation shows.
  const int r = 0xC7, g = 0x5B, b = 0x3E;
  // Worked through, r 199 gives 24 in five bits, g 91 gives 11 in five bits or 22 in six, and b 62
  // gives 7. That makes 0x6167 in 555 and 0xC2C7 in 565. In 8888 the fill also writes the top
  // byte, as zero.
  const Case cases[] = {
      {555, static_cast<uint32_t>((r >> 3) << 10 | (g >> 3) << 5 | (b >> 3))},
      {565, static_cast<uint32_t>((r >> 3) << 11 | (g >> 2) << 5 | (b >> 3))},
      {888, 0xC75B3E},
      {8888, 0x00C75B3E},
  };
  for (const Case& c : cases) {
    ScopedDisplayFormat format(c.format);
    CDirectDrawSurface s;
    ASSERT_EQ(s.Create(9, 6), 0);
    std::memset(s.GetAlpha(), 77, 54);
    // All-ones pixels make any write outside the filled rectangle visible, and the 77s in the
    // alpha plane do the same for a stray alpha write.
    std::memset(s.Lock(), 0xFF, s.Pitch() * 6);
    ASSERT_EQ(s.Fill(2, 1, 3, 4, r, g, b), 0);
    for (int y = 0; y < 6; ++y)
      for (int x = 0; x < 9; ++x) {
        // The right and bottom edges are exclusive: starting at (2, 1) with size 3 x 4, the fill
        // covers columns 2 to 4 and rows 1 to 4.
        const bool inside = x >= 2 && x < 5 && y >= 1 && y < 5;
        const uint32_t all = s.BytesPerPixel() == 4 ? 0xFFFFFFFFu : s.BytesPerPixel() == 3 ? 0xFFFFFFu : 0xFFFFu;
        ASSERT_EQ(PixelAt(s, x, y), inside ? c.expected : all) << c.format << " at " << x << "," << y;
      }
    for (int i = 0; i < 54; ++i) ASSERT_EQ(s.GetAlpha()[i], 77);
    // Clipped at every edge; nothing left gives 2.
    ASSERT_EQ(s.Clear(200, 200, 200), 0);
    // Starting at -3 with size 5, the fill reaches columns and rows -3 to 1, so (1, 1) is the last
    // pixel covered and (2, 2) keeps the clear colour.
    EXPECT_EQ(s.Fill(-3, -3, 5, 5, 0, 0, 0), 0);
    EXPECT_EQ(PixelAt(s, 1, 1), 0u);
    EXPECT_NE(PixelAt(s, 2, 2), 0u);
    EXPECT_EQ(s.Fill(7, 4, 10, 10, 0, 0, 0), 0);
    EXPECT_EQ(PixelAt(s, 8, 5), 0u);
    EXPECT_NE(PixelAt(s, 6, 5), 0u);
    // The three empty cases are a start exactly at the width, a rectangle ending exactly at row 0,
    // and a width of zero.
    EXPECT_EQ(s.Fill(9, 0, 4, 4, 0, 0, 0), 2);
    EXPECT_EQ(s.Fill(0, -4, 4, 4, 0, 0, 0), 2);
    EXPECT_EQ(s.Fill(0, 0, 0, 4, 0, 0, 0), 2);
  }
}

TEST(SurfaceDirty, FillsAndBltsGrowTheRectangleOthersLeaveIt) {
  CDirectDrawSurface s, src;
  ASSERT_EQ(s.Create(200, 100), 0);
  ASSERT_EQ(src.Create(50, 50), 0);
  EXPECT_FALSE(s.HasDirty());
  // The two fills cover (10, 10)-(30, 30) and (100, 5)-(110, 15). Only one bounding rectangle is
  // kept, so the result is (10, 5)-(110, 30), including the untouched gap between them.
  s.Fill(10, 10, 20, 20, 1, 1, 1);
  s.Fill(100, 5, 10, 10, 1, 1, 1);
  platform::Rect d = s.GetDirty();
  EXPECT_EQ(d.left, 10);
  EXPECT_EQ(d.top, 5);
  EXPECT_EQ(d.right, 110);
  EXPECT_EQ(d.bottom, 30);
  s.ClearDirty();
  EXPECT_FALSE(s.HasDirty());
  // Neither blend nor the stretch records a dirty area, even when it draws. Code that redraws from
  // the dirty rectangle learns of these changes only if they are marked separately.
  s.InnerAlphaBlt(0, 0, 10, 10, &src, 0, 0);
  s.BitBltAlpha(0, 0, 10, 10, &src, 0, 0, 100);
  s.StretchBlt(0, 0, 40, 40, &src, 0, 0, 10, 10);
  EXPECT_FALSE(s.HasDirty());
  s.Blt(190, 95, 50, 50, &src, 0, 0, 2);  // clipped to (190, 95)-(200, 100)
  d = s.GetDirty();
  EXPECT_EQ(d.left, 190);
  EXPECT_EQ(d.top, 95);
  EXPECT_EQ(d.right, 200);
  EXPECT_EQ(d.bottom, 100);
  // Marking extends the existing rectangle and does not replace it: the left edge moves to 3 while
  // the bottom stays at 100 from the copy before.
  s.MarkDirty(3, 4, 5, 6);
  EXPECT_EQ(s.GetDirty().left, 3);
  EXPECT_EQ(s.GetDirty().bottom, 100);
}

// The source pixel under each destination pixel's centre.
std::vector<uint8_t> StretchModel(const CDirectDrawSurface& dst, const CDirectDrawSurface& src, int dx, int dy, int dw,
                                  int dh, int sx, int sy, int sw, int sh) {
  // Starting from a copy of the destination means that skipped pixels keep their old values. The
  // source is copied as well, so the model stays correct when both arguments are the same surface.
  ref::Pixels out = ref::Snapshot(dst);
  const ref::Pixels in = ref::Snapshot(src);
  for (int j = 0; j < dh; ++j)
    for (int i = 0; i < dw; ++i) {
      const int x = dx + i, y = dy + j;
      // This is (i + 0.5) * sw / dw in whole numbers. Shrinking 14 columns to 7, i = 0 gives 14 /
      // 14 = 1 and i = 1 gives 42 / 14 = 3. The start is added after the division, so a negative
      // start does not alter the rounding.
      const int u = sx + static_cast<int>((2LL * i + 1) * sw / (2LL * dw));
      const int v = sy + static_cast<int>((2LL * j + 1) * sh / (2LL * dh));
      // Pixels off either surface are skipped one by one while the ratio still uses the full
      // sizes. Clipping therefore never shifts or rescales the part that remains visible.
      if (x < 0 || y < 0 || x >= out.width || y >= out.height || u < 0 || v < 0 || u >= in.width || v >= in.height) {
        continue;
      }
      std::memcpy(out.At(x, y), in.At(u, v), out.bytes);
    }
  return out.data;
}

TEST(SurfaceStretch, NearestPixelWithClippingOnBothSurfaces) {
  struct Case {
    int dx, dy, dw, dh, sx, sy, sw, sh;
  };
  const Case cases[] = {
      {0, 0, 30, 20, 0, 0, 15, 10},    // double
      {2, 3, 7, 5, 1, 1, 14, 9},       // shrink
      {-9, -4, 40, 30, 0, 0, 17, 11},  // off the destination's top left
      {20, 10, 40, 30, 3, 2, 17, 11},  // off its bottom right
      {0, 0, 31, 23, -5, -3, 20, 15},  // source starts outside the source
      {1, 1, 25, 17, 10, 5, 20, 15},   // source runs off the source
      {5, 5, 3, 3, 0, 0, 1, 1},        // one pixel spread
  };
  for (int f : kFormats) {
    ScopedDisplayFormat format(f);
    CDirectDrawSurface dst, src;
    ASSERT_EQ(dst.Create(31, 23), 0);
    ASSERT_EQ(src.Create(17, 11), 0);
    uint32_t seed = 40;
    for (const Case& c : cases) {
      ref::Randomise(&dst, seed);
      ref::Randomise(&src, seed + 1);
      ++seed;
      // The expected picture has to be built before the call, because it starts from the
      // destination's current pixels.
      const std::vector<uint8_t> want = StretchModel(dst, src, c.dx, c.dy, c.dw, c.dh, c.sx, c.sy, c.sw, c.sh);
      ASSERT_EQ(dst.StretchBlt(c.dx, c.dy, c.dw, c.dh, &src, c.sx, c.sy, c.sw, c.sh), 0);
      // The snapshots include row padding and the two spare rows, so a write past the visible
      // picture fails here as well.
      ASSERT_EQ(ref::Snapshot(dst).data, want) << f << " case " << c.dx << "," << c.dy << " " << c.dw << "x" << c.dh;
    }
    // A destination size of zero or less gives 1. An empty source, or a start at the far edge of
    // either surface, gives 2.
    EXPECT_EQ(dst.StretchBlt(0, 0, 0, 5, &src, 0, 0, 5, 5), 1);
    EXPECT_EQ(dst.StretchBlt(0, 0, 5, -1, &src, 0, 0, 5, 5), 1);
    EXPECT_EQ(dst.StretchBlt(0, 0, 5, 5, &src, 0, 0, 0, 5), 2) << "an empty source divides by nothing";
    EXPECT_EQ(dst.StretchBlt(0, 0, 5, 5, &src, 0, 0, 5, -3), 2);
    EXPECT_EQ(dst.StretchBlt(31, 0, 5, 5, &src, 0, 0, 5, 5), 2);
    EXPECT_EQ(dst.StretchBlt(0, 0, 5, 5, &src, 17, 0, 5, 5), 2);
  }
}

TEST(SurfaceStretch, OntoItselfReadsThePictureAsItWas) {
  CDirectDrawSurface s;
  ASSERT_EQ(s.Create(16, 16), 0);
  ref::Randomise(&s, 3);
  // Source and destination overlap here. Destination column 6 reads source column 2, since 9 * 7 /
  // 28 is 2, and column 2 is itself written by the stretch. Reading in place could pick up pixels
  // that were already replaced.
  const std::vector<uint8_t> want = StretchModel(s, s, 2, 2, 14, 14, 0, 0, 7, 7);
  ASSERT_EQ(s.StretchBlt(2, 2, 14, 14, &s, 0, 0, 7, 7), 0);
  EXPECT_EQ(ref::Snapshot(s).data, want);
}

// A 24-bit BMP of w x h whose pixel (x, y) is (x * 20, y * 30, x + y) with a trailer of alpha x * 10 + y.
std::vector<uint8_t> TestBmp(int w, int h, bool alpha) {
  // Each channel depends on the position in a different way, so swapped channels, swapped axes or
  // a flipped picture show up. At the sizes used the values stay within a byte.
  auto colour = [](int x, int y) {
    return testsupport::TestRgb{static_cast<uint8_t>(x * 20), static_cast<uint8_t>(y * 30),
                                static_cast<uint8_t>(x + y)};
  };
  if (!alpha) return testsupport::Bmp24(w, h, colour);
  return testsupport::Bmp24(w, h, colour, [](int x, int y) { return static_cast<uint8_t>(x * 10 + y); });
}

TEST(SurfacePictures, LoadConvertsIntoTheFormatAndKeepsAlpha) {
  const std::vector<uint8_t> with_alpha = TestBmp(6, 4, true);
  const std::vector<uint8_t> without = TestBmp(6, 4, false);
  for (int f : {555, 565, 888, 8888, 0}) {
    ScopedDisplayFormat format(f);
    CDirectDrawSurface s;
    ASSERT_EQ(s.LoadImageMemory("pic.bmp", with_alpha.data(), with_alpha.size()), 0) << f;
    EXPECT_EQ(s.Format(), f);
    EXPECT_EQ(s.Width(), 6);
    EXPECT_EQ(s.GetFileName(), "pic.bmp");
    EXPECT_TRUE(SurfaceRegistry().Contains(&s));
    EXPECT_EQ(s.HasAlpha(), 1);
    EXPECT_FALSE(s.HasDirty());
    // The surface still reports format 0, but its pixels are compared in the drawing format that
    // belongs to it.
    const int drawing = graphics::DrawingFormat(f);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 6; ++x) {
        const uint32_t want = graphics::PackColour(drawing, static_cast<uint8_t>(x * 20), static_cast<uint8_t>(y * 30),
                                                   static_cast<uint8_t>(x + y));
        const uint32_t mask = drawing == 8888 ? 0xFFFFFFFFu : drawing == 888 ? 0xFFFFFFu : 0xFFFFu;
        ASSERT_EQ(PixelAt(s, x, y) & mask, want) << f << " at " << x << "," << y;
        // The alpha trailer is stored from the bottom row up, so this also checks that alpha rows
        // are turned over together with the pixel rows.
        ASSERT_EQ(s.AlphaRow(y)[x], x * 10 + y);
      }
    EXPECT_EQ(s.LoadImageMemory("pic.bmp", with_alpha.data(), with_alpha.size()), 1) << "already loaded";

    CDirectDrawSurface plain;
    ASSERT_EQ(plain.LoadImageMemory("plain.bmp", without.data(), without.size()), 0);
    EXPECT_EQ(plain.HasAlpha(), 0);
    for (int i = 0; i < 24; ++i) ASSERT_EQ(plain.GetAlpha()[i], 0);

    CDirectDrawSurface broken;
    // The whole file is 134 bytes: 54 of headers and four rows of 20. Cut at 60 it has only six
    // pixel bytes, and the failed load must leave neither a surface nor a registry entry.
    EXPECT_EQ(broken.LoadImageMemory("broken.bmp", without.data(), 60), 1);
    EXPECT_FALSE(broken.HasSurface());
    EXPECT_FALSE(SurfaceRegistry().Contains(&broken));
  }
}

TEST(SurfacePictures, SaveBmpWritesThePixelsAsTwentyFourBits) {
  testing_support::TempDir dir;
  const std::vector<uint8_t> bmp = TestBmp(7, 5, true);
  CDIB original;
  ASSERT_EQ(original.ReadMemory("p.bmp", bmp.data(), bmp.size()), 0);
  for (int f : {555, 565, 888, 8888, 0}) {
    ScopedDisplayFormat format(f);
    CDirectDrawSurface s;
    ASSERT_EQ(s.LoadImageFrom(original, "p.bmp"), 0);
    const std::string path = dir.File("saved" + std::to_string(f) + ".bmp");
    ASSERT_EQ(s.SaveBmp(path), 0);
    CDIB back;
    ASSERT_EQ(back.ReadFile(path), 0);
    ASSERT_EQ(back.Width(), 7);
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 7; ++x)
        for (int c = 0; c < 3; ++c) {
          const int want = original.Row(y)[x * 3 + c];
          const int got = back.Row(y)[x * 3 + c];
          // 16-bit formats keep the top 5 (or 6) bits and widen them again by repeating them.
          const int bits = f == 555 || (f == 565 && c != 1) ? 5 : f == 565 ? 6 : 8;
          // For 120, five bits keep 120 and repeating the top bits adds 3, giving 123. Six bits
          // also keep 120 but add 1, giving 121.
          const int top = want >> (8 - bits) << (8 - bits);
          ASSERT_EQ(got, bits == 8 ? want : top | top >> bits) << f << " at " << x << "," << y << " c " << c;
        }
    EXPECT_EQ(s.SaveBmp(dir.File("missing/folder/x.bmp")), 2);
  }
}

TEST(SurfacePictures, CopyFromDibNeedsTheSameSizeAndDirtiesEverything) {
  for (int f : kFormats) {
    ScopedDisplayFormat format(f);
    CDirectDrawSurface s;
    ASSERT_EQ(s.Create(7, 5), 0);
    CDIB picture, wrong;
    const std::vector<uint8_t> bmp = TestBmp(7, 5, false);
    ASSERT_EQ(picture.ReadMemory("a.bmp", bmp.data(), bmp.size()), 0);
    ASSERT_EQ(wrong.Create(7, 6, 1, 24), 0);
    // The picture is one row too tall. A refused copy must leave the dirty rectangle empty as
    // well.
    EXPECT_EQ(s.CopyFromDIB(wrong), 1);
    EXPECT_FALSE(s.HasDirty());
    ASSERT_EQ(s.CopyFromDIB(picture), 0);
    EXPECT_EQ(s.GetDirty().right, 7);
    EXPECT_EQ(s.GetDirty().bottom, 5);
    EXPECT_EQ(PixelAt(s, 3, 2) & 0xFFFF, graphics::PackColour(f, 60, 60, 5) & 0xFFFF);
  }
}

TEST(SurfaceBitmapFormat, FormatZeroDrawsOnTheBitmapAndAlwaysReportsZero) {
  ScopedDisplayFormat format(0);
  CDirectDrawSurface dst, src;
  ASSERT_EQ(dst.Create(10, 6), 0);
  ASSERT_EQ(src.Create(10, 6), 0);
  EXPECT_EQ(dst.Format(), 0);
  EXPECT_EQ(dst.Lock(), dst.GetBits()) << "the pixels are the bitmap's";
  EXPECT_EQ(dst.Pitch(), dst.Stride());
  EXPECT_EQ(dst.Fill(1, 1, 2, 2, 10, 20, 30), 0);
  // Pixel (1, 1) starts at byte 3 of its row, and the bytes are stored as blue, green, red.
  EXPECT_EQ(dst.Row(1)[3], 30);
  EXPECT_EQ(dst.Row(1)[4], 20);
  EXPECT_EQ(dst.Row(1)[5], 10);
  EXPECT_EQ(dst.Fill(20, 20, 2, 2, 0, 0, 0), 0);
  EXPECT_EQ(dst.Blt(20, 20, 2, 2, &src, 0, 0, 0), 0);
  EXPECT_EQ(dst.InnerAlphaBlt(0, 0, 2, 2, &dst, 0, 0), 0);
  EXPECT_EQ(dst.StretchBlt(0, 0, 0, 2, &src, 0, 0, 2, 2), 0);
  // Blends use the 888 arithmetic.
  ref::Randomise(&dst, 1);
  ref::Randomise(&src, 2);
  ref::Pixels want = ref::Snapshot(dst);
  // Column -1 is clipped away, leaving eight pixels or 24 bytes a row, which is three whole
  // groups. The model must be told which blend variant the engine uses, as their rounding differs.
  ref::Apply(&want, ref::Snapshot(src), {-1, 1, 9, 4, 0, 0}, ref::Op::Alpha, graphics::UseGroupedBlend());
  ASSERT_EQ(dst.InnerAlphaBlt(-1, 1, 9, 4, &src, 0, 0), 0);
  EXPECT_EQ(ref::Snapshot(dst).data, want.data);
}

TEST(SurfaceUnknownFormat, BlendsLogTheirTextAndDrawNothing) {
  // Each buffer holds four rows and two spare ones at a pitch of 16. The vectors are declared
  // before the surfaces, so they outlive the surfaces attached to them.
  std::vector<uint8_t> pixels_a(16 * 6, 7), pixels_b(16 * 6, 9);
  CDirectDrawSurface a, b;
  ASSERT_EQ(a.Attach(pixels_a.data(), 4, 4, 16, 1234), 0);
  ASSERT_EQ(b.Attach(pixels_b.data(), 4, 4, 16, 1234), 0);
  EXPECT_FALSE(SurfaceRegistry().Contains(&a));
  // With alpha at 200 a blend that did run would be visible: the grouped rule would turn 7 into (7
  // * 55 + 9 * 200) >> 8 = 8.
  std::memset(b.GetAlpha(), 200, 16);
  struct Case {
    bool grouped;
    bool opacity;
    std::string text;
  };
  // With grouping on, both calls log the InnerAlphaBlt text. Only the ungrouped opacity blend logs
  // its own name.
  const Case cases[] = {
      {true, false, "CDirectDrawSurface::InnerAlphaBlt(MMX on)で謎のピクセルフォーマットが…"},
      {true, true, "CDirectDrawSurface::InnerAlphaBlt(MMX on)で謎のピクセルフォーマットが…"},
      {false, false, "CDirectDrawSurface::InnerAlphaBlt(MMX off)で謎のピクセルフォーマットが…"},
      {false, true, "CDirectDrawSurface::BitBltAlpha(MMX off)で謎のピクセルフォーマットが…"},
  };
  for (const Case& c : cases) {
    graphics::ScopedBlendVariant variant(c.grouped);
    // Neighbouring cases can expect the same text, so this marker keeps a message left by the
    // previous case from passing for a new one.
    EngineLog().Write("-");
    if (c.opacity) {
      a.BitBltAlpha(0, 0, 4, 4, &b, 0, 0, 128);
    } else {
      a.InnerAlphaBlt(0, 0, 4, 4, &b, 0, 0);
    }
    EXPECT_EQ(EngineLog().GetLatest(), c.text);
  }
  EXPECT_EQ(pixels_a, std::vector<uint8_t>(16 * 6, 7));
  a.Release();
  EXPECT_EQ(pixels_a.size(), 96u) << "attached pixels belong to their owner";
}

TEST(BlendTables, HoldFlooredProductsAndTheirComplements) {
  graphics::BuildBlendTables();
  const graphics::BlendTables& t = graphics::GetBlendTables();
  for (int x = 0; x < 256; ++x)
    for (int a = 0; a < 256; ++a) {
      ASSERT_EQ(t.T1(x, a), x * a / 255);
      // The second table is x minus the first, not a separately floored product. For x = 200 and a
      // = 128 they hold 100 and 100, while flooring 200 * 127 / 255 would give 99. The two parts
      // therefore add up to x exactly, and blending a colour with itself leaves it unchanged.
      ASSERT_EQ(t.T2(x, a), x - x * a / 255);
    }
}

TEST(ProcessorTest, X86ProcessorsUseTheGroupedVariant) {
#if defined(__x86_64__)
  EXPECT_TRUE(graphics::ProcessorHasGroupInstructions());
  EXPECT_TRUE(graphics::UseGroupedBlend());
#else
  EXPECT_FALSE(graphics::UseGroupedBlend());
#endif
}

}  // namespace
