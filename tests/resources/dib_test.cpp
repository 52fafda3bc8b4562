/*
 * Builds BMP and PNG files in memory, runs them through CDIB and compares the decoded pixels with
 * known values. Most pictures are painted by TestChannel and TestAlpha, so a builder and a checker
 * agree on a pixel from its coordinates alone. The builders keep each format's own row and channel
 * order, while the checks read CDIB's layout: top row first, blue first, with alpha in a separate
 * plane. Damaged and oversized files must come back with an error code, and in two tests with a
 * bound on memory use. A CDIB takes one picture at a time, so a test that loads another into the
 * same object calls Release first.
 */
#include "resources/dib.h"

#include <gtest/gtest.h>
#include <png.h>
#include <sys/resource.h>

#include <cstring>
#include <string>
#include <vector>

#include "resources/png_writer.h"
#include "support/temp_dir.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Stores the low 16 bits, low byte first, and drops the rest. Put32 relies on that when it passes
// its whole value for the lower half. The vector must already reach past `at + 1`, since nothing
// is appended.
void Put16(Bytes& b, size_t at, uint32_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}
void Put32(Bytes& b, size_t at, uint32_t v) {
  Put16(b, at, v);
  Put16(b, at + 2, v >> 16);
}

// A bottom-up BMP. `pixel(x, y)` gives blue, green, red, alpha of the pixel at (x, y) counted from the top.
struct BmpLayout {
  int width = 2;
  int height = 2;
  int bits = 24;
  // Goes to offset 6 of the file header; a value other than 0 announces the alpha trailer behind
  // the pixel rows.
  uint16_t reserved = 0;
  size_t trailer = 0;  // bytes of alpha trailer actually present
};

// The sum wraps modulo 256, which does no harm because builder and checker share it: x 6, y 4, c 2
// gives 240 + 28 + 120 + 1 = 389, stored as 133. The different factors make swapped rows, columns
// or channels show up. Channel 0 is blue, 1 green, 2 red.
uint8_t TestChannel(int x, int y, int c) { return static_cast<uint8_t>(x * 40 + y * 7 + c * 60 + 1); }
uint8_t TestAlpha(int x, int y) { return static_cast<uint8_t>(x * 31 + y * 67 + 5); }

Bytes MakeBmp(const BmpLayout& layout) {
  const int bpp = layout.bits / 8;
  // BMP rows are padded to a multiple of 4 bytes: width 5 at 24 bits has 15 bytes of pixels and a
  // stride of (15 + 3) & ~3 = 16.
  const size_t stride = (static_cast<size_t>(layout.width) * bpp + 3) & ~size_t{3};
  const size_t pixel_bytes = stride * layout.height;
  Bytes b(54 + pixel_bytes, 0);
  b[0] = 'B';
  b[1] = 'M';
  // Taken before the trailer is appended, so the size field counts the headers and pixel rows but
  // not the alpha bytes.
  Put32(b, 2, static_cast<uint32_t>(b.size()));
  Put16(b, 6, layout.reserved);
  // Pixels begin at 54: 14 bytes of file header plus the 40-byte information header whose size
  // comes next.
  Put32(b, 10, 54);
  Put32(b, 14, 40);
  Put32(b, 18, static_cast<uint32_t>(layout.width));
  // A positive height means rows stored bottom-up, which is why the loop below puts y = 0 into the
  // last row.
  Put32(b, 22, static_cast<uint32_t>(layout.height));
  Put16(b, 26, 1);
  Put16(b, 28, static_cast<uint32_t>(layout.bits));
  for (int y = 0; y < layout.height; ++y) {
    uint8_t* row = b.data() + 54 + stride * (layout.height - 1 - y);
    for (int x = 0; x < layout.width; ++x) {
      for (int c = 0; c < 3; ++c) row[x * bpp + c] = TestChannel(x, y, c);
      if (bpp == 4) row[x * bpp + 3] = TestAlpha(x, y);
    }
  }
  for (size_t i = 0; i < layout.trailer; ++i) {
    // Trailer byte i belongs to file row i / width, counted from the bottom.
    int y = layout.height - 1 - static_cast<int>(i / layout.width);
    // With width 5 and height 3, byte 6 is in file row 1, so y is 1 and x is 1. The trailer has no
    // row padding, unlike the pixel rows.
    int x = static_cast<int>(i % layout.width);
    b.push_back(TestAlpha(x, y));
  }
  return b;
}

// libpng writing into memory.
struct PngLayout {
  int width = 3;
  int height = 2;
  int colour_type = PNG_COLOR_TYPE_RGB;
  int bit_depth = 8;
  bool interlace = false;
  std::vector<png_color> palette;
  Bytes trns;  // palette alphas
};

// The write callback for libpng: the io pointer is the output vector that EncodePng handed to
// png_set_write_fn.
void WriteToVector(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}
// Needed although it does nothing: given a null flush function, libpng would use its default one,
// which treats the io pointer as a FILE.
void NoFlush(png_structp) {}

