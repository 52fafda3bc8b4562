#pragma once
// The script engine's file reads through the game's file lookup (archives or folders, as the game is set up).

#include <string_view>
#include <vector>

#include "resources/game_files.h"
#include "script/script_files.h"

class CGameScriptFiles final : public script::ScriptFiles {
 public:
  explicit CGameScriptFiles(CGameFiles& files) : files_(files) {}
  bool LoadFile(std::string_view name, int slot, std::vector<char>* out) override {
    CFileBuffer file;
    if (!files_.LoadFile(name, slot, &file)) return false;
    const char* data = reinterpret_cast<const char*>(file.data);
    out->assign(data, data + file.size);
    return true;
  }

 private:
  CGameFiles& files_;
};
