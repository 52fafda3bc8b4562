#include "story/game_main.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/log.h"
#include "core/mouse.h"
#include "core/task.h"
#include "graphics/draw.h"
#include "platform/clock.h"
#include "platform/file_watch.h"
#include "platform/messages.h"
#include "platform/shell.h"
#include "resources/archive.h"
#include "resources/game_files.h"
#include "script/text_util.h"
#include "story/command_codes.h"
#include "story/commands/choice_commands.h"
#include "story/commands/image_commands.h"
#include "story/commands/sound_commands.h"
#include "story/commands/system_commands.h"
#include "story/commands/tarot_commands.h"
#include "story/commands/transition_commands.h"
#include "story/commands/weather_commands.h"
#include "story/commands/window_commands.h"

using namespace platform;

namespace {

constexpr const char* kTaskName = "CGameMain";
constexpr uint32_t kAutoStepMs = 500;
constexpr uint32_t kFirstFrameFadeMs = 1000;

// Collects what the scene needs from outside. Null pointers are passed on as they are.
presentation::SceneServices SceneServicesOf(CPictureLoader* pictures, CPreloadList* preloaded, CGameFiles* files) {
  presentation::SceneServices services;
  services.files = files;
  services.pictures = pictures;
  services.preloaded = preloaded;
  // The mask keeps 15 bits, so the result lies in 0..32767 whatever the library's RAND_MAX is.
  services.random = [] { return std::rand() & 0x7FFF; };
  return services;
}

}  // namespace

// Builds the parts and ties them together with callbacks that capture this, so the object must
// stay at its address. Members are built in the order of their declaration: messages_ has to be
// declared before choices_, which takes the address of its choice record. Without game files the
// parts get a null picture loader.
CGameMain::CGameMain(const Services& services)
    : tasks_(services.tasks),
      display_(services.display),
      variables_(services.variables),
      files_(services.files),
      screens_(services.screens),
      interpreter_(services.variables, services.files, *this),
      pictures_(services.game_files, services.error_log),
      scene_(SceneServicesOf(services.game_files ? &pictures_ : nullptr, &preloaded_, services.game_files)),
      messages_(&text_renderer_, &message_text_, services.game_files ? &pictures_ : nullptr),
      choices_(
          {services.game_files ? &pictures_ : nullptr, &message_text_, &text_renderer_, &messages_.ChoiceRecord()}),
      sound_(services.game_files, &services.tasks) {
  SetName(kTaskName);
  SetHandler(0, &CGameMain::Frame);
  SetHandler(1, &CGameMain::Draw);
  // The surface is fetched at each call and not stored, so a change of the display's surface is
  // followed.
  draw_messages_.SetTarget([this] { return &display_.Secondary(); });
  game_files_ = services.game_files;
  error_log_ = services.error_log;
  draw_messages_.SetOverlays([this](CDirectDrawSurface* target) { scene_.DrawOverlays(target); },
                             [this](CDirectDrawSurface* target) {
                               // The choice list lies over the windows, and goes with them when they hide.
                               if (windows_hidden_) return;
                               choices_.Draw(target, GetTickCount(),
                                             [this](const story::ChoiceEntry& entry) { ChoiceDecided(entry); });
                             });
  // A picture of the event-CG list shown for the first time is recorded in the option file's seen bits,
  // which unlock the gallery's picture entries.
  scene_.Services().event_cg_index = [this](std::string_view name) {
    // A name that is not in the list gives -1, which MarkSeen ignores.
    const int index = EventCgIndex(name);
    ::MarkSeen(seen_images_, index);
    return index;
  };
  messages_.SetBacklogSink([this](const MessageRecord& record) { backlog_.Add(record, message_text_); });
  movie_player_.SetServices({&tasks_, game_files_, game_files_ ? &pictures_ : nullptr, &display_, nullptr,
                             [this] { return screens_.IsYesNoOpen(); }});
  scene_.Services().movie_playing = [this] { return interpreter_.MovieRunning(); };
  scene_.Services().lay_movie = [this](CDirectDrawSurface* target, int mode, int highlight) {
    return story::LayMovie(MovieTargetsOf(), interpreter_, target, mode, highlight);
  };
  // Comes last, because the commands take the scene's services and the members prepared above.
  RegisterCommands();
}

// Gathers the references the movie functions work on. It is built anew for each call and owns
// nothing.
story::MovieTargets CGameMain::MovieTargetsOf() {
  return {movie_player_, movie_, movie_frame_, game_files_, game_files_ ? &pictures_ : nullptr, &highlights_};
}

CGameMain::~CGameMain() {
  // The list holds plain pointers to the tasks, so whatever is still linked must leave before the
  // members are destroyed. Contains guards each Unlink because any of these tasks may already have
  // ended.
  if (tasks_.Contains(this)) tasks_.Unlink(this);
  // The tasks it owns leave the list with it.
  for (CTask* task : transitions_.All()) {
    if (tasks_.Contains(task)) tasks_.Unlink(task);
  }
  for (CTask* task : {static_cast<CTask*>(&weather_.rain), static_cast<CTask*>(&weather_.snow),
                      static_cast<CTask*>(&weather_.leaves), static_cast<CTask*>(&draw_messages_)}) {
    if (tasks_.Contains(task)) tasks_.Unlink(task);
  }
}

void CGameMain::ReportUnavailable(std::string_view what) {
  // The insertion succeeds only for a name not reported before, so each name is logged once.
  if (!reported_.emplace(what).second) return;
  EngineLog().Write(std::string(what) + " is not available in this build yet; the story goes on");
}

