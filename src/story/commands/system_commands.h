#pragma once
// The system commands the game main task performs itself: TitleReturn (leave the game, or back from the
// map), SystemIcon (the system button bar) and RkoScope (the letterbox bars of the scene). The waits (KW, TW),
// SceneSet, DemoRun, DemoEnd and WebJump are the interpreter's own.

#include "script/command_table.h"

class CGameMain;

void RegisterSystemCommands(script::CommandTable& table, CGameMain& game);
