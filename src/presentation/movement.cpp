/*
 * Computes one value per call for moves, fades and shakes. Each Start call stores the end points,
 * sets step to zero and marks the record active, replacing a change still running. Each Advance
 * writes the value for the current step and then counts it, so the owner must call it once per
 * frame. The last call writes the stored end value itself, free of rounding, and clears active.
 */
#include "presentation/movement.h"

#include <cmath>
#include <cstring>

namespace presentation {

int32_t EasingOf(const char* word, size_t length) {
  if (length == 1 && word[0] == '+') return kEaseIn;
  if (length == 1 && word[0] == '-') return kEaseOut;
  return kLinear;
}

int32_t Interpolate(int32_t a, int32_t b, int32_t s, int32_t e, int32_t easing) {
  // The difference is widened first because e - s may not fit 32 bits, and the linear form also
  // multiplies it by a.
  const int64_t d = int64_t{e} - s;
  if (b <= 0) return e;
  if (easing == kEaseIn) {
    // With a = 5, b = 10, s = 0, e = 100 this gives 100 / 100 * 25 = 25, a slow start.
    const double bd = b;
    return static_cast<int32_t>(s + std::trunc(static_cast<double>(d) / (bd * bd) * (double{1} * a * a)));
  }
  if (easing == kEaseOut) {
    // The same input gives r = -5 and 100 - 100 / 100 * 25 = 75, a fast start.
    const double bd = b, r = double{1} * a - b;
    return static_cast<int32_t>(s + std::trunc(static_cast<double>(d) - static_cast<double>(d) / (bd * bd) * (r * r)));
  }
  return static_cast<int32_t>(s + d * a / b);
}

void MoveRecord::Start(int32_t from_x, int32_t from_y, int32_t to_x, int32_t to_y, int32_t frames, int32_t easing_x,
                       int32_t easing_y) {
  start_x = from_x;
  start_y = from_y;
  end_x = to_x;
  end_y = to_y;
  step = 0;
  duration = frames;
  active = 1;
  ease_x = easing_x;
  ease_y = easing_y;
}

bool MoveRecord::Advance(int32_t* x, int32_t* y) {
  if (!active) return false;
  if (step < duration) {
    *x = Interpolate(step, duration, start_x, end_x, ease_x);
    if (y) *y = Interpolate(step, duration, start_y, end_y, ease_y);
  } else {
    *x = end_x;
    if (y) *y = end_y;
    active = 0;
  }
  ++step;
  return true;
}

void FadeRecord::Start(int32_t from, int32_t to, int32_t frames) {
  start = from;
  end = to;
  step = 0;
  duration = frames;
  active = 1;
}

bool FadeRecord::Advance(int32_t* alpha) {
  if (!active) return false;
  if (step < duration) {
    *alpha = Interpolate(step, duration, start, end, kLinear);
  } else {
    *alpha = end;
    active = 0;
  }
  ++step;
  return true;
}

void ShakeRecord::StartJitter(int32_t frames, int32_t ax, int32_t ay) {
  amplitude_x = ax;
  amplitude_y = ay;
  end_x = end_y = 0;
  phase_x = phase_y = frequency_x = frequency_y = 0;
  step = 0;
  duration = frames;
  active = 1;
  kind = 0;
}

void ShakeRecord::StartSine(int32_t frames, int32_t ax, int32_t ay, double fx, double fy) {
  StartJitter(frames, ax, ay);
  frequency_x = fx;
  frequency_y = fy;
  kind = 1;
}

bool ShakeRecord::Advance(int32_t* x, int32_t* y, const std::function<int()>& random) {
  if (!active) return false;
  if (step >= duration) {
    *x = end_x;
    *y = end_y;
    active = 0;
  } else if (kind == 1) {
    *x = static_cast<int32_t>(std::trunc(std::sin(phase_x) * amplitude_x));
    *y = static_cast<int32_t>(std::trunc(std::sin(phase_y) * amplitude_y));
    phase_x += frequency_x;
    phase_y += frequency_y;
  } else if (step % 2 == 0) {
    *x = 0;
    *y = 0;
  } else {
    auto jitter = [&](int32_t amplitude, int32_t* out) {
      if (amplitude <= 0) return;
      // The size lies in 1..amplitude: for 8 it is 8 minus 0..7. A second draw picks the sign.
      const int32_t size = amplitude - random() % amplitude;
      *out = random() % 2 == 0 ? -size : size;
    };
    jitter(amplitude_x, x);
    jitter(amplitude_y, y);
  }
  ++step;
  return true;
}

}  // namespace presentation
