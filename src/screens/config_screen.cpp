/*
 * Runs the settings screen on a working copy of the settings block; edits reach the live block
 * only through ApplySettings. Left-button messages just set the pressed and clicked flags, Frame
 * finds the part under the mouse, and Draw runs a state machine in which DrawScreen both handles
 * the input and paints the result. A click lasts for one Draw call, which clears it at the end.
 * The states are opening (0), shown (1), title request (2), applying (3) and leaving (4).
 */
#include "screens/config_screen.h"

#include <algorithm>
#include <cstring>

#include "core/mouse.h"
#include "graphics/effects.h"
#include "platform/clock.h"
#include "platform/messages.h"

using namespace platform;

namespace {

using S = CSettingsBlock;

// The fields the screen edits: everything but the runtime state.
constexpr std::pair<size_t, size_t> kEdited[] = {{0, 14}, {28, 96}, {104, 264}};
// The fields the default button resets.
constexpr std::pair<size_t, size_t> kDefaulted[] = {{0, 14},    {28, 32},   {36, 52},  {56, 96},
                                                    {108, 116}, {124, 256}, {260, 264}};

// Each range is a half-open pair of byte offsets, so {0, 14} copies bytes 0 to 13. Bytes outside
// the ranges keep the value `to` already had.
void CopyRanges(const S& from, S& to, const std::pair<size_t, size_t>* ranges, size_t n) {
  for (size_t i = 0; i < n; ++i)
    std::memcpy(to.Data() + ranges[i].first, from.Data() + ranges[i].first, ranges[i].second - ranges[i].first);
}

// The colour counters (parts 35 .. 54 in pairs minus / plus): the byte each pair changes.
constexpr size_t kCounterField[10] = {S::kTextColour,     S::kTextColour + 1, S::kTextColour + 2, S::kReadColour,
                                      S::kReadColour + 1, S::kReadColour + 2, S::kWindowTint,     S::kWindowTint + 1,
                                      S::kWindowTint + 2, S::kWindowOpacity};
constexpr int kCounterX[3] = {704, 820, 935};
constexpr int kCounterY[3] = {218, 247, 275};

// The sliders: 15 per character, then voice, SE, BGM, master.
struct Slider {
  int x, width;
  size_t volume, mute;
  int mute_part;
  int knob_x;  // in the chip
};
constexpr int kSliders = 19;
Slider SliderAt(int i) {
  if (i < 15)
    return {17 + 48 * i,
            24,
            S::kCharacterVoiceVolume + 4 * static_cast<size_t>(i),
            S::kCharacterVoiceMute + 4 * static_cast<size_t>(i),
            16 + i,
            80};
  switch (i) {
    case 15: return {745, 32, S::kVoiceVolume, S::kVoiceMute, 31, 200};
    case 16: return {807, 32, S::kSeVolume, S::kSeMute, 32, 200};
    case 17: return {868, 32, S::kBgmVolume, S::kBgmMute, 33, 200};
    default: return {941, 56, S::kMasterVolume, S::kMasterMute, 34, 392};
  }
}
constexpr int kSliderTop = 466, kSliderBottom = 741, kKnobHeight = 50;
// Row 0 (volume 9) from 466 to 504, rows 1 .. 8 25 pixels each, row 9 (volume 0) 37 pixels to 741.
int RowAt(int y) {
  if (y < kSliderTop || y >= kSliderBottom) return -1;
  if (y < 504) return 0;
  // Subtracting 479 makes y 504 the start of row 1 (25 / 25), and y 703 still gives 224 / 25 = 8.
  // From y 729 the quotient reaches 10, so the cap keeps the taller bottom row at 9.
  return std::min((y - 479) / 25, 9);
}

constexpr int kBarX = 234, kBarStep = 18, kCellWidth = 16, kCellHeight = 20, kBarCells = 14;
constexpr int kTextBarY = 175, kAutoBarY = 206;
// Cells repeat every 18 pixels but are 16 wide, and the gaps hit nothing: x 251 is 17 pixels in
// and gives -1, x 252 gives cell 1. An x left of the bar is refused first, because the division
// would round -1 / 18 to cell 0.
int CellAt(int x, int y, int bar_y) {
  if (y < bar_y || y >= bar_y + kCellHeight || x < kBarX) return -1;
  int i = (x - kBarX) / kBarStep;
  if (i >= kBarCells || x - kBarX - i * kBarStep >= kCellWidth) return -1;
  return i;
}

constexpr int kPreviewX = 525, kPreviewY = 167, kPreviewWidth = 488, kPreviewHeight = 41;

}  // namespace