// Fills the interpreter's command table family by family. FillUnavailable has to stay last, since
// it takes the names that are still without a handler.
void CGameMain::RegisterCommands() {
  script::CommandTable& table = interpreter_.Commands();
  RegisterSystemCommands(table, *this);
  // Pictures and transitions become instant in skip mode or with effects off, whereas the window
  // commands below ask only about skip mode.
  story::RegisterImageCommands(table, scene_, interpreter_, [this] { return Skipping() || EffectSkip(); });
  story::RegisterWindowCommands(table, messages_, variables_,
                                {[this] { return Skipping(); }, [this](bool shown) { SetSystemIcon(shown); }});
  auto display = [this] { return &display_.Secondary(); };
  story::RegisterTransitionCommands(
      table, interpreter_,
      {scene_, transitions_, display, scene_.Services().pictures, [this] { return Skipping() || EffectSkip(); },
       [this](presentation::CTransition& transition) { HandOverTo(transition); }});
  story::RegisterWeatherCommands(table, interpreter_,
                                 {weather_, weather_settings_, display, scene_.Services().pictures});
  RegisterSoundCommands(
      table, sound_, variables_,
      {[this] { return Skipping(); }, [this](int k, std::string_view name) { backlog_.RegisterVoice(k, name); }});
  story::RegisterMovieCommands(table, interpreter_, MovieTargetsOf());
  story::RegisterChoiceCommands(table, choices_, read_flags_, interpreter_,
                                {[](int* x, int* y) { Mouse().GetPosition(x, y); },
                                 [this] {
                                   // Skip comes back after the decision only with the choice switch off.
                                   if (settings_.Int(CSettingsBlock::kChoiceSwitch) == 1) {
                                     // With the choice switch on, skip mode does not come back
                                     // after the decision, even if it was active when the list
                                     // opened.
                                     choices_.resume_skip = 0;
                                   } else if (Skipping()) {
                                     choices_.resume_skip = 1;
                                   }
                                   // "直前選択肢へ" comes back here.
                                   if (PlayMode() == script::kPlayNormal) WriteSave(story::kChoiceSaveFile);
                                 }});
  story::RegisterTarotCommands(table, tarot_, interpreter_, {[this] { return OpenScreen(StoryScreen::kTarot); }});
  // Every family that has not registered yet: its commands log once and do nothing.
  table.FillUnavailable([this](std::string_view name) { ReportUnavailable("<" + std::string(name) + ">"); });
}

// ---- Conditions ----

bool CGameMain::IsGameMainRunning() const { return tasks_.Contains(this) != 0 && !IsKilled(); }

bool CGameMain::IsWheelEnabled() const { return settings_.Int(CSettingsBlock::kMouseWheel) == 1; }

// TrySetSkip and TrySetAuto refuse to switch on while this is true.
bool CGameMain::IsChoiceShown() const { return choices_.Shown() || choices_.MaskOpen(); }

bool CGameMain::ScreenMayOpen() const {
  // No blocking movie: the movie flag is clear, or the movie loops (a looping image movie plays under the
  // story and never holds it).
  return !interpreter_.MovieRunning() || movie_player_.loop_ == 1;
}

// ---- Starting and ending a game ----

void CGameMain::PrepareAtStartup() {
  // The defaults come first so that the option file, read below, can replace them. It also comes
  // after LoadVariables because it reads into the variables too.
  settings_.SetDefaults();
  variables_.LoadVariables(files_);
  ReadOptionFile();
  if (scene_.Services().files) {
    scene_.LoadAliasTable();
    preloaded_.Load(scene_.Services().files, &pictures_);
  }
  text_renderer_.Initialise();
  message_text_.SetPictureLoader(scene_.Services().files ? &pictures_ : nullptr);
  message_text_.LoadIconList(scene_.Services().files);
  messages_.Initialise();
  // Needs the settings from the option file, as do the choice of display mode below and the read
  // flags' use later.
  ApplySoundSettings();
  LoadReadFlags();
  if (settings_.Int(CSettingsBlock::kWindowed) == 1) {
    if (display_.IsFullscreen()) display_.SetFullscreen(0);
  } else if (settings_.Int(CSettingsBlock::kFullscreenVariant) == 1) {
    display_.SetFullscreenWide(1);
  } else {
    display_.SetFullscreen(1);
  }
}

// Resets everything that belongs to one playthrough and loads the script. It leaves the task list
// alone apart from the movie; StartGame does the rest.
void CGameMain::NewStory(std::string_view script) {
  windows_hidden_ = 0;
  backlog_.Clear();
  NewMessageWindows();
  tarot_.fill(TarotEntry());
  story::StopMovie(MovieTargetsOf(), interpreter_);
  highlights_.Load(files_);
  scene_.Create(kDefaultImageSlots);
  // A new game starts on black, not on the last picture of the game before it (the demo's, say).
  scene_.SceneCache().Clear(0, 0, 0);
  scene_.Zoom().Create(kDefaultZoomViews);
  scene_.SetLetterbox(false, true);
  scene_.SetAnimating(false);
  weather_settings_ = presentation::WeatherSettings();
  choices_.NewGame();
  // No page has been shown yet, so the skip check treats the start as unread.
  shown_page_read_ = false;
  // The old script's state goes before the new script is loaded.
  interpreter_.ResetScript();
  interpreter_.LoadScript(script);
  sound_.InitChannels(CSoundChannels::kChannels);
}

