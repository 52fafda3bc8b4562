/*
 * Draws a line of text by asking the platform's glyph source for oversized bitmaps and averaging
 * them into a coverage map, which is then painted onto the canvas. All checks come before the
 * first Paint, so a call that fails leaves the canvas as it was.
 */
#include "picgen/japanese_text.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "platform/glyphs.h"
#include "platform/sjis.h"
#include "resources/text_lines.h"

namespace picgen {

namespace {

constexpr int kSupersample = 4;

// Opened at the first call and kept for later labels.
platform::Glyphs& Faces() {
  static std::unique_ptr<platform::Glyphs> glyphs = platform::MakeFileGlyphs(platform::StandardFontFiles());
  return *glyphs;
}

}  // namespace

bool DrawJapaneseText(Canvas* canvas, float x, float y, int size, const Colour& c, std::string_view utf8, bool centred,
                      std::string* error) {
  std::string sjis;
  if (!platform::TryUtf8ToSjis(utf8, &sjis)) {
    *error = "the text has a character that Shift-JIS does not have";
    return false;
  }
  if (size <= 0 || size > 512) {
    *error = "the size must be 1 .. 512";
    return false;
  }
  platform::Glyphs& faces = Faces();
  if (!faces.HasFaces()) {
    *error = "no Japanese face is installed (IPAGothic)";
    return false;
  }
  const int h = size * kSupersample;
  // The characters at the large size, each at its pen position; a double-byte character advances h, a
  // single-byte one h / 2.
  int pen = 0;
  std::vector<platform::GlyphBitmap> bitmaps;
  std::vector<int> pens;
  const char* p = sjis.data();
  const char* end = p + sjis.size();
  while (p < end) {
    // A length of 0 must end the loop, because p would never move on.
    size_t n = SjisCharLength(p, end);
    if (n == 0) break;
    // The inner casts stop a signed char from spreading its sign bit: bytes 82 and A0 give 82A0.
    uint16_t code = n == 2 ? static_cast<uint16_t>(static_cast<uint8_t>(p[0]) << 8 | static_cast<uint8_t>(p[1]))
                           : static_cast<uint8_t>(p[0]);
    platform::GlyphRequest request;
    request.face = "IPAGothic";
    request.code = code;
    request.height = h;
    bitmaps.push_back(faces.Glyph(request));
    pens.push_back(pen);
    pen += n == 2 ? h : h / 2;
    p += n;
  }
  // Their coverage averaged down to the size asked for.
  const int width = (pen + kSupersample - 1) / kSupersample;
  // The width is rounded up to keep a partly covered last column: one single-byte character at
  // size 15 has pen 30 and gets 8 columns.
  std::vector<float> coverage(static_cast<size_t>(width) * static_cast<size_t>(size), 0.0f);
  const float share = 1.0f / (kSupersample * kSupersample);
  for (size_t i = 0; i < bitmaps.size(); ++i) {
    const platform::GlyphBitmap& g = bitmaps[i];
    for (int gy = 0; gy < g.height; ++gy)
      for (int gx = 0; gx < g.width; ++gx) {
        if (!g.bits[static_cast<size_t>(gy * g.width + gx)]) continue;
        const int cx = (pens[i] + g.left + gx) / kSupersample, cy = (g.top + gy) / kSupersample;
        // A glyph may reach outside the text's box; those dots are dropped.
        if (cx < 0 || cy < 0 || cx >= width || cy >= size) continue;
        coverage[static_cast<size_t>(cy * width + cx)] += share;
      }
  }
  const int left = static_cast<int>(std::lround(centred ? x - width / 2.0f : x));
  const int top = static_cast<int>(std::lround(y));
  for (int cy = 0; cy < size; ++cy)
    for (int cx = 0; cx < width; ++cx) {
      const float v = coverage[static_cast<size_t>(cy * width + cx)];
      // Overlapping glyphs can add up to more than 1, hence the limit.
      if (v > 0) canvas->Paint(left + cx, top + cy, c, std::min(v, 1.0f));
    }
  return true;
}

}  // namespace picgen
