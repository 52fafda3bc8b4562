/*
 * Makes game folders by running the external builder through the shell, plays them headless, and
 * reduces the pictures and sound of a run to numbers a test can compare. The functions that run
 * the builder report failure on stderr and through their result, so a test checks that before it
 * plays the folder. The sound measures share no state: each reads the whole capture again and
 * steps through it with the two constants below.
 */
#include "e2e/e2e_fixture.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "resources/dib.h"
#include "support/temp_dir.h"

namespace e2e {
namespace {

constexpr size_t kWaveHeader = 44;
// Counts single 16-bit values, not bytes: 2940 values are 5880 bytes, so byte offsets need another
// factor of 2. At 44100 Hz this makes 30 periods a second.
constexpr size_t kFrameSamples = 1470 * 2;  // one frame period, both channels

}  // namespace

bool BuildGameSources(const std::string& source, const std::string& out) {
  // The quotes keep a path with spaces in one piece. Only the builder's normal output is dropped;
  // its stderr still reaches the test log.
  const std::string command = std::string("'") + FERRO_GAMEBUILD + "' '" + source + "' '" + out + "' > /dev/null";
  if (std::system(command.c_str()) == 0) return true;
  std::fprintf(stderr, "the game build failed: %s\n", command.c_str());
  return false;
}

bool BuildOverSampleArchives(const std::string& source, const std::string& game) {
  namespace fs = std::filesystem;
  // The build goes first so that the sample's archives replace any of the same name it produced.
  if (!BuildGameSources(source, game)) return false;
  std::error_code error;
  for (const char* arc : {"gra.arc", "dat.arc", "system.arc"}) {
    fs::copy_file(std::string(FERRO_SAMPLE_GAME) + "/" + arc, game + "/" + arc, fs::copy_options::overwrite_existing,
                  error);
    if (error) {
      std::fprintf(stderr, "%s not copied: %s\n", arc, error.message().c_str());
      return false;
    }
  }
  return true;
}

std::string BuildSampleWithEntry(const std::string& work, const std::string& main,
                                 const std::vector<std::pair<std::string, std::string>>& files) {
  namespace fs = std::filesystem;
  // What each folder of the sources becomes in the game folder.
  static const std::pair<const char*, const char*> kBuilt[] = {{"msg", "msg.arc"},       {"pictures", "gra.arc"},
                                                               {"sounds", "snd.arc"},    {"dat", "dat.arc"},
                                                               {"system", "system.arc"}, {"movies", "movie"}};
  // Only the folders the change touches are built again (pictures and sounds take long to make); the rest
  // is the sample game as the build made it.
  std::vector<std::string> touched = {"msg"};
  for (const auto& file : files) {
    // "pictures/a.png" gives "pictures"; a name without a slash is taken whole as the folder.
    const std::string folder = file.first.substr(0, file.first.find('/'));
    if (std::find(touched.begin(), touched.end(), folder) == touched.end()) touched.push_back(folder);
  }
  const std::string source = work + "/src", out = work + "/game";
  std::error_code error;
  fs::create_directories(source, error);
  for (const std::string& folder : touched)
    fs::copy(std::string(FERRO_GAME_SOURCE_DIR) + "/" + folder, source + "/" + folder, fs::copy_options::recursive,
             error);
  // Written after the folders are copied, so that these texts replace the sample's own.
  testing_support::WriteFileText(source + "/msg/main.txt", main);
  for (const auto& [name, text] : files) testing_support::WriteFileText(source + "/" + name, text);
  if (!BuildGameSources(source, out)) return std::string();
  for (const auto& [folder, built] : kBuilt) {
    if (std::find(touched.begin(), touched.end(), folder) != touched.end()) continue;
    const std::string target = out + "/" + built;
    // Cleared first because the copy below does not overwrite: a file already there would be an
    // error.
    fs::remove_all(target, error);
    fs::copy(std::string(FERRO_SAMPLE_GAME) + "/" + built, target, fs::copy_options::recursive, error);
    if (error) {
      std::fprintf(stderr, "%s not copied from the sample game: %s\n", built, error.message().c_str());
      return std::string();
    }
  }
  return out;
}

std::string CopyOfSampleGame(const std::string& folder) {
  // This form of copy throws on failure, also when a file already exists in the target.
  std::filesystem::copy(FERRO_SAMPLE_GAME, folder, std::filesystem::copy_options::recursive);
  return folder;
}

RunResult RunSteps(const std::string& runtime, const std::string& game, const std::string& steps) {
  const std::string script = runtime + "/steps.txt";
  testing_support::WriteFileText(script, steps);
  // Neither --story nor --audio-out is passed; a test that needs them calls RunGame itself.
  return RunGame({"--headless", "--input", script, "--capture", runtime, game}, runtime);
}

MeanColour MeanOf(const CDIB& picture, int x0, int y0, int w, int h) {
  MeanColour m;
  for (int y = y0; y < y0 + h; ++y)
    for (int x = x0; x < x0 + w; ++x) {
      // Pixels are stored blue, green, red. The rectangle must lie inside the picture and not be
      // empty, since nothing is clipped here.
      const uint8_t* p = picture.Row(y) + 3 * x;
      m.b += p[0];
      m.g += p[1];
      m.r += p[2];
    }
  const double n = static_cast<double>(w) * h;
  return {m.r / n, m.g / n, m.b / n};
}

std::vector<int> FramePeaks(const std::string& wave) {
  const std::string bytes = testing_support::ReadFileText(wave);
  std::vector<int> peaks;
  if (bytes.size() < kWaveHeader) return peaks;
  const size_t samples = (bytes.size() - kWaveHeader) / 2;
  // An incomplete period at the end is dropped: 3000 values give one peak.
  for (size_t f = 0; (f + 1) * kFrameSamples <= samples; ++f) {
    int peak = 0;
    for (size_t i = f * kFrameSamples; i < (f + 1) * kFrameSamples; ++i) {
      int16_t v;
      std::memcpy(&v, bytes.data() + kWaveHeader + 2 * i, 2);
      // Held as int because -32768 becomes 32768, which int16_t cannot hold.
      peak = std::max(peak, std::abs(static_cast<int>(v)));
    }
    peaks.push_back(peak);
  }
  return peaks;
}

double LevelDb(const std::string& wave, size_t first, size_t count) {
  const std::string bytes = testing_support::ReadFileText(wave);
  double sum = 0;
  size_t n = 0;
  // With `first` 2 reading starts at byte 44 + 2 * 5880 = 11804. A capture that ends early is
  // averaged over the values it has.
  for (size_t i = kWaveHeader + first * kFrameSamples * 2; i + 1 < bytes.size() && n < count * kFrameSamples;
       i += 2, ++n) {
    int16_t v;
    std::memcpy(&v, bytes.data() + i, 2);
    sum += (v / 32768.0) * (v / 32768.0);
  }
  // Mean power against full scale: a steady 16384 gives 0.25, about -6 dB. The test on `sum` keeps
  // zero out of the logarithm.
  return sum > 0 && n > 0 ? 10 * std::log10(sum / static_cast<double>(n)) : -200;
}

size_t CapturedFrames(const std::string& wave) {
  const std::string bytes = testing_support::ReadFileText(wave);
  // The size is checked first because the unsigned subtraction would wrap to a huge count.
  return bytes.size() < kWaveHeader ? 0 : (bytes.size() - kWaveHeader) / (kFrameSamples * 2);
}

}  // namespace e2e
