// Choices in play: the list picked by keys and by the mouse, the blink before the jump, options taken in an
// earlier play, the mask choice by the colour under the mouse, and skip and auto mode around them and the
// read flags.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/log.h"
#include "core/mouse.h"
#include "core/receiver.h"
#include "core/task.h"
#include "graphics/draw.h"
#include "graphics/support_surfaces.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/messages.h"
#include "platform/window.h"
#include "resources/game_files.h"
#include "story/command_codes.h"
#include "story/game_main.h"
#include "story/game_main_fixture.h"
#include "story/save_file.h"
#include "support/temp_dir.h"

namespace {

using namespace platform;

// Three options; each branch sets `route` and rejoins.
constexpr const char* kListScript =
    "一頁目<KW><WinClear>"
    "<SltAdd 0,a,海へ><SltAdd 1,b,町へ><SltAdd 2,c,家へ><SltRun>"
    "[a]<Mov route,1>海の頁<KW><WinClear><Jump join>"
    "[b]<Mov route,2>町の頁<KW><WinClear><Jump join>"
    "[c]<Mov route,3>家の頁<KW><WinClear>"
    "[join]最後の頁<KW><WinClear>二つ目<KW>\r\n";

class Choices : public story_testing::GameMainFixture<> {
 protected:
  void SetUp() override {
    GameMainFixture::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(game_files.SetDataFolder(dir.path()));
    ASSERT_EQ(game_files.SetupPaths(CGameFiles::kFolderLayout), 1);
    game_files.SetReadFromArchives(0);
    using testsupport::TestRgb;
    Write("select_no_active.bmp", testsupport::Bmp24(818, 48, [](int, int) { return TestRgb{20, 20, 60}; }));
    Write("select_active.bmp", testsupport::Bmp24(818, 48, [](int, int) { return TestRgb{200, 120, 40}; }));
    // The mask: red on the left half, blue on the right, black below 600.
    Write("map_mask.bmp", testsupport::Bmp24(1024, 768, [](int x, int y) {
            return y >= 600 ? TestRgb{0, 0, 0} : x < 512 ? TestRgb{255, 0, 0} : TestRgb{0, 0, 255};
          }));
    Write("map_over.bmp", testsupport::Bmp24(
                              100, 100,
                              [](int, int) {
                                return TestRgb{250, 250, 10};
                              },
                              [](int, int) { return 255; }));
    files.Add(script::kDataSlot, "variable.csv",
              "種類,名前,初期値,最小値,最大値\r\nINT,route,0,0,9\r\nINT,flag,0,0,9\r\n");
  }
  void Write(const std::string& name, const std::vector<uint8_t>& data) {
    ASSERT_TRUE(WriteFileAtomically(dir.File(name), data.data(), data.size()));
  }
  CGameMain& Game() {
    if (!game) {
      game = std::make_unique<CGameMain>(Services(&game_files));
      game->Settings().SetInt(CSettingsBlock::kTextSpeed, 12);
    }
    return *game;
  }
  // The read flags as archive mode keeps them, over the scripts in memory.
  void TrackReadFlags() {
    Game().ReadFlags().Build(files.Names(script::kScriptSlot), [this](std::string_view name, std::vector<char>* out) {
      return files.LoadFile(name, script::kScriptSlot, out);
    });
    Game().ReadFlags().SetTracking(true);
  }
  void Start(const char* script) {
    files.Add(script::kScriptSlot, "main.txt", script);
    ASSERT_TRUE(Game().StartGame(""));
    display.Secondary().Release();
    display.Secondary().Create(1024, 768);
  }
  void Key(uint32_t key) { Game().OnMessage(nullptr, WM_KEYDOWN, key, 0); }
  void MoveMouse(int x, int y) {
    Mouse().x_ = x;
    Mouse().y_ = y;
    Game().OnMessage(nullptr, WM_MOUSEMOVE, 0, 0);
  }
  void Advance() { Game().PerformCommand(kCmdDecide); }
  // The first frame fades in over a second (from the second game on, when the display has a picture).
  void Begin() { Frames(40); }
  // Pages up to the list: the first page, then the list opens.
  void ToTheList() {
    Begin();
    Advance();
    Frames(3);
    ASSERT_TRUE(Game().Choices().ListOpen());
  }

