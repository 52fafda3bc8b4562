// The sound of a headless run written with --audio-out: what the device would receive, frame by frame.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "e2e/e2e_fixture.h"
#include "e2e/run_game.h"
#include "sndgen/encode.h"
#include "sndgen/synth.h"
#include "support/temp_dir.h"

namespace {

using testing_support::ReadFileText;
using testing_support::TempDir;
using testing_support::WriteFileText;

double SideDb(const std::vector<int16_t>& s, size_t first_frame, size_t frames, int side) {
  double sum = 0;
  for (size_t f = first_frame; f < first_frame + frames; ++f) {
    double v = s[2 * f + static_cast<size_t>(side)] / 32768.0;
    sum += v * v;
  }
  return sum > 0 ? 10 * std::log10(sum / static_cast<double>(frames)) : -200;
}

TEST(AudioOut, ToneLevelPanAndSilenceAfterStopAreInTheCapture) {
  TempDir runtime, source, game;
  // A 1 kHz tone of amplitude 0.5 (-9.03 dB RMS) played on an effect channel at -20 dB, panned right, then
  // stopped.
  std::vector<uint8_t> wav;
  sndgen::EncodeWav(sndgen::SineTone(1000, 5000, 44100, 2, 0.5), &wav);
  std::filesystem::create_directories(source.File("snd"));
  std::filesystem::create_directories(source.File("msg"));
  std::ofstream(source.File("snd/tone.wav"), std::ios::binary)
      .write(reinterpret_cast<const char*>(wav.data()), static_cast<std::streamsize>(wav.size()));
  WriteFileText(source.File("msg/main.txt"),
                "<SoundPlay 2,tone.wav>\n<SoundVolume 2,-2000>\n<SoundDir 2,Right>\n<TW 1000>\n"
                "<SoundRun 2,Stop>\n<TW 1000>\n<KW>\n");
  ASSERT_TRUE(e2e::BuildGameSources(source.path(), game.path()));

  std::string captures[2];
  for (int run = 0; run < 2; ++run) {
    std::string out = runtime.File("run" + std::to_string(run) + ".wav");
    e2e::RunResult r =
        e2e::RunGame({"--headless", "--story", "--frames", "150", "--audio-out", out, game.path()}, runtime.path());
    ASSERT_EQ(r.exit_code, 0) << r.err;
    captures[run] = ReadFileText(out);
  }
  EXPECT_EQ(captures[0], captures[1]) << "two runs give the same samples";

  std::vector<int16_t> s = e2e::WaveSamples(runtime.File("run0.wav"));
  ASSERT_EQ(s.size(), 150u * 1470 * 2) << "one frame period of sound per frame";
  // Find the start of the tone, then look at half a second of it.
  size_t onset = 0;
  while (onset < s.size() / 2 && s[2 * onset + 1] == 0) ++onset;
  ASSERT_LT(onset + 44100 * 2, s.size() / 2);
  // Script volume -2000 (80 %) and the default effect setting 8 (-250, 97.5 %) give the device volume
  // 10000 x 97.5 % x 80 % - 10000 = -2200: 22 dB down.
  EXPECT_NEAR(SideDb(s, onset + 2205, 22050, 1), 20 * std::log10(0.5 / std::sqrt(2.0)) - 22, 0.05);
  EXPECT_LT(SideDb(s, onset + 2205, 22050, 0), -150) << "panned right: the left side is silent";
  // After the stop, a second of silence.
  size_t stopped = onset;
  while (stopped < s.size() / 2 && (s[2 * stopped + 1] != 0 || s[2 * stopped + 3] != 0)) ++stopped;
  EXPECT_NEAR(static_cast<double>(stopped - onset), 44100, 1470 * 2) << "stopped after about a second";
  EXPECT_LT(SideDb(s, stopped + 10, 30000, 1), -150);
}

TEST(AudioOut, NeedsHeadlessAndAFile) {
  TempDir runtime;
  e2e::RunResult r = e2e::RunGame({"--audio-out", runtime.File("x.wav")}, runtime.path());
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_NE(r.err.find("--audio-out need --headless"), std::string::npos) << r.err;
  r = e2e::RunGame({"--headless", "--audio-out"}, runtime.path());
  EXPECT_EQ(r.exit_code, 2);
}

}  // namespace
