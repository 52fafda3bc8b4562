#pragma once
// The pointer position and button states, kept process-wide by the one CMouse receiver.

#include "core/receiver.h"

class CMouse : public CMessageReceiver {
 public:
  CMouse() : CMessageReceiver("CMouse") {}

  int OnMessage(platform::WindowHandle window, uint32_t message, platform::WPARAM wparam,
                platform::LPARAM lparam) override;

  void GetPosition(int* x, int* y) const {
    *x = x_;
    *y = y_;
  }

  // Horizontal offset subtracted from positions while the wide full-screen variant shows the logical
  // screen centred in a wider picture (0 otherwise). Set by the display.
  void SetHorizontalOffset(int offset) { offset_ = offset; }
  // Back to the start of a run: at (0, 0), no button or key held, no offset.
  void Reset() {
    right_down_ = left_down_ = 0;
    key_state_ = 0;
    x_ = y_ = 0;
    offset_ = 0;
  }

  int right_down_ = 0;
  int left_down_ = 0;
  platform::WPARAM key_state_ = 0;
  int x_ = 0;
  int y_ = 0;

 private:
  int offset_ = 0;
};

// The process-wide mouse.
CMouse& Mouse();
