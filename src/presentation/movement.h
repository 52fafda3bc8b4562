#pragma once
// Timed changes advanced once per composed frame: moves (positions, rates, zoom rectangles), fades and
// shakes, with linear, ease-in and ease-out interpolation.
//
// A record of duration n shows its start value on the first frame it is advanced and its end value on
// frame n + 1, when it becomes inactive. Advancing an inactive record does nothing and reports false.

#include <cstdint>
#include <functional>

namespace presentation {

enum Easing : int32_t { kLinear = 0, kEaseIn = 1, kEaseOut = 2 };

// "+" ease-in, "-" ease-out, anything else linear.
int32_t EasingOf(const char* word, size_t length);

// The value at step `a` of `b` from s to e (a < b): linear in 64-bit integers, the eased forms in doubles.
int32_t Interpolate(int32_t a, int32_t b, int32_t s, int32_t e, int32_t easing);

struct MoveRecord {
  int32_t start_x = 0, start_y = 0, end_x = 0, end_y = 0;
  int32_t step = 0, duration = 0, active = 0;
  int32_t ease_x = kLinear, ease_y = kLinear;

  void Start(int32_t from_x, int32_t from_y, int32_t to_x, int32_t to_y, int32_t frames, int32_t easing_x,
             int32_t easing_y);
  // Writes the current value into x (and y unless null).
  bool Advance(int32_t* x, int32_t* y);
};

struct FadeRecord {
  int32_t start = 0, end = 0, step = 0, duration = 0, active = 0;

  void Start(int32_t from, int32_t to, int32_t frames);
  bool Advance(int32_t* alpha);
};

struct ShakeRecord {
  int32_t amplitude_x = 0, amplitude_y = 0, end_x = 0, end_y = 0;
  double phase_x = 0, phase_y = 0, frequency_x = 0, frequency_y = 0;
  int32_t step = 0, duration = 0, active = 0;
  int32_t kind = 0;  // 0 jitter, 1 sine

  void StartJitter(int32_t frames, int32_t ax, int32_t ay);
  void StartSine(int32_t frames, int32_t ax, int32_t ay, double fx, double fy);
  // `random` is the game's shared generator (non-negative values).
  bool Advance(int32_t* x, int32_t* y, const std::function<int()>& random);
};

// The game's frame rate, which converts frames into wait milliseconds.
constexpr int kFramesPerSecond = 30;
inline uint32_t FramesToMilliseconds(int32_t frames) {
  return frames <= 0 ? 0u : static_cast<uint32_t>(int64_t{frames} * 1000 / kFramesPerSecond);
}

}  // namespace presentation
