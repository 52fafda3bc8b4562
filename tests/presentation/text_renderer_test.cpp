// The glyph backend over the real fonts and the text renderer's placement and style rules.

#include "presentation/text_renderer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "graphics/support_surfaces.h"
#include "graphics/surface.h"
#include "platform/glyphs.h"
#include "platform/shell.h"
#include "platform/window.h"

namespace {

// A glyph backend that gives every character the same hand-made bitmap (cell coordinates), so the style
// arithmetic can be checked pixel by pixel.
class FixedGlyphs : public platform::Glyphs {
 public:
  const std::vector<std::string>& Families() override { return families_; }
  bool HasFaces() override { return true; }
  const platform::GlyphBitmap& Glyph(const platform::GlyphRequest& request) override {
    last = request;
    ++calls;
    return bitmap;
  }
  std::string ResolvedFamily(std::string_view) override { return "fixed"; }
  void SetCacheEnabled(bool) override {}
  void ClearCache() override {}

  // Sets the bitmap from rows of '#' (covered) and '.', with its first pixel at cell (left, top).
  void Set(int left, int top, const std::vector<std::string>& rows) {
    bitmap = {};
    bitmap.left = left;
    bitmap.top = top;
    bitmap.height = static_cast<int>(rows.size());
    bitmap.width = static_cast<int>(rows[0].size());
    for (const std::string& row : rows)
      for (char c : row) bitmap.bits.push_back(c == '#');
  }

  platform::GlyphBitmap bitmap;
  platform::GlyphRequest last;
  int calls = 0;
  std::vector<std::string> families_{"ＭＳ ゴシック", "IPAGothic"};
};

class Surface {
 public:
  explicit Surface(int w = 200, int h = 100) { s.Create(w, h); }
  uint32_t Pixel(int x, int y) { return *reinterpret_cast<uint32_t*>(s.PixelRow(y) + 4 * x) & 0xFFFFFF; }
  uint8_t Alpha(int x, int y) { return s.AlphaRow(y)[x]; }
  int Covered() {
    int n = 0;
    for (int y = 0; y < s.Height(); ++y)
      for (int x = 0; x < s.Width(); ++x) n += Alpha(x, y) != 0;
    return n;
  }
  std::vector<uint8_t> Bytes() {
    std::vector<uint8_t> out;
    for (int y = 0; y < s.Height(); ++y) {
      out.insert(out.end(), s.PixelRow(y), s.PixelRow(y) + 4 * s.Width());
      out.insert(out.end(), s.AlphaRow(y), s.AlphaRow(y) + s.Width());
    }
    return out;
  }
  CDirectDrawSurface s;
};

class TextRendererTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::InitBackend(platform::Backend::Headless);
    renderer.Initialise(&glyphs);
  }
  // A new bitmap for every character; what the renderer derived from the old one is forgotten.
  void SetGlyph(int left, int top, const std::vector<std::string>& rows) {
    glyphs.Set(left, top, rows);
    renderer.ClearCache();
  }
  FixedGlyphs glyphs;
  TextRenderer renderer;
};

TEST_F(TextRendererTest, SettersKeepTheirDefaultsAndClamps) {
  EXPECT_EQ(renderer.Face(), "ＭＳ ゴシック");
  EXPECT_EQ(renderer.Weight(), 400);
  EXPECT_EQ(renderer.Width(), 20);
  EXPECT_EQ(renderer.Height(), 20);
  renderer.SetWeight(14);
  EXPECT_EQ(renderer.Weight(), 1000);
  renderer.SetWeight(-3);
  EXPECT_EQ(renderer.Weight(), 0);
  renderer.SetSize(-5, -1);
  EXPECT_EQ(renderer.Width(), 0);
  EXPECT_EQ(renderer.Height(), 0);
  EXPECT_EQ(renderer.SetStyle(4), 1);
  EXPECT_EQ(renderer.SetStyle(6), 0);
  EXPECT_EQ(renderer.GetStyle(), 4);
  renderer.SetEscapement(270);
  EXPECT_TRUE(renderer.Vertical());
  // SelectFace: the index in the horizontal list, the name from the vertical list.
  renderer.SelectFace("IPAGothic", true);
  EXPECT_EQ(renderer.Face(), "@IPAGothic");
  renderer.SelectFace("no such face", false);
  EXPECT_EQ(renderer.Face(), "ＭＳ ゴシック");
}