// `rows` holds the packed rows as libpng expects them for the colour type and depth.
Bytes EncodePng(const PngLayout& layout, const std::vector<Bytes>& rows) {
  Bytes out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports an error by jumping back here. The failure is recorded without stopping the
  // test, and the caller gets an empty file.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    ADD_FAILURE() << "png encoding failed";
    return {};
  }
  png_set_write_fn(png, &out, WriteToVector, NoFlush);
  png_set_IHDR(png, info, layout.width, layout.height, layout.bit_depth, layout.colour_type,
               layout.interlace ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  if (!layout.palette.empty()) {
    png_set_PLTE(png, info, layout.palette.data(), static_cast<int>(layout.palette.size()));
  }
  if (!layout.trns.empty()) {
    // The list may be shorter than the palette; PNG treats the entries left out as opaque.
    png_set_tRNS(png, info, layout.trns.data(), static_cast<int>(layout.trns.size()), nullptr);
  }
  png_write_info(png, info);
  std::vector<png_bytep> pointers;
  for (const Bytes& r : rows) pointers.push_back(const_cast<png_bytep>(r.data()));
  // Reads one pointer for each row of the declared height, so `rows` must hold that many. For an
  // interlaced picture it runs through all the Adam7 passes itself.
  png_write_image(png, pointers.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

// An 8-bit RGB or RGBA PNG whose pixel (x, y) is TestChannel (red c=2, green c=1, blue c=0) / TestAlpha.
Bytes MakeColourPng(int width, int height, bool alpha, bool interlace = false) {
  PngLayout layout;
  layout.width = width;
  layout.height = height;
  layout.colour_type = alpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB;
  layout.interlace = interlace;
  std::vector<Bytes> rows;
  for (int y = 0; y < height; ++y) {
    Bytes r;
    for (int x = 0; x < width; ++x) {
      // PNG wants red first, while TestChannel counts from blue, hence the order 2, 1, 0.
      r.push_back(TestChannel(x, y, 2));
      r.push_back(TestChannel(x, y, 1));
      r.push_back(TestChannel(x, y, 0));
      if (alpha) r.push_back(TestAlpha(x, y));
    }
    rows.push_back(r);
  }
  return EncodePng(layout, rows);
}

// A failed ASSERT leaves this helper but not the test that called it. Callers assert that the load
// succeeded first, because a picture of size 0 would pass here without one comparison.
void ExpectTestPixels(const CDIB& dib) {
  for (int y = 0; y < dib.Height(); ++y) {
    for (int x = 0; x < dib.Width(); ++x) {
      for (int c = 0; c < 3; ++c) {
        ASSERT_EQ(dib.Row(y)[x * 3 + c], TestChannel(x, y, c)) << "x " << x << " y " << y << " c " << c;
      }
    }
  }
}

// The alpha plane has one byte per pixel, top row first, and no padding, so its row step is the
// width and not Stride().
uint8_t AlphaAt(const CDIB& dib, int x, int y) { return dib.GetAlpha()[y * dib.Width() + x]; }

TEST(PngWriter, RgbAndRgbaRowsComeBackThroughTheDecoder) {
  // 3 x 2 pixels, rows padded to 16 bytes.
  const uint8_t rgba[2][16] = {{10, 20, 30, 255, 40, 50, 60, 0, 70, 80, 90, 128},
                               {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}};
  for (int channels : {3, 4}) {
    std::vector<uint8_t> rows(32);
    // Three pixels fill 9 or 12 of the 16 bytes in a row. The encoder must therefore step by the
    // stride it is given and leave the zero filler out of the picture.
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 3; ++x)
        for (int c = 0; c < channels; ++c) rows[y * 16 + x * channels + c] = rgba[y][x * 4 + c];
    std::vector<uint8_t> file;
    ASSERT_TRUE(resources::EncodePng(rows.data(), 3, 2, channels, 16, &file));
    CDIB dib;
    ASSERT_EQ(dib.ReadMemory("x.png", file.data(), file.size()), 0);
    ASSERT_EQ(dib.Width(), 3);
    ASSERT_EQ(dib.Height(), 2);
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 3; ++x) {
        const uint8_t* p = dib.Row(y) + x * 3;
        // The source is red first and the decoded row blue first, so index 2 of one matches index
        // 0 of the other.
        EXPECT_EQ(p[2], rgba[y][x * 4 + 0]);
        EXPECT_EQ(p[1], rgba[y][x * 4 + 1]);
        if (channels == 4) {
          EXPECT_EQ(dib.GetAlpha()[y * 3 + x], rgba[y][x * 4 + 3]);
        }
      }
  }
  std::vector<uint8_t> file;
  // A width of 0 and a channel count of 2 are both refused.
  EXPECT_FALSE(resources::EncodePng(rgba[0], 0, 2, 3, 16, &file));
  EXPECT_FALSE(resources::EncodePng(rgba[0], 3, 2, 2, 16, &file));
}

