/*
 * Runs the life of a full-screen overlay as a state machine stepped once per Draw. Opening resets
 * the flags and loads the pictures, window messages record the buttons or ask for closing, and
 * Draw moves state_ along and either fades through after_ or draws straight to the screen. A
 * screen that ends by itself passes through Finished and Leave; Close goes to Leave directly.
 */
#include "screens/overlay_screen.h"

#include "core/constants.h"
#include "core/mouse.h"
#include "platform/messages.h"

using namespace platform;

COverlayScreen::COverlayScreen(OverlayScreenHost host, const char* task_name, const char* receiver_name,
                               uint32_t priority)
    : host_(std::move(host)), priority_(priority) {
  SetName(task_name);
  SetReceiverName(receiver_name);
  SetHandler(1, &COverlayScreen::Draw);
}

COverlayScreen::~COverlayScreen() = default;

void COverlayScreen::MousePosition(int* x, int* y) const { Mouse().GetPosition(x, y); }

int COverlayScreen::OpenAlone() {
  if (Listed()) return 0;
  // An owner or completion left from an earlier OpenWith would otherwise be resumed when this
  // opening ends.
  SetOwner(nullptr);
  ClearCompletion();
  BeginOpen();
  return 1;
}

void COverlayScreen::BeginOpen() {
  open_ = true;
  Start(priority_);
  clicked_ = pressed_ = right_clicked_ = refade_ = false;
  state_ = kOpening;
  LoadPictures();
}

bool COverlayScreen::FadeTo(CDirectDrawSurface* to) {
  return fade_.Start(this, priority_, host_.screen ? host_.screen() : nullptr, to);
}

int COverlayScreen::PartUnderMouse(const LayoutPart* parts, int count, const std::function<bool(int)>& active) const {
  if (DialogOpen()) return 0;
  int mx = 0, my = 0;
  MousePosition(&mx, &my);
  int found = 0;
  // parts[0] is not tested, so the array needs count + 1 elements.
  for (int p = 1; p <= count; ++p)
    if ((!active || active(p)) && PartContains(parts[p], mx, my)) found = p;
  return found;
}

void COverlayScreen::Draw() {
  CDirectDrawSurface* screen = host_.screen ? host_.screen() : nullptr;
  switch (state_) {
    case kOpening:
      state_ = kShown;
      refade_ = true;
      break;
    case kClosing:
      // Moved on before the fade takes the task off the list: the next Draw after it lands in
      // kClosed and finishes. With no after_ surface or no redrawn picture, the screen finishes in
      // this same call.
      state_ = kClosed;
      if (host_.redraw_owner && after_.HasSurface() && host_.redraw_owner(GetOwner(), &after_) && FadeTo(&after_))
        return;
      Finished();
      return;
    case kClosed: Finished(); return;
    default: break;  // shown, or a state of the screen's own
  }
  if (refade_) {
    // Cleared first, so the Draw after the fade goes straight to the screen instead of fading
    // again.
    refade_ = false;
    if (!after_.HasSurface()) after_.Create(kScreenWidth, kScreenHeight);
    if (after_.HasSurface()) {
      after_.Clear(0, 0, 0);
      DrawScreen(&after_);
      if (FadeTo(&after_)) return;
    }
    // nothing to fade on: shown at once
  }
  if (screen && screen->HasSurface()) DrawScreen(screen);
}

void COverlayScreen::Finished() {
  if (!open_) return;
  // The hook runs while the pictures are still loaded; Leave frees them.
  Closed();
  Leave();
}

void COverlayScreen::Leave() {
  if (!open_) return;
  open_ = false;
  FreePictures();
  Finish();  // the owner's completion resumes it
}

int COverlayScreen::OnMessage(WindowHandle window, uint32_t message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_LBUTTONDOWN: pressed_ = true; break;
    case WM_LBUTTONUP:
      if (!DialogOpen()) {
        clicked_ = true;
        pressed_ = false;
      }
      break;
    case WM_RBUTTONUP:
      if (!DialogOpen()) {
        RightClicked();
        return 1;
      }
      break;
    case WM_RBUTTONDOWN: return 1;
    default: break;
  }
  return CGameTask::OnMessage(window, message, wparam, lparam);
}

void COverlayScreen::Close() {
  if (!open_) return;
  SetOwner(nullptr);
  ClearCompletion();
  fade_.Cancel();  // a fade in progress must not put the screen back
  Leave();
}