TEST_F(TextRendererTest, CharactersAdvanceByWidthAndHalfWidth) {
  SetGlyph(0, 0, {"#"});
  Surface t;
  renderer.SetSize(24, 24);
  renderer.SetPosition(10, 5);
  ASSERT_TRUE(renderer.DrawText(&t.s, "ab漢c"));
  // One covered pixel at the top-left of every character's box: x, x + 12, x + 24, x + 48.
  std::vector<int> xs;
  for (int x = 0; x < 200; ++x)
    if (t.Alpha(x, 5)) xs.push_back(x);
  EXPECT_EQ(xs, (std::vector<int>{10, 22, 34, 58}));
  EXPECT_EQ(renderer.X(), 10);  // the position is the same afterwards
  EXPECT_EQ(t.Pixel(10, 5), 0xFFFFFFu);
}

TEST_F(TextRendererTest, PositionTestOnlyLooksAtTheFirstBox) {
  SetGlyph(0, 0, {"#"});
  Surface t(100, 50);
  renderer.SetSize(20, 20);
  for (auto [x, y] : std::vector<std::pair<int, int>>{{-1, 0}, {0, -1}, {80, 0}, {0, 30}, {100, 0}}) {
    renderer.SetPosition(x, y);
    EXPECT_FALSE(renderer.DrawText(&t.s, "あ")) << x << "," << y;
  }
  EXPECT_EQ(t.Covered(), 0);
  // Later characters running past the edge are clipped one by one.
  renderer.SetPosition(40, 0);
  EXPECT_TRUE(renderer.DrawText(&t.s, "あいうえ"));
  EXPECT_EQ(t.Covered(), 3);  // at 40, 60, 80; the fourth (100) lies outside
}

TEST_F(TextRendererTest, StyleRules) {
  Surface t;
  renderer.SetSize(20, 20);
  renderer.SetPosition(0, 0);
  // Styles 1 and 5 draw nothing.
  SetGlyph(0, 0, {"###", "###", "###"});
  for (int style : {1, 5}) {
    renderer.SetStyle(style);
    renderer.DrawText(&t.s, "あ");
  }
  EXPECT_EQ(t.Covered(), 0);

  // Smooth: nine set samples give 255, a lone centre 63, a lone neighbour 15 (the canvas holds the glyph at
  // double size; box pixel (i, j) samples (2i, 2j) and its neighbours).
  renderer.SetStyle(2);
  SetGlyph(1, 1, {"###", "###", "###"});  // centred on sample (2, 2): box pixel (1, 1)
  renderer.DrawText(&t.s, "あ");
  EXPECT_EQ(t.Alpha(1, 1), 255);
  EXPECT_EQ(glyphs.last.height, 40);  // rasterised at twice the size
  Surface t2;
  SetGlyph(2, 2, {"#"});
  renderer.DrawText(&t2.s, "あ");
  EXPECT_EQ(t2.Alpha(1, 1), 63);
  Surface t3;
  SetGlyph(3, 2, {"#"});  // right neighbour of sample (2, 2); also left neighbour of (4, 2)
  renderer.DrawText(&t3.s, "あ");
  EXPECT_EQ(t3.Alpha(1, 1), 15);
  EXPECT_EQ(t3.Alpha(2, 1), 15);

  // Twelve pixels or less: always hard, at the font's own height.
  Surface t4;
  renderer.SetSize(12, 12);
  SetGlyph(2, 2, {"#"});
  renderer.DrawText(&t4.s, "あ");
  EXPECT_EQ(glyphs.last.height, 12);
  EXPECT_EQ(t4.Alpha(2, 2), 255);

  // Outlined: glyph in the text colour, ring in grey 128, averaged 2 x 2.
  Surface t5;
  renderer.SetSize(20, 20);
  renderer.SetStyle(3);
  renderer.SetColour(200, 100, 0);
  SetGlyph(4, 4, {"##", "##"});  // exactly box pixel (2, 2)
  renderer.DrawText(&t5.s, "あ");
  EXPECT_EQ(t5.Pixel(2, 2), 0xC86400u);
  EXPECT_EQ(t5.Alpha(2, 2), 255);
  // Box pixel (2, 3) averages samples (4..5, 6..7): two ring pixels, two empty ones -> grey / 2.
  EXPECT_EQ(t5.Pixel(2, 3), 0x404040u);
  EXPECT_EQ(t5.Alpha(2, 3), 255);
  // Box pixel (1, 2): its top-left sample (2, 4) is neither glyph nor ring, so it is not drawn.
  EXPECT_EQ(t5.Alpha(1, 2), 0);
}

