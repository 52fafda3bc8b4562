#pragma once
// Transitions that uncover the new picture by place: the radial and angular wipes over the shared effect
// tables, the blinds, and the animated pattern laid over the new picture cell by cell.

#include <algorithm>
#include <cstdint>

#include "presentation/transition.h"

namespace presentation {

// Mode 0 ("Waip"): a wipe outwards over the ripple table; mode 1 ("Circle"): a sweep round the centre over
// the angle table, running one and a half times the duration. Weights are set per 4x4 block from the
// table entry of the block's top-left pixel e: 0 for e < 512, else (e - 512) >> 1. The tables are those of
// the logical screen (EffectTables(), built for the pictures when nobody built them); pictures larger than
// them are refused.
class CUpdateCircle final : public CTransition {
 public:
  static constexpr int kWipe = 0;
  static constexpr int kCircle = 1;

  CUpdateCircle() : CTransition("CUpdateCircle") {}
  bool Begin(const TransitionPictures& pictures, uint32_t duration, int mode);
  int Start(const TransitionPictures& pictures, uint32_t duration, int mode) {
    return Begin(pictures, duration, mode) ? Launch() : 0;
  }
  bool Render(uint32_t elapsed) override;
  // The front b of the frame `elapsed` ms after the start (1023 on the last frame).
  int FrontAt(uint32_t elapsed) const;
  int Mode() const { return mode_; }

 private:
  int mode_ = kWipe;
};

// Vertical blinds: stripes 16 pixels wide that open from their left edges one pixel per step, the opening
// front moving right by one stripe per step, (width + 256) / 16 steps in all.
class CUpdateBlind final : public CTransition {
 public:
  static constexpr int kStripe = 16;

  CUpdateBlind() : CTransition("CUpdateBlind") {}
  bool Begin(const TransitionPictures& pictures, uint32_t duration);
  int Start(const TransitionPictures& pictures, uint32_t duration) { return Begin(pictures, duration) ? Launch() : 0; }
  bool Render(uint32_t elapsed) override;
  uint32_t Steps() const { return static_cast<uint32_t>((Width() + 256) / kStripe); }
  // The width stripe k shows of the new picture at step c.
  static int OpenWidth(int c, int k) { return c >= k ? std::min(kStripe, c - k + 1) : 0; }

 private:
  int opened_ = 0;  // the step the work surface shows
};

// A pattern strip of frames + 1 cells (cell_width x cell_height, side by side) drawn over the new picture
// in every cell of the screen through its alpha plane; the frame shown moves from 0 to the last over the
// run. The old picture is not used.
class CUpdatePattern final : public CTransition {
 public:
  CUpdatePattern() : CTransition("CUpdatePattern") {}
  // `last_frame` n: the strip has n + 1 frames. Refused for n < 0, cell sizes below 1 or no pattern.
  bool Begin(const TransitionPictures& pictures, uint32_t duration, CDirectDrawSurface* pattern, int last_frame,
             int cell_width, int cell_height);
  int Start(const TransitionPictures& pictures, uint32_t duration, CDirectDrawSurface* pattern, int last_frame,
            int cell_width, int cell_height) {
    return Begin(pictures, duration, pattern, last_frame, cell_width, cell_height) ? Launch() : 0;
  }
  bool Render(uint32_t elapsed) override;
  int FrameAt(uint32_t elapsed) const;

 private:
  CDirectDrawSurface* pattern_ = nullptr;
  int last_frame_ = 0;
  int cell_width_ = 1;
  int cell_height_ = 1;
  int columns_ = 0;
  int rows_ = 0;
};

}  // namespace presentation
