/*
 * Assembles the game's parts and drives them frame by frame. The constructor joins story, screens,
 * title and tools through callbacks, many of which reach parts created further down, so they must
 * not be called before it ends. MessageLoop prepares the data, opens the first screen and runs the
 * task list, while window messages pass through OnMessage and InputEntry to the dispatcher as
 * command codes. Quitting takes more than one step: RequestQuit raises quit_requested_ and asks,
 * and the loop acts on the answer once the dialog is closed. Tasks belong to members here but are
 * also linked in tasks_, so the destructor unlinks before it frees.
 */
#include "app/game_app.h"

#include <cstdlib>
#include <string>

#include "core/constants.h"
#include "core/game_task.h"
#include "graphics/direct_draw_manager.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/shell.h"
#include "platform/window.h"

using namespace platform;

namespace {
// Set by the constructor and cleared by the destructor if it still names that object, so
// GetGameApp() gives null outside the application's life.
CGameApp* g_game_app = nullptr;

// Input slots of the mouse.
constexpr int kSlotWheelAway = 0;
constexpr int kSlotLeftButton = 2;
constexpr int kSlotRightButton = 3;
constexpr int kSlotWheelToward = 4;
constexpr int kSlotMiddleButton = 9;
}  // namespace

CGameApp* GetGameApp() { return g_game_app; }

// The commands the application performs itself: quit, the viewers, the screen mode and minimising.
class CApplicationCommands : public CCommandTargets {
 public:
  // Takes the address of the application's pointer, not its value: the commands are created before
  // the debug tools, and viewers_ is set to those only at the end of the constructor.
  CApplicationCommands(CGameApp* app, CViewerLink** viewers) : app_(app), viewers_(viewers) {}
  bool Perform(int code) override {
    switch (code) {
      case kCmdQuit: app_->RequestQuit(1); return true;
      case kCmdSurfaceViewer: (*viewers_)->Toggle(CGameApp::kCommandViewerSurface); return true;
      case kCmdSoundViewer: (*viewers_)->Toggle(CGameApp::kCommandViewerSound); return true;
      case kCmdScriptViewer: (*viewers_)->Toggle(CGameApp::kCommandViewerScript); return true;
      case kCmdTaskViewer: (*viewers_)->Toggle(CGameApp::kCommandViewerTask); return true;
      case kCmdScreenMode: app_->ToggleScreenMode(); return true;
      case kCmdMinimise: app_->Minimise(); return true;
      default: return false;
    }
  }

 private:
  CGameApp* app_;
  CViewerLink** viewers_;
};

void CViewerLink::Toggle(int command) {
  // One flag serves all callers and commands, so only the first call is logged and names its
  // command; later calls do nothing.
  static bool reported = false;
  if (!reported)
    EngineLog().Write("the debug viewers are not available in this build yet (menu command " + std::to_string(command) +
                      ")");
  reported = true;
}

