/*
 * Runs the music room: a list of items that are played as music, shown as a movie or replayed as a
 * script, depending on what kind the list entry is. Each frame finds the part under the mouse and
 * acts on clicks, and drawing derives the looks from the same selection and from whether the music
 * channel is playing. Part n stands for items_[n - 1], and this offset runs through clicking,
 * looks and drawing.
 */
#include "screens/music_room.h"

#include "audio/sound_channels.h"
#include "core/constants.h"
#include "core/log.h"
#include "screens/title_screen.h"

namespace {

constexpr const char* kBackground = "bgm_BG.bmp";
constexpr const char* kChip = "bgm_chip.bmp";
constexpr const char* kFunctionChip = "function_chip.bmp";
constexpr int kMusicChannel = 1;
constexpr uint32_t kMusicFadeMs = 1000;

}  // namespace

CModeSound::CModeSound(ExtrasHost host) : CExtrasScreen(std::move(host), kTaskName, "CModeSound") {
  SetHandler(0, &CModeSound::Frame);
}

CModeSound::~CModeSound() = default;

bool CModeSound::Open() { return !IsOpen() && OpenScreen(); }

void CModeSound::LoadPictures() {
  // With -1, current_ + 1 is 0, which matches no part, so no item is highlighted until one is
  // chosen.
  current_ = -1;
  selected_ = kNone;
  if (host_.load_picture) {
    host_.load_picture(kBackground, &background_);
    host_.load_picture(kChip, &chip_);
    host_.load_picture(kFunctionChip, &function_chip_);
  }
  LoadPartList(host_.load_layout, kLayout, parts_, kParts, "CModeSound::Open");
  // Emptied first, so that a list that can't be read leaves no items from an earlier visit; item
  // parts are then neither drawn nor clickable.
  items_.clear();
  std::string text;
  if (host_.load_list && host_.load_list(kList, &text)) items_ = ParseMusicList(text);
  if (host_.sound) host_.sound->SystemStop(0, kMusicFadeMs);
}

void CModeSound::FreePictures() {
  for (CDirectDrawSurface* s : {&background_, &chip_, &function_chip_}) s->Release();
}

// The current item shows whether it plays: look 2 while system channel 1 plays, else look 1.
int CModeSound::ItemLook(int part) const {
  const bool held = part == selected_ && pressed_;
  if (part == current_ + 1) {
    // While the button is held on the current item it shows look 2 even if nothing plays, as
    // feedback for the press.
    if (held) return 2;
    return host_.sound && host_.sound->SystemIsPlaying(kMusicChannel) ? 2 : 1;
  }
  return LookOf(part, selected_);
}

void CModeSound::Frame() {
  if (!IsOpen()) return;
  const bool movie = host_.movie_playing && host_.movie_playing();
  // Clicks and selection are ignored while a movie plays or the screen isn't fully shown, but
  // EndOfFrame still runs in those frames.
  if (state_ == kShown && !movie) {
    selected_ = PartUnderMouse(parts_, kParts);
    // A right click wins over a left click arriving in the same frame.
    if (right_clicked_) {
      state_ = kClosing;
    } else if (clicked_) {
      HandleClick();
    }
  }
  EndOfFrame();
}

void CModeSound::HandleClick() {
  switch (selected_) {
    case kClose: state_ = kClosing; return;
    case kGallery:
    case kSceneList:
      // The room's own music gives way to the extras music, faded in over 1000 ms, before the
      // screen changes.
      if (host_.sound) {
        host_.sound->SystemStop(0, 0);
        host_.sound->SystemStop(kMusicChannel, 0);
        host_.sound->SystemPlay(kMusicChannel, CTitle::kExtrasMusic, 1, kMusicFadeMs);
      }
      LeaveTo(selected_ == kGallery ? StoryScreen::kGallery : StoryScreen::kSceneList);
      return;
    default: break;
  }
  if (selected_ < 1 || selected_ > kItemParts) return;
  const int item = selected_ - 1;
  // The list may be shorter than the item parts: with 10 entries, a click on part 11 gives item 10
  // and is ignored.
  if (item >= static_cast<int>(items_.size())) return;
  // Clicking the item that is playing stops it. current_ stays, so the item falls back to look 1
  // and the next click starts it again. Movies and scripts silence this channel first, so clicking
  // them again normally repeats them.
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
        host_.play_movie("movie\\" + file);
      } else if (!movie_reported_) {
        EngineLog().Write("CModeSound : movie items are not available in this build yet");
        movie_reported_ = true;
      }
      return;
    case MusicItemKind::kScript:
      if (host_.sound) {
        // Both channels are silenced before the replay starts, so room music does not run on into
        // the script.
        host_.sound->SystemStop(0, 0);
        host_.sound->SystemStop(kMusicChannel, 0);
      }
      Replay(file, kPlayMode);
      return;
    case MusicItemKind::kNone: return;
  }
}

void CModeSound::Closed() {
  if (host_.sound) {
    // Stops channels 5 to 19 inclusive as well as the music channel, before the title is opened.
    for (int channel = 5; channel <= 19; ++channel) host_.sound->SystemStop(channel, 0);
    host_.sound->SystemStop(kMusicChannel, 0);
  }
  OpenTitle();
}

void CModeSound::DrawScreen(CDirectDrawSurface* screen) {
  if (background_.HasSurface()) {
    screen->Blt(0, 0, kScreenWidth, kScreenHeight, &background_, 0, 0, 0);
  } else {
    screen->Clear(0, 0, 0);
  }
  for (int p = 1; p <= kParts; ++p) {
    // Only item parts without a list entry are skipped; the function parts after kItemParts are
    // drawn however short the list is.
    if (p <= kItemParts && p > static_cast<int>(items_.size())) continue;
    const int look = ItemLook(p);
    // A negative source x means the part has no picture for this look, so nothing is drawn for it.
    if (parts_[p].looks[look].source_x < 0) continue;
    if (p <= kItemParts) {
      DrawPart(parts_[p], look, &chip_, screen, 1);
    } else {
      DrawPart(parts_[p], look, &function_chip_, screen, 2);
    }
  }
}
