#pragma once
// Folders outside the game folder: where the running program lies, the player's data folder, and a
// folder of links that lets a read-only installed game be played from a writable place.

#include <string>

namespace platform {

// The folder of the running program (UTF-8, no trailing "/"); empty when it cannot be read.
std::string ExecutableFolder();

// The player's data folder of this program: $XDG_DATA_HOME/ferrowind, else ~/.local/share/ferrowind (UTF-8,
// not created).
std::string UserDataFolder();

// Makes `to` (and its parents) and gives it one symbolic link per entry of `from` that it does not hold
// yet, pointing at that entry; entries `to` already holds (a save folder, a link made before) are kept.
// False with the reason in *error.
bool LinkFolderEntries(const std::string& from, const std::string& to, std::string* error);

}  // namespace platform
