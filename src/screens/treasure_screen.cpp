/*
 * Runs a scrolling grid of collectables on top of the shared extras screen. LoadPictures counts
 * the collected ones through the host's variables, and that count then picks the background,
 * unlocks the bonus buttons and is drawn as the total. Frame turns the mouse state into scrolling,
 * a replay or closing, and Closed hands back to the title. row_ decides which cells DrawScreen
 * shows and knob_ where the knob stands, so code that moves one must also set the other and
 * g_last_row.
 */
#include "screens/treasure_screen.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "audio/sound_channels.h"
#include "core/constants.h"
#include "platform/messages.h"
#include "screens/title_screen.h"

using namespace platform;

namespace {

constexpr const char* kItems = "item_main01.bmp";
constexpr const char* kTreasureSheet = "treasure_sum.bmp";
// A sheet row is a picture with its label directly below it: 86 + 28 = 114.
constexpr int kCellSize = 86, kLabelHeight = 28, kSheetRowPitch = 114;
constexpr int kCellX[CModeRemix::kColumns] = {11, 105, 199, 293, 387};
// Rows lie 134 apart, which leaves room for the number 14 above the picture, the picture (86), a
// gap of 1 and the label (28), 129 in all.
constexpr int kCellY[] = {73, 207, 341, 475};
constexpr int kLockedX = 42, kLockedY = 128, kLockedLabelX = 128, kLockedLabelY = 185;
constexpr int kDigitX = 128, kDigitY = 138, kDigitWidth = 20, kDigitHeight = 24;
constexpr int kCountY = 110, kHundredsX = 589, kTensX = 612, kUnitsX = 635;
constexpr int kKnobSourceX = 24, kKnobSourceY = 52;
constexpr int kNumberSize = 14;
constexpr int kBgmChannel = 0, kMusicChannel = 1;
constexpr uint32_t kMusicFadeMs = 1000;

// The row last shown survives closing: a bonus replay returns to it.
int g_last_row = 0;

}  // namespace

std::string CModeRemix::BackgroundName(int collected) {
  struct Range {
    int last;
    const char* name;
  };
  // The four characters take turns as the collection grows, the way back in reverse.
  static constexpr Range kRanges[] = {{12, "system01akane0-12.bmp"},    {24, "system01shizuku13-24.bmp"},
                                      {36, "system01hinata25-36.bmp"},  {49, "system01tsubame37-49.bmp"},
                                      {50, "system01tsubame50.bmp"},    {62, "system01hinata51-62.bmp"},
                                      {74, "system01shizuku63-74.bmp"}, {86, "system01akane75-86.bmp"},
                                      {99, "system01tsubame87-99.bmp"}, {kTreasures, "system01fullcomp.bmp"}};
  // The ranges must stay in ascending order, as the first one that reaches the count wins: 49
  // gives the 37-49 picture, 50 has its own, 51 gives the next.
  for (const Range& r : kRanges)
    if (collected <= r.last) return r.name;
  // Reached only by a count above kTreasures, which gets the picture of the full collection.
  return kRanges[std::size(kRanges) - 1].name;
}

std::string CModeRemix::VariableName(int number) {
  // The number is padded to three digits: 7 gives "g_ts007".
  char name[16];
  std::snprintf(name, sizeof name, "g_ts%03d", number);
  return name;
}

CModeRemix::CModeRemix(ExtrasHost host) : CExtrasScreen(std::move(host), kTaskName, "CModeRemix") {
  SetHandler(0, &CModeRemix::Frame);
}

CModeRemix::~CModeRemix() = default;

bool CModeRemix::Open(bool fresh) {
  if (IsOpen()) return false;
  // Set before OpenScreen because LoadPictures reads it to choose the starting row; a refused call
  // leaves it unchanged.
  fresh_ = fresh;
  return OpenScreen();
}

