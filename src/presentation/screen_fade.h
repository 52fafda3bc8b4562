#pragma once
// The 500 ms cross-fade a full-screen menu opens and closes with (save/load, backlog, configuration and
// the small screens over the game): the picture on screen fades into the menu's picture, or back into the
// game's. While the fade runs the menu's task is out of the task list (no input, no drawing); the fade puts
// it back at its priority when it has shown the last frame. Finishing the menu's task for the fade does not
// call its owner back: the owner resumes only when the menu really leaves.

#include <cstdint>

#include "core/game_task.h"
#include "graphics/surface.h"
#include "presentation/transition_fades.h"

namespace presentation {

class CScreenFade : public CTask {
 public:
  static constexpr uint32_t kDuration = 500;  // ms

  CScreenFade();
  ~CScreenFade() override;

  // Starts a fade on `screen` from what it shows now to `to` (the top-left 1024 x 768 of both); `task`
  // steps out of the task list and comes back at `priority` when the fade ends. False when there is
  // nothing to fade on (a surface missing): then nothing changed and the caller draws at once.
  bool Start(CGameTask* task, uint32_t priority, CDirectDrawSurface* screen, CDirectDrawSurface* to);
  // The menu's task is out of the task list for a fade.
  bool Running() const { return task_ != nullptr; }
  // The menu leaves at once (leaving the game): a fade in progress no longer puts it back.
  void Cancel();
  // A spare surface of the logical screen's size for the menu to draw its picture on (made on first use).
  CDirectDrawSurface* Spare();

 private:
  void PutBack();

  CUpdateCross cross_;
  CDirectDrawSurface before_;
  CDirectDrawSurface spare_;
  CGameTask* task_ = nullptr;
  uint32_t priority_ = 0;
};

}  // namespace presentation