TEST(DibBmp, TwentyFourBitRowsAreReversedAndAlphaIsZeroWithoutTrailer) {
  // Width 3 gives 9 bytes of pixels per row, read with the padded stride of 12.
  Bytes file = MakeBmp({.width = 3, .height = 4});
  CDIB dib;
  ASSERT_EQ(dib.ReadMemory("a.bmp", file.data(), file.size()), 0);
  EXPECT_EQ(dib.Width(), 3);
  EXPECT_EQ(dib.Height(), 4);
  EXPECT_EQ(dib.Stride(), 12);
  // Counts the pixel bytes without padding, 36 here, while the rows take 12 * 4 = 48. It is not
  // the size of the buffer.
  EXPECT_EQ(dib.ImageSize(), 3u * 4 * 3);
  ExpectTestPixels(dib);
  EXPECT_EQ(dib.HasAlpha(), 0);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(dib.GetAlpha()[i], 0);
  EXPECT_EQ(dib.GetName(), "a.bmp");
  // The two spare rows exist and are zero.
  for (int i = 0; i < dib.Stride() * 2; ++i) ASSERT_EQ(dib.Row(4)[i], 0);
}

TEST(DibBmp, AlphaTrailerWhenFirstReservedWordIsSet) {
  Bytes file = MakeBmp({.width = 5, .height = 3, .reserved = 1, .trailer = 15});
  // First trailer byte belongs to the bottom-left pixel.
  EXPECT_EQ(file[54 + 16 * 3], TestAlpha(0, 2));
  CDIB dib;
  ASSERT_EQ(dib.ReadMemory("a.bmp", file.data(), file.size()), 0);
  EXPECT_EQ(dib.HasAlpha(), 1);
  ExpectTestPixels(dib);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) EXPECT_EQ(AlphaAt(dib, x, y), TestAlpha(x, y));
}

TEST(DibBmp, ShortAlphaTrailerLeavesMissingBytesZero) {
  // 7 of 15 bytes: the bottom row (5) and two pixels of the middle row.
  Bytes file = MakeBmp({.width = 5, .height = 3, .reserved = 0x1234, .trailer = 7});
  // The reserved word is 0x1234 here and 1 in the test above; the trailer is read with either
  // value.
  CDIB dib;
  ASSERT_EQ(dib.ReadMemory("a.bmp", file.data(), file.size()), 0);
  for (int x = 0; x < 5; ++x) {
    EXPECT_EQ(AlphaAt(dib, x, 2), TestAlpha(x, 2));
    EXPECT_EQ(AlphaAt(dib, x, 1), x < 2 ? TestAlpha(x, 1) : 0);
    EXPECT_EQ(AlphaAt(dib, x, 0), 0);
  }
}

TEST(DibBmp, ThirtyTwoBitCarriesAlphaInFourthByte) {
  // No reserved word and no trailer: the 32-bit depth alone makes the decoder take alpha from the
  // pixels.
  Bytes file = MakeBmp({.width = 3, .height = 2, .bits = 32});
  CDIB dib;
  ASSERT_EQ(dib.ReadMemory("a.BMP", file.data(), file.size()), 0);
  EXPECT_EQ(dib.HasAlpha(), 1);
  ExpectTestPixels(dib);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(AlphaAt(dib, x, y), TestAlpha(x, y));
}

TEST(DibBmp, DamagedFilesAreRefusedWithFormatCode) {
  struct Case {
    const char* what;
    Bytes file;
  };
  // Four pixels of 3 bytes fill the 12-byte stride exactly, so cutting the last byte for "short
  // rows" removes pixel data and not padding.
  Bytes good = MakeBmp({.width = 4, .height = 4});
  // Works on a copy, so each patched case differs from a good file just in the field it names.
  auto with32 = [&](size_t at, uint32_t v) {
    Bytes b = good;
    Put32(b, at, v);
    return b;
  };
  auto with16 = [&](size_t at, uint32_t v) {
    Bytes b = good;
    Put16(b, at, v);
    return b;
  };
  std::vector<Case> cases = {
      {"empty", {}},
      {"header only", Bytes(good.begin(), good.begin() + 30)},
      {"short rows", Bytes(good.begin(), good.end() - 1)},
      {"zero width", with32(18, 0)},
      {"zero height", with32(22, 0)},
      {"negative height", with32(22, static_cast<uint32_t>(-4))},
      {"huge size", with32(18, 0x40000000)},
      {"huge product",
       [&] {
         // Neither side is extreme, but 30000 * 30000 * 3 is 2,700,000,000 bytes, more than a
         // signed 32-bit size can hold.
         Bytes b = with32(18, 30000);
         Put32(b, 22, 30000);
         return b;
       }()},
      {"pixel offset beyond file", with32(10, 0xFFFFFFF0u)},
      {"16 bits", with16(28, 16)},
      {"8 bits", with16(28, 8)},
      {"small info header", with32(14, 12)},
  };
  for (const Case& c : cases) {
    CDIB dib;
    // The empty case may pass a null pointer with size 0, so the size has to be checked before a
    // byte is read.
    EXPECT_EQ(dib.ReadMemory("x.bmp", c.file.data(), c.file.size()), CDIB::kBadFormat) << c.what;
    EXPECT_FALSE(dib.IsLoaded()) << c.what;
  }
}