void CModeRemix::LoadPictures() {
  LoadPartList(host_.load_layout, kLayout, parts_, kParts, "CModeRemix::Open");
  // The remembered row has to be reset before ScrollTo, which takes it over and places the knob to
  // match.
  if (fresh_) g_last_row = 0;
  ScrollTo(g_last_row);
  collected_ = 0;
  for (int n = 1; n <= kTreasures; ++n) {
    // Indexed from 1 like the variables. Without a variable lookup, or with a value other than 1,
    // the treasure counts as missing.
    have_[n] = host_.variable && host_.variable(VariableName(n)) == 1;
    if (have_[n]) ++collected_;
  }
  if (host_.load_picture) {
    host_.load_picture(kItems, &items_);
    host_.load_picture(kTreasureSheet, &treasures_);
    // Needs the final count, so this has to come after the loop above.
    host_.load_picture(BackgroundName(collected_), &background_);
  }
  selected_ = kNone;
  dragging_ = false;
  with_music_ = false;
  StartTitleMusicUnless(kBgmChannel);
}

void CModeRemix::FreePictures() {
  for (CDirectDrawSurface* s : {&background_, &items_, &treasures_}) s->Release();
}

// DrawScreen and HandleClick both ask this, so a bonus button that is not drawn cannot start a
// replay either.
bool CModeRemix::PartShown(int part) const {
  if (part == kBonus1) return collected_ >= kFirstBonusAt;
  if (part == kBonus2) return collected_ >= kTreasures;
  return part >= 1 && part <= kParts;
}

void CModeRemix::ScrollTo(int row) {
  row_ = std::clamp(row, 0, kLastRow);
  // The last row puts the knob at the very end, 470, since 16 * 29 is only 464. The other rows sit
  // at multiples of the step, row 3 at 87.
  knob_ = row_ == kLastRow ? kKnobRange : row_ * kKnobStep;
  g_last_row = row_;
}

bool CModeRemix::OnKnob(int mx, int my) const {
  const int top = kKnobTop + knob_;
  return mx >= kKnobX && mx <= kKnobX + kKnobWidth && my >= top && my <= top + kKnobHeight;
}

void CModeRemix::Frame() {
  if (!IsOpen()) return;
  if (state_ == kShown) {
    selected_ = PartUnderMouse(parts_, kParts);  // a bonus not yet open is hit but does nothing
    if (dragging_) {
      int mx = 0, my = 0;
      MousePosition(&mx, &my);
      // Keeps the pointer on the spot of the knob it took hold of. Pressed at y = 86 with knob_ 0,
      // grab_ is 10; at y = 144 knob_ becomes 58, which is row 2. ScrollTo would snap the knob to
      // a row's position and make the drag jerky.
      knob_ = std::clamp(my - grab_ - kKnobTop, 0, kKnobRange);
      row_ = std::min(knob_ / kKnobStep, kLastRow);
      g_last_row = row_;
    }
    // A right click closes like kClose, and wins over a left click seen in the same frame.
    if (right_clicked_) {
      with_music_ = true;
      state_ = kClosing;
    } else if (clicked_) {
      HandleClick();
    }
  }
  EndOfFrame();
}

void CModeRemix::HandleClick() {
  switch (selected_) {
    // ScrollTo clamps, so at either end the row simply stays.
    case kUp: ScrollTo(row_ - 1); return;
    case kDown: ScrollTo(row_ + 1); return;
    case kClose:
      with_music_ = true;
      state_ = kClosing;
      return;
    case kBack: state_ = kClosing; return;
    case kBonus1:
    case kBonus2:
      if (!PartShown(selected_)) return;
      if (host_.sound) host_.sound->SystemStop(kBgmChannel, 0);
      Replay(selected_ == kBonus1 ? "sp1.txt" : "sp2.txt", kPlayMode);
      return;
    default: return;
  }
}

void CModeRemix::Closed() {
  // The title opens either way; the flag only decides about the music. Title music already playing
  // on its channel is left to run instead of starting over.
  if (with_music_ && host_.sound) {
    host_.sound->SystemStop(kBgmChannel, kMusicFadeMs);
    if (!host_.sound->SystemIsPlaying(kMusicChannel)) host_.sound->SystemPlay(kMusicChannel, CTitle::kMusic, 0, 0);
  }
  OpenTitle();
}

