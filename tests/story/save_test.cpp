#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "core/receiver.h"
#include "core/task.h"
#include "graphics/draw.h"
#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/messages.h"
#include "platform/shell.h"
#include "presentation/record_bytes.h"
#include "story/game_main.h"
#include "story/game_main_fixture.h"
#include "story/save_file.h"
#include "support/temp_dir.h"

namespace {

using namespace platform;
using presentation::bytes::GetI32;
using presentation::bytes::PutI32;

// Every question is answered yes; the button bar and the scene title are written down.
class Screens : public CNoStoryScreens {
 public:
  bool AskYesNo(int) override { return true; }
  int YesNoAnswer() const override { return 1; }
  void ShowSystemButtons(bool shown) override { bar = shown; }
  void ShowSceneTitle(std::string_view t, std::string_view) override { title.assign(t); }
  bool bar = false;
  std::string title;
};

constexpr const char* kVariables =
    "種類,名前,初期値,最小値,最大値\r\nINT,flag,0,0,99\r\nINT,G_clear,0,0,9\r\nSTR,hero,ミナ,,\r\n";
// Each page sets flag before its text, so flag tells how far the story has come: 7 on the first
// page, 8 on the second, 9 on the third.
constexpr const char* kStory =
    "<SceneSet 雨の朝><Mov flag,7>【ミナ】一頁目の言葉。\r\n二行目<KW>"
    "<Mov flag,8>二頁目<KW><Mov flag,9>三頁目<KW>\r\n";

class SaveTest : public story_testing::GameMainFixture<Screens> {
 protected:
  void SetUp() override {
    GameMainFixture::SetUp();
    if (HasFatalFailure()) return;
    files.Add(script::kDataSlot, "variable.csv", kVariables);
    files.Add(script::kScriptSlot, "main.txt", kStory);
    game = std::make_unique<CGameMain>(Services());
    game->SetSaveFolder(dir.File("save"));
    game->OptionFile().SetPath(dir.File("sys/option.dat"));
    game->PrepareAtStartup();
    game->Settings().SetInt(CSettingsBlock::kTextSpeed, 12);
    ASSERT_TRUE(game->StartGame(""));
    Frames(40);
    ASSERT_TRUE(game->Interpreter().KeyWaiting());
  }
  void PlayOn() {
    game->PerformCommand(1);
    Frames(8);
  }
  // The story state as a save holds it, without the save time.
  std::vector<uint8_t> State() {
    auto save = std::make_unique<story::SaveFile>();
    game->CaptureSave(save.get());
    save->time.fill(0);
    return story::EncodeSave(*save);
  }
  std::vector<uint8_t> FileBytes(const std::string& name) {
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(ReadWholeFile(dir.File("save/" + name), &bytes));
    return bytes;
  }
  void WriteBytes(const std::string& name, const std::vector<uint8_t>& bytes) {
    ASSERT_TRUE(WriteFileAtomically(dir.File("save/" + name), bytes.data(), bytes.size()));
  }

