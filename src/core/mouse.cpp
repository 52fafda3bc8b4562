/*
 * Keeps the last pointer position and button states for polling, and answers 0 so that later
 * receivers see each message too.
 */
#include "core/mouse.h"

#include "platform/window.h"

int CMouse::OnMessage(platform::WindowHandle window, uint32_t message, platform::WPARAM wparam,
                      platform::LPARAM lparam) {
  switch (message) {
    // With an offset of 128, a pointer at 640 is stored as 512 and one at 100 as -28.
    case platform::WM_MOUSEMOVE:
      // Signed: a captured drag left of or above the window gives negative positions.
      x_ = platform::GetXLParam(lparam) - offset_;
      y_ = platform::GetYLParam(lparam);
      key_state_ = wparam;
      break;
    case platform::WM_LBUTTONDOWN:
      // Capture brings the release here even when it happens outside the window.
      platform::SetCapture(window);
      left_down_ = 1;
      break;
    case platform::WM_LBUTTONUP:
      platform::ReleaseCapture();
      left_down_ = 0;
      break;
    case platform::WM_RBUTTONDOWN:
      platform::SetCapture(window);
      right_down_ = 1;
      break;
    case platform::WM_RBUTTONUP:
      platform::ReleaseCapture();
      right_down_ = 0;
      break;
    default: break;
  }
  return 0;
}

CMouse& Mouse() {
  static CMouse mouse;
  return mouse;
}
