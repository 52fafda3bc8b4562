// The real glyph backend: the installed Japanese faces, found once with fontconfig.

#include <fontconfig/fontconfig.h>

#include <string>

#include "platform/glyphs.h"
#include "platform/glyphs_freetype.h"

namespace platform {

std::unique_ptr<Glyphs> MakeSystemGlyphs(GlyphLog log) {
  std::vector<FontFile> files;
  // A configuration of our own for the one listing, so that nothing of fontconfig stays behind.
  if (FcConfig* config = FcInitLoadConfigAndFonts()) {
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(":lang=ja:outline=true"));
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_FILE, FC_INDEX, FC_WEIGHT, nullptr);
    FcFontSet* set = pattern && objects ? FcFontList(config, pattern, objects) : nullptr;
    for (int i = 0; set && i < set->nfont; ++i) {
      FcChar8* family = nullptr;
      FcChar8* file = nullptr;
      int index = 0, weight = FC_WEIGHT_REGULAR;
      if (FcPatternGetString(set->fonts[i], FC_FAMILY, 0, &family) != FcResultMatch) continue;
      if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) != FcResultMatch) continue;
      FcPatternGetInteger(set->fonts[i], FC_INDEX, 0, &index);
      FcPatternGetInteger(set->fonts[i], FC_WEIGHT, 0, &weight);
      FontFile entry{reinterpret_cast<const char*>(family), reinterpret_cast<const char*>(file), index};
      // Regular faces first, so a family's name opens its regular face.
      if (weight == FC_WEIGHT_REGULAR || weight == FC_WEIGHT_BOOK || weight == FC_WEIGHT_MEDIUM)
        files.insert(files.begin(), std::move(entry));
      else
        files.push_back(std::move(entry));
    }
    if (set) FcFontSetDestroy(set);
    if (objects) FcObjectSetDestroy(objects);
    if (pattern) FcPatternDestroy(pattern);
    FcConfigDestroy(config);
  }
  // The standard files come last: they are there even when fontconfig knows of nothing.
  for (FontFile& f : StandardFontFiles()) files.push_back(std::move(f));
  return MakeFreeTypeGlyphs(std::move(files), std::move(log));
}

}  // namespace platform