  testing_support::TempDir dir;
};

// Reads a fixed-width field up to its zero byte; strnlen stops at n if the field is filled to the
// end without one.
std::string Text(const std::vector<uint8_t>& b, size_t at, size_t n) {
  return std::string(reinterpret_cast<const char*>(&b[at]), strnlen(reinterpret_cast<const char*>(&b[at]), n));
}
int32_t I32(const std::vector<uint8_t>& b, size_t at) { return GetI32(&b[at]); }

// A reader written from the file layout alone: fixed offsets, then the variable parts in order.
TEST_F(SaveTest, AGameSaveReadsFieldByFieldAtTheOffsetsOfTheLayout) {
  ASSERT_EQ(game->WriteSave("save3.sav"), 1);
  EXPECT_TRUE(std::filesystem::exists(dir.File("sys/option.dat")));  // written first
  std::vector<uint8_t> b = FileBytes("save3.sav");
  ASSERT_GE(b.size(), 164404u);
  // Save time: nine 32-bit fields, month 0..11, years since 1900.
  EXPECT_GE(I32(b, 72900 + 4 * 4), 0);
  EXPECT_LE(I32(b, 72900 + 4 * 4), 11);
  EXPECT_GE(I32(b, 72900 + 5 * 4), 120);
  EXPECT_EQ(Text(b, 72936, 400), "【ミナ】\r\n一頁目の言葉。\r\n二行目");
  EXPECT_EQ(Text(b, 73336, 32), "main.txt");
  EXPECT_EQ(Text(b, 73368, 64), "雨の朝");
  EXPECT_EQ(I32(b, 73432), 0);  // no tarot yet
  uint32_t position = static_cast<uint32_t>(I32(b, 73436));
  EXPECT_EQ(position, game->Interpreter().ReadPosition());
  // The position already lies behind the KW tag the page waits at: what is read next is the second
  // page's Mov.
  EXPECT_EQ(std::string(kStory).substr(position, 11), "<Mov flag,8");
  EXPECT_EQ(I32(b, 73448), 0);  // call stack depth
  EXPECT_EQ(I32(b, 79356), 0);  // current window
  // Window 0's record: its first cell holds the first character of the page.
  EXPECT_EQ(Text(b, 79360, 4), "一");
  // From here places depend on the counts before them, so the test walks the tables: a four-byte
  // count, then that many records of 1156, 328 or 64 bytes. With 10 image slots, 5 zoom views and
  // 20 channels, the weather starts at 164400 + 11564 + 1644 + 1284 = 178892.
  size_t at = 164400;
  int32_t n = I32(b, at);
  EXPECT_EQ(n, 10);
  at += 4 + static_cast<size_t>(n) * 1156;
  int32_t z = I32(b, at);
  EXPECT_EQ(z, 5);
  at += 4 + static_cast<size_t>(z) * 328;
  EXPECT_EQ(I32(b, at), 20);
  at += 4 + 20 * 64;
  // Weather: the defaults, all off (rain power 100, snow 1000, leaves 300).
  EXPECT_EQ(I32(b, at), 0);
  EXPECT_EQ(I32(b, at + 4), 100);
  EXPECT_EQ(I32(b, at + 24), 1000);
  EXPECT_EQ(I32(b, at + 44), 300);
  at += 60;
  int32_t i = I32(b, at), s = I32(b, at + 4);
  EXPECT_EQ(i, 2);
  EXPECT_EQ(s, 1);
  at += 8;
  EXPECT_EQ(Text(b, at + 4, 32), "flag");
  EXPECT_EQ(I32(b, at + 36), 7);
  at += static_cast<size_t>(i) * 48;
  EXPECT_EQ(Text(b, at + 4, 32), "hero");
  EXPECT_EQ(Text(b, at + 36, 256), "ミナ");
  at += static_cast<size_t>(s) * 292;
  EXPECT_EQ(I32(b, at), 0);      // system icon
  EXPECT_EQ(I32(b, at + 4), 0);  // save run
  EXPECT_EQ(I32(b, at + 8), 0);  // movie loop flag
  // The last 72 bytes begin at the movie loop flag. The exact size, 179428 for this game, shows
  // that nothing follows them.
  EXPECT_EQ(b.size(), at + 8 + 72);
}

TEST_F(SaveTest, TheQuickSaveHasTheSameLayout) {
  ASSERT_EQ(game->WriteSave(story::kQuickSaveFile), 1);
  std::vector<uint8_t> b = FileBytes("save99.sav");
  auto save = std::make_unique<story::SaveFile>();
  std::string error;
  ASSERT_TRUE(story::DecodeSave(b.data(), b.size(), save.get(), &error)) << error;
  EXPECT_EQ(Text(b, 73336, 32), "main.txt");
  EXPECT_EQ(story::EncodeSave(*save), b);  // every byte read back is written back the same
}

TEST_F(SaveTest, ALoadBringsBackThePageTheSceneAndTheVariablesAndKeepsGlobals) {
  std::vector<uint8_t> at_save = State();
  std::vector<uint8_t> shot_at_save(display.Secondary().Lock(),
                                    display.Secondary().Lock() + display.Secondary().Pitch() * 768);
  ASSERT_EQ(game->WriteSave("save3.sav"), 1);
  PlayOn();
  PlayOn();
  EXPECT_EQ(variables.GetInt("flag"), 9);
  variables.SetInt("G_clear", 5);
  variables.SetStr("hero", "ユウ");
  // With the file gone, its return shows that LoadSave wrote it and not the earlier WriteSave.
  std::filesystem::remove(dir.File("sys/option.dat"));
  ASSERT_EQ(game->LoadSave("save3.sav"), 1);
  EXPECT_TRUE(std::filesystem::exists(dir.File("sys/option.dat")));  // written before, read after
  EXPECT_EQ(variables.GetInt("flag"), 7);
  EXPECT_STREQ(variables.FindStr("hero")->value, "ミナ");
  EXPECT_EQ(variables.GetInt("G_clear"), 5);  // global: not taken back
  EXPECT_TRUE(game->Interpreter().KeyWaiting());
  EXPECT_EQ(screens.title, "雨の朝");
  // A save holds the globals too, and the load kept the 5. The state at the time of saving had 0,
  // so 0 is put back before comparing.
  variables.SetInt("G_clear", 0);
  EXPECT_EQ(State(), at_save);
  Frames(2);
  std::vector<uint8_t> shot(display.Secondary().Lock(), display.Secondary().Lock() + display.Secondary().Pitch() * 768);
  EXPECT_TRUE(shot == shot_at_save);
  // The story goes on from the saved page.
  PlayOn();
  EXPECT_EQ(variables.GetInt("flag"), 8);
}

TEST_F(SaveTest, LoadingAnotherSaveRemovesTheChoiceSaveLoadingItKeepsIt) {
  ASSERT_EQ(game->WriteSave("save3.sav"), 1);
  ASSERT_EQ(game->WriteSave(story::kChoiceSaveFile), 1);
  // The choice save has to be loaded first, since loading save3.sav deletes it.
  ASSERT_EQ(game->LoadSave(story::kChoiceSaveFile), 1);
  EXPECT_TRUE(game->SaveExists(story::kChoiceSaveFile));
  ASSERT_EQ(game->LoadSave("save3.sav"), 1);
  EXPECT_FALSE(game->SaveExists(story::kChoiceSaveFile));
}

TEST_F(SaveTest, ASaveMadeThroughSaveRunGoesOnWithoutAClick) {
  game->SetSaveRunFlag(1);
  ASSERT_EQ(game->WriteSave("save1.sav"), 1);
  // Back to 0 before the load, so the 1 seen afterwards comes from the file.
  game->SetSaveRunFlag(0);
  ASSERT_EQ(game->LoadSave("save1.sav"), 1);
  EXPECT_FALSE(game->Interpreter().KeyWaiting());
  EXPECT_EQ(game->SaveRunFlag(), 1);
}

TEST_F(SaveTest, SavesAndLoadsAreRefusedOutsideNormalPlay) {
  game->Interpreter().SetPlayMode(script::kPlayNormal + 1);
  EXPECT_EQ(game->WriteSave("save3.sav"), 0);
  EXPECT_FALSE(game->SaveExists("save3.sav"));
  EXPECT_EQ(game->LoadSave("save3.sav"), 0);
}

TEST_F(SaveTest, AFailedWriteKeepsTheOldSaveAndTellsThePlayer) {
  ASSERT_EQ(game->WriteSave("save3.sav"), 1);
  std::vector<uint8_t> old = FileBytes("save3.sav");
  PlayOn();
  // A disk that fills up in the middle of the write (a file size limit, which holds for every user).
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // The size limit, the ignored signal and the cleared message history stay in the child. With
  // SIGXFSZ ignored, a write past the limit returns an error; by default the signal would end the
  // process.
  if (child == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    // A save takes more than 164404 bytes, so this limit lets the write begin and stops it part
    // way.
    rlimit limit{100000, 100000};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    ClearMessageBoxHistory();
    int written = game->WriteSave("save3.sav");
    // One box that names the file counts as telling the player. _exit then ends the child without
    // a return to the test runner, which would go on with the remaining tests in a second process.
    bool told = MessageBoxHistory().size() == 1 && MessageBoxHistory()[0].text.find("save3.sav") != std::string::npos;
    ::_exit(written == 0 && told ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the write did not fail, or the player was not told";
  EXPECT_EQ(FileBytes("save3.sav"), old);
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(dir.File("save")))
    left.push_back(entry.path().filename());
  EXPECT_EQ(left, std::vector<std::string>{"save3.sav"});
}

// Damaged files of every kind are refused before anything of the running game changes.
TEST_F(SaveTest, DamagedSavesAreRefusedAndTheGameIsLeftAsItWas) {
  ASSERT_EQ(game->WriteSave("save3.sav"), 1);
  const std::vector<uint8_t> good = FileBytes("save3.sav");
  PlayOn();
  const std::vector<uint8_t> before = State();
  const int32_t flag = variables.GetInt("flag");

  std::vector<std::vector<uint8_t>> damaged;
  std::mt19937 random(20);
  // Truncated anywhere: in the fixed part, inside the tables, one byte short.
  for (size_t cut : {size_t(0), size_t(100), size_t(72899), size_t(73400), size_t(164403), size_t(164404 + 1156 * 3),
                     good.size() - 80, good.size() - 1})
    damaged.emplace_back(good.begin(), good.begin() + static_cast<ptrdiff_t>(cut));
  // The longest random cut is still one byte short of the whole file, so none of them yields a
  // valid save.
  for (int k = 0; k < 30; ++k) {
    size_t cut = std::uniform_int_distribution<size_t>(0, good.size() - 1)(random);
    damaged.emplace_back(good.begin(), good.begin() + static_cast<ptrdiff_t>(cut));
  }
  // One byte too many.
  damaged.push_back(good);
  damaged.back().push_back(0);
  // Counts and indexes out of range, and bits flipped in them.
  const size_t n_at = 164400, z_at = n_at + 4 + 10 * 1156, c_at = z_at + 4 + 5 * 328;
  const size_t i_at = c_at + 4 + 20 * 64 + 60;
  struct Field {
    size_t at;
    std::vector<int32_t> values;
  };
  // Table counts are tried just above and below the right number, such as 11 and 9 for 10 image
  // slots, because a wrong count shifts all that follows. The huge ones would overflow 32 bits
  // once multiplied by a record size: (1 << 28) * 48 is 12884901888.
  const Field fields[] = {
      {73448, {-1, 101, 1 << 30}},              // call stack depth
      {77052 + 4, {-2, 5, 1000}},               // choice cursor
      {79356, {-1, 3, 77}},                     // current window
      {n_at, {-1, 11, 9, 1 << 20, INT32_MAX}},  // image slots
      {z_at, {-1, 6, 4, 1 << 24}},              // zoom views
      {c_at, {0, 19, 21, -20}},                 // channels
      {i_at, {-1, 3, 1, 1 << 28}},              // integers
      {i_at + 4, {-1, 2, 0, INT32_MIN}},        // strings
  };
  for (const Field& f : fields) {
    for (int32_t v : f.values) {
      damaged.push_back(good);
      PutI32(&damaged.back()[f.at], v);
    }
    // Flips start at bit 7 so that a small number leaves its range: 10 image slots become 138. Bit
    // 31 changes the sign.
    for (int bit = 7; bit < 32; bit += 2) {
      damaged.push_back(good);
      uint8_t* p = &damaged.back()[f.at];
      PutI32(p, GetI32(p) ^ (1 << bit));
    }
  }
  // A script that does not exist.
  damaged.push_back(good);
  std::memcpy(&damaged.back()[73336], "gone.txt", 9);
  // There are 38 truncated files, one too long, 30 field values, 104 bit flips and one unknown
  // script, 174 in all. The check notices a loop that adds nothing.
  ASSERT_GE(damaged.size(), 100u);

  int refused = 0;
  for (size_t k = 0; k < damaged.size(); ++k) {
    WriteBytes("bad.sav", damaged[k]);
    ClearMessageBoxHistory();
    if (game->LoadSave("bad.sav") == 0) ++refused;
    // Stops at the first case that changes the game, because later cases would be compared with a
    // state already lost.
    ASSERT_EQ(State(), before) << "case " << k;
    EXPECT_EQ(variables.GetInt("flag"), flag);
    EXPECT_EQ(MessageBoxHistory().size(), 1u) << "case " << k;
  }
  EXPECT_EQ(refused, static_cast<int>(damaged.size()));
  // A missing file is no damaged one: nothing is said.
  ClearMessageBoxHistory();
  EXPECT_EQ(game->LoadSave("save50.sav"), 0);
  EXPECT_TRUE(MessageBoxHistory().empty());
}

// A writer killed at any moment leaves the old save or the new one, never a mixture.
TEST_F(SaveTest, SavesKilledAtRandomMomentsLeaveTheOldOrTheNewFile) {
  ASSERT_EQ(game->WriteSave("save3.sav"), 1);
  std::mt19937 random(7);
  std::vector<uint8_t> last = FileBytes("save3.sav");
  for (int round = 0; round < 200; ++round) {
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // Saves with a different variable each time, until killed.
      for (int k = 1;; ++k) {
        variables.SetInt("flag", k % 90);
        game->WriteSave("save3.sav");
      }
    }
    ::usleep(std::uniform_int_distribution<unsigned>(0, 4000)(random));
    ::kill(child, SIGKILL);
    // Once the child has been waited for, no writer is active while the file is read.
    int status = 0;
    ::waitpid(child, &status, 0);
    std::vector<uint8_t> now = FileBytes("save3.sav");
    auto save = std::make_unique<story::SaveFile>();
    std::string error;
    ASSERT_TRUE(story::DecodeSave(now.data(), now.size(), save.get(), &error)) << "round " << round << ": " << error;
    // An integer record takes 48 bytes whatever its value, so the saves of the loop have the same
    // length as the first one.
    ASSERT_EQ(now.size(), last.size());
  }
}

TEST(SaveFile, PreviewTextIsCutWithoutSplittingACharacter) {
  MessageRecord record;
  for (int k = 0; k < kMessageCells; ++k) {
    std::memcpy(record.cells[k].bytes, "あ", 2);
    record.cells[k].kind = kCellDoubleByte;
  }
  record.cells[3].kind = kCellLineBreak;
  record.cells[4].kind = kCellSwallowedLineEnd;
  record.cells[5].kind = kCellIcon;
  record.count = kMessageCells;
  std::memcpy(record.speaker, "ア", 2);
  std::string text = story::PreviewText(record);
  // Characters take two bytes in these literals: 8 bytes for the speaker line, 6 for three
  // characters, 2 for the break, then 191 more characters, 16 + 382 = 398. The swallowed line end
  // and the icon add nothing.
  EXPECT_EQ(text.substr(0, 18), "【ア】\r\nあああ\r\nあ");
  EXPECT_EQ(text.size(), 398u);  // 399 would split the last character
  // The fields run from seconds up to the year; month 0 prints as 01, and year 126 counts from
  // 1900 and prints as 2026.
  EXPECT_EQ(story::FormatSaveTime({5, 4, 3, 2, 0, 126, 0, 0, 0}), "2026/01/02 03:04:05");
}

}  // namespace

