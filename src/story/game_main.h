#pragma once
// CGameMain, the task that plays the story. It owns the whole story state (the script and interpreter, the
// scene, the message windows, the sound channels, the transitions and weather), runs the interpreter a
// little every frame, turns the player's input into story actions and hands the screen over to the other
// screens (save/load, configuration, backlog, ...) and takes it back when they close.
//
// It answers three directions: the task list (frame and draw phases, window messages), the application and
// the command dispatcher (CStoryLink), and the interpreter (script::StoryHost). What it asks of the screens
// around it goes through CStoryScreens.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "audio/sound_channels.h"
#include "core/game_task.h"
#include "graphics/picture_loader.h"
#include "presentation/message_text.h"
#include "presentation/message_window.h"
#include "presentation/movie_player.h"
#include "presentation/scene.h"
#include "presentation/text_renderer.h"
#include "presentation/transitions.h"
#include "presentation/weather.h"
#include "script/interpreter.h"
#include "script/script_files.h"
#include "script/story_host.h"
#include "script/variables.h"
#include "story/backlog.h"
#include "story/choices.h"
#include "story/commands/movie_commands.h"
#include "story/event_cg_list.h"
#include "story/option_file.h"
#include "story/read_flags.h"
#include "story/save_file.h"
#include "story/self_voicing.h"
#include "story/settings_block.h"
#include "story/story_link.h"
#include "story/story_records.h"

class CDraw;
class CTaskList;
namespace platform {
class FileWatch;
}

class CGameMain : public CGameTask, public CStoryLink, public script::StoryHost {
 public:
  static constexpr uint32_t kPriority = 0x80000000u;
  static constexpr const char* kEntryScript = "main.txt";
  // Shown by the task viewer.
  static constexpr const char* kDescription = "CGameMain::【ゲームメイン】";
  static constexpr int kDefaultImageSlots = 10;
  static constexpr int kDefaultZoomViews = 5;

  // Arrow codes of the input state.
  enum Arrow : int { kArrowNone = 0, kArrowLeft = 1, kArrowRight = 2, kArrowUp = 3, kArrowDown = 4 };

  struct Services {
    CTaskList& tasks;
    CDraw& display;
    script::VariableTable& variables;
    script::ScriptFiles& files;
    CStoryScreens& screens;
    // The file lookup and error log the scene's pictures and lists are read through (none in tests that
    // need no pictures).
    CGameFiles* game_files = nullptr;
    CGameErrorLog* error_log = nullptr;
  };

  explicit CGameMain(const Services& services);
  ~CGameMain() override;

  // ---- Task phases ----
  void Frame();  // phase 0
  void Draw();   // phase 1
  int OnMessage(platform::WindowHandle window, uint32_t message, platform::WPARAM wparam,
                platform::LPARAM lparam) override;
  // The completion callback of every screen and transition the game main task opens.
  void Resume();

  // ---- CStoryLink ----
  bool IsGameMainRunning() const override;
  bool IsWheelEnabled() const override;
  bool IsChoiceShown() const override;
  int PlayMode() const override { return interpreter_.PlayMode(); }
  bool HoldToSkipSetting() const override { return settings_.Int(CSettingsBlock::kHoldToSkip) == 1; }
  bool IsDemoSectionActive() const override { return interpreter_.Demo().active != 0; }
  void SkipHold(int down) override;
  void EndDemoByCommand() override { interpreter_.EndDemoByCommand(); }
  bool PerformCommand(int code) override;
  void PrepareAtStartup() override;
  bool StartGame(std::string_view script) override;
  void StopAutoModes() override;
  void OnDeactivated() override;
  void ReturnToTitle() override { LeaveGame(); }
  void AtExit() override;
  void Release() override;

  // ---- Skip, auto, the window ----
  // Switch skip (auto) mode; switching on is refused (false) under the conditions of the story.
  bool TrySetSkip(int on);
  bool TrySetAuto(int on);
  bool Skipping() const { return settings_.Int(CSettingsBlock::kSkipActive) != 0; }
  bool AutoMode() const { return settings_.Int(CSettingsBlock::kAutoActive) != 0; }
  void ToggleWindowHiding();
  bool WindowsHidden() const { return windows_hidden_; }
  // Leaves the game: closes the screens over it, releases the story and opens the screen the play mode
  // returns to.
  void LeaveGame() override;
  // Opens a screen over the game; the game main task leaves the task list until the screen calls Resume.
  bool OpenScreen(StoryScreen screen);
  // A transition (or any task) that has just been started takes the screen: it gets the game main task as
  // owner and Resume as completion, and the game main task leaves the task list until it calls back.
  void HandOverTo(CGameTask& task);

