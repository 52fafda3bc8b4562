#include "story/game_main.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "core/log.h"
#include "core/receiver.h"
#include "core/task.h"
#include "graphics/draw.h"
#include "platform/clock.h"
#include "platform/file_watch.h"
#include "platform/messages.h"
#include "platform/shell.h"
#include "platform/sjis.h"
#include "platform/speech.h"
#include "platform/window.h"
#include "story/command_codes.h"
#include "story/game_main_fixture.h"
#include "support/temp_dir.h"

namespace {

using namespace platform;

// The screens around the story, writing down what the story asked of them.
class Screens : public CStoryScreens {
 public:
  // The request is recorded even when it is refused. A false result leaves the story running, so a
  // test must set accept before it expects the game to leave for a screen.
  bool OpenScreen(StoryScreen screen, CGameTask*) override {
    opened.push_back(screen);
    return accept;
  }
  void CloseStoryScreens() override { ++closes; }
  bool IsYesNoOpen() const override { return yes_no_open; }
  // Only opens the dialog. A test plays the user's part later by setting answer and then clearing
  // yes_no_open, which the game sees in its next frame.
  bool AskYesNo(int kind) override {
    asked.push_back(kind);
    yes_no_open = true;
    return true;
  }
  int YesNoAnswer() const override { return answer; }
  int HitTestAtMouse() const override { return -1; }
  // One flag stands for every button group, whatever number is asked for.
  bool IsButtonGroupVisible(int) const override { return group0; }
  void ShowButtonGroup(int, bool shown) override { group0 = shown; }
  void ShowSystemButtons(bool shown) override { bar = shown; }
  void ShowSceneTitle(std::string_view t, std::string_view d) override {
    title.assign(t);
    date.assign(d);
  }
  void ShowModes(bool, bool) override {}

