/*
 * Fills a Backend record with SDL's parts: the window and shell objects are shared by pointer,
 * while the presenter, sound device and debug window go in as factory functions, so building the
 * record makes none of them.
 */
#include "platform/sdl/backend_sdl.h"

#include "platform/audio_device.h"
#include "platform/debug_window.h"
#include "platform/sdl/window_sdl.h"

namespace platform {

ShellBackend& SdlShell();
std::unique_ptr<PresenterBackend> NewSdlPresenter();
std::unique_ptr<DebugWindow> NewSdlDebugWindow();

namespace {
std::unique_ptr<AudioDevice> NewSdlAudioDevice() { return std::make_unique<SdlAudioDevice>(); }
}  // namespace

Backend SdlBackend() {
  Backend b;
  b.name = "sdl";
  b.headless = false;
  b.windows = &SdlWindows();
  b.shell = &SdlShell();
  b.new_presenter = &NewSdlPresenter;
  b.new_audio_device = &NewSdlAudioDevice;
  b.new_debug_window = &NewSdlDebugWindow;
  return b;
}

}  // namespace platform