bool CGameMain::StartGame(std::string_view script) {
  std::string name(script.empty() ? std::string_view(kEntryScript) : script);
  Start(kPriority);
  advance_request_ = false;
  sound_.SetBgmLowered(false);
  button_mark_ = 0;
  NewStory(name);
  if (interpreter_.Script().Name().empty()) {
    // Nothing to play: say so plainly instead of showing a black screen that never moves.
    Finish();
    platform::MessageBox(nullptr, name + " がありません。", "ERROR", MB_OK | MB_ICONERROR);
    return false;
  }
  variables_.LoadVariables(files_);
  ReadOptionFile();
  TrySetSkip(0);
  TrySetAuto(0);
  interpreter_.SetPlayMode(script::kPlayNormal);
  interpreter_.RefreshSceneTitle();
  system_icon_ = 0;
  screens_.ShowSystemButtons(false);
  interpreter_.CancelWait();
  if (!tasks_.Contains(&draw_messages_)) draw_messages_.Start(CDrawMessage::kPriority);
  story_running_ = true;
  // The new game reads every file afresh: what changed before it is no news.
  if (file_watch_) file_watch_->TakeChanges();
  FadeInFirstFrame();
  return true;
}

void CGameMain::FadeInFirstFrame() {
  // The first frame of the game (its scene and empty windows) fades in over a second from whatever the
  // display shows; the story waits for the fade.
  CDirectDrawSurface& display = display_.Secondary();
  CDirectDrawSurface& before = scene_.PreviousScene();
  // Without both surfaces there is nothing to fade from, so the game simply starts without the
  // fade.
  if (!display.HasSurface() || !before.HasSurface()) return;
  const CDirectDrawSurface& cache = scene_.SceneCache();
  // The surface is kept between calls and made again only when the size of the scene cache has
  // changed. Create returns 0 for success.
  if (first_frame_.Width() != cache.Width() || first_frame_.Height() != cache.Height()) {
    first_frame_.Release();
    if (first_frame_.Create(cache.Width(), cache.Height()) != 0) return;
  }
  // The logical screen starts at the left of the display surface (the wide layout shifts it when presenting).
  before.Blt(0, 0, before.Width(), before.Height(), &display, 0, 0, 0);
  // Draws over the display, which is why its old picture was copied to the previous scene first.
  Draw();
  draw_messages_.DrawPhase();  // the windows as they open
  first_frame_.Blt(0, 0, first_frame_.Width(), first_frame_.Height(), &display, 0, 0, 0);
  presentation::TransitionPictures pictures{&display, &before, &first_frame_};
  // The story is handed over only if the transition really started; otherwise nothing would call
  // Resume and the game would stand still.
  if (transitions_.cross.Start(pictures, kFirstFrameFadeMs)) HandOverTo(transitions_.cross);
}

void CGameMain::Resume() {
  Start(kPriority);
  advance_request_ = false;
  // A looping image movie that a screen over the story stopped plays again.
  if (interpreter_.MovieRunning() && movie_.loop == 1 && settings_.Int(CSettingsBlock::kLayerMovies) == 1 &&
      !movie_player_.IsRunning())
    story::RestoreMovie(MovieTargetsOf(), interpreter_, 1);
  ResumeWeather();
  if (messages_suspended_) {
    messages_suspended_ = false;
    draw_messages_.SetSuspended(0);
    // The bar comes back with the windows: a window the player hid keeps its bar hidden until it is shown.
    screens_.ShowSystemButtons(system_icon_ != 0 && !windows_hidden_);
  }
}

void CGameMain::ShutDownStory() {
  // A transition still running (the demo ended by a click during one) must not hand the screen back to a
  // game that has ended.
  for (presentation::CTransition* transition : transitions_.All())
    if (tasks_.Contains(transition)) {
      transition->SetOwner(nullptr);
      transition->Finish();
    }
  story::StopMovie(MovieTargetsOf(), interpreter_);
  voicing_.Stop();
  page_said_.clear();
  page_speaker_.clear();
  last_said_.clear();
  last_speaker_.clear();
  sound_.StopAllChannels(interpreter_.PlayMode());
  interpreter_.ResetScript();
  scene_.Release();
  scene_.Zoom().Release();
  choices_.Release();
  SaveReadFlags();
  story::StopWeather(weather_);
  weather_suspended_.clear();
  if (tasks_.Contains(&draw_messages_)) draw_messages_.Finish();
  messages_suspended_ = false;
  story_running_ = false;
  if (tasks_.Contains(this)) Finish();
}

// Ends the game and opens the screen it was started from, chosen by the play mode. A mode without
// a case leads to the title without its intro.
void CGameMain::LeaveGame() {
  display_.SetFrameRate(30);
  screens_.CloseStoryScreens();
  history_.Close();
  ShutDownStory();
  int mode = interpreter_.PlayMode();
  StoryScreen next = StoryScreen::kTitleWithoutIntro;
  switch (mode) {
    case script::kPlayNormal: next = StoryScreen::kTitle; break;
    case script::kPlayGallery: next = StoryScreen::kGallery; break;
    case script::kPlaySceneList: next = StoryScreen::kSceneList; break;
    case script::kPlayMusicRoom: next = StoryScreen::kMusicRoom; break;
    case script::kPlayTreasure: next = StoryScreen::kTreasure; break;
    case script::kPlayDemo:
      next = StoryScreen::kTitle;
      // The demo is the one mode reset here, so that what follows the title runs as a normal game.
      interpreter_.SetPlayMode(script::kPlayNormal);
      break;
    default: break;
  }
  screens_.OpenScreen(next, nullptr);
  WriteOptionFile();
}

// Saves at the end of the program. ShutDownStory already writes the read flags, so they are saved
// separately only when no story runs.
void CGameMain::AtExit() {
  WriteOptionFile();
  if (story_running_) {
    ShutDownStory();
  } else {
    SaveReadFlags();
  }
}

// ---- Read flags ----

std::string CGameMain::ReadFlagPath() const {
  // Without game files the path is empty.
  return game_files_ ? game_files_->DataPath(std::string(story::CReadFlagStore::kFolder) + "\\" +
                                             story::CReadFlagStore::kFileName)
                     : std::string();
}