  std::vector<StoryScreen> opened;
  std::vector<int> asked;
  // group0 starts true because skip and auto mode are refused while the button group is hidden;
  // accept starts false, so screens are refused by default.
  bool accept = false, yes_no_open = false, group0 = true, bar = false;
  int answer = 0, closes = 0;
  std::string title, date;
};

// A game main task over scripts held in memory, run frame by frame the way the frame loop runs it.
class GameMainTest : public story_testing::GameMainFixture<Screens> {
 protected:
  void SetUp() override {
    GameMainFixture::SetUp();
    if (HasFatalFailure()) return;
    files.Add(script::kDataSlot, "variable.csv", "種類,名前,初期値,最小値,最大値\r\nINT,flag,0,0,9\r\n");
  }
  CGameMain& Game() {
    if (!game) {
      game = std::make_unique<CGameMain>(Services());
      // Pages show whole at once, so that one advance turns a page (typing has its own test).
      game->Settings().SetInt(CSettingsBlock::kTextSpeed, 12);
    }
    return *game;
  }
  void Script(std::string_view text) { files.Add(script::kScriptSlot, "main.txt", text); }
  bool Running() { return Game().IsGameMainRunning(); }
  void Advance() { Game().PerformCommand(kCmdDecide); }
};

TEST_F(GameMainTest, PlaysMainTxtPageByPageOnAdvance) {
  Script("<SceneSet 朝>一頁目<KW>二頁目<KW><Mov flag,3>三頁目<KW>\r\n");
  // An empty name starts main.txt.
  ASSERT_TRUE(Game().StartGame(""));
  EXPECT_TRUE(Running());
  EXPECT_EQ(Game().Name(), "CGameMain");
  Frames(1);
  EXPECT_TRUE(Game().Interpreter().KeyWaiting());
  EXPECT_EQ(screens.title, "朝");
  Frames(5);  // no input: the page stays
  EXPECT_TRUE(Game().Interpreter().KeyWaiting());
  EXPECT_TRUE(Game().WindowHasText());
  uint32_t first_wait = Game().Interpreter().ReadPosition();
  Advance();
  Frames(1);  // the advance releases the key wait
  EXPECT_FALSE(Game().Interpreter().KeyWaiting());
  Frames(1);  // and the script steps on to the next page
  EXPECT_TRUE(Game().Interpreter().KeyWaiting());
  EXPECT_GT(Game().Interpreter().ReadPosition(), first_wait);
  // The Mov stands behind the second key wait, so it must not have run while the second page is
  // shown.
  EXPECT_EQ(variables.GetInt("flag"), 0);
  Advance();
  Frames(2);
  EXPECT_EQ(variables.GetInt("flag"), 3);
}

TEST_F(GameMainTest, AMissingEntryScriptIsAClearMessageAndNoGame) {
  // No script was added in this test, so the default entry script cannot be found.
  EXPECT_FALSE(Game().StartGame(""));
  EXPECT_FALSE(Running());
  ASSERT_EQ(MessageBoxHistory().size(), 1u);
  EXPECT_EQ(MessageBoxHistory()[0].text, "main.txt がありません。");
  EXPECT_EQ(MessageBoxHistory()[0].caption, "ERROR");
}

TEST_F(GameMainTest, AScriptThatNeverWaitsStillGivesTheFrameBack) {
  Script("[top]\r\n<Inc flag><Jump top>\r\n");
  ASSERT_TRUE(Game().StartGame("main.txt"));
  // The script loops without a key wait, so only the limit on segments ends a frame; a large limit
  // shows that it still holds.
  Game().Interpreter().SetSegmentsPerStep(1000);
  Frames(3);  // returns: each frame runs a bounded number of segments
  EXPECT_TRUE(Running());
}

TEST_F(GameMainTest, EveryCommandIsPerformed) {
  Script("<Mov flag,2><KW>\r\n");
  ASSERT_TRUE(Game().StartGame(""));
  Frames(1);
  EXPECT_EQ(variables.GetInt("flag"), 2);
  // Every command of the reference is bound to its operation: none is left to the log-once stand-in.
  for (auto name : script::CommandTable::Names())
    EXPECT_TRUE(Game().Commands().Performs(Game().Commands().IndexOf(name))) << name;
}

TEST_F(GameMainTest, SaveRunOpensTheSaveScreenAndASaveMadeThereGoesOnBehindIt) {
  Script("一<KW><SaveRun><Mov flag,3>二<KW>\r\n");
  ASSERT_TRUE(Game().StartGame(""));
  Frames(1);
  Advance();
  Frames(2);
  // The screen was refused: the script goes on and nothing is left marked.
  EXPECT_EQ(screens.opened, (std::vector<StoryScreen>{StoryScreen::kSave}));
  EXPECT_EQ(Game().SaveRunFlag(), 0);
  EXPECT_EQ(variables.GetInt("flag"), 3);

  Script("<SaveRun><Mov flag,4>三<KW>\r\n");
  screens.accept = true;
  ASSERT_TRUE(Game().StartGame(""));
  Frames(2);
  EXPECT_FALSE(Running());  // the screen has the game
  EXPECT_EQ(Game().SaveRunFlag(), 1);
  EXPECT_NE(variables.GetInt("flag"), 4);
  Game().SetSaveRunFlag(0);  // as the save screen does when it closes
  Game().Resume();
  Frames(2);
  EXPECT_EQ(variables.GetInt("flag"), 4);
}

TEST_F(GameMainTest, RightClickHidesTheWindowAndTheNextClickOnlyShowsIt) {
  Script("一頁目<KW>二頁目<KW>\r\n");
  ASSERT_TRUE(Game().StartGame(""));
  Game().SetSystemIcon(true);
  Frames(1);
  Game().OnMessage(nullptr, WM_RBUTTONUP, 0, 0);
  EXPECT_TRUE(Game().WindowsHidden());
  EXPECT_FALSE(screens.group0);
  // With the windows hidden, the decision is used up by showing them again, at once and without a
  // frame.
  Advance();
  EXPECT_FALSE(Game().WindowsHidden());
  EXPECT_TRUE(screens.group0);
  Frames(2);
  EXPECT_TRUE(Game().Interpreter().KeyWaiting());  // still the first page: that click did not advance
  EXPECT_LT(Game().Interpreter().ReadPosition(), 20u);
}

TEST_F(GameMainTest, ALeftButtonDuringSkipStopsSkippingWithoutAdvancing) {
  Script("一<KW>二<KW>三<KW>\r\n");
  ASSERT_TRUE(Game().StartGame(""));
  Frames(1);
  ASSERT_TRUE(Game().TrySetSkip(1));
  // The press is used up by ending skip mode, so no advance may be left pending for the next
  // frame.
  Game().OnMessage(nullptr, WM_LBUTTONDOWN, 0, 0);
  EXPECT_FALSE(Game().Skipping());
  EXPECT_FALSE(Game().AdvanceRequested());
}

TEST_F(GameMainTest, SkipAndAutoAreRefusedWithoutTheButtonBarOrTheTask) {
  Script("一<KW>\r\n");
  EXPECT_FALSE(Game().TrySetSkip(1));  // not running
  ASSERT_TRUE(Game().StartGame(""));
  screens.group0 = false;
  EXPECT_FALSE(Game().TrySetSkip(1));
  EXPECT_FALSE(Game().TrySetAuto(1));
  screens.group0 = true;
  EXPECT_TRUE(Game().TrySetAuto(1));
  EXPECT_TRUE(Game().AutoMode());
}

TEST_F(GameMainTest, AutoModeAdvancesAfterItsDelay) {
  Script("一<KW>二<KW>\r\n");
  ASSERT_TRUE(Game().StartGame(""));
  Frames(1);
  ASSERT_TRUE(Game().TrySetAuto(1));
  uint32_t first = Game().Interpreter().ReadPosition();
  Frames(40);  // (13 - 10) x 500 ms = 1.5 s at 33 ms a frame
  EXPECT_EQ(Game().Interpreter().ReadPosition(), first);
  // Sixty frames make 1980 ms in all, past the 1500 ms delay.
  Frames(20);
  EXPECT_GT(Game().Interpreter().ReadPosition(), first);
}

TEST_F(GameMainTest, ScreensTakeTheTaskOutAndResumeBringsItBack) {
  Script("一<KW>\r\n");
  ASSERT_TRUE(Game().StartGame(""));
  Frames(1);
  Game().PerformCommand(kCmdSave);  // not available: the story keeps the screen
  EXPECT_TRUE(Running());
  screens.accept = true;
  Game().PerformCommand(kCmdLoad);
  // The task leaves the list during a frame, not inside PerformCommand.
  Frames(1);
  EXPECT_FALSE(Running());
  Game().Resume();
  EXPECT_TRUE(Running());
  EXPECT_EQ(screens.opened, (std::vector<StoryScreen>{StoryScreen::kSave, StoryScreen::kLoad}));
}

TEST_F(GameMainTest, ALoopingImageMovieUnderTheStoryLetsTheScreensOpen) {
  // The prologue of a game plays a looping movie under its pages; saving, the configuration and the
  // backlog stay open to the player all the while.
  Script("<ImageMovieLoad clouds.mpg,Loop,>\r\n一<KW>\r\n");
  ASSERT_TRUE(Game().StartGame(""));
  Frames(3);
  ASSERT_TRUE(Game().Interpreter().MovieRunning());
  screens.accept = true;
  Game().PerformCommand(kCmdSave);
  EXPECT_EQ(screens.opened, (std::vector<StoryScreen>{StoryScreen::kSave}));
}

TEST_F(GameMainTest, TheWeatherStopsFallingOverAScreenAndGoesOnAfterIt) {
  // Snow falls in the scene; the configuration covers the game and the flakes are not drawn over it.
  Script("一<KW>\r\n");
  ASSERT_EQ(display.Secondary().Create(1024, 768), 0);
  ASSERT_TRUE(Game().StartGame(""));
  Frames(40);  // past the first fade
  ASSERT_TRUE(Running());
  presentation::CWeather& weather = Game().Weather();
  ASSERT_EQ(weather.snow.Start({1, 200, 3, 0, 10}, true, &display.Secondary()), 1);
  Frames(2);
  ASSERT_TRUE(tasks.Contains(&weather.snow));
  ASSERT_FALSE(tasks.Contains(&weather.rain));
  screens.accept = true;
  Game().PerformCommand(kCmdConfig);
  ASSERT_EQ(screens.opened, (std::vector<StoryScreen>{StoryScreen::kConfig}));
  Frames(2);
  EXPECT_FALSE(tasks.Contains(&weather.snow));
  Game().Resume();  // the screen closed
  Frames(1);
  EXPECT_TRUE(tasks.Contains(&weather.snow));
  EXPECT_TRUE(weather.snow.IsActive());
  EXPECT_FALSE(tasks.Contains(&weather.rain));  // an effect that was not falling stays off
}

TEST_F(GameMainTest, TitleReturnLeavesTheGameForTheScreenOfThePlayMode) {
  Script("一<KW><TitleReturn>\r\n");
  ASSERT_TRUE(Game().StartGame(""));
  Frames(1);
  Advance();
  // The frames cover releasing the key wait, stepping on to TitleReturn and leaving the game.
  Frames(3);
  EXPECT_FALSE(Running());
  EXPECT_EQ(screens.closes, 1);
  // Must be an ASSERT: back() on an empty vector is undefined.
  ASSERT_FALSE(screens.opened.empty());
  EXPECT_EQ(screens.opened.back(), StoryScreen::kTitle);
}

TEST_F(GameMainTest, TheTitleCommandAsksAndAYesLeavesTheGame) {
  Script("一<KW>\r\n");
  ASSERT_TRUE(Game().StartGame(""));
  Frames(1);
  Game().PerformCommand(kCmdTitle);
  EXPECT_EQ(screens.asked, (std::vector<int>{2}));
  Frames(2);  // the dialog is open: the game waits
  EXPECT_TRUE(Running());
  // The dialog closes with a yes; the game picks the answer up in the next frame and leaves.
  screens.yes_no_open = false;
  screens.answer = 1;
  Frames(1);
  EXPECT_FALSE(Running());
}

TEST_F(GameMainTest, SystemIconShowsAndHidesTheButtonsAndStopsTheFrame) {
  Script("<SystemIcon ON><Mov flag,1><SystemIcon OFF><Mov flag,2><KW>\r\n");
  ASSERT_TRUE(Game().StartGame(""));
  Frames(1);
  EXPECT_TRUE(screens.bar);
  // SystemIcon ends the frame's script run, so the Mov right behind it waits for the next frame.
  // That frame sets flag to 1 and stops again at the second SystemIcon, before the Mov to 2.
  EXPECT_EQ(variables.GetInt("flag"), 0);
  Frames(1);
  EXPECT_FALSE(screens.bar);
  EXPECT_EQ(variables.GetInt("flag"), 1);
}

TEST_F(GameMainTest, RkoScopeFadesTheBarsInOrSetsThemAtOnce) {
  Script("<RkoScope ON><KW><RkoScope OFF,ON><KW>\r\n");
  ASSERT_TRUE(Game().StartGame(""));
  Frames(1);
  EXPECT_TRUE(Game().Scene().LetterboxOn());
  // One frame after ON the fade has begun but not reached its full level of 255. The second
  // argument of OFF skips the fade, so the level is 0 as soon as the command has run.
  EXPECT_LT(Game().Scene().LetterboxLevel(), 255);
  Advance();
  Frames(2);
  EXPECT_FALSE(Game().Scene().LetterboxOn());
  EXPECT_EQ(Game().Scene().LetterboxLevel(), 0);
}

// A task that takes the screen and gives it back when it finishes, as a transition does.
class Handing : public CGameTask {};

TEST_F(GameMainTest, ATaskHandedTheScreenGivesItBackWhenItFinishes) {
  Script("一<KW>\r\n");
  ASSERT_TRUE(Game().StartGame(""));
  Frames(1);
  Handing task;
  task.Start(0x80000000u);
  Game().HandOverTo(task);
  Frames(1);
  EXPECT_FALSE(Running());
  // Finish gives the screen back itself; no frame is needed before the game runs again.
  task.Finish();
  EXPECT_TRUE(Running());
  Frames(1);
}

}  // namespace

