/*
 * Runs the title menu as a state machine in state_. State 1 hands over to the demo, 2 to 7 fade
 * the menu in part by part, 8 rebuilds it at once, 9 starts the music and the idle clock, 10 takes
 * input, and 11 to 13 lead to a new story or the load screen. During a fade or under another
 * screen the task is off the task list, and Resume brings it back. OnMessage records input and its
 * time, and Frame acts on it.
 */
#include "screens/title_screen.h"

#include <string>

#include "audio/sound_channels.h"
#include "core/constants.h"
#include "core/log.h"
#include "core/mouse.h"
#include "platform/clock.h"
#include "platform/messages.h"

using namespace platform;

namespace {

// System channels of the title: 0 and 1 music, 2 the menu's sound.
constexpr int kMusicChannel = 1;
constexpr int kSoundChannel = 2;

}  // namespace

CTitle::CTitle(Host host) : host_(std::move(host)) {
  SetName(kTaskName);
  SetReceiverName("CTitle");
  SetHandler(0, &CTitle::Frame);
  SetHandler(1, &CTitle::Draw);
}

CTitle::~CTitle() = default;

// Also called by Frame to bring the menu back when a story does not start. Surfaces that already
// exist are used again.
void CTitle::Open(bool skip_demo) {
  Start(kPriority);
  pressed_ = clicked_ = right_clicked_ = mouse_moved_ = false;
  selected_ = kNone;
  LoadPartList(host_.load_layout, kLayout, parts_, kParts);
  if (!compose_.HasSurface()) compose_.Create(kScreenWidth, kScreenHeight);
  if (!before_.HasSurface()) before_.Create(kScreenWidth, kScreenHeight);
  before_.Clear(0, 0, 0);
  if (host_.load_picture && !chip_.HasSurface()) host_.load_picture(kChip, &chip_);
  state_ = skip_demo ? 2 : 1;
}

// A playing channel is left alone, so passing through state 9 again does not restart the music.
void CTitle::StartTitleMusic() {
  if (host_.sound && !host_.sound->SystemIsPlaying(kMusicChannel)) host_.sound->SystemPlay(kMusicChannel, kMusic, 0, 0);
}

void CTitle::PlaySelectSound() {
  if (host_.sound) host_.sound->SystemPlay(kSoundChannel, kSelectSound, 0, 0);
}

// Stops both music channels; the menu's sound on channel 2 plays on.
void CTitle::StopMusic(uint32_t fade_ms) {
  if (!host_.sound) return;
  host_.sound->SystemStop(0, fade_ms);
  host_.sound->SystemStop(kMusicChannel, fade_ms);
}

// Builds the picture a fade ends on: the background and the first `count` parts in their normal
// look. Parts count from 1, and a count of 0 gives the bare background.
void CTitle::ComposeParts(int count) {
  if (!compose_.HasSurface()) return;
  if (background_.HasSurface()) {
    compose_.Blt(0, 0, kScreenWidth, kScreenHeight, &background_, 0, 0, 0);
  } else {
    compose_.Clear(0, 0, 0);
  }
  for (int p = 1; p <= count; ++p) DrawPart(parts_[p], 0, &chip_, &compose_, 1);
}

void CTitle::FadeTo(uint32_t ms, int next) {
  CDirectDrawSurface* screen = host_.screen ? host_.screen() : nullptr;
  next_state_ = next;
  fade_from_ = state_;
  if (screen && screen->HasSurface()) {
    // The current screen is copied to give the fade a fixed starting picture.
    before_.Blt(0, 0, kScreenWidth, kScreenHeight, screen, 0, 0, 0);
    presentation::TransitionPictures pictures{screen, &before_, &compose_};
    if (fade_.Start(pictures, ms)) {
      // Set only once the fade has started, since Resume uses it to tell the end of a fade from
      // the return of another screen. The task leaves the list here and Resume sets the next
      // state.
      fading_ = true;
      fade_.SetOwner(this);
      fade_.SetCompletion(&CTitle::Resume);
      Finish();
      return;
    }
  }
  state_ = next;  // nothing to fade on: go on at once
}

void CTitle::Resume() {
  Start(kPriority);
  // A screen opened from the title came back: the state it left stays (8, or 13 after the load screen).
  if (!fading_) return;
  fading_ = false;
  bool skipped = fade_.decided1_ || fade_.decided2_;
  // The state set just above is overridden here: a click in the fade begun by state 4 goes
  // straight to 8 instead of 5.
  state_ = next_state_;
  // A click through the parts' fade-in shows the whole menu at once.
  if (skipped && fade_from_ >= 2 && fade_from_ <= 7) {
    state_ = 8;
    if (host_.sound && host_.sound->SystemIsPlaying(kSoundChannel)) host_.sound->SystemStop(kSoundChannel, 0);
  }
}

bool CTitle::OpenScreenFromTitle(StoryScreen screen) {
  // A screen this build does not have says so in the log and the menu stays.
  return host_.screens && host_.screens->OpenScreen(screen, this);
}

