// Copies and blends in every pixel format against the plain per-pixel model of reference.h, with clipping
// at every edge, row ends of every length and both blend variants.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "graphics/cpu_features.h"
#include "graphics/pixel_format.h"
#include "graphics/surface.h"
#include "reference.h"
#include "support_surfaces.h"

namespace {

using ref::Blit;
using ref::Op;

// The destination is larger than the source both ways, so either can be the one that clips. Rows
// of 41 and 37 pixels are no multiple of 8 bytes long at 2, 3 or 4 bytes a pixel, which leaves odd
// row ends.
constexpr int kDstW = 41, kDstH = 23, kSrcW = 37, kSrcH = 19;

std::vector<Blit> Rectangles() {
  // The fields are dx, dy, w, h, sx, sy. Each rectangle must leave at least one pixel to draw,
  // since Check expects the result 0. Where both sides clip, the larger cut wins: {-6, 5, 30, 4,
  // -4, 3} loses 6 columns, not 4, and draws columns 0 to 23 from source columns 2 to 25.
  std::vector<Blit> r = {
      {5, 3, 17, 9, 2, 1},                       // inside both
      {-10, 4, 20, 5, 0, 0},                     // off the destination's left edge
      {kDstW - 5, 2, 20, 6, 0, 0},               // off the right edge: 5 columns
      {3, -4, 10, 10, 1, 0},                     // off the top
      {3, kDstH - 3, 10, 10, 0, 2},              // off the bottom
      {4, 4, 12, 6, -5, 0},                      // source starts left of the source
      {4, 4, 12, 6, 0, -3},                      // source starts above the source
      {0, 0, 20, 5, kSrcW - 7, 0},               // source runs off its right edge
      {0, 0, 5, 20, 0, kSrcH - 4},               // source runs off its bottom edge
      {-3, -2, kDstW + 10, kDstH + 10, -1, -1},  // every edge at once
      {-6, 5, 30, 4, -4, 3},                     // both left edges, different amounts
      {kDstW - 12, kDstH - 5, 30, 30, kSrcW - 20, kSrcH - 9},
  };
  // Row lengths 1..19 starting at odd and even columns: every length of the leftover bytes.
  for (int w = 1; w <= 19; ++w) r.push_back({w % 3, 1 + w % 4, w, 3, (w * 5) % 11, w % 5});
  return r;
}

// Rectangles that leave nothing to draw.
std::vector<Blit> EmptyRectangles() {
  // Sizes of zero or less, and rectangles that just miss: with dx -20 and width 20 the last column
  // is -1, so a clip that is off by one would draw something.
  return {
      {0, 0, 0, 5, 0, 0},     {0, 0, 5, 0, 0, 0},    {0, 0, -4, 5, 0, 0}, {kDstW, 0, 5, 5, 0, 0},
      {0, kDstH, 5, 5, 0, 0}, {-20, 0, 20, 5, 0, 0}, {0, -7, 5, 7, 0, 0}, {0, 0, 5, 5, kSrcW, 0},
      {0, 0, 5, 5, 0, kSrcH}, {0, 0, 5, 5, -5, 0},   {0, 0, 5, 5, 0, -9},
  };
}

struct Variant {
  const char* name;
  bool grouped;
  // Goes to SetSimdLevel but not to the model, so the three grouped variants must give the same
  // bytes at every level.
  int simd;
};

// The first entry is also used by index, for plain copies and for failure messages, so the tables
// variant has to stay first.
const Variant kVariants[] = {
    {"tables", false, 0}, {"grouped-plain", true, 0}, {"grouped-sse2", true, 1}, {"grouped-avx2", true, 2}};

std::string Describe(const Blit& b, const Variant& v) {
  return std::string(v.name) + " rect " + std::to_string(b.dx) + "," + std::to_string(b.dy) + " " +
         std::to_string(b.w) + "x" + std::to_string(b.h) + " from " + std::to_string(b.sx) + "," + std::to_string(b.sy);
}

// The bounding box of what the reference draws: the clipped destination rectangle.
platform::Rect DrawnRect(const Blit& b) {
  // Starts inside out so that the first drawn pixel sets all four sides; if nothing is drawn it
  // stays that way.
  platform::Rect r{kDstW, kDstH, 0, 0};
  for (int j = 0; j < b.h; ++j)
    for (int i = 0; i < b.w; ++i) {
      const int sx = b.sx + i, sy = b.sy + j, dx = b.dx + i, dy = b.dy + j;
      // A pixel counts only when its source and its destination place both exist, which is
      // clipping stated without any rectangle arithmetic.
      if (sx < 0 || sy < 0 || sx >= kSrcW || sy >= kSrcH || dx < 0 || dy < 0 || dx >= kDstW || dy >= kDstH) continue;
      r.left = std::min(r.left, dx);
      r.top = std::min(r.top, dy);
      // Right and bottom are exclusive: {36, 2, 20, 6, 0, 0} gives left 36, top 2, right 41,
      // bottom 8.
      r.right = std::max(r.right, dx + 1);
      r.bottom = std::max(r.bottom, dy + 1);
    }
  return r;
}

// Runs each test once per display format, the parameter. The tests share the two surfaces and call
// Reset before drawing, so none depends on what another left behind.
class BlitTest : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    // Must come before the Create calls, which are given no format of their own.
    format_.emplace(GetParam());
    ASSERT_EQ(dst_.Create(kDstW, kDstH), 0);
    ASSERT_EQ(src_.Create(kSrcW, kSrcH), 0);
  }
  void Reset(uint32_t seed) {
    ref::Randomise(&dst_, seed);
    // Gives the source other contents than the destination: seed * 7 + 1 never equals seed, even
    // when it wraps.
    ref::Randomise(&src_, seed * 7 + 1);
    // From here on the dirty rectangle describes only what the test itself draws.
    dst_.ClearDirty();
  }
  // Runs `op` through the surface and the model and compares the whole destination buffer.
  void Check(Op op, const Blit& b, const Variant& v, int opacity, uint32_t seed) {
    Reset(seed);
    graphics::ScopedBlendVariant variant(v.grouped);
    graphics::SetSimdLevel(v.simd);
    // Both snapshots are taken before the blit, so the model starts from the same pixels as the
    // surface.
    ref::Pixels expected = ref::Snapshot(dst_);
    ref::Apply(&expected, ref::Snapshot(src_), b, op, v.grouped, opacity);
    int result = 0;
    switch (op) {
      case Op::Copy: result = dst_.Blt(b.dx, b.dy, b.w, b.h, &src_, b.sx, b.sy, 0); break;
      case Op::Key: result = dst_.Blt(b.dx, b.dy, b.w, b.h, &src_, b.sx, b.sy, 1); break;
      case Op::Alpha:
        // Two entry points share one model, and the seed's parity picks between them. Rectangles()
        // returns 31 entries, an odd number, so with a running seed each rectangle changes entry
        // point from one variant to the next.
        result = seed % 2 ? dst_.Blt(b.dx, b.dy, b.w, b.h, &src_, b.sx, b.sy, 2)
                          : dst_.InnerAlphaBlt(b.dx, b.dy, b.w, b.h, &src_, b.sx, b.sy);
        break;
      case Op::Opacity: result = dst_.BitBltAlpha(b.dx, b.dy, b.w, b.h, &src_, b.sx, b.sy, opacity); break;
    }
    // The level has no scope object as the variant has, so it is set back before the ASSERT below
    // can leave the function.
    graphics::SetSimdLevel(2);
    EXPECT_EQ(result, 0) << Describe(b, v);
    const ref::Pixels got = ref::Snapshot(dst_);
    ASSERT_EQ(got.data, expected.data) << Describe(b, v) << " opacity " << opacity;
    EXPECT_EQ(got.alpha, expected.alpha) << "the destination's alpha plane never changes";
  }

  std::optional<testsupport::ScopedDisplayFormat> format_;
  CDirectDrawSurface dst_, src_;
};

