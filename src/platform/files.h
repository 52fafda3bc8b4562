#pragma once
// Files named the way the game names them: paths are Shift-JIS inside the program and UTF-8 on disk,
// with "/" as the separator ("\" in a game path is turned into "/").

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The on-disk (UTF-8, "/"-separated) form of a game path.
std::string DiskPath(std::string_view sjis_path);

// fopen of a game path.
std::FILE* OpenFile(std::string_view sjis_path, const char* mode);

// Reads a whole file; false if it cannot be opened or read.
bool ReadWholeFile(std::string_view sjis_path, std::vector<uint8_t>* out);

// Writes a file so that an interrupted write never destroys the previous one: the bytes go to a temporary
// file in the same folder, which is flushed and then renamed over the old file. False on any failure (the
// old file is then unchanged).
bool WriteFileAtomically(std::string_view sjis_path, const void* data, size_t size);

}  // namespace platform
