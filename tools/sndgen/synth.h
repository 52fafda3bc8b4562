#pragma once
// The sound generator's synthesizer: notes of simple instruments on tracks, mixed into 16-bit PCM, and the
// recipe files of the sample game's sounds (language in game/sounds/README.md).

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "encode.h"

namespace sndgen {

// A steady sine tone of `ms` milliseconds at `amplitude` (0..1) in every channel.
Pcm SineTone(double hz, int ms, int rate, int channels, double amplitude);

struct GeneratedSound {
  std::string name;  // file name as the recipe gives it (UTF-8)
  std::vector<uint8_t> file;
  double seconds = 0;
  double peak = 0;  // the loudest sample, 1.0 = full scale (1.0 means it clipped)
};

struct GenerateOptions {
  // Speaks the text as a voice into PCM (false when speech is not available); empty: voices left out.
  std::function<bool(const std::string& kana, const std::string& voice, int pitch, Pcm* out)> speak;
  // Notes for the build output (voices left out and why).
  std::vector<std::string>* notes = nullptr;
};

// Renders every "*.snd" recipe of the folder, in name order. False with "file:line: reason".
bool GenerateSoundSet(const std::string& recipe_dir, const GenerateOptions& options,
                      std::vector<GeneratedSound>* sounds, std::string* error);

// Renders the recipe folder as the game builder does: voices spoken by espeak-ng, the voices left out
// listed in *notes.
bool GenerateGameSounds(const std::string& recipe_dir, std::vector<GeneratedSound>* sounds,
                        std::vector<std::string>* notes, std::string* error);

// Speech through the espeak-ng program when it is installed: its WAVE output read back as PCM.
bool SpeakWithEspeak(const std::string& kana, const std::string& voice, int pitch, Pcm* out);

}  // namespace sndgen
