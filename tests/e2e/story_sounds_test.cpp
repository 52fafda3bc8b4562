// The sample game heard as a player hears it. The start of a new game: the opening movie with its music, then
// the prologue told over the clouds with the title's piece playing softly, which fades out before the first
// chapter starts its own. The café of the third chapter: its door bell rings as the three come in out of
// the rain, after the music of the way home has faded.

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

// The page of the third chapter that holds `marker`: wait tags ("<KW>" and "<TW") before it, counted in file
// order.
int PageOf(const std::string& source, const std::string& marker) {
  size_t end = source.find(marker);
  EXPECT_NE(end, std::string::npos) << marker;
  int pages = 0;
  for (size_t at = source.find('<'); at < end; at = source.find('<', at + 1))
    pages += source.compare(at, 4, "<KW>") == 0 || source.compare(at, 3, "<TW") == 0;
  return pages;
}

// The third chapter read at a page every four seconds (transitions take some of the time) for `pages`
// pages, its sound kept in `wave`; false when the game could not be built or the run failed.
bool PlayChapterThree(const TempDir& runtime, const TempDir& work, int pages, const std::string& wave) {
  const std::string game = e2e::BuildSampleWithEntry(
      work.path(), u8"<WinPos 12,580>\n<WinMsgHome 40,44>\n<WinOn ON>\n<JumpR ch3.txt,ch3>\n<TitleReturn>\n");
  EXPECT_FALSE(game.empty());
  if (game.empty()) return false;
  std::string steps = "wait 120\n";
  for (int page = 0; page < pages; ++page) steps += "click 500 700\nwait 120\n";
  WriteFileText(runtime.File("steps.txt"), steps);
  e2e::RunResult r = e2e::RunGame({"--headless", "--story", "--input", runtime.File("steps.txt"), "--capture",
                                   runtime.path(), "--audio-out", wave, game},
                                  runtime.path());
  EXPECT_EQ(r.exit_code, 0) << r.err;
  return r.exit_code == 0;
}

std::string ChapterThreeSource() {
  return testing_support::ReadFileText(std::string(FERRO_GAME_SOURCE_DIR) + "/msg/ch3.txt");
}

// The first frame at which the chapter's music is heard out of the silence of the start.
size_t MusicStart(const std::string& wave) {
  const size_t frames = e2e::CapturedFrames(wave);
  size_t f = 0;
  while (f + 30 < frames && e2e::LevelDb(wave, f, 30) < -35) f += 5;
  return f;
}

TEST(ChapterThree, TheCafeDoorBellRingsAfterTheMusicHasFaded) {
  TempDir runtime, work;
  const std::string wave = runtime.File("run.wav");
  // A few pages past the café's first.
  ASSERT_TRUE(PlayChapterThree(runtime, work, PageOf(ChapterThreeSource(), u8"扉のベルが鳴ると") + 3, wave));
  // The chapter's music starts out of the silence of the start; it stops as the café comes up, and out of
  // that second silence the bell rings.
  const size_t frames = e2e::CapturedFrames(wave);
  bool rang = false;
  for (size_t f = MusicStart(wave) + 60; f + 30 < frames && !rang; f += 5)
    rang = e2e::LevelDb(wave, f - 20, 20) < -55 && e2e::LevelDb(wave, f, 30) > -35;
  EXPECT_TRUE(rang);
}

// The third chapter read at a page every four seconds, its sound kept. The way home in the rain has the
// rain's hiss under the quieted music all through (the music alone, at -18 dB, stays below -42 dB); the
// rain stops with the weather as the café comes up, and after its door bell the café has its own piece,
// which ends before the night falls and the snow's music starts.
TEST(ChapterThree, RainIsHeardOnTheWayHomeAndTheCafeHasMusic) {
  TempDir runtime, work;
  const std::string wave = runtime.File("run.wav");
  ASSERT_TRUE(
      PlayChapterThree(runtime, work, PageOf(ChapterThreeSource(), u8"気がつくと、雨の音はやんでいた") + 4, wave));
  const size_t frames = e2e::CapturedFrames(wave);
  // The first silence after the chapter's music has started is the one before the bell; the second one
  // comes when the café's piece has faded.
  auto next_silence = [&](size_t from) {
    while (from + 20 < frames && e2e::LevelDb(wave, from, 20) > -55) from += 5;
    return from;
  };
  const size_t start = MusicStart(wave);
  const size_t bell = next_silence(start + 60);
  ASSERT_LT(bell + 600, frames) << "no silence before the cafe";
  ASSERT_GT(bell, start + 600);
  // Ten seconds of rain before the café comes up (the last two, as it fades, left out).
  for (size_t f = bell - 360; f < bell - 60; f += 30)
    EXPECT_GT(e2e::LevelDb(wave, f, 30), -38) << "rain at frame " << f;
  // The café's piece from a few seconds after the bell on, at least as long as four pages.
  const size_t quiet = next_silence(bell + 60);
  ASSERT_GT(quiet, bell + 150 + 480);
  for (size_t f = bell + 150; f < bell + 150 + 480; f += 30)
    EXPECT_GT(e2e::LevelDb(wave, f, 30), -40) << "cafe at frame " << f;
  ASSERT_LT(quiet + 20, frames) << "the cafe piece never stopped";
}

}  // namespace