  // Told of every script the interpreter loads (the script viewer shows it).
  void SetScriptLoadedHook(std::function<void(const script::LoadedScript&)> hook) { script_loaded_ = std::move(hook); }

  // ---- Parts for the command families and tests ----
  script::CInterpreter& Interpreter() { return interpreter_; }
  const script::CInterpreter& Interpreter() const { return interpreter_; }
  script::CommandTable& Commands() { return interpreter_.Commands(); }
  CSettingsBlock& Settings() { return settings_; }
  presentation::CScene& Scene() { return scene_; }
  presentation::CTransitions& Transitions() { return transitions_; }
  presentation::CWeather& Weather() { return weather_; }
  presentation::WeatherSettings& WeatherParameters() { return weather_settings_; }
  CSoundChannels& Sound() { return sound_; }
  // The movie player (full-screen movies and the image movie under the scene) and the image movie record.
  presentation::CMovieDxShow& Movies() { return movie_player_; }
  const MovieRecord& MovieState() const { return movie_; }
  // Pushes the sound part of the settings block into both banks of sound channels.
  void ApplySoundSettings();
  // "option.dat": the variable table, the settings block and the seen bits. Reading applies the global
  // variables and replaces the settings (a damaged file is set aside and the settings stay); writing is
  // atomic. The path is "sys/option.dat" of the data folder; tests may point it elsewhere. Saves and loads
  // write it first, and a load reads it again at the end, so that global state never goes back with a save.
  void ReadOptionFile();
  void WriteOptionFile();
  COptionFile& OptionFile() { return option_file_; }
  // The pages of the story so far and the screen that shows them.
  CBacklogRing& Backlog() { return backlog_; }
  CHistory& History() { return history_; }
  // The picture loader of the story's screens; none when the game reads no files (tools, tests).
  CPictureLoader* Pictures() { return scene_.Services().pictures; }
  MessageText& MessageLayout() { return message_text_; }
  TextRenderer& TextRendering() { return text_renderer_; }
  // What the configuration screen changed takes effect: the sound, the display mode, and the message
  // windows' text colours, tint and opacity (the page on screen keeps the colours it was typed in).
  void ApplyConfiguredSettings();
  // The title-return question of a screen over the game: once the dialog has closed, the request is
  // cleared and a "yes" leaves the game. True when it left.
  bool CheckTitleReturn();
  // A screen covers the game: the message windows and the weather effects leave until the game main task
  // comes back.
  void SuspendForScreen();
  SeenImageBits& SeenImages() { return seen_images_; }
  // The index of a picture in the event-CG list ("イベントＣＧリスト.csv"), or -1.
  int EventCgIndex(std::string_view picture);
  CStoryScreens& Screens() { return screens_; }
  CDraw& Display() { return display_; }
  MessageDisplay& Messages() { return messages_; }
  CDrawMessage& MessageTask() { return draw_messages_; }
  story::CChoices& Choices() { return choices_; }
  story::CReadFlagStore& ReadFlags() { return read_flags_; }
  // Builds the read-flag store from the script archive and fills it from "kidoku.dat" (archive mode only).
  void LoadReadFlags();
  // Writes "kidoku.dat" (archive mode only): at every shut-down of the story, at exit and with every save.
  void SaveReadFlags();
  bool AdvanceRequested() const { return advance_request_ != 0; }
  bool SystemIconShown() const { return system_icon_ != 0; }
  // SystemIcon, WinOn and WinOff: the system buttons shown or hidden.
  void SetSystemIcon(bool shown);
  // Commands and actions this build does not have yet: each says so in the engine log once per game main.
  void ReportUnavailable(std::string_view what);
  bool WasUnavailable(std::string_view what) const { return reported_.count(what) != 0; }

  // ---- Self-voicing ----
  // The reading aloud of pages and choices; on and off with the settings block's self-voicing word.
  CSelfVoicing& SelfVoicing() { return voicing_; }