// Members are initialised in the order the class declares them, whatever the order written here.
// Since game_main_ dereferences script_files_ and screens_, both must stay declared before it, as
// must files_ before script_files_. The screens take the address of quit_dialog_ because the
// dialog itself is chosen only near the end of the body.
CGameApp::CGameApp()
    : error_log_(std::make_unique<CGameErrorLog>()),
      key_map_(std::make_unique<CKeyMap>()),
      startup_settings_(std::make_unique<CStartupSettings>()),
      files_(std::make_unique<CGameFiles>(error_log_.get())),
      script_files_(std::make_unique<CGameScriptFiles>(*files_)),
      screens_(std::make_unique<CGameScreens>(&quit_dialog_)),
      game_main_(std::make_unique<CGameMain>(
          CGameMain::Services{tasks_, draw_, variables_, *script_files_, *screens_, files_.get(), error_log_.get()})),
      story_(game_main_.get()),
      commands_(std::make_unique<CApplicationCommands>(this, &viewers_)),
      dispatcher_(story_, screens_.get()) {
  g_game_app = this;
  dispatcher_.AddTargets(commands_.get());
  screen_pictures_ = std::make_unique<CPictureLoader>(files_.get(), error_log_.get());
  auto load_picture = [this](std::string_view name, CDirectDrawSurface* surface) {
    return screen_pictures_->LoadSurface(name, surface) == 1;
  };
  CSystemButtonManager::Host buttons;
  buttons.load_picture = load_picture;
  buttons.yes_no_open = [this] { return quit_dialog_->IsOpen(); };
  buttons.choice_shown = [this] { return story_->IsChoiceShown(); };
  // Skipping is refused only when all three conditions meet: read pages are tracked, this page is
  // unread, and the setting to skip unread text is off. With tracking off, the result is false for
  // any page.
  buttons.skip_refused = [this] {
    CGameMain& game = *game_main_;
    return game.ReadFlagsTracked() && !game.PageWasRead() && !game.SkipUnreadSetting();
  };
  buttons.backlog_empty = [this] { return game_main_->Backlog().Count() == 0; };
  // The 0 is the same value InputEntry passes for a release, so a click on the bar acts like a key
  // let go.
  buttons.dispatch = [this](int code) { dispatcher_.Dispatch(code, 0); };
  buttons_ = std::make_unique<CSystemButtonManager>(std::move(buttons));
  screens_->SetButtons(buttons_.get());
  CTitle::Host title;
  title.screen = [this] { return &draw_.Secondary(); };
  title.load_picture = load_picture;
  auto title_host_layout = [this](std::string_view name, std::string* text) { return LayoutText(name, text); };
  title.load_layout = title_host_layout;
  title.sound = &game_main_->Sound();
  title.start_story = [this](std::string_view script, bool demo) { return StartStory(script, demo); };
  title.screens = screens_.get();
  title.request_quit = [this] { RequestQuit(1); };
  // The save screen is created after the title and freed before it, so the pointer is tested;
  // without the screen the chosen file is an empty name.
  title.chosen_save = [this] { return save_load_ ? save_load_->ChosenFile() : std::string(); };
  // The story has to be started before a save can be loaded into it. A refused start gives false,
  // but a save that fails to load still gives true, because the game did start and is then left
  // through LeaveGame.
  title.start_from_save = [this](const std::string& file) {
    if (!StartStory("", false)) return false;
    // A save that does not load (the player is told why) leaves the game for the title again.
    if (game_main_->LoadSave(file) != 1) game_main_->LeaveGame();
    return true;
  };
  // Must come before the move below: SetUpExtras takes over the title's callbacks, and a
  // moved-from host can no longer be relied on to hold them.
  SetUpExtras(title);
  title_ = std::make_unique<CTitle>(std::move(title));
  CConfig::Services config;
  config.screen = [this] { return &draw_.Secondary(); };
  // Only the game main can redraw itself beneath the settings. For another owner, such as the
  // title, the result is false and nothing is drawn.
  config.redraw_owner = [this](CTask* owner, CDirectDrawSurface* into) {
    return owner == game_main_.get() && game_main_->RedrawGameScreen(into);
  };
  config.load_picture = load_picture;
  config.load_layout = title_host_layout;
  config.settings = &game_main_->Settings();
  config.apply = [this] { game_main_->ApplyConfiguredSettings(); };
  config.is_fullscreen = [this] { return draw_.IsFullscreen() != 0; };
  config.stop_auto = [this] { story_->StopAutoModes(); };
  config.write_option_file = [this] { game_main_->WriteOptionFile(); };
  config.screens = screens_.get();
  config.return_to_title = [this] {
    config_->Close();
    story_->ReturnToTitle();
  };
  config.title_music = [this] { title_->StartTitleMusic(); };
  config.draw_text = [this](CDirectDrawSurface* surface, std::string_view text, int x, int y, int size,
                            const uint8_t rgb[3]) {
    game_main_->MessageLayout().DrawLabel(&game_main_->TextRendering(), text, size, surface, x, y, rgb[0], rgb[1],
                                          rgb[2]);
  };
  config.sample_text = "雪灯りの坂道";
  config_ = std::make_unique<CConfig>(std::move(config));
  CreateStoryScreens();
  // The owner decides both whether a screen may open and which Resume is called when it is done.
  // For example, kConfig opens with false over the game and true over the title, while kFlowChart
  // asked for by the title is refused.
  screens_->SetOpener([this](StoryScreen screen, CGameTask* owner) {
    bool over_game = owner == game_main_.get();
    switch (screen) {
      case StoryScreen::kConfig:
        if (over_game) return config_->Open(game_main_.get(), &CGameMain::Resume, false);
        if (owner == title_.get()) return config_->Open(title_.get(), &CTitle::Resume, true);
        return false;
      // The affection screen and the tarot reading open over the game only.
      case StoryScreen::kTarot: return over_game && tarot_->Open(game_main_.get(), &CGameMain::Resume) == 1;
      case StoryScreen::kAffection: return over_game && love_->Open(game_main_.get(), &CGameMain::Resume) == 1;
      case StoryScreen::kFlowChart: return over_game && flow_->Open(game_main_.get(), &CGameMain::Resume, false) == 1;
      default: return false;
    }
  });
  screens_->SetCloser([this] {
    config_->Close();
    tarot_->Close();
    if (save_load_) save_load_->Close();
    love_->Close();
    flow_->Close();
  });
  CSaveLoad::Host save_load;
  save_load.screen = [this] { return &draw_.Secondary(); };
  save_load.load_picture = load_picture;
  save_load.load_layout = title_host_layout;
  save_load.game = game_main_.get();
  save_load.ask_title_return = [this] { dispatcher_.Dispatch(kCmdTitle, 0); };
  save_load.title_return_check = [this] { return game_main_->CheckTitleReturn(); };
  save_load.draw_text = [this](CDirectDrawSurface* surface, std::string_view text, int x, int y, int size) {
    game_main_->MessageLayout().DrawLabel(&game_main_->TextRendering(), text, size, surface, x, y, 255, 255, 255);
  };
  // The order matters from here on: the quit dialog and the save screen both take the plain
  // pointer yes_no_, so it has to exist first.
  yes_no_ = std::make_unique<CYesNoManager>(
      CYesNoManager::Services{screen_pictures_.get(), &game_main_->Settings(), [this] { return &draw_.Secondary(); }});
  default_quit_dialog_ = std::make_unique<CYesNoQuitDialog>(yes_no_.get());
  quit_dialog_ = default_quit_dialog_.get();
  save_load.yes_no = yes_no_.get();
  save_load_ = std::make_unique<CSaveLoad>(std::move(save_load));
  // The completion depends on the owner, so that closing returns to the task that opened the
  // screen. If Open refuses, no completion is set and the caller gets false.
  screens_->SetSaveLoadOpener([this](int mode, CGameTask* owner) {
    if (!save_load_->Open(mode, owner)) return false;
    if (owner == game_main_.get()) save_load_->SetCompletion(&CGameMain::Resume);
    if (owner == title_.get()) save_load_->SetCompletion(&CTitle::Resume);
    return true;
  });
  // Created last because the constructor of the tools reads the tasks, variables, files, game main
  // and startup settings at once. Only after that can viewers_ point at them.
  debug_tools_ = std::make_unique<CDebugTools>(this);
  viewers_ = debug_tools_.get();
}

