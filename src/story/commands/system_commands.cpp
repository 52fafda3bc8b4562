#include "story/commands/system_commands.h"

#include "presentation/scene.h"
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
  table.Register("SaveRun", [&game](const script::TagArguments&) {
    // The save screen opened by the script: a save made on it goes on right behind this tag when loaded.
    game.SetSaveRunFlag(1);
    if (!game.OpenScreen(StoryScreen::kSave)) {
      game.SetSaveRunFlag(0);
      return script::kStepContinue;
    }
    return script::kStepScreen;
  });
  table.Register("RkoScope", [&game](const script::TagArguments& a) {
    // The bars fade in or out over the next compositions; a second "ON" sets them at once.
    game.Scene().SetLetterbox(script::IsOn(a[0]), script::IsOn(a[1]));
    return script::kStepContinue;
  });
}