void CTitle::Frame() {
  switch (state_) {
    case 1:
      // State 0 has no case, so nothing more happens until Open sets a new state. Finish comes
      // before the story starts, so that the Open on failure can join the list again.
      state_ = 0;
      Finish();
      if (!host_.start_story || !host_.start_story(kDemo, true)) Open(true);  // no demo: the menu
      break;
    case 2:
      if (host_.load_picture) host_.load_picture(kBackground, &background_);
      ComposeParts(0);
      FadeTo(kFadeMs, 3);
      break;
    case 3:
    case 4:
    case 5:
    case 6:
    case 7:
      // State 3 composes one part, state 4 two, up to five in state 7, which goes on to 9 because
      // the menu is then complete.
      ComposeParts(state_ - 2);
      FadeTo(kFadeMs, state_ == 7 ? 9 : state_ + 1);
      break;
    case 8:
      if (host_.load_picture && !background_.HasSurface()) host_.load_picture(kBackground, &background_);
      // The bare background is enough, as Draw adds the parts itself in state 10.
      ComposeParts(0);
      FadeTo(0, 9);
      break;
    case 9:
      idle_since_ = GetTickCount();
      StartTitleMusic();
      state_ = 10;
      break;
    case 10:
      if (clicked_) HandleClick();
      // The state is tested again because HandleClick may have changed it; a click thus wins over
      // the idle time running out.
      if (state_ == 10 && GetTickCount() - idle_since_ >= kIdleMs) {
        StopMusic(2000);
        idle_since_ = GetTickCount();
        state_ = 1;
      }
      break;
    case 11:
      PlaySelectSound();
      StopMusic(1000);
      state_ = 0;
      Finish();
      if (!host_.start_story || !host_.start_story(kStory, false)) Open(true);
      break;
    case 12:
      // The stop has to come first, since StartTitleMusic does nothing while the channel is
      // playing.
      StopMusic(0);
      StartTitleMusic();
      PlaySelectSound();
      // State 13 runs when Resume puts the task back after the load screen. If that screen does
      // not open, the menu simply goes on in state 10.
      state_ = OpenScreenFromTitle(StoryScreen::kLoad) ? 13 : 10;
      if (state_ == 13) Finish();
      break;
    case 13: {
      // An empty name means that no save was chosen.
      std::string save = host_.chosen_save ? host_.chosen_save() : std::string();
      if (!save.empty()) {
        StopMusic(1000);
        state_ = 0;
        Finish();
        if (!host_.start_from_save || !host_.start_from_save(save)) Open(true);
        break;
      }
      // Back from the load screen without a save: the menu at once, the music from the start.
      StopMusic(0);
      StartTitleMusic();
      state_ = 8;
      break;
    }
    default: break;
  }
  // Hover comes after the click handling, so a click acts on the part selected in an earlier
  // frame. The click flags are cleared in every state, so a click made outside state 10 is not
  // kept for the menu.
  if (state_ == 10) Hover();
  clicked_ = false;
  right_clicked_ = false;
}

void CTitle::HandleClick() {
  switch (selected_) {
    case kNewGame: state_ = 11; break;
    case kLoad: state_ = 12; break;
    case kExtras:
      PlaySelectSound();
      // Music and state change only if the screen opened. State 8 is set before leaving, so that
      // the menu is rebuilt on return.
      if (OpenScreenFromTitle(StoryScreen::kGallery)) {
        StopMusic(0);
        if (host_.sound) host_.sound->SystemPlay(kMusicChannel, kExtrasMusic, 1, 1000);
        state_ = 8;
        Finish();
      }
      break;
    case kConfig:
      PlaySelectSound();
      if (OpenScreenFromTitle(StoryScreen::kConfig)) {
        state_ = 8;
        Finish();
      }
      break;
    case kQuit:
      PlaySelectSound();
      if (host_.request_quit) host_.request_quit();
      break;
    default: break;
  }
}

void CTitle::Hover() {
  if (!mouse_moved_) return;
  // The movement is used up even when a dialog is open; the selection then stays empty until the
  // mouse moves again.
  mouse_moved_ = false;
  selected_ = kNone;
  if (host_.screens && host_.screens->IsYesNoOpen()) return;
  int mx, my;
  Mouse().GetPosition(&mx, &my);
  // The loop does not stop at the first hit, so the highest-numbered part wins where parts
  // overlap.
  for (int p = 1; p <= kParts; ++p)
    if (PartContains(parts_[p], mx, my)) selected_ = p;
}

int CTitle::LookOf(int part) const {
  if (part != selected_) return 0;
  return pressed_ ? 2 : 1;
}

void CTitle::Draw() {
  CDirectDrawSurface* screen = host_.screen ? host_.screen() : nullptr;
  if (!screen || !screen->HasSurface()) return;
  if (background_.HasSurface()) screen->Blt(0, 0, kScreenWidth, kScreenHeight, &background_, 0, 0, 0);
  // Outside state 10 only the background is drawn; the parts seen while fading in come from
  // compose_.
  if (state_ == 10)
    for (int p = 1; p <= kParts; ++p) DrawPart(parts_[p], LookOf(p), &chip_, screen, 1);
}

int CTitle::OnMessage(WindowHandle window, uint32_t message, WPARAM wparam, LPARAM lparam) {
  bool dialog = host_.screens && host_.screens->IsYesNoOpen();
  switch (message) {
    case WM_KEYDOWN:
      // The confirm key acts as the left button on the part last selected by the mouse, but not
      // while a dialog is open. Any key restarts the idle time.
      if (IsConfirmKey(wparam) && !dialog) pressed_ = true;
      idle_since_ = GetTickCount();
      break;
    case WM_KEYUP:
      if (IsConfirmKey(wparam) && !dialog) {
        clicked_ = true;
        pressed_ = false;
      }
      idle_since_ = GetTickCount();
      break;
    case WM_MOUSEMOVE:
      mouse_moved_ = true;
      idle_since_ = GetTickCount();
      break;
    case WM_LBUTTONDOWN:
      pressed_ = true;
      idle_since_ = GetTickCount();
      break;
    case WM_LBUTTONUP:
      clicked_ = true;
      pressed_ = false;
      idle_since_ = GetTickCount();
      break;
    case WM_RBUTTONDOWN: idle_since_ = GetTickCount(); break;
    case WM_RBUTTONUP:
      right_clicked_ = true;
      idle_since_ = GetTickCount();
      break;
    default: break;
  }
  return CGameTask::OnMessage(window, message, wparam, lparam);
}