TEST_F(TextRendererTest, OutlinedSmoothAndSixteenBitFormats) {
  // Outlined smooth: a full 2 x 2 glyph block at box pixel (2, 2) has every mark around it set: k = 8.
  Surface t;
  renderer.SetSize(20, 20);
  renderer.SetStyle(4);
  renderer.SetColour(255, 255, 255);
  SetGlyph(4, 4, {"##", "##"});
  renderer.DrawText(&t.s, "あ");
  EXPECT_EQ(t.Alpha(2, 2), 255);
  EXPECT_EQ(t.Pixel(2, 2), 0xFFFFFFu);
  // Two samples out (the wider mark) still count, in colour 0: the pixel left of the ring is partly covered.
  EXPECT_GT(t.Alpha(1, 2), 0);
  EXPECT_LT(t.Alpha(1, 2), 255);

  // 565: hard text is the colour cut to 5/6/5; the outline grey is 15/31/15.
  testsupport::ScopedDisplayFormat f565(graphics::kFormat565);
  CDirectDrawSurface s;
  s.Create(100, 40);
  renderer.SetStyle(0);
  renderer.SetColour(255, 128, 8);
  SetGlyph(0, 0, {"#"});
  renderer.DrawText(&s, "a");
  uint16_t hard;
  std::memcpy(&hard, s.PixelRow(0), 2);
  EXPECT_EQ(hard, (31 << 11) | (32 << 5) | 1);
  renderer.SetStyle(3);
  renderer.SetPosition(40, 0);
  SetGlyph(4, 4, {"##", "##"});
  renderer.DrawText(&s, "a");
  uint16_t ring;
  std::memcpy(&ring, s.PixelRow(3) + 2 * (40 + 2), 2);  // two ring samples, two empty: half the grey
  EXPECT_EQ(ring, (7 << 11) | (15 << 5) | 7);
}

TEST_F(TextRendererTest, GlyphsReachingPastTheCanvasAreCutThere) {
  // A very large font: the box is 800 wide, but the canvas ends 636 pixels right of the glyph origin of
  // the hard style (640 - 4), so the glyph's pixels beyond it are not covered.
  Surface t(1000, 400);
  renderer.SetSize(400, 300);
  renderer.SetPosition(0, 0);
  SetGlyph(633, 10, {"#####"});
  renderer.DrawText(&t.s, "a");
  EXPECT_EQ(t.Covered(), 3);  // columns 633..637, of which 633..635 lie on the canvas
}

TEST_F(TextRendererTest, SmoothCompositesOverWhatIsThere) {
  Surface t;
  t.s.Fill(0, 0, 200, 100, 0, 0, 200);
  for (int y = 0; y < 100; ++y) std::fill(t.s.AlphaRow(y), t.s.AlphaRow(y) + 200, 255);
  renderer.SetSize(20, 20);
  renderer.SetStyle(2);
  renderer.SetColour(255, 255, 255);
  SetGlyph(2, 2, {"#"});  // a = 63 at (1, 1)
  renderer.DrawText(&t.s, "あ");
  // b = 255 * 192 / 255 = 192; channel = (old * 192 + 255 * 63) / 255
  EXPECT_EQ(t.Pixel(1, 1),
            static_cast<uint32_t>((63 * 255 / 255) << 16 | (63 * 255 / 255) << 8 | ((200 * 192 + 255 * 63) / 255)));
  EXPECT_EQ(t.Alpha(1, 1), 255);
}

