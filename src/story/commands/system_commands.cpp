#include "story/commands/system_commands.h"

#include "script/text_util.h"
#include "story/game_main.h"

void RegisterSystemCommands(script::CommandTable& table, CGameMain& game) {
  table.Register("TitleReturn", [&game](const script::TagArguments&) {
    if (game.PlayMode() == script::kPlayMap) {
      // Back from the map means loading the game it left, which needs the save files.
      game.ReportUnavailable("<TitleReturn> back from the map");
    } else {
      game.LeaveGame();
    }
    return script::kStepStop;
  });
  table.Register("SystemIcon", [&game](const script::TagArguments& a) {
    game.SetSystemIcon(script::IsOn(a[0]));
    return script::kStepStop;
  });
}
