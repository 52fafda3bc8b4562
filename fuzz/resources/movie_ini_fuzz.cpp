// The input is "movie.ini" in the data folder: its first word and the two questions asked of it.

#include <cstdint>
#include <string>

#include "fuzz_files.h"
#include "resources/game_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzing::WriteInput("movie.ini", data, size);
  CGameFiles files;
  fuzzing::Check(files.SetDataFolder(fuzzing::Folder()));
  std::string word;
  // A file larger than a settings file may be is read as no file.
  const bool read = size <= platform::kMaxTextFileSize;
  fuzzing::Check(files.MovieSetting(&word) == (read ? 1 : 0) && word.size() <= size);
  fuzzing::Check(files.MoviesEnabled() == (word == "off" ? 0 : 1));
  fuzzing::Check(files.MpegMovies() == (!read || word == "mpg" ? 1 : 0));
  return 0;
}
