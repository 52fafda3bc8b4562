#pragma once
// Games built for the end-to-end tests, and what the tests measure in the shots and sounds of a run.

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "e2e/run_game.h"

class CDIB;

namespace e2e {

// Builds the game sources in `source` into `out` with the game builder; false (the command printed on
// stderr) where it failed.
bool BuildGameSources(const std::string& source, const std::string& out);

// A game of the sources in `source` over the sample game's pictures, data and system files: built into
// `game`, the sample's three archives copied beside what was built.
bool BuildOverSampleArchives(const std::string& source, const std::string& game);

// The sample game with the entry script msg/main.txt replaced by `main` and `files` added or replaced (name
// relative to the sources, UTF-8 text), in WORK/game: the source folders the change touches (msg/ always)
// are copied to WORK/src and built, the other archives are the sample game's as the build made them.
// Returns that folder, or an empty string where the build failed.
std::string BuildSampleWithEntry(const std::string& work, const std::string& main,
                                 const std::vector<std::pair<std::string, std::string>>& files = {});

// A copy of the sample game as the build made it, in `folder` (its saves and read flags stay with the test).
std::string CopyOfSampleGame(const std::string& folder);

// Runs the game headless on `game` with `steps` as its input script; the script and the pictures of its
// shots go into `runtime`, which also holds the run's settings and instance lock.
RunResult RunSteps(const std::string& runtime, const std::string& game, const std::string& steps);

// The mean red, green and blue of the rectangle (x, y, w, h) of a 24-bit picture.
struct MeanColour {
  double r = 0, g = 0, b = 0;
};
MeanColour MeanOf(const CDIB& picture, int x, int y, int w, int h);

// A capture written by --audio-out is 44.1 kHz stereo 16-bit after a 44-byte header; one frame period is
// 1470 stereo samples.
// The loudest sample of each whole frame period.
std::vector<int> FramePeaks(const std::string& wave);
// The level in dB of frames [first, first + count) (-200 for silence or no samples).
double LevelDb(const std::string& wave, size_t first, size_t count);
// How many whole frame periods the capture holds.
size_t CapturedFrames(const std::string& wave);

}  // namespace e2e
