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

// Row j of the tables, computed as the formulas read: what a row with a mirror row takes from it must be
// the same bytes.
void CEffectTables::BuildRowDirectly(int j) {
  const int width = width_, height = height_;
  const double y = j - height / 2;
  for (int i = 0; i < width; ++i) {
    const size_t at = static_cast<size_t>(j) * width + i;
    const double x = i - width / 2;
    const double r = std::hypot(x, y);
    angle_a_[at] = Wrap(1024.0 * std::sin(std::atan2(y, x) / kPi));
    radius_a_[at] = Mod1024(r);
    ripple_[at] = Ripple(r);
  }
}

int16_t CEffectTables::Ripple(double r) { return Wrap(1024.0 * std::sin(2 * kPi / std::max(r * 2 / kPi, 2 * kPi))); }

// The centred tables are symmetric, and so are the functions behind them, bit for bit: hypot depends on
// |x| and |y| only, atan2 and sin are odd (atan2(-y, x) = -atan2(y, x) for y != 0). So a row at y > 0
// gives its mirror row at -y, and within a row each |x| is computed once; only angle B (atan2(j, x) for
// x and -x are not exact mirrors) is computed for every pixel. Row j is done by worker j mod step.
void CEffectTables::BuildRows(int first, int step) {
  const int width = width_, height = height_, cx = width / 2, cy = height / 2;
  // Distances for |x| = 0 .. the larger of the two sides.
  const int reach = std::max(cx, width - 1 - cx) + 1;
  std::vector<double> hyp(static_cast<size_t>(reach));
  for (int j = first; j < height; j += step) {
    const size_t row = static_cast<size_t>(j) * width;
    for (int ax = 0; ax < reach; ++ax) hyp[static_cast<size_t>(ax)] = std::hypot(static_cast<double>(ax), j);
    for (int i = 0; i < width; ++i) {
      const double x = i - cx;
      angle_b_[row + i] = Wrap(1024.0 * std::sin(std::atan2(static_cast<double>(j), x) / (2 * kPi)));
      radius_b_[row + i] = Mod1024(hyp[static_cast<size_t>(std::abs(i - cx))]);
      dither_[row + i] = kDither[j & 3][i & 3];
    }
    const int y = j - cy;
    const int mirror = cy - y;               // the row at -y
    if (y < 0 && mirror < height) continue;  // filled from its mirror
    if (y <= 0) {
      BuildRowDirectly(j);
      continue;
    }
    int16_t* angle = angle_a_.get() + row;
    int16_t* radius = radius_a_.get() + row;
    int16_t* ripple = ripple_.get() + row;
    for (int ax = 0; ax < reach; ++ax) {
      const double r = std::hypot(static_cast<double>(ax), static_cast<double>(y));
      const int16_t m = Mod1024(r), rp = Ripple(r);
      for (int i : {cx - ax, cx + ax}) {
        if (i < 0 || i >= width) continue;
        radius[i] = m;
        ripple[i] = rp;
      }
    }
    for (int i = 0; i < width; ++i) {
      const double v = 1024.0 * std::sin(std::atan2(static_cast<double>(y), static_cast<double>(i - cx)) / kPi);
      angle[i] = Wrap(v);
      angle_a_[static_cast<size_t>(mirror) * width + i] = Wrap(-v);
    }
    std::copy(radius, radius + width, radius_a_.get() + static_cast<size_t>(mirror) * width);
    std::copy(ripple, ripple + width, ripple_.get() + static_cast<size_t>(mirror) * width);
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
  // Every workers-th row on each of up to four workers (the tables take most of start-up when built in
  // line); a small screen, or a system that cannot start a thread, builds them here.
  const int workers = std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, 4);
  if (n < 65536) {
    BuildRows(0, 1);
    return true;
  }
  int started = 0;
  for (; started < workers; ++started) {
    try {
      workers_.emplace_back([this, started, workers] { BuildRows(started, workers); });
    } catch (const std::system_error&) {
      break;
    }
  }
  // Rows of workers that could not be started are built here.
  for (int k = started; k < workers; ++k) BuildRows(k, workers);
  return true;
}

CEffectTables& EffectTables() {
  // Never destroyed: the process may end while the workers of Build still run, without waiting for them.
  static CEffectTables* tables = new CEffectTables;
  return *tables;
}
