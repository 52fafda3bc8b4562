#pragma once
// The game application: creates every manager and screen of the game, runs the frame loop, turns window
// messages into input slots and shuts the game down.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "app/app_seams.h"
#include "app/debug_tools.h"
#include "app/game_screens.h"
#include "app/yes_no_quit.h"
#include "app/zek_app.h"
#include "core/launch.h"
#include "core/log.h"
#include "graphics/picture_loader.h"
#include "platform/instance_lock.h"
#include "resources/game_files.h"
#include "screens/cg_gallery.h"
#include "screens/command_dispatcher.h"
#include "screens/config_screen.h"
#include "screens/flow_chart.h"
#include "screens/key_map.h"
#include "screens/love_status.h"
#include "screens/music_room.h"
#include "screens/panic_screen.h"
#include "screens/save_load_screen.h"
#include "screens/scene_list.h"
#include "screens/system_buttons.h"
#include "screens/tarot_screen.h"
#include "screens/title_screen.h"
#include "screens/treasure_screen.h"
#include "script/variables.h"
#include "story/event_cg_list.h"
#include "story/game_main.h"
#include "story/game_script_files.h"
#include "story/story_link.h"

class CGameApp : public CZEKApp {
 public:
  static constexpr int kInputSlots = CKeyMap::kAllSlots;  // the keys' 36, apart from them the gamepad's

  // Menu commands.
  enum Command {
    kCommandAbout = 40046,
    kCommandQuit = 40047,
    kCommandShowStartupSettings = 40154,
    kCommandViewerSurface = 40157,
    kCommandViewerTask = 40159,
    kCommandViewerScript = 40162,
    kCommandViewerSound = 40164,
    kCommandShowDataPath = 40166,
  };

  CGameApp();
  ~CGameApp() override;

  int OnMessage(platform::WindowHandle window, uint32_t message, platform::WPARAM wparam,
                platform::LPARAM lparam) override;
  int MessageLoop() override;

  int GameInit();
  // 0 clears the request; 1 asks for confirmation (see the quit flag). Returns 0 when ignored because the
  // confirmation is already open, else 1.
  int RequestQuit(int flag);
  void Shutdown();

  // The input entry: every key, mouse button and wheel input as (slot, down flag).
  void InputEntry(int slot, int down);
  // Input slot of a virtual key, or -1 for keys the game ignores.
  static int KeySlot(uint32_t virtual_key);

  // Screen mode requests: full screen 0 = window; 1 with variant 1 = the wide variant, else 1024 x 768.
  void SetScreenMode(int fullscreen, int variant);
  // Window <-> full screen (always the 1024 x 768 variant when going full screen).
  void ToggleScreenMode();
  // Leaves full screen, stops skip and auto, minimises the window.
  void Minimise();

  int CheckSingleInstance() { return ::CheckSingleInstance(&instance_lock_); }
  void ReleaseInstance() { ::ReleaseInstance(&instance_lock_); }

  // Data folder (Shift-JIS, ends in "/").
  const std::string& DataFolder() const { return files_->DataFolder(); }
  void SetDataFolder(std::string_view folder) { files_->SetDataFolder(folder); }
  CGameFiles& Files() { return *files_; }
  CKeyMap& KeyMap() { return *key_map_; }

  int QuitRequested() const { return quit_requested_; }
  CGameErrorLog& ErrorLog() { return *error_log_; }
  CStartupSettings& StartupSettings() { return *startup_settings_; }

  // The parts that plug in (see app_seams.h). The application keeps its own until one is set.
  void SetStoryLink(CStoryLink* link) {
    story_ = link ? link : game_main_.get();
    dispatcher_.SetStory(story_);
  }
  void SetQuitDialog(CQuitDialog* dialog) { quit_dialog_ = dialog ? dialog : default_quit_dialog_.get(); }
  // The game's one Yes/No dialog.
  CYesNoManager& YesNo() { return *yes_no_; }
  CSaveLoad& SaveLoad() { return *save_load_; }
  // Replaces the key map and dispatcher as the receiver of input slots (tests watch the input this way).
  void SetInputDispatch(CInputDispatch* dispatch) { input_ = dispatch; }
  // A part that performs commands joins the dispatcher's chain behind the story and the application.
  void AddCommandTargets(CCommandTargets* targets) { dispatcher_.AddTargets(targets); }
  CCommandDispatcher& Dispatcher() { return dispatcher_; }
  void SetViewerLink(CViewerLink* link) { viewers_ = link ? link : debug_tools_.get(); }
  // The debug window and its viewers.
  CDebugTools& DebugTools() { return *debug_tools_; }
  CQuitDialog& QuitDialog() { return *quit_dialog_; }
  CGameMain& GameMain() { return *game_main_; }
  CGameScreens& Screens() { return *screens_; }
  script::VariableTable& Variables() { return variables_; }

