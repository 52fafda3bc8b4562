/*
 * Finds the running transition; the first in All() order wins.
 */
#include "presentation/transitions.h"

namespace presentation {

CTransition* CTransitions::Running() {
  for (CTransition* t : All()) {
    if (t->IsRunning()) return t;
  }
  return nullptr;
}

}  // namespace presentation
