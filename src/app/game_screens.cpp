#include "app/game_screens.h"

#include "core/log.h"

bool CGameScreens::OpenScreen(StoryScreen screen, CGameTask*) {
  size_t i = static_cast<size_t>(screen);
  if (i >= missing_.size()) return false;
  if (screen == StoryScreen::kTitle || screen == StoryScreen::kTitleWithoutIntro) title_requested_ = true;
  if (!missing_[i]) EngineLog().Write(std::string(StoryScreenName(screen)) + " is not available in this build yet");
  missing_[i] = true;
  return false;
}

bool CGameScreens::AskYesNo(int kind) {
  // The answer of an earlier question (the quit's, say) must not answer this one.
  (*dialog_)->SetResult(0);
  return (*dialog_)->Ask(kind) != 0;
}