TEST_P(BlitTest, CopiesMatchTheModel) {
  uint32_t seed = 1;
  for (const Blit& b : Rectangles()) {
    Check(Op::Copy, b, kVariants[0], 255, seed++);
    const platform::Rect want = DrawnRect(b);
    // Still the blit's own rectangle, as Check draws nothing after it.
    const platform::Rect got = dst_.GetDirty();
    EXPECT_EQ(got.left, want.left);
    EXPECT_EQ(got.top, want.top);
    EXPECT_EQ(got.right, want.right);
    EXPECT_EQ(got.bottom, want.bottom);
  }
}

TEST_P(BlitTest, ColourKeyedCopiesSkipPureGreenOnly) {
  uint32_t seed = 100;
  for (const Blit& b : Rectangles()) {
    // Check would randomise the source again and wipe out the scattered keys, so this test does
    // the comparison itself.
    Reset(seed);
    // Scatter the key and colours one step away from it over the source.
    const int format = GetParam();
    const uint32_t key = graphics::ColourKey(format);
    // The key with its lowest bit flipped, the key with one bit of red flipped, and in 8888 the
    // key with its top byte filled; in the other formats the third is the plain key.
    const uint32_t near[] = {key ^ 1u, key ^ (1u << (graphics::Is16BitFormat(format) ? 11 : 16)),
                             key | (format == 8888 ? 0xAB000000u : 0u)};
    for (int y = 0; y < kSrcH; ++y)
      for (int x = 0; x < kSrcW; ++x) {
        // Along a row the pick moves by 2 modulo 5, so any five neighbours hold all five cases; 4
        // keeps the random pixel. With seed 100 the first row begins 0, 2, 4: key, red changed,
        // random.
        const int pick = (x * 7 + y * 3 + static_cast<int>(seed)) % 5;
        if (pick < 4) {
          graphics::StorePixel(src_.PixelRow(y) + x * src_.BytesPerPixel(), src_.BytesPerPixel(),
                               pick == 0 ? key : near[pick - 1]);
        }
      }
    ref::Pixels expected = ref::Snapshot(dst_);
    ref::Apply(&expected, ref::Snapshot(src_), b, Op::Key, false);
    ASSERT_EQ(dst_.Blt(b.dx, b.dy, b.w, b.h, &src_, b.sx, b.sy, 1), 0);
    ASSERT_EQ(ref::Snapshot(dst_).data, expected.data) << Describe(b, kVariants[0]);
    ++seed;
  }
}

