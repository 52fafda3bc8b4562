/*
 * Turns a Shift-JIS string into pixels on a surface and its alpha plane. The setters only store
 * state; DrawText splits the string into character codes, moves x_ along as it goes, and hands
 * each code to DrawCharacter, which fetches the glyph and writes it hard, smooth or outlined. The
 * smooth path takes its filtered coverage from SmoothCoverage, which keeps results between draws,
 * and both blended styles end in Composite. Initialise has to come first: until it sets glyphs_,
 * DrawCharacter returns without drawing.
 */
#include "presentation/text_renderer.h"

#include <algorithm>

#include "core/log.h"
#include "graphics/pixel_format.h"
#include "graphics/surface.h"
#include "platform/glyphs.h"
#include "platform/shell.h"
#include "platform/sjis.h"

namespace {

using graphics::kFormat555;
using graphics::kFormat565;

// The text colour and the outline grey in the fields of a format (8 bits, or 5/5/5, 5/6/5).
struct Fields {
  int r, g, b;
};

// Narrows 8-bit channels to the field widths by dropping low bits: in 5/6/5, the colour 255, 128,
// 8 becomes 31, 32, 1.
Fields ToFields(int format, uint8_t r, uint8_t g, uint8_t b) {
  if (format == kFormat555) return {r >> 3, g >> 3, b >> 3};
  if (format == kFormat565) return {r >> 3, g >> 2, b >> 3};
  return {r, g, b};
}

Fields OutlineGrey(int format) {
  if (format == kFormat555) return {15, 15, 15};
  if (format == kFormat565) return {15, 31, 15};
  return {128, 128, 128};
}

uint32_t PackFields(int format, const Fields& f) {
  if (format == kFormat555) return static_cast<uint32_t>(f.r << 10 | f.g << 5 | f.b);
  if (format == kFormat565) return static_cast<uint32_t>(f.r << 11 | f.g << 5 | f.b);
  return static_cast<uint32_t>(f.r << 16 | f.g << 8 | f.b);
}

graphics::Rgb WidenFields(int format, const Fields& f) { return graphics::UnpackColour(format, PackFields(format, f)); }

// Composites colour (r, g, b) with coverage a over the pixel and its alpha-plane value.
void Composite(uint8_t* pixel, uint8_t* alpha, int format, int bytes, int a, const graphics::Rgb& colour) {
  int a0 = *alpha;
  // The old pixel keeps the share of its alpha that the new coverage leaves open. With a0 = 128
  // and a = 128, b is 63 and sum 191, so a channel going from 0 towards 255 lands on 170. Callers
  // skip a = 0, which over an alpha of 0 would divide by zero.
  int b = a0 * (255 - a) / 255;
  int sum = a + b;
  graphics::Rgb old = graphics::UnpackColour(format, graphics::LoadPixel(pixel, bytes));
  auto mix = [&](int o, int t) { return static_cast<uint8_t>((o * b + t * a) / sum); };
  uint32_t packed = graphics::PackColour(format, mix(old.r, colour.r), mix(old.g, colour.g), mix(old.b, colour.b));
  graphics::StorePixel(pixel, bytes, packed);
  *alpha = static_cast<uint8_t>(std::min(sum, 255));
}

}  // namespace

TextRenderer::TextRenderer() : face_(kDefaultFace) {}
TextRenderer::~TextRenderer() = default;

int TextRenderer::Initialise(platform::Glyphs* glyphs) {
  glyphs_ = glyphs ? glyphs : &platform::GetGlyphs();
  glyphs_->SetLog([](std::string_view line) { EngineLog().Write(line); });
  horizontal_ = glyphs_->Families();
  vertical_.clear();
  // Built in step with horizontal_, so one index names the same family in both lists; SelectFace
  // depends on this.
  for (const std::string& name : horizontal_) vertical_.push_back("@" + name);
  face_ = kDefaultFace;
  weight_ = 400;
  escapement_ = 0;
  red_ = green_ = blue_ = 255;
  x_ = y_ = 0;
  width_ = height_ = 20;
  style_ = 0;
  if (!glyphs_->HasFaces()) {
    platform::MessageBox(nullptr,
                         "日本語のフォントが見つかりません。文字は表示されません。\n"
                         "fonts-ipafont-gothic をインストールしてください。",
                         "フォントエラー", platform::MB_OK | platform::MB_ICONERROR);
    return 0;
  }
  return 1;
}