TEST(DibPng, RgbWithoutAlphaIsOpaqueAndRgbaKeepsAlpha) {
  for (bool alpha : {false, true}) {
    for (bool interlace : {false, true}) {
      // With 7 columns and 5 rows each of the seven Adam7 passes holds pixels; the second starts
      // at column 4 and the third at row 4.
      Bytes file = MakeColourPng(7, 5, alpha, interlace);
      CDIB dib;
      ASSERT_EQ(dib.ReadMemory("pic.png", file.data(), file.size()), 0);
      // A PNG counts as having alpha even when the file carries none: the plane is then filled
      // with 255, whereas a BMP without alpha leaves it 0.
      EXPECT_EQ(dib.HasAlpha(), 1);
      ExpectTestPixels(dib);
      for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x) ASSERT_EQ(AlphaAt(dib, x, y), alpha ? TestAlpha(x, y) : 255);
    }
  }
}

TEST(DibPng, SixteenBitChannelsKeepTheirHighByte) {
  PngLayout layout{.width = 2,
                   .height = 1,
                   .colour_type = PNG_COLOR_TYPE_RGBA,
                   .bit_depth = 16,
                   .interlace = false,
                   .palette = {},
                   .trns = {}};
  // Big-endian 16-bit samples: red, green, blue, alpha.
  std::vector<Bytes> rows = {
      {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0x80, 0x00, 0xFF, 0xFF, 0x00, 0x01, 0x7F, 0xFF, 0x01, 0x00}};
  Bytes file = EncodePng(layout, rows);
  CDIB dib;
  ASSERT_EQ(dib.ReadMemory("deep.png", file.data(), file.size()), 0);
  const uint8_t* p = dib.Row(0);
  EXPECT_EQ(p[0], 0x9A);  // blue
  EXPECT_EQ(p[1], 0x56);  // green
  EXPECT_EQ(p[2], 0x12);  // red
  EXPECT_EQ(AlphaAt(dib, 0, 0), 0x80);
  // Blue of the second pixel is 0x7FFF. Dropping the low byte gives 0x7F; adding 0x80 before the
  // shift would have given 0x80.
  EXPECT_EQ(p[3], 0x7F);
  EXPECT_EQ(p[4], 0x00);
  EXPECT_EQ(p[5], 0xFF);
  EXPECT_EQ(AlphaAt(dib, 1, 0), 0x01);
}

TEST(DibPng, PaletteWithTransparencyGivesEachEntryItsAlpha) {
  PngLayout layout{.width = 4,
                   .height = 1,
                   .colour_type = PNG_COLOR_TYPE_PALETTE,
                   .bit_depth = 2,
                   .interlace = false,
                   .palette = {},
                   .trns = {}};
  layout.palette = {{10, 20, 30}, {40, 50, 60}, {70, 80, 90}, {100, 110, 120}};
  layout.trns = {0, 128};  // entries 2 and 3 are not listed: opaque
  // Two bits per pixel, leftmost pixel in the highest bits: the byte holds the indexes 0, 1, 2, 3.
  Bytes file = EncodePng(layout, {{0b00011011}});
  CDIB dib;
  ASSERT_EQ(dib.ReadMemory("pal.png", file.data(), file.size()), 0);
  const uint8_t expected_alpha[4] = {0, 128, 255, 255};
  for (int x = 0; x < 4; ++x) {
    EXPECT_EQ(dib.Row(0)[x * 3 + 2], layout.palette[x].red);
    EXPECT_EQ(dib.Row(0)[x * 3 + 1], layout.palette[x].green);
    EXPECT_EQ(dib.Row(0)[x * 3 + 0], layout.palette[x].blue);
    EXPECT_EQ(AlphaAt(dib, x, 0), expected_alpha[x]);
  }
}

TEST(DibPng, GreyDepthsAndGreyWithAlphaBecomeRgb) {
  struct Case {
    int colour_type, depth;
    Bytes row;
    std::vector<int> grey, alpha;
  };
  // Small depths are stretched to the full range: 2-bit values are multiplied by 85 (1 gives 0x55,
  // 2 gives 0xAA) and 4-bit values by 17 (3 gives 0x33). Samples are packed from the high bits
  // down.
  const std::vector<Case> cases = {
      {PNG_COLOR_TYPE_GRAY, 1, {0b10000000}, {255, 0}, {255, 255}},
      {PNG_COLOR_TYPE_GRAY, 2, {0b01100000}, {0x55, 0xAA}, {255, 255}},
      {PNG_COLOR_TYPE_GRAY, 4, {0x3F}, {0x33, 0xFF}, {255, 255}},
      {PNG_COLOR_TYPE_GRAY, 8, {7, 200}, {7, 200}, {255, 255}},
      {PNG_COLOR_TYPE_GRAY_ALPHA, 8, {9, 30, 250, 200}, {9, 250}, {30, 200}},
  };
  for (const Case& c : cases) {
    PngLayout layout{.width = 2,
                     .height = 1,
                     .colour_type = c.colour_type,
                     .bit_depth = c.depth,
                     .interlace = false,
                     .palette = {},
                     .trns = {}};
    Bytes file = EncodePng(layout, {c.row});
    CDIB dib;
    ASSERT_EQ(dib.ReadMemory("g.png", file.data(), file.size()), 0) << c.colour_type << "/" << c.depth;
    for (int x = 0; x < 2; ++x) {
      for (int ch = 0; ch < 3; ++ch) EXPECT_EQ(dib.Row(0)[x * 3 + ch], c.grey[x]) << c.depth;
      EXPECT_EQ(AlphaAt(dib, x, 0), c.alpha[x]) << c.colour_type << "/" << c.depth;
    }
  }
}

