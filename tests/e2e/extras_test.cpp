// The extras screens played headless: a short story shows an event picture and returns to the title, the
// title's extras entry opens the gallery, and the picture's entry is open there (its thumbnail drawn) while
// an entry whose picture was never shown stays locked; clicking the open entry shows the picture itself.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "e2e/run_game.h"
#include "support/temp_dir.h"

namespace {

using testing_support::TempDir;
using testing_support::WriteFileText;

// The sample game with an entry that shows `picture` and goes back to the title.
std::string Build(const TempDir& work, const std::string& picture) {
  std::filesystem::copy(FERRO_GAME_SOURCE_DIR, work.File("src"), std::filesystem::copy_options::recursive);
  WriteFileText(work.File("src/msg/main.txt"),
                "<ImageLoad 0," + picture + ">\n<Update Cross,100>\n<TW 30>\n<TitleReturn>\n");
  std::string out = work.File("game");
  std::string command =
      std::string("'") + FERRO_GAMEBUILD + "' '" + work.File("src") + "' '" + out + "' > /dev/null 2>&1";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  return out;
}

e2e::RunResult Play(const TempDir& runtime, const std::string& game, const std::string& steps) {
  WriteFileText(runtime.File("play.txt"), steps + "quit\n");
  return e2e::RunGame(
      {"--headless", "--story", "--input", runtime.File("play.txt"), "--capture", runtime.File("shots"), game},
      runtime.path());
}

// Back at the title after the story, then the extras entry.
constexpr const char* kToTheGallery = "wait 200\nclick 512 540\nwait 60\n";
// Slot 1 (the dusk rooftop, one picture enough) and slot 3 (the rain and the park, both needed).
constexpr const char* kSlot1Open = "expect 106 150 108 76 #6E3B52 10\n";
constexpr const char* kSlot1Locked = "expect 106 150 108 76 #502C40 10\n";
constexpr const char* kSlot1Highlighted = "expect 106 150 108 76 #CB815C 10\n";  // the mouse over it
constexpr const char* kSlot3Locked = "expect 546 150 108 76 #502C40 10\n";

TEST(ExtrasPlay, TheGalleryOpensWhatTheStoryShowedAndKeepsTheRestLocked) {
  TempDir work, runtime;
  const std::string game = Build(work, "bg_rooftop_dusk.bmp");
  // The picture's entry is open, the other locked; a click shows the picture (its warm sky at the top), a
  // second click returns to the list.
  e2e::RunResult r = Play(runtime, game,
                          std::string(kToTheGallery) + kSlot1Open + kSlot3Locked + "click 160 188\nwait 30\n" +
                              "expect 0 0 1024 300 #996079 12\nclick 160 188\nwait 10\n" + kSlot1Highlighted);
  EXPECT_EQ(r.exit_code, 0) << r.err;
}

TEST(ExtrasPlay, AnEntryWhosePictureWasNotShownStaysLocked) {
  TempDir work, runtime;
  // The park alone does not open the entry that needs the rain too, nor the rooftop's.
  const std::string game = Build(work, "bg_park.bmp");
  e2e::RunResult r =
      Play(runtime, game,
           std::string(kToTheGallery) + kSlot1Locked + kSlot3Locked + "click 160 188\nwait 30\n" + kSlot1Locked);
  EXPECT_EQ(r.exit_code, 0) << r.err;
}

}  // namespace
