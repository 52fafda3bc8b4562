#include "story/command_list.h"

#include "core/task.h"
#include "graphics/draw.h"
#include "script/script_files.h"
#include "script/variables.h"
#include "story/game_main.h"

std::array<bool, script::CommandTable::kCommandCount> CommandsThisBuildPerforms() {
  // The game main task registers every family it has; its table tells which commands are real.
  CTaskList tasks;
  CDraw display;
  script::VariableTable variables;
  script::MemoryFiles files;
  CNoStoryScreens screens;
  CGameMain game(CGameMain::Services{tasks, display, variables, files, screens});
  std::array<bool, script::CommandTable::kCommandCount> performed{};
  for (size_t i = 0; i < performed.size(); ++i) performed[i] = game.Commands().Performs(i);
  return performed;
}
