#include "app/game_screens.h"

#include "core/log.h"

bool CGameScreens::OpenScreen(StoryScreen screen, CGameTask* owner) {
  size_t i = static_cast<size_t>(screen);
  if (i >= missing_.size()) return false;
  if ((screen == StoryScreen::kSave || screen == StoryScreen::kLoad) && open_save_load_)
    return open_save_load_(screen == StoryScreen::kSave ? 0 : 1, owner);
  if (screen == StoryScreen::kTitle || screen == StoryScreen::kTitleWithoutIntro) {
    // The title is the application's own: it opens at the next frame.
    title_requested_ = true;
    title_skips_demo_ = screen == StoryScreen::kTitle;
    // An extras screen (the owner) closes back to the title that opened it: its menu at once.
    title_menu_at_once_ = screen == StoryScreen::kTitleWithoutIntro && owner != nullptr;
    return true;
  }
  if (opener_ && opener_(screen, owner)) return true;
  if (open_extras_ && open_extras_(screen, owner != nullptr)) return true;
  if (!missing_[i]) EngineLog().Write(std::string(StoryScreenName(screen)) + " is not available in this build yet");
  missing_[i] = true;
  return false;
}

bool CGameScreens::AskYesNo(int kind) {
  // The answer of an earlier question (the quit's, say) must not answer this one.
  (*dialog_)->SetResult(0);
  return (*dialog_)->Ask(kind) != 0;
}

void CGameScreens::ReportBarMissing() {
  if (!bar_reported_) EngineLog().Write("the system button bar is not available in this build yet");
  bar_reported_ = true;
}

void CGameScreens::ShowButtonGroup(int group, bool shown) {
  if (group == 0) group0_shown_ = shown;
  if (buttons_) {
    buttons_->SetGroupVisible(group, shown);
  } else {
    ReportBarMissing();
  }
}

// SystemIcon, WinOn and WinOff: the bar is group 0.
void CGameScreens::ShowSystemButtons(bool shown) {
  bar_shown_ = shown;
  if (buttons_) {
    buttons_->SetGroupVisible(0, shown);
  } else {
    ReportBarMissing();
  }
}

void CGameScreens::ShowSceneTitle(std::string_view title, std::string_view date) {
  title_.assign(title);
  date_.assign(date);
  if (!buttons_) ReportBarMissing();  // the bar has no place for the title and date
}

void CGameScreens::ShowModes(bool skip, bool automatic) {
  skip_shown_ = skip;
  auto_shown_ = automatic;
  if (buttons_) {
    buttons_->SetSkipLatched(skip);
    buttons_->SetAutoLatched(automatic);
  } else {
    ReportBarMissing();
  }
}
