// The extras screens played headless: a short story shows an event picture and returns to the title, the
// title's extras entry opens the gallery, and the picture's entry is open there (its thumbnail drawn) while
// an entry whose picture was never shown stays locked; clicking the open entry shows the picture itself.
// The scene list, the music room and the treasure screen are played the same way.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "e2e/e2e_fixture.h"
#include "e2e/run_game.h"
#include "resources/dib.h"
#include "support/temp_dir.h"

namespace {

using testing_support::TempDir;
using testing_support::WriteFileText;

// The sample game with an entry that shows `picture` and goes back to the title; `files` replaces or adds
// source files (name relative to the game's source folder, UTF-8 text).
std::string Build(const TempDir& work, const std::string& picture, const std::string& first = "",
                  const std::vector<std::pair<std::string, std::string>>& files = {}) {
  std::string out = e2e::BuildSampleWithEntry(
      work.path(), first + "<ImageLoad 0," + picture + ">\n<Update Cross,100>\n<TW 30>\n<TitleReturn>\n", files);
  EXPECT_FALSE(out.empty()) << "the game did not build";
  return out;
}

e2e::RunResult Play(const TempDir& runtime, const std::string& game, const std::string& steps,
                    const std::string& audio_out = "") {
  WriteFileText(runtime.File("play.txt"), steps + "quit\n");
  std::vector<std::string> args{"--headless",         "--story", "--input", runtime.File("play.txt"), "--capture",
                                runtime.File("shots")};
  if (!audio_out.empty()) args.insert(args.end(), {"--audio-out", audio_out});
  args.push_back(game);
  return e2e::RunGame(args, runtime.path());
}

// Back at the title after the story, then the extras entry.
constexpr const char* kToTheGallery = "wait 200\nclick 512 540\nwait 60\n";
// Slot 1 (the dusk rooftop, one picture enough) and slot 3 (the rain and the park, both needed).
constexpr const char* kSlot1Open = "expect 106 150 108 76 #6E3B52 10\n";
constexpr const char* kSlot1Locked = "expect 106 150 108 76 #502C40 10\n";
constexpr const char* kSlot1Highlighted = "expect 106 150 108 76 #CB815C 10\n";  // the mouse over it
constexpr const char* kSlot3Locked = "expect 546 150 108 76 #502C40 10\n";

// The treasure screen's first cell, locked or showing Akane's sketch, and the first bonus button.
constexpr const char* kFirstCellLocked = "expect 30 90 50 30 #CFD1EA 16\n";
constexpr const char* kFirstCellAkane = "expect 30 90 50 30 #D89690 16\n";
constexpr const char* kBonusDrawn = "expect 530 614 100 28 #D9607A 60\n";

TEST(ExtrasPlay, TheGalleryOpensWhatTheStoryShowedAndKeepsTheRestLocked) {
  TempDir work, runtime;
  const std::string game = Build(work, "bg_rooftop_dusk.bmp");
  // The picture's entry is open, the other locked; a click shows the picture (its warm sky at the top), a
  // second click returns to the list.
  e2e::RunResult r = Play(runtime, game,
                          std::string(kToTheGallery) + kSlot1Open + kSlot3Locked + "click 160 188\nwait 30\n" +
                              "expect 0 0 1024 300 #996079 12\nclick 160 188\nwait 20\n" + kSlot1Highlighted +
                              // Closed, the gallery gives way to the title's menu at once (no demo first).
                              "click 920 720\nwait 5\nexpect 404 412 216 32 #565983 12\n");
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

TEST(ExtrasPlay, TheSceneListOpensTheScenesWhoseVariableIsSet) {
  TempDir work, runtime;
  // The first scene's variable (the first chapter's) is set, the second's is not.
  const std::string game = Build(work, "bg_park.bmp", "<Mov g_root002,1>\n");
  e2e::RunResult r = Play(runtime, game,
                          std::string(kToTheGallery) + "click 640 720\nwait 30\nmove 500 600\nwait 3\n" +
                              "expect 42 150 140 80 #9C4D5B 12\nexpect 238 150 140 80 #2A5B71 8\n");
  EXPECT_EQ(r.exit_code, 0) << r.err;
}

TEST(ExtrasPlay, AMusicRoomPieceIsHeardAndStopsOnASecondClick) {
  TempDir work, runtime;
  const std::string game = Build(work, "bg_park.bmp");
  // From the gallery to the music room, where the title music fades out; the first piece then plays until
  // a click on it stops it again.
  const std::string to_room = std::string(kToTheGallery) + "click 780 720\nwait 90\n";
  const std::string wav = runtime.File("room.wav");
  e2e::RunResult r = Play(runtime, game, to_room + "click 160 126\nwait 60\n", wav);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const size_t frames = e2e::CapturedFrames(wav);
  ASSERT_GT(frames, 120u);
  EXPECT_LT(e2e::LevelDb(wav, frames - 100, 30), -80);  // the faded room before the click
  EXPECT_GT(e2e::LevelDb(wav, frames - 40, 40), -40);   // the piece

  r = Play(runtime, game, to_room + "click 160 126\nwait 30\nclick 160 126\nwait 30\n", wav);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_LT(e2e::LevelDb(wav, e2e::CapturedFrames(wav) - 20, 20), -80);
}

TEST(ExtrasPlay, AReplayedSceneFindsItsPageAndNumberInTheSceneVariables) {
  TempDir work, runtime;
  // Scene 2 of the second page replays a script that shows the morning only when the scene variables
  // name that page and number (and the replay as a scene), and the night otherwise.
  // (u8: the source files of the game are UTF-8, while this file's plain literals are compiled to Shift-JIS.)
  const std::string list =
      u8"回想リスト,試験\n番号,スクリプト,種類,変数1\n（一枚目）\n1,×,,\n【二枚目】\n1,×,,\n2,sv.txt,フラグ,g_"
      u8"root001\n";
  const std::string scene =
      "<If right,(g_scene_page==2),&,(g_scene_no==2),&,(g_scene_mode==1)>\n<ImageLoad 0,bg_night.bmp>\n"
      "<Update Cross,100>\n<TW 3000>\n<TitleReturn>\n[right]\n<ImageLoad 0,bg_morning.bmp>\n<Update Cross,100>\n"
      "<TW 3000>\n<TitleReturn>\n";
  const std::string game = Build(work, "bg_park.bmp", "<Mov g_root001,1>\n",
                                 {{u8"dat/回想リストグループ1.csv", list}, {"msg/sv.txt", scene}});
  // Title, gallery, scene list, its next page, the second scene; the replay shows the morning sky.
  e2e::RunResult r = Play(runtime, game,
                          std::string(kToTheGallery) + "click 640 720\nwait 30\nclick 240 720\nwait 30\n" +
                              "click 300 190\nwait 40\nexpect 0 0 1024 200 #8FC3E8 40\n");
  EXPECT_EQ(r.exit_code, 0) << r.err;
}

TEST(ExtrasPlay, TheTreasureScreenShowsWhatWasCollectedAndComesBackAfterItsBonusScript) {
  TempDir work, runtime;
  // Fifty treasures (2 .. 51), so that the first bonus script opens; the Tab key at the gallery opens the
  // notebook.
  std::string collect;
  for (int n = 2; n <= 51; ++n) collect += "<Mov g_ts" + std::string(n < 10 ? "00" : "0") + std::to_string(n) + ",1>\n";
  const std::string game = Build(work, "bg_park.bmp", collect);
  const std::string to_notebook = std::string(kToTheGallery) + "key Tab\nwait 30\n";
  // Treasure 1 is locked and the bonus button drawn; one row down the first cell is treasure 6 (Akane's
  // sketch), and after the bonus scene the notebook is back on that row.
  const std::string bonus = "click 580 628\nwait 60\n" + [] {
    std::string clicks;
    for (int i = 0; i < 14; ++i) clicks += "click 512 400\nwait 25\n";
    return clicks;
  }() + "wait 90\n";
  e2e::RunResult r = Play(runtime, game,
                          to_notebook + kFirstCellLocked + kBonusDrawn + "click 720 178\nwait 5\n" + kFirstCellAkane +
                              bonus + kFirstCellAkane);
  EXPECT_EQ(r.exit_code, 0) << r.err;
}

// The notebook's title stands out from every background of the collection: by day in ink, by night (from 51
// treasures on) in cream. Its band is measured against the sky just below it, and the letters must lift it
// clearly above or below that sky.
TEST(ExtrasPlay, TheTreasureScreenTitleStandsOutByDayAndByNight) {
  for (int count : {10, 30, 55, 70, 80, 90}) {
    SCOPED_TRACE(count);
    TempDir work, runtime;
    std::string collect;
    for (int n = 1; n <= count; ++n) {
      std::string number = std::to_string(n);
      collect += "<Mov g_ts" + std::string(3 - number.size(), '0') + number + ",1>\n";
    }
    const std::string game = Build(work, "bg_park.bmp", collect);
    e2e::RunResult r = Play(runtime, game, std::string(kToTheGallery) + "key Tab\nwait 30\nshot notebook.png\n");
    ASSERT_EQ(r.exit_code, 0) << r.err;
    CDIB shot;
    ASSERT_EQ(shot.ReadFile(runtime.File("shots/notebook.png")), 0);
    e2e::MeanColour title = e2e::MeanOf(shot, 522, 22, 330, 26), sky = e2e::MeanOf(shot, 522, 60, 330, 20);
    const double lift = (title.r + title.g + title.b - sky.r - sky.g - sky.b) / 3;
    EXPECT_GT(std::abs(lift), 25) << "title " << title.r << "," << title.g << "," << title.b << " sky " << sky.r << ","
                                  << sky.g << "," << sky.b;
  }
}

}  // namespace