TEST_F(GameMainTest, AClickFinishesATypingPageAndTheNextTurnsIt) {
  Script("一二三四五<KW>六<KW>\r\n");
  ASSERT_TRUE(Game().StartGame(""));
  // Set after StartGame and over the 12 that Game() gave, so that this page is typed out slowly.
  Game().Settings().SetInt(CSettingsBlock::kTextSpeed, 0);  // one character every ten frames
  Frames(3);
  // The interpreter reaches the key wait while characters are still being typed, so waiting for a
  // key does not mean that the page is complete. The first advance must therefore finish the text
  // and leave the read position alone.
  EXPECT_TRUE(Game().Interpreter().KeyWaiting());
  EXPECT_FALSE(Game().Messages().AllShown());
  uint32_t page = Game().Interpreter().ReadPosition();
  Advance();
  Frames(1);
  EXPECT_TRUE(Game().Messages().AllShown());
  EXPECT_TRUE(Game().Interpreter().KeyWaiting());
  EXPECT_EQ(Game().Interpreter().ReadPosition(), page);
  Advance();
  Frames(2);
  EXPECT_GT(Game().Interpreter().ReadPosition(), page);
}

TEST_F(GameMainTest, TheMessageWindowsRunBesideTheStoryAndLeaveForScreens) {
  Script("一<KW>\r\n");
  ASSERT_TRUE(Game().StartGame(""));
  Frames(1);
  EXPECT_TRUE(tasks.Contains(&Game().MessageTask()));
  screens.accept = true;
  Game().PerformCommand(kCmdLoad);
  Frames(1);
  // The message display is a separate task, so it has to leave for a screen and return on Resume
  // together with the game.
  EXPECT_FALSE(tasks.Contains(&Game().MessageTask()));
  Game().Resume();
  EXPECT_TRUE(tasks.Contains(&Game().MessageTask()));
  Game().LeaveGame();
  Frames(1);
  EXPECT_FALSE(tasks.Contains(&Game().MessageTask()));
}

