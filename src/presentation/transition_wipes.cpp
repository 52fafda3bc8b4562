#include "presentation/transition_wipes.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "graphics/effect_tables.h"

namespace presentation {

// ---- radial wipe and angular sweep ---------------------------------------------------------------------

namespace {

// The weight ramp of a table index: the step-table entry at e * 1024.
inline uint8_t Ramp(int e) { return e < 512 ? 0 : static_cast<uint8_t>((e - 512) >> 1); }

}  // namespace

bool CUpdateCircle::Begin(const TransitionPictures& pictures, uint32_t duration, int mode) {
  CEffectTables& tables = EffectTables();
  // The application builds the tables at start; a tool or test that did not gets them for its pictures.
  if (!tables.IsBuilt() && pictures.new_image) tables.Build(pictures.new_image->Width(), pictures.new_image->Height());
  if (!tables.IsBuilt() || !pictures.new_image || pictures.new_image->Width() > tables.Width() ||
      pictures.new_image->Height() > tables.Height()) {
    return false;
  }
  mode_ = mode == kCircle ? kCircle : kWipe;
  return Prepare(pictures, duration);
}

int CUpdateCircle::FrontAt(uint32_t elapsed) const {
  const uint64_t v = static_cast<uint64_t>(elapsed) * 1024 / Duration();
  if (mode_ == kWipe) return static_cast<int>(std::min<uint64_t>(v, 1023));
  return v >= 1536 ? 1023 : static_cast<int>(v) - 512;
}

bool CUpdateCircle::Render(uint32_t elapsed) {
  const CEffectTables& tables = EffectTables();
  const int b = FrontAt(elapsed);
  const int16_t* table = mode_ == kWipe ? tables.Ripple() : tables.AngleA();
  const int tw = tables.Width();
  const int w = Width(), h = Height();
  for (int y = 0; y < h; y += 4) {
    // One row of block weights, repeated for the block's four rows.
    uint8_t* first = WeightRow(y);
    const int16_t* entries = table + static_cast<ptrdiff_t>(y) * tw;
    for (int x = 0; x < w; x += 4) {
      const int e = mode_ == kWipe ? std::min(b + entries[x], 1023) : std::clamp(b + entries[x], 0, 1023);
      std::memset(first + x, Ramp(e), static_cast<size_t>(std::min(4, w - x)));
    }
    for (int r = 1; r < 4 && y + r < h; ++r) std::memcpy(WeightRow(y + r), first, static_cast<size_t>(w));
  }
  BlendWeights();
  return b >= 1023;
}

// ---- blinds --------------------------------------------------------------------------------------------

bool CUpdateBlind::Begin(const TransitionPictures& pictures, uint32_t duration) {
  if (!Prepare(pictures, duration)) return false;
  Work()->Blt(0, 0, Width(), Height(), Old(), 0, 0, 0);
  opened_ = -1;
  return true;
}

bool CUpdateBlind::Render(uint32_t elapsed) {
  const uint32_t steps = Steps();
  const int c = static_cast<int>(StepReached(elapsed, steps, steps));
  if (c >= static_cast<int>(steps)) {
    ShowNew();
    return true;
  }
  if (c == 0) {
    ShowOld();
    return false;
  }
  CDirectDrawSurface* work = Work();
  if (c > opened_) {
    // Every step since the last frame at once: each stripe opens to its width of step c.
    for (int k = 0; kStripe * k < Width(); ++k) {
      const int from = OpenWidth(opened_, k), to = OpenWidth(c, k);
      if (to > from) work->Blt(kStripe * k + from, 0, to - from, Height(), New(), kStripe * k + from, 0, 0);
    }
    opened_ = c;
  }
  Out()->Blt(0, 0, Width(), Height(), work, 0, 0, 0);
  return false;
}

// ---- pattern -------------------------------------------------------------------------------------------

bool CUpdatePattern::Begin(const TransitionPictures& pictures, uint32_t duration, CDirectDrawSurface* pattern,
                           int last_frame, int cell_width, int cell_height) {
  if (!pattern || !pattern->HasSurface() || last_frame < 0 || cell_width < 1 || cell_height < 1) return false;
  if (!pictures.new_image || pattern->Format() != pictures.new_image->Format()) return false;
  if (!Prepare(pictures, duration)) return false;
  pattern_ = pattern;
  last_frame_ = last_frame;
  cell_width_ = cell_width;
  cell_height_ = cell_height;
  columns_ = static_cast<int>(std::lround(static_cast<double>(Width()) / cell_width));
  rows_ = static_cast<int>(std::lround(static_cast<double>(Height()) / cell_height));
  // Nothing is drawn yet: the first frame shows the new picture under frame 0 of the pattern at once,
  // without a frame of the bare new picture before it.
  return true;
}

int CUpdatePattern::FrameAt(uint32_t elapsed) const {
  const uint32_t frames = static_cast<uint32_t>(last_frame_) + 1;
  return static_cast<int>(StepReached(elapsed, frames, static_cast<uint32_t>(last_frame_)));
}

bool CUpdatePattern::Render(uint32_t elapsed) {
  const int f = FrameAt(elapsed);
  CDirectDrawSurface* out = Out();
  ShowNew();  // also where the cells do not reach
  for (int r = 0; r < rows_; ++r) {
    for (int c = 0; c < columns_; ++c) {
      out->Blt(c * cell_width_, r * cell_height_, cell_width_, cell_height_, pattern_, f * cell_width_, 0, 2);
    }
  }
  return f >= last_frame_;
}

}  // namespace presentation
