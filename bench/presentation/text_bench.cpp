// Story text: the longest page the message window holds (three lines of 30 columns, kanji, kana and ASCII,
// one ruby, one icon) laid out and rasterised into a 1024x768 8888 text surface in the smooth style, with an
// empty glyph cache (cold) and with the page's glyphs cached (warm). The reference is FreeType rendering the
// same characters at the same size straight into a bitmap, with no layout, no filtering and no surface: the
// ratio is what our layout, style filter and compositing add to bare rasterising.
//
// BM_TypedFrame is one frame of typing: the page's composite onto the screen while a few characters fade in
// and the rest are shown, compared with pixman drawing the same character boxes OVER the screen through
// their alpha (the shown ones opaque, the fading ones through a solid mask of their opacity).

#include <benchmark/benchmark.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <pixman.h>

#include <cstring>
#include <string>
#include <vector>

#include "graphics/pixel_format.h"
#include "graphics/surface.h"
#include "platform/glyphs.h"
#include "platform/sjis.h"
#include "presentation/message_text.h"
#include "presentation/text_renderer.h"

namespace {

// Three lines that fill the window: 30 full columns each, with ASCII, a ruby base and an icon.
const std::string& PageText() {
  static const std::string text = platform::Utf8ToSjis(
      u8"十二月の朝、坂の町には夜のうちに雪が積もっていた。海から吹き上げる風が、\r\n"
      u8"屋根の白を崩していく。Café \"Hinata\" opens at 7:30 a.m.、いつもの時間だ。\r\n"
      u8"あかねはマフラーに顔をうずめて、坂の下の店まで駆けていった");
  return text;
}

struct TextPage {
  TextPage() {
    graphics::SetDisplayFormat(graphics::kFormat8888);
    glyphs = platform::MakeFileGlyphs(platform::StandardFontFiles());
    renderer.Initialise(glyphs.get());
    surface.Create(1024, 768);
    screen.Create(1024, 768);
    text.area_width = 920;
    text.area_height = 136;
    text.home_x = 40;
    text.home_y = 44;
    text.ParseIconList(platform::Utf8ToSjis(u8"番号,名前,画像\r\n1,音符,none.bmp\r\n"));
  }
  void Build() {
    record.Clear();
    text.AddText(&record, PageText());
    text.AddRuby(&record, platform::Utf8ToSjis(u8"茜"), platform::Utf8ToSjis(u8"あかね"));
    text.AddIcon(&record, platform::Utf8ToSjis(u8"音符"));
  }
  void Render() {
    Build();
    text.PreRender(&record, &surface, false, true, &renderer);
  }

  std::unique_ptr<platform::Glyphs> glyphs;
  TextRenderer renderer;
  MessageText text;
  MessageRecord record;
  CDirectDrawSurface surface;
  CDirectDrawSurface screen;
};

TextPage& Page() {
  static TextPage page;
  return page;
}

void BM_MessagePageCold_vs_freetype_glyphs(benchmark::State& state) {
  TextPage& page = Page();
  for (auto _ : state) {
    page.renderer.ClearCache();
    page.Render();
    benchmark::DoNotOptimize(page.surface.PixelRow(0));
  }
  state.counters["cells"] = page.record.count;
}

void BM_MessagePageWarm_vs_freetype_glyphs(benchmark::State& state) {
  TextPage& page = Page();
  page.Render();
  for (auto _ : state) {
    page.Render();
    benchmark::DoNotOptimize(page.surface.PixelRow(0));
  }
}

// The same characters (and the ruby), rendered by FreeType at the size the smooth style rasterises (twice
// the 24-pixel cell, ruby at 10) into one bitmap, side by side.
void FreeTypeGlyphs(benchmark::State& state) {
  FT_Library library;
  FT_Init_FreeType(&library);
  FT_Face face;
  FT_New_Face(library, platform::StandardFontFiles()[0].path.c_str(), 0, &face);
  std::u32string page = platform::SjisToUtf32(PageText());
  std::u32string ruby = platform::SjisToUtf32(platform::Utf8ToSjis(u8"茜あかね"));
  std::vector<uint8_t> bitmap(1024 * 768);
  auto draw = [&](const std::u32string& chars, int size) {
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(size));
    int x = 0, y = 0;
    for (char32_t c : chars) {
      if (c == U'\r' || c == U'\n') continue;
      if (FT_Load_Char(face, c, FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_MONO | FT_LOAD_RENDER) != 0) continue;
      const FT_Bitmap& bm = face->glyph->bitmap;
      if (x + static_cast<int>(bm.width) > 1024) x = 0, y += size;
      for (unsigned r = 0; r < bm.rows && y + r < 768; ++r)
        for (unsigned i = 0; i < bm.width; ++i)
          if ((bm.buffer[r * bm.pitch + (i >> 3)] >> (7 - (i & 7))) & 1) bitmap[(y + r) * 1024 + x + i] = 255;
      x += static_cast<int>(bm.width) + 1;
    }
  };
  for (auto _ : state) {
    std::memset(bitmap.data(), 0, bitmap.size());
    draw(page, 48);
    draw(ruby, 10);
    benchmark::DoNotOptimize(bitmap.data());
  }
  FT_Done_Face(face);
  FT_Done_FreeType(library);
}