void CGameApp::SetUpExtras(const CTitle::Host& title) {
  ExtrasHost host;
  host.screen = title.screen;
  host.load_picture = title.load_picture;
  host.load_layout = title.load_layout;
  host.load_list = [this](std::string_view name, std::string* text) {
    CFileBuffer file;
    // A missing list and one that fails to load both give false and leave *text as it was.
    if (!files_->FileExists(name, kSlotData) || !files_->LoadFile(name, kSlotData, &file)) return false;
    text->assign(reinterpret_cast<const char*>(file.data), file.size);
    return true;
  };
  host.variable = [this](std::string_view name) { return static_cast<int>(variables_.GetInt(name)); };
  host.seen = [this](std::string_view picture) {
    return IsSeen(game_main_->SeenImages(), game_main_->EventCgIndex(picture));
  };
  host.replay = [this](std::string_view script, int play_mode) {
    if (!StartStory(script, false)) return false;
    // The mode is set after the start and goes to the interpreter of game_main_, so it is skipped
    // when story_ points to some other story object.
    if (story_ == game_main_.get()) game_main_->Interpreter().SetPlayMode(play_mode);
    return true;
  };
  host.sound = title.sound;
  host.play_movie = [this](std::string_view path) {
    game_main_->ApplySoundSettings();
    return game_main_->Movies().PlayFullScreen(path) == 1;
  };
  host.movie_playing = [this] { return game_main_->Movies().IsRunning(); };
  host.scene_chosen = [this](int page, int slot) { game_main_->SetSceneListSelection(page, slot); };
  host.draw_text = [this](CDirectDrawSurface* surface, std::string_view text, int x, int y, int size,
                          const uint8_t rgb[3]) {
    game_main_->MessageLayout().DrawLabel(&game_main_->TextRendering(), text, size, surface, x, y, rgb[0], rgb[1],
                                          rgb[2]);
  };
  host.screens = screens_.get();
  gallery_ = std::make_unique<CModeCg>(host);
  music_room_ = std::make_unique<CModeSound>(host);
  scene_list_ = std::make_unique<CModeScene>(host);
  treasure_ = std::make_unique<CModeRemix>(host);
  // The fresh flag reaches the gallery, the scene list and the treasure screen; the music room
  // opens the same way in either case.
  screens_->SetExtras([this](StoryScreen screen, bool fresh) {
    switch (screen) {
      case StoryScreen::kGallery: return gallery_->Open(fresh);
      case StoryScreen::kMusicRoom: return music_room_->Open();
      case StoryScreen::kSceneList: return scene_list_->Open(fresh);
      case StoryScreen::kTreasure: return treasure_->Open(fresh);
      default: return false;
    }
  });
}