void CModeRemix::DrawScreen(CDirectDrawSurface* screen) {
  if (background_.HasSurface()) {
    screen->Blt(0, 0, kScreenWidth, kScreenHeight, &background_, 0, 0, 0);
  } else {
    screen->Clear(0, 0, 0);
  }
  for (int p = 1; p <= kParts; ++p) {
    if (!PartShown(p)) continue;
    const int look = LookOf(p, selected_);
    if (parts_[p].looks[look].source_x >= 0) DrawPart(parts_[p], look, &items_, screen, 2);
  }
  static constexpr uint8_t kBlack[3] = {0, 0, 0};
  for (int i = 0; i < kCells; ++i) {
    // In the last row the final cell is 16 * 5 + 19 + 1 = 100, so have_ is not read past its end.
    const int n = row_ * kColumns + i + 1;
    const int x = kCellX[i % kColumns], y = kCellY[i / kColumns];
    if (have_[n]) {
      // The sheet has the same five columns as the screen, so only its row needs the scroll
      // offset: with row_ 2, treasure 23 is cell 12 and is read from 172, 456.
      const int sx = (i % kColumns) * kCellSize, sy = (i / kColumns + row_) * kSheetRowPitch;
      screen->Blt(x, y, kCellSize, kCellSize, &treasures_, sx, sy, 0);
      screen->Blt(x, y + kCellSize + 1, kCellSize, kLabelHeight, &treasures_, sx, sy + kCellSize, 0);
    } else {
      screen->Blt(x, y, kCellSize, kCellSize, &items_, kLockedX, kLockedY, 0);
      screen->Blt(x, y + kCellSize + 1, kCellSize, kLabelHeight, &items_, kLockedLabelX, kLockedLabelY, 0);
    }
    if (host_.draw_text) {
      // The array has no terminator, so each digit is passed as a view of length 1.
      const char digits[3] = {static_cast<char>('0' + n / 100), static_cast<char>('0' + n / 10 % 10),
                              static_cast<char>('0' + n % 10)};
      for (int j = 0; j < 3; ++j)
        host_.draw_text(screen, std::string_view(&digits[j], 1), x + 22 + 7 * j, y - 14, kNumberSize, kBlack);
    }
  }
  auto digit = [&](int d, int x) {
    screen->Blt(x, kCountY, kDigitWidth, kDigitHeight, &items_, kDigitX + kDigitWidth * d, kDigitY, 2);
  };
  // Leading zeros are left out but the units are drawn even for 0: a count of 7 shows one digit,
  // 100 shows three.
  if (collected_ >= 100) digit(collected_ / 100 % 10, kHundredsX);
  if (collected_ > 9) digit(collected_ / 10 % 10, kTensX);
  digit(collected_ % 10, kUnitsX);
  screen->Blt(kKnobX, kKnobTop + knob_, kKnobWidth, kKnobHeight, &items_, kKnobSourceX, kKnobSourceY, 2);
}

int CModeRemix::OnMessage(WindowHandle window, uint32_t message, WPARAM wparam, LPARAM lparam) {
  if (state_ == kShown && !DialogOpen()) {
    int mx = 0, my = 0;
    MousePosition(&mx, &my);
    if (message == WM_LBUTTONDOWN && OnKnob(mx, my)) {
      dragging_ = true;
      grab_ = my - (kKnobTop + knob_);
    } else if (message == WM_LBUTTONUP && dragging_) {
      // Letting the knob go is no click on a part.
      dragging_ = false;
      pressed_ = false;
      // Passes over COverlayScreen's handler, which still gets the press that began the drag.
      return CGameTask::OnMessage(window, message, wparam, lparam);
    }
  }
  return COverlayScreen::OnMessage(window, message, wparam, lparam);
}
