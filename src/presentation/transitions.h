#pragma once
// The ten transition tasks, one instance of each for the whole run, reused by every transition.

#include <array>

#include "presentation/transition_fades.h"
#include "presentation/transition_masks.h"
#include "presentation/transition_wipes.h"

namespace presentation {

struct CTransitions {
  CUpdateCross cross;
  CUpdateMaskCross mask_cross;
  CUpdateCircle circle;
  CUpdateBlind blind;
  CUpdateWater water;
  CUpdateNoise noise;
  CUpdateImageCross image_cross;
  CUpdateImageCross_Direction image_cross_direction;
  CUpdateImageBlind image_blind;
  CUpdatePattern pattern;

  std::array<CTransition*, 10> All() {
    return {&cross,       &mask_cross, &circle, &blind, &water, &noise, &image_cross, &image_cross_direction,
            &image_blind, &pattern};
  }
  // The running transition, or null.
  CTransition* Running();
};

}  // namespace presentation