void CGameApp::CreateStoryScreens() {
  OverlayScreenHost host;
  host.screen = [this] { return &draw_.Secondary(); };
  host.load_picture = [this](std::string_view name, CDirectDrawSurface* surface) {
    return screen_pictures_->LoadSurface(name, surface) == 1;
  };
  host.screens = screens_.get();
  host.redraw_owner = [this](CTask* owner, CDirectDrawSurface* into) {
    return owner == game_main_.get() && game_main_->RedrawGameScreen(into);
  };
  // quit_dialog_ is not yet set while this runs. The last callback reads the member when it is
  // called, so it finds the dialog chosen later.
  CTarot::Host tarot{host, [this] { return &game_main_->TarotEntries(); },
                     [this](int entry) { game_main_->TarotChosen(entry); }, [this] { quit_dialog_->SetResult(0); }};
  tarot_ = std::make_unique<CTarot>(std::move(tarot));
  CLoveStatus::Host love{host, &variables_, [this] { game_main_->CheckTitleReturn(); }};
  love_ = std::make_unique<CLoveStatus>(std::move(love));
  CFlow::Host flow;
  flow.screen = host;
  flow.load_layout = [this](std::string_view name, std::string* text) { return LayoutText(name, text); };
  flow.variable = [this](std::string_view name) { return variables_.GetInt(name); };
  flow.title_return_check = [this] { game_main_->CheckTitleReturn(); };
  flow.write_option_file = [this] { game_main_->WriteOptionFile(); };
  flow_ = std::make_unique<CFlow>(std::move(flow));
  panic_ = std::make_unique<CPanicManager>();
  panic_->SetChangeHook([this](bool active) { PanicChanged(active); });
}

bool CGameApp::LayoutText(std::string_view name, std::string* text) {
  CFileBuffer file;
  // On failure *text is left unchanged. On success the file's size bounds the copy, so the data
  // needs no terminating zero.
  if (!files_->LoadUnscrambled(name, kSlotSystem, &file)) return false;
  text->assign(reinterpret_cast<const char*>(file.data), file.size);
  return true;
}

void CGameApp::PanicChanged(bool active) {
  // The screens are told first, since RequestQuit asks them which question to show. Auto modes are
  // stopped when the cover appears and are not started again when it goes. The sound learns its
  // panic state before the settings are applied, so that they are applied under the new state.
  screens_->SetPanicShowing(active);
  if (active && story_->IsGameMainRunning()) story_->StopAutoModes();
  game_main_->Sound().SetPanicMode(active);
  game_main_->ApplySoundSettings();
}

void CGameApp::LoadSystemButtons(bool at_startup) {
  CFileBuffer file;
  if (files_->LoadUnscrambled("system1.lib", kSlotSystem, &file)) {
    std::vector<LayoutProblem> problems;
    // Bad lines are logged, cut to 1000 bytes, and do not stop the game. A file that cannot be
    // loaded brings up a message at startup only; at later game starts the call returns silently.
    if (!buttons_->LoadButtonSet(reinterpret_cast<const char*>(file.data), file.size, &problems) || !problems.empty())
      error_log_->Log("[×]system1.lib に正しくない行があります", DescribeProblems(problems).substr(0, 1000), 1);
  } else if (at_startup) {
    MessageBox(window_.Handle(), "system1.lib がありません。", "ERROR", MB_OK);
  }
}

