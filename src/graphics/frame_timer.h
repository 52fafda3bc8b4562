#pragma once
// Frame pacing: whole-millisecond budgets from a 16.16 fixed-point period, so that `rate` frames take one
// second (33, 33, 33, 34, ... at 30 per second); an overrun shortens the next frame, and a stall of 250 ms
// or more restarts the schedule instead of rushing to catch up.

#include <array>
#include <cstdint>

class CFrameTimer {
 public:
  static constexpr int kRingSize = 32;

  // 0 = unpaced (never sleeps).
  void SetFrameRate(int rate);
  int FrameRate() const { return rate_; }
  uint32_t Period() const { return period_; }

  // Ends a frame: records its start time and sleeps for what is left of its budget.
  void WaitFrame();

  uint32_t FrameCount() const { return frames_; }
  // Start times of the last frames (up to 32), oldest first.
  int RecordedFrames() const { return ring_index_ >= kRingSize ? kRingSize : ring_index_; }
  uint32_t RecordedTime(int i) const;

 private:
  int rate_ = 60;
  uint32_t period_ = 65536000u / 60u;
  uint32_t accumulator_ = 0;
  uint32_t start_ = 0;
  uint32_t frames_ = 0;
  // Index runs 0..63: 32 and above mean the ring is full (it wraps from 64 back to 32); entries are stored
  // at index mod 32.
  int ring_index_ = 0;
  std::array<uint32_t, kRingSize> ring_{};
};
