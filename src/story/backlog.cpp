/*
 * Keeps the last pages of the story in a ring and shows them as a scrolling list over a still
 * picture of the game. A page's voices gather in the ring's write slot while it is on screen; Add
 * then stores the page in that same slot and moves on, so voices must be registered before the
 * page is added. On the list side, input messages only set flags, move the position or change the
 * phase. Frame does the drawing, and DrawScreen acts on clicks as it draws. Render must run after
 * each change of position, because DrawScreen works from the layouts it leaves behind.
 */
#include "story/backlog.h"

#include <algorithm>
#include <cstring>

#include "core/mouse.h"
#include "graphics/draw.h"
#include "platform/messages.h"
#include "presentation/message_text.h"
#include "story/game_main.h"

using namespace platform;

namespace {

constexpr int kBacklogFontSize = 18;
constexpr int kNameFontSize = 18;

// MessageText lays out and draws with its own current settings; the backlog borrows it with settings of
// its own and gives the story's back afterwards.
class BorrowedLayout {
 public:
  // The initialisers save the old settings before the body overwrites them. The text object is
  // held by reference and must outlive this one.
  BorrowedLayout(MessageText& text, int home_x, int home_y)
      : text_(text),
        home_x_(text.home_x),
        home_y_(text.home_y),
        vertical_(text.vertical),
        align_(text.align),
        face_(text.face) {
    text.home_x = home_x;
    text.home_y = home_y;
    text.vertical = 0;
    text.align = 0;
    text.face = "ＭＳ ゴシック";
  }
  ~BorrowedLayout() {
    text_.home_x = home_x_;
    text_.home_y = home_y_;
    text_.vertical = vertical_;
    text_.align = align_;
    text_.face = face_;
  }
  // A copy would restore the saved settings a second time, perhaps over newer ones.
  BorrowedLayout(const BorrowedLayout&) = delete;
  BorrowedLayout& operator=(const BorrowedLayout&) = delete;

 private:
  MessageText& text_;
  int home_x_, home_y_, vertical_, align_;
  std::string face_;
};

// The right and bottom edges are exclusive, so rectangles that touch never both hold the same
// point.
bool Inside(int x, int y, int left, int top, int width, int height) {
  return x >= left && x < left + width && y >= top && y < top + height;
}

}  // namespace

// ---- The ring ----

CBacklogRing::CBacklogRing() : storage_(std::make_unique<std::array<MessageRecord, kSlots>>()), records_(*storage_) {}
CBacklogRing::~CBacklogRing() = default;

void CBacklogRing::Clear() {
  for (MessageRecord& r : records_) r.Clear();
  for (VoiceNames& v : voices_) v.fill(std::string());
  count_ = 0;
  write_ = 0;
}

// The record is copied first, so the caller's page keeps its own sizes and position. The cell
// count is clamped before it bounds the loop over the cells.
void CBacklogRing::Add(const MessageRecord& record, MessageText& text) {
  MessageRecord& copy = records_[static_cast<size_t>(write_)];
  copy = record;
  copy.vertical = 0;
  copy.settings.vertical = 0;
  copy.settings.align = 0;
  copy.window_x = 0;
  copy.window_y = 0;
  int count = std::clamp(copy.count, 0, kMessageCells);
  for (int k = 0; k < count; ++k) copy.cells[k].size = kBacklogFontSize;
  {
    BorrowedLayout borrowed(text, 0, 0);
    text.Layout(&copy);
  }
  // The count stops at 99 while the write slot runs over all 100. After 100 adds the write slot is
  // 0 and the oldest entry is in slot 1; slot 0 already belongs to the coming page.
  count_ = std::min(count_ + 1, kMaxEntries);
  write_ = (write_ + 1) % kSlots;
  // The new write slot collects the voices of the page shown next.
  voices_[static_cast<size_t>(write_)].fill(std::string());
}