// ---- The sample game's first chapter, played page by page ----

// A file of the sample game as the game builder writes it: CP932 with CR LF.
std::string GameSource(const std::string& relative) {
  std::string sjis;
  // EXPECT rather than ASSERT, since ASSERT can only be used in a function that returns void.
  EXPECT_TRUE(TryUtf8ToSjis(testing_support::ReadFileText(std::string(FERRO_GAME_SOURCE_DIR) + "/" + relative), &sjis));
  std::string crlf;
  for (char c : sjis) {
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  return crlf;
}

// Plays the chapter to its end and gathers counts over all pages, then checks that each text
// feature it should show turned up. The line limit is checked page by page, so a failure names the
// page.
TEST_F(GameMainTest, TheFirstChapterFitsItsWindowAndShowsWhatItIsFor) {
  for (const auto& entry : std::filesystem::directory_iterator(std::string(FERRO_GAME_SOURCE_DIR) + "/msg")) {
    std::string name = entry.path().filename().string();
    files.Add(script::kScriptSlot, name, GameSource("msg/" + name));
  }
  files.Add(script::kDataSlot, "variable.csv", GameSource("dat/variable.csv"));
  ASSERT_TRUE(Game().StartGame("ch1.txt"));
  const MessageRecord& page = Game().Messages().At(0)->record;
  std::set<std::string> ruby;
  int pages = 0, icons = 0, long_vowels = 0, hung = 0, moved = 0, speakers = 0, hidden_frames = 0;
  bool started = false;
  // Ends when the chapter passes to another script, or after 4000 frames if it gets stuck.
  for (int frame = 0; frame < 4000 && Game().Interpreter().Script().Name() == "ch1.txt"; ++frame) {
    Frames(1);
    // The window is hidden before the first text too; only hiding after it was first shown is
    // counted.
    started = started || page.settings.hidden == 0;
    if (started && page.settings.hidden) ++hidden_frames;
    if (!Game().Interpreter().KeyWaiting()) continue;
    ++pages;
    // Three lines at most: the window is 180 pixels high and the text starts 44 below its top.
    int lines = 1;
    for (int k = 0; k < page.count; ++k) lines += page.cells[k].kind == kCellLineBreak;
    EXPECT_LE(lines, 3) << "page " << pages;
    // The set keeps distinct readings, so one that is repeated on many pages counts once.
    for (int s = 0; s < page.ruby_count; ++s) ruby.insert(page.ruby[s].text);
    speakers += page.speaker[0] != 0;
    int columns = 0;
    for (int k = 0; k < page.count; ++k) {
      const MessageCell& c = page.cells[k];
      icons += c.kind == kCellIcon;
      long_vowels += std::string(c.bytes) == "ー";
      if (c.kind != kCellLineBreak) {
        ++columns;
        continue;
      }
      // A line of 30 full columns with a hanging "。", and a "「" sent on to open the next line.
      hung += columns == 31 && std::string(page.cells[k - 1].bytes) == "。";
      // The bracket would have been the 30th column, but it may not end a line, so the line stops
      // at 29. The bound on k keeps a break in the last cell from reading past the page.
      moved += columns == 29 && k + 1 < page.count && std::string(page.cells[k + 1].bytes) == "「";
      columns = 0;
    }
    // The last line has no break cell behind it, so the loop never tests it. A count of 31 columns
    // also guarantees that the page is not empty.
    hung += columns == 31 && std::string(page.cells[page.count - 1].bytes) == "。";
    Advance();
  }
  EXPECT_GT(pages, 40);
  EXPECT_GE(ruby.size(), 2u);
  EXPECT_GE(icons, 2);
  EXPECT_GT(long_vowels, 0);
  EXPECT_GE(hung, 1);
  EXPECT_GE(moved, 1);
  EXPECT_GT(speakers, 10);
  EXPECT_GT(hidden_frames, 10);  // the window was hidden for a while and shown again
}

// Every page of the story, on every branch, fits the window: three lines at most. Each entry goes to one
// label of a script (a way through a choice, a card of a reading, a branch on affection) and plays on from
// there until a choice or a reading stops it, the story leaves that script or the game ends.
TEST_F(GameMainTest, EveryPageOfEveryBranchFitsItsWindow) {
  for (const auto& entry : std::filesystem::directory_iterator(std::string(FERRO_GAME_SOURCE_DIR) + "/msg")) {
    std::string name = entry.path().filename().string();
    if (name != "main.txt") files.Add(script::kScriptSlot, name, GameSource("msg/" + name));
  }
  files.Add(script::kDataSlot, "variable.csv", GameSource("dat/variable.csv"));
  const std::vector<std::pair<std::string, std::string>> entries = {
      {"ch1.txt", "ch1"},
      {"ch1.txt", "ch1_shop"},
      {"ch1.txt", "ch1_sea"},
      {"ch1.txt", "ch1_stairs"},
      {"ch1.txt", "ch1_map_cafe"},
      {"ch1.txt", "ch1_map_light"},
      {"ch2.txt", "ch2"},
      {"ch2.txt", "ch2_tarot_star"},
      {"ch2.txt", "ch2_tarot_sun"},
      {"ch2.txt", "ch2_tarot_moon"},
      {"ch2.txt", "ch2_tarot_lovers"},
      {"ch2.txt", "ch2_tarot_wheel"},
      {"ch3.txt", "ch3"},
      {"ch4.txt", "ch4"},
      {"ch4.txt", "ch4_cocoa"},
      {"ch4.txt", "ch4_coffee"},
      {"ch4.txt", "ch4_tea"},
      {"ch4.txt", "ch4_tarot_sun"},
      {"ch4.txt", "ch4_tarot_moon"},
      {"ch4.txt", "ch4_tarot_star"},
      {"ch4.txt", "ch4_tarot_wheel"},
      {"ch4.txt", "ch4_go_home"},
      {"route_akane.txt", "akane"},
      {"route_akane.txt", "akane_scarf"},
      {"route_shizuku.txt", "shizuku"},
      {"route_shizuku.txt", "shizuku_stay"},
  };
  for (const auto& [file, label] : entries) {
    SCOPED_TRACE(file + " " + label);
    game.reset();
    files.Add(script::kScriptSlot, "main.txt",
              std::string("<WinPos 12,580>\r\n<WinMsgHome 40,44>\r\n<WinOn>\r\n<Jump ") + file + "," + label + ">\r\n");
    ASSERT_TRUE(Game().StartGame("main.txt"));
    const MessageRecord& page = Game().Messages().At(0)->record;
    int pages = 0;
    bool entered = false;
    for (int frame = 0; frame < 6000 && Running(); ++frame) {
      Frames(1);
      const bool inside = Game().Interpreter().Script().Name() == file;
      if (entered && !inside) break;
      entered = entered || inside;
      if (!Game().Interpreter().KeyWaiting()) {
        continue;
      }
      ++pages;
      int lines = 1;
      for (int k = 0; k < page.count; ++k) lines += page.cells[k].kind == kCellLineBreak;
      EXPECT_LE(lines, 3) << "page " << pages;
      Advance();
    }
    EXPECT_GT(pages, 0);
  }
}

TEST_F(GameMainTest, ANewGameFadesItsFirstFrameInBeforeTheStoryRuns) {
  Script("<Mov flag,1><KW>\r\n");
  // A fade needs a picture to start from. The tests that create no secondary surface run their
  // script in the first frame.
  ASSERT_EQ(display.Secondary().Create(1024, 768), 0);
  display.Secondary().Fill(0, 0, 1024, 768, 255, 255, 255);  // the screen before the game
  ASSERT_TRUE(Game().StartGame(""));
  Frames(2);
  EXPECT_FALSE(Running());  // the fade has the screen
  EXPECT_EQ(variables.GetInt("flag"), 0);
  // 1320 ms, enough for the fade of one second to end and hand the screen back.
  Frames(40);
  EXPECT_TRUE(Running());
  Frames(1);
  EXPECT_EQ(variables.GetInt("flag"), 1);
}

TEST(HighlightTable, TwoFieldsALineUntilTheFirstEmptyLine) {
  CHighlightTable table;
  table.Parse("ch_akane.bmp,hl_akane.bmp\r\nCH_SHIZUKU.BMP,hl_shizuku.bmp\r\n\r\nafter,ignored.bmp\r\n");
  ASSERT_EQ(table.Rows().size(), 2u);
  EXPECT_EQ(table.Find("ch_akane.bmp"), "hl_akane.bmp");
  EXPECT_EQ(table.Find("ch_shizuku.bmp"), "hl_shizuku.bmp");  // names compare without regard to case
  EXPECT_EQ(table.Find("after"), "");
  std::string many;
  // More rows than the table takes, each with a second field longer than a field can hold.
  for (int i = 0; i < 600; ++i) many += "n" + std::to_string(i) + "," + std::string(40, 'x') + "\r\n";
  table.Parse(many);
  ASSERT_EQ(table.Rows().size(), 512u);
  EXPECT_EQ(table.Rows()[0].image.size(), 31u);  // a field holds 31 bytes and its end
}

TEST_F(GameMainTest, TheWindowsStayOnScreenWhileATransitionHasIt) {
  Script("一<KW>\r\n");
  ASSERT_TRUE(Game().StartGame(""));
  Frames(1);
  Handing transition;
  transition.Start(0x80000000u);
  Game().HandOverTo(transition);
  Frames(1);
  ASSERT_FALSE(Running());
  // The message display is a task of its own, drawn after the transition.
  bool drawing = false;
  // Head and tail are the list's own end markers, so the walk covers just the tasks between them.
  for (CTask* t = tasks.Head()->Next(); t && t != tasks.Tail(); t = t->Next())
    drawing = drawing || t->Priority() == CDrawMessage::kPriority;
  EXPECT_TRUE(drawing);
  transition.Finish();
  Game().LeaveGame();
  // Leaving takes effect in a frame; before it the message task may still be in the list.
  Frames(1);
  for (CTask* t = tasks.Head()->Next(); t && t != tasks.Tail(); t = t->Next())
    EXPECT_NE(t->Priority(), CDrawMessage::kPriority);
}

TEST_F(GameMainTest, OwnsTheSoundChannelsAndTheirSettings) {
  Script("<SoundVolume 3,-500>\n<SoundDir 3,Left>\n<KW>\n");
  // The setting 3 must arrive at the channel as a level of -3000.
  Game().Settings().SetInt(CSettingsBlock::kBgmVolume, 3);
  // The keys are byte offsets and an integer takes four bytes, so 4 * 2 is the third entry; its
  // mute arrives at script channel 7.
  Game().Settings().SetInt(CSettingsBlock::kCharacterVoiceMute + 4 * 2, 1);
  // Changing a setting does not touch the channels by itself; this call carries the values over.
  Game().ApplySoundSettings();
  EXPECT_EQ(Game().Sound().Script(0).CategoryLevel(), -3000);
  EXPECT_TRUE(Game().Sound().Script(7).ChannelMute());
  ASSERT_TRUE(Game().StartGame(""));
  Frames(40);
  EXPECT_EQ(Game().Sound().Record(3).volume, -500);
  // Left is the far end of the pan range, -10000.
  EXPECT_EQ(Game().Sound().Record(3).pan, -10000);
  EXPECT_FALSE(Game().WasUnavailable("<SoundVolume>"));
  EXPECT_FALSE(Game().VoicePlaying());
}

TEST_F(GameMainTest, AnUnknownCommandIsSkippedWithOneLogLine) {
  Script("<Bogus 1><Mov flag,4><KW>\r\n");
  ASSERT_TRUE(Game().StartGame(""));
  Frames(1);
  EXPECT_EQ(variables.GetInt("flag"), 4);
  EXPECT_NE(EngineLog().GetLatest().find("unknown command <Bogus> in main.txt is skipped"), std::string::npos)
      << EngineLog().GetLatest();
}

TEST_F(GameMainTest, SettingsAndGlobalsComeBackAfterARestartThroughTheOptionFile) {
  testing_support::TempDir dir;
  files.Add(script::kDataSlot, "variable.csv",
            "種類,名前,初期値,最小値,最大値\r\nINT,flag,0,0,9\r\nINT,G_seen_end,0,0,1\r\n");
  Script("<Mov flag,4><Mov G_seen_end,1>終<KW>\r\n");
  Game().OptionFile().SetPath(dir.File("sys/option.dat"));
  Game().PrepareAtStartup();  // no file yet: the defaults
  // Not the 12 that Game() set: preparing replaces the settings with the defaults when there is no
  // file.
  EXPECT_EQ(Game().Settings().Int(CSettingsBlock::kTextSpeed), 10);
  Game().Settings().SetInt(CSettingsBlock::kTextSpeed, 3);
  Game().Settings().SetByte(CSettingsBlock::kWindowOpacity, 40);
  ASSERT_TRUE(Game().StartGame(""));
  Frames(2);
  Game().LeaveGame();  // leaving for the title writes the file
  ASSERT_TRUE(std::filesystem::exists(dir.File("sys/option.dat")));

  game.reset();  // a new run of the program
  // The table belongs to the fixture and survives the reset, so it is emptied; the values found
  // below can then only come from the file.
  variables.Clear();
  Game().OptionFile().SetPath(dir.File("sys/option.dat"));
  Game().PrepareAtStartup();
  EXPECT_EQ(Game().Settings().Int(CSettingsBlock::kTextSpeed), 3);
  EXPECT_EQ(Game().Settings().Byte(CSettingsBlock::kWindowOpacity), 40);
  EXPECT_EQ(variables.GetInt("G_seen_end"), 1);
  EXPECT_EQ(variables.GetInt("flag"), 0);  // only the global variables are kept
  // A new game reads the declarations again and the globals from the file.
  Script("続<KW>\r\n");
  ASSERT_TRUE(Game().StartGame(""));
  EXPECT_EQ(variables.GetInt("G_seen_end"), 1);
}

TEST_F(GameMainTest, TheFirstFadeStartsFromTheLogicalScreenAlsoInTheWideLayout) {
  Script("<KW>\r\n");
  display.SetWideLayout(1280, 768, 1024);  // the picture is shifted when presented, not when drawn
  ASSERT_EQ(display.Secondary().Create(1024, 768), 0);
  display.Secondary().Fill(0, 0, 512, 768, 255, 255, 255);  // white left half, black right half
  display.Secondary().Fill(512, 0, 512, 768, 0, 0, 0);
  ASSERT_TRUE(Game().StartGame(""));
  Frames(12);  // about half-way through the fade to the black first frame
  // The wide layout has (1280 - 1024) / 2 = 128 pixels on each side. Were the old picture drawn
  // with that shift, its white edge would move from 512 to 640 or 384, and either x = 600 would be
  // lit or x = 450 would be black.
  const uint8_t* row = display.Secondary().PixelRow(100);
  auto grey = [&](int x) { return row[4 * x + 1]; };
  EXPECT_GT(grey(450), 40);  // still fading out from white
  EXPECT_LT(grey(450), 250);
  EXPECT_EQ(grey(600), 0);
}

namespace {

// Live reload: the scripts an author saves while the story plays (a watch told by hand).
TEST_F(GameMainTest, AChangedScriptIsTakenInWhereverTheStoryIs) {
  Script("<Mov flag,1>一頁目<KW><WinClear><JumpR sub.txt,top><Mov flag,3>三頁目<KW>\r\n");
  files.Add(script::kScriptSlot, "sub.txt", "[top]\r\n<Mov flag,2>二頁目<KW><WinClear><Return>\r\n");
  platform::ManualFileWatch watch;
  std::vector<std::string> lines;
  Game().SetFileWatch(&watch, [&](std::string_view line) { lines.emplace_back(line); });
  ASSERT_TRUE(Game().StartGame(""));
  Frames(1);
  Advance();
  Frames(2);
  ASSERT_EQ(variables.GetInt("flag"), 2);  // page two, in sub.txt; main.txt is kept for the way back

  // main.txt changed while sub.txt plays: the kept copy goes, the way back reads the file again.
  Script("<Mov flag,1>一頁目<KW><WinClear><JumpR sub.txt,top><Mov flag,7>新しい三頁目<KW>\r\n");
  watch.Report("main.txt");
  Frames(1);
  EXPECT_TRUE(lines.empty());
  Advance();
  Frames(2);
  EXPECT_EQ(variables.GetInt("flag"), 7);

  // The script being played changed: its page starts over in the new text, said in one line.
  Script("<Mov flag,1>一頁目<KW><WinClear><JumpR sub.txt,top><Mov flag,8>三頁目、三度目<KW>\r\n");
  watch.Report("MAIN.TXT");
  watch.Report("unrelated.csv");
  Frames(2);
  EXPECT_EQ(variables.GetInt("flag"), 8);
  EXPECT_TRUE(Game().Interpreter().KeyWaiting());
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].find("reload: MAIN.TXT read again"), 0u) << lines[0];

  // A script that can no longer be read leaves the story in the text it had.
  files.Remove(script::kScriptSlot, "main.txt");
  watch.Report("main.txt");
  Frames(1);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[1].find("cannot be read"), std::string::npos) << lines[1];
  EXPECT_TRUE(Game().Interpreter().KeyWaiting());
  Game().SetFileWatch(nullptr);
}

}  // namespace