TEST(DibPng, DamagedFilesGiveFailureCodes) {
  Bytes good = MakeColourPng(16, 16, true);
  CDIB probe;
  // Shows that the undamaged file decodes, so the failures below come from the damage.
  ASSERT_EQ(probe.ReadMemory("ok.png", good.data(), good.size()), 0);
  // Every truncation before the image data is complete fails cleanly, never reading past the buffer (the
  // closing 12-byte IEND chunk is not needed for the picture).
  for (size_t len = 0; len < good.size() - 12; len += 3) {
    CDIB dib;
    EXPECT_EQ(dib.ReadMemory("t.png", good.data(), len), CDIB::kNotPng) << len;
    EXPECT_FALSE(dib.IsLoaded());
  }
  // A corrupted image data chunk (its CRC no longer matches).
  Bytes bad = good;
  bad[bad.size() / 2] ^= 0x5A;
  // One object serves the three attempts below, so a refused picture must leave it unloaded and
  // ready for the next.
  CDIB dib;
  EXPECT_EQ(dib.ReadMemory("c.png", bad.data(), bad.size()), CDIB::kNotPng);
  // A BMP given a PNG name.
  Bytes bmp = MakeBmp({});
  EXPECT_EQ(dib.ReadMemory("b.png", bmp.data(), bmp.size()), CDIB::kNotPng);
  // A huge declared size (IHDR width patched, CRC fixed up is not needed: libpng refuses the size first or
  // the CRC, either way a failure).
  Bytes huge = good;
  // Offset 16 follows the 8-byte signature and the chunk's length and type. It is the high byte of
  // the big-endian width, which turns 16 into 0x7F000010.
  huge[16] = 0x7F;
  EXPECT_EQ(dib.ReadMemory("h.png", huge.data(), huge.size()), CDIB::kNotPng);
}

TEST(DibNames, ExtensionChoosesTheDecoder) {
  EXPECT_TRUE(CDIB::IsPngName("a.png"));
  EXPECT_TRUE(CDIB::IsPngName("A.PNG"));
  EXPECT_TRUE(CDIB::IsPngName("dir.x/a.Png"));
  EXPECT_FALSE(CDIB::IsPngName("a.png.bmp"));
  EXPECT_FALSE(CDIB::IsPngName("a.bmp"));
  EXPECT_FALSE(CDIB::IsPngName("png"));
  EXPECT_FALSE(CDIB::IsPngName("a.pn"));

  Bytes png = MakeColourPng(2, 2, false);
  Bytes bmp = MakeBmp({});
  CDIB a, b, c;
  EXPECT_EQ(a.ReadMemory("X.PNG", png.data(), png.size()), 0);
  EXPECT_EQ(b.ReadMemory("x.png.bmp", bmp.data(), bmp.size()), 0);
  // The same PNG bytes loaded under X.PNG above. The name alone picks the decoder; the contents
  // are not probed for another format.
  EXPECT_EQ(c.ReadMemory("x.png.bmp", png.data(), png.size()), CDIB::kBadFormat);
}

TEST(DibLifecycle, SecondDecodeIsRefusedAndKeepsFirstPicture) {
  Bytes first = MakeBmp({.width = 3, .height = 2});
  Bytes second = MakeColourPng(5, 5, false);
  CDIB dib;
  ASSERT_EQ(dib.ReadMemory("first.bmp", first.data(), first.size()), 0);
  EXPECT_EQ(dib.Decode(second.data(), second.size(), false), CDIB::kAlreadyLoaded);
  EXPECT_EQ(dib.Decode(first.data(), first.size(), true), CDIB::kAlreadyLoaded);
  EXPECT_EQ(dib.Width(), 3);
  ExpectTestPixels(dib);
  // Returns the object to its empty state, with the name "none" and null bits, after which it
  // accepts a picture again.
  dib.Release();
  EXPECT_FALSE(dib.IsLoaded());
  EXPECT_EQ(dib.GetName(), "none");
  EXPECT_EQ(dib.GetBits(), nullptr);
  ASSERT_EQ(dib.ReadMemory("second.png", second.data(), second.size()), 0);
  EXPECT_EQ(dib.Width(), 5);
}