TEST_P(BlitTest, AlphaBlendsMatchTheModelInBothVariants) {
  uint32_t seed = 200;
  for (const Variant& v : kVariants) {
    for (const Blit& b : Rectangles()) Check(Op::Alpha, b, v, 255, seed++);
  }
}

TEST_P(BlitTest, OpacityBlendsMatchTheModelInBothVariants) {
  uint32_t seed = 300;
  for (const Variant& v : kVariants) {
    // Both ends of the range, their neighbours, the middle and one uneven value.
    for (int opacity : {0, 1, 77, 128, 254, 255}) {
      for (const Blit& b : Rectangles()) Check(Op::Opacity, b, v, opacity, seed++);
    }
  }
}

TEST_P(BlitTest, NothingLeftAfterClippingReportsOneAndDrawsNothing) {
  Reset(5);
  // One snapshot serves the whole loop, because no call in it may change a pixel.
  const ref::Pixels before = ref::Snapshot(dst_);
  for (const Blit& b : EmptyRectangles()) {
    const std::string what = Describe(b, kVariants[0]);
    EXPECT_EQ(dst_.Blt(b.dx, b.dy, b.w, b.h, &src_, b.sx, b.sy, 0), 1) << what;
    EXPECT_EQ(dst_.Blt(b.dx, b.dy, b.w, b.h, &src_, b.sx, b.sy, 1), 1) << what;
    EXPECT_EQ(dst_.Blt(b.dx, b.dy, b.w, b.h, &src_, b.sx, b.sy, 2), 1) << what;
    EXPECT_EQ(dst_.InnerAlphaBlt(b.dx, b.dy, b.w, b.h, &src_, b.sx, b.sy), 1) << what;
    EXPECT_EQ(dst_.BitBltAlpha(b.dx, b.dy, b.w, b.h, &src_, b.sx, b.sy, 200), 1) << what;
  }
  EXPECT_EQ(ref::Snapshot(dst_).data, before.data);
  // An empty blit must not mark anything for redrawing either.
  EXPECT_FALSE(dst_.HasDirty());
}

