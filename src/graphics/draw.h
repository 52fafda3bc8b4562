#pragma once
// The display: the secondary surface every part of the game draws on, its presentation once per frame
// (the last task of phase 0), frame pacing, and the switches between window and full screen.
//
// Full screen is the desktop's full-screen mode with the picture scaled and letterboxed; the monitor's mode
// is never changed. In the wide variant the picture is 1280 x 768: the 1024-pixel logical screen in the
// middle, black columns 0..127 and 1152..1279 at its sides.

#include <cstdint>
#include <vector>

#include "core/constants.h"
#include "core/receiver.h"
#include "core/task.h"
#include "graphics/frame_timer.h"
#include "graphics/surface.h"
#include "platform/presenter.h"
#include "resources/dib.h"

class CDisplayMode : public CMessageReceiver {
 public:
  CDisplayMode() : CMessageReceiver("CDisplayMode") {}

  // WM_GETMINMAXINFO is answered (the window is never resized by the player); always 0.
  int OnMessage(platform::WindowHandle, uint32_t, platform::WPARAM, platform::LPARAM) override { return 0; }

 protected:
  platform::WindowHandle window_ = nullptr;
  int desktop_width_ = 0;
  int desktop_height_ = 0;
  int logical_width_ = 0;
  int logical_height_ = 0;
  int fullscreen_ = 0;
  int mode_change_ = 0;
  int menu_offset_ = 0;
};

// How the display starts: the logical screen, the memory of the secondary surface and the switches.
struct DisplayOptions {
  int width = kScreenWidth;
  int height = kScreenHeight;
  uint32_t memory_kind = CDirectDrawSurface::kSystemMemory;
  bool fullscreen = false;
  bool gdi_only = false;  // no display device: pictures in format 0
  bool wide = false;      // the secondary surface takes the wide layout's picture (SetWideLayout)
};

class CDraw : public CTask, public CDisplayMode {
 public:
  static constexpr uint32_t kPriority = 0xFFFFFFFEu;

  CDraw();
  ~CDraw() override;

  // Wide layout of the application: picture wide_width x wide_height, logical screen base_width wide.
  void SetWideLayout(int wide_width, int wide_height, int base_width);

  // Initialises the device, the primary and the secondary surface. Always 1 (failures are logged).
  int Init(platform::WindowHandle window, const DisplayOptions& options);

  void FlipTask();
  void Present();
  void WaitFrame() { timer_.WaitFrame(); }
  void SetFrameRate(int rate) { timer_.SetFrameRate(rate); }
  void SetFullscreen(int on);
  void SetFullscreenWide(int on);
  // Back to the window because the program ends (or the window goes): on a desktop as wide as the logical
  // screen this does not switch full screen on again.
  void LeaveFullscreenForExit();
  int IsFullscreen() const { return fullscreen_; }
  int IsWideActive() const { return wide_active_; }

  int OnMessage(platform::WindowHandle window, uint32_t message, platform::WPARAM wparam,
                platform::LPARAM lparam) override;

  CDirectDrawSurface& Secondary() { return secondary_; }
  const CFrameTimer& Timer() const { return timer_; }
  platform::Presenter& Presenter() { return presenter_; }
  int HorizontalOffset() const { return horizontal_offset_; }

 private:
  void SwitchFullscreen(int on, bool wide, bool for_exit = false);
  // Copies a rectangle of the secondary surface into the presenter's frame at (dest_x, dest_y).
  void CopyToScreen(const platform::Rect& source, int dest_x, int dest_y);
  void Backup();
  void RestoreBackup();

  CFrameTimer timer_;
  CDirectDrawSurface primary_;
  CDirectDrawSurface secondary_;
  CDIB backup_;
  int horizontal_offset_ = 0;
  int base_width_ = 0;
  int wide_width_ = 0;
  int wide_height_ = 0;
  int wide_ = 0;
  int wide_active_ = 0;
  platform::Presenter presenter_;
  std::vector<uint32_t> convert_;  // one 32-bit row for formats the presenter does not take directly
};
