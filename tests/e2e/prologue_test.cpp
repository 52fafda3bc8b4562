// The start of a new game of the sample game, heard as a player hears it: the opening movie with its music,
// then the prologue told over the clouds with the title's piece playing softly, which fades out before the
// first chapter starts its own.

#include <gtest/gtest.h>

#include <string>

#include "e2e/e2e_fixture.h"
#include "e2e/run_game.h"
#include "support/temp_dir.h"

namespace {

using testing_support::TempDir;
using testing_support::WriteFileText;

TEST(Prologue, IsToldOverMusicFromTheMovieToTheFirstChapter) {
  TempDir runtime, work;
  const std::string game = e2e::CopyOfSampleGame(work.File("game"));
  // The demo ended by a click, START, the movie (about 150 frames) played out, then the prologue's pages
  // read one every three seconds.
  std::string steps = "wait 40\nclick 500 700\nwait 120\nclick 512 428\nwait 200\n";
  for (int page = 0; page < 8; ++page) steps += "wait 90\nclick 500 700\n";
  steps += "wait 120\n";
  WriteFileText(runtime.File("steps.txt"), steps);
  const std::string wave = runtime.File("run.wav");
  e2e::RunResult r = e2e::RunGame(
      {"--headless", "--input", runtime.File("steps.txt"), "--capture", runtime.path(), "--audio-out", wave, game},
      runtime.path());
  ASSERT_EQ(r.exit_code, 0) << r.err;
  ASSERT_GT(e2e::CapturedFrames(wave), 1100u);
  // Every second of the first pages of the prologue has music in it.
  for (size_t first = 380; first < 800; first += 30) {
    const double level = e2e::LevelDb(wave, first, 30);
    EXPECT_GT(level, -45) << "frames " << first << " .. " << first + 30;
  }
}

}  // namespace