TEST(Glyphs, RealFacesResolveDownTheMapAndTheCacheChangesNothing) {
  platform::InitBackend(platform::Backend::Headless);
  std::vector<std::string> log;
  auto files = platform::StandardFontFiles();
  // The first Gothic file is missing: the map falls back to VL Gothic with one log line.
  for (auto& f : files)
    if (f.family == "IPAGothic") f.path = "/nonexistent/ipag.ttf";
  auto glyphs = platform::MakeFileGlyphs(files, [&](std::string_view line) { log.emplace_back(line); });
  EXPECT_EQ(glyphs->ResolvedFamily("ＭＳ ゴシック"), "VL Gothic");
  EXPECT_EQ(glyphs->ResolvedFamily("ＭＳ ゴシック"), "VL Gothic");
  EXPECT_EQ(log.size(), 1u);
  auto standard = platform::MakeFileGlyphs(platform::StandardFontFiles());
  EXPECT_EQ(standard->ResolvedFamily("ＭＳ ゴシック"), "IPAGothic");
  EXPECT_EQ(standard->ResolvedFamily("ＭＳ 明朝"), "IPAMincho");
  EXPECT_EQ(standard->ResolvedFamily("@ＭＳ ゴシック"), "IPAGothic");
  EXPECT_EQ(standard->ResolvedFamily("unknown face"), "IPAGothic");  // the first family of the list
  EXPECT_EQ(standard->Families().front(), "ＭＳ ゴシック");
  // The desktop's faces through fontconfig map the same way.
  auto system = platform::MakeSystemGlyphs();
  EXPECT_EQ(system->ResolvedFamily("ＭＳ ゴシック"), "IPAGothic");
  EXPECT_EQ(system->ResolvedFamily("ＭＳ 明朝"), "IPAMincho");

  // A full-width character stays inside its h x h cell; bold covers more; vertical forms differ.
  auto code = [](const char* c) {
    return static_cast<uint16_t>(static_cast<unsigned char>(c[0]) << 8 | static_cast<unsigned char>(c[1]));
  };
  auto covered = [](const platform::GlyphBitmap& g) {
    int n = 0;
    for (uint8_t b : g.bits) n += b;
    return n;
  };
  platform::GlyphRequest kan{"ＭＳ ゴシック", code("漢"), 24, 400, false};
  platform::GlyphBitmap regular = standard->Glyph(kan);
  ASSERT_FALSE(regular.Empty());
  EXPECT_GE(regular.left, 0);
  EXPECT_GE(regular.top, 0);
  EXPECT_LE(regular.left + regular.width, 25);
  EXPECT_LE(regular.top + regular.height, 25);
  kan.weight = 1000;
  EXPECT_GT(covered(standard->Glyph(kan)), covered(regular));
  platform::GlyphRequest dot{"@ＭＳ ゴシック", code("。"), 24, 400, true};
  platform::GlyphBitmap upright = standard->Glyph(dot);
  dot.vertical = false;
  dot.face = "ＭＳ ゴシック";
  platform::GlyphBitmap flat = standard->Glyph(dot);
  EXPECT_NE(upright.left, flat.left);  // the vertical form sits top-right, the horizontal one bottom-left
  EXPECT_LT(upright.top, flat.top);

  // The same bytes with and without the cache.
  auto draw = [&](bool cache) {
    standard->SetCacheEnabled(cache);
    TextRenderer r;
    r.Initialise(standard.get());
    r.SetStyle(2);
    r.SetSize(24, 24);
    r.SetPosition(4, 4);
    CDirectDrawSurface s;
    s.Create(400, 40);
    r.DrawText(&s, "春はあけぼの、Spring。");
    r.DrawText(&s, "春はあけぼの、Spring。");
    std::vector<uint8_t> out(s.PixelRow(0), s.PixelRow(0) + s.Pitch() * 40);
    out.insert(out.end(), s.GetAlpha(), s.GetAlpha() + 400 * 40);
    return out;
  };
  EXPECT_EQ(draw(true), draw(false));
}

TEST(Glyphs, NoJapaneseFaceGivesAnErrorBoxAndDrawsNothing) {
  platform::InitBackend(platform::Backend::Headless);
  platform::ClearMessageBoxHistory();
  auto none = platform::MakeFileGlyphs({{"IPAGothic", "/nonexistent/ipag.ttf"}});
  EXPECT_FALSE(none->HasFaces());
  TextRenderer r;
  EXPECT_EQ(r.Initialise(none.get()), 0);
  ASSERT_EQ(platform::MessageBoxHistory().size(), 1u);
  EXPECT_NE(platform::MessageBoxHistory()[0].flags & platform::MB_ICONERROR, 0u);
  CDirectDrawSurface s;
  s.Create(100, 40);
  r.SetPosition(2, 2);
  EXPECT_TRUE(r.DrawText(&s, "文字"));
  for (int i = 0; i < 100 * 40; ++i) ASSERT_EQ(s.GetAlpha()[i], 0);
}

}  // namespace
