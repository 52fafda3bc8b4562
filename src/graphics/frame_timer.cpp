/*
 * Ends each frame by sleeping out its share of a running schedule and keeps the latest frame times
 * in a ring. SetFrameRate restarts both, and WaitFrame then moves start_ forward frame by frame.
 */
#include "graphics/frame_timer.h"

#include "platform/clock.h"

void CFrameTimer::SetFrameRate(int rate) {
  rate_ = rate < 0 ? 0 : rate;
  if (rate_ != 0) period_ = 65536000u / static_cast<uint32_t>(rate_);
  accumulator_ = 0;
  frames_ = 0;
  ring_index_ = 0;
  ring_.fill(0);
  start_ = platform::GetTickCount();
}

uint32_t CFrameTimer::RecordedTime(int i) const {
  int count = RecordedFrames();
  if (i < 0 || i >= count) return 0;
  int oldest = ring_index_ >= kRingSize ? ring_index_ % kRingSize : 0;
  return ring_[static_cast<size_t>((oldest + i) % kRingSize)];
}

void CFrameTimer::WaitFrame() {
  uint32_t now = platform::GetTickCount();
  ring_[static_cast<size_t>(ring_index_ % kRingSize)] = now;
  if (++ring_index_ >= 2 * kRingSize) ring_index_ = kRingSize;
  ++frames_;
  if (rate_ == 0) return;
  accumulator_ = (accumulator_ & 0xFFFFu) + period_;
  uint32_t budget = accumulator_ >> 16;
  // Unsigned subtraction stays right when the tick count wraps past zero.
  uint32_t elapsed = now - start_;
  if (elapsed < budget) {
    platform::Sleep(budget - elapsed);
    // Adding the budget, not reading the clock, keeps an oversleep from shifting the schedule.
    start_ += budget;
  } else {
    uint32_t overrun = elapsed - budget;
    if (overrun >= 250) overrun = 0;
    start_ = now - overrun;
  }
}
