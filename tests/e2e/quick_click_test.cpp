// Clicks that must count: one quicker than a frame (a touchpad tap), whose press and release are both
// waiting when the game takes the press, and one on a question asked over a screen.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "e2e/e2e_fixture.h"
#include "support/temp_dir.h"

namespace {

using testing_support::TempDir;

TEST(QuickClick, APressAndReleaseInOneFrameStartsTheGameFromTheTitle) {
  TempDir runtime, work;
  const std::string game = e2e::CopyOfSampleGame(work.File("game"));
  // The demo is ended with Enter; START is pressed and released before the next frame. The title's night
  // sky gives way to the story's morning sky.
  e2e::RunResult r = e2e::RunSteps(runtime.path(), game,
                                   "wait 20\nkey Return\nwait 200\n"
                                   "expect 300 20 400 60 #1F213B 24\n"
                                   "move 514 428\nwait 10\ndown 514 428\nup 514 428\nwait 300\n"
                                   "expect 300 20 400 60 #71ABE8 40\n");
  EXPECT_EQ(r.exit_code, 0) << r.err;
}

// The save screen's overwrite question is answered with the mouse: the click on YES reaches the dialog
// over the screen, and a right click then closes the screen back to the story.
TEST(QuickClick, TheOverwriteQuestionOfTheSaveScreenTakesAClickOnYes) {
  TempDir runtime, work;
  const std::string game = e2e::CopyOfSampleGame(work.File("game"));
  e2e::RunResult r =
      e2e::RunSteps(runtime.path(), game,
                    "wait 20\nkey Return\nwait 200\nclick 514 428\nwait 200\n"
                    "key F2\nwait 40\n"
                    "click 300 200\nwait 5\nclick 300 200\nwait 30\n"  // select, then save into the empty slot
                    "click 300 200\nwait 20\n"                         // again: the overwrite question
                    "expect 386 394 128 48 #4C4F76 16\n"               // its YES button
                    "click 450 418\nwait 30\n"
                    "click 500 500 right\nwait 60\n"
                    "expect 300 20 400 60 #71ABE8 40\n");  // the story's sky again
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(std::filesystem::exists(game + "/save/save1.sav"));
}

// The title button of the save screen asks; a click on YES leaves the game for the title at once.
TEST(QuickClick, TheTitleButtonOfTheSaveScreenLeavesForTheTitleOnYes) {
  TempDir runtime, work;
  const std::string game = e2e::CopyOfSampleGame(work.File("game"));
  e2e::RunResult r = e2e::RunSteps(runtime.path(), game,
                                   "wait 20\nkey Return\nwait 200\nclick 514 428\nwait 200\n"
                                   "key F2\nwait 40\nclick 820 50\nwait 20\n"
                                   "expect 386 394 128 48 #4C4F76 16\n"  // the question's YES button
                                   "click 450 418\nwait 200\n"
                                   "expect 250 430 60 40 #B2434F 24\n");  // Akane on the title
  EXPECT_EQ(r.exit_code, 0) << r.err;
}

}  // namespace