  // ---- Live reload (folder mode, for authors) ----
  // The watch whose changed scripts and pictures the story takes in at the start of every frame (null:
  // nothing is watched). `report` also gets the one line said about each reload (the engine log gets it).
  void SetFileWatch(platform::FileWatch* watch, std::function<void(std::string_view)> report = nullptr);
  // A changed script: when it is the one being played it is read again and the story goes back to the
  // start of the page on screen (or of the line it stands in, when that page began elsewhere); a copy kept
  // for a jump back is dropped. The call stack and everything on screen but the page stay.
  void ReloadScript(std::string_view name);
  // A changed picture: every image object showing it loads it again (with its effects).
  void ReloadPicture(std::string_view name);

  // ---- Saves ----
  // Save files live in "save/" of the data folder (or of the folder set here, for tools and tests).
  void SetSaveFolder(std::string folder) { save_folder_ = std::move(folder); }
  std::string SavePath(std::string_view name) const;
  // 1 when written. 0 when refused (play mode not 0) or when the file could not be written: the old save
  // then stays as it was and the player is told in a message box.
  int WriteSave(std::string_view name);
  // 1 when loaded. 0 when refused (play mode not 0), missing, or not a whole save (the player is told
  // why); the running game is then left as it was, only skip and auto are off.
  int LoadSave(std::string_view name);
  bool SaveExists(std::string_view name) const;
  void DeleteSave(std::string_view name);
  // The snapshot of the running story that WriteSave stores, and its restoring (the file checked).
  void CaptureSave(story::SaveFile* save);
  void RestoreSave(const story::SaveFile& save);
  // The choice display's saved state (kept as stored until the choices read it).
  int32_t SaveRunFlag() const { return save_run_; }
  void SetSaveRunFlag(int32_t on) { save_run_ = on; }
  int32_t TarotResult() const { return tarot_result_; }
  // The six cards of the tarot reading, and the player's choice of one: the story goes on at its file and
  // label, and the result is kept (1 for the card added as slot 6, else the entry number + 1).
  const std::array<TarotEntry, kTarotEntries>& TarotEntries() const { return tarot_; }
  void TarotChosen(int entry);
  // Draws the game's picture as it stands (scene and message windows) into `into`, leaving the display as
  // it was; the screens over the game fade back to it.
  bool RedrawGameScreen(CDirectDrawSurface* into);
  void SetTarotResult(int32_t result) { tarot_result_ = result; }

  // ---- script::StoryHost ----
  bool WindowHasText() override;
  void AppendText(std::string_view text) override;
  void SetSpeakerName(std::string_view name) override;
  void ApplyWindowSettings() override;
  void RenderPage(bool read_before) override;
  void ShowAllText() override;
  void ShowChoiceText() override;
  void OnKeyWait() override;
  bool VoicePlaying() override;
  void OnAdvance() override;
  bool SkipMode() override { return Skipping(); }
  bool EffectSkip() override { return settings_.Int(CSettingsBlock::kEffectSkip) == 1; }
  void SetSkip(int on) override { TrySetSkip(on); }
  void SetAuto(int on) override { TrySetAuto(on); }
  bool ReadFlagsTracked() override { return read_flags_.Tracking(); }
  bool SkipUnreadSetting() override { return settings_.Int(CSettingsBlock::kSkipUnread) == 1; }
  bool PageWasRead() override { return read_flags_.IsPageRead(); }
  void MarkPageRead() override {
    shown_page_read_ = read_flags_.IsPageRead();
    read_flags_.MarkPageRead();
  }
  void EnterScript(std::string_view name, uint32_t position) override;
  void ScriptLoaded(const script::LoadedScript& script) override;
  void ShowSceneTitle(std::string_view title, std::string_view date) override;
  void SceneListSelection(int* page, int* number) override;
  // The scene list's page and slot (from 0) of the scene it is about to replay: play mode 2 sets the scene
  // page and number variables from them.
  void SetSceneListSelection(int page, int slot) {
    scene_page_ = page;
    scene_slot_ = slot;
  }

 private:
  std::array<presentation::CEasyWeather*, 3> WeatherEffects();
  void ResumeWeather();
  std::function<void(const script::LoadedScript&)> script_loaded_;
  void NewStory(std::string_view script);
  void LocateOptionFile();
  void FadeInFirstFrame();
  void NewMessageWindows();
  void RegisterCommands();
  void ShutDownStory();
  bool PageComplete();
  void CompletePage();
  bool ScreenMayOpen() const;
  bool OpenOrAskToLeave(StoryScreen screen);
  // The choice list or the mask choice takes this frame's input; false when neither is on screen.
  bool ChoiceFrame();
  void ChoiceDecided(const story::ChoiceEntry& entry);
  std::string ReadFlagPath() const;

