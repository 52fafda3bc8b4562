#pragma once
// Transitions that blend whole pictures: the cross-fade, the fade through noise and the water ripple.

#include <cstdint>
#include <vector>

#include "presentation/transition.h"

namespace presentation {

// Cross-fade: weight a = (t / m) * k with m = D >> 8 and k = 256 / D (each at least 1), up to 255.
class CUpdateCross final : public CTransition {
 public:
  CUpdateCross() : CTransition("CUpdateCross") {}
  bool Begin(const TransitionPictures& pictures, uint32_t duration) { return Prepare(pictures, duration); }
  int Start(const TransitionPictures& pictures, uint32_t duration) { return Begin(pictures, duration) ? Launch() : 0; }
  bool Render(uint32_t elapsed) override;
  // The weight of the frame `elapsed` ms after the start.
  int WeightAt(uint32_t elapsed) const { return static_cast<int>(StepReached(elapsed, 256, 255)); }
};

// Fade into grey noise over the first half, out of fresh noise into the new picture over the second.
class CUpdateNoise final : public CTransition {
 public:
  CUpdateNoise() : CTransition("CUpdateNoise") {}
  bool Begin(const TransitionPictures& pictures, uint32_t duration);
  int Start(const TransitionPictures& pictures, uint32_t duration) { return Begin(pictures, duration) ? Launch() : 0; }
  bool Render(uint32_t elapsed) override;
  // 1 or 2 (the phase the next frame draws).
  int Phase() const { return phase_; }

 protected:
  void FinishEarly() override {}

 private:
  int WeightAt(uint32_t phase_elapsed) const;

  int phase_ = 1;
  uint32_t phase_start_ = 0;
};

// The water ripple: a cross-fade over 3000 ms whose rows are displaced sideways by rings that move outwards,
// strongest in the middle of the run.
class CUpdateWater final : public CTransition {
 public:
  static constexpr uint32_t kDuration = 3000;
  static constexpr uint32_t kMsPerStep = kDuration >> 8;  // 11

  CUpdateWater() : CTransition("CUpdateWater") {}
  // The duration given is ignored: the ripple always lasts 3000 ms.
  bool Begin(const TransitionPictures& pictures, uint32_t duration = kDuration);
  int Start(const TransitionPictures& pictures, uint32_t duration = kDuration) {
    return Begin(pictures, duration) ? Launch() : 0;
  }
  bool Render(uint32_t elapsed) override;

  // The tables of the ripple (built on first use): sine s(j) = trunc((sin(2 pi j / 1024) + 1) * 127),
  // displacement d(s, h) = trunc(h * (s - 128) / 255).
  static int Sine(int j);
  static int Displacement(int s, int h);
  // The ring distance of pixel (x, y) of a width x height picture, modulo 1024:
  // trunc(hypot(width / 2 - x, y - height / 2) / 2) * 32.
  static int Distance(int x, int y, int width, int height);

 private:
  void BuildDistances();

  std::vector<uint16_t> distances_;  // one per 2x2 block
  std::vector<int> columns_;         // the source columns of one block row
  int table_width_ = 0;
  int table_height_ = 0;
};

}  // namespace presentation
