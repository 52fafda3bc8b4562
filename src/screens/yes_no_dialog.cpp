/*
 * Drives the confirmation box as a small state machine that advances once per DrawPhase call. Ask
 * resets the state and composes the picture; DrawPhase fades it in, waits for an answer, fades it
 * out and clears open_. OnMessage only records input in answer_, clicked_ and mouse_moved_, which
 * DrawPhase acts on later. fade_ and closing_ together give the phase: below 255 without closing_
 * it is opening, at 255 it waits, and with closing_ it is leaving.
 */
#include "screens/yes_no_dialog.h"

#include "core/mouse.h"
#include "graphics/effects.h"
#include "graphics/picture_loader.h"
#include "platform/messages.h"
#include "story/settings_block.h"

namespace {
// Change of fade_ per frame on a scale of 0 to 255. Opening draws at 0, 50 and so on to 250,
// closing at 255, 205 and so on to 5, six frames each.
constexpr int kFadeStep = 50;
}

const char* CYesNoManager::QuestionPicture(int kind) {
  switch (kind) {
    case 0:
    case 1:
    case 4: return "Dialog_d.BMP";
    case 2: return "Dialog_e.BMP";
    case 3: return "Dialog_f.BMP";
    case 5: return "Dialog_c.BMP";
    case 6:
    case 7: return "Dialog_a.BMP";
    case 8: return "Dialog_b.BMP";
    default: return nullptr;
  }
}

CYesNoManager::CYesNoManager(Services services) : services_(std::move(services)) {
  SetName("CYesNoManager");
  SetHandler(1, &CYesNoManager::DrawPhase);
}

int CYesNoManager::Ask(int kind) {
  const bool confirmations = !services_.settings || services_.settings->Int(CSettingsBlock::kConfirmations) != 0;
  // The dialog does not open here, so a caller can read the answer at once. Without a settings
  // block confirmations count as on.
  if (!confirmations && kind >= 0 && kind < kKinds) {
    answer_ = kYes;
    return 1;
  }
  if (open_) return 0;
  kind_ = kind;
  answer_ = kNone;
  Start(kPriority);
  question_.Release();
  buttons_.Release();
  const char* picture = QuestionPicture(kind);
  if (services_.pictures && picture) {
    // Kind 9 has no question picture, but its buttons still show at their place.
    services_.pictures->LoadSurface(picture, &question_);
  }
  if (services_.pictures) services_.pictures->LoadSurface(kButtonPicture, &buttons_);
  // The buttons go into the picture in their normal look, so that the fades can blend a single
  // surface. DrawButton paints over them while the dialog waits.
  if (question_.HasSurface() && buttons_.HasSurface()) {
    for (const Button* b : {&kYesButton, &kNoButton})
      question_.Blt(b->x, b->y, kButtonWidth, kButtonHeight, &buttons_, b->normal_x, b->normal_y, 2);
  }
  closing_ = false;
  clicked_ = false;
  fade_ = 0;
  open_ = true;
  // Makes the first frame after the fade-in check the pointer, so a button already under it lights
  // up without a move.
  mouse_moved_ = true;
  return 1;
}

bool CYesNoManager::Inside(const Button& b, int x, int y) const {
  // Both edges count as inside, so the buttons share the column x = 514; DrawPhase tests yes
  // first, which decides it.
  const int left = kPictureX + b.x, top = kPictureY + b.y;
  return x >= left && x <= left + kButtonWidth && y >= top && y <= top + kButtonHeight;
}

void CYesNoManager::DrawButton(CDirectDrawSurface* target, const Button& b, bool lit) {
  if (!buttons_.HasSurface()) return;
  target->Blt(kPictureX + b.x, kPictureY + b.y, kButtonWidth, kButtonHeight, &buttons_, lit ? b.lit_x : b.normal_x,
              lit ? b.lit_y : b.normal_y, 2);
}

void CYesNoManager::DrawPhase() {
  CDirectDrawSurface* target = services_.target ? services_.target() : nullptr;
  // Without a surface only the drawing is skipped; the fade and the answer go on.
  const bool drawable = target && target->HasSurface();
  if (drawable) {
    graphics::effects::Tint(target, fade_ / 4, 0, 0, 0);
    target->MarkDirty(0, 0, target->Width(), target->Height());
  }
  if (fade_ < 255 || closing_) {
    if (drawable && question_.HasSurface())
      target->BitBltAlpha(kPictureX, kPictureY, question_.Width(), question_.Height(), &question_, 0, 0, fade_);
    if (!closing_) {
      fade_ = std::min(255, fade_ + kFadeStep);
      // Drops clicks made during the fade-in, so that they cannot answer a question not yet fully
      // shown.
      clicked_ = false;
      return;
    }
    fade_ -= kFadeStep;
    if (fade_ < 0) {
      fade_ = 0;
      Finish();
      question_.Release();
      buttons_.Release();
      open_ = false;
    }
    return;
  }
  if (drawable && question_.HasSurface())
    target->Blt(kPictureX, kPictureY, question_.Width(), question_.Height(), &question_, 0, 0, 2);
  // The pointer sets the answer only after a move, otherwise a resting mouse would undo a choice
  // made with the arrow keys.
  if (mouse_moved_) {
    int x = 0, y = 0;
    Mouse().GetPosition(&x, &y);
    answer_ = Inside(kYesButton, x, y) ? kYes : Inside(kNoButton, x, y) ? kNo : kNone;
    mouse_moved_ = false;
  }
  if (clicked_ && answer_ != kNone) closing_ = true;
  if (drawable) {
    DrawButton(target, kYesButton, answer_ == kYes);
    DrawButton(target, kNoButton, answer_ == kNo);
  }
  // A click that hit no button is forgotten here, else it would confirm as soon as the pointer
  // reached one.
  clicked_ = false;
}

int CYesNoManager::OnMessage(platform::WindowHandle, uint32_t message, platform::WPARAM wparam, platform::LPARAM) {
  using namespace platform;
  switch (message) {
    case WM_KEYDOWN:
      if (wparam == VK_LEFT) answer_ = kYes;
      if (wparam == VK_RIGHT) answer_ = kNo;
      return 1;
    case WM_LBUTTONDOWN: return 1;
    case WM_KEYUP:
      if (IsConfirmKey(wparam)) clicked_ = true;
      // Selects no and confirms it in one step, with no earlier choice needed.
      if (IsBackKey(wparam)) answer_ = kNo, clicked_ = true;
      return 1;
    case WM_LBUTTONUP: clicked_ = true; return 1;
    case WM_MOUSEMOVE: mouse_moved_ = true; return 0;
    default: return 0;
  }
}
