#pragma once
// The screens, dialogs and system buttons the story hands the screen over to, as the application has them.
// A screen that this build does not have yet refuses to open and says so in the log once, so the story
// keeps playing instead of waiting for a screen that never calls back.

#include <bitset>
#include <functional>
#include <string>

#include "app/app_seams.h"
#include "screens/system_buttons.h"
#include "story/story_link.h"

class CGameScreens final : public CStoryScreens {
 public:
  explicit CGameScreens(CQuitDialog** dialog) : dialog_(dialog) {}

  bool OpenScreen(StoryScreen screen, CGameTask* owner) override;
  void CloseStoryScreens() override {
    if (closer_) closer_();
  }
  // The screens the application has: the opener answers true when it opened the screen.
  void SetOpener(std::function<bool(StoryScreen, CGameTask*)> opener) { opener_ = std::move(opener); }
  void SetCloser(std::function<void()> closer) { closer_ = std::move(closer); }

  // The one Yes/No dialog of the game asks the story's questions too.
  bool IsYesNoOpen() const override { return (*dialog_)->IsOpen(); }
  bool AskYesNo(int kind) override;
  int YesNoAnswer() const override { return (*dialog_)->Result() == 1 ? 1 : 0; }

  // The system button bar, once the application has set it. Without one the mouse is over no button and
  // group 0 counts as shown (skip and auto may be switched on); what the story shows on the bar is kept,
  // and the log says once that the bar is missing.
  void SetButtons(CSystemButtonManager* buttons) { buttons_ = buttons; }
  // Opens the save (0) or load (1) screen over the owner; false when it cannot open.
  void SetSaveLoadOpener(std::function<bool(int mode, CGameTask* owner)> open) { open_save_load_ = std::move(open); }
  int HitTestAtMouse() const override { return buttons_ ? buttons_->HitTestAtMouse() : -1; }
  bool IsButtonGroupVisible(int group) const override {
    if (buttons_) return buttons_->IsGroupVisible(group);
    return group == 0 ? group0_shown_ : false;
  }
  void ShowButtonGroup(int group, bool shown) override;
  void ShowSystemButtons(bool shown) override;
  void ShowSceneTitle(std::string_view title, std::string_view date) override;
  void ShowModes(bool skip, bool automatic) override;

  // The panic screen says when it disguises the game (the close box then asks the editor's question).
  bool IsPanicShowing() const { return panic_; }
  // The story asked for the title screen (it left the game) since the last call.
  bool TakeTitleRequest() {
    bool requested = title_requested_;
    title_requested_ = false;
    return requested;
  }
  // Whether the title asked for skips the demo (leaving a normal game or the demo) or plays it first.
  bool TitleSkipsDemo() const { return title_skips_demo_; }
  // The title asked for comes back as it was left, with its menu at once (an extras screen closed).
  bool TitleMenuAtOnce() const { return title_menu_at_once_; }
  void SetPanicShowing(bool showing) { panic_ = showing; }
  // The extras screens (gallery, scene list, music room, treasure screen): opens one, fresh when a screen
  // of the menus asks (an owner is given) and as it was left when a replay returns; false when refused.
  using ExtrasOpener = std::function<bool(StoryScreen screen, bool fresh)>;
  void SetExtras(ExtrasOpener open) { open_extras_ = std::move(open); }
  // The screens asked for that do not exist yet, by StoryScreen (for tests and the log).
  bool WasMissing(StoryScreen screen) const { return missing_[static_cast<size_t>(screen)]; }
  const std::string& SceneTitle() const { return title_; }
  bool SystemButtonsShown() const { return bar_shown_; }
  bool SkipShown() const { return skip_shown_; }
  bool AutoShown() const { return auto_shown_; }

 private:
  CQuitDialog** dialog_;
  std::function<bool(StoryScreen, CGameTask*)> opener_;
  std::function<void()> closer_;
  std::bitset<static_cast<size_t>(StoryScreen::kCount)> missing_;
  bool group0_shown_ = true;
  bool bar_shown_ = false;
  bool panic_ = false;
  bool skip_shown_ = false, auto_shown_ = false;
  bool title_requested_ = false;
  bool title_skips_demo_ = true;
  bool title_menu_at_once_ = false;
  CSystemButtonManager* buttons_ = nullptr;
  std::function<bool(int, CGameTask*)> open_save_load_;
  ExtrasOpener open_extras_;
  bool bar_reported_ = false;

  void ReportBarMissing();
  std::string title_, date_;
};
