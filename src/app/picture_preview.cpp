/*
 * Puts one archive picture on the secondary surface each time the task's handler runs. Load has to
 * come first, since Draw uses the loaded surface as it is.
 */
#include "app/picture_preview.h"

#include "app/game_app.h"
#include "graphics/picture_loader.h"

CPicturePreview::CPicturePreview(CGameApp* app, std::string name)
    : CTask("CPicturePreview::【画像表示】"), app_(app), name_(std::move(name)) {
  SetHandler(1, &CPicturePreview::Draw);
}

bool CPicturePreview::Load() {
  CPictureLoader loader(&app_->Files(), &app_->ErrorLog());
  loader.LoadSurface(name_, &picture_);
  return picture_.HasSurface();
}

void CPicturePreview::Draw() {
  CDirectDrawSurface& screen = app_->Display().Secondary();
  int width = 0, height = 0;
  app_->GetLogicalSize(&width, &height);
  screen.Fill(0, 0, width, height, 0, 0, 0);
  // A picture larger than the screen gets a negative start: 1000 wide on 800 gives x = -100.
  int x = (width - picture_.Width()) / 2, y = (height - picture_.Height()) / 2;
  screen.Blt(x, y, picture_.Width(), picture_.Height(), &picture_, 0, 0, picture_.HasAlpha() ? 2 : 0);
  screen.MarkDirty(0, 0, width, height);
}
