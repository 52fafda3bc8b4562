// The sample game played from the title as a player plays it. First its fourth chapter page by page through
// all three ways of its decisive choice: the title (its music heard), a new game, the drink, the tarot
// reading, a quick save before the decisive choice, Akane's route to her ending and back to the title, a new
// game with the quick save loaded, Shizuku's route to her ending, the quick save once more (the flow chart
// showing both routes reached) to the bad end, and the gallery, the scene list and the music room with what
// was reached. The option file, the read flags and the quick save are read back with the save tool; a second
// run with the same files skips only the pages read in the first. Then the whole story from the prologue,
// skipping from choice to choice, to Akane's ending.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "e2e/e2e_fixture.h"
#include "e2e/run_game.h"
#include "support/temp_dir.h"

namespace {

using testing_support::ReadFileText;
using testing_support::TempDir;
using testing_support::WriteFileText;

// The level in dB of frames [first, first + count) of a capture (one frame period is 1470 stereo samples).
double LevelDb(const std::string& file, size_t first, size_t count) {
  const std::string bytes = ReadFileText(file);
  constexpr size_t kHeader = 44, kFrame = 1470 * 2;
  double sum = 0;
  size_t n = 0;
  for (size_t i = kHeader + first * kFrame * 2; i + 1 < bytes.size() && n < count * kFrame; i += 2, ++n) {
    int16_t v;
    std::memcpy(&v, bytes.data() + i, 2);
    sum += (v / 32768.0) * (v / 32768.0);
  }
  return sum > 0 && n > 0 ? 10 * std::log10(sum / static_cast<double>(n)) : -200;
}

uint32_t U32(const std::string& b, size_t at) {
  uint32_t v = 0;
  for (int k = 3; k >= 0; --k) v = v << 8 | static_cast<uint8_t>(b[at + static_cast<size_t>(k)]);
  return v;
}

// What the save tool prints for `file`.
std::string Show(const TempDir& runtime, const std::string& file) {
  const std::string out = runtime.File("show.txt");
  std::string command = std::string("'") + FERRO_SAVE + "' show '" + file + "' > '" + out + "' 2>&1";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  return ReadFileText(out);
}

// `count` pages turned by clicks in the window, each given time to be typed out first.
std::string Pages(int count) {
  std::string steps;
  for (int i = 0; i < count; ++i) steps += "wait 90\nclick 500 700\n";
  return steps;
}

// The first and second rows of a choice list, and a face-down card and the reading's "yes".
constexpr const char* kFirstRow = "click 457 146\n";
constexpr const char* kSecondRow = "click 457 210\n";
constexpr const char* kThirdRow = "click 457 274\n";
constexpr const char* kCardAndYes = "wait 90\nclick 457 146\nwait 30\nclick 451 414\nwait 90\n";
constexpr const char* kTitleSky = "expect 40 40 200 60 #262C55 24\n";
// The flow chart (F11) at the decisive prompt after both routes: the fourth chapter marked as where the story
// stands, both ways and Akane's ending reached, the bad end not yet; a right click closes it.
constexpr const char* kFlowChart =
    "key F11\nwait 40\nshot flow.png\n"
    "expect 460 420 100 2 #EFC46B 16\nexpect 364 532 16 8 #EEEAE3 12\nexpect 790 528 14 4 #EEEAE3 12\n"
    "expect 250 624 100 2 #1B1D33 16\nexpect 836 428 16 8 #4F5683 24\n"
    "click 500 300 right\nwait 40\n";
// Gallery and scene list slots, open (their thumbnail) or locked (the page as drawn).
constexpr const char* kAkaneEndingOpen = "expect 766 150 108 76 #37515C 12\n";
constexpr const char* kRooftopLocked = "expect 106 150 108 76 #502C40 10\n";
constexpr const char* kBadEndOpen = "expect 326 150 108 76 #37515C 12\n";
constexpr const char* kShizukuEndingOpen = "expect 546 150 108 76 #896E4F 12\n";
constexpr const char* kSceneRoutesOpen =
    "expect 630 150 140 80 #4A6D6B 12\nexpect 826 150 140 80 #5C668F 12\nexpect 42 300 140 80 #954F5E 12\n"
    "expect 42 150 140 80 #2A5B71 8\n";
constexpr const char* kCafeWall = "expect 20 20 100 60 #684834 12\n";  // (not the reading's night sky)
constexpr const char* kStart = "click 512 428\nwait 100\n";

TEST(Playthrough, BothRoutesFromTheTitleToTheirEndingsAndTheGalleryShowsWhatWasReached) {
  TempDir work, runtime;
  // The sample game, its entry going straight into the fourth chapter (the chapters before it have tests of
  // their own).
  const std::string game = e2e::BuildSampleWithEntry(work.path(),
                                                     u8"<WinPos 12,580>\n<WinMsgHome 40,44>\n<WinOn ON>\n"
                                                     u8"<Mov hero_name,あかね>\n<Mov g_flow_menu_1,1>\n"
                                                     u8"<JumpR ch4.txt,ch4>\n<TitleReturn>\n");
  ASSERT_FALSE(game.empty());

  const std::string first =
      // The demo ends at a click; the title with its music.
      std::string("wait 40\nclick 500 700\nwait 120\n") + kTitleSky + "shot title.png\n" + kStart +
      // The café: four pages, the drink (cocoa), seventeen pages to the reading.
      Pages(4) + "wait 30\n" + kFirstRow + "wait 30\n" + Pages(17) + kCardAndYes +
      // The card's page and five more to the decisive prompt, saved there.
      Pages(6) + "wait 30\nshot prompt.png\nkey F5\nwait 30\n" +
      // Akane's way to her ending, its movie, and the title again.
      "click 500 700\nwait 30\n" + kFirstRow + "wait 60\n" + Pages(12) + "wait 300\n" + kTitleSky +
      "shot title_again.png\n" +
      // A new game, the quick save loaded: the prompt again, and Shizuku's way.
      kStart + "key F6\nwait 60\nshot loaded.png\nclick 500 700\nwait 30\n" + kSecondRow + "wait 60\n" + Pages(4) +
      "expect 725 380 50 40 #FFFAF0 30\nshot lighthouse.png\n" + Pages(9) + "wait 400\n" + kTitleSky +
      // Once more from the quick save: the third way, home alone, to the bad end and the title.
      kStart + "key F6\nwait 60\n" + kFlowChart + "click 500 700\nwait 30\n" + kThirdRow + "wait 90\n" + Pages(2) +
      "wait 90\nshot bad_end.png\n" + Pages(4) + "wait 200\n" + kTitleSky +
      // The gallery: Akane's ending open in the first group, the bad end's picture on its second page.
      "click 512 540\nwait 60\nshot gallery.png\n" + kAkaneEndingOpen + kRooftopLocked +
      "click 108 680\nwait 30\nshot gallery_page2.png\n" + kBadEndOpen + "click 60 680\nwait 30\n" +
      // Shizuku's group: her ending open.
      "click 192 116\nwait 30\nshot gallery_shizuku.png\n" + kShizukuEndingOpen +
      // The scene list: the chapter and both routes open, the first chapter (not played) locked.
      "click 640 720\nwait 60\nmove 500 640\nwait 3\nshot scenes.png\n" + kSceneRoutesOpen +
      // The music room: the first piece played.
      "click 780 720\nwait 90\nshot music.png\nclick 160 126\nwait 60\n";
  WriteFileText(runtime.File("first.txt"), first + "quit\n");
  const std::string wav = runtime.File("first.wav");
  e2e::RunResult r = e2e::RunGame({"--headless", "--input", runtime.File("first.txt"), "--capture",
                                   runtime.File("shots"), "--audio-out", wav, game},
                                  runtime.path());
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_GT(LevelDb(wav, 60, 90), -40);    // the title music
  EXPECT_GT(LevelDb(wav, 300, 200), -45);  // the café: music and Hinata's voice
  const size_t frames = (ReadFileText(wav).size() - 44) / (1470 * 4);
  ASSERT_GT(frames, 100u);
  EXPECT_GT(LevelDb(wav, frames - 40, 40), -40);  // the music room's piece

  // Both routes and endings and the chapter are marked for the flow chart and the extras; the endings'
  // pictures are seen; both endings counted.
  const std::string option = Show(runtime, game + "/sys/option.dat");
  for (const char* line : {"g_root005\t1", "g_root006\t1", "g_root007\t1", "g_zap001\t1", "g_zap002\t1", "g_zap003\t1",
                           "g_endmovie1\t1", "G_clear\t2"})
    EXPECT_NE(option.find(line), std::string::npos) << line << "\n" << option;
  EXPECT_NE(option.find("event pictures seen\t1 3 8 11 12 13 14 15"), std::string::npos) << option;
  // The quick save stands at the decisive prompt of the chapter, with the affection the cocoa and the card
  // gave.
  const std::string save = Show(runtime, game + "/save/save99.sav");
  EXPECT_NE(save.find("script\tch4.txt"), std::string::npos) << save;
  EXPECT_NE(save.find(u8"僕は、雪の坂の途中で立ち止まった。"), std::string::npos) << save;
  EXPECT_NE(save.find(u8"g_好感度_あかね\t2"), std::string::npos) << save;
  // The read flags: both routes read to their last page; of the chapter every page but those of the other
  // two drinks and the four other cards, and the cocoa and the three ways of the decisive choice taken.
  const std::string kidoku = Show(runtime, game + "/sys/kidoku.dat");
  EXPECT_NE(kidoku.find("3\tpages read 33 of 39\toptions taken 4 of 6"), std::string::npos) << kidoku;
  EXPECT_NE(kidoku.find("5\tpages read 11 of 13"), std::string::npos) << kidoku;
  EXPECT_NE(kidoku.find("6\tpages read 11 of 13"), std::string::npos) << kidoku;

  // A second run with the same files, skipping only what was read (the skip-unread setting, offset 48 of the
  // settings block in option.dat, set to 0): skip (F8) passes the pages read before and stops at the drink;
  // after Hinata's blend, never chosen before, it refuses to skip its unread page.
  std::string bytes = ReadFileText(game + "/sys/option.dat");
  ASSERT_GE(bytes.size(), 8u);
  const size_t setting = 8 + 48 * size_t{U32(bytes, 0)} + 292 * size_t{U32(bytes, 4)} + 48;
  ASSERT_LT(setting + 4, bytes.size());
  bytes.replace(setting, 4, std::string(4, '\0'));
  WriteFileText(game + "/sys/option.dat", bytes);
  WriteFileText(runtime.File("second.txt"), std::string("wait 40\nclick 500 700\nwait 120\n") + kStart +
                                                "key F8\nwait 90\nshot skipped.png\nexpect 100 132 40 30 #2B3055 30\n" +
                                                kSecondRow + "wait 90\nkey F8\nwait 90\n" + kCafeWall + "quit\n");
  r = e2e::RunGame({"--headless", "--input", runtime.File("second.txt"), "--capture", runtime.File("shots"), game},
                   runtime.path());
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(Show(runtime, game + "/sys/kidoku.dat").find("3\tpages read 34 of 39\toptions taken 5 of 6"),
            std::string::npos);
}

// The whole story from the title, driven as an impatient player drives it: skip (F8, which passes unread
// text too by default) runs to each choice or reading, where a pick is made and skip is switched on again.
// The way home through the shops, the café on the town map, the wheel of fortune on the rooftop, the cocoa,
// the moon, Akane's way. The flow chart at the decisive prompt has every chapter lit and the fourth marked;
// after the ending the gallery and the scene list hold the first chapters' pictures and scenes.
TEST(Playthrough, TheWholeStoryFromTheTitleWithSkipToAkanesEnding) {
  TempDir runtime;
  const std::string game = e2e::CopyOfSampleGame(runtime.File("game"));
  const std::string skip = "key F8\nwait 900\n";
  auto pick = [](int x, int y) {
    const std::string at = std::to_string(x) + " " + std::to_string(y);
    return "move " + at + "\nwait 5\nclick " + at + "\nwait 30\n";
  };
  // A card of a reading (the face-down card cannot be taken; the shuffle of a headless run is always the same)
  // and the "yes" that takes it.
  auto card = [&](int x, int y) { return pick(x, y) + "click 451 414\nwait 60\n"; };
  const std::string steps =
      // The demo, the title, a new game, the opening movie skipped by a click.
      std::string("wait 40\nclick 500 700\nwait 120\n") + kStart + "click 500 700\nwait 60\n" +
      // 序章 and 第一章 to the way home; the shops; the town map; the café.
      skip + pick(457, 146) + skip + pick(330, 545) +
      // 第二章 to its reading: the wheel of fortune; 第二章 and 第三章 to the drink: the cocoa.
      skip + card(660, 120) + "key F8\nwait 1500\n" + pick(457, 146) +
      // 第四章 to its reading: the moon; on to the decisive prompt, where the flow chart is looked at.
      skip + card(457, 146) + skip + "key F11\nwait 40\nshot flow.png\n" +
      "expect 460 132 100 2 #1B1D33 16\nexpect 460 420 100 2 #EFC46B 16\nexpect 576 140 16 8 #EEEAE3 12\n"
      "expect 836 428 16 8 #4F5683 24\nclick 500 300 right\nwait 40\n" +
      // Akane's way, her ending and its movie (a click after it), the title.
      pick(457, 146) + skip + skip + "wait 300\nclick 500 700\nwait 200\n" + kTitleSky +
      // The gallery: the dusk rooftop and the rain with the park open now; the scene list: the first chapter.
      "click 512 540\nwait 60\nshot gallery.png\nexpect 106 150 108 76 #6E3B52 10\n"
      "expect 546 150 108 76 #896E4F 12\n"
      "click 640 720\nwait 60\nmove 500 640\nwait 3\nshot scenes.png\nexpect 42 150 140 80 #9C4D5B 12\n";
  WriteFileText(runtime.File("play.txt"), steps + "quit\n");
  e2e::RunResult r = e2e::RunGame(
      {"--headless", "--input", runtime.File("play.txt"), "--capture", runtime.File("shots"), game}, runtime.path());
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const std::string option = Show(runtime, game + "/sys/option.dat");
  for (const char* line : {"g_flow_menu_1\t1", "g_root001\t1", "g_root002\t1", "g_root003\t1", "g_root004\t1",
                           "g_root005\t1", "g_root006\t1", "g_root007\t0", "g_zap001\t1", "g_zap002\t0", "G_clear\t1"})
    EXPECT_NE(option.find(line), std::string::npos) << line << "\n" << option;
}

}  // namespace