CConfig::CConfig(Services services) : services_(std::move(services)) {
  SetName(kTaskName);
  SetHandler(0, &CConfig::Frame);
  SetHandler(1, &CConfig::Draw);
}

CConfig::~CConfig() = default;

// Resets the state an earlier opening left behind, then takes the pictures and the settings.
// `settings` is dereferenced without a check, so unlike the optional callbacks it must be set.
void CConfig::OpenScreen(bool from_title) {
  open_ = true;
  from_title_ = from_title;
  Start(kDefaultPriority);
  state_ = 0;
  selected_ = 0;
  pressed_ = clicked_ = title_question_ = false;
  drag_lock_ = -1;
  repeat_start_ = GetTickCount();
  repeat_part_ = 0;
  // The current screen at half brightness under the screen's own picture.
  CDirectDrawSurface* screen = services_.screen ? services_.screen() : nullptr;
  background_.Release();
  background_.Create(1024, 768);
  if (screen && screen->HasSurface()) {
    // The screen has to be copied now, because Draw paints over it later. Shifting each byte right
    // by one halves it, so 200 becomes 100.
    background_.Blt(0, 0, 1024, 768, screen, 0, 0, 0);
    for (int y = 0; y < background_.Height(); ++y) {
      uint8_t* row = background_.PixelRow(y);
      for (int i = 0; i < background_.Width() * background_.BytesPerPixel(); ++i) row[i] >>= 1;
    }
  }
  CDirectDrawSurface picture;
  if (services_.load_picture && services_.load_picture(kBackground, &picture))
    background_.Blt(0, 0, picture.Width(), picture.Height(), &picture, 0, 0, 2);
  chip_.Release();
  if (services_.load_picture) services_.load_picture(kChip, &chip_);
  preview_source_.Release();
  if (services_.load_picture) services_.load_picture(kPreviewPicture, &preview_source_);
  work_ = *services_.settings;
  backup_ = work_;
  defaults_.SetDefaults();
  std::string layout;
  for (LayoutPart& p : parts_) p = LayoutPart{};
  if (services_.load_layout && services_.load_layout(kLayoutName, &layout))
    ReadPartList(layout.data(), layout.size(), parts_, kParts);
  preview_dirty_ = true;
}

// The completion is cleared before Leave so that the owner's callback does not run on a forced
// close.
void CConfig::Close() {
  if (!open_) return;
  fade_.Cancel();
  ClearCompletion();
  Leave();
}

void CConfig::Leave() {
  open_ = false;
  Finish();
  background_.Release();
  chip_.Release();
  preview_.Release();
  preview_source_.Release();
}

void CConfig::Frame() {
  if (!open_) return;
  bool dialog = services_.screens && services_.screens->IsYesNoOpen();
  if (title_question_ && !dialog) {
    title_question_ = false;
    if (services_.screens->YesNoAnswer() == 1) state_ = 2;
  }
  selected_ = 0;
  if (!dialog) {
    int mx, my;
    Mouse().GetPosition(&mx, &my);
    for (int p = 1; p <= kParts; ++p)
      if (PartContains(parts_[p], mx, my)) selected_ = p;
  }
  if (from_title_ && services_.title_music) services_.title_music();
  if (selected_ == 0) repeat_start_ = GetTickCount();
}

void CConfig::Draw() {
  if (!open_) return;
  CDirectDrawSurface* target = services_.screen ? services_.screen() : nullptr;
  switch (state_) {
    case 0: {
      // The screen cross-fades in from the picture on screen.
      state_ = 1;
      // The new look is painted off screen and faded to; without a spare surface or a started fade
      // it goes straight onto the screen. `state_` is already 1 at this point because a click
      // handled inside DrawScreen may move it on to 3.
      CDirectDrawSurface* spare = fade_.Spare();
      if (spare && target) {
        DrawScreen(*spare);
        if (fade_.Start(this, kDefaultPriority, target, spare)) break;
      }
      if (target) DrawScreen(*target);
      break;
    }
    case 1:
      if (target) DrawScreen(*target);
      break;
    case 2:
      // Set back first, so the request is made once and not again on the next Draw if the screen
      // is still open.
      state_ = 1;
      if (services_.return_to_title) services_.return_to_title();
      break;
    case 3:
      // The story's windows take the new colours and frame (the apply step does it); the file follows.
      ApplySettings();
      // The settings are applied before `redraw_owner` runs, so the picture faded to is drawn with
      // the new values. State 4 follows whether or not a fade starts.
      state_ = 4;
      if (CDirectDrawSurface* spare = fade_.Spare();
          !from_title_ && spare && target && services_.redraw_owner && services_.redraw_owner(GetOwner(), spare))
        fade_.Start(this, kDefaultPriority, target, spare);
      break;
    default:
      if (services_.write_option_file) services_.write_option_file();
      Leave();
      return;
  }
  clicked_ = false;
}