int TextRenderer::SetColour(int red, int green, int blue) {
  red_ = static_cast<uint8_t>(red);
  green_ = static_cast<uint8_t>(green);
  blue_ = static_cast<uint8_t>(blue);
  return 1;
}

int TextRenderer::SetSize(int width, int height) {
  // Negative sizes become 0, which the shifts of width_ and height_ into the cache key in
  // SmoothCoverage need.
  width_ = std::max(width, 0);
  height_ = std::max(height, 0);
  return 1;
}

int TextRenderer::SetPosition(int x, int y) {
  x_ = x;
  y_ = y;
  return 1;
}

int TextRenderer::SetWeight(int weight) {
  weight_ = std::clamp(weight, 0, 10) * 100;
  return 1;
}

int TextRenderer::SetEscapement(int degrees) {
  // Vertical() compares with exactly 2700, so 270 turns vertical writing on while -90 or 630 does
  // not.
  escapement_ = degrees * 10;
  return 1;
}

int TextRenderer::SetStyle(int style) {
  if (style < 0 || style > 5) return 0;
  style_ = style;
  return 1;
}

int TextRenderer::SetFace(std::string_view name) {
  // The face-name field holds 31 bytes and never ends in half a character.
  size_t n = 0;
  while (n < name.size() && name[n] != '\0') {
    size_t step = platform::IsSjisLeadByte(static_cast<unsigned char>(name[n])) ? 2 : 1;
    // Sixteen double-byte characters would need 32 bytes, so the copy stops after fifteen, at 30.
    // A lone lead byte at the end of the name is dropped too.
    if (n + step > name.size() || n + step > kFaceNameSize - 1) break;
    n += step;
  }
  face_.assign(name.substr(0, n));
  return 1;
}

void TextRenderer::SelectFace(std::string_view name, bool vertical) {
  size_t index = 0;
  for (size_t i = 0; i < horizontal_.size(); ++i)
    if (horizontal_[i] == name) {
      index = i;
      break;
    }
  const std::vector<std::string>& list = vertical ? vertical_ : horizontal_;
  if (index < list.size()) SetFace(list[index]);
}

bool TextRenderer::DrawText(CDirectDrawSurface* target, std::string_view text) {
  if (target == nullptr || !target->HasSurface()) return false;
  int W = target->Width(), H = target->Height();
  // Only the box at the starting position is tested, with its far edges strictly inside: on a
  // target 640 wide with width_ 20 the last accepted x_ is 619. Later characters may run off the
  // right edge and are clipped in DrawCharacter.
  if (x_ < 0 || y_ < 0 || x_ >= W || y_ >= H || x_ + width_ >= W || y_ + height_ >= H) return false;
  // This comes before the style test in DrawCharacter, so small text appears even in styles 1 and
  // 5.
  int style = height_ > 12 ? style_ : kHard;
  int x = x_, y = y_;
  int count = 0;
  for (size_t p = 0; p < text.size() && count < kMaxCharacters; ++count) {
    unsigned char c = static_cast<unsigned char>(text[p]);
    uint16_t code = c;
    int advance = width_ >> 1;
    if (platform::IsSjisLeadByte(c)) {
      if (p + 1 >= text.size()) break;  // a lead byte without its trail byte ends the text
      code = static_cast<uint16_t>(c << 8 | static_cast<unsigned char>(text[p + 1]));
      advance = width_;
      p += 2;
    } else {
      p += 1;
    }
    DrawCharacter(target, code, style);
    // DrawCharacter reads its place from x_, so the member itself is moved and put back after the
    // loop. A width_ of 21 advances 21 for a double-byte character and 10 for a single-byte one.
    x_ += advance;
  }
  x_ = x;
  y_ = y;
  return true;
}