TEST_P(BlitTest, EdgeValuesOfAlphaAndOpacity) {
  // Alpha 0 leaves the destination; alpha 255 gives exactly the source in 16-bit formats and in the table
  // variant; opacity 0 changes nothing.
  Reset(9);
  const int bytes = dst_.BytesPerPixel();
  for (int v = 0; v < 2; ++v) {
    graphics::ScopedBlendVariant variant(v == 1);
    for (int a : {0, 255}) {
      Reset(9 + a);
      // The alpha plane is one byte a pixel with no gap between rows, so one memset covers it.
      std::memset(src_.GetAlpha(), a, kSrcW * kSrcH);
      if (GetParam() == 555) {  // real 555 pixels leave the unused top bit 0
        for (int y = 0; y < kSrcH; ++y)
          for (int x = 0; x < kSrcW; ++x) src_.PixelRow(y)[x * 2 + 1] &= 0x7F;
      }
      const ref::Pixels before = ref::Snapshot(dst_);
      ASSERT_EQ(dst_.InnerAlphaBlt(0, 0, kSrcW, kSrcH, &src_, 0, 0), 0);
      for (int y = 0; y < kSrcH; ++y) {
        const uint8_t* want = a == 0 ? before.At(0, y) : src_.PixelRow(y);
        ASSERT_EQ(std::memcmp(dst_.PixelRow(y), want, static_cast<size_t>(kSrcW) * bytes), 0) << "alpha " << a;
      }
      ASSERT_EQ(dst_.BitBltAlpha(0, 0, kSrcW, kSrcH, &src_, 0, 0, 0), 0);
      // A negative opacity is accepted like 0: it reports success and draws nothing.
      ASSERT_EQ(dst_.BitBltAlpha(0, 0, kSrcW, kSrcH, &src_, 0, 0, -5), 0);
      // After alpha 255 the blend has replaced the rectangle, so the earlier snapshot is
      // comparable only for alpha 0.
      if (a == 0) {
        EXPECT_EQ(ref::Snapshot(dst_).data, before.data);
      }
    }
  }
}

TEST_P(BlitTest, BlendOfASurfaceOntoItselfIsRefused) {
  Reset(11);
  const ref::Pixels before = ref::Snapshot(dst_);
  // Result 4 is the refusal, distinct from 1 for an empty rectangle. All three blending calls give
  // it, while copies within one surface are allowed, as the next test shows.
  EXPECT_EQ(dst_.InnerAlphaBlt(0, 0, 10, 10, &dst_, 1, 1), 4);
  EXPECT_EQ(dst_.BitBltAlpha(0, 0, 10, 10, &dst_, 1, 1, 255), 4);
  EXPECT_EQ(dst_.Blt(0, 0, 10, 10, &dst_, 1, 1, 2), 4);
  EXPECT_EQ(ref::Snapshot(dst_).data, before.data);
}

