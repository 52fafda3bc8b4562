// The movie settings of the data folder: "movie.ini".

#include <string>
#include <vector>

#include "core/log.h"
#include "platform/files.h"
#include "resources/game_files.h"

int CGameFiles::MovieSetting(std::string* word) const {
  std::vector<uint8_t> text;
  word->clear();
  std::string error;
  if (!platform::ReadWholeFile(DataPath("movie.ini"), &text, &error, platform::kMaxTextFileSize)) {
    // A missing file is normal and stays silent; only one that exists but could not be read is
    // logged. Both return 0.
    if (platform::PathExists(DataPath("movie.ini"))) EngineLog().Printf("movie.ini: %s", error.c_str());
    return 0;
  }
  auto blank = [](uint8_t c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; };
  size_t i = 0;
  while (i < text.size() && blank(text[i])) ++i;
  while (i < text.size() && !blank(text[i])) word->push_back(static_cast<char>(text[i++]));
  return 1;
}

int CGameFiles::MoviesEnabled() const {
  std::string word;
  // "OFF" or "off;" still gives 1.
  return MovieSetting(&word) && word == "off" ? 0 : 1;
}

int CGameFiles::MpegMovies() const {
  std::string word;
  return !MovieSetting(&word) || word == "mpg" ? 1 : 0;
}
