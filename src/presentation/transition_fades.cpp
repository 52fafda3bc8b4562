/*
 * Draws the frames of three transitions from the elapsed time: a plain cross-fade, a fade through
 * noise and a sideways ripple. Each Render turns the time into a weight up to 255, blends pictures
 * or noise with it, and returns true once it has shown the new picture unmixed. The noise keeps
 * its phase between frames and so needs them in time order, while the ripple reads tables built
 * once and ring distances that Begin prepares for the picture size.
 */
#include "presentation/transition_fades.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace presentation {

namespace fx = graphics::effects;

// ---- cross-fade ----------------------------------------------------------------------------------------

bool CUpdateCross::Render(uint32_t elapsed) {
  const int a = WeightAt(elapsed);
  if (a == 0) {
    ShowOld();
    return false;
  }
  // Weight 255 copies the new picture instead of blending, so the last frame is exact. A 1000 ms
  // run gets here at 765 ms.
  if (a >= 255) {
    ShowNew();
    return true;
  }
  fx::CrossBlend(Out(), Old(), 0, 0, Width(), Height(), New(), 0, 0, a);
  return false;
}

// ---- noise ---------------------------------------------------------------------------------------------

bool CUpdateNoise::Begin(const TransitionPictures& pictures, uint32_t duration) {
  if (!Prepare(pictures, duration)) return false;
  phase_ = 1;
  phase_start_ = 0;
  return true;
}

int CUpdateNoise::WeightAt(uint32_t phase_elapsed) const {
  // Each phase lasts half the run (at least 1 ms, so that a run of 1 ms still has two phases).
  const uint32_t phase_duration = std::max<uint32_t>(Duration() / 2, 1);
  return static_cast<int>(StepsReached(phase_elapsed, phase_duration, 256, 255));
}

bool CUpdateNoise::Render(uint32_t elapsed) {
  CDirectDrawSurface* noise = Work();
  fx::Noise(noise, 0, 0, Width(), Height());
  const int a = WeightAt(elapsed - phase_start_);
  if (phase_ == 1) {
    if (a == 0) {
      ShowOld();
      return false;
    }
    fx::CrossBlend(Out(), Old(), 0, 0, Width(), Height(), noise, 0, 0, a);
    if (a >= 255) {
      phase_ = 2;
      // The second phase counts from the frame that completed the first, not from the middle of
      // the run, so a late frame cannot skip it. With 1000 ms each phase takes about 255 ms.
      phase_start_ = elapsed;
    }
    return false;
  }
  if (a >= 255) {
    ShowNew();
    return true;
  }
  // Weight 0 is the noise itself: the screen never falls back to the old picture once it is covered.
  if (a == 0) {
    Out()->Blt(0, 0, Width(), Height(), noise, 0, 0, 0);
  } else {
    fx::CrossBlend(Out(), noise, 0, 0, Width(), Height(), New(), 0, 0, a);
  }
  return false;
}

// ---- water ripple --------------------------------------------------------------------------------------

namespace {

struct WaterTables {
  std::array<uint8_t, 1024> sine;
  std::array<std::array<int16_t, 256>, 256> displacement;  // [h][s]

  WaterTables() {
    for (int j = 0; j < 1024; ++j) {
      // Runs from 0 to 254 around 127: j = 0 gives 127 and j = 256 gives 254.
      sine[static_cast<size_t>(j)] = static_cast<uint8_t>((std::sin(j * 2.0 * M_PI / 1024.0) + 1.0) * 127.0);
    }
    for (int h = 0; h < 256; ++h) {
      for (int s = 0; s < 256; ++s) {
        displacement[static_cast<size_t>(h)][static_cast<size_t>(s)] = static_cast<int16_t>(h * (s - 128) / 255);
      }
    }
  }
};

const WaterTables& Tables() {
  static const WaterTables tables;
  return tables;
}

}  // namespace

int CUpdateWater::Sine(int j) { return Tables().sine[static_cast<size_t>(j & 1023)]; }

int CUpdateWater::Displacement(int s, int h) {
  return Tables().displacement[static_cast<size_t>(std::clamp(h, 0, 255))][static_cast<size_t>(std::clamp(s, 0, 255))];
}