// Builds the store from the scripts in the archive and then reads the saved flags into it.
// Tracking is off from the start and comes on only after Build, so an early return leaves nothing
// tracked and SaveReadFlags writes nothing.
void CGameMain::LoadReadFlags() {
  read_flags_.Clear();
  read_flags_.SetTracking(false);
  if (game_files_ == nullptr || !game_files_->ReadFromArchives()) return;  // loose files: every page is read
  const CArchive& scripts = game_files_->Archive(script::kScriptSlot);
  std::vector<std::string> names;
  // Walks the index in its sorted order but takes each name as the archive's entry spells it, not
  // the normalised key.
  for (const auto& [normalised, index] : scripts.SortedIndex()) names.push_back(scripts.Entries()[index].name);
  read_flags_.Build(names, [this](std::string_view name, std::vector<char>* text) {
    return files_.LoadFile(name, script::kScriptSlot, text);
  });
  read_flags_.SetTracking(true);
  read_flags_.Load(ReadFlagPath(), error_log_);
}

void CGameMain::SaveReadFlags() {
  // Without tracking there are no flags worth keeping, and an existing file must not be replaced
  // by an empty store.
  if (read_flags_.Tracking()) read_flags_.Save(ReadFlagPath());
}

// The file lies in the data folder, which is known only once the application has set it up: the path is
// taken at the first use, not when the game main task is made.
void CGameMain::LocateOptionFile() {
  if (option_file_.Path().empty() && scene_.Services().files)
    option_file_.SetPath(scene_.Services().files->DataPath("sys/option.dat"));
}

int CGameMain::EventCgIndex(std::string_view picture) {
  // The list is read on first use, once the archives are open.
  if (!event_cgs_loaded_ && game_files_) {
    event_cgs_.Load(*game_files_);
    // Set even if the load failed, so a missing list is looked for and logged once, not at every
    // picture.
    event_cgs_loaded_ = true;
  }
  return event_cgs_.Find(picture);
}

void CGameMain::ReadOptionFile() {
  LocateOptionFile();
  option_file_.Read(variables_, settings_, seen_images_);
}

void CGameMain::WriteOptionFile() {
  LocateOptionFile();
  option_file_.Write(variables_, settings_, seen_images_);
}

// Takes the game off the list at once. Unlike ShutDownStory it saves nothing and stops neither
// sound nor movie.
void CGameMain::Release() {
  if (tasks_.Contains(this)) tasks_.Unlink(this);
  interpreter_.ResetScript();
  story_running_ = false;
}

// ---- The frame ----

// Whether every character of the current window is displayed, and showing the rest at once.
bool CGameMain::PageComplete() { return messages_.AllShown(); }

void CGameMain::CompletePage() { messages_.ShowAll(); }

// The message windows as a new game has them, in the configured text, read and window colours.
void CGameMain::NewMessageWindows() {
  uint8_t text[3], read[3];
  for (size_t i = 0; i < 3; ++i) {
    // A colour setting is three consecutive bytes starting at its key.
    text[i] = settings_.Byte(CSettingsBlock::kTextColour + i);
    read[i] = settings_.Byte(CSettingsBlock::kReadColour + i);
  }
  std::copy(text, text + 3, message_text_.colour);
  std::copy(read, read + 3, message_text_.read_colour);
  messages_.NewGame(text);
  messages_.LoadDefaultFrame(
      settings_.Byte(CSettingsBlock::kWindowTint), settings_.Byte(CSettingsBlock::kWindowTint + 1),
      settings_.Byte(CSettingsBlock::kWindowTint + 2), settings_.Byte(CSettingsBlock::kWindowOpacity));
}

void CGameMain::SyncSelfVoicing() {
  voicing_.SetEnabled(settings_.Int(CSettingsBlock::kSelfVoicing) == 1);
  voicing_.Frame();
}

void CGameMain::Frame() {
  if (file_watch_) TakeFileChanges();
  SyncSelfVoicing();
  if (settings_.Int(CSettingsBlock::kSkipRequest)) {
    settings_.SetInt(CSettingsBlock::kSkipRequest, 0);
    TrySetSkip(1);
  }
  if (settings_.Int(CSettingsBlock::kAutoRequest)) {
    settings_.SetInt(CSettingsBlock::kAutoRequest, 0);
    TrySetAuto(1);
  }
  if (CheckTitleReturn()) return;
  if (ChoiceFrame()) return;
  if (Skipping()) {
    interpreter_.CancelWait();
    if (interpreter_.KeyWaiting()) interpreter_.ReleaseKeyWait();
  }
  // The music comes back up once no voice plays.
  sound_.FrameUpdate();
  const bool movie_holds = story::MovieHoldsScript(interpreter_, movie_player_);
  // Skip passes text, not a movie that holds the script: the movie keeps the frame pace it has without
  // skip, so that it ends after the same frames (and on the headless clock after the same time).
  const int frame_rate = Skipping() && !movie_holds ? 0 : 30;
  if (display_.Timer().FrameRate() != frame_rate) display_.SetFrameRate(frame_rate);
  if (movie_holds) {
    advance_request_ = false;  // a click on the movie does not turn the page after it
    return;
  }
  if (interpreter_.WaitPending()) return;  // an advance request stays pending
  // The auto delay counts from the moment the page's last character started.
  if (messages_.TypedTime() != typed_time_) {
    typed_time_ = messages_.TypedTime();
    if (AutoMode()) settings_.SetInt(CSettingsBlock::kAutoTimer, static_cast<int32_t>(typed_time_));
  }
  if (AutoMode() && interpreter_.KeyWaiting() && PageComplete() && !VoicePlaying() && !voicing_.Speaking()) {
    int32_t speed =
        settings_.Int(interpreter_.VoiceAtWait() ? CSettingsBlock::kAutoSpeed : CSettingsBlock::kAutoSpeedCopy);
    uint32_t delay = static_cast<uint32_t>(13 - speed) * kAutoStepMs;
    uint32_t now = GetTickCount();
    if (now - static_cast<uint32_t>(settings_.Int(CSettingsBlock::kAutoTimer)) > delay) {
      interpreter_.ReleaseKeyWait();
      settings_.SetInt(CSettingsBlock::kAutoTimer, static_cast<int32_t>(now));
    }
  }
  if (interpreter_.KeyWaiting()) {
    if (advance_request_) {
      if (!PageComplete()) {
        CompletePage();
      } else {
        interpreter_.ReleaseKeyWait();
      }
    }
  } else {
    step_start_ = interpreter_.ReadPosition();
    step_script_ = interpreter_.Script().Name();
    interpreter_.StepScript();
    arrow_ = kArrowNone;
  }
  advance_request_ = false;
  mouse_moved_ = 0;
  if (button_mark_ == 1) button_mark_ = 2;
}