TEST(DibLifecycle, CreateMakesZeroedBitmapsOfOneOrTwentyFourBits) {
  CDIB dib;
  ASSERT_EQ(dib.Create(33, 4, 1, 1), 0);
  // 33 bits need two 32-bit words per row, so the stride is 8.
  EXPECT_EQ(dib.Stride(), 8);
  // Integer division: 132 / 8 gives 16, less than the 8 * 4 = 32 bytes the rows occupy.
  EXPECT_EQ(dib.ImageSize(), 33u * 4 / 8);
  // A second Create changes nothing.
  EXPECT_EQ(dib.Create(10, 10, 1, 24), 0);
  EXPECT_EQ(dib.Width(), 33);
  dib.Release();
  ASSERT_EQ(dib.Create(10, 3, 1, 24), 0);
  EXPECT_EQ(dib.Stride(), 32);
  // Five rows are checked for a height of 3, because the two spare rows must be zeroed as well.
  for (int i = 0; i < dib.Stride() * 5; ++i) ASSERT_EQ(dib.GetBits()[i], 0);
  for (int i = 0; i < 30; ++i) ASSERT_EQ(dib.GetAlpha()[i], 0);
  CDIB bad;
  EXPECT_EQ(bad.Create(0, 10, 1, 24), 1);
  EXPECT_EQ(bad.Create(10, 10, 1, 8), 1);
  EXPECT_EQ(bad.Create(10, 10, 2, 24), 1);
  // 40000 * 40000 * 3 is 4,800,000,000 bytes, which does not fit in 32 bits.
  EXPECT_EQ(bad.Create(40000, 40000, 1, 24), 1);
}

TEST(DibFiles, WriteBmpRoundTripsAndReadFileKeepsBaseName) {
  testing_support::TempDir dir;
  Bytes file = MakeBmp({.width = 3, .height = 5, .reserved = 1, .trailer = 15});
  CDIB dib;
  ASSERT_EQ(dib.ReadMemory("a.bmp", file.data(), file.size()), 0);
  const std::string path = dir.File("out.bmp");
  ASSERT_EQ(dib.WriteBmp(path), 0);

  std::string written = testing_support::ReadFileText(path);
  // 54 bytes of headers plus five rows of 12. The 15 alpha bytes that were read are not written
  // back.
  ASSERT_EQ(written.size(), 54u + 12 * 5);
  // Copies the bytes in the machine's own order, so the comparisons assume a little-endian host.
  // memcpy avoids a misaligned read.
  auto u32 = [&](size_t at) {
    uint32_t v = 0;
    std::memcpy(&v, written.data() + at, 4);
    return v;
  };
  EXPECT_EQ(written.substr(0, 2), "BM");
  EXPECT_EQ(u32(2), written.size());
  EXPECT_EQ(u32(6), 0u);  // reserved words 0: no alpha written
  EXPECT_EQ(u32(10), 54u);
  EXPECT_EQ(u32(22), 5u);
  // The header's image size includes row padding, 12 * 5 = 60, where the width * height * 3 used
  // by ImageSize() would give 45.
  EXPECT_EQ(u32(34), 60u);

  CDIB back;
  ASSERT_EQ(back.ReadFile(path), 0);
  EXPECT_EQ(back.GetName(), "out.bmp");
  ExpectTestPixels(back);
  EXPECT_EQ(back.HasAlpha(), 0);

  CDIB missing;
  EXPECT_EQ(missing.ReadFile(dir.File("none.bmp")), CDIB::kNoFile);
  CDIB empty;
  EXPECT_EQ(empty.WriteBmp(dir.File("e.bmp")), 1);
}

}  // namespace

namespace {

// The CRC-32 that PNG chunks use, worked bit by bit. `0u - (crc & 1)` is all ones or all zeros, so
// the polynomial is applied just when the low bit is set. Over the four letters IEND it gives
// 0xAE426082.
uint32_t Crc32(const uint8_t* data, size_t size) {
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
  }
  return ~crc;
}

// PNG numbers are big-endian, so this is the reverse of Put32; it also appends instead of
// overwriting. 13 becomes 00 00 00 0D.
void PutBig32(Bytes* out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out->push_back(static_cast<uint8_t>(v >> shift));
}

// A chunk whose length field says `claimed` (its real data is `data`).
void AddChunk(Bytes* out, const char* type, const Bytes& data, uint32_t claimed) {
  PutBig32(out, claimed);
  Bytes body(type, type + 4);
  body.insert(body.end(), data.begin(), data.end());
  out->insert(out->end(), body.begin(), body.end());
  // The CRC covers the type and the data but not the length. A chunk with a false claim thus still
  // carries the right CRC for the bytes it really has.
  PutBig32(out, Crc32(body.data(), body.size()));
}

Bytes HandMadePng(uint32_t width, uint32_t height, const char* extra_type, uint32_t extra_claim) {
  Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  Bytes ihdr;
  PutBig32(&ihdr, width);
  PutBig32(&ihdr, height);
  // Bit depth 8, colour type 2 (RGB), then compression, filter and interlace 0. With the two sizes
  // this makes the 13 bytes of an IHDR.
  ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});
  AddChunk(&png, "IHDR", ihdr, 13);
  if (extra_type) AddChunk(&png, extra_type, Bytes{'a', 'b'}, extra_claim);
  // One tiny IDAT: a zlib stream of 64 zero bytes.
  Bytes idat = {0x78, 0x9C, 0x63, 0x60, 0x20, 0x0B, 0x00, 0x00, 0x00, 0x40, 0x00, 0x01};
  AddChunk(&png, "IDAT", idat, static_cast<uint32_t>(idat.size()));
  AddChunk(&png, "IEND", {}, 0);
  return png;
}

