#pragma once
// The platform's backends for one kind of run, chosen once at start.
//
// A platform module whose work differs between a run on the desktop and a headless run (tests, tools,
// --headless) has a small backend interface in its own header (window_backend.h, presenter_backend.h,
// shell_backend.h, audio_device.h) with a real implementation in platform/sdl/ and a headless one beside
// the interface.
// A Backend names one implementation of each. The program picks one at start (InitBackend) and keeps it
// to the end (ShutdownBackend); nothing above the platform asks which one runs.
//
// Only the game's executable links the real backends (library ferro_platform_sdl, platform/sdl/backend_sdl.h);
// everything else, the tools and the unit tests included, runs on the headless one without linking SDL.

#include <memory>
#include <string>

namespace platform {

class AudioDevice;
class WindowBackend;
class PresenterBackend;
class ShellBackend;
class DebugWindow;

// What a headless run pretends the desktop is.
struct HeadlessDesktop {
  int screen_width = 1920;
  int screen_height = 1080;
};

struct Backend {
  const char* name = "headless";
  bool headless = true;
  WindowBackend* windows = nullptr;
  ShellBackend* shell = nullptr;
  // A presenter's own backend: one for each presenter that opens on a window.
  std::unique_ptr<PresenterBackend> (*new_presenter)() = nullptr;
  // The sound device of the run (audio_device.h): the real one, or one that mixes only when asked.
  std::unique_ptr<AudioDevice> (*new_audio_device)() = nullptr;
  // The second window of the authors' tools (debug_window.h); null: the headless one.
  std::unique_ptr<DebugWindow> (*new_debug_window)() = nullptr;
  // What the headless backend pretends the desktop is (unused by the others).
  HeadlessDesktop desktop;

  // The headless backend with the default desktop, as tests start it: InitBackend(Backend::Headless).
  static const Backend Headless;
};

// The headless backend: windows without anything on screen, frames kept in memory, message boxes answered
// by the caller (see shell.h). The whole game runs on it, frame by frame.
Backend HeadlessBackend(const HeadlessDesktop& desktop = {});
inline const Backend Backend::Headless = HeadlessBackend();

// Starts the backend for the rest of the run; false (with the reason in LastError()) when it cannot start.
// Stops the previous backend first.
bool InitBackend(const Backend& backend);
// Destroys the windows that are left, empties the message queue and stops the backend; afterwards the
// headless backend runs again.
void ShutdownBackend();
const Backend& CurrentBackend();
inline bool IsHeadless() { return CurrentBackend().headless; }
const std::string& LastError();

}  // namespace platform