namespace {

TEST_F(GameMainTest, TheReadingAloudIsOffAtFirstToggledByItsCommandAndKeptInTheOptionFile) {
  testing_support::TempDir dir;
  Script("一頁目<KW>\r\n");
  Game().OptionFile().SetPath(dir.File("sys/option.dat"));
  Game().PrepareAtStartup();
  EXPECT_EQ(Game().Settings().Int(CSettingsBlock::kSelfVoicing), 0);
  ASSERT_TRUE(Game().StartGame(""));
  Frames(2);
  EXPECT_FALSE(Game().SelfVoicing().Enabled());
  EXPECT_TRUE(Game().PerformCommand(kCmdSelfVoicing));
  EXPECT_TRUE(Game().SelfVoicing().Enabled());
  EXPECT_TRUE(Game().SelfVoicing().Speaking());  // the page waiting on screen is read at once
  Game().LeaveGame();
  EXPECT_FALSE(Game().SelfVoicing().Speaking());  // leaving the game stops it

  game.reset();  // a new run of the program
  Game().OptionFile().SetPath(dir.File("sys/option.dat"));
  Game().PrepareAtStartup();
  EXPECT_EQ(Game().Settings().Int(CSettingsBlock::kSelfVoicing), 1);
  Game().PerformCommand(kCmdSelfVoicing);
  EXPECT_FALSE(Game().SelfVoicing().Enabled());
}

}  // namespace