bool CGameMain::ChoiceFrame() {
  int x = 0, y = 0;
  Mouse().GetPosition(&x, &y);
  if (choices_.ListOpen()) {
    if (!windows_hidden_) {
      if (mouse_moved_) choices_.MouseMoved(x, y);
      if (arrow_ == kArrowUp) choices_.MoveCursor(-1);
      if (arrow_ == kArrowDown) choices_.MoveCursor(1);
      arrow_ = kArrowNone;
      if (advance_request_) {
        // A list that came back with a load (or a quick load) did not open in this story, so it has no
        // choice save yet: the one "直前選択肢へ" comes back to is written as the pick is made.
        if (PlayMode() == script::kPlayNormal && choices_.EntryOfRow(choices_.Cursor()) != nullptr &&
            !SaveExists(story::kChoiceSaveFile))
          WriteSave(story::kChoiceSaveFile);
        choices_.Decide(GetTickCount());
      }
    }
  } else if (choices_.MaskOpen()) {
    if (advance_request_) {
      int k = choices_.MaskEntryAt(x, y);
      if (k >= 0) {
        const story::MaskEntry& m = choices_.Mask(k);
        if (interpreter_.JumpToFile(script::FieldText(m.file, sizeof m.file),
                                    script::FieldText(m.label, sizeof m.label)))
          choices_.CloseMask();
      }
    }
  } else if (choices_.Blinking()) {
    return true;  // the script waits for the blink; an advance made now stays pending
  } else {
    return false;
  }
  advance_request_ = false;
  mouse_moved_ = 0;
  if (button_mark_ == 1) button_mark_ = 2;
  return true;
}

// Called from the overlay drawing once an entry is decided. It marks the option, jumps to its
// target, moves the shown text to the backlog and brings skip mode back if it was interrupted.
void CGameMain::ChoiceDecided(const story::ChoiceEntry& entry) {
  read_flags_.MarkOptionChosen(static_cast<uint32_t>(entry.number));
  interpreter_.JumpToFile(script::FieldText(entry.file, sizeof entry.file),
                          script::FieldText(entry.label, sizeof entry.label));
  // The page before the list goes into the backlog, then the list as it was shown, as an entry of its own.
  messages_.ClearWindow(messages_.Current());
  if (messages_.ChoiceRecord().count > 0) backlog_.Add(messages_.ChoiceRecord(), message_text_);
  // Emptied only after the backlog has taken it, so the next list starts with a clean record.
  message_text_.Clear(&messages_.ChoiceRecord());
  if (choices_.resume_skip) {
    // Cleared before the attempt, so a refused skip does not come back after a later choice.
    choices_.resume_skip = 0;
    TrySetSkip(1);
  }
}

// Composes the scene onto the display surface and passes the current modes to the message display,
// whose own task draws the windows. FadeInFirstFrame and RedrawGameScreen call it directly as
// well, outside the normal frame.
void CGameMain::Draw() {
  CDirectDrawSurface& target = display_.Secondary();
  // "movie.ini" is read only while an image movie runs.
  const int layer_movies = interpreter_.MovieRunning() && game_files_ ? game_files_->MoviesEnabled() : 1;
  scene_.ComposeFrame(&target, layer_movies, layer_movies);
  if (choices_.MaskOpen() && !windows_hidden_) {
    int x = 0, y = 0;
    Mouse().GetPosition(&x, &y);
    choices_.DrawHover(&target, x, y);
  }
  // The eye animations, zoom views and message windows follow in the message display's task.
  messages_.SetTextSpeed(settings_.Int(CSettingsBlock::kTextSpeed));
  messages_.SetSkipMode(Skipping());
  messages_.SetGlobalHide(windows_hidden_ != 0);
  messages_.SetClickWait(interpreter_.KeyWaiting());
}

// Keeps the keys, mouse moves and clicks for Frame. While a yes/no question is open, arrows and
// the left button have no effect here, so they cannot steer the story behind it.
int CGameMain::OnMessage(WindowHandle window, uint32_t message, WPARAM wparam, LPARAM lparam) {
  bool dialog_open = screens_.IsYesNoOpen();
  switch (message) {
    case WM_KEYDOWN:
      if (!dialog_open) {
        switch (wparam) {
          case VK_LEFT: arrow_ = kArrowLeft; break;
          case VK_RIGHT: arrow_ = kArrowRight; break;
          case VK_UP: arrow_ = kArrowUp; break;
          case VK_DOWN: arrow_ = kArrowDown; break;
          default: break;
        }
      }
      break;
    case WM_MOUSEMOVE: mouse_moved_ = 1; break;
    case WM_LBUTTONDOWN:
      if (!dialog_open) {
        button_mark_ = 1;
        // A click ends skip and auto; the advance itself comes separately, through PerformCommand.
        StopAutoModes();
      }
      break;
    case WM_RBUTTONUP: {
      StopAutoModes();
      if (!dialog_open) {
        switch (settings_.Int(CSettingsBlock::kRightClickAction)) {
          case 1: ToggleWindowHiding(); break;
          case 2: OpenScreen(StoryScreen::kSave); break;
          // Skip was switched off just above, so this action always asks for on and never toggles.
          case 0: TrySetSkip(1); break;
          default: break;
        }
      }
      return 1;  // consumed: the base handler does not see the right button
    }
    default: break;
  }
  return CGameTask::OnMessage(window, message, wparam, lparam);
}

