#include "app/basic_display.h"

#include <algorithm>

#include "platform/clock.h"

CBasicDisplay::CBasicDisplay() : CTask("CDraw::Flip"), CMessageReceiver("CDraw") {
  SetHandler(0, &CBasicDisplay::Flip);
}

int CBasicDisplay::Initialize(platform::WindowHandle window, int width, int height) {
  width_ = width;
  height_ = height;
  pixels_.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0);
  return presenter_.Open(window, width, height) ? 1 : 0;
}

void CBasicDisplay::Close() { presenter_.Close(); }

void CBasicDisplay::SetFrameRate(int rate) { rate_ = std::max(0, rate); }

void CBasicDisplay::FillBlack() { std::fill(pixels_.begin(), pixels_.end(), 0); }

void CBasicDisplay::Flip() {
  presenter_.Present(pixels_.data(), Pitch(), platform::Rect{0, 0, width_, height_});
  WaitFrame();
}

void CBasicDisplay::WaitFrame() {
  if (rate_ == 0) return;
  if (!started_) {
    frame_start_ = platform::GetTickCount();
    started_ = true;
  }
  // Budget of this frame in whole milliseconds; the fractions add up so that `rate_` frames take a second.
  uint32_t total = 1000 + remainder_;
  uint32_t budget = total / static_cast<uint32_t>(rate_);
  remainder_ = total % static_cast<uint32_t>(rate_);
  for (;;) {
    uint32_t elapsed = platform::GetTickCount() - frame_start_;
    if (elapsed >= budget) {
      // A long stall restarts the schedule instead of racing to catch up.
      frame_start_ = elapsed > budget + 300 ? platform::GetTickCount() : frame_start_ + budget;
      return;
    }
    platform::Sleep(std::min<uint32_t>(budget - elapsed, 5));
  }
}