void CGameApp::OpenTitle(bool skip_demo) {
  // The bar belongs to the game picture, so it is detached on both ways into the title; StartStory
  // attaches it again.
  buttons_->Detach();
  if (screens_->TitleMenuAtOnce()) {
    // Back from the extras, which the title left for with its menu ready to show at once.
    title_->Resume();
    return;
  }
  title_->Open(skip_demo);
}

bool CGameApp::StartStory(std::string_view script, bool demo) {
  // The game main task reads the button set again at every game start and draws the bar on its picture.
  LoadSystemButtons(false);
  // Attached before the story starts and detached again if the start is refused, so a failed start
  // leaves no bar behind on the title.
  buttons_->Attach(&draw_.Secondary());
  if (!story_->StartGame(script)) {
    buttons_->Detach();
    return false;
  }
  if (demo && story_ == game_main_.get()) game_main_->Interpreter().SetPlayMode(kPlayDemo);
  return true;
}

CGameApp::~CGameApp() {
  // The screens and the story free their parts in their own order: none of them may still be in the list
  // that the others walk while they go.
  tasks_.UnlinkUnowned();
  // The debug window goes first: its viewers look at the story and the variables.
  viewers_ = nullptr;
  debug_tools_.reset();
  // A task may already have left the list, so each one is looked up before it is unlinked.
  for (CTask* task :
       {title_->Tasks()[0], title_->Tasks()[1], static_cast<CTask*>(buttons_.get()),
        static_cast<CTask*>(gallery_.get()), static_cast<CTask*>(tarot_.get()), static_cast<CTask*>(love_.get()),
        static_cast<CTask*>(flow_.get()), static_cast<CTask*>(panic_.get()), static_cast<CTask*>(music_room_.get()),
        static_cast<CTask*>(scene_list_.get())})
    if (tasks_.Contains(task)) tasks_.Unlink(task);
  // Screens and the dialog still in the list at the end leave it before they go.
  for (CTask* task :
       {static_cast<CTask*>(save_load_.get()), static_cast<CTask*>(config_.get()), static_cast<CTask*>(yes_no_.get())})
    if (task && tasks_.Contains(task)) tasks_.Unlink(task);
  // The screens go while game_main_ still exists, because their callbacks and pointers lead into
  // it. The save screen goes before yes_no_, whose pointer it was given, and game_main_ goes
  // before the file and log objects it uses.
  save_load_.reset();
  config_.reset();
  title_.reset();
  yes_no_.reset();
  tarot_.reset();
  love_.reset();
  flow_.reset();
  panic_.reset();
  game_main_.reset();
  // Released in the order they were created.
  error_log_.reset();
  key_map_.reset();
  startup_settings_.reset();
  files_.reset();
  // The binding made in MessageLoop points at members of this object, so it is withdrawn before
  // they are destroyed.
  CGameTask::Bind(nullptr, nullptr);
  if (g_game_app == this) g_game_app = nullptr;
}

int CGameApp::KeySlot(uint32_t vk) {
  // F1 to F12 fill slots 16 to 27: F5 is four keys after F1 and gives 20. The letters S, L and O
  // follow at 28 to 30.
  if (vk >= VK_F1 && vk <= VK_F12) return 16 + static_cast<int>(vk - VK_F1);
  switch (vk) {
    case VK_BACK: return 8;
    case VK_RETURN: return 4;
    case VK_SHIFT: return 7;
    case VK_CONTROL: return 6;
    case VK_ESCAPE: return 15;
    case VK_SPACE: return 5;
    case VK_PRIOR: return 13;
    case VK_NEXT: return 14;
    case VK_END: return 12;
    case VK_HOME: return 11;
    case VK_INSERT: return 10;
    case VK_DELETE: return 9;
    case 'L': return 29;
    case 'O': return 30;
    case 'S': return 28;
    default: return CKeyMap::PadSlotOfKey(vk);  // a gamepad button, or -1
  }
}

void CGameApp::InputEntry(int slot, int down) {
  // Drops the -1 that KeySlot gives for an unknown key, and keeps slots inside the key map's
  // range.
  if (slot < 0 || slot >= kInputSlots) return;
  // When an input object is set, it takes the raw slot and nothing below runs, neither the key map
  // nor the panic key.
  if (input_) {
    input_->OnInput(slot, down);
    return;
  }
  int code = key_map_->CodeOf(slot);
  // The panic key is the panic screen's own; while it hides the game nothing else reaches the game, so
  // that the game comes back exactly as it was.
  if (code == kCmdPanic) {
    // Toggles on release, so the repeated key-down messages of a held key do not make the cover
    // flicker.
    if (!down) panic_->Toggle();
    return;
  }
  // Must stay below the panic key's own test, or the cover could never be taken away with that
  // key.
  if (panic_->IsActive()) return;
  if (code == kCmdMinimise && !down) story_->OnDeactivated();
  dispatcher_.Dispatch(code, down);
}