// Live bytes 14 to 27 and 96 to 103 are not overwritten, so runtime changes made there since the
// screen opened survive.
void CConfig::ApplySettings() {
  CopyRanges(work_, *services_.settings, kEdited, std::size(kEdited));
  if (services_.apply) services_.apply();
}

// Exactly one of the two parts counts as active: with `first` 4 and `second_active` true it is
// part 5. A hovered part gets the same look 1 as an active one, and look 2 while the button is
// down.
void CConfig::DrawPair(CDirectDrawSurface& target, int first, bool second_active) {
  for (int p : {first, first + 1}) {
    bool active = (p == first + 1) == second_active;
    bool selected = p == selected_;
    int look = selected ? (pressed_ ? 2 : 1) : (active ? 1 : 0);
    DrawPart(parts_[p], look, &chip_, &target, 2);
  }
}

// The digits in the chip run from 1 to 9 and then 0, hence the 144 for zero. 205 takes its digits
// from x 16, 144 and 64; leading zeros are drawn, so 7 shows as 007.
void CConfig::DrawCounter(CDirectDrawSurface& target, int value, int x, int y) {
  value = std::clamp(value, 0, 999);
  int digits[3] = {value / 100, value / 10 % 10, value % 10};
  for (int i = 0; i < 3; ++i) {
    int sx = digits[i] == 0 ? 144 : 16 * (digits[i] - 1);
    target.Blt(x + 16 * i, y, 16, 22, &chip_, sx, 319, 2);
  }
}

// Odd parts count down and even ones up: part 35 lowers the first counter and part 36 raises it.
// The sum is made as an int and clamped, so 3 minus 10 stops at 0 instead of wrapping in the byte.
void CConfig::StepCounter(int part, int step) {
  int pair = (part - 35) / 2;
  size_t field = kCounterField[pair];
  int limit = field == S::kWindowOpacity ? 100 : 255;
  int value = work_.Byte(field) + ((part - 35) % 2 == 0 ? -step : step);
  work_.SetByte(field, static_cast<uint8_t>(std::clamp(value, 0, limit)));
  preview_dirty_ = true;
}

void CConfig::ClickPart(int part) {
  switch (part) {
    case 1:
      if (services_.stop_auto) services_.stop_auto();
      // Edited bytes that `kDefaulted` leaves out, such as 32 to 35 and 52 to 55, keep their
      // present values.
      CopyRanges(defaults_, work_, kDefaulted, std::size(kDefaulted));
      preview_dirty_ = true;
      break;
    case 2: state_ = 3; break;
    case 3:
      if (from_title_)
        state_ = 3;
      else if (services_.screens && services_.screens->AskYesNo(2))
        title_question_ = true;
      break;
    case 4: work_.SetInt(S::kSkipUnread, 0); break;
    case 5: work_.SetInt(S::kSkipUnread, 1); break;
    case 6: work_.SetInt(S::kHoldToSkip, 0); break;
    case 7: work_.SetInt(S::kHoldToSkip, 1); break;
    case 8: work_.SetInt(S::kSpareSwitch, 1); break;
    case 9: work_.SetInt(S::kSpareSwitch, 0); break;
    case 10: work_.SetInt(S::kConfirmations, 1); break;
    case 11: work_.SetInt(S::kConfirmations, 0); break;
    case 12: work_.SetInt(S::kEffectSkip, 0); break;
    case 13: work_.SetInt(S::kEffectSkip, 1); break;
    case 14:
    case 15:
      work_.SetInt(S::kWindowed, part == 14 ? 1 : 0);
      work_.SetInt(S::kFullscreenVariant, 0);
      break;
    default:
      if (part >= 16 && part <= 34) {
        const Slider s = SliderAt(part <= 30 ? part - 16 : 15 + (part - 31));
        work_.SetInt(s.mute, work_.Int(s.mute) ? 0 : 1);
      } else if (part >= 35 && part <= 54) {
        StepCounter(part, 1);
      }
      break;
  }
}

