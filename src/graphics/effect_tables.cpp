#include "graphics/effect_tables.h"

#include <algorithm>
#include <cmath>
#include <system_error>

namespace {

constexpr double kPi = 3.14159265358979323846;

// v + 1024 below 0, else the floating-point remainder by 1024; truncated toward zero.
int16_t Wrap(double v) { return static_cast<int16_t>(v < 0 ? v + 1024.0 : std::fmod(v, 1024.0)); }
int16_t Mod1024(double v) { return static_cast<int16_t>(std::fmod(v, 1024.0)); }

constexpr uint8_t kDither[4][4] = {{10, 4, 6, 8}, {12, 0, 2, 14}, {7, 9, 11, 5}, {3, 15, 13, 1}};

}  // namespace

CEffectTables::CEffectTables() : step_(kStepTableSize), float_sine_(kFloatSineSize) {
  for (int k = 0; k < kAngleSteps; ++k) {
    sine_[k] = static_cast<int16_t>(1024.0 * std::sin(k * kPi / 512.0));
    cosine_[k] = static_cast<int16_t>(1024.0 * std::cos(k * kPi / 512.0));
  }
  for (int n = kStepTableSize / 2; n < kStepTableSize; ++n)
    step_[n] = static_cast<uint8_t>((n - kStepTableSize / 2) >> 11);
  for (int k = 0; k < kFloatSineSize; ++k) float_sine_[k] = static_cast<float>(std::sin(k * 0.00153398046875));
}

CEffectTables::~CEffectTables() { Wait(); }

void CEffectTables::Wait() const {
  for (std::thread& t : workers_) t.join();
  workers_.clear();
}

void CEffectTables::BuildRows(int first, int end) {
  const int width = width_, height = height_;
  for (int j = first; j < end; ++j) {
    const double y = j - height / 2;
    for (int i = 0; i < width; ++i) {
      const size_t at = static_cast<size_t>(j) * width + i;
      const double x = i - width / 2;
      const double r = std::hypot(x, y);
      angle_a_[at] = Wrap(1024.0 * std::sin(std::atan2(y, x) / kPi));
      radius_a_[at] = Mod1024(r);
      angle_b_[at] = Wrap(1024.0 * std::sin(std::atan2(static_cast<double>(j), x) / (2 * kPi)));
      radius_b_[at] = Mod1024(std::hypot(x, static_cast<double>(j)));
      ripple_[at] = Wrap(1024.0 * std::sin(2 * kPi / std::max(r * 2 / kPi, 2 * kPi)));
      dither_[at] = kDither[j & 3][i & 3];
    }
  }
}

bool CEffectTables::Build(int width, int height) {
  if (IsBuilt()) return width == width_ && height == height_;
  if (width <= 0 || height <= 0 || static_cast<int64_t>(width) * height > (int64_t{1} << 26)) return false;
  const size_t n = static_cast<size_t>(width) * height;
  for (auto* table : {&angle_a_, &radius_a_, &angle_b_, &radius_b_, &ripple_}) {
    *table = std::unique_ptr<int16_t[]>(new int16_t[n]);
  }
  dither_ = std::unique_ptr<uint8_t[]>(new uint8_t[n]);
  width_ = width;
  height_ = height;
  // Bands of rows on up to four workers (the tables take most of start-up when built in line); a small
  // screen, or a system that cannot start a thread, builds them here.
  const int workers = std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, 4);
  if (n < 65536) {
    BuildRows(0, height);
    return true;
  }
  int done = 0;
  for (int k = 0; k < workers; ++k) {
    const int first = height * k / workers, end = height * (k + 1) / workers;
    try {
      workers_.emplace_back([this, first, end] { BuildRows(first, end); });
    } catch (const std::system_error&) {
      break;
    }
    done = end;
  }
  if (done < height) BuildRows(done, height);
  return true;
}

CEffectTables& EffectTables() {
  // Never destroyed: the process may end while the workers of Build still run, without waiting for them.
  static CEffectTables* tables = new CEffectTables;
  return *tables;
}
