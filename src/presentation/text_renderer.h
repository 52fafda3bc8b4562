#pragma once
// TextRenderer: draws Shift-JIS text into a surface and its alpha plane, one character at a time, with the
// game's fonts (platform/glyphs.h). Every text on screen goes through the one renderer of the application:
// messages, speaker names, choices, the backlog, save previews and extras pages.
//
// Settings persist between calls; callers set what they need before each draw. A string is drawn from the
// current position: a double-byte character advances w, a single-byte one w / 2, and each character's box is
// 2w x h. Styles:
//   0 hard: the glyph at height h, every covered pixel takes the text colour and alpha 255;
//   2 smooth: the glyph at 2h, filtered down with a 3x3 coverage of 0..16 and composited over the surface;
//   3 outlined: the glyph at 2h with a grey outline ring, the 2x2 average of the colour map, alpha 255;
//   4 outlined smooth: as 3 with a wider mark and eight coverage levels, composited;
//   1 and 5 draw nothing. Text of height 12 or less is always drawn hard.
// The glyph canvas is 640 x 480 pixels with the glyph origin at (4, 4) (hard) or (8, 8) (double size);
// parts of a glyph outside it count as not covered.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class CDirectDrawSurface;

namespace platform {
class Glyphs;
struct GlyphBitmap;
}  // namespace platform

class TextRenderer {
 public:
  static constexpr int kCanvasWidth = 640;
  static constexpr int kCanvasHeight = 480;
  static constexpr size_t kFaceNameSize = 32;
  static constexpr int kMaxCharacters = 1024;
  static constexpr const char* kDefaultFace = "ＭＳ ゴシック";

  enum Style { kHard = 0, kSmooth = 2, kOutlined = 3, kOutlinedSmooth = 4 };

  TextRenderer();
  virtual ~TextRenderer();
  TextRenderer(const TextRenderer&) = delete;
  TextRenderer& operator=(const TextRenderer&) = delete;

  // Takes the font lists from the glyph backend (the process-wide one when null) and sets the defaults.
  // When not a single Japanese face is installed an error box says so; the game goes on without text.
  // 1 on success, 0 without faces.
  int Initialise(platform::Glyphs* glyphs = nullptr);

  int SetColour(int red, int green, int blue);
  int SetSize(int width, int height);
  int SetPosition(int x, int y);
  // 0..10, taken x 100.
  int SetWeight(int weight);
  // Degrees, kept in tenths; 270 is vertical writing.
  int SetEscapement(int degrees);
  // 0..5; other values are refused (0) and the style stays.
  int SetStyle(int style);
  int SetFace(std::string_view name);
  // The face of `name` in the horizontal list (its first face when absent), taken from the vertical list
  // when `vertical` is set; the face stays when that list is shorter.
  void SelectFace(std::string_view name, bool vertical);

  // Draws the string at the current position; false when nothing was drawn because the first character's
  // box does not lie on the target. Position and colour are the same afterwards.
  bool DrawText(CDirectDrawSurface* target, std::string_view text);

  uint8_t Red() const { return red_; }
  uint8_t Green() const { return green_; }
  uint8_t Blue() const { return blue_; }
  int X() const { return x_; }
  int Y() const { return y_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  int Weight() const { return weight_; }
  int Escapement() const { return escapement_; }
  int GetStyle() const { return style_; }
  std::string_view Face() const { return face_; }
  bool Vertical() const { return escapement_ == 2700; }
  const std::vector<std::string>& HorizontalFonts() const { return horizontal_; }
  const std::vector<std::string>& VerticalFonts() const { return vertical_; }

  // Forgets every rasterised glyph (the backend's cache and the filtered coverage kept here).
  void ClearCache();

 private:
  // The smooth style's coverage of one character box (0..255 per pixel), from its first covered box pixel.
  struct Coverage {
    int left = 0, top = 0, width = 0, height = 0;
    std::vector<uint8_t> alpha;
  };

  void DrawCharacter(CDirectDrawSurface* target, uint16_t code, int style);
  const Coverage& SmoothCoverage(const platform::GlyphBitmap& glyph, uint16_t code);

  platform::Glyphs* glyphs_ = nullptr;
  std::string face_;
  int weight_ = 400;
  int escapement_ = 0;
  uint8_t red_ = 255, green_ = 255, blue_ = 255;
  int x_ = 0, y_ = 0;
  int width_ = 20, height_ = 20;
  int style_ = 0;
  std::vector<std::string> horizontal_;
  std::vector<std::string> vertical_;
  std::map<std::string, uint32_t, std::less<>> face_ids_;
  std::unordered_map<uint64_t, Coverage> coverage_;
  Coverage scratch_;
};