// ---- Skip, auto, window hiding ----

bool CGameMain::TrySetSkip(int on) {
  if (on == 1) {
    if (!IsGameMainRunning() || !screens_.IsButtonGroupVisible(0) || IsChoiceShown()) return false;
    // The page on screen decides; the store's cursor already points at the next page in file order,
    // which before a choice is the first branch, not necessarily the one taken.
    if (ReadFlagsTracked() && !shown_page_read_ && !SkipUnreadSetting()) return false;
  }
  settings_.SetInt(CSettingsBlock::kSkipActive, on);
  screens_.ShowModes(Skipping(), AutoMode());
  // The rate is 0 while skipping and 30 otherwise, so each way out of skip mode has to come
  // through here or set the rate itself.
  display_.SetFrameRate(on == 1 ? 0 : 30);
  return true;
}

bool CGameMain::TrySetAuto(int on) {
  if (on == 1 && (!IsGameMainRunning() || !screens_.IsButtonGroupVisible(0) || IsChoiceShown())) return false;
  settings_.SetInt(CSettingsBlock::kAutoActive, on);
  // The delay counts from now, so a page that has stood for long is not turned at once.
  if (on == 1) settings_.SetInt(CSettingsBlock::kAutoTimer, static_cast<int32_t>(GetTickCount()));
  screens_.ShowModes(Skipping(), AutoMode());
  return true;
}

// Acts only on a mode that is on, which leaves the mode display and the frame rate untouched
// otherwise.
void CGameMain::StopAutoModes() {
  if (Skipping()) TrySetSkip(0);
  if (AutoMode()) TrySetAuto(0);
}

void CGameMain::OnDeactivated() { StopAutoModes(); }

void CGameMain::SkipHold(int down) {
  // With hold-to-skip, skip mode lasts exactly as long as the key: on at the press, off at the
  // release.
  if (HoldToSkipSetting()) {
    TrySetSkip(down ? 1 : 0);
  }
  // With hold-to-skip off a press does nothing; the release toggles (PerformCommand).
}

void CGameMain::ToggleWindowHiding() {
  StopAutoModes();
  if (windows_hidden_) {
    windows_hidden_ = 0;
    // The buttons return only if the story last showed them; after a WinOff they stay hidden.
    if (system_icon_ == 1) screens_.ShowButtonGroup(0, true);
  } else {
    windows_hidden_ = 1;
    screens_.ShowButtonGroup(0, false);
  }
}

void CGameMain::SetSystemIcon(bool shown) {
  // Remembered so that Resume and ToggleWindowHiding can restore the buttons as the story left
  // them.
  system_icon_ = shown ? 1 : 0;
  screens_.ShowSystemButtons(shown);
}

// ---- Screens ----

bool CGameMain::OpenScreen(StoryScreen screen) {
  if (screen == StoryScreen::kBacklog) {
    // The backlog belongs to the story; it takes the message windows off itself once its list is drawn.
    if (history_.Open(this) == 0) return false;
    Finish();
    return true;
  }
  // The screen has to open first: suspending before a failure would leave the game without windows
  // and nothing to bring them back.
  if (!screens_.OpenScreen(screen, this)) return false;
  SuspendForScreen();
  Finish();
  return true;
}

void CGameMain::SuspendForScreen() {
  // The screen covers the game: the rain, snow and leaves of the scene stop falling over it and go on,
  // where they were, when the story comes back.
  for (presentation::CEasyWeather* effect : WeatherEffects())
    if (tasks_.Contains(effect) && !effect->IsKilled()) {
      effect->SetSuspended(1);
      weather_suspended_.insert(effect);
    }
  // The message windows leave with the game main task and come back with it.
  if (tasks_.Contains(&draw_messages_)) {
    draw_messages_.SetSuspended(1);
    messages_suspended_ = true;
    // The system buttons go with them (the bar comes back as the story last showed it).
    screens_.ShowSystemButtons(false);
  }
}

std::array<presentation::CEasyWeather*, 3> CGameMain::WeatherEffects() {
  return {&weather_.rain, &weather_.snow, &weather_.leaves};
}

void CGameMain::ResumeWeather() {
  // Only the effects a screen stopped: a task brought back into the list starts drawing again.
  for (presentation::CEasyWeather* effect : weather_suspended_) effect->SetSuspended(0);
  weather_suspended_.clear();
}

