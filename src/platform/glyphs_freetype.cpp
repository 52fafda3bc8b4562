/*
 * Turns one Shift-JIS character into a two-level bitmap placed in its cell, using FreeType for
 * outlines and HarfBuzz for vertical forms. A request's face name is first resolved to a slot, an
 * index into the list of opened faces; the first lookup also enumerates the families, which opens
 * font files. Slot, size, weight, direction and code then form a cache key, and on a miss the
 * glyph is rasterised into the cache, or into a scratch bitmap when caching is off. Name lookups
 * and font failures are remembered, so each is worked out once.
 */
#include "platform/glyphs_freetype.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H
#include <hb-ft.h>
#include <hb.h>

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "platform/sjis.h"

namespace platform {
namespace {

struct MapEntry {
  const char* name;                   // Shift-JIS, as the game writes it
  std::vector<const char*> families;  // installed families, best first
};

// The order of the entries matters beyond lookup: Enumerate lists the names in this order, and the
// first one that opens becomes the fallback for unknown faces.
const std::vector<MapEntry>& FaceNameMap() {
  static const std::vector<MapEntry> map = {
      {"ＭＳ ゴシック", {"IPAGothic", "VL Gothic"}},
      {"ＭＳ Ｐゴシック", {"IPAPGothic", "VL PGothic", "IPAGothic", "VL Gothic"}},
      {"ＭＳ ＵＩ Gothic", {"IPAPGothic", "VL PGothic", "IPAGothic", "VL Gothic"}},
      {"ＭＳ 明朝", {"IPAMincho", "IPAGothic", "VL Gothic"}},
      {"ＭＳ Ｐ明朝", {"IPAPMincho", "IPAMincho", "IPAGothic", "VL Gothic"}},
      {"MS Gothic", {"IPAGothic", "VL Gothic"}},
      {"MS Mincho", {"IPAMincho", "IPAGothic", "VL Gothic"}},
  };
  return map;
}

// A plain record without a destructor, because faces_ copies it when it grows; ~FreeTypeGlyphs
// releases the two handles.
struct Face {
  FT_Face face = nullptr;
  hb_font_t* hb = nullptr;
  double ascent_share = 0.86;  // ascent / (ascent + descent)
  std::string family;
};

class FreeTypeGlyphs final : public Glyphs {
 public:
  FreeTypeGlyphs(std::vector<FontFile> files, GlyphLog log) : files_(std::move(files)), log_(std::move(log)) {
    // With a null library Open refuses every file, so Families() is empty and every glyph comes
    // back as an empty bitmap.
    if (FT_Init_FreeType(&library_) != 0) library_ = nullptr;
    opened_.resize(files_.size());
    failed_.resize(files_.size(), false);
  }

  // The families, once: the map's names whose faces open, then every installed family by its own name.
  void Enumerate() {
    if (enumerated_) return;
    enumerated_ = true;
    for (const MapEntry& entry : FaceNameMap())
      if (ResolveFamilies(entry.families) >= 0) families_.emplace_back(entry.name);
    for (size_t i = 0; i < files_.size(); ++i) {
      bool known = false;
      // A family may have several files (weights, collection members); only its first file in the
      // list can add the name here.
      for (size_t j = 0; j < i; ++j) known = known || AsciiEqualNoCase(files_[j].family, files_[i].family);
      if (!known && Open(i) != nullptr) families_.push_back(Utf8ToSjis(files_[i].family));
    }
  }

  ~FreeTypeGlyphs() override {
    for (Face& f : faces_) {
      // The HarfBuzz font holds its own reference to the FreeType face, so both are released
      // before the library that owns the face.
      if (f.hb) hb_font_destroy(f.hb);
      if (f.face) FT_Done_Face(f.face);
    }
    if (library_) FT_Done_FreeType(library_);
  }

  const std::vector<std::string>& Families() override {
    Enumerate();
    return families_;
  }
  bool HasFaces() override { return !Families().empty(); }
  void SetLog(GlyphLog log) override { log_ = std::move(log); }

  std::string ResolvedFamily(std::string_view face) override {
    int slot = FaceSlot(face);
    return slot < 0 ? std::string() : faces_[static_cast<size_t>(slot)].family;
  }

  void SetCacheEnabled(bool on) override {
    cache_enabled_ = on;
    if (!on) cache_.clear();
  }
  void ClearCache() override { cache_.clear(); }