// The peak memory of this process in KiB: what a decode took shows as a rise of it.
long PeakKib() {
  // The peak never falls during a process, so a difference between two readings shows just what
  // went above the highest earlier use.
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

TEST(DibPng, DeclaredSizesMustFitTheLimitsAndTheData) {
  const long before = PeakKib();
  // 23170 x 23170 (2 GB of pixels) in 69 bytes, and 8000 x 8000 that its dozen bytes of image data could
  // never fill: both refused before any pixel memory is taken.
  for (uint32_t side : {23170u, 8000u}) {
    // 8000 rows of 1 filter byte and 24000 pixel bytes need 192,008,000 inflated bytes, while the
    // stream yields 64.
    Bytes png = HandMadePng(side, side, nullptr, 0);
    CDIB dib;
    EXPECT_EQ(dib.ReadMemory("big.png", png.data(), png.size()), CDIB::kNotPng) << side;
  }
  EXPECT_NE(CDIB().Create(8193, 8193, 1, 24), 0) << "more pixels than kMaxPixels";
  EXPECT_LT(PeakKib() - before, 50 * 1024) << "KiB taken";
}

TEST(DibPng, HugeAncillaryChunksAreNeverAllocated) {
  // Chunks that claim a gigabyte each; the file ends just after their first bytes. Left to itself the
  // decoder takes the gigabyte before it finds the file ends.
  const long before = PeakKib();
  for (const char* type : {"tEXt", "zTXt", "iTXt", "sCAL", "pCAL", "sPLT", "iCCP"}) {
    // 0x3FFFFFFF is below PNG's largest legal chunk length of 2^31 - 1, so the length field by
    // itself is not an error.
    Bytes png = HandMadePng(1, 1, type, 0x3FFFFFFFu);
    // Signature and IHDR take 33 bytes and the chunk's length and type 8 more, which leaves 16
    // bytes where a gigabyte is claimed.
    png.resize(57);
    CDIB dib;
    EXPECT_EQ(dib.ReadMemory("chunk.png", png.data(), png.size()), CDIB::kNotPng) << type;
  }
  EXPECT_LT(PeakKib() - before, 50 * 1024) << "KiB taken";
  // A whole picture with text chunks the game does not read decodes as before.
  Bytes good = MakeColourPng(3, 2, false);
  Bytes text;
  const std::string words = "Comment";
  text.insert(text.end(), words.begin(), words.end());
  // The zero byte ends the keyword of a tEXt chunk; the text follows it.
  text.push_back(0);
  text.insert(text.end(), 100000, 'x');
  Bytes with_text(good.begin(), good.begin() + 33);  // signature and IHDR
  AddChunk(&with_text, "tEXt", text, static_cast<uint32_t>(text.size()));
  with_text.insert(with_text.end(), good.begin() + 33, good.end());
  CDIB dib;
  ASSERT_EQ(dib.ReadMemory("text.png", with_text.data(), with_text.size()), 0);
  ExpectTestPixels(dib);
}

}  // namespace

namespace {

// A 2 x 2, 32-bit (or 24-bit) bottom-up BMP with an information header of `info_size` bytes, a
// compression and bit-field masks (red, green, blue, alpha). With bit fields and a 40-byte header the
// masks follow the header (four with compression 6, three with 3); larger headers hold them.
Bytes MakeFieldBmp(uint32_t info_size, uint32_t compression, int bits, const uint32_t (&masks)[4]) {
  const bool masks_after = info_size == 40 && (compression == 3 || compression == 6);
  const size_t masks_size = masks_after ? (compression == 6 ? 16 : 12) : 0;
  // 14 + 40 + 12 = 66 when three masks follow a 40-byte header, 70 with four; larger headers add
  // nothing after themselves.
  const size_t offset = 14 + info_size + masks_size;
  const size_t stride = (2 * bits / 8 + 3) & ~size_t{3};
  Bytes b(offset + stride * 2, 0);
  b[0] = 'B';
  b[1] = 'M';
  Put32(b, 2, static_cast<uint32_t>(b.size()));
  Put32(b, 10, static_cast<uint32_t>(offset));
  Put32(b, 14, info_size);
  Put32(b, 18, 2);
  Put32(b, 22, 2);
  Put16(b, 26, 1);
  Put16(b, 28, static_cast<uint32_t>(bits));
  Put32(b, 30, compression);
  if (info_size >= 52 || masks_after) {
    // Offset 54 is right in both layouts: it is the end of a 40-byte header and also where larger
    // headers keep their masks. A 52-byte header has room for three, one of 56 or more for four.
    for (int i = 0; i < (info_size >= 56 || compression == 6 ? 4 : 3); ++i) Put32(b, 54 + 4 * i, masks[i]);
  }
  // Each pixel's channels put where the masks say (a channel of mask 0 is left out).
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 2; ++x) {
      uint32_t pixel = 0;
      const uint8_t values[4] = {TestChannel(x, y, 2), TestChannel(x, y, 1), TestChannel(x, y, 0), TestAlpha(x, y)};
      for (int c = 0; c < 4; ++c) {
        // Matches masks that cover one whole byte: red mask 0x000000FF puts red at shift 0, the
        // pixel's first byte. Ten-bit and 5-6-5 masks match nothing and leave their pixels 0,
        // which is enough for files that must be refused. At 24 bits shift 24 is never tried, so
        // alpha is left out.
        for (int shift = 0; shift < bits; shift += 8)
          if (masks[c] == 0xFFu << shift) pixel |= uint32_t{values[c]} << shift;
      }
      uint8_t* p = b.data() + offset + stride * (1 - y) + x * bits / 8;
      for (int i = 0; i < bits / 8; ++i) p[i] = static_cast<uint8_t>(pixel >> (8 * i));
    }
  }
  return b;
}

