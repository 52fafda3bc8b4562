/*
 * Paints a cover over the presented picture and holds back keyboard and mouse messages while the
 * panic mode is on. Start lists the task with the cover off; after that active_ alone switches
 * both Draw and OnMessage.
 */
#include "screens/panic_screen.h"

#include "core/constants.h"
#include "platform/messages.h"

using namespace platform;

CPanicManager::CPanicManager() {
  SetName(kTaskName);
  SetReceiverName("CPanicManager");
  SetHandler(1, &CPanicManager::Draw);
}

void CPanicManager::Start(CDirectDrawSurface* target, CDirectDrawSurface* picture) {
  CGameTask::Start(kPriority);
  // Both surfaces are borrowed and must outlive their use by Draw.
  target_ = target;
  picture_ = picture;
  active_ = 0;
}

void CPanicManager::SetActive(bool active) {
  int value = active ? 1 : 0;
  // Setting the same state twice does not call the hook again.
  if (value == active_) return;
  // The state is stored first, so a hook that asks IsActive sees the new value.
  active_ = value;
  if (changed_) changed_(active);
}

void CPanicManager::Draw() {
  if (!target_ || active_ != 1 || !target_->HasSurface()) return;
  if (picture_ && picture_->HasSurface()) {
    target_->Blt(0, 0, kScreenWidth, kScreenHeight, picture_, 0, 0, 0);
  } else {
    // Without its picture the cover is a blank page: the game must not show through either way.
    target_->Fill(0, 0, kScreenWidth, kScreenHeight, 255, 255, 255);
  }
}

int CPanicManager::OnMessage(WindowHandle window, uint32_t message, WPARAM wparam, LPARAM lparam) {
  if (active_ == 1) {
    switch (message) {
      case WM_KEYDOWN:
      case WM_KEYUP:
      case WM_MOUSEMOVE:
      case WM_LBUTTONDOWN:
      case WM_LBUTTONUP:
      case WM_RBUTTONDOWN:
      case WM_RBUTTONUP:
      case WM_MBUTTONDOWN:
      case WM_MBUTTONUP:
      case WM_MOUSEWHEEL: return 1;
      // Other messages still reach the base class.
      default: break;
    }
  }
  return CGameTask::OnMessage(window, message, wparam, lparam);
}