void CBacklogRing::RegisterVoice(int k, std::string_view name) {
  // A refused name leaves whatever the character already had in this slot; an accepted one
  // replaces it.
  if (k < 0 || k >= kVoices || name.size() >= kVoiceNameSize) return;
  voices_[static_cast<size_t>(write_)][static_cast<size_t>(k)].assign(name);
}

// ---- The screen ----

CHistory::CHistory(CGameMain& game) : game_(game) {
  SetName(kTaskName);
  SetHandler(0, &CHistory::TitleReturnCheck);
  SetHandler(1, &CHistory::Frame);
}

CHistory::~CHistory() = default;

// The game frame is composed once here and kept in the background surface, so later frames only
// copy it. The veil is laid over it only if its picture loads.
int CHistory::Open(CGameTask* owner) {
  CBacklogRing& ring = game_.Backlog();
  if (ring.Count() == 0 || running_) return 0;
  SetOwner(owner);
  // Only the game main task gets a completion callback. For another owner it is cleared, so that
  // one from an earlier opening cannot remain.
  if (owner == &game_)
    SetCompletion(&CGameMain::Resume);
  else
    ClearCompletion();
  Start(kDefaultPriority);
  running_ = true;
  phase_ = 0;
  count_ = ring.Count();
  position_ = count_ - 1;  // the newest entry at the top
  pressed_ = released_ = dragging_ = false;

  CPictureLoader* pictures = game_.Pictures();
  chip_.Release();
  if (pictures) pictures->LoadSurface(kChipName, &chip_);
  // The game picture (without its message windows) under the veil of the backlog picture.
  CDirectDrawSurface& screen = game_.Display().Secondary();
  background_.Release();
  background_.Create(screen.Width(), screen.Height());
  background_.Blt(0, 0, screen.Width(), screen.Height(), &screen, 0, 0, 0);
  game_.Scene().ComposeFrame(&background_);
  CDirectDrawSurface veil;
  if (pictures && pictures->LoadSurface(kBackgroundName, &veil) == 1)
    background_.Blt(0, 0, veil.Width(), veil.Height(), &veil, 0, 0, 2);
  text_.Release();
  text_.Create(1024, 768);
  game_.Sound().StopVoices();
  return 1;
}

void CHistory::Close() {
  if (!running_) return;
  fade_.Cancel();
  // The completion is dropped before Finish, unlike the normal end in Frame, which leaves it set.
  ClearCompletion();
  Finish();
  Release();
}

void CHistory::Release() {
  running_ = false;
  background_.Release();
  text_.Release();
  chip_.Release();
}

void CHistory::TitleReturnCheck() { game_.CheckTitleReturn(); }

// The position may equal the count, one step past the newest entry. With 99 entries, position 98
// gives 130 + 468 = 598, and position 99 gives 603, where the 26-pixel thumb ends exactly at the
// bar's end.
int CHistory::ThumbY() const { return kBarY + (count_ > 0 ? position_ * kThumbTravel / count_ : 0); }

