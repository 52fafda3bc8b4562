// The backlog in a headless run: six pages read, the backlog opened, scrolled back to the page that had a
// voice, the voice played again from its icon (heard in the sound of the run), and the story taken up again.

#include <gtest/gtest.h>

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

// A game of seven pages over the sample game's pictures and system files; page two has a voice.
void BuildPages(const TempDir& source, const TempDir& game) {
  namespace fs = std::filesystem;
  std::vector<uint8_t> wav;
  sndgen::EncodeWav(sndgen::SineTone(800, 1000, 44100, 2, 0.4), &wav);
  fs::create_directories(source.File("snd"));
  fs::create_directories(source.File("msg"));
  std::ofstream(source.File("snd/v_test.wav"), std::ios::binary)
      .write(reinterpret_cast<const char*>(wav.data()), static_cast<std::streamsize>(wav.size()));
  // The game's sources are UTF-8.
  WriteFileText(source.File("msg/main.txt"),
                std::string(u8"<WinPos 12,580>\n<WinMsgHome 40,44>\n<WinOn>\n【あかね】\n一頁目。<KW>\n<WinClear>\n"
                            u8"【しずく】\n<SoundPlay 5,v_test.wav>\n二頁目、声あり。<KW>\n<WinClear>\n"
                            u8"三頁目。<KW>\n<WinClear>\n四頁目。<KW>\n<WinClear>\n五頁目。<KW>\n<WinClear>\n"
                            u8"六頁目。<KW>\n<WinClear>\n七頁目。<KW>\n"));
  ASSERT_TRUE(e2e::BuildOverSampleArchives(source.path(), game.path()));
}

TEST(Backlog, SixPagesScrolledBackTheVoiceReplayedAndTheStoryTakenUpAgain) {
  TempDir runtime, source, game;
  BuildPages(source, game);
  if (HasFatalFailure()) return;
  // Frames: 60 fade-in, then six advances 20 apart; the backlog opens at 181 and fades in over 9 frames,
  // the replay is clicked at 215.
  std::string input =
      "wait 60\n"
      "key Return\nwait 20\nkey Return\nwait 20\nkey Return\nwait 20\n"
      "key Return\nwait 20\nkey Return\nwait 20\nkey Return\nwait 20\n"
      "key BackSpace\nwait 20\n"
      // The newest page at the top, on the paper of the backlog.
      "expect 300 400 200 100 #e6e2dd 16\n"
      "wheel +1\nwait 1\nwheel +1\nwait 1\nwheel +1\nwait 1\nwheel +1\nwait 5\n"
      "shot backlog.png\n"
      "click 78 124\nwait 60\n"
      "click 500 400 right\nwait 30\n"
      // The story again: the scene above the window.
      "shot story.png\n";
  WriteFileText(runtime.File("input.txt"), input);
  e2e::RunResult r = e2e::RunGame({"--headless", "--story", "--input", runtime.File("input.txt"), "--capture",
                                   runtime.path(), "--audio-out", runtime.File("run.wav"), game.path()},
                                  runtime.path());
  ASSERT_EQ(r.exit_code, 0) << r.err;

  std::vector<int> peaks = e2e::FramePeaks(runtime.File("run.wav"));
  ASSERT_GT(peaks.size(), 275u);
  // The voice of page two sounds while it is read and stops with the next advance ...
  auto loud = [&](size_t from, size_t to) {
    size_t n = 0;
    for (size_t f = from; f < to; ++f) n += peaks[f] > 8000;
    return n;
  };
  EXPECT_GT(loud(60, 105), 10u);
  // ... is silent while the backlog is read ...
  EXPECT_EQ(loud(110, 205), 0u);
  // ... and sounds again, the whole second of it, from the icon.
  EXPECT_GE(loud(205, 265), 28u);
  EXPECT_LE(loud(205, 265), 32u);

  // The backlog showed the page with the voice at the top, its icon beside it; the story came back.
  EXPECT_TRUE(std::filesystem::exists(runtime.File("backlog.png")));
  EXPECT_TRUE(std::filesystem::exists(runtime.File("story.png")));
}

}  // namespace
