#include "presentation/transitions.h"

namespace presentation {

CTransition* CTransitions::Running() {
  CTransition* all[] = {&cross,  &mask_cross,  &circle,      &blind,
                        &water,  &noise,       &image_cross, &image_cross_direction,
                        &image_blind, &pattern};
  for (CTransition* t : all) {
    if (t->IsRunning()) return t;
  }
  return nullptr;
}

}  // namespace presentation
