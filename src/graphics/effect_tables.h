#pragma once
// CEffectTables: the lookup tables shared by the rotations and the screen transitions, built once at start
// for the logical screen (width W, height H) and never changed afterwards.
//
// Per-pixel tables (W x H entries, rows top to bottom; column i, row j; x = i - W/2, y = j - H/2):
//   angle A   wrap(1024 * sin(atan2(y, x) / pi))
//   radius A  hypot(x, y) mod 1024
//   angle B   wrap(1024 * sin(atan2(j, x) / (2 pi)))   measured from the top centre (W/2, 0)
//   radius B  hypot(x, j) mod 1024
//   ripple    wrap(1024 * sin(2 pi / max(hypot(x, y) * 2 / pi, 2 pi)))
//   radius C  hypot(x, y) mod 1024 (the same values as radius A)
//   dither    M[j mod 4][i mod 4] of the 4x4 matrix (10 4 6 8 / 12 0 2 14 / 7 9 11 5 / 3 15 13 1)
// where wrap(v) = v + 1024 for v < 0, else fmod(v, 1024); values are stored truncated toward zero.
//
// Tables that do not depend on the screen (available before Build):
//   integer sine / cosine  1024 entries: 1024 * sin(k * pi / 512), 1024 * cos(k * pi / 512), truncated
//   step table             1 048 576 bytes: 0 for n < 524288, else (n - 524288) >> 11
//   float sine             5120 floats: sin(k * 0.00153398046875), so the cosine of k is entry k + 1024
//
// Angles are in 1/1024 of a full turn.
//
// Build fills the per-pixel tables on worker threads while start-up goes on; the first call of a per-pixel
// accessor waits for them (the tables are only ever read from the thread that called Build).

#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

class CEffectTables {
 public:
  static constexpr int kAngleSteps = 1024;
  static constexpr int kStepTableSize = 1 << 20;
  static constexpr int kFloatSineSize = 5120;

  CEffectTables();
  ~CEffectTables();
  CEffectTables(const CEffectTables&) = delete;
  CEffectTables& operator=(const CEffectTables&) = delete;

  // Builds the per-pixel tables for a screen of width x height. The first successful call builds them;
  // later calls change nothing and return true only when they ask for the same size. False for sizes of
  // 0 or less (or too large to hold).
  bool Build(int width, int height);
  bool IsBuilt() const { return width_ > 0; }
  int Width() const { return width_; }
  int Height() const { return height_; }

  // Per-pixel tables: entry (i, j) is at [j * Width() + i]; null before Build.
  const int16_t* AngleA() const { return Data(angle_a_); }
  const int16_t* RadiusA() const { return Data(radius_a_); }
  const int16_t* AngleB() const { return Data(angle_b_); }
  const int16_t* RadiusB() const { return Data(radius_b_); }
  const int16_t* Ripple() const { return Data(ripple_); }
  const int16_t* RadiusC() const { return Data(radius_a_); }
  const uint8_t* Dither() const {
    Wait();
    return dither_.get();
  }

  // 1024 * sin and 1024 * cos of a / 1024 of a turn; the index is taken modulo 1024.
  int Sine(int a) const { return sine_[a & (kAngleSteps - 1)]; }
  int Cosine(int a) const { return cosine_[a & (kAngleSteps - 1)]; }
  const int16_t* SineTable() const { return sine_; }
  const int16_t* CosineTable() const { return cosine_; }
  const uint8_t* StepTable() const { return step_.data(); }
  const float* FloatSine() const { return float_sine_.data(); }

 private:
  const int16_t* Data(const std::unique_ptr<int16_t[]>& v) const {
    Wait();
    return v.get();
  }
  // Waits for the workers of Build (nothing once they are done).
  void Wait() const;
  // Rows first, first + step, ... of the per-pixel tables (and the mirror rows they give).
  void BuildRows(int first, int step);
  void BuildRowDirectly(int j);
  static int16_t Ripple(double r);

  int width_ = 0;
  int height_ = 0;
  // Left uninitialised by Build: the workers write (and so first touch) every entry.
  std::unique_ptr<int16_t[]> angle_a_, radius_a_, angle_b_, radius_b_, ripple_;
  std::unique_ptr<uint8_t[]> dither_;
  int16_t sine_[kAngleSteps];
  int16_t cosine_[kAngleSteps];
  std::vector<uint8_t> step_;
  std::vector<float> float_sine_;
  mutable std::vector<std::thread> workers_;
};

// The process-wide tables (Build is called once by the application's start for the logical screen).
CEffectTables& EffectTables();
