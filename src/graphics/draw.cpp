/*
 * Puts the secondary surface on screen through the presenter and moves the display between window
 * and full screen. Init builds the surfaces and opens the presenter, so it has to run before
 * frames are shown. After that FlipTask handles a frame: Present sends the dirty rectangle through
 * CopyToScreen, shows it and clears it, then the frame timer paces the loop. SwitchFullscreen sets
 * wide_active_, which selects Present's layout and the mouse offset. Window messages save and
 * restore the picture around display changes and close the presenter when the window goes.
 */
#include "graphics/draw.h"

#include <algorithm>
#include <cstring>

#include "core/log.h"
#include "core/mouse.h"
#include "core/zek_window.h"
#include "graphics/direct_draw_manager.h"
#include "graphics/surface_registry.h"
#include "platform/shell.h"
#include "platform/window.h"

CDraw::CDraw() : CTask("CDraw::Flip") {
  SetReceiverName("CDraw");
  SetHandler(0, &CDraw::FlipTask);
}

CDraw::~CDraw() = default;

// Call this before Init, which sizes the secondary surface from these values. With 1280 and 1024
// the offset is (1280 - 1024) / 2 = 128, the width of one side bar.
void CDraw::SetWideLayout(int wide_width, int wide_height, int base_width) {
  wide_width_ = wide_width;
  wide_height_ = wide_height;
  base_width_ = base_width;
  horizontal_offset_ = (wide_width - base_width) / 2;
}

int CDraw::Init(platform::WindowHandle window, const DisplayOptions& options) {
  const int width = options.width, height = options.height, fullscreen = options.fullscreen ? 1 : 0;
  const int gdi_only = options.gdi_only ? 1 : 0, wide = options.wide ? 1 : 0;
  const uint32_t memory_kind = options.memory_kind;
  window_ = window;
  logical_width_ = width;
  logical_height_ = height;
  fullscreen_ = 0;
  platform::GetScreenSize(&desktop_width_, &desktop_height_);

  CDirectDrawManager& device = DirectDrawManager();
  // With gdi_only the device returns 1 by design, so a nonzero result is logged only when a device
  // was wanted.
  if (device.Init(window, fullscreen, gdi_only) != 0 && gdi_only != 1)
    EngineLog().Write("DirectDrawManagerの初期化に失敗");
  CZEKWindow* owner = CZEKWindow::FromHandle(window);
  if (owner) owner->Receivers().Add(&device, 1);
  if (device.CreatePrimary(&primary_) != 0) EngineLog().Write("PrimarySurfaceの作成に失敗");

  int sw = wide ? wide_width_ : width;
  int sh = wide ? wide_height_ : height;
  // A wide start without a layout set would give a size of 0; the logical size is used instead.
  if (sw <= 0 || sh <= 0) {
    sw = width;
    sh = height;
  }
  int error = device.CreateSecondary(&secondary_, sw, sh, memory_kind);
  if (error != 0) {
    EngineLog().Write("SecondarySurfaceの作成に失敗");
    char text[64];
    std::snprintf(text, sizeof text, "SecondarySurfaceの作成に失敗%d", error);
    platform::MessageBox(nullptr, text, "ERROR", platform::MB_OK);
    device.SetNoDevice();
    secondary_.Create(width, height, memory_kind);
  }
  secondary_.SetBackBuffer(true);
  // One entry per surface column: CopyToScreen clips to the surface width, so its row index stays
  // inside this buffer.
  convert_.assign(static_cast<size_t>(std::max(secondary_.Width(), 1)), 0u);
  if (!presenter_.Open(window, std::max(secondary_.Width(), 1), std::max(secondary_.Height(), 1)))
    EngineLog().Write("CDraw: presenter could not be opened");
  // The surface may be wider than the logical screen (wide layout); the extra columns stay out of
  // view until a wide full-screen switch.
  presenter_.SetVisibleWidth(width);
  device.SetPresenter(&presenter_);

  if (owner) owner->Receivers().Add(static_cast<CDisplayMode*>(this), 1);
  timer_.SetFrameRate(30);
  if (fullscreen) SetFullscreen(fullscreen);
  backup_.Create(secondary_.Width(), secondary_.Height(), 1, 24);
  wide_ = wide;
  return 1;
}