TEST(DibBmp, LargerHeadersAndWholeByteBitFieldsDecodeExactly) {
  constexpr uint32_t kStandard[4] = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};
  constexpr uint32_t kSwapped[4] = {0x000000FF, 0x00FF0000, 0x0000FF00, 0xFF000000};
  constexpr uint32_t kAlphaFirst[4] = {0xFF000000, 0x00FF0000, 0x0000FF00, 0x000000FF};
  constexpr uint32_t kNoAlpha[4] = {0x00FF0000, 0x0000FF00, 0x000000FF, 0};
  struct Case {
    uint32_t info_size, compression;
    int bits;
    const uint32_t (&masks)[4];
    // Whether alpha is expected depends on what the file holds, not just on `masks`. With a
    // 40-byte header, compression 3 stores three masks, so kSwapped gives no alpha there, while
    // compression 6 stores the fourth and does.
    bool alpha;
  } cases[] = {
      {52, 0, 24, kStandard, false},  {56, 0, 32, kStandard, true},  {108, 0, 32, kStandard, true},
      {124, 0, 24, kStandard, false}, {40, 3, 32, kSwapped, false},  {40, 6, 32, kAlphaFirst, true},
      {56, 3, 32, kAlphaFirst, true}, {108, 3, 32, kStandard, true}, {124, 3, 32, kNoAlpha, false},
      {124, 6, 32, kSwapped, true},   {40, 3, 24, kSwapped, false},
  };
  for (const Case& c : cases) {
    Bytes file = MakeFieldBmp(c.info_size, c.compression, c.bits, c.masks);
    CDIB dib;
    ASSERT_EQ(dib.ReadMemory("f.bmp", file.data(), file.size()), 0) << c.info_size << "/" << c.compression;
    ExpectTestPixels(dib);
    EXPECT_EQ(dib.HasAlpha(), c.alpha ? 1 : 0) << c.info_size << "/" << c.compression;
    if (c.alpha) {
      EXPECT_EQ(AlphaAt(dib, 1, 0), TestAlpha(1, 0));
    }
  }
}

TEST(DibBmp, WhatCannotBeDecodedExactlyIsRefused) {
  constexpr uint32_t kStandard[4] = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};
  // Fields of ten bits do not fit an 8-bit channel exactly, so they are refused instead of being
  // rounded.
  constexpr uint32_t kTenBits[4] = {0x3FF00000, 0x000FFC00, 0x000003FF, 0};
  // Red and green claim the same byte.
  constexpr uint32_t kTwice[4] = {0x00FF0000, 0x00FF0000, 0x000000FF, 0};
  constexpr uint32_t kRgb565[4] = {0xF800, 0x07E0, 0x001F, 0};
  constexpr uint32_t kOutside[4] = {0xFF000000, 0x00FF0000, 0x0000FF00, 0};  // byte 3 of a 24-bit pixel
  struct Case {
    const char* what;
    Bytes file;
  } cases[] = {
      {"RLE8", MakeFieldBmp(40, 1, 32, kStandard)},
      {"RLE4", MakeFieldBmp(40, 2, 32, kStandard)},
      {"JPEG", MakeFieldBmp(124, 4, 32, kStandard)},
      {"PNG", MakeFieldBmp(124, 5, 32, kStandard)},
      {"10-bit fields", MakeFieldBmp(124, 3, 32, kTenBits)},
      {"one mask twice", MakeFieldBmp(56, 3, 32, kTwice)},
      {"16-bit fields", MakeFieldBmp(40, 3, 16, kRgb565)},
      {"mask past the pixel", MakeFieldBmp(40, 3, 24, kOutside)},
      {"header past the file",
       [&] {
         Bytes b = MakeFieldBmp(124, 0, 32, kStandard);
         // The file is 14 + 124 + 16 = 154 bytes long, so a header of 5000 bytes would end far
         // outside it.
         Put32(b, 14, 5000);
         return b;
       }()},
  };
  for (const Case& c : cases) {
    CDIB dib;
    EXPECT_EQ(dib.ReadMemory("x.bmp", c.file.data(), c.file.size()), CDIB::kBadFormat) << c.what;
    EXPECT_FALSE(dib.IsLoaded()) << c.what;
  }
}

}  // namespace