void CGameApp::SetScreenMode(int fullscreen, int variant) {
  // The variant counts only for full screen: 1 asks for the wide form, any other value for the
  // plain one. A request for a window does nothing when the game is already in one.
  if (fullscreen == 0) {
    if (draw_.IsFullscreen()) draw_.SetFullscreen(0);
  } else if (variant == 1) {
    draw_.SetFullscreenWide(1);
  } else {
    draw_.SetFullscreen(1);
  }
}

void CGameApp::ToggleScreenMode() { draw_.SetFullscreen(draw_.IsFullscreen() ? 0 : 1); }

void CGameApp::Minimise() {
  // Full screen is left before the window is minimised, so the game comes back in a window.
  if (draw_.IsFullscreen()) draw_.SetFullscreen(0);
  story_->StopAutoModes();
  ShowWindow(window_.Handle(), SW_MINIMIZE);
}

void CGameApp::DiscardQueuedClicks(uint32_t message) {
  // A button press or release drops the key presses and button releases still waiting, so that a burst of
  // input queued while the game was busy does not run on after the player clicked. The press keeps the
  // first waiting release of its own button: that is the end of this very click, already queued when the
  // click was quicker than a frame (a touchpad tap), and dropping it would lose the click.
  WindowHandle w = window_.Handle();
  uint32_t own_release = message == WM_LBUTTONDOWN ? WM_LBUTTONUP : message == WM_RBUTTONDOWN ? WM_RBUTTONUP : 0;
  Msg release;
  // The last argument leaves the message in the queue, so this only copies it. The loop below then
  // removes that release with the others, and PostMessage puts one back. With two left releases
  // and a key press waiting behind a left press, a single left release remains. A release message
  // has no own_release, so for it nothing is kept.
  bool keep = own_release != 0 && PeekMessage(&release, w, own_release, own_release, false);
  Msg m;
  for (uint32_t discarded : {WM_KEYDOWN, WM_LBUTTONUP, WM_RBUTTONUP})
    while (PeekMessage(&m, w, discarded, discarded, true)) {}
  if (keep) PostMessage(w, release.message, release.wparam, release.lparam);
}

int CGameApp::OnMessage(WindowHandle, uint32_t message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_ACTIVATEAPP:
      // A zero wparam means the application is losing activation. Full screen is given up before
      // the story is told.
      if (wparam == 0) {
        if (draw_.IsFullscreen()) draw_.SetFullscreen(0);
        story_->OnDeactivated();
      }
      return 0;
    case WM_SETCURSOR:
      if (LoWord(static_cast<uintptr_t>(lparam)) == HTCLIENT) SetArrowCursor();
      return 0;
    case WM_GETMINMAXINFO:
      // The window has no sizing border; its size is set by the game alone.
      return 0;
    case WM_KEYDOWN:
    case WM_KEYUP: InputEntry(KeySlot(static_cast<uint32_t>(wparam)), message == WM_KEYDOWN ? 1 : 0); return 0;
    case WM_COMMAND: HandleCommand(LoWord(wparam)); return 0;
    case WM_SYSCOMMAND:
      // Windows uses the low four bits of this wparam internally, so they are masked off before
      // the comparison.
      switch (wparam & 0xFFF0) {
        case SC_CLOSE: RequestQuit(1); return 1;
        case SC_SCREENSAVE: return 1;
        default: return 0;
      }
    case WM_ERASEBKGND: return 1;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
      // The queue is thinned before the click is handed on, so the click acts first and old input
      // cannot follow it.
      DiscardQueuedClicks(message);
      InputEntry(kSlotLeftButton, message == WM_LBUTTONDOWN ? 1 : 0);
      return 0;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
      DiscardQueuedClicks(message);
      InputEntry(kSlotRightButton, message == WM_RBUTTONDOWN ? 1 : 0);
      return 0;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP: InputEntry(kSlotMiddleButton, message == WM_MBUTTONDOWN ? 1 : 0); return 0;
    case WM_MOUSEWHEEL: {
      // Wheel turns count only while a game runs and the story accepts them.
      if (!story_->IsWheelEnabled() || !story_->IsGameMainRunning()) return 0;
      int delta = GetWheelDelta(wparam);
      // A negative delta is a turn toward the player, which is ignored while a choice is shown;
      // turning away still works then. The wheel has no release of its own, so each message is
      // passed as a single release.
      if (delta < 0) {
        if (!story_->IsChoiceShown()) InputEntry(kSlotWheelToward, 0);
      } else if (delta > 0) {
        InputEntry(kSlotWheelAway, 0);
      }
      return 1;
    }
    default: return 0;
  }
}

