#pragma once
// The story and the game around it, one interface per direction:
//   CStoryLink    what the application and the command dispatcher ask of the story (CGameMain);
//   CStoryScreens what the story asks of the screens, dialogs and system buttons around it (the
//                 application; a screen that does not exist yet says so in the log, once).
// The interpreter's own questions to the story go through script::StoryHost.
// Every function is pure: a part that forgets one does not compile, instead of doing nothing in silence.

#include <cstdint>
#include <string_view>

class CGameTask;

class CStoryLink {
 public:
  virtual ~CStoryLink() = default;

  // ---- Conditions ----
  // The game main task is in the task list.
  virtual bool IsGameMainRunning() const = 0;
  // The wheel setting is on (the wheel then advances and opens the backlog).
  virtual bool IsWheelEnabled() const = 0;
  // A choice list is on screen (the wheel toward the player does not advance then).
  virtual bool IsChoiceShown() const = 0;
  // Play mode of the interpreter (0..6).
  virtual int PlayMode() const = 0;
  virtual bool HoldToSkipSetting() const = 0;
  virtual bool IsDemoSectionActive() const = 0;

  // ---- Input the dispatcher hands over ----
  // "スキップ２" while the game main task runs: `down` is the press (1) or the release (0).
  virtual void SkipHold(int down) = 0;
  // Any command in play mode 5 ends the demo section (or the game, without one).
  virtual void EndDemoByCommand() = 0;
  // A command released: true when it is one of the story's (whether or not its condition let it act), false
  // for the commands that belong to the application, the viewers or nobody.
  virtual bool PerformCommand(int code) = 0;

  // ---- The application's lifecycle ----
  // Before the first frame: default settings, variables, option file, screen mode and sound settings.
  virtual void PrepareAtStartup() = 0;
  // Starts a game on `script` ("main.txt" when empty); false when its script cannot be read.
  virtual bool StartGame(std::string_view script) = 0;
  virtual void StopAutoModes() = 0;
  // The window lost the focus.
  virtual void OnDeactivated() = 0;
  // The quit dialog answered "return to the title".
  virtual void ReturnToTitle() = 0;
  // After the last frame: write the option file and end the game.
  virtual void AtExit() = 0;
  // The application is shutting down: release the story.
  virtual void Release() = 0;
};

// Screens the story hands the screen over to. Opening one takes the game main task out of the task list
// until the screen calls its completion back (CGameMain::Resume).
enum class StoryScreen : int {
  kSave,
  kLoad,
  kConfig,
  kBacklog,
  kFlowChart,
  kAffection,
  kTarot,
  kTitle,              // after leaving the game in play mode 0 and 5: with its opening effect
  kTitleWithoutIntro,  // after leaving the game in any other play mode
  kGallery,            // play mode 1
  kSceneList,          // play mode 2
  kMusicRoom,          // play mode 3
  kTreasure,           // play mode 4
  kCount,
};

const char* StoryScreenName(StoryScreen screen);

class CStoryScreens {
 public:
  virtual ~CStoryScreens() = default;

  // Opens `screen` with `owner` (the game main task, or none after leaving the game) as owner and
  // CGameMain::Resume as completion; false when the screen is not available or refused to open, so the
  // game main task keeps the screen.
  virtual bool OpenScreen(StoryScreen screen, CGameTask* owner) = 0;
  // Closes every screen that may be open over the game (leaving the game).
  virtual void CloseStoryScreens() = 0;

  // ---- The Yes/No dialog ----
  virtual bool IsYesNoOpen() const = 0;
  // Asks the question of `kind` (2 return to the title, 3 the same from the scene list); false when it
  // cannot be asked. The answer is read with YesNoAnswer once the dialog has closed.
  virtual bool AskYesNo(int kind) = 0;
  // 1 when the last question was answered yes.
  virtual int YesNoAnswer() const = 0;

  // ---- The system button bar ----
  // The button under the mouse, -1 for none.
  virtual int HitTestAtMouse() const = 0;
  virtual bool IsButtonGroupVisible(int group) const = 0;
  virtual void ShowButtonGroup(int group, bool shown) = 0;
  // SystemIcon: the whole bar shown or hidden.
  virtual void ShowSystemButtons(bool shown) = 0;
  virtual void ShowSceneTitle(std::string_view title, std::string_view date) = 0;
  // The skip and auto buttons show the modes.
  virtual void ShowModes(bool skip, bool automatic) = 0;
};

// The screens of a story played on its own (tools, tests, benchmarks): no screen opens and no question is
// asked, the mouse is over no system button and the button bar counts as shown. A test derives from it to
// write down or answer only what it looks at.
class CNoStoryScreens : public CStoryScreens {
 public:
  bool OpenScreen(StoryScreen, CGameTask*) override { return false; }
  void CloseStoryScreens() override {}
  bool IsYesNoOpen() const override { return false; }
  bool AskYesNo(int) override { return false; }
  int YesNoAnswer() const override { return 0; }
  int HitTestAtMouse() const override { return -1; }
  bool IsButtonGroupVisible(int) const override { return true; }
  void ShowButtonGroup(int, bool) override {}
  void ShowSystemButtons(bool) override {}
  void ShowSceneTitle(std::string_view, std::string_view) override {}
  void ShowModes(bool, bool) override {}
};