void CConfig::HandleBarsAndSliders(int mx, int my) {
  bool changed = false;
  if (clicked_) {
    int cell = CellAt(mx, my, kTextBarY);
    if (cell >= 0) {
      work_.SetInt(S::kTextSpeed, cell);
      changed = true;
    }
    cell = CellAt(mx, my, kAutoBarY);
    if (cell >= 0) {
      work_.SetInt(S::kAutoSpeed, cell);
      work_.SetInt(S::kAutoSpeedCopy, cell);
      changed = true;
    }
  }
  int row = RowAt(my);
  for (int i = 0; i < kSliders; ++i) {
    const Slider s = SliderAt(i);
    if (work_.Int(s.mute) != 0) continue;  // a muted slider does not react
    bool in_column = mx >= s.x && mx < s.x + s.width;
    // A slider claims the drag when the held mouse is first over its column, and from then on
    // follows only the height, so drifting sideways onto another column does not move that one.
    // The lock ends with the click that the button's release produces.
    if (pressed_ && drag_lock_ < 0 && in_column && row >= 0) drag_lock_ = i;
    bool dragging = pressed_ && drag_lock_ == i;
    if ((clicked_ && in_column && row >= 0 && (drag_lock_ < 0 || drag_lock_ == i)) || (dragging && row >= 0)) {
      if (work_.Int(s.volume) != 9 - row) {
        work_.SetInt(s.volume, 9 - row);
        changed = true;
      }
      if (clicked_) changed = true;
    }
  }
  if (clicked_) drag_lock_ = -1;
  if (changed && !clicked_) ApplySettings();  // a drag is heard as it moves
}

void CConfig::BuildPreview() {
  // Cleared before the early exits, so a missing or failed surface is not tried again on every
  // frame but only after the next change.
  preview_dirty_ = false;
  preview_.Release();
  if (!preview_source_.HasSurface()) return;
  if (preview_.Create(preview_source_.Width(), preview_source_.Height()) != 0) return;
  int opacity = std::clamp(static_cast<int>(work_.Byte(S::kWindowOpacity) * 2.55), 0, 255);
  size_t n = static_cast<size_t>(preview_source_.Width()) * static_cast<size_t>(preview_source_.Height());
  const uint8_t* from = preview_source_.GetAlpha();
  uint8_t* to = preview_.GetAlpha();
  // Only pixels whose alpha is 93 take the chosen opacity; the rest keep their own.
  if (from && to)
    for (size_t i = 0; i < n; ++i) to[i] = from[i] == 93 ? static_cast<uint8_t>(opacity) : from[i];
  graphics::effects::RecolourBlt(&preview_, 0, 0, preview_source_.Width(), preview_source_.Height(), &preview_source_,
                                 0, 0, work_.Byte(S::kWindowTint), work_.Byte(S::kWindowTint + 1),
                                 work_.Byte(S::kWindowTint + 2));
  if (services_.draw_text) {
    uint8_t text[3] = {work_.Byte(S::kTextColour), work_.Byte(S::kTextColour + 1), work_.Byte(S::kTextColour + 2)};
    uint8_t read[3] = {work_.Byte(S::kReadColour), work_.Byte(S::kReadColour + 1), work_.Byte(S::kReadColour + 2)};
    services_.draw_text(&preview_, services_.sample_text, kPreviewX + 32, kPreviewY + 10, 20, text);
    services_.draw_text(&preview_, services_.sample_text, kPreviewX + 272, kPreviewY + 10, 20, read);
  }
}