int CUpdateWater::Distance(int x, int y, int width, int height) {
  // Ring numbers grow by one every 2 pixels and take 32 table steps each, so a wave repeats every
  // 64 pixels. At 100 pixels from the centre the ring is 50 and the result 1600 & 1023 = 576.
  const int ring = static_cast<int>(std::hypot(width / 2 - x, y - height / 2) / 2.0);
  return (ring * 32) & 1023;
}

bool CUpdateWater::Begin(const TransitionPictures& pictures, uint32_t) {
  if (!Prepare(pictures, kDuration)) return false;
  BuildDistances();
  return true;
}

void CUpdateWater::BuildDistances() {
  if (table_width_ == Width() && table_height_ == Height()) return;
  table_width_ = Width();
  table_height_ = Height();
  const int bw = (Width() + 1) / 2, bh = (Height() + 1) / 2;
  distances_.resize(static_cast<size_t>(bw) * bh);
  for (int by = 0; by < bh; ++by) {
    for (int bx = 0; bx < bw; ++bx) {
      distances_[static_cast<size_t>(by) * bw + bx] =
          static_cast<uint16_t>(Distance(2 * bx, 2 * by, Width(), Height()));
    }
  }
}

bool CUpdateWater::Render(uint32_t elapsed) {
  const int c = static_cast<int>(std::min<uint32_t>(elapsed / kMsPerStep, 255));
  if (c == 0) return false;
  if (c >= 255) {
    ShowNew();
    return true;
  }
  CDirectDrawSurface* work = Work();
  // Blended into the work surface first, since the shifted copy below would otherwise read columns
  // of its own output that it had already overwritten.
  fx::CrossBlend(work, Old(), 0, 0, Width(), Height(), New(), 0, 0, c);
  // The amplitude rises and falls with the run: c = 64 gives 128, c = 127 and 128 both give 254, c
  // = 254 gives 2.
  const int h = c < 128 ? 2 * c : 2 * (255 - c);
  // An index that falls over time moves the waves outwards: after 2000 ms the phase is -200, which
  // is 6.25 rings or 12.5 pixels.
  const int phase = -static_cast<int>(elapsed / 10);
  // The sideways shift of every ring position for this frame's amplitude.
  int shift[1024];
  const auto& row = Tables().displacement[static_cast<size_t>(h)];
  for (int j = 0; j < 1024; ++j) shift[j] = row[Tables().sine[static_cast<size_t>(j)]];

  CDirectDrawSurface* out = Out();
  const int bpp = out->BytesPerPixel();
  const int w = Width(), hgt = Height();
  const int bw = (w + 1) / 2;
  // Two pixels are copied from each source column, so w - 2 is the last start that stays in the
  // row; a width of 1 gives 0.
  const int last_x = std::max(w - 2, 0);
  // The source column of every block of a block row, shared by its two pixel rows.
  std::vector<int>& from = columns_;
  from.resize(static_cast<size_t>(bw));
  for (int y = 0; y < hgt; y += 2) {
    const uint16_t* dist = distances_.data() + static_cast<size_t>(y / 2) * bw;
    for (int b = 0; b < bw; ++b)
      from[static_cast<size_t>(b)] = std::clamp(2 * b + shift[(dist[b] + phase) & 1023], 0, last_x);
    const int rows = std::min(2, hgt - y);
    for (int r = 0; r < rows; ++r) {
      const uint8_t* src = work->PixelRow(y + r);
      uint8_t* dst = out->PixelRow(y + r);
      if (bpp == 4) {
        // Two pixels at a time; an odd last column takes one.
        const int pairs = w / 2;
        for (int b = 0; b < pairs; ++b) std::memcpy(dst + 8 * b, src + 4 * from[static_cast<size_t>(b)], 8);
        if (w & 1) std::memcpy(dst + 4 * (w - 1), src + 4 * from[static_cast<size_t>(pairs)], 4);
      } else {
        for (int x = 0, b = 0; x < w; x += 2, ++b) {
          const int n = std::min(2, w - x);
          std::memcpy(dst + x * bpp, src + from[static_cast<size_t>(b)] * bpp, static_cast<size_t>(n * bpp));
        }
      }
    }
  }
  // The rows were written through pointers, so the changed area is reported by hand.
  out->MarkDirty(0, 0, w, hgt);
  return false;
}

}  // namespace presentation
