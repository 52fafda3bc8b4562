#pragma once
// The display device: the pixel format every surface takes, the list of live surfaces, and the rebuilding
// of surfaces after the desktop changed under the game.
//
// The primary surface stands for the window's picture (the presenter); it has no pixels of its own.

#include <cstdint>

#include "core/receiver.h"
#include "graphics/surface.h"
#include "platform/presenter.h"

class CArchive;

class CDirectDrawManager : public CMessageReceiver {
 public:
  CDirectDrawManager() : CMessageReceiver("CDirectDrawManager") {}

  // Starts the device for the window. gdi_only = 1: no device (format 0 from then on), returns 1.
  // Otherwise 0. The format comes from the platform (32-bit pictures: 8888), or from the environment
  // variable FERRO_PIXEL_FORMAT=555|565|888|8888, which runs the whole game in another format.
  int Init(platform::WindowHandle window, int fullscreen, int gdi_only);
  // Marks the surface as the primary, with the device's format, and registers it.
  int CreatePrimary(CDirectDrawSurface* surface);
  // A blank surface of the device's format, registered.
  int CreateSecondary(CDirectDrawSurface* surface, int width, int height, uint32_t memory_kind);
  // Rebuilds every registered surface: pictures are loaded again from their files, blank surfaces come
  // back blank; the primary uploads the whole picture again.
  void Reload();
  // Rebuilds the registered surfaces that cannot be restored.
  void CheckLost();

  // The format code of a desktop pixel layout (bits per pixel and the three channel masks); 0 for any
  // layout the game cannot draw in.
  static int ClassifyFormat(int bits, uint32_t red, uint32_t green, uint32_t blue);

  int Format() const { return format_; }
  // Forces format 0 (no device), as when the secondary surface could not be made.
  void SetNoDevice();
  bool NoDevice() const { return no_device_ != 0; }
  void SetPictureArchive(CArchive* archive) { picture_archive_ = archive; }
  CArchive* PictureArchive() const { return picture_archive_; }
  void SetPresenter(platform::Presenter* presenter) { presenter_ = presenter; }

  int OnMessage(platform::WindowHandle, uint32_t, platform::WPARAM, platform::LPARAM) override { return 0; }

 private:
  void Rebuild(CDirectDrawSurface* surface);

  int no_device_ = 0;
  CArchive* picture_archive_ = nullptr;
  platform::WindowHandle window_ = nullptr;
  int format_ = graphics::kFormat8888;
  platform::Presenter* presenter_ = nullptr;
};

// The process-wide device.
CDirectDrawManager& DirectDrawManager();
