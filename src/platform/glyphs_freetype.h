#pragma once
// The FreeType rasteriser behind both glyph backends (platform/glyphs.h): the face-name map, opening faces
// down the map, the cell metrics, emboldening, vertical forms through HarfBuzz, the monochrome rendering and
// the glyph cache. The backends differ only in where the font files come from.

#include <memory>

#include "platform/glyphs.h"

namespace platform {

std::unique_ptr<Glyphs> MakeFreeTypeGlyphs(std::vector<FontFile> files, GlyphLog log);

}  // namespace platform