TEST_P(BlitTest, CopiesWithinOneSurfaceMoveRowsLikeMemmove) {
  // Overlapping moves down and right, up and left, right only and down only, so no single copying
  // order suits them all. The last is clipped as well: columns 0 to 27 come from 2 to 29, rows 1
  // to 22 from 0 to 21.
  const std::vector<Blit> moves = {
      {3, 2, 20, 10, 0, 0}, {0, 0, 20, 10, 3, 2}, {5, 0, 20, 10, 0, 0}, {0, 4, 20, 10, 0, 0}, {-2, 1, 30, 30, 0, 0}};
  for (int mode : {0, 1}) {
    for (const Blit& b : moves) {
      Reset(12);
      ref::Pixels expected = ref::Snapshot(dst_);
      const ref::Pixels source = expected;  // what the rows held before the copy
      // The model reads from this separate copy while it writes `expected`; reading `expected`
      // itself would pick up pixels already moved.
      ref::Pixels model_src = source;
      model_src.width = kDstW;
      model_src.height = kDstH;
      ref::Apply(&expected, model_src, {b.dx, b.dy, b.w, b.h, b.sx, b.sy}, mode == 0 ? Op::Copy : Op::Key, false);
      ASSERT_EQ(dst_.Blt(b.dx, b.dy, b.w, b.h, &dst_, b.sx, b.sy, mode), 0);
      ASSERT_EQ(ref::Snapshot(dst_).data, expected.data) << "mode " << mode << " " << Describe(b, kVariants[0]);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, BlitTest, ::testing::Values(555, 565, 888, 8888),
                         [](const ::testing::TestParamInfo<int>& info) { return "F" + std::to_string(info.param); });

// Worked examples of each mode, stated in their own numbers.
// Alpha shaped like a sprite's: runs of 0 and 255 of lengths around the 8- and 32-pixel steps the blends
// test at once, single other values inside them, and stretches of soft values.
void SpriteRuns(CDirectDrawSurface* s, uint32_t seed) {
  std::mt19937 rng(seed);
  constexpr int kLengths[] = {1, 2, 7, 8, 9, 31, 32, 33, 63, 64, 65, 200};
  uint8_t* a = s->GetAlpha();
  const int n = s->Width() * s->Height();
  for (int i = 0; i < n;) {
    const int kind = static_cast<int>(rng() % 5);
    const int run = kLengths[rng() % std::size(kLengths)];
    for (int k = 0; k < run && i < n; ++k, ++i) {
      a[i] = kind < 2 ? 0 : kind < 4 ? 255 : static_cast<uint8_t>(rng());
      if (kind < 4 && rng() % 97 == 0) a[i] = kind < 2 ? 1 : 254;
    }
  }
}

// Sprite-shaped alpha in every variant, blended in small blits and in one large enough to be treated as
// coming from memory (it looks ahead into the next row): its last row ends where the alpha plane ends, its
// rows are narrower than the planes and start at odd pixels.
TEST(BlitExamples, SpriteShapedAlphaBlendsAsTheModelSays) {
  testsupport::ScopedDisplayFormat format(8888);
  struct Case {
    int dst_w, dst_h, src_w, src_h;
    Blit b;
  };
  const Case cases[] = {
      {150, 20, 150, 20, {0, 0, 150, 20, 0, 0}},          {150, 20, 150, 20, {1, 2, 97, 10, 3, 1}},
      {150, 20, 150, 20, {-5, 3, 70, 8, 6, 0}},           {150, 20, 150, 20, {120, 0, 64, 20, 0, 4}},
      {1033, 1027, 1030, 1030, {1, 0, 1027, 1025, 3, 5}},
  };
  uint32_t seed = 1;
  for (const Case& c : cases) {
    CDirectDrawSurface dst, src;
    ASSERT_EQ(dst.Create(c.dst_w, c.dst_h), 0);
    ASSERT_EQ(src.Create(c.src_w, c.src_h), 0);
    for (const Variant& v : kVariants) {
      for (const int opacity : {-1, 255, 200}) {
        ref::Randomise(&dst, seed);
        ref::Randomise(&src, seed * 7 + 1);
        SpriteRuns(&src, seed++);
        graphics::ScopedBlendVariant variant(v.grouped);
        graphics::SetSimdLevel(v.simd);
        ref::Pixels expected = ref::Snapshot(dst);
        const Op op = opacity < 0 ? Op::Alpha : Op::Opacity;
        ref::Apply(&expected, ref::Snapshot(src), c.b, op, v.grouped, opacity);
        const BlitResult r = opacity < 0 ? dst.InnerAlphaBlt(c.b.dx, c.b.dy, c.b.w, c.b.h, &src, c.b.sx, c.b.sy)
                                         : dst.BitBltAlpha(c.b.dx, c.b.dy, c.b.w, c.b.h, &src, c.b.sx, c.b.sy, opacity);
        graphics::SetSimdLevel(2);
        EXPECT_EQ(r, 0);
        ASSERT_EQ(ref::Snapshot(dst).data, expected.data) << Describe(c.b, v) << " opacity " << opacity;
      }
    }
  }
}

// Worked examples of each mode, stated in their own numbers.
TEST(BlitExamples, SpriteOffTheLeftAndRightEdges) {
  testsupport::ScopedDisplayFormat format(8888);
  CDirectDrawSurface screen, sprite;
  ASSERT_EQ(screen.Create(100, 10), 0);
  ASSERT_EQ(sprite.Create(20, 10), 0);
  // Each column's red equals its index, so a pixel read back names the source column it came from.
  for (int x = 0; x < 20; ++x) sprite.Fill(x, 0, 1, 10, x, 0, 0);
  ASSERT_EQ(screen.Blt(-10, 0, 20, 10, &sprite, 0, 0, 0), 0);
  // Ten columns are cut off, so screen column 0 shows sprite column 10 and column 9 shows 19. Byte
  // 2 of a pixel is red.
  for (int x = 0; x < 10; ++x) EXPECT_EQ(screen.PixelRow(3)[x * 4 + 2], x + 10);
  EXPECT_EQ(screen.PixelRow(3)[10 * 4 + 2], 0);
  screen.Clear(0, 0, 0);
  // Only screen columns 95 to 99 are left, and they take sprite columns 0 to 4.
  ASSERT_EQ(screen.Blt(95, 0, 20, 10, &sprite, 0, 0, 0), 0);
  for (int x = 0; x < 5; ++x) EXPECT_EQ(screen.PixelRow(3)[(95 + x) * 4 + 2], x);
  EXPECT_EQ(screen.PixelRow(3)[94 * 4 + 2], 0);
}

TEST(BlitExamples, OpacityHalfWithOpaquePixelUsesWeight129In16Bit) {
  for (int f : {555, 565}) {
    testsupport::ScopedDisplayFormat format(f);
    CDirectDrawSurface dst, src;
    ASSERT_EQ(dst.Create(1, 1), 0);
    ASSERT_EQ(src.Create(1, 1), 0);
    src.Fill(0, 0, 1, 1, 255, 255, 255);  // every field at its maximum
    src.GetAlpha()[0] = 255;
    ASSERT_EQ(dst.BitBltAlpha(0, 0, 1, 1, &src, 0, 0, 128), 0);
    uint16_t p;
    std::memcpy(&p, dst.PixelRow(0), 2);
    // 31 * 129 = 3999, and 3999 / 256 rounds down to 15.
    const uint32_t blue = (31 * 129) >> 8;  // 15
    // Blue is the low five bits in both 555 and 565, so one mask serves both.
    EXPECT_EQ(p & 31, blue) << f;
  }
}

TEST(BlitExamples, GroupedVariantMayBeOneBelowTheTables) {
  // s = 200 over d = 100 with alpha 128: tables 100 + (100 - 50) = 150, group rule
  // (100 * 127 + 200 * 128) >> 8 = 149.
  testsupport::ScopedDisplayFormat format(8888);
  CDirectDrawSurface dst, src;
  // Four pixels make a row of 16 bytes, the length the memset calls below fill.
  ASSERT_EQ(dst.Create(4, 1), 0);
  ASSERT_EQ(src.Create(4, 1), 0);
  for (bool grouped : {false, true}) {
    graphics::ScopedBlendVariant variant(grouped);
    std::memset(dst.PixelRow(0), 100, 16);
    std::memset(src.PixelRow(0), 200, 16);
    std::memset(src.GetAlpha(), 128, 4);
    ASSERT_EQ(dst.InnerAlphaBlt(0, 0, 4, 1, &src, 0, 0), 0);
    EXPECT_EQ(dst.PixelRow(0)[0], grouped ? 149 : 150);
    // A 1-pixel blit is 4 leftover bytes: the tables decide even in the grouped variant.
    std::memset(dst.PixelRow(0), 100, 16);
    ASSERT_EQ(dst.InnerAlphaBlt(3, 0, 1, 1, &src, 0, 0), 0);
    // Byte 12 is where pixel 3, the only one drawn, begins.
    EXPECT_EQ(dst.PixelRow(0)[12], 150);
  }
}

}  // namespace
