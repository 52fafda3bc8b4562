#pragma once
// Characters of the game's fonts as bitmaps.
//
// The game names its faces as the desktop it was made for did ("ＭＳ ゴシック", "ＭＳ 明朝", ...). A face-name
// map turns each name into installed faces, best first: the Gothic names into IPAGothic, then VL Gothic; the
// Mincho names into IPAMincho, then IPAGothic. An installed family can also be named directly. A name that
// is neither falls back to the first family of the list.
//
// A character is asked for by its Shift-JIS code, a cell height h, a weight and the writing direction, and
// comes back as a two-level coverage map (every pixel 0 or 1: no anti-aliasing) placed relative to the
// top-left of its character cell. The cell metrics follow the game's expectations: the em is h pixels, so a
// double-byte character advances h and a single-byte one h / 2 at the natural width, and the face's ascent
// and descent are shared out over exactly h rows. Weights of 600 and above embolden the outline (the faces
// have no bold of their own). Vertical writing (escapement 2700) turns the line by 90 degrees clockwise; in a
// vertical face (name beginning with "@") double-byte characters stand upright in their vertical forms (the
// face's `vert` substitutes), single-byte ones lie on their side; in other faces every character lies on
// its side.
//
// Rasterised glyphs are cached by (face, height, weight, direction, character); the cache can be turned off
// and gives the same bitmaps as without it.
//
// Two backends share one FreeType rasteriser: SystemGlyphs finds the faces with fontconfig (the real game),
// FileGlyphs takes them from a fixed list of font files (tests, tools and the headless runner, so a run
// never depends on what else is installed). The backend is chosen once at start with SetGlyphs.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct GlyphBitmap {
  int left = 0;  // cell x of the first column
  int top = 0;   // cell y of the first row
  int width = 0;
  int height = 0;
  std::vector<uint8_t> bits;  // width x height, rows top to bottom, 0 or 1

  bool Empty() const { return width <= 0 || height <= 0; }
  // Coverage at cell coordinates (x, y); 0 outside the bitmap.
  int At(int x, int y) const {
    x -= left;
    y -= top;
    if (x < 0 || y < 0 || x >= width || y >= height) return 0;
    return bits[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
  }
};

struct GlyphRequest {
  std::string_view face;  // Shift-JIS face name as the game gives it
  uint16_t code = 0;      // one byte 0x00..0xFF, or lead << 8 | trail
  int height = 0;         // cell height in pixels
  int weight = 400;       // 0..1000
  bool vertical = false;  // escapement 2700
};

// Receives the backend's reports (Shift-JIS), one line each.
using GlyphLog = std::function<void(std::string_view)>;

class Glyphs {
 public:
  virtual ~Glyphs();

  // The families the game can choose from, in their Shift-JIS names: the map's names whose faces are
  // present, then the installed Japanese families. Enumerated once.
  virtual const std::vector<std::string>& Families() = 0;
  // False when not a single Japanese face could be opened (nothing will be drawn).
  virtual bool HasFaces() = 0;
  // The bitmap of one character; never null (an empty bitmap for characters without a glyph, for a height
  // of 0 and when there is no face). The reference stays valid until the next call.
  virtual const GlyphBitmap& Glyph(const GlyphRequest& request) = 0;
  // The installed face a game face name draws with ("IPAGothic", ...), or "" when none.
  virtual std::string ResolvedFamily(std::string_view face) = 0;

  virtual void SetCacheEnabled(bool on) = 0;
  virtual void ClearCache() = 0;
  // Where reports go (a font file that cannot be opened); set before the first use to see them all.
  virtual void SetLog(GlyphLog log) { (void)log; }
};

// One installed face for FileGlyphs: its family name (ASCII, as the face-name map names it) and its file.
struct FontFile {
  std::string family;
  std::string path;
  int index = 0;  // face index inside a collection file
};

// The Debian paths of the faces of the face-name map (IPAGothic, IPAMincho, VL Gothic, VL PGothic,
// IPAPGothic).
std::vector<FontFile> StandardFontFiles();

std::unique_ptr<Glyphs> MakeSystemGlyphs(GlyphLog log = {});
std::unique_ptr<Glyphs> MakeFileGlyphs(std::vector<FontFile> files, GlyphLog log = {});

// The process-wide backend: until SetGlyphs installs another one, a SystemGlyphs on the desktop and a
// FileGlyphs over StandardFontFiles() in a headless run (chosen at the first call, after the platform
// backend has started).
// The installed backend must outlive its use; SetGlyphs(nullptr) restores the default.
Glyphs& GetGlyphs();
void SetGlyphs(Glyphs* glyphs);

}  // namespace platform