void CDraw::FlipTask() {
  Present();
  WaitFrame();
}

// Clips the source to the surface and moves the destination by the same amount, so the remaining
// pixels keep their place: a source left of -10 sent to x = 0 starts at column 0 and lands at x =
// 10.
void CDraw::CopyToScreen(const platform::Rect& source, int dest_x, int dest_y) {
  // Format 0 has no device surface but is still shown, from the bitmap returned by GetBits.
  if (!secondary_.HasSurface() && secondary_.Format() != graphics::kFormatNone) return;
  platform::Rect src{std::max(0, source.left), std::max(0, source.top), std::min(secondary_.Width(), source.right),
                     std::min(secondary_.Height(), source.bottom)};
  if (src.Empty()) return;
  dest_x += src.left - source.left;
  dest_y += src.top - source.top;
  int format = secondary_.Format();
  if (format == graphics::kFormat8888) {
    presenter_.Update(secondary_.PixelRow(0), secondary_.Pitch(), src, dest_x, dest_y);
    return;
  }
  // Other formats go through one converted row at a time.
  int draw_format = graphics::DrawingFormat(format);
  const uint8_t* base = format == graphics::kFormatNone ? secondary_.GetBits() : secondary_.PixelRow(0);
  int pitch = format == graphics::kFormatNone ? secondary_.Stride() : secondary_.Pitch();
  int bpp = graphics::BytesPerPixel(format);
  int width = src.Width();
  for (int y = src.top; y < src.bottom; ++y) {
    const uint8_t* p = base + static_cast<ptrdiff_t>(y) * pitch + static_cast<ptrdiff_t>(src.left) * bpp;
    for (int x = 0; x < width; ++x, p += bpp) {
      uint32_t v;
      // Two-byte pixels are read low byte first and widened to 8 bits per channel; the others are
      // stored blue, green, red. Both end up as 0x00RRGGBB.
      if (bpp == 2) {
        v = static_cast<uint32_t>(p[0] | (p[1] << 8));
        graphics::Rgb c = graphics::UnpackColour(draw_format, v);
        v = static_cast<uint32_t>(c.r) << 16 | static_cast<uint32_t>(c.g) << 8 | c.b;
      } else {
        v = static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[0];
      }
      convert_[static_cast<size_t>(x)] = v;
    }
    presenter_.Update(reinterpret_cast<const uint8_t*>(convert_.data()), width * 4, {0, 0, width, 1}, dest_x,
                      dest_y + (y - src.top));
  }
}

void CDraw::Present() {
  if (presenter_.ConsumeLost()) {
    EngineLog().Write("flip DDERR_SURFACELOST");
    DirectDrawManager().CheckLost();
    // Without this a lost picture with no new drawing would stop at the dirty test below and never
    // be sent again.
    secondary_.MarkDirty(0, 0, secondary_.Width(), secondary_.Height());
  }
  // Nothing drawn since the last frame: the picture on screen is still right, in a window and in full
  // screen alike.
  if (!secondary_.HasDirty()) return;
  platform::Rect dirty = secondary_.GetDirty();
  if (!wide_active_) {
    CopyToScreen(dirty, dirty.left, dirty.top);
  } else {
    // The logical screen sits in the middle; columns right of it are black and fill both side bars.
    secondary_.Fill(base_width_, 0, wide_width_ - base_width_, secondary_.Height(), 0, 0, 0);
    secondary_.MarkDirty(0, 0, secondary_.Width(), secondary_.Height());
    dirty = secondary_.GetDirty();
    CopyToScreen({base_width_, 0, base_width_ + horizontal_offset_, secondary_.Height()}, 0, 0);
    platform::Rect widened = dirty;
    widened.right = std::max(widened.right, base_width_);
    CopyToScreen(widened, widened.left + horizontal_offset_, widened.top);
  }
  presenter_.Show();
  secondary_.ClearDirty();
}