  testing_support::TempDir dir;
  CGameFiles game_files;
};

TEST_F(Choices, ArrowKeysMoveOverTheOptionsAndWrapAndTheDecisionBlinksBeforeTheJump) {
  Mouse().x_ = Mouse().y_ = 0;
  Start(kListScript);
  ToTheList();
  EXPECT_EQ(Game().Choices().ActiveCount(), 3);
  EXPECT_EQ(Game().Choices().Cursor(), -1);  // the mouse is over no row
  EXPECT_TRUE(Game().IsChoiceShown());
  EXPECT_FALSE(Game().TrySetSkip(1));
  EXPECT_FALSE(Game().TrySetAuto(1));
  Advance();  // no row chosen: nothing happens
  Frames(2);
  EXPECT_TRUE(Game().Choices().ListOpen());
  const std::vector<std::pair<uint32_t, int>> moves = {{VK_DOWN, 0}, {VK_DOWN, 1}, {VK_DOWN, 2},
                                                       {VK_DOWN, 0}, {VK_UP, 2},   {VK_UP, 1}};
  for (const auto& [key, row] : moves) {
    Key(key);
    Frames(1);
    EXPECT_EQ(Game().Choices().Cursor(), row);
  }
  Advance();
  Frames(1);
  EXPECT_TRUE(Game().Choices().Blinking());
  EXPECT_EQ(variables.GetInt("route"), 0);
  Frames(20);  // 660 ms: still blinking
  EXPECT_TRUE(Game().Choices().Blinking());
  EXPECT_EQ(variables.GetInt("route"), 0);
  Frames(12);
  EXPECT_FALSE(Game().Choices().Shown());
  EXPECT_EQ(variables.GetInt("route"), 2);
  EXPECT_TRUE(Game().Interpreter().KeyWaiting());
  Advance();
  Frames(3);
  EXPECT_NE(Game().Interpreter().ReadPosition(), 0u);
}

TEST_F(Choices, TheMousePicksTheRowUnderItAndABlankPlaceDoesNotDecide) {
  Start(kListScript);
  ToTheList();
  MoveMouse(500, 122 + 64 * 3 + 10);  // below the last row
  Frames(1);
  EXPECT_EQ(Game().Choices().Cursor(), -1);
  Advance();
  Frames(1);
  EXPECT_TRUE(Game().Choices().ListOpen());
  MoveMouse(103, 122 + 64 * 2);  // the top-left pixel of row 2
  Frames(1);
  EXPECT_EQ(Game().Choices().Cursor(), 2);
  MoveMouse(103 + 817, 122 + 47);  // the last pixel of row 0
  Frames(1);
  EXPECT_EQ(Game().Choices().Cursor(), 0);
  Advance();
  Frames(32);
  EXPECT_EQ(variables.GetInt("route"), 1);
}

TEST_F(Choices, AnOptionTakenInAnEarlierPlayIsMarkedAndDrawnInTheReadColour) {
  files.Add(script::kScriptSlot, "main.txt", kListScript);
  TrackReadFlags();
  Start(kListScript);
  ToTheList();
  for (int n = 0; n < 3; ++n) EXPECT_EQ(Game().Choices().Entry(n).chosen_before, 0);
  EXPECT_EQ(Game().Choices().Entry(2).number, 2);
  Key(VK_UP);  // from no row, up goes to the last option
  Frames(1);
  EXPECT_EQ(Game().Choices().Cursor(), 2);
  Advance();
  Frames(32);
  EXPECT_EQ(variables.GetInt("route"), 3);
  Game().LeaveGame();
  Frames(2);  // back at the title
  Start(kListScript);
  ToTheList();
  EXPECT_EQ(Game().Choices().Entry(0).chosen_before, 0);
  EXPECT_EQ(Game().Choices().Entry(2).chosen_before, 1);
  // The choice record keeps the taken option in (0, 255, 255).
  const MessageRecord& record = Game().Messages().ChoiceRecord();
  const ChoiceSpan& span = record.choices[2];
  ASSERT_LT(span.first, record.count);
  EXPECT_EQ(record.cells[span.first].red, 0);
  EXPECT_EQ(record.cells[span.first].green, 255);
  EXPECT_EQ(record.cells[span.first].blue, 255);
  const MessageCell& other = record.cells[record.choices[0].first];
  EXPECT_FALSE(other.red == 0 && other.green == 255 && other.blue == 255);
}

TEST_F(Choices, TheMaskChoiceJumpsToTheRegionUnderTheMouseAndShowsItsHoverPicture) {
  for (int region = 0; region < 2; ++region) {
    SCOPED_TRACE(region);
    game.reset();
    Start(
        "<SltMaskHitSet map_mask.bmp><SltMaskAdd 0,left,255,0,0><SltMaskOverSet 0,map_over.bmp>"
        "<SltMaskAdd 1,main.txt,right,256,0,511><SltMaskRun>"
        "[left]<Mov route,1>左<KW>\r\n[right]<Mov route,2>右<KW>\r\n");
    Begin();
    ASSERT_TRUE(Game().Choices().MaskOpen());
    EXPECT_FALSE(Game().TrySetSkip(1));
    MoveMouse(300, 700);  // black: no region
    Advance();
    Frames(2);
    EXPECT_TRUE(Game().Choices().MaskOpen());
    EXPECT_EQ(variables.GetInt("route"), 0);
    MoveMouse(-5, 100);  // outside the mask
    Advance();
    Frames(2);
    EXPECT_TRUE(Game().Choices().MaskOpen());
    // Over the left region its hover picture lies at (0, 0).
    MoveMouse(region == 0 ? 200 : 800, 300);
    Frames(1);
    const uint8_t* corner = display.Secondary().PixelRow(50) + 4 * 50;
    if (region == 0) {
      EXPECT_GT(corner[2], 200);
      EXPECT_LT(corner[0], 40);
    } else {
      EXPECT_LT(corner[2], 200);
    }
    Advance();
    Frames(3);
    EXPECT_FALSE(Game().Choices().MaskOpen());
    EXPECT_EQ(variables.GetInt("route"), region + 1);
  }
}

TEST_F(Choices, SkipPassesReadPagesStopsAtAnUnreadOneAndComesBackAfterAChoiceWhenAllowed) {
  const char* script =
      "一<KW><WinClear>二<KW><WinClear><SltAdd 0,a,はい><SltRun>[a]三<KW><WinClear>四<KW><WinClear>五<KW>\r\n";
  files.Add(script::kScriptSlot, "main.txt", script);
  TrackReadFlags();
  Game().Settings().SetInt(CSettingsBlock::kSkipUnread, 0);
  Game().Settings().SetInt(CSettingsBlock::kChoiceSwitch, 0);
  Start(script);
  Begin();
  EXPECT_FALSE(Game().TrySetSkip(1));  // the pages ahead were never read
  // First play: read up to the third page.
  for (int page = 0; page < 2; ++page) {
    Advance();
    Frames(3);
  }
  ASSERT_TRUE(Game().Choices().ListOpen());
  Key(VK_DOWN);
  Frames(1);
  Advance();
  Frames(32);
  ASSERT_TRUE(Game().Interpreter().KeyWaiting());  // 三
  Game().LeaveGame();
  Frames(2);  // back at the title

  // Second play: skip runs through 一 and 二, stops at the choice, comes back after it, and ends at 四, the
  // first page never shown.
  Start(script);
  Begin();
  ASSERT_TRUE(Game().TrySetSkip(1));
  Frames(4);
  ASSERT_TRUE(Game().Choices().ListOpen());
  EXPECT_FALSE(Game().Skipping());
  Key(VK_DOWN);
  Frames(1);
  Advance();
  Frames(32);
  EXPECT_FALSE(Game().Choices().Shown());
  Frames(4);
  EXPECT_FALSE(Game().Skipping());
  EXPECT_TRUE(Game().Interpreter().KeyWaiting());
  const std::vector<uint8_t>& pages = Game().ReadFlags().Files()[0].pages;
  EXPECT_EQ(pages, (std::vector<uint8_t>{1, 1, 1, 1, 0}));
  EXPECT_EQ(Game().ReadFlags().PageCursor(), 4u);
}

TEST_F(Choices, AutoModeTurnsThePageAfterItsDelay) {
  Start("一<KW>二<KW>三<KW>\r\n");
  Begin();
  ASSERT_TRUE(Game().Interpreter().KeyWaiting());
  uint32_t first = Game().Interpreter().ReadPosition();
  ASSERT_TRUE(Game().TrySetAuto(1));
  Frames(40);  // 1.3 s of the 1.5 s at auto speed 10
  EXPECT_EQ(Game().Interpreter().ReadPosition(), first);
  Frames(10);
  EXPECT_GT(Game().Interpreter().ReadPosition(), first);
  EXPECT_TRUE(Game().AutoMode());
}

}  // namespace