void BM_MessagePageCold_vs_freetype_glyphs_Ref(benchmark::State& state) { FreeTypeGlyphs(state); }
void BM_MessagePageWarm_vs_freetype_glyphs_Ref(benchmark::State& state) { FreeTypeGlyphs(state); }

// A page typing at speed 11: two characters start each frame, so about two are fading in at each step of
// the fade, the ones before them are shown. `shown` cells are complete, 2 x 9 are fading.
void SetTyping(TextPage& page, int shown) {
  page.Render();
  for (int k = 0; k < page.record.count; ++k) page.text.StartCell(&page.record, k, 0);
  for (int k = 0; k < shown && k < page.record.count; ++k) page.text.StartCell(&page.record, k, kCellShown);
  for (int k = shown; k < shown + 18 && k < page.record.count; ++k)
    page.text.StartCell(&page.record, k, 1 + (k - shown) / 2);
}

void BM_TypedFrame_vs_pixman_boxes(benchmark::State& state) {
  TextPage& page = Page();
  SetTyping(page, 40);
  std::vector<int32_t> fades(page.record.count);
  for (int k = 0; k < page.record.count; ++k) fades[k] = page.record.cells[k].fade;
  for (auto _ : state) {
    // The fade counters step on in every composite; each frame starts from the same state.
    for (int k = 0; k < page.record.count; ++k) page.record.cells[k].fade = fades[k];
    page.text.FadeInComposite(&page.record, &page.screen, 12, 580, &page.surface, 255);
    benchmark::DoNotOptimize(page.screen.PixelRow(0));
  }
}

void BM_TypedFrame_vs_pixman_boxes_Ref(benchmark::State& state) {
  TextPage& page = Page();
  SetTyping(page, 40);
  // The text surface premultiplied by its alpha plane, as pixman composites.
  std::vector<uint32_t> premul(1024 * 768);
  for (int y = 0; y < 768; ++y)
    for (int x = 0; x < 1024; ++x) {
      uint32_t p = reinterpret_cast<const uint32_t*>(page.surface.PixelRow(y))[x];
      uint32_t a = page.surface.AlphaRow(y)[x];
      auto m = [&](int shift) { return (((p >> shift) & 0xFF) * a / 255) << shift; };
      premul[y * 1024 + x] = a << 24 | m(16) | m(8) | m(0);
    }
  pixman_image_t* src = pixman_image_create_bits(PIXMAN_a8r8g8b8, 1024, 768, premul.data(), 1024 * 4);
  pixman_image_t* dst = pixman_image_create_bits(
      PIXMAN_x8r8g8b8, 1024, 768, reinterpret_cast<uint32_t*>(page.screen.PixelRow(0)), page.screen.Pitch());
  struct Box {
    int x, y, size, fade;
  };
  std::vector<Box> boxes;
  for (int k = 0; k < page.record.count; ++k) {
    const MessageCell& c = page.record.cells[k];
    if (c.fade < 1) continue;
    TextPoint at = page.text.CellPosition(page.record, k);
    boxes.push_back({at.x, at.y, c.size, c.fade});
  }
  for (auto _ : state) {
    for (const Box& b : boxes) {
      pixman_color_t opacity = {0, 0, 0, static_cast<uint16_t>(std::min(255, b.fade * 255 / 10) * 257)};
      pixman_image_t* mask = b.fade >= kCellShown ? nullptr : pixman_image_create_solid_fill(&opacity);
      pixman_image_composite32(PIXMAN_OP_OVER, src, mask, dst, b.x, b.y, 0, 0, 12 + b.x, 580 + b.y, b.size, b.size);
      if (mask) pixman_image_unref(mask);
    }
    benchmark::DoNotOptimize(page.screen.PixelRow(0));
  }
  pixman_image_unref(src);
  pixman_image_unref(dst);
}

}  // namespace

BENCHMARK(BM_MessagePageCold_vs_freetype_glyphs)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MessagePageCold_vs_freetype_glyphs_Ref)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MessagePageWarm_vs_freetype_glyphs)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MessagePageWarm_vs_freetype_glyphs_Ref)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TypedFrame_vs_pixman_boxes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TypedFrame_vs_pixman_boxes_Ref)->Unit(benchmark::kMicrosecond);
