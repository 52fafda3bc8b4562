/*
 * Sets up the display format and the primary surface, and rebuilds surfaces when they are lost or
 * must be reloaded. Init comes first, because it empties the surface registry and decides whether
 * there is a device; CreatePrimary then uses that decision to fix the format. Reload and CheckLost
 * later walk the registry and hand surfaces to Rebuild.
 */
#include "graphics/direct_draw_manager.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "core/log.h"
#include "graphics/surface_registry.h"

// The 24- and 32-bit layouts share the same masks, so only the bit count separates them. Any
// combination not listed yields kFormatNone.
int CDirectDrawManager::ClassifyFormat(int bits, uint32_t red, uint32_t green, uint32_t blue) {
  if (red == 0xFF0000 && green == 0xFF00 && blue == 0xFF) {
    if (bits == 32) return graphics::kFormat8888;
    if (bits == 24) return graphics::kFormat888;
  }
  if (bits == 16 && blue == 0x001F) {
    if (red == 0xF800 && green == 0x07E0) return graphics::kFormat565;
    if (red == 0x7C00 && green == 0x03E0) return graphics::kFormat555;
  }
  return graphics::kFormatNone;
}

// Returns 1 when only GDI is to be used and 0 otherwise. Surfaces registered before this call are
// forgotten, so later reloads no longer reach them.
int CDirectDrawManager::Init(platform::WindowHandle window, int, int gdi_only) {
  EngineLog().Write("CDirectDrawManager::Init()");
  SurfaceRegistry().Clear();
  window_ = window;
  if (gdi_only == 1) {
    SetNoDevice();
    return 1;
  }
  no_device_ = 0;
  EngineLog().Printf("DirectDrawCreate = %d", 0);
  EngineLog().Printf("SetCooperativeLevel = %d", 0);
  return 0;
}

int CDirectDrawManager::CreatePrimary(CDirectDrawSurface* surface) {
  EngineLog().Printf("CreateClipper = %d", 0);
  EngineLog().Printf("SetHWnd = %d", 0);
  // The presenter takes 32-bit pictures; a setting may ask for another layout, which the display then
  // converts when it presents.
  struct Layout {
    int bits;
    uint32_t r, g, b;
  } layout{32, 0xFF0000, 0xFF00, 0xFF};
  // An unset or unrecognised value keeps the 32-bit layout.
  if (const char* env = std::getenv("FERRO_PIXEL_FORMAT")) {
    std::string v = env;
    if (v == "555")
      layout = {16, 0x7C00, 0x03E0, 0x001F};
    else if (v == "565")
      layout = {16, 0xF800, 0x07E0, 0x001F};
    else if (v == "888")
      layout = {24, 0xFF0000, 0xFF00, 0xFF};
  }
  // Without a device the format stays kFormatNone, whatever the setting asks for.
  format_ = no_device_ ? graphics::kFormatNone : ClassifyFormat(layout.bits, layout.r, layout.g, layout.b);
  graphics::SetDisplayFormat(format_);
  surface->SetPrimary(true);
  SurfaceRegistry().Add(surface);
  return 0;
}

int CDirectDrawManager::CreateSecondary(CDirectDrawSurface* surface, int width, int height, uint32_t memory_kind) {
  return surface->Create(width, height, memory_kind);
}

void CDirectDrawManager::SetNoDevice() {
  no_device_ = 1;
  format_ = graphics::kFormatNone;
  graphics::SetDisplayFormat(format_);
}

void CDirectDrawManager::Rebuild(CDirectDrawSurface* surface) {
  // The primary surface is never released here; the presenter, if there is one, is only told to
  // invalidate.
  if (surface->IsPrimary()) {
    if (presenter_) presenter_->Invalidate();
    return;
  }
  // Everything needed to recreate the surface is copied out before Release(). A surface with a
  // file name is loaded again from the picture archive; one without gets back its size and memory
  // kind, but this method does not redraw its contents. With neither a name nor a positive size it
  // stays released.
  int width = surface->Width(), height = surface->Height();
  uint32_t kind = surface->MemoryKind();
  std::string name = surface->GetFileName();
  bool back_buffer = surface->IsBackBuffer();
  surface->Release();
  if (!name.empty())
    surface->LoadImage(name, picture_archive_, kind);
  else if (width > 0 && height > 0)
    surface->Create(width, height, kind);
  // The flag is set last, after the surface has been recreated.
  surface->SetBackBuffer(back_buffer);
}

void CDirectDrawManager::Reload() {
  EngineLog().Write("CDirectDrawManager::Reload");
  // Rebuilding takes surfaces out of the registry and puts them back: walk a copy.
  std::vector<CDirectDrawSurface*> surfaces = SurfaceRegistry().Surfaces();
  for (CDirectDrawSurface* s : surfaces) Rebuild(s);
}

void CDirectDrawManager::CheckLost() {
  EngineLog().Write("check surface lost");
  // A copy is walked here too, since Rebuild changes the registry.
  std::vector<CDirectDrawSurface*> surfaces = SurfaceRegistry().Surfaces();
  // The primary goes straight to Rebuild without a Restore() call; other surfaces are rebuilt only
  // when Restore() returns nonzero.
  for (CDirectDrawSurface* s : surfaces)
    if (s->IsPrimary() || s->Restore() != 0) Rebuild(s);
}

CDirectDrawManager& DirectDrawManager() {
  static CDirectDrawManager manager;
  return manager;
}
