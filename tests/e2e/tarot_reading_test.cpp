// The sample game's tarot reading of chapter two, played headless through the real binary: the affection
// screen opened from the key map and closed with the right button, the reading shown, and the panic key
// hiding the game and bringing it back. (Choosing a card is played in tests/app/story_screens_test.cpp,
// where the shuffled places are known.)

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "e2e/e2e_fixture.h"
#include "e2e/run_game.h"
#include "support/temp_dir.h"

namespace {

using testing_support::TempDir;
using testing_support::WriteFileText;

TEST(TarotReadingE2e, TheAffectionScreenTheReadingAndThePanicKeyInTheSampleGame) {
  TempDir work, runtime;
  std::string game = e2e::BuildSampleWithEntry(
      work.path(),
      u8"// 占いの場面から\n<ImageCreate 10>\n<ImageLoad 0,bg_rooftop_day.bmp>\n<Update Cross,300>\n"
      u8"<JumpR ch2.txt,ch2_tarot>\n<TitleReturn>\n");
  ASSERT_FALSE(game.empty()) << "the game did not build";
  std::string play =
      "wait 60\n"
      "expect 20 20 200 40 #ABB8DC 40\n"  // the rooftop's sky (the first frame fades in, so loosely)
      "key F12\nwait 30\n"
      "expect 860 300 100 100 #935377 12\n"  // the affection screen
      "click 500 400 right\nwait 30\n"
      "expect 20 20 200 40 #ABB8DC 40\n"  // back on the rooftop
      "click 500 300\nwait 40\n"
      "expect 20 600 200 100 #222849 12\n"  // the reading's night sky
      "key End\nwait 3\n"
      "expect 20 600 200 100 #FFFFFF 12\n"  // the panic page hides it
      "key End\nwait 3\n"
      "expect 20 600 200 100 #222849 12\n";  // and the reading is back
  WriteFileText(runtime.File("play.txt"), play);
  e2e::RunResult r = e2e::RunGame(
      {"--headless", "--story", "--input", runtime.File("play.txt"), "--capture", runtime.File("shots"), game},
      runtime.path());
  EXPECT_EQ(r.exit_code, 0) << r.err;
}

}  // namespace