namespace {

// A voice that writes down what it was asked to say.
class RecordingVoice : public platform::SpeechVoice {
 public:
  explicit RecordingVoice(std::vector<std::string>* said) : said_(said) {}
  const char* Name() const override { return "recording"; }
  bool Speak(const std::string& utf8, const std::atomic<bool>&, platform::SpeechSound* out) override {
    said_->push_back(utf8);
    out->sample_rate = 22050;
    out->samples.assign(100, 0);
    return true;
  }

 private:
  std::vector<std::string>* said_;
};

TEST_F(GameMainTest, TheReadingSaysTheNameThenTheLineAndEveryChoiceButNothingWhileSkipping) {
  Script(
      "【あかね】\r\nおはよう。\r\n雪だね。<KW><WinClear>続き<KW><WinClear>"
      "<SltAdd 0,north,北へ行く><SltAdd 1,south,南へ行く><SltRun>[north]北<KW>[south]南<KW>\r\n");
  std::vector<std::string> said;
  Game().SelfVoicing().SetVoiceMaker([&] { return std::make_unique<RecordingVoice>(&said); }, true);
  Game().Settings().SetInt(CSettingsBlock::kSelfVoicing, 1);
  ASSERT_TRUE(Game().StartGame(""));
  Frames(2);
  Advance();
  Frames(2);
  Advance();
  Frames(2);
  EXPECT_TRUE(Game().Choices().ListOpen());
  EXPECT_EQ(said, (std::vector<std::string>{u8"あかね。おはよう。  雪だね。", u8"続き", u8"北へ行く。南へ行く。"}));

  // Skipping passes the pages unread; the choices, where skipping stops, are read.
  Game().LeaveGame();
  said.clear();
  ASSERT_TRUE(Game().StartGame(""));
  Frames(1);
  ASSERT_TRUE(Game().TrySetSkip(1));
  Frames(6);
  EXPECT_TRUE(Game().Choices().ListOpen());
  EXPECT_EQ(said, (std::vector<std::string>{u8"あかね。おはよう。  雪だね。", u8"北へ行く。南へ行く。"}));
}

}  // namespace
