// The headless window backend: windows have no desktop side; the screen has the size the run was given.

#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/window_backend.h"

namespace platform {
namespace {

class HeadlessWindowBackend final : public WindowBackend {
 public:
  void Configure(const HeadlessDesktop& options) {
    screen_width_ = options.screen_width;
    screen_height_ = options.screen_height;
  }

  bool Start(std::string*) override { return true; }
  void Stop() override {}
  bool Attach(WindowHandle, std::string_view, int, int, int, int, std::string*) override { return true; }
  void Detach(WindowHandle) override {}
  void SetTitle(WindowHandle, std::string_view) override {}
  void SetClientSize(WindowHandle, int, int) override {}
  bool GetPosition(WindowHandle, int*, int*) override { return false; }
  void SetPosition(WindowHandle, int, int) override {}
  void Show(WindowHandle, int) override {}
  void GetScreenSize(int* width, int* height) override {
    *width = screen_width_;
    *height = screen_height_;
  }
  void CaptureMouse(bool) override {}
  void SetArrowCursor() override {}
  // Input comes only from what the test or the headless runner posts.
  void PumpEvents() override {}
  void WaitForEvents(uint32_t ms) override { Sleep(ms < 1 ? 1 : ms); }

 private:
  int screen_width_ = 1920;
  int screen_height_ = 1080;
};

HeadlessWindowBackend& Instance() {
  static HeadlessWindowBackend backend;
  return backend;
}

}  // namespace

WindowBackend& HeadlessWindows() { return Instance(); }
void SetHeadlessDesktop(const HeadlessDesktop& desktop) { Instance().Configure(desktop); }

}  // namespace platform
