#pragma once
// The sound commands of the scripts bound to the script bank of sound channels: SoundInit, SoundLoad,
// SoundPlay, SysSoundPlay, SoundRun, SoundLoop, SoundDir, SoundMute, SoundVolume, SoundLoopPos, SoundFade.
// Every one returns step code 0. A channel argument outside 0..19 makes a command do nothing.

#include <functional>
#include <string_view>

#include "audio/sound_channels.h"
#include "script/command_table.h"
#include "script/variables.h"

struct SoundCommandHooks {
  // Skip mode is on: voices and effects are loaded and recorded but not started.
  std::function<bool()> is_skipping;
  // A voice of character k was loaded: the current backlog page keeps its name for replay.
  std::function<void(int k, std::string_view name)> record_voice;
};

void RegisterSoundCommands(script::CommandTable& table, CSoundChannels& channels,
                           const script::VariableTable& variables, SoundCommandHooks hooks = {});