  const GlyphBitmap& Glyph(const GlyphRequest& request) override {
    int slot = request.height > 0 ? FaceSlot(request.face) : -1;
    if (slot < 0) {
      scratch_ = GlyphBitmap{};
      return scratch_;
    }
    // FaceSlot drops the "@", so "@X" and "X" share a slot; this flag keeps their bitmaps apart in
    // the key.
    bool vertical_face = !request.face.empty() && request.face[0] == '@';
    int weight = std::clamp(request.weight, 0, 1000);
    int height = std::min(request.height, 0xFFFF);
    // The fields must not overlap: code takes bits 0-15, the two flags bits 16 and 17, weight (at
    // most 1000, so 10 bits) bits 20-29, height bits 32-47 and the slot the bits from 48 up. The
    // clamps above guarantee this.
    uint64_t key = static_cast<uint64_t>(slot) << 48 | static_cast<uint64_t>(height) << 32 |
                   static_cast<uint64_t>(weight) << 20 | static_cast<uint64_t>(request.vertical) << 17 |
                   static_cast<uint64_t>(vertical_face) << 16 | request.code;
    if (cache_enabled_) {
      auto it = cache_.find(key);
      if (it != cache_.end()) return it->second;
      // A full cache is emptied as a whole, and before the new entry is made, so the reference
      // returned below stays valid.
      if (cache_.size() >= kCacheLimit) cache_.clear();
      GlyphBitmap& bitmap = cache_[key];
      Rasterise(faces_[static_cast<size_t>(slot)], request.code, height, weight, request.vertical, vertical_face,
                &bitmap);
      return bitmap;
    }
    Rasterise(faces_[static_cast<size_t>(slot)], request.code, height, weight, request.vertical, vertical_face,
              &scratch_);
    return scratch_;
  }

 private:
  static constexpr size_t kCacheLimit = 1 << 15;

  void Log(std::string_view line) {
    if (log_) log_(line);
  }