void CGameApp::HandleCommand(uint32_t command) {
  switch (command) {
    case kCommandAbout:
      MessageBox(window_.Handle(), GetStartupParameters().title, GetStartupParameters().title,
                 MB_OK | MB_ICONINFORMATION);
      break;
    case kCommandQuit: RequestQuit(1); break;
    case kCommandShowStartupSettings: startup_settings_->ShowSettingsNextTime(); break;
    case kCommandViewerSurface:
    case kCommandViewerTask:
    case kCommandViewerScript:
    case kCommandViewerSound: viewers_->Toggle(static_cast<int>(command)); break;
    case kCommandShowDataPath: MessageBox(window_.Handle(), DataFolder(), "パス", MB_OK); break;
    default: break;
  }
}

int CGameApp::RequestQuit(int flag) {
  // Flag 0 withdraws a pending request and asks nothing. Otherwise the result is 0 only when the
  // dialog is already open, so repeated close commands do not stack up questions.
  if (flag == 0) {
    quit_requested_ = 0;
    return 1;
  }
  if (quit_dialog_->IsOpen()) return 0;
  if (story_->IsGameMainRunning()) story_->StopAutoModes();
  // Raised before asking and lowered again if the dialog refuses to open; otherwise the loop would
  // act on a result nobody gave.
  quit_requested_ = 1;
  if (!screens_->IsPanicShowing()) {
    int mode = story_->PlayMode();
    if (!quit_dialog_->Ask(mode == kPlaySceneList || mode == kPlayMusicRoom ? 1 : 0)) quit_requested_ = 0;
  } else {
    // The panic screen disguises the game as a text editor: its close box asks the editor's question.
    int answer = MessageBox(window_.Handle(), "ファイル 無題 の内容は変更されています。\r\n変更を保存しますか?",
                            "メモ帳", MB_ICONWARNING | MB_YESNOCANCEL);
    // Answering No is the way out: result 1 is the value on which MessageLoop ends. The other
    // answers leave the result as it was.
    if (answer == IDNO) quit_dialog_->SetResult(1);
  }
  return 1;
}

int CGameApp::GameInit() {
  std::srand(GetTickCount());
  // The startup settings of the record (all off without one): data from folders (also --folders), errors
  // in dialogs, the custom root of the folder search, and the read flags set aside once after a data reset.
  const CStartupSettings::Flags startup = startup_settings_->GetFlags();
  // Either the command line or the startup record is enough to turn the archives off.
  files_->SetReadFromArchives(folder_mode_ || startup.folder_mode ? 0 : 1);
  // Opened ahead of the file work below, so that problems found there have somewhere to go.
  error_log_->Open(startup.error_dialogs ? 0 : 1, window_.Handle(), DataFolder() + "GameErrorLog.txt");
  std::string custom_root;
  if (startup_settings_->GetCustomDataPath(&custom_root)) files_->SetSearchRoot(custom_root);
  // The old read flags are renamed, not deleted. The request is then cleared and saved, so the
  // next start does not set aside the new flags as well.
  if (startup.data_reset) {
    std::string read_flags = DataFolder() + "sys/kidoku.dat";
    if (platform::PathExists(read_flags)) platform::RenameFile(read_flags, read_flags + ".old");
    CStartupSettings::Flags done = startup;
    done.data_reset = false;
    startup_settings_->SetFlags(done);
    startup_settings_->Save();
  }
  files_->ClearArchiveRecords();
  if (files_->ReadFromArchives()) {
    files_->OpenArchives();
  } else {
    // Folder mode still opens the system archive, and only that one.
    files_->OpenArchive(kSlotSystem, files_->ArchivePath(kSlotSystem), files_->Profile().KeyOfSlot(kSlotSystem));
  }
  DirectDrawManager().SetPictureArchive(&files_->Archive(kSlotPictures));

  CFileBuffer key_map;
  if (files_->LoadUnscrambled("system2.lib", kSlotSystem, &key_map)) {
    std::string problems;
    if (!key_map_->LoadKeyMap(reinterpret_cast<const char*>(key_map.data), key_map.size, &problems))
      error_log_->Log("[×]キーマップに正しくない行があります", "system2.lib " + problems.substr(0, 1000), 1);
  } else if (files_->FileExists("system2.lib", kSlotSystem)) {
    // There, but its stored bytes cannot be read: a damaged archive.
    MessageBox(window_.Handle(), "system2.lib が壊れています。", "ERROR", MB_OK);
  } else {
    MessageBox(window_.Handle(), "system2.lib がありません。", "ERROR", MB_OK);
  }
  LoadSystemButtons(true);

  // Starts the loop with no quit pending.
  RequestQuit(0);
  draw_.SetFrameRate(30);
  SetArrowCursor();
  tasks_.Sweep();
  tasks_.Insert(&draw_, CDraw::kPriority);
  draw_.Secondary().Fill(0, 0, logical_width_, logical_height_, 0, 0, 0);
  return 1;
}