  // Called at the top of every pass of the frame loop with the number of frames run so far; returning
  // false leaves the loop the way WM_QUIT does. Used by the headless runner.
  void SetFrameHook(std::function<bool(uint64_t)> hook) { frame_hook_ = std::move(hook); }
  // Called once before the first frame, where the title screen starts (author tools start their own
  // tasks here).
  void SetStartHook(std::function<void()> hook) { start_hook_ = std::move(hook); }
  uint64_t FrameCount() const { return frames_; }

  // The title screen and the system buttons.
  CTitle& Title() { return *title_; }
  CConfig& Config() { return *config_; }
  CModeCg& Gallery() { return *gallery_; }
  CModeSound& MusicRoom() { return *music_room_; }
  CSystemButtonManager& SystemButtons() { return *buttons_; }
  CLoveStatus& Affection() { return *love_; }
  CTarot& Tarot() { return *tarot_; }
  CFlow& Flow() { return *flow_; }
  CPanicManager& Panic() { return *panic_; }
  // Starts the story at once instead of the title (authors' runs and tests).
  void SetStartAtStory(bool at_story) { start_at_story_ = at_story; }
  // Full screen from the start, after the option file's screen mode was applied.
  void SetStartFullscreen(bool fullscreen) { start_fullscreen_ = fullscreen; }
  // Folder mode for authors: every data file but those of system.arc from the folder tree (set before Run).
  void SetFolderMode(bool folders) { folder_mode_ = folders; }
  // Shows the title (skip_demo: the menu fades in; else the demo plays first); the system buttons leave.
  void OpenTitle(bool skip_demo);
  // Starts the story on `script` ("" for the entry script; demo: play mode 5) with the system buttons.
  bool StartStory(std::string_view script, bool demo);

 private:
  void HandleCommand(uint32_t command);
  // Reads "system1.lib" into the system buttons; at start-up a missing file is said in a message box.
  void LoadSystemButtons(bool at_startup);
  // The extras screens, on the title's pictures and sound.
  void SetUpExtras(const CTitle::Host& title);
  void DiscardQueuedClicks(uint32_t message);
  void CreateStoryScreens();
  // The unscrambled text of a layout file of the system archive; false when it is missing.
  bool LayoutText(std::string_view name, std::string* text);
  void PanicChanged(bool active);

  int quit_requested_ = 0;
  platform::InstanceLock instance_lock_;
  int game_width_ = 0;
  int game_height_ = 0;

  // Objects of the construction table that exist so far, in their order.
  std::unique_ptr<CGameErrorLog> error_log_;            // 1
  std::unique_ptr<CKeyMap> key_map_;                    // 2
  std::unique_ptr<CStartupSettings> startup_settings_;  // 3
  std::unique_ptr<CGameFiles> files_;                   // 52: the archive readers and data paths

  std::unique_ptr<CDebugTools> debug_tools_;
  // The Yes/No dialog with its pictures, and the application's questions asked through it.
  std::unique_ptr<CYesNoManager> yes_no_;
  std::unique_ptr<CYesNoQuitDialog> default_quit_dialog_;
  CQuitDialog* quit_dialog_ = nullptr;
  script::VariableTable variables_;
  std::unique_ptr<CGameScriptFiles> script_files_;
  std::unique_ptr<CGameScreens> screens_;
  std::unique_ptr<CGameMain> game_main_;
  CStoryLink* story_ = nullptr;

  std::unique_ptr<CPictureLoader> screen_pictures_;
  std::unique_ptr<CSystemButtonManager> buttons_;
  std::unique_ptr<CTitle> title_;
  std::unique_ptr<CConfig> config_;
  std::unique_ptr<CSaveLoad> save_load_;
  std::unique_ptr<CModeCg> gallery_;
  std::unique_ptr<CTarot> tarot_;
  std::unique_ptr<CLoveStatus> love_;
  std::unique_ptr<CFlow> flow_;
  std::unique_ptr<CPanicManager> panic_;
  CDirectDrawSurface panic_picture_;
  std::unique_ptr<CModeSound> music_room_;
  std::unique_ptr<CModeScene> scene_list_;
  std::unique_ptr<CModeRemix> treasure_;
  bool start_at_story_ = false;
  bool start_fullscreen_ = false;
  bool folder_mode_ = false;

  std::unique_ptr<CCommandTargets> commands_;
  CCommandDispatcher dispatcher_{nullptr, nullptr};
  CInputDispatch* input_ = nullptr;
  CViewerLink* viewers_ = nullptr;

  std::function<bool(uint64_t)> frame_hook_;
  std::function<void()> start_hook_;
  uint64_t frames_ = 0;
};

// The one game application (null outside its lifetime).
CGameApp* GetGameApp();
