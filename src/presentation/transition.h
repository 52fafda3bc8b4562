#pragma once
// Screen transitions: tasks that replace the picture on screen by a newly composed one over a given time.
//
// Every transition draws its frames from two pictures of the same size and format, the old and the new
// scene, into the target (the display's secondary surface, which may be wider: the pictures cover its
// top-left part, where the logical screen lies). A run is begun with the effect's own Begin, which
// checks its arguments and draws nothing; Start begins it and inserts the task with priority 0x80000000.
// From then on the task's draw phase shows the frame of the time passed on the game clock, and after the
// frame that shows exactly the new picture the task finishes and calls its owner back (CGameTask). A click
// or an Enter release during the run (the decided flag) makes the next step show the new picture and
// finish. Render draws the frame of a given time without the task list, for tests and tools.
//
// Times are milliseconds of the game clock (platform/clock.h); a duration of 0 is taken as 1.

#include <cstdint>
#include <vector>

#include "core/game_task.h"
#include "graphics/effects.h"
#include "graphics/surface.h"

namespace presentation {

// The pictures a transition works on.
struct TransitionPictures {
  CDirectDrawSurface* target = nullptr;     // where the frames are drawn
  CDirectDrawSurface* old_image = nullptr;  // the scene before (shown at the start)
  CDirectDrawSurface* new_image = nullptr;  // the scene after (shown at the end)
};

// The step reached after `elapsed` ms of a run of `duration` ms in `steps` steps: ms per step
// m = duration / steps and steps per ms k = steps / duration (each at least 1), (elapsed / m) * k, at most
// `limit`.
uint32_t StepsReached(uint32_t elapsed, uint32_t duration, uint32_t steps, uint32_t limit);

class CTransition : public CGameTask {
 public:
  static constexpr uint32_t kPriority = 0x80000000u;

  explicit CTransition(const char* name);
  ~CTransition() override;

  // Draws the frame `elapsed` ms after the start into the target; true when it was the last one. Frames
  // are drawn in the order of time (effects that build on the previous frame rely on it).
  virtual bool Render(uint32_t elapsed) = 0;

  // The draw-phase step: the early finish after a click, else the frame of the current time; finishes
  // after the last frame.
  void Step();

  // True between a successful Begin and the end of the run.
  bool IsRunning() const { return running_; }
  uint32_t Duration() const { return duration_; }

 protected:
  // Checks the pictures (present, same size and format, the target at least as large), remembers them,
  // the duration (at least 1 ms) and the start time. False: nothing begun.
  bool Prepare(const TransitionPictures& pictures, uint32_t duration);
  // Inserts the prepared task into the task list: 1, or 0 when nothing was prepared.
  int Launch();
  // The early finish after a click: shows the new picture (the noise effect draws nothing).
  virtual void FinishEarly() { ShowNew(); }

  int Width() const { return width_; }
  int Height() const { return height_; }
  // The surface frames are drawn on (the target; the pictures cover its top-left part).
  CDirectDrawSurface* Out() { return out_; }
  CDirectDrawSurface* Old() { return pictures_.old_image; }
  CDirectDrawSurface* New() { return pictures_.new_image; }
  // A surface of the pictures' size and format the effect may use freely (made on first use, kept).
  CDirectDrawSurface* Work();
  // A byte per picture pixel, kept for later runs.
  graphics::effects::ByteImage Weights();
  uint8_t* WeightRow(int y) { return weights_.data() + static_cast<size_t>(y) * width_; }

  void ShowOld();
  void ShowNew();
  // The weight-map frame: MaskBlend of the old and new picture with Weights().
  void BlendWeights();

  // StepsReached over this run's duration.
  uint32_t StepReached(uint32_t elapsed, uint32_t steps, uint32_t limit) const {
    return StepsReached(elapsed, duration_, steps, limit);
  }

 private:
  TransitionPictures pictures_;
  CDirectDrawSurface* out_ = nullptr;
  CDirectDrawSurface work_;
  std::vector<uint8_t> work_pixels_;
  std::vector<uint8_t> weights_;
  int width_ = 0;
  int height_ = 0;
  uint32_t duration_ = 1;
  uint32_t start_ = 0;
  bool running_ = false;
};

}  // namespace presentation