  CTaskList& tasks_;
  CDraw& display_;
  script::VariableTable& variables_;
  script::ScriptFiles& files_;
  CStoryScreens& screens_;

  // ---- Story state (saved with a game) ----
  script::CInterpreter interpreter_;  // script, read position, call stack, waits, play mode, demo, title
  CPictureLoader pictures_;
  CPreloadList preloaded_;
  presentation::CScene scene_;  // image objects, zoom views, letterbox, the cached composite
  TextRenderer text_renderer_;
  MessageText message_text_;
  MessageDisplay messages_;                                  // the three message windows and their pages
  CDrawMessage draw_messages_{&messages_};                   // draws them after the scene, at its own priority
  story::CChoices choices_;                                  // the choice list and the mask choice
  bool messages_suspended_ = false;                          // a screen over the game took them off
  std::set<presentation::CEasyWeather*> weather_suspended_;  // the weather effects a screen stopped
  presentation::WeatherSettings weather_settings_;
  // The transition and weather tasks (one of each for the whole run).
  presentation::CTransitions transitions_;
  presentation::CWeather weather_;
  // The script and system banks of sound channels and the script channels' records.
  CSoundChannels sound_;
  int32_t system_icon_ = 0;
  int32_t windows_hidden_ = 0;
  std::array<TarotEntry, kTarotEntries> tarot_{};  // (saved)
  MovieRecord movie_{};                            // (saved)
  int32_t tarot_result_ = 0;                       // (saved)
  std::array<int32_t, 2> save_reserved_{};         // (saved, kept as read)
  int32_t save_run_ = 0;                           // (saved) the save screen was opened by SaveRun
  std::string save_folder_;
  CHighlightTable highlights_;      // read at every new game
  CDirectDrawSurface first_frame_;  // the new game's first frame, faded in
  presentation::CMovieDxShow movie_player_;
  CDirectDrawSurface movie_frame_;  // the image movie's current picture
  story::MovieTargets MovieTargetsOf();
  CDirectDrawSurface redraw_keep_;  // the display kept while the game's picture is redrawn for a screen

  // The self-voicing: what the page on screen says so far (its text runs and speaker), and the last page
  // read, which switching the reading on reads again.
  CSelfVoicing voicing_{&sound_, [this] { ApplySoundSettings(); }};
  std::string page_said_;
  std::string page_speaker_;
  std::string last_said_;
  std::string last_speaker_;
  void SyncSelfVoicing();

  // ---- Kept across plays ----
  story::CReadFlagStore read_flags_;
  CGameFiles* game_files_ = nullptr;
  CGameErrorLog* error_log_ = nullptr;
  uint32_t typed_time_ = 0;  // the last page's typing end the auto delay counted from
  // The page on screen had been read in an earlier play (skip may start on it with skip-unread off).
  bool shown_page_read_ = false;

  // ---- Kept in the option file ----
  CSettingsBlock settings_;
  SeenImageBits seen_images_{};
  CEventCgList event_cgs_;
  bool event_cgs_loaded_ = false;
  COptionFile option_file_;

  // ---- The backlog (not saved) ----
  CBacklogRing backlog_;
  CHistory history_{*this};

  // ---- Input state ----
  bool advance_request_ = false;  // set for one frame when the player confirms
  int button_mark_ = 0;           // 1 a button went down this frame, 2 it is held
  int mouse_moved_ = 0;
  int arrow_ = kArrowNone;
  int title_return_request_ = 0;
  bool story_running_ = false;  // between StartGame and the end of the game
  int scene_page_ = 0, scene_slot_ = 0;

  std::set<std::string, std::less<>> reported_;

  // ---- Live reload ----
  void TakeFileChanges();
  void ReportReload(const std::string& line);
  platform::FileWatch* file_watch_ = nullptr;
  std::function<void(std::string_view)> reload_report_;
  // Where the running step of the interpreter began (or the story last entered a script), and where the
  // page on screen began: its first text was appended to an empty window during a step.
  uint32_t step_start_ = 0;
  std::string step_script_;
  uint32_t page_start_ = 0;
  std::string page_script_;
};