// Common path of the mode switches. wide_active_ is cleared first, so a plain full-screen switch
// also ends the wide layout; it is set again only if Init was given the wide option.
void CDraw::SwitchFullscreen(int on, bool wide, bool for_exit) {
  if (wide_) wide_active_ = 0;
  fullscreen_ = on ? 1 : 0;
  // While this is set, OnMessage ignores WM_DISPLAYCHANGE, so a switch made here does not trigger
  // a reload of the surfaces.
  mode_change_ = 1;
  if (on) {
    if (wide && wide_) wide_active_ = 1;
    EngineLog().Write("setdisplaymode fullscreen");
    presenter_.SetVisibleWidth(wide_active_ ? wide_width_ : logical_width_);
    presenter_.SetFullscreen(true);
    DirectDrawManager().CheckLost();
  } else {
    presenter_.SetFullscreen(false);
    presenter_.SetVisibleWidth(logical_width_);
    DirectDrawManager().CheckLost();
    int w = 0, h = 0;
    platform::GetClientSize(window_, &w, &h);
    // Centres by the client size: a 1024-pixel client on a 1920-pixel desktop goes to x = 448.
    platform::SetWindowPosition(window_, (desktop_width_ - w) / 2, (desktop_height_ - h) / 2);
  }
  // Uses the same shift as Present, so mouse positions and the picture agree.
  Mouse().SetHorizontalOffset(wide_active_ ? horizontal_offset_ : 0);
  // The layout may have changed, so the next Present has to send the whole surface even if nothing
  // new is drawn.
  secondary_.MarkDirty(0, 0, secondary_.Width(), secondary_.Height());
  presenter_.Invalidate();
  mode_change_ = 0;
  // A desktop no wider than the logical screen cannot hold the window; leaving full screen because the
  // program ends must not switch it on again.
  if (!on && !for_exit && desktop_width_ == logical_width_) SwitchFullscreen(1, false);
}

void CDraw::SetFullscreen(int on) { SwitchFullscreen(on, false); }
void CDraw::SetFullscreenWide(int on) { SwitchFullscreen(on, true); }

void CDraw::LeaveFullscreenForExit() {
  if (fullscreen_) SwitchFullscreen(0, false, true);
}

// Does nothing unless the sizes match; the bitmap gets its size at the end of Init.
void CDraw::Backup() {
  if (backup_.Width() == secondary_.Width() && backup_.Height() == secondary_.Height()) secondary_.CopyToDIB(&backup_);
}

void CDraw::RestoreBackup() {
  if (backup_.Width() == secondary_.Width() && backup_.Height() == secondary_.Height()) secondary_.CopyFromDIB(backup_);
}

// The result is 0 for every message, handled or not.
int CDraw::OnMessage(platform::WindowHandle window, uint32_t message, platform::WPARAM wparam,
                     platform::LPARAM lparam) {
  CDisplayMode::OnMessage(window, message, wparam, lparam);
  switch (message) {
    case platform::WM_DESTROY:
      // The window goes: nothing is shown any more, and nothing of the presenter outlives the window.
      LeaveFullscreenForExit();
      presenter_.Close();
      SurfaceRegistry().Clear();
      break;
    case platform::WM_DISPLAYCHANGE:
      EngineLog().Write("CDraw::WndProcに");
      EngineLog().Write("WM_DISPLAYCHANGE");
      EngineLog().Write("が来たよ");
      if (!mode_change_) {
        DirectDrawManager().Reload();
        // Reload brings blank surfaces back blank, so the pixels saved at the last deactivation
        // are put back afterwards.
        RestoreBackup();
      }
      break;
    case platform::WM_PAINT:
      // The window system lost what was shown (an uncovered window): show the picture again.
      presenter_.Invalidate();
      presenter_.Show();
      break;
    case platform::WM_ACTIVATEAPP:
      if (wparam == 0) {
        // Saved before the switch, since leaving full screen runs CheckLost, which may rebuild the
        // secondary surface blank.
        Backup();
        if (fullscreen_) SetFullscreen(0);
      }
      break;
    default: break;
  }
  return 0;
}
