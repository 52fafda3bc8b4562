#pragma once
// The sample-game build: a list of steps that each add entries to the five archives, then the archives
// are written. A new kind of content (generated pictures, synthesised sounds) is one more step.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "resources/game_files.h"
#include "resources/game_profile.h"

struct GameBuild {
  struct Entry {
    std::string name;    // Shift-JIS, the name in the archive
    std::string origin;  // where it came from, for messages (UTF-8)
    std::vector<uint8_t> data;
  };

  std::string source;  // the source folder (game/), Shift-JIS
  std::string output;  // the data folder to make, Shift-JIS
  GameProfile profile;
  std::array<std::vector<Entry>, kArchiveSlots> archives;
  std::vector<std::string> errors;  // UTF-8; the build fails when there is any

  void Add(int slot, std::string name, std::vector<uint8_t> data, std::string origin);
  void Error(std::string message) { errors.push_back(std::move(message)); }
};

// One step of the build.
using GameBuildStep = void (*)(GameBuild& build);

// The source folder of each archive: game/msg → msg.arc, game/gra → gra.arc, game/snd → snd.arc,
// game/dat → dat.arc, game/system → system.arc.
inline constexpr const char* kSourceFolders[kArchiveSlots] = {"msg", "gra", "snd", "dat", "system"};

// Step: the files of the source folders. Scripts (.txt) and lists (.csv) are UTF-8 text and become CP932
// with CR LF; a layout source NAME.lib.txt becomes the scrambled entry NAME.lib; an eye-animation source
// NAME.anm.txt ("sheet NAME", "mode N", "loop N", "frame X Y W H HOLD" lines) becomes the 1392-byte file
// NAME.anm; any other file is taken as
// it is. Sub-folders are read too (entries are bare names); names starting with "." are left out.
void AddSourceFolders(GameBuild& build);

// Step: the pictures drawn from the recipes in the source folder's "pictures" folder, into gra.arc.
void AddGeneratedPictures(GameBuild& build);

// Step: the sounds rendered from the recipes in the source folder's "sounds" folder, into snd.arc. Voices
// are spoken by espeak-ng; without it they are left out with a note on standard output.
void AddGeneratedSounds(GameBuild& build);

// Step: the movies rendered from the recipes of the source folder's "movies/movies.txt" into the output's
// "movie" folder (MPEG-1 with MP2 sound), the disguised copies, and the key picture into gra.arc.
void AddGeneratedMovies(GameBuild& build);

// Step: a note on standard output for each file the game cannot do without that the sources lack (main.txt,
// demo.txt, the key map, the system buttons' layout and the variable list); the build goes on.
void NoteMissingEntries(GameBuild& build);

// UTF-8 text to CP932 with CR LF line ends (a byte order mark dropped); false with the reason when a
// character has no CP932 form.
bool ConvertText(const std::vector<uint8_t>& utf8, std::vector<uint8_t>* sjis, std::string* error);

// Reads the source folder's ferrowind.ini (if any) into the profile and copies it to the output.
void ApplyProfile(GameBuild& build);

// Writes the five archives into the output folder, which exists (an archive without entries is written
// empty); false on any error.
bool WriteArchives(GameBuild& build);