// Input is handled in the middle of painting. Parts 1 to 15 and 35 to 54 are drawn before a click
// is handled and show its effect on the next frame; the sliders, bars, counters and preview are
// drawn after it and show it at once.
void CConfig::DrawScreen(CDirectDrawSurface& target) {
  int mx = -10000, my = -10000;
  if (!(services_.screens && services_.screens->IsYesNoOpen())) Mouse().GetPosition(&mx, &my);
  target.Blt(0, 0, background_.Width(), background_.Height(), &background_, 0, 0, 0);
  for (int p = 1; p <= 3; ++p) DrawPart(parts_[p], p == selected_ ? (pressed_ ? 2 : 1) : 0, &chip_, &target, 2);
  // The display pair follows the display as it really is.
  if (services_.is_fullscreen) {
    bool full = services_.is_fullscreen();
    if (full && work_.Int(S::kWindowed) == 1) work_.SetInt(S::kWindowed, 0);
    if (!full && work_.Int(S::kWindowed) == 0) {
      work_.SetInt(S::kWindowed, 1);
      work_.SetInt(S::kFullscreenVariant, 1);
    }
  }
  DrawPair(target, 4, work_.Int(S::kSkipUnread) == 1);
  DrawPair(target, 6, work_.Int(S::kHoldToSkip) == 1);
  DrawPair(target, 8, work_.Int(S::kSpareSwitch) == 0);
  DrawPair(target, 10, work_.Int(S::kConfirmations) == 0);
  DrawPair(target, 12, work_.Int(S::kEffectSkip) == 1);
  DrawPair(target, 14, work_.Int(S::kWindowed) == 0);
  for (int p = 35; p <= 54; ++p) DrawPart(parts_[p], p == selected_ ? (pressed_ ? 2 : 1) : 0, &chip_, &target, 2);

  bool clicked = clicked_;
  if (clicked && selected_ != 0) {
    ClickPart(selected_);
    repeat_start_ = GetTickCount();
  }
  // Holding a counter part: after a second it runs, faster the longer it is held.
  if (pressed_ && selected_ >= 35 && selected_ <= 54) {
    if (repeat_part_ != selected_) {
      repeat_part_ = selected_;
      repeat_start_ = GetTickCount();
    }
    uint32_t held = GetTickCount() - repeat_start_;
    // One step per drawn frame: 1200 ms steps by 1, 1700 ms by 5, 2500 ms by 10. A press shorter
    // than a second changes the value once, through the click at its release.
    if (held >= 1000) StepCounter(selected_, held < 1500 ? 1 : held < 2000 ? 5 : 10);
    if (held >= 1000) ApplySettings();
  } else {
    repeat_part_ = 0;
  }
  HandleBarsAndSliders(mx, my);

  // Sliders, dot bars, counters, preview.
  for (int i = 0; i < kSliders; ++i) {
    const Slider s = SliderAt(i);
    if (work_.Int(s.mute) != 0) {
      DrawPart(parts_[s.mute_part], s.mute_part == selected_ && pressed_ ? 2 : 1, &chip_, &target, 2);
      continue;
    }
    int volume = std::clamp(work_.Int(s.volume), 0, 9);
    target.Blt(s.x, 691 - 25 * volume, s.width, kKnobHeight, &chip_, s.knob_x, 341, 2);
  }
  for (int i = 0; i <= std::min(work_.Int(S::kTextSpeed), kBarCells - 1); ++i)
    target.Blt(kBarX + kBarStep * i, kTextBarY, kCellWidth, kCellHeight, &chip_, 0, 166, 2);
  for (int i = 0; i <= std::min(work_.Int(S::kAutoSpeed), kBarCells - 1); ++i)
    target.Blt(kBarX + kBarStep * i, kAutoBarY, kCellWidth, kCellHeight, &chip_, 0, 166, 2);
  for (int row = 0; row < 3; ++row)
    for (int c = 0; c < 3; ++c)
      DrawCounter(target, work_.Byte(kCounterField[3 * row + c]), kCounterX[c], kCounterY[row]);
  DrawCounter(target, work_.Byte(S::kWindowOpacity), 820, 304);
  if (preview_dirty_) BuildPreview();
  target.Blt(kPreviewX, kPreviewY, kPreviewWidth, kPreviewHeight, &chip_, 0, 278, 2);
  if (preview_.HasSurface())
    target.Blt(kPreviewX, kPreviewY, kPreviewWidth, kPreviewHeight, &preview_, kPreviewX, kPreviewY, 2);
  if (clicked) ApplySettings();
}

int CConfig::OnMessage(WindowHandle window, uint32_t message, WPARAM wparam, LPARAM lparam) {
  CGameTask::OnMessage(window, message, wparam, lparam);
  bool dialog = services_.screens && services_.screens->IsYesNoOpen();
  switch (message) {
    case WM_LBUTTONDOWN: pressed_ = true; break;
    case WM_LBUTTONUP:
      if (!dialog) {
        clicked_ = true;
        pressed_ = false;
      }
      break;
    case WM_RBUTTONDOWN: return 1;
    case WM_RBUTTONUP:
      // Only the shown state reacts, so a right click cannot restart a close that is already under
      // way.
      if (!dialog && state_ == 1) state_ = 3;
      return 1;
    default: break;
  }
  return 0;
}
