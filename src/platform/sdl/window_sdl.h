#pragma once
// For the SDL backends only: the SDL window behind a window handle, and who else holds on to it.

#include <cstdint>

#include "platform/messages.h"
#include "platform/presenter_fit.h"
#include "platform/window_backend.h"

struct SDL_Window;

namespace platform {

// The SDL window backend.
WindowBackend& SdlWindows();

// The SDL window of a window handle; null for a handle that is not (or no longer) an SDL window.
SDL_Window* SdlWindowOf(WindowHandle window);

// Something made on a window (a renderer) that must go before the window itself: told once, just before
// the SDL window is destroyed.
class SdlWindowUser {
 public:
  virtual void WindowGoing() = 0;

 protected:
  ~SdlWindowUser() = default;
};
void AddWindowUser(WindowHandle window, SdlWindowUser* user);
void RemoveWindowUser(WindowHandle window, SdlWindowUser* user);

// The picture a presenter shows scaled into the window (width x height picture pixels, placed as
// presenter_fit.h says): pointer positions in the window are reported in that picture's pixels. A width of 0
// reports window points unchanged.
void SetWindowPicture(WindowHandle window, int width, int height, ScaleFilter filter);

// Render resets seen in the event stream since the last call: 0 none, 1 the targets were reset (a texture's
// content is lost), 2 the device was reset (the texture itself is gone).
int TakeRenderReset();

}  // namespace platform
