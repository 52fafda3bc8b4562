#include "screens/love_status.h"

#include <cstring>

#include "core/constants.h"
#include "script/variables.h"

namespace {

// The columns are 190 apart and a gauge is 128 wide, which leaves a gap of 62.
constexpr int kGaugeX[CLoveStatus::kHeroines] = {50, 240, 430, 620};
// By affection value 0..4: the height on screen and the row of the chip.
constexpr int kGaugeY[5] = {313, 254, 193, 133, 133};
// Levels 0 and 1 share a picture and differ only in height; levels 3 and 4 agree in both.
constexpr int kGaugeSourceY[5] = {0, 0, 192, 384, 384};

bool Inside(int x, int y, int left, int top, int width, int height) {
  // Inclusive on every side, as the clickable parts are.
  return x >= left && x <= left + width && y >= top && y <= top + height;
}

}  // namespace

CLoveStatus::CLoveStatus(Host host) : COverlayScreen(host.screen, kTaskName, "CLoveStatus"), host_(std::move(host)) {
  SetHandler(0, &CLoveStatus::Frame);
}

const std::array<std::string, CLoveStatus::kHeroines>& CLoveStatus::VariableNames() {
  if (names_read_ || !host_.variables) return names_;
  // The heroines are the game's own: the first four integer variables named with the prefix, in the order
  // "variable.csv" declares them.
  const std::string_view prefix(kVariablePrefix);
  // A scan that finds nothing is repeated at the next call, so variables declared later are still
  // picked up.
  size_t n = 0;
  for (const auto& v : host_.variables->Ints()) {
    // The length is bounded by the field, so a name that fills it without a terminator is read
    // correctly.
    std::string_view name(v.name, strnlen(v.name, sizeof v.name));
    if (n < names_.size() && name.size() > prefix.size() && name.substr(0, prefix.size()) == prefix)
      names_[n++] = std::string(name);
  }
  names_read_ = n > 0;
  return names_;
}

// Heroine 2 at level 3 is drawn at (430, 133) from chip position (256, 384). When false is
// returned the outputs are left unset, so the caller must test the result first.
bool CLoveStatus::GaugePlace(int heroine, int level, int* x, int* y, int* source_x, int* source_y) {
  if (heroine < 0 || heroine >= kHeroines || level < 0 || level > 4) return false;
  *x = kGaugeX[heroine];
  *y = kGaugeY[level];
  *source_x = kGaugeWidth * heroine;
  *source_y = kGaugeSourceY[level];
  return true;
}

void CLoveStatus::LoadPictures() {
  if (!host_.screen.load_picture) return;
  host_.screen.load_picture(kBackground, &background_);
  host_.screen.load_picture(kChip, &chip_);
}

void CLoveStatus::FreePictures() {
  background_.Release();
  chip_.Release();
}

void CLoveStatus::Frame() {
  if (host_.title_return_check) host_.title_return_check();
}

void CLoveStatus::DrawScreen(CDirectDrawSurface* target) {
  if (background_.HasSurface()) target->Blt(0, 0, kScreenWidth, kScreenHeight, &background_, 0, 0, 0);
  int mx = -1, my = -1;
  MousePosition(&mx, &my);
  bool over = Inside(mx, my, kCloseX, kCloseY, kCloseWidth, kCloseHeight);
  if (chip_.HasSurface()) target->Blt(kCloseX, kCloseY, kCloseWidth, kCloseHeight, &chip_, over ? 0 : 128, 576, 0);
  // The base class acts on kClosing at its next Draw, so this frame is still drawn in full.
  if (over && clicked_ && state_ == kShown) state_ = kClosing;
  const auto& names = VariableNames();
  for (int h = 0; h < kHeroines; ++h) {
    // A heroine without a declared variable reads as 0, as any missing variable does.
    int32_t level = names[static_cast<size_t>(h)].empty() || !host_.variables
                        ? 0
                        : host_.variables->GetInt(names[static_cast<size_t>(h)]);
    int x, y, sx, sy;
    if (chip_.HasSurface() && GaugePlace(h, level, &x, &y, &sx, &sy))
      target->Blt(x, y, kGaugeWidth, kGaugeHeight, &chip_, sx, sy, 2);
  }
  // A release outside the button is dropped here and cannot close the screen later.
  clicked_ = false;
}
