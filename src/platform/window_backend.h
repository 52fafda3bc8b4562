#pragma once
// For platform modules only: what a window backend does for the window module (window.h).
//
// The window module itself keeps every window's record (title, size, properties, procedure), the message
// queue and the capture, the same on every backend; the backend gives a window its desktop side and turns
// what happens on the desktop into posted messages.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/messages.h"

namespace platform {

class WindowBackend {
 public:
  virtual ~WindowBackend() = default;

  virtual bool Start(std::string* error) = 0;
  virtual void Stop() = 0;

  // Gives a new window its desktop side, hidden; false with the reason.
  virtual bool Attach(WindowHandle window, std::string_view title_sjis, int x, int y, int width, int height,
                      std::string* error) = 0;
  virtual void Detach(WindowHandle window) = 0;
  virtual void SetTitle(WindowHandle window, std::string_view title_sjis) = 0;
  virtual void SetClientSize(WindowHandle window, int width, int height) = 0;
  // Where the desktop has the window; false when it does not say (the last position set stands).
  virtual bool GetPosition(WindowHandle window, int* x, int* y) = 0;
  virtual void SetPosition(WindowHandle window, int x, int y) = 0;
  virtual void Show(WindowHandle window, int command) = 0;
  virtual void GetScreenSize(int* width, int* height) = 0;
  virtual void CaptureMouse(bool on) = 0;
  virtual void SetArrowCursor() = 0;

  // Posts what happened on the desktop since the last call as messages (PostMessage).
  virtual void PumpEvents() = 0;
  // Waits at most `ms` milliseconds for something to happen on the desktop.
  virtual void WaitForEvents(uint32_t ms) = 0;
};

// The class style a window was made with (CS_DBLCLKS decides whether double clicks are reported).
uint32_t ClassStyleOf(WindowHandle window);

// For a backend whose windows the player can resize: the window's client area is now width x height (in
// window points, outside full screen), as GetClientSize reports it from then on.
void NoteClientSize(WindowHandle window, int width, int height);

// For the backend module: destroys every window that is left and empties the queue; records the reason a
// platform call failed (LastError()).
void DestroyAllWindows();
void SetLastError(std::string_view reason);

}  // namespace platform