namespace {

TEST_F(Choices, ASaveMadeWithTheListOpenComesBackWithTheListAndTheMaskChoice) {
  Start(
      "<SltMaskHitSet map_mask.bmp><SltMaskAdd 3,main.txt,right,0,0,255><SltMaskOverSet 3,map_over.bmp>"
      "一頁目<KW><WinClear><SltAdd 0,a,海へ><SltAdd 1,b,町へ><SltRun>[a]<Mov route,1>海<KW>[b]<Mov route,2>町<KW>"
      "[right]右<KW>\r\n");
  ToTheList();
  // The list opening wrote the last-choice save.
  ASSERT_TRUE(std::filesystem::exists(Game().SavePath(story::kChoiceSaveFile)));
  for (int k = 0; k < 2; ++k) {
    Key(VK_DOWN);
    Frames(1);
  }
  ASSERT_EQ(Game().WriteSave("save1.sav"), 1);
  Advance();
  Frames(32);
  ASSERT_EQ(variables.GetInt("route"), 2);

  Mouse().x_ = Mouse().y_ = 0;
  ASSERT_EQ(Game().LoadSave("save1.sav"), 1);
  Frames(2);
  EXPECT_TRUE(Game().Choices().ListOpen());
  EXPECT_EQ(Game().Choices().ActiveCount(), 2);
  EXPECT_EQ(Game().Choices().Cursor(), 1);
  EXPECT_EQ(std::string(Game().Choices().Entry(1).label), "b");
  EXPECT_EQ(std::string(Game().Choices().Mask(3).hover), "map_over.bmp");
  EXPECT_EQ(Game().Choices().MaskEntryAt(900, 100), 3);  // the hit mask is loaded again
  Key(VK_UP);
  Frames(1);
  Advance();
  Frames(32);
  EXPECT_EQ(variables.GetInt("route"), 1);
}

// A list that comes back with a load has no choice save of its own (the load removed the old one); the pick
// writes it, so "直前選択肢へ" after the pick returns to this list, as it does for a list opened in play.
TEST_F(Choices, TheLastChoiceCommandReturnsToAListThatCameBackWithALoad) {
  Start(kListScript);
  ToTheList();
  Key(VK_DOWN);
  Frames(1);
  ASSERT_EQ(Game().WriteSave("save1.sav"), 1);
  Advance();
  Frames(32);
  ASSERT_EQ(variables.GetInt("route"), 1);

  Mouse().x_ = Mouse().y_ = 0;
  ASSERT_EQ(Game().LoadSave("save1.sav"), 1);
  Frames(2);
  ASSERT_TRUE(Game().Choices().ListOpen());
  EXPECT_FALSE(std::filesystem::exists(Game().SavePath(story::kChoiceSaveFile)));
  Key(VK_DOWN);
  Frames(1);
  Advance();
  Frames(32);
  ASSERT_EQ(variables.GetInt("route"), 2);
  EXPECT_TRUE(std::filesystem::exists(Game().SavePath(story::kChoiceSaveFile)));

  ASSERT_TRUE(Game().PerformCommand(kCmdLastChoice));
  Frames(2);
  ASSERT_TRUE(Game().Choices().ListOpen());
  EXPECT_EQ(Game().Choices().Cursor(), 1);  // where it stood as the pick was made
  Key(VK_DOWN);
  Frames(1);
  Advance();
  Frames(32);
  EXPECT_EQ(variables.GetInt("route"), 3);
}

}  // namespace

namespace {

TEST_F(Choices, HoldingTheSkipKeySkipsUntilItIsReleased) {
  Start("一<KW>二<KW>三<KW>四<KW>五<KW>六<KW>七<KW>八<KW>\r\n");
  Begin();
  ASSERT_TRUE(Game().HoldToSkipSetting());
  uint32_t first = Game().Interpreter().ReadPosition();
  Game().SkipHold(1);
  EXPECT_TRUE(Game().Skipping());
  Frames(2);
  uint32_t held = Game().Interpreter().ReadPosition();
  EXPECT_GT(held, first);
  Game().SkipHold(0);
  EXPECT_FALSE(Game().Skipping());
  Frames(5);
  EXPECT_EQ(Game().Interpreter().ReadPosition(), held);  // released: the page waits again
  EXPECT_TRUE(Game().Interpreter().KeyWaiting());
}

}  // namespace
