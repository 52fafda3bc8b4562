// The headless glyph backend: faces from a fixed list of font files, and the process-wide backend.

#include <atomic>

#include "platform/backend.h"
#include "platform/glyphs.h"
#include "platform/glyphs_freetype.h"

namespace platform {

// The one virtual function defined out of line; the backends are destroyed through it by way of a
// Glyphs pointer.
Glyphs::~Glyphs() = default;

std::vector<FontFile> StandardFontFiles() {
  return {
      {"IPAGothic", "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf"},
      {"IPAPGothic", "/usr/share/fonts/opentype/ipafont-gothic/ipagp.ttf"},
      {"IPAMincho", "/usr/share/fonts/opentype/ipafont-mincho/ipam.ttf"},
      {"IPAPMincho", "/usr/share/fonts/opentype/ipafont-mincho/ipamp.ttf"},
      {"VL Gothic", "/usr/share/fonts/truetype/vlgothic/VL-Gothic-Regular.ttf"},
      {"VL PGothic", "/usr/share/fonts/truetype/vlgothic/VL-PGothic-Regular.ttf"},
  };
}

std::unique_ptr<Glyphs> MakeFileGlyphs(std::vector<FontFile> files, GlyphLog log) {
  return MakeFreeTypeGlyphs(std::move(files), std::move(log));
}

namespace {
// Null means that nothing is installed. The pointer is not owned: nothing here deletes it.
std::atomic<Glyphs*> g_glyphs{nullptr};

// Built at the first call that needs it, so IsHeadless is asked then and the choice holds for the
// rest of the run. A local static is initialised once even when two threads arrive together.
Glyphs& DefaultGlyphs() {
  static std::unique_ptr<Glyphs> glyphs = IsHeadless() ? MakeFileGlyphs(StandardFontFiles()) : MakeSystemGlyphs();
  return *glyphs;
}
}  // namespace

Glyphs& GetGlyphs() {
  Glyphs* installed = g_glyphs.load(std::memory_order_acquire);
  return installed ? *installed : DefaultGlyphs();
}

// Release pairs with the acquire in GetGlyphs: a thread that sees the pointer also sees the
// finished object behind it.
void SetGlyphs(Glyphs* glyphs) { g_glyphs.store(glyphs, std::memory_order_release); }

}  // namespace platform