// face_ids_ is kept, so a face has the same number in keys made after the clear. glyphs_ is null
// before Initialise.
void TextRenderer::ClearCache() {
  coverage_.clear();
  if (glyphs_) glyphs_->ClearCache();
}

const TextRenderer::Coverage& TextRenderer::SmoothCoverage(const platform::GlyphBitmap& glyph, uint16_t code) {
  // The coverage depends only on the glyph, the box and the canvas: kept per face, size, weight, direction
  // and character.
  auto [face, inserted] = face_ids_.emplace(face_, static_cast<uint32_t>(face_ids_.size()));
  (void)inserted;
  // The key gives the face 8 bits and each size 12; a larger value would run into a neighbouring
  // field and could find another glyph's coverage. Such glyphs are filtered anew on every draw,
  // into scratch_.
  bool cacheable = face->second < 256 && height_ < 4096 && width_ < 4096;
  uint64_t key = static_cast<uint64_t>(face->second) << 56 | static_cast<uint64_t>(height_) << 44 |
                 static_cast<uint64_t>(width_) << 32 | static_cast<uint64_t>(weight_ / 100) << 20 |
                 static_cast<uint64_t>(Vertical()) << 16 | code;
  if (cacheable) {
    auto it = coverage_.find(key);
    if (it != coverage_.end()) return it->second;
    // At 32768 entries the whole map is dropped before the new one goes in. References returned
    // earlier die here, and scratch_ is overwritten by the next glyph that cannot be cached, so a
    // caller must be done with its result before calling again.
    if (coverage_.size() >= (1u << 15)) coverage_.clear();
  }
  Coverage& c = cacheable ? coverage_[key] : scratch_;
  c = Coverage{};
  // Box pixels whose nine samples (2i +- 1, 2j +- 1 on the double-size canvas at (8, 8)) can reach the glyph.
  int i0 = std::max(0, (glyph.left - 2) / 2), j0 = std::max(0, (glyph.top - 2) / 2);
  // With glyph.left 4 and width 10 the columns run from 1 up to, not including, 8: pixel 7 samples
  // 13 to 15 and still touches the glyph's last column, 13.
  int i1 = std::min(2 * width_, (glyph.left + glyph.width + 1) / 2 + 1);
  int j1 = std::min(height_, (glyph.top + glyph.height + 1) / 2 + 1);
  if (i0 >= i1 || j0 >= j1) return c;
  auto covered = [&](int u, int v) -> int {
    int cx = 8 + u, cy = 8 + v;
    if (cx < 0 || cy < 0 || cx >= kCanvasWidth || cy >= kCanvasHeight) return 0;
    return glyph.At(u, v);
  };
  c.left = i0;
  c.top = j0;
  c.width = i1 - i0;
  c.height = j1 - j0;
  c.alpha.assign(static_cast<size_t>(c.width) * c.height, 0);
  for (int j = j0; j < j1; ++j)
    for (int i = i0; i < i1; ++i) {
      int u = 2 * i, v = 2 * j;
      int C = covered(u, v), U = covered(u, v - 1), D = covered(u, v + 1), L = covered(u - 1, v), R = covered(u + 1, v);
      int UL = covered(u - 1, v - 1), UR = covered(u + 1, v - 1), DL = covered(u - 1, v + 1),
          DR = covered(u + 1, v + 1);
      // The weights add up to 16: eight neighbours at 1, the centre at 4, and 2 more for each
      // unbroken vertical or horizontal run of three. A lone centre gives 4, alpha 63; a vertical
      // stroke one sample wide gives 4 + 2 + 2 = 8, alpha 127; a full block gives 255.
      int k = U + D + L + R + UL + UR + DL + DR + 4 * C + 2 * (U & C & D) + 2 * (L & C & R);
      c.alpha[static_cast<size_t>(j - j0) * c.width + (i - i0)] = static_cast<uint8_t>(k * 255 >> 4);
    }
  return c;
}

