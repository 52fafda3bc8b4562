#pragma once
// Layout files (".lib") are stored scrambled: every byte raised by the game profile's lib key. They are
// read whole and unscrambled in memory before anything parses them.

#include <string_view>

#include "resources/game_files.h"

// Reads a data file and, when its extension is "lib" (any case), unscrambles it. The result of LoadFile.
int LoadLayoutFile(CGameFiles& files, std::string_view name, int slot, CFileBuffer* file);
