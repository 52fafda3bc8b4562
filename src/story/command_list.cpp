#include "story/command_list.h"

#include "core/task.h"
#include "graphics/draw.h"
#include "script/script_files.h"
#include "script/variables.h"
#include "story/game_main.h"

namespace {

// Screens that are never asked: the game main task below only registers its commands.
class NoScreens final : public CStoryScreens {
 public:
  bool OpenScreen(StoryScreen, CGameTask*) override { return false; }
  void CloseStoryScreens() override {}
  bool IsYesNoOpen() const override { return false; }
  bool AskYesNo(int) override { return false; }
  int YesNoAnswer() const override { return 0; }
  int HitTestAtMouse() const override { return -1; }
  bool IsButtonGroupVisible(int) const override { return false; }
  void ShowButtonGroup(int, bool) override {}
  void ShowSystemButtons(bool) override {}
  void ShowSceneTitle(std::string_view, std::string_view) override {}
  void ShowModes(bool, bool) override {}
};

}  // namespace

std::array<bool, script::CommandTable::kCommandCount> CommandsThisBuildPerforms() {
  // The game main task registers every family it has; its table tells which commands are real.
  CTaskList tasks;
  CDraw display;
  script::VariableTable variables;
  script::MemoryFiles files;
  NoScreens screens;
  CGameMain game(CGameMain::Services{tasks, display, variables, files, screens});
  std::array<bool, script::CommandTable::kCommandCount> performed{};
  for (size_t i = 0; i < performed.size(); ++i) performed[i] = game.Commands().Performs(i);
  return performed;
}