void TextRenderer::DrawCharacter(CDirectDrawSurface* target, uint16_t code, int style) {
  if (style == 1 || style == 5 || glyphs_ == nullptr) return;
  bool doubled = style != kHard;
  int origin = doubled ? 8 : 4;
  platform::GlyphRequest request;
  request.face = face_;
  request.code = code;
  request.height = doubled ? 2 * height_ : height_;
  request.weight = weight_;
  request.vertical = Vertical();
  const platform::GlyphBitmap& glyph = glyphs_->Glyph(request);
  if (glyph.Empty()) return;

  // The character box on the target, clipped to it, in box coordinates [i0, i1) x [j0, j1).
  int W = target->Width(), H = target->Height();
  int i0 = std::max(0, -x_), j0 = std::max(0, -y_);
  // The box is two advances wide, so a glyph broader than width_ is not cut at the next character.
  // Once x_ is past the right edge, i1 is not positive and nothing is drawn.
  int i1 = std::min(2 * width_, W - x_), j1 = std::min(height_, H - y_);
  // Canvas pixel (origin + u, origin + v) is covered when the glyph covers (u, v) and it lies on the canvas.
  auto covered = [&](int u, int v) -> int {
    int cx = origin + u, cy = origin + v;
    if (cx < 0 || cy < 0 || cx >= kCanvasWidth || cy >= kCanvasHeight) return 0;
    return glyph.At(u, v);
  };
  int format = graphics::DrawingFormat(target->Format());
  int bytes = graphics::BytesPerPixel(format);

  if (!doubled) {
    uint32_t colour = graphics::PackColour(format, red_, green_, blue_);
    int u0 = std::max(i0, glyph.left), u1 = std::min(i1, glyph.left + glyph.width);
    int v0 = std::max(j0, glyph.top), v1 = std::min(j1, glyph.top + glyph.height);
    for (int j = v0; j < v1; ++j) {
      uint8_t* row = target->PixelRow(y_ + j);
      uint8_t* alpha = target->AlphaRow(y_ + j);
      for (int i = u0; i < u1; ++i)
        if (covered(i, j)) {
          graphics::StorePixel(row + static_cast<ptrdiff_t>(x_ + i) * bytes, bytes, colour);
          alpha[x_ + i] = 255;
        }
    }
    return;
  }

  // Only box pixels whose samples can reach the glyph (two samples of margin for the outline marks).
  int margin = style == kSmooth ? 1 : 2;
  // Style 4 reads marks one sample around (u, v), and a mark looks two samples further, hence
  // three samples in all. With glyph.left 10 the first column is 3.
  i0 = std::max(i0, (glyph.left - margin - 1) / 2);
  j0 = std::max(j0, (glyph.top - margin - 1) / 2);
  i1 = std::min(i1, (glyph.left + glyph.width + margin) / 2 + 1);
  j1 = std::min(j1, (glyph.top + glyph.height + margin) / 2 + 1);
  if (i0 >= i1 || j0 >= j1) return;

  if (style == kSmooth) {
    const Coverage& cover = SmoothCoverage(glyph, code);
    graphics::Rgb colour{red_, green_, blue_};
    uint32_t packed = graphics::PackColour(format, red_, green_, blue_);
    int u0 = std::max(i0, cover.left), u1 = std::min(i1, cover.left + cover.width);
    int v0 = std::max(j0, cover.top), v1 = std::min(j1, cover.top + cover.height);
    for (int j = v0; j < v1; ++j) {
      uint8_t* row = target->PixelRow(y_ + j);
      uint8_t* alpha = target->AlphaRow(y_ + j);
      // Shifted back by cover.left so that a[i] takes the box column directly; u0 keeps i at or
      // above cover.left.
      const uint8_t* a = cover.alpha.data() + static_cast<size_t>(j - cover.top) * cover.width - cover.left;
      for (int i = u0; i < u1; ++i) {
        if (a[i] == 0) continue;
        uint8_t* pixel = row + static_cast<ptrdiff_t>(x_ + i) * bytes;
        if (alpha[x_ + i] == 0) {
          // Over nothing the composite is the text colour itself with the coverage as alpha.
          graphics::StorePixel(pixel, bytes, packed);
          alpha[x_ + i] = a[i];
        } else {
          Composite(pixel, alpha + x_ + i, format, bytes, a[i], colour);
        }
      }
    }
    return;
  }

  // The outlined styles: a double-size colour map (text colour on the glyph, grey on the ring of unset
  // pixels next to it, 0 elsewhere) and marks of the glyph and its ring (style 4: also two pixels out).
  Fields text = ToFields(format, red_, green_, blue_);
  Fields grey = OutlineGrey(format);
  auto next_to = [&](int u, int v) {
    return covered(u - 1, v) | covered(u + 1, v) | covered(u, v - 1) | covered(u, v + 1);
  };
  auto colour_at = [&](int u, int v) -> Fields {
    if (covered(u, v)) return text;
    if (next_to(u, v)) return grey;
    return {0, 0, 0};
  };
  auto mark = [&](int u, int v) -> int {
    if (covered(u, v) || next_to(u, v)) return 1;
    if (style == kOutlined) return 0;
    return covered(u - 2, v) | covered(u + 2, v) | covered(u, v - 2) | covered(u, v + 2);
  };
  auto average = [&](int u, int v) -> Fields {
    Fields a = colour_at(u, v), b = colour_at(u + 1, v), c = colour_at(u, v + 1), d = colour_at(u + 1, v + 1);
    // Unset samples count as 0 and darken the rim: with white 8-bit text, two glyph samples, one
    // ring sample and one unset give (255 + 255 + 128 + 0) / 4 = 159.
    return {(a.r + b.r + c.r + d.r) / 4, (a.g + b.g + c.g + d.g) / 4, (a.b + b.b + c.b + d.b) / 4};
  };
  for (int j = j0; j < j1; ++j) {
    uint8_t* row = target->PixelRow(y_ + j);
    uint8_t* alpha = target->AlphaRow(y_ + j);
    for (int i = i0; i < i1; ++i) {
      int u = 2 * i, v = 2 * j;
      uint8_t* pixel = row + static_cast<ptrdiff_t>(x_ + i) * bytes;
      if (style == kOutlined) {
        // Only the top-left sample of the 2x2 group decides whether the pixel is drawn; the other
        // three affect its colour alone.
        if (!mark(u, v)) continue;
        graphics::StorePixel(pixel, bytes, PackFields(format, average(u, v)));
        alpha[x_ + i] = 255;
        continue;
      }
      int C = mark(u, v), U = mark(u, v - 1), D = mark(u, v + 1), L = mark(u - 1, v), R = mark(u + 1, v);
      int UL = mark(u - 1, v - 1), UR = mark(u + 1, v - 1), DL = mark(u - 1, v + 1), DR = mark(u + 1, v + 1);
      // Eight terms at most, so k = 8 gives 255 and k = 1 gives 31. UL and DR do not count by
      // themselves, only through the last term, which adds 1 when the centre is marked together
      // with an opposite pair.
      int k = C + U + D + L + R + UR + DL + (C & ((UL & DR) | (U & D) | (L & R) | (DL & UR)));
      if (k == 0) continue;
      Composite(pixel, alpha + x_ + i, format, bytes, k * 255 >> 3, WidenFields(format, average(u, v)));
    }
  }
}