void CGameMain::ApplyConfiguredSettings() {
  ApplySoundSettings();
  bool windowed = settings_.Int(CSettingsBlock::kWindowed) == 1;
  // The display is switched only when its mode differs from the setting, so closing the settings
  // without a change causes no mode switch.
  if (windowed && display_.IsFullscreen()) {
    display_.SetFullscreen(0);
  } else if (!windowed && !display_.IsFullscreen()) {
    if (settings_.Int(CSettingsBlock::kFullscreenVariant) == 1)
      display_.SetFullscreenWide(1);
    else
      display_.SetFullscreen(1);
  }
  for (size_t i = 0; i < 3; ++i) {
    message_text_.colour[i] = settings_.Byte(CSettingsBlock::kTextColour + i);
    message_text_.read_colour[i] = settings_.Byte(CSettingsBlock::kReadColour + i);
  }
  for (int n = 0; n < MessageDisplay::kWindows; ++n) {
    MessageDisplay::Window* w = messages_.At(n);
    std::copy(message_text_.colour, message_text_.colour + 3, w->record.settings.colour);
  }
  messages_.LoadDefaultFrame(
      settings_.Byte(CSettingsBlock::kWindowTint), settings_.Byte(CSettingsBlock::kWindowTint + 1),
      settings_.Byte(CSettingsBlock::kWindowTint + 2), settings_.Byte(CSettingsBlock::kWindowOpacity));
}

// Waits for the answer to the question asked by OpenOrAskToLeave or the title command. While it is
// open the request stays; afterwards it is cleared, and only the answer 1 leaves the game. True
// tells Frame that the game is over.
bool CGameMain::CheckTitleReturn() {
  if (!title_return_request_ || screens_.IsYesNoOpen()) return false;
  title_return_request_ = 0;
  if (screens_.YesNoAnswer() != 1) return false;
  LeaveGame();
  return true;
}

// Makes this task the owner of another and leaves the list. The other task must already be
// started, since its completion is what calls Resume.
void CGameMain::HandOverTo(CGameTask& task) {
  task.SetOwner(this);
  task.SetCompletion(&CGameMain::Resume);
  Finish();
}

void CGameMain::TarotChosen(int entry) {
  if (entry < 0 || entry >= kTarotEntries) return;
  const TarotEntry& e = tarot_[static_cast<size_t>(entry)];
  // The result counts from 1: entry 2 gives 3, except that a card in slot 6 always gives 1.
  tarot_result_ = e.slot == 6 ? 1 : entry + 1;
  // The fields have a fixed size and may be full without a terminating zero.
  std::string file(e.jump_file, strnlen(e.jump_file, sizeof e.jump_file));
  std::string label(e.jump_label, strnlen(e.jump_label, sizeof e.jump_label));
  if (interpreter_.JumpToFile(file, label) != 1)
    EngineLog().Write("tarot: the chosen card's label " + label + (file.empty() ? "" : " in " + file) +
                      " was not found; the story goes on after the reading");
}

// Draws the game as it stands into another surface without changing what the display shows. The
// frame is drawn on the display surface itself, so its content is put aside first and copied back
// at the end. Returns false if a surface is missing or the copy cannot be made.
bool CGameMain::RedrawGameScreen(CDirectDrawSurface* into) {
  CDirectDrawSurface& display = display_.Secondary();
  CDirectDrawSurface& keep = redraw_keep_;
  if (!display.HasSurface() || !into->HasSurface()) return false;
  if (keep.Width() != display.Width() || keep.Height() != display.Height()) {
    keep.Release();
    if (keep.Create(display.Width(), display.Height()) != 0) return false;
  }
  keep.Blt(0, 0, keep.Width(), keep.Height(), &display, 0, 0, 0);
  Draw();
  // Outside a story the windows are left out.
  if (story_running_) draw_messages_.DrawPhase();
  into->Blt(0, 0, into->Width(), into->Height(), &display, 0, 0, 0);
  display.Blt(0, 0, keep.Width(), keep.Height(), &keep, 0, 0, 0);
  return true;
}

// In treasure mode the screens cannot be opened; the player is asked about leaving instead. That
// counts as handled, so it returns true whether or not the question appeared.
bool CGameMain::OpenOrAskToLeave(StoryScreen screen) {
  if (!ScreenMayOpen()) return false;
  if (PlayMode() == script::kPlayTreasure) {
    // The request is set only if the question opened, because CheckTitleReturn would otherwise
    // read an answer nobody gave.
    if (screens_.AskYesNo(2)) title_return_request_ = 1;
    return true;
  }
  return OpenScreen(screen);
}

// ---- Story actions ----

bool CGameMain::PerformCommand(int code) {
  bool running = IsGameMainRunning();
  int mode = PlayMode();
  switch (code) {
    case kCmdDecide:
    case kCmdDecide2:
      if (windows_hidden_) {
        ToggleWindowHiding();
      } else {
        advance_request_ = true;
      }
      return true;
    case kCmdCancel: return true;
    case kCmdHideWindow:
      if (running) ToggleWindowHiding();
      return true;
    case kCmdFlow:
      if (running && variables_.GetInt("g_scene_mode") != 1) OpenOrAskToLeave(StoryScreen::kFlowChart);
      return true;
    case kCmdMap:
      if (running && mode == script::kPlayNormal) ReportUnavailable("マップ");
      return true;
    case kCmdAuto:
      if (running) TrySetAuto(AutoMode() ? 0 : 1);
      return true;
    case kCmdSkip:
      if (running) TrySetSkip(Skipping() ? 0 : 1);
      return true;
    case kCmdSkipHold:
      // A release with hold-to-skip off toggles skip mode.
      if (running) TrySetSkip(Skipping() ? 0 : 1);
      return true;
    case kCmdSave:
    case kCmdLoad:
      if (running && ScreenMayOpen() && mode == script::kPlayNormal)
        OpenScreen(code == kCmdSave ? StoryScreen::kSave : StoryScreen::kLoad);
      return true;
    case kCmdQuickSave:
      if (running && mode == script::kPlayNormal) WriteSave(story::kQuickSaveFile);
      return true;
    case kCmdQuickLoad:
      if (running) {
        if (mode == script::kPlayNormal) LoadSave(story::kQuickSaveFile);
        FadeInFirstFrame();
      }
      return true;
    case kCmdLastChoice:
      if (running && mode == script::kPlayNormal && SaveExists(story::kChoiceSaveFile))
        LoadSave(story::kChoiceSaveFile);
      return true;
    case kCmdConfig:
      if (running) OpenOrAskToLeave(StoryScreen::kConfig);
      return true;
    case kCmdBacklog:
    case kCmdBacklogUp:
      if (running && ScreenMayOpen() && mode != script::kPlayTreasure && mode != script::kPlayMap)
        OpenScreen(StoryScreen::kBacklog);
      return true;
    case kCmdTitle:
      if (screens_.AskYesNo(mode == script::kPlaySceneList ? 3 : 2)) title_return_request_ = 1;
      return true;
    case kCmdReplayVoice:
      if (running) sound_.ReplayVoices(backlog_.CurrentVoices());
      return true;
    case kCmdAffection:
      if (running) OpenOrAskToLeave(StoryScreen::kAffection);
      return true;
    case kCmdSelfVoicing: {
      const bool on = settings_.Int(CSettingsBlock::kSelfVoicing) != 1;
      settings_.SetInt(CSettingsBlock::kSelfVoicing, on ? 1 : 0);
      SyncSelfVoicing();
      // Switched on while a page waits: that page is read at once.
      if (on && running && interpreter_.KeyWaiting()) voicing_.SpeakPage(last_speaker_, last_said_);
      return true;
    }
    default: return false;  // 14, 15, 19, 21 .. 26, 28, 29: not the story's
  }
}

