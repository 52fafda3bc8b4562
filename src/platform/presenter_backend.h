#pragma once
// For platform modules only: what a presenter backend does for the presenter (presenter.h).
//
// The presenter keeps the frame and what changed in it; the backend holds the frame's copy on the desktop
// (a texture), shows it and reports when the desktop lost that copy.

#include <cstdint>

#include "platform/messages.h"
#include "platform/presenter.h"

namespace platform {

class PresenterBackend {
 public:
  virtual ~PresenterBackend() = default;

  // Prepares to show width x height frames in the window; false on failure.
  virtual bool Open(WindowHandle window, int width, int height) = 0;
  // Lets go of everything; the window may already be gone.
  virtual void Close() = 0;
  // Takes in an area of the frame that changed (32-bit pixels, memory order B, G, R, X, `pitch` bytes a row,
  // `pixels` pointing at the area's first pixel).
  virtual void Upload(const Rect& area, const uint32_t* pixels, int pitch) = 0;
  // Shows columns 0 .. visible_width - 1 of the frame, scaled into the window or onto the screen.
  virtual void Present(int visible_width, int height) = 0;
  // The desktop's full-screen mode (letterboxed) or the window; false when the desktop refused.
  virtual bool SetFullscreen(bool on) = 0;
  // What the desktop lost since the last call: 0 nothing, 1 the uploaded frame, 2 the texture itself (the
  // backend has made a new one). After 1 or 2 the whole frame is uploaded again.
  virtual int TakeLost() = 0;
};

}  // namespace platform
