/*
 * Runs the timing shared by the transitions and gives them their pictures and buffers. Prepare
 * checks and stores the pictures, Launch restarts the clock and inserts the task, and Step then
 * passes the elapsed time to the subclass's Render until that reports the last frame or a decided
 * flag cuts the run short. running_ ties these together: without it Launch refuses and Step just
 * finishes the task.
 */
#include "presentation/transition.h"

#include <algorithm>

#include "platform/clock.h"

namespace presentation {

namespace fx = graphics::effects;

uint32_t StepsReached(uint32_t elapsed, uint32_t duration, uint32_t steps, uint32_t limit) {
  duration = std::max<uint32_t>(duration, 1);
  steps = std::max<uint32_t>(steps, 1);
  const uint32_t per_step = std::max<uint32_t>(duration / steps, 1);
  const uint32_t per_ms = std::max<uint32_t>(steps / duration, 1);
  // One of the two factors is 1. For 256 steps and limit 255, a run of 1000 ms has 3 ms per step
  // and reaches the limit at 765 ms; one of 100 ms has 2 steps per ms and reaches it at 128 ms.
  // The 64-bit product cannot overflow before the limit is applied.
  const uint64_t reached = static_cast<uint64_t>(elapsed / per_step) * per_ms;
  return static_cast<uint32_t>(std::min<uint64_t>(reached, limit));
}

CTransition::CTransition(const char* name) : CGameTask() {
  SetName(name);
  SetHandler(1, &CTransition::Step);
}

CTransition::~CTransition() = default;

bool CTransition::Prepare(const TransitionPictures& pictures, uint32_t duration) {
  running_ = false;
  CDirectDrawSurface* target = pictures.target;
  CDirectDrawSurface* old_image = pictures.old_image;
  CDirectDrawSurface* new_image = pictures.new_image;
  if (!target || !old_image || !new_image || !target->HasSurface() || !old_image->HasSurface() ||
      !new_image->HasSurface()) {
    return false;
  }
  const int w = new_image->Width(), h = new_image->Height();
  if (old_image->Width() != w || old_image->Height() != h || target->Width() < w || target->Height() < h ||
      old_image->Format() != new_image->Format() || target->Format() != new_image->Format()) {
    return false;
  }
  pictures_ = pictures;
  width_ = w;
  height_ = h;
  out_ = target;
  // Cleared only when the pixel count changes, so an effect must not expect zeros on a second run.
  if (weights_.size() != static_cast<size_t>(w) * h) weights_.assign(static_cast<size_t>(w) * h, 0);
  duration_ = std::max<uint32_t>(duration, 1);
  start_ = platform::GetTickCount();
  running_ = true;
  return true;
}

int CTransition::Launch() {
  if (!running_) return 0;
  start_ = platform::GetTickCount();
  Start(kPriority);
  return 1;
}

void CTransition::Step() {
  if (!running_) {
    Finish();
    return;
  }
  bool last;
  if (decided1_ || decided2_) {
    FinishEarly();
    last = true;
  } else {
    last = Render(platform::GetTickCount() - start_);
  }
  if (last) {
    // Cleared first, so a run begun from within Finish is not switched off again here.
    running_ = false;
    Finish();
  }
}

CDirectDrawSurface* CTransition::Work() {
  const CDirectDrawSurface* image = pictures_.new_image;
  if (!work_.HasSurface() || work_.Width() != width_ || work_.Height() != height_ ||
      work_.Format() != image->Format()) {
    // Detached before the assign, which may move the buffer the surface points into.
    work_.Release();
    const int pitch = width_ * image->BytesPerPixel();
    work_pixels_.assign(static_cast<size_t>(pitch) * (height_ + 2), 0);
    work_.Attach(work_pixels_.data(), width_, height_, pitch, image->Format());
  }
  return &work_;
}

fx::ByteImage CTransition::Weights() { return fx::MakeByteImage(weights_.data(), width_, height_); }

void CTransition::ShowOld() { out_->Blt(0, 0, width_, height_, Old(), 0, 0, 0); }
void CTransition::ShowNew() { out_->Blt(0, 0, width_, height_, New(), 0, 0, 0); }
void CTransition::BlendWeights() { fx::MaskBlend(out_, Old(), New(), Weights()); }

}  // namespace presentation
