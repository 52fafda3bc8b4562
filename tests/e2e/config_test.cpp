// The configuration screen in a headless run: text speed, the master volume and the window opacity
// changed on the screen, seen and heard at once, kept in option.dat and back after a restart.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "e2e/e2e_fixture.h"
#include "e2e/run_game.h"
#include "resources/dib.h"
#include "sndgen/encode.h"
#include "sndgen/synth.h"
#include "support/temp_dir.h"

namespace {

using testing_support::ReadFileText;
using testing_support::TempDir;
using testing_support::WriteFileText;

// One long page over the sample game's pictures and system files, with a tone on an effect channel.
void BuildGame(const TempDir& source, const TempDir& game) {
  namespace fs = std::filesystem;
  std::vector<uint8_t> wav;
  sndgen::EncodeWav(sndgen::SineTone(600, 20000, 44100, 2, 0.4), &wav);
  fs::create_directories(source.File("snd"));
  fs::create_directories(source.File("msg"));
  std::ofstream(source.File("snd/tone.wav"), std::ios::binary)
      .write(reinterpret_cast<const char*>(wav.data()), static_cast<std::streamsize>(wav.size()));
  WriteFileText(source.File("msg/main.txt"),
                std::string(u8"<WinPos 12,580>\n<WinMsgHome 40,44>\n<WinOn>\n<SoundPlay 2,tone.wav>\n"
                            u8"【あかね】\n雪の坂道を、ふたりで歩いた。<KW>\n続き。<KW>\n"));
  ASSERT_TRUE(e2e::BuildOverSampleArchives(source.path(), game.path()));
}

int32_t SettingOf(const std::string& option_dat, size_t offset) {
  // Counts, the records, then the 264-byte settings block and 126 seen bytes.
  int32_t n, m;
  std::memcpy(&n, option_dat.data(), 4);
  std::memcpy(&m, option_dat.data() + 4, 4);
  size_t block = 8 + 48 * static_cast<size_t>(n) + 292 * static_cast<size_t>(m);
  EXPECT_EQ(option_dat.size(), block + 264 + 126);
  if (offset < 7 || (offset > 7 && offset < 16)) return static_cast<uint8_t>(option_dat[block + offset]);
  int32_t v;
  std::memcpy(&v, option_dat.data() + block + offset, 4);
  return v;
}

TEST(Config, TextSpeedVolumeAndOpacityChangeAtOnceAndComeBackAfterARestart) {
  TempDir runtime, source, game;
  BuildGame(source, game);
  if (HasFatalFailure()) return;
  // Frames: the page is read from 60; the screen opens at 100; the master slider's bottom row at 110 (the
  // tone goes silent); text speed cell 3; the opacity held down on its minus part for three seconds runs to
  // 0; a right click closes the screen and writes the file.
  WriteFileText(runtime.File("first.txt"),
                "wait 60\nshot story_before.png\nwait 40\nkey F1\nwait 10\n"
                "click 960 730\nwait 5\n"
                "click 292 184\nwait 5\n"
                "down 806 314\nwait 100\nup 806 314\nwait 5\n"
                "shot screen.png\n"
                "click 500 300 right\nwait 20\n"
                "shot story_after.png\n");
  e2e::RunResult r = e2e::RunGame({"--headless", "--story", "--input", runtime.File("first.txt"), "--capture",
                                   runtime.path(), "--audio-out", runtime.File("first.wav"), game.path()},
                                  runtime.path());
  ASSERT_EQ(r.exit_code, 0) << r.err;

  std::string option = ReadFileText(game.File("sys/option.dat"));
  ASSERT_GT(option.size(), 398u);
  EXPECT_EQ(SettingOf(option, 72), 3);  // text speed
  EXPECT_EQ(SettingOf(option, 80), 0);  // master volume
  EXPECT_EQ(SettingOf(option, 7), 0);   // window opacity

  // Heard: the tone plays until the slider is moved and is silent from then on.
  std::vector<int> peaks = e2e::FramePeaks(runtime.File("first.wav"));
  ASSERT_GT(peaks.size(), 200u);
  EXPECT_GT(peaks[80], 5000);
  for (size_t f = 115; f < peaks.size(); ++f) ASSERT_EQ(peaks[f], 0) << "frame " << f;

  // Seen: four cells of the speed bar lit, the opacity counter at 000, the window body gone from the story.
  CDIB screen, before, after;
  ASSERT_EQ(screen.ReadFile(runtime.File("screen.png")), 0);
  ASSERT_EQ(before.ReadFile(runtime.File("story_before.png")), 0);
  ASSERT_EQ(after.ReadFile(runtime.File("story_after.png")), 0);
  e2e::MeanColour lit = e2e::MeanOf(screen, 234 + 18 * 3 + 2, 177, 12, 16),
                  dark = e2e::MeanOf(screen, 234 + 18 * 4 + 2, 177, 12, 16);
  EXPECT_GT(lit.r, dark.r + 80) << lit.r << " " << dark.r;
  e2e::MeanColour window_before = e2e::MeanOf(before, 300, 700, 400, 40),
                  window_after = e2e::MeanOf(after, 300, 700, 400, 40);
  EXPECT_GT(std::abs(window_before.r - window_after.r) + std::abs(window_before.b - window_after.b), 40)
      << window_before.r << " " << window_after.r;

  // A new run starts with the settings of the file: the screen shows them again.
  WriteFileText(runtime.File("second.txt"), "wait 60\nkey F1\nwait 10\nshot again.png\n");
  r = e2e::RunGame({"--headless", "--story", "--input", runtime.File("second.txt"), "--capture", runtime.path(),
                    "--audio-out", runtime.File("second.wav"), game.path()},
                   runtime.path());
  ASSERT_EQ(r.exit_code, 0) << r.err;
  CDIB again;
  ASSERT_EQ(again.ReadFile(runtime.File("again.png")), 0);
  EXPECT_LT(e2e::MeanOf(again, 0, 100, 1024, 668).r - e2e::MeanOf(screen, 0, 100, 1024, 668).r, 3.0);
  EXPECT_GT(e2e::MeanOf(again, 234 + 18 * 3 + 2, 177, 12, 16).r,
            e2e::MeanOf(again, 234 + 18 * 4 + 2, 177, 12, 16).r + 80);
  for (int peak : e2e::FramePeaks(runtime.File("second.wav"))) ASSERT_EQ(peak, 0) << "the master volume stays at 0";
}

}  // namespace