int CGameApp::MessageLoop() {
  game_width_ = logical_width_;
  game_height_ = logical_height_;
  // Bound before GameInit and the first screen, so that tasks find the list and the window's
  // receivers from the start.
  CGameTask::Bind(&tasks_, &window_.Receivers());
  if (!GameInit()) return 0;
  if (!draw_.Secondary().HasSurface()) {
    MessageBox(window_.Handle(), "DirectDrawに対応していません。", "ERROR", MB_OK);
    return 0;
  }
  story_->PrepareAtStartup();
  // Checked after PrepareAtStartup, so a screen that is already full is not switched again.
  if (start_fullscreen_ && !draw_.IsFullscreen()) draw_.SetFullscreen(1);
  // The panic screen first, so that its receiver stands before every screen's while it hides the game.
  // The panic picture is the game's choice; without one the cover is a blank page.
  if (files_->FileExists(CPanicManager::kPicture, kSlotPictures))
    screen_pictures_->LoadSurface(CPanicManager::kPicture, &panic_picture_);
  panic_->Start(&draw_.Secondary(), &panic_picture_);
  debug_tools_->AtStart(*startup_settings_);
  // A start hook comes before the start at the story, and that before the title: with both the
  // hook and start_at_story_ set, only the hook runs.
  if (start_hook_) {
    start_hook_();
  } else if (start_at_story_) {
    StartStory("", false);
  } else {
    // At boot the demo plays before the title is shown.
    OpenTitle(false);
  }

  for (;;) {
    // Asked before messages and tasks, so a false answer ends the loop without running that frame.
    if (frame_hook_ && !frame_hook_(frames_)) break;
    if (!PeekOnce()) break;
    tasks_.BeginFrame();
    tasks_.RunAll(0);
    tasks_.RunAll(1);
    tasks_.EndFrame();
    ++frames_;
    // The story left the game: back to the title.
    if (screens_->TakeTitleRequest()) OpenTitle(screens_->TitleSkipsDemo());
    platform::Sleep(1);
    // Waits until the dialog has closed. The request is withdrawn first, so one answer is handled
    // once: result 1 ends the loop, 2 goes back to the title and keeps running, and any other
    // value lets the game go on. A handled result is set back to 0 so that it cannot answer a
    // later question.
    if (quit_requested_ == 1 && !quit_dialog_->IsOpen()) {
      RequestQuit(0);
      int result = quit_dialog_->Result();
      if (result == 1) {
        quit_dialog_->SetResult(0);
        break;
      }
      if (result == 2) {
        quit_dialog_->SetResult(0);
        story_->ReturnToTitle();
      }
    }
  }
  // The story gets its exit call while the window and its own parts still exist; Shutdown releases
  // both.
  story_->AtExit();
  Shutdown();
  return 0;
}

void CGameApp::Shutdown() {
  // Full screen is left while the window still exists, and the story is released before that
  // window is destroyed.
  draw_.LeaveFullscreenForExit();
  ReleaseInstance();
  story_->Release();
  window_.Destroy();
  PostQuitMessage(0);
}
