// Self-voicing heard in the sound of a headless run: the page read aloud (the tone voice of headless runs,
// 440 Hz) while the music (a 1 kHz tone) plays lower, and the music back up once the page has turned.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "e2e/e2e_fixture.h"
#include "e2e/run_game.h"
#include "sndgen/encode.h"
#include "sndgen/synth.h"
#include "support/temp_dir.h"

namespace {

using testing_support::TempDir;
using testing_support::WriteFileText;

constexpr size_t kFramesPerGameFrame = 1470;  // 44100 Hz / 30

// The amplitude of one frequency in game frames [from, to) of the left side (Goertzel).
double Amplitude(const std::vector<int16_t>& s, int from, int to, double hz) {
  const size_t first = static_cast<size_t>(from) * kFramesPerGameFrame;
  const size_t n = static_cast<size_t>(to - from) * kFramesPerGameFrame;
  if ((first + n) * 2 > s.size()) return -1;
  const double w = 2 * M_PI * hz / 44100.0;
  double re = 0, im = 0;
  for (size_t i = 0; i < n; ++i) {
    const double v = s[2 * (first + i)] / 32768.0;
    re += v * std::cos(w * static_cast<double>(i));
    im += v * std::sin(w * static_cast<double>(i));
  }
  return 2 * std::sqrt(re * re + im * im) / static_cast<double>(n);
}

// A game of three pages over the music; the first page's reading lasts about 5.3 s (88 characters), the
// second page comes 2 s after the first turned.
class SelfVoicingRun {
 public:
  SelfVoicingRun() {
    namespace fs = std::filesystem;
    fs::create_directories(source_.File("snd"));
    fs::create_directories(source_.File("msg"));
    fs::create_directories(source_.File("system"));
    std::vector<uint8_t> ogg;
    std::string error;
    EXPECT_TRUE(sndgen::EncodeOgg(sndgen::SineTone(1000, 20000, 44100, 2, 0.5), 0.6f, &ogg, &error)) << error;
    std::ofstream(source_.File("snd/music.ogg"), std::ios::binary)
        .write(reinterpret_cast<const char*>(ogg.data()), static_cast<std::streamsize>(ogg.size()));
    // The sample game's key map (Insert switches the reading, F7 auto mode) and its button bar, without
    // which auto mode cannot be switched on.
    for (const char* layout : {"system1.lib.txt", "system2.lib.txt"})
      fs::copy_file(std::string(FERRO_GAME_SOURCE_DIR "/system/") + layout, source_.File("system/") + layout);
    std::string first;
    for (int i = 0; i < 8; ++i) first += u8"雪の坂道を登る、灯り。";  // 10 characters
    // The game's sources are UTF-8 (literals of the tests are compiled to CP932).
    WriteFileText(source_.File("msg/main.txt"),
                  u8"<SoundPlay 0,music.ogg>\n<WinOn>\n" + first +
                      u8"<KW>\n<WinClear>\n<TW 2000>\n次の頁<KW>\n<WinClear>\n最後の頁<KW>\n");
    EXPECT_TRUE(e2e::BuildGameSources(source_.path(), game_.path()));
  }

  // The left side of the sound of a run of `steps`.
  std::vector<int16_t> Play(const std::string& steps) {
    WriteFileText(runtime_.File("play.txt"), steps);
    const std::string out = runtime_.File("run.wav");
    e2e::RunResult r =
        e2e::RunGame({"--headless", "--story", "--input", runtime_.File("play.txt"), "--audio-out", out, game_.path()},
                     runtime_.path());
    EXPECT_EQ(r.exit_code, 0) << r.err;
    return e2e::WaveSamples(out);
  }

 private:
  TempDir runtime_, source_, game_;
};

constexpr double kHeard = 0.05, kSilent = 0.002;

TEST(SelfVoicing, ThePageIsHeardOverLoweredMusicAndStopsWhenThePageTurns) {
  SelfVoicingRun run;
  // Frames 0..60 the music alone (the page is typed from about frame 30 to 120); at 60 Insert switches
  // the reading on and the page on screen is read (it would take until about frame 220); at 150 the page
  // turns in the middle of it: the reading stops, and the next page, 2 s later, is read; at 230 Insert
  // switches the reading off.
  const std::vector<int16_t> s = run.Play("wait 60\nkey Insert\nwait 90\nkey Return\nwait 80\nkey Insert\nwait 40\n");
  const double music_before = Amplitude(s, 40, 60, 1000);
  ASSERT_GT(music_before, 0.01) << "the music does not play";
  EXPECT_LT(Amplitude(s, 40, 60, 440), kSilent) << "speech before the reading was switched on";
  EXPECT_GT(Amplitude(s, 65, 145, 440), kHeard) << "the page is not heard";
  // Lowered by the fixed ratio (about 9 dB at this music volume) while the page is read.
  const double music_during = Amplitude(s, 65, 145, 1000);
  EXPECT_LT(music_during, music_before * 0.5);
  EXPECT_GT(music_during, music_before * 0.2);
  EXPECT_LT(Amplitude(s, 155, 205, 440), kSilent) << "the page is still read after it turned";
  EXPECT_NEAR(Amplitude(s, 155, 205, 1000), music_before, music_before * 0.05) << "the music stays low";
  EXPECT_GT(Amplitude(s, 211, 216, 440), kHeard) << "the next page is not read";
  EXPECT_LT(Amplitude(s, 235, 265, 440), kSilent);
}

TEST(SelfVoicing, AutoModeWaitsUntilThePageHasBeenRead) {
  SelfVoicingRun run;
  // Reading and auto on at 60. Auto would turn the page 1.5 s after its typing (about frame 165), which
  // would stop the reading; it waits until the page has been read (about frame 220), then turns it, and
  // the next page comes 2 s later.
  const std::vector<int16_t> s = run.Play("wait 60\nkey Insert\nkey F7\nwait 240\n");
  EXPECT_GT(Amplitude(s, 175, 215, 440), kHeard) << "auto mode turned the page before it was read";
  EXPECT_LT(Amplitude(s, 230, 275, 440), kSilent);
  EXPECT_GT(Amplitude(s, 284, 288, 440), kHeard) << "auto mode does not go on after the reading";
}

}  // namespace
