/*
 * Runs a room of buttons that play music, start a movie or replay a script. OnMessage only raises
 * flags; Frame finds the part under the mouse and acts on the click, and Draw chooses each part's
 * look from the same state. Parts count from 1 and items_ from 0, so item 4 belongs to part 5.
 * Whoever leaves the room clears open_ and finishes the task before the next screen is opened.
 */
#include "screens/music_room.h"

#include "audio/sound_channels.h"
#include "core/constants.h"
#include "core/log.h"
#include "core/mouse.h"
#include "platform/messages.h"
#include "screens/title_screen.h"

using namespace platform;

namespace {

constexpr const char* kBackground = "bgm_BG.bmp";
constexpr const char* kChip = "bgm_chip.bmp";
constexpr const char* kFunctionChip = "function_chip.bmp";
constexpr int kMusicChannel = 1;
constexpr uint32_t kFadeMs = 1000;

}  // namespace

CModeSound::CModeSound(ExtrasHost host) : host_(std::move(host)) {
  SetName(kTaskName);
  SetReceiverName("CModeSound");
  SetHandler(0, &CModeSound::Frame);
  SetHandler(1, &CModeSound::Draw);
}

CModeSound::~CModeSound() = default;

bool CModeSound::Open() {
  if (open_) return false;
  open_ = true;
  Start(kPriority);
  // With -1 the current part works out as 0, which no button has, so none is highlighted.
  current_ = -1;
  selected_ = kNone;
  pressed_ = clicked_ = right_clicked_ = false;
  if (host_.load_picture) {
    host_.load_picture(kBackground, &background_);
    host_.load_picture(kChip, &chip_);
    host_.load_picture(kFunctionChip, &function_chip_);
  }
  LoadPartList(host_.load_layout, kLayout, parts_, kParts, "CModeSound::Open");
  items_.clear();
  std::string text;
  if (host_.load_list && host_.load_list(kList, &text)) items_ = ParseMusicList(text);
  // Only channel 0 is faded out; music already on kMusicChannel goes on until an item or a
  // function button is clicked, or the room closes.
  if (host_.sound) host_.sound->SystemStop(0, kFadeMs);
  return true;
}

// The current item keeps a highlight without the mouse: look 2 while its music plays or it is held
// down, look 1 once the music has stopped. Other parts show 1 under the mouse, 2 when also
// pressed, and 0 elsewhere.
int CModeSound::LookOf(int part) const {
  const bool held = part == selected_ && pressed_;
  if (part == current_ + 1) {
    if (held) return 2;
    return host_.sound && host_.sound->SystemIsPlaying(kMusicChannel) ? 2 : 1;
  }
  if (part != selected_) return 0;
  return held ? 2 : 1;
}

void CModeSound::Frame() {
  int mx = 0, my = 0;
  Mouse().GetPosition(&mx, &my);
  selected_ = kNone;
  // While the dialog is open nothing is selected, so the buttons behind it do not light up. If
  // rectangles overlap, the highest part number wins.
  if (!(host_.screens && host_.screens->IsYesNoOpen()))
    for (int p = 1; p <= kParts; ++p)
      if (PartContains(parts_[p], mx, my)) selected_ = p;
  if (right_clicked_) {
    Close();
  } else if (clicked_) {
    HandleClick();
  }
  clicked_ = right_clicked_ = false;
}

void CModeSound::HandleClick() {
  switch (selected_) {
    case kClose: Close(); return;
    case kGallery:
    case kSceneList:
      // The extras music is started again here, so the next screen does not inherit the item that
      // was playing.
      if (host_.sound) {
        host_.sound->SystemStop(0, 0);
        host_.sound->SystemStop(kMusicChannel, 0);
        host_.sound->SystemPlay(kMusicChannel, CTitle::kExtrasMusic, 1, kFadeMs);
      }
      LeaveTo(selected_ == kGallery ? StoryScreen::kGallery : StoryScreen::kSceneList);
      return;
    default: break;
  }
  if (selected_ < 1 || selected_ > kItemParts) return;
  const int item = selected_ - 1;
  // The layout has 17 item buttons but the list may be shorter: with 5 items, parts 6 to 17 do
  // nothing.
  if (item >= static_cast<int>(items_.size())) return;
  // current_ is kept when the music stops, so the item stays marked and another click plays it
  // again.
  if (item == current_ && host_.sound && host_.sound->SystemIsPlaying(kMusicChannel)) {
    host_.sound->SystemStop(kMusicChannel, 0);
    return;
  }
  current_ = item;
  PlayItem(item);
}

