/*
 * Keeps the run's one active backend in a single state object and swaps it on start and shutdown.
 * Headless is the resting state: it is in place before the first InitBackend, after
 * ShutdownBackend and after a failed start, so CurrentBackend can be called at any time.
 */
#include "platform/backend.h"

#include "platform/audio_device.h"
#include "platform/debug_window.h"
#include "platform/presenter_backend.h"
#include "platform/shell_backend.h"
#include "platform/window_backend.h"

namespace platform {

// The headless backends (window_headless.cpp, presenter_headless.cpp, shell_headless.cpp).
WindowBackend& HeadlessWindows();
void SetHeadlessDesktop(const HeadlessDesktop& desktop);
ShellBackend& HeadlessShell();
std::unique_ptr<PresenterBackend> NewHeadlessPresenter();

namespace {

std::unique_ptr<AudioDevice> NewHeadlessAudioDevice() { return std::make_unique<HeadlessAudioDevice>(); }

struct State {
  Backend backend;
  bool started = false;
  std::string last_error;
};

State& S() {
  // Built on the first call, so it does not depend on the order in which static objects are
  // initialised.
  static State state{HeadlessBackend(), false, {}};
  return state;
}

}  // namespace

Backend HeadlessBackend(const HeadlessDesktop& desktop) {
  Backend b;
  b.name = "headless";
  b.headless = true;
  b.windows = &HeadlessWindows();
  b.shell = &HeadlessShell();
  b.new_presenter = &NewHeadlessPresenter;
  b.new_audio_device = &NewHeadlessAudioDevice;
  b.new_debug_window = &NewHeadlessDebugWindow;
  b.desktop = desktop;
  return b;
}

bool InitBackend(const Backend& backend) {
  State& s = S();
  // Must precede the next line, because shutting down puts the default desktop back.
  if (s.started) ShutdownBackend();
  if (backend.headless) SetHeadlessDesktop(backend.desktop);
  std::string error;
  if (!backend.windows->Start(&error)) {
    s.last_error = error;
    return false;
  }
  s.backend = backend;
  s.started = true;
  return true;
}

void ShutdownBackend() {
  State& s = S();
  // Runs while the old backend is still current and not yet stopped, even if none was started.
  DestroyAllWindows();
  if (s.started) s.backend.windows->Stop();
  s.started = false;
  s.backend = HeadlessBackend();
  SetHeadlessDesktop(s.backend.desktop);
}

const Backend& CurrentBackend() { return S().backend; }
const std::string& LastError() { return S().last_error; }
// Copies the text before assigning, so a view into the stored error itself also works.
void SetLastError(std::string_view reason) { S().last_error = std::string(reason); }

std::unique_ptr<DebugWindow> NewDebugWindow() {
  const Backend& backend = CurrentBackend();
  return backend.new_debug_window ? backend.new_debug_window() : NewHeadlessDebugWindow();
}

}  // namespace platform