// Draws up to five entries from the current position downwards, newer ones below, onto the
// transparent text surface. At position == count nothing is drawn and the layouts stay at index
// -1.
void CHistory::Render() {
  const CBacklogRing& ring = game_.Backlog();
  MessageText& layout = game_.MessageLayout();
  TextRenderer& renderer = game_.TextRendering();
  for (int y = 0; y < text_.Height(); ++y) std::memset(text_.AlphaRow(y), 0, static_cast<size_t>(text_.Width()));
  text_.Clear(0, 0, 0);
  layouts_.fill(EntryLayout());
  int y = kListTop;
  for (int shown = 0; shown < 5 && position_ + shown < count_; ++shown) {
    int index = position_ + shown;
    MessageRecord entry = ring.Entry(index);
    {
      BorrowedLayout borrowed(layout, kTextX, y + 24);
      layout.PreRender(&entry, &text_, false, false, &renderer);
    }
    EntryLayout& l = layouts_[static_cast<size_t>(shown)];
    l.index = index;
    l.y = y;
    const CBacklogRing::VoiceNames& voices = ring.EntryVoices(index);
    l.has_voice = std::any_of(voices.begin(), voices.end(), [](const std::string& v) { return !v.empty(); });
    if (entry.speaker[0] != 0) {
      // The length is bounded by the array, so a speaker name that fills it without a NUL is still
      // read correctly.
      std::string name(entry.speaker, strnlen(entry.speaker, sizeof entry.speaker));
      layout.DrawLabel(&renderer, name, kNameFontSize, &text_, kTextX, y + 12, entry.cells[0].red, entry.cells[0].green,
                       entry.cells[0].blue);
    }
    // An entry takes 25 pixels plus 32 for a used line and 18 for an unused one: with one used
    // line, 25 + 32 + 3 * 18 = 111. If it passes the list's bottom, the height stops at the line
    // that crossed, and DrawScreen copies only that much.
    int h = 25;
    bool last = false;
    for (int line = 0; line < 4; ++line) {
      h += entry.line_height[line] != 0 ? 32 : 18;
      if (y + h > kListBottom) {
        last = true;
        break;
      }
    }
    l.height = h;
    y += h;
    if (last || y > 768) break;
  }
}

void CHistory::DrawScreen(CDirectDrawSurface& target) {
  target.Blt(0, 0, background_.Width(), background_.Height(), &background_, 0, 0, 0);
  int mx = -10000, my = -10000;
  // While the yes/no box is open the mouse counts as far off screen, so nothing here lights up or
  // reacts.
  if (!game_.Screens().IsYesNoOpen()) Mouse().GetPosition(&mx, &my);
  static constexpr int kButtonY[4] = {60, 93, 649, 682};
  static constexpr int kButtonSourceY[4] = {24, 55, 86, 117};
  static constexpr int kButtonStep[4] = {-4, -1, 1, 4};
  for (int b = 0; b < 4; ++b) {
    bool over = Inside(mx, my, kBarX, kButtonY[b], kButtonWidth, kButtonHeight);
    int sx = over ? (pressed_ ? 48 : 24) : 0;
    target.Blt(kBarX, kButtonY[b], kButtonWidth, kButtonHeight, &chip_, sx, kButtonSourceY[b], 2);
    // Scrolling renders at once, before the thumb and entries are drawn, so this same frame shows
    // the new position.
    if (over && released_) Scroll(kButtonStep[b]);
  }
  // The thumb and its drag.
  bool over_thumb = Inside(mx, my, kBarX, ThumbY(), kThumbWidth, kThumbHeight);
  if (over_thumb && pressed_ && !dragging_) dragging_ = true;
  // A drag lasts until the button goes up, even if the mouse leaves the thumb; outside the bar the
  // position just stays.
  if (!pressed_) dragging_ = false;
  if (dragging_ && Inside(mx, my, kBarX, kBarY, kThumbWidth, kBarHeight) && count_ > 0) {
    // Half a step is added to round to the nearest position. With 10 entries a step is 47 pixels:
    // at mouse y 300, (300 + 23 - 130) * 10 / 473 gives 4, where 170 * 10 / 473 would give 3.
    int at = std::clamp(my + (kThumbTravel / count_) / 2 - kBarY, 0, kThumbTravel) * count_ / kThumbTravel;
    if (at != position_) {
      position_ = at;
      Render();
    }
  }
  target.Blt(kBarX, ThumbY(), kThumbWidth, kThumbHeight, &chip_, dragging_ || over_thumb ? 24 : 0, 148, 2);
  // The entries and their voice icons.
  for (const EntryLayout& l : layouts_) {
    if (l.index < 0) continue;
    if (l.has_voice) {
      int iy = l.y + 20;
      bool over = Inside(mx, my, kIconX, iy, kIconSize, kIconSize);
      target.Blt(kIconX, iy, kIconSize, kIconSize, &chip_, over ? (pressed_ ? 48 : 24) : 0, 0, 2);
      if (over && released_) {
        const CBacklogRing::VoiceNames& voices = game_.Backlog().EntryVoices(l.index);
        // Each character's voice has its own channel, so all voices of the page start together.
        for (int k = 0; k < CBacklogRing::kVoices; ++k)
          if (!voices[static_cast<size_t>(k)].empty())
            game_.Sound().SystemPlay(CSoundChannels::kFirstVoice + k, voices[static_cast<size_t>(k)], 0, 0);
      }
    }
    target.Blt(0, l.y, 1024, l.height, &text_, 0, l.y, 2);
  }
}