void CModeSound::PlayItem(int item) {
  const std::string& file = items_[static_cast<size_t>(item)];
  switch (MusicItemKindOf(file)) {
    case MusicItemKind::kMusic:
      if (!host_.sound) return;
      host_.sound->SystemStop(kMusicChannel, 0);
      host_.sound->SystemPlay(kMusicChannel, file, 1, 0);
      return;
    case MusicItemKind::kMovie:
      if (host_.sound) host_.sound->SystemStop(kMusicChannel, 0);
      if (host_.play_movie) {
        // The hook gets a path inside the movie folder, as the list holds only the file name.
        host_.play_movie("movie\\" + file);
      } else if (!movie_reported_) {
        EngineLog().Write("CModeSound : movie items are not available in this build yet");
        // Open does not reset this flag, so the log gets the line once per object, however often
        // it is clicked.
        movie_reported_ = true;
      }
      return;
    case MusicItemKind::kScript:
      if (host_.sound) {
        host_.sound->SystemStop(0, 0);
        host_.sound->SystemStop(kMusicChannel, 0);
      }
      // The room leaves only if the replay is accepted; otherwise it stays open with its music
      // stopped.
      if (host_.replay && host_.replay(file, kPlayMode)) {
        open_ = false;
        Finish();
      }
      return;
    case MusicItemKind::kNone: return;
  }
}

void CModeSound::LeaveTo(StoryScreen screen) {
  open_ = false;
  Finish();
  // If the next screen does not open, the task is started again with its pictures, items and
  // current item as they were, because nothing was freed.
  if (!host_.screens || !host_.screens->OpenScreen(screen, this)) {
    open_ = true;
    Start(kPriority);
  }
}

void CModeSound::Close() {
  if (host_.sound) {
    // The room plays only on kMusicChannel, but sounds left on channels 5 to 19 are also cut so
    // that they do not run on into the title.
    for (int channel = 5; channel <= 19; ++channel) host_.sound->SystemStop(channel, 0);
    host_.sound->SystemStop(kMusicChannel, 0);
  }
  open_ = false;
  Finish();
  if (host_.screens) host_.screens->OpenScreen(StoryScreen::kTitleWithoutIntro, nullptr);
}

void CModeSound::Draw() {
  CDirectDrawSurface* screen = host_.screen ? host_.screen() : nullptr;
  if (!screen || !screen->HasSurface()) return;
  if (background_.HasSurface()) {
    screen->Blt(0, 0, kScreenWidth, kScreenHeight, &background_, 0, 0, 0);
  } else {
    screen->Clear(0, 0, 0);
  }
  for (int p = 1; p <= kParts; ++p) {
    // Buttons beyond the end of the list are not drawn, matching HandleClick, which ignores them.
    if (p <= kItemParts && p > static_cast<int>(items_.size())) continue;
    const int look = LookOf(p);
    // A negative source x marks a look that has no picture, so the background shows there.
    if (parts_[p].looks[look].source_x < 0) continue;
    if (p <= kItemParts) {
      DrawPart(parts_[p], look, &chip_, screen, 1);
    } else {
      DrawPart(parts_[p], look, &function_chip_, screen, 2);
    }
  }
}

int CModeSound::OnMessage(WindowHandle window, uint32_t message, WPARAM wparam, LPARAM lparam) {
  const bool dialog = host_.screens && host_.screens->IsYesNoOpen();
  switch (message) {
    case WM_LBUTTONDOWN: pressed_ = true; break;
    case WM_LBUTTONUP:
      if (!dialog) {
        clicked_ = true;
        pressed_ = false;
      }
      break;
    case WM_RBUTTONUP:
      if (!dialog) right_clicked_ = true;
      break;
    default: break;
  }
  return CGameTask::OnMessage(window, message, wparam, lparam);
}