  // The opened face of files_[i] (its slot in faces_), or null; a file that fails is logged once.
  Face* Open(size_t i) {
    // The pointer is good only until another face is opened, since faces_ may move; lasting
    // references are kept as slot numbers.
    if (opened_[i] > 0) return &faces_[static_cast<size_t>(opened_[i] - 1)];
    if (failed_[i] || library_ == nullptr) return nullptr;
    FT_Face face = nullptr;
    if (FT_New_Face(library_, files_[i].path.c_str(), files_[i].index, &face) != 0) {
      failed_[i] = true;
      Log("フォントファイルを開けません（次の候補を使います）: " + Utf8ToSjis(files_[i].path));
      return nullptr;
    }
    Face f;
    f.face = face;
    f.family = files_[i].family;
    f.hb = hb_ft_font_create_referenced(face);
    // FreeType gives the descender as a negative number, hence the sign change. Only the ratio is
    // kept, so font units do not matter: 880 and 120 give 0.88.
    double ascent = face->ascender, descent = -face->descender;
    if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2)); os2 && os2->usWinAscent > 0) {
      ascent = os2->usWinAscent;
      descent = os2->usWinDescent;
    }
    if (ascent > 0 && ascent + descent > 0) f.ascent_share = ascent / (ascent + descent);
    faces_.push_back(f);
    opened_[i] = static_cast<int>(faces_.size());
    return &faces_.back();
  }

  // The slot of the first family of the list that opens, or -1.
  int ResolveFamilies(const std::vector<const char*>& families) {
    // Families are the outer loop, so the preference of the list wins over the order of the files.
    for (const char* family : families)
      for (size_t i = 0; i < files_.size(); ++i)
        if (AsciiEqualNoCase(files_[i].family, family) && Open(i) != nullptr) return opened_[i] - 1;
    return -1;
  }

  // Looks the name up in the map by exact bytes, then, if it is not there, among the installed
  // families ignoring ASCII case. The fallback calls this method again with families_[0]; the
  // comparison with the name itself ends that recursion when even this family gives no slot.
  int FaceSlot(std::string_view face) {
    Enumerate();
    if (!face.empty() && face[0] == '@') face.remove_prefix(1);
    std::string name(face);
    auto it = slots_.find(name);
    if (it != slots_.end()) return it->second;
    int slot = -1;
    bool found = false;
    for (const MapEntry& entry : FaceNameMap())
      if (face == entry.name) {
        slot = ResolveFamilies(entry.families);
        found = true;
        break;
      }
    if (!found) {
      std::string utf8 = SjisToUtf8(face);
      for (size_t i = 0; i < files_.size() && slot < 0; ++i)
        if (AsciiEqualNoCase(files_[i].family, utf8) && Open(i) != nullptr) slot = opened_[i] - 1;
    }
    // A face that is not installed draws with the first family of the list.
    if (slot < 0 && !families_.empty() && families_[0] != name) slot = FaceSlot(families_[0]);
    // A result of -1 is stored too, so a hopeless name is not searched again.
    slots_[name] = slot;
    return slot;
  }

  uint32_t GlyphIndex(Face& f, uint32_t codepoint, bool upright_vertical) {
    if (!upright_vertical) return FT_Get_Char_Index(f.face, codepoint);
    // The vertical form the face substitutes for the character in vertical text.
    hb_buffer_t* buffer = hb_buffer_create();
    hb_buffer_add_utf32(buffer, &codepoint, 1, 0, 1);
    // Set before the guess, which fills in only what is still unset (script and language);
    // top-to-bottom direction is what brings in the vertical forms.
    hb_buffer_set_direction(buffer, HB_DIRECTION_TTB);
    hb_buffer_guess_segment_properties(buffer);
    hb_shape(f.hb, buffer, nullptr, 0);
    unsigned int count = 0;
    hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &count);
    // After shaping, this field holds a glyph index, no longer a character; 0 means the face lacks
    // the glyph.
    uint32_t index = count > 0 ? info[0].codepoint : 0;
    hb_buffer_destroy(buffer);
    return index;
  }

  // The output is emptied first, so each early return below leaves a valid empty bitmap.
  void Rasterise(Face& f, uint16_t code, int height, int weight, bool vertical, bool vertical_face, GlyphBitmap* out) {
    *out = GlyphBitmap{};
    bool double_byte = code > 0xFF;
    // Code 0x82A0 becomes the bytes 82 A0; for a single-byte code such as 0x41 only the second
    // byte is passed on.
    char bytes[2] = {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
    std::u32string text = SjisToUtf32(double_byte ? std::string_view(bytes, 2) : std::string_view(bytes + 1, 1));
    if (text.size() != 1 || text[0] == 0xFFFD) return;
    bool upright = vertical && vertical_face && double_byte;
    uint32_t index = GlyphIndex(f, text[0], upright);
    if (index == 0) return;
    if (FT_Set_Pixel_Sizes(f.face, 0, static_cast<FT_UInt>(height)) != 0) return;
    // Embedded bitmaps are skipped because emboldening and turning work on outlines only.
    if (FT_Load_Glyph(f.face, index, FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_MONO) != 0) return;
    FT_GlyphSlot slot = f.face->glyph;
    if (slot->format != FT_GLYPH_FORMAT_OUTLINE) return;
    // The strength is in 1/64 pixel: height 32 at weight 700 gives 2048 * 200 / 500 / 16 = 51,
    // about 0.8 pixel.
    if (weight >= 600) {
      // Bold: the outline grows by up to 1/16 of the em at weight 1000, keeping its left edge in place.
      FT_Pos strength = static_cast<FT_Pos>(height) * 64 * (weight - 500) / 500 / 16;
      FT_Outline_Embolden(&slot->outline, strength);
      FT_Outline_Translate(&slot->outline, strength / 2, 0);
    }
    bool sideways = vertical && !upright;
    if (sideways) {
      // A quarter turn clockwise: the line runs down, the tops of the characters face right.
      FT_Matrix turn = {0, 0x10000, -0x10000, 0};
      // In 16.16 fixed point this maps (x, y) to (y, -x), so a point above the baseline ends up to
      // its right.
      FT_Outline_Transform(&slot->outline, &turn);
    }
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_MONO) != 0) return;
    const FT_Bitmap& bm = slot->bitmap;
    if (bm.width == 0 || bm.rows == 0) return;
    // Descent is the remainder, so both always add up to the cell height: 24 rows at 0.86 give 21
    // and 3.
    int ascent = static_cast<int>(std::lround(height * f.ascent_share));
    int descent = height - ascent;
    out->width = static_cast<int>(bm.width);
    out->height = static_cast<int>(bm.rows);
    if (sideways) {
      // After the turn the baseline runs down the cell, with the descent to its left, so columns
      // count from there; the pen starts at the top edge, and FreeType's upward y is negated.
      out->left = descent + slot->bitmap_left;
      out->top = -slot->bitmap_top;
    } else {
      out->left = slot->bitmap_left;
      out->top = ascent - slot->bitmap_top;
    }
    out->bits.assign(static_cast<size_t>(out->width) * static_cast<size_t>(out->height), 0);
    for (int y = 0; y < out->height; ++y) {
      // Rows are stepped by pitch, not width, as they are packed and may be padded.
      const unsigned char* row = bm.buffer + static_cast<ptrdiff_t>(y) * bm.pitch;
      uint8_t* dst = out->bits.data() + static_cast<size_t>(y) * static_cast<size_t>(out->width);
      if (bm.pixel_mode == FT_PIXEL_MODE_MONO) {
        // Eight pixels per byte, leftmost in the highest bit: x = 10 reads byte 1, shifted right
        // by 5.
        for (int x = 0; x < out->width; ++x) dst[x] = (row[x >> 3] >> (7 - (x & 7))) & 1;
      } else {
        for (int x = 0; x < out->width; ++x) dst[x] = row[x] >= 128 ? 1 : 0;
      }
    }
  }

  FT_Library library_ = nullptr;
  std::vector<FontFile> files_;
  GlyphLog log_;
  std::vector<int> opened_;  // per file: slot + 1, or 0 when not opened
  std::vector<bool> failed_;
  // Only ever grows, which keeps the slots stored in opened_, slots_ and the cache keys valid.
  std::vector<Face> faces_;
  std::vector<std::string> families_;
  // Shift-JIS name without "@" -> slot, or -1.
  std::unordered_map<std::string, int> slots_;
  std::unordered_map<uint64_t, GlyphBitmap> cache_;
  bool cache_enabled_ = true;
  bool enumerated_ = false;
  GlyphBitmap scratch_;
};

}  // namespace

std::unique_ptr<Glyphs> MakeFreeTypeGlyphs(std::vector<FontFile> files, GlyphLog log) {
  return std::make_unique<FreeTypeGlyphs>(std::move(files), std::move(log));
}

}  // namespace platform