// ---- The interpreter's host ----

bool CGameMain::WindowHasText() { return messages_.HasText(); }

void CGameMain::AppendText(std::string_view text) {
  if (!messages_.HasText()) {
    page_start_ = step_start_;
    page_script_ = step_script_;
  }
  messages_.AppendText(text);
  page_said_.append(text);
}

void CGameMain::SetSpeakerName(std::string_view name) {
  messages_.SetSpeakerName(name);
  page_speaker_.assign(name);
}

void CGameMain::ApplyWindowSettings() { messages_.ApplyCurrentSettings(); }

void CGameMain::RenderPage(bool read_before) {
  // Read text gets its own colour only when the page was read before and the setting is on.
  messages_.FinishPage(read_before && settings_.Int(CSettingsBlock::kReadTextColouring) == 1);
}

void CGameMain::ShowAllText() { messages_.ShowAll(); }

void CGameMain::ShowChoiceText() {
  std::vector<std::string> texts;
  for (int n = 0; n < story::kChoiceEntries; ++n) {
    const story::ChoiceEntry& entry = choices_.Entry(n);
    if (entry.active) texts.emplace_back(script::FieldText(entry.text, sizeof entry.text));
  }
  SyncSelfVoicing();
  voicing_.SpeakChoices(texts);
}

void CGameMain::OnKeyWait() {
  messages_.OnKeyWait();
  // The page the story stops on is read aloud (what it added since the last stop), not while skipping.
  if (!page_said_.empty() || !page_speaker_.empty()) {
    last_said_ = std::move(page_said_);
    last_speaker_ = std::move(page_speaker_);
    page_said_.clear();
    page_speaker_.clear();
  }
  SyncSelfVoicing();
  if (!Skipping()) voicing_.SpeakPage(last_speaker_, last_said_);
}

bool CGameMain::VoicePlaying() { return sound_.IsVoicePlaying() != 0; }

void CGameMain::OnAdvance() {
  voicing_.Stop();
  if (settings_.Int(CSettingsBlock::kStopVoiceOnAdvance) == 1) sound_.StopVoices();
}

// Copies the sound settings into the sound system and applies them. The copy is needed after each
// change, since the sound system works on its own values.
void CGameMain::ApplySoundSettings() {
  SoundSettings& s = sound_.Settings();
  s.master = settings_.Int(CSettingsBlock::kMasterVolume);
  s.bgm = settings_.Int(CSettingsBlock::kBgmVolume);
  s.voice = settings_.Int(CSettingsBlock::kVoiceVolume);
  s.se = settings_.Int(CSettingsBlock::kSeVolume);
  s.master_mute = settings_.Int(CSettingsBlock::kMasterMute);
  s.bgm_mute = settings_.Int(CSettingsBlock::kBgmMute);
  s.voice_mute = settings_.Int(CSettingsBlock::kVoiceMute);
  s.se_mute = settings_.Int(CSettingsBlock::kSeMute);
  s.lower_bgm = settings_.Int(CSettingsBlock::kLowerMusicForVoices);
  for (size_t k = 0; k < SoundSettings::kCharacters; ++k) {
    // The keys are byte offsets and each value takes four bytes, so character 2 lies 8 bytes after
    // character 0.
    s.character_level[k] = settings_.Int(CSettingsBlock::kCharacterVoiceVolume + 4 * k);
    s.character_mute[k] = settings_.Int(CSettingsBlock::kCharacterVoiceMute + 4 * k);
  }
  sound_.ApplySoundSettings();
  // Movies play at the music volume.
  movie_player_.SetVolume(sound_.System(1).SettingsVolume());
}

void CGameMain::EnterScript(std::string_view name, uint32_t position) {
  step_start_ = position;
  step_script_ = name;
  const script::LoadedScript& script = interpreter_.Script();
  read_flags_.EnterScript(name, std::string_view(script.Text(), script.Size()), position);
}

void CGameMain::ScriptLoaded(const script::LoadedScript& script) {
  if (script_loaded_) script_loaded_(script);
}

void CGameMain::ShowSceneTitle(std::string_view title, std::string_view date) { screens_.ShowSceneTitle(title, date); }

void CGameMain::SceneListSelection(int* page, int* number) {
  *page = scene_page_;
  *number = scene_slot_;
}