namespace {

// A looping image movie under the story is saved as the movie command names it, in the movie folder; such
// a save loads (the fixture has no movie file, which the player is told apart), and a path that leaves the
// folder is refused.
TEST_F(SaveTest, ASaveWithALoopingMovieLoadsAndAPathOutOfTheMovieFolderIsRefused) {
  ASSERT_EQ(game->WriteSave("save3.sav"), 1);
  auto save = std::make_unique<story::SaveFile>();
  std::string error;
  {
    const std::vector<uint8_t> good = FileBytes("save3.sav");
    ASSERT_TRUE(story::DecodeSave(good.data(), good.size(), save.get(), &error)) << error;
  }
  struct Case {
    const char* path;
    int loads;
  };
  const Case cases[] = {{"movie\\clouds.mpg", 1}, {"movie/clouds.mpg", 1}, {"movie\\..\\gone.mpg", 0},
                        {"clouds.mpg", 0},        {"C:\\clouds.mpg", 0},   {"movie\\", 0}};
  for (const Case& c : cases) {
    save->movie.loop = 1;
    std::memset(save->movie.path, 0, sizeof save->movie.path);
    std::strcpy(save->movie.path, c.path);
    WriteBytes("movie.sav", story::EncodeSave(*save));
    ClearMessageBoxHistory();
    EXPECT_EQ(game->LoadSave("movie.sav"), c.loads) << c.path;
    // A refusal says why; a loaded save may still say that the movie file itself is not there.
    size_t refusals = 0;
    for (const MessageBoxRecord& box : MessageBoxHistory())
      refusals += box.text.find("not a file name of the movie folder") != std::string::npos;
    EXPECT_EQ(refusals, c.loads ? 0u : 1u) << c.path;
  }
}

TEST_F(SaveTest, QuickSaveAndQuickLoadUseSave99) {
  game->PerformCommand(12);  // quick save
  ASSERT_TRUE(game->SaveExists(story::kQuickSaveFile));
  PlayOn();
  EXPECT_EQ(variables.GetInt("flag"), 8);
  game->PerformCommand(13);  // quick load, shown with a cross-fade
  // The variable is back as soon as the command returns. The frames then let the cross-fade end,
  // after which the story must still be waiting on the first page.
  EXPECT_EQ(variables.GetInt("flag"), 7);
  Frames(40);
  EXPECT_TRUE(game->Interpreter().KeyWaiting());
  EXPECT_EQ(variables.GetInt("flag"), 7);
}

}  // namespace

namespace {

TEST_F(SaveTest, TheThumbnailIsTheSceneShrunkAsBottomUpBlueGreenRedRows) {
  CDirectDrawSurface& cache = game->Scene().SceneCache();
  cache.Clear(200, 100, 50);
  cache.Fill(0, 0, 1024, 384, 10, 20, 30);  // the upper half
  auto save = std::make_unique<story::SaveFile>();
  game->CaptureSave(save.get());
  const uint8_t* first_row = save->thumbnail.data();  // the bottom line of the picture
  // Rows are 540 bytes, 180 pixels of three bytes, and 135 of them make 72900, the offset of the
  // save time. Row 134 is therefore the last one, the top line of the picture.
  const uint8_t* last_row = save->thumbnail.data() + 134 * 540;
  EXPECT_EQ(std::vector<uint8_t>(first_row, first_row + 3), (std::vector<uint8_t>{50, 100, 200}));
  EXPECT_EQ(std::vector<uint8_t>(last_row, last_row + 3), (std::vector<uint8_t>{30, 20, 10}));
}

}  // namespace
