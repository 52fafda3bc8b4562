/*
 * Task_ carries the state between the calls: Start takes the menu's task off the list and records
 * it there, and PutBack, the cross-fade's completion, restarts it unless Cancel has emptied the
 * field.
 */
#include "presentation/screen_fade.h"

#include "core/constants.h"

namespace presentation {

CScreenFade::CScreenFade() : CTask("CScreenFade") {}

CScreenFade::~CScreenFade() { Cancel(); }

CDirectDrawSurface* CScreenFade::Spare() {
  if (!spare_.HasSurface()) spare_.Create(kScreenWidth, kScreenHeight);
  return spare_.HasSurface() ? &spare_ : nullptr;
}

bool CScreenFade::Start(CGameTask* task, uint32_t priority, CDirectDrawSurface* screen, CDirectDrawSurface* to) {
  if (!task || !screen || !screen->HasSurface() || !to || !to->HasSurface() || Running()) return false;
  if (!before_.HasSurface() && before_.Create(kScreenWidth, kScreenHeight) != kSurfaceMade) return false;
  // The fade draws its frames into screen, so the old picture must come from a separate copy.
  before_.Blt(0, 0, kScreenWidth, kScreenHeight, screen, 0, 0, 0);
  if (!cross_.Start(TransitionPictures{screen, &before_, to}, kDuration)) return false;
  cross_.SetOwner(this);
  cross_.SetCompletion(&CScreenFade::PutBack);
  // Out of the task list without resuming the menu's owner; the completion stays for the real leave.
  CTask* owner = task->GetOwner();
  task->SetOwner(nullptr);
  task->Finish();
  task->SetOwner(owner);
  task_ = task;
  priority_ = priority;
  return true;
}

void CScreenFade::PutBack() {
  CGameTask* task = task_;
  // Cleared before the restart, so that Running() is already false when Start is called.
  task_ = nullptr;
  if (task) task->Start(priority_);
}

void CScreenFade::Cancel() {
  // The cross-fade is only detached here, not finished.
  if (cross_.GetOwner() == this) {
    cross_.SetOwner(nullptr);
    cross_.ClearCompletion();
  }
  task_ = nullptr;
}

}  // namespace presentation
