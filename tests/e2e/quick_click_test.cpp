// A click quicker than a frame (a touchpad tap): the press and the release are both waiting when the game
// takes the press. The click must still count, on the title's menu as anywhere.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "e2e/run_game.h"
#include "support/temp_dir.h"

namespace {

using testing_support::TempDir;
using testing_support::WriteFileText;

TEST(QuickClick, APressAndReleaseInOneFrameStartsTheGameFromTheTitle) {
  TempDir runtime, work;
  const std::string game = work.File("game");
  std::filesystem::copy(FERRO_SAMPLE_GAME, game, std::filesystem::copy_options::recursive);
  // The demo is ended with Enter; START is pressed and released before the next frame. The title's night
  // sky gives way to the story's morning sky.
  WriteFileText(runtime.File("steps.txt"),
                "wait 20\nkey Return\nwait 200\n"
                "expect 300 20 400 60 #1F213B 24\n"
                "move 514 428\nwait 10\ndown 514 428\nup 514 428\nwait 300\n"
                "expect 300 20 400 60 #71ABE8 40\n");
  e2e::RunResult r = e2e::RunGame(
      {"--headless", "--input", runtime.File("steps.txt"), "--capture", runtime.path(), game}, runtime.path());
  EXPECT_EQ(r.exit_code, 0) << r.err;
}

}  // namespace