void CHistory::Scroll(int delta) {
  // The upper limit is the count itself, not count - 1: the list can scroll to an empty view past
  // the newest entry.
  int at = std::clamp(position_ + delta, 0, count_);
  if (at == position_) return;
  position_ = at;
  Render();
}

// Phase 0 opens, 1 shows the list, 2 closes and 3 frees the surfaces. Without a spare surface or a
// started fade, opening draws straight to the target.
void CHistory::Frame() {
  CDirectDrawSurface& target = game_.Display().Secondary();
  switch (phase_) {
    case 0: {
      // The list cross-fades in over the game's picture.
      Render();
      game_.SuspendForScreen();
      phase_ = 1;
      CDirectDrawSurface* spare = fade_.Spare();
      if (spare) {
        DrawScreen(*spare);
        if (fade_.Start(this, kDefaultPriority, &target, spare)) break;
      }
      DrawScreen(target);
      break;
    }
    case 1: DrawScreen(target); break;
    case 2: {
      for (int c = CSoundChannels::kFirstVoice; c < CSoundChannels::kChannels; ++c) game_.Sound().SystemStop(c, 0);
      phase_ = 3;
      // Only the game main task can redraw the picture to fade back to. In other cases the next
      // frame simply ends the screen.
      CDirectDrawSurface* spare = fade_.Spare();
      if (GetOwner() == &game_ && spare && game_.RedrawGameScreen(spare))
        fade_.Start(this, kDefaultPriority, &target, spare);
      break;
    }
    default:
      Finish();
      Release();
      return;
  }
  // A release counts for one frame only; left set, it would repeat the click on each frame.
  released_ = false;
}

int CHistory::OnMessage(WindowHandle window, uint32_t message, WPARAM wparam, LPARAM lparam) {
  CGameTask::OnMessage(window, message, wparam, lparam);
  if (!running_ || phase_ != 1 || game_.Screens().IsYesNoOpen()) return 0;
  switch (message) {
    case WM_KEYDOWN:
      if (wparam == VK_PRIOR) Scroll(-1);
      if (wparam == VK_NEXT) {
        // True only at the empty view past the newest entry. Opened with 10 entries at position 9,
        // the first step down goes to 10 and the second closes the screen.
        if (position_ + 1 > count_)
          phase_ = 2;
        else
          Scroll(1);
      }
      break;
    case WM_MOUSEWHEEL: {
      // The high word is signed: 0xFF88 is -120. Only its sign is used, so a message moves one
      // entry however far the wheel turned.
      auto delta = static_cast<int16_t>((wparam >> 16) & 0xFFFF);
      if (delta < 0) {  // toward the player
        if (position_ < count_)
          Scroll(1);
        else
          phase_ = 2;
      } else if (delta > 0) {
        Scroll(-1);
      }
      break;
    }
    case WM_LBUTTONDOWN: pressed_ = true; break;
    case WM_LBUTTONUP:
      released_ = true;
      pressed_ = false;
      break;
    case WM_RBUTTONDOWN: return 1;
    case WM_RBUTTONUP: phase_ = 2; return 1;
    default: break;
  }
  return 0;
}
