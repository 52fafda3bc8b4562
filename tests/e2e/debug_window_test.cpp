// The debug window in a headless run of the sample game: the "debug" step opens its panels and
// "shot-debug" takes its picture, drawn by the software rasteriser.

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "e2e/run_game.h"
#include "resources/dib.h"
#include "support/temp_dir.h"

namespace {

using testing_support::TempDir;

// How many pixels of the picture have each colour.
std::map<uint32_t, int> Colours(const CDIB& picture) {
  std::map<uint32_t, int> count;
  for (int y = 0; y < picture.Height(); ++y)
    for (int x = 0; x < picture.Width(); ++x) {
      const uint8_t* p = picture.Row(y) + x * 3;
      ++count[static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[0]];
    }
  return count;
}

TEST(DebugWindowRun, TheDebugStepOpensThePanelsAndShotDebugTakesTheWindowsPicture) {
  TempDir runtime;
  testing_support::WriteFileText(runtime.File("steps.txt"),
                                 "wait 40\n"
                                 "debug script\n"
                                 "wait 2\n"
                                 "shot-debug script.png\n"
                                 "debug variables on\n"
                                 "wait 2\n"
                                 "shot-debug both.png\n"
                                 "debug-click 110 11\n"
                                 "wait 3\n"
                                 "shot-debug menu.png\n"
                                 "shot game.png\n");
  e2e::RunResult r = e2e::RunGame(
      {"--headless", "--story", "--input", runtime.File("steps.txt"), "--capture", runtime.path(), FERRO_SAMPLE_GAME},
      runtime.path());
  ASSERT_EQ(r.exit_code, 0) << r.err;
  CDIB script, both, game;
  ASSERT_EQ(script.ReadFile(runtime.File("script.png")), 0);
  ASSERT_EQ(both.ReadFile(runtime.File("both.png")), 0);
  ASSERT_EQ(game.ReadFile(runtime.File("game.png")), 0);
  EXPECT_EQ(script.Width(), 960);
  EXPECT_EQ(script.Height(), 720);
  EXPECT_EQ(game.Width(), 1024) << "the game's own picture is not the debug window's";
  std::map<uint32_t, int> colours = Colours(script);
  // The background of the window, the title bar of the focused viewer, and the anti-aliased text between.
  EXPECT_GT(colours[0x202020], 100000);
  EXPECT_GT(colours[0x294A7A], 1000) << "the script viewer's title bar";
  EXPECT_GT(colours.size(), 50u) << "text is drawn";
  // The variable viewer opened over the script viewer: a different picture of the same size.
  EXPECT_EQ(both.Width(), 960);
  EXPECT_NE(Colours(both), colours);
  // A click on the menu bar opens the viewer menu over them.
  CDIB menu;
  ASSERT_EQ(menu.ReadFile(runtime.File("menu.png")), 0);
  EXPECT_NE(Colours(menu), Colours(both));
}

TEST(DebugWindowRun, AnUnknownPanelOrAShotOfTheClosedWindowFailsTheRun) {
  TempDir runtime;
  testing_support::WriteFileText(runtime.File("steps.txt"), "debug nosuch\nshot-debug closed.png\nwait 2\n");
  e2e::RunResult r = e2e::RunGame(
      {"--headless", "--story", "--input", runtime.File("steps.txt"), "--capture", runtime.path(), FERRO_SAMPLE_GAME},
      runtime.path());
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("no debug panel nosuch (there are: script variables"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("shot-debug closed.png: the debug window is not open"), std::string::npos) << r.err;
  r = e2e::RunGame({"--help"}, runtime.path());
  EXPECT_NE(r.out.find("shot-debug FILE.png"), std::string::npos);
}

}  // namespace
