// The title in the running application: the demo plays first and returns to the title, a click anywhere
// during the demo ends it, and the menu's first entry starts the story.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/game_app.h"
#include "game_folder.h"
#include "graphics/surface.h"
#include "platform/clock.h"
#include "platform/window.h"
#include "resources/archive_writer.h"
#include "resources/game_profile.h"
#include "support/fresh_process.h"
#include "support/temp_dir.h"

namespace {

using namespace platform;

// After the name come the part number, then x, y, width and height. Part 1 covers x 392 to 631 and
// y 404 to 451, so the tests' point (500, 420) lies in it, while (10, 10) lies in no entry.
const char* const kMenu =
    "title,5\r\nheading\r\n"
    "new,1,392,404,240,48,0,0,240,0,480,0,0,0\r\n"
    "load,2,392,460,240,48,0,48,240,48,480,48,0,48\r\n"
    "extra,3,392,516,240,48,0,96,240,96,480,96,0,96\r\n"
    "config,4,392,572,240,48,0,144,240,144,480,144,0,144\r\n"
    "quit,5,392,628,240,48,0,192,240,192,480,192,0,192\r\n";

class TitleFlow : public AppOverFolder {
 protected:
  // Leaves SetStartAtStory() uncalled, so the run begins with demo.txt; main.txt is the story that
  // the menu's first entry starts.
  void Write(const std::string& demo) {
    WriteArchive(dir.File("msg.arc"), "brask", {{"demo.txt", demo}, {"main.txt", "本編の一ページ目<KW>\r\n"}});
    for (const char* name : {"gra.arc", "snd.arc", "dat.arc"})
      WriteArchive(dir.File(name), "brask", {{"readme.txt", "hi"}});
    std::string keys = "slot,command\r\n0,\r\n1,\r\n2,決定\r\n3,\r\n4,決定2\r\n";
    WriteArchive(dir.File("system.arc"), "gromp",
                 {{"system2.lib", Scrambled(keys)}, {"system4.lib", Scrambled(kMenu)}});
    OpenApp();
  }
  LRESULT Send(uint32_t message, int x, int y) {
    return SendMessage(app->Window().Handle(), message, 0, MakeLParam(x, y));
  }
  // The move goes first so that the pointer already stands on the target when the press and the
  // release arrive.
  void ClickAt(int x, int y) {
    Send(WM_MOUSEMOVE, x, y);
    Send(WM_LBUTTONDOWN, x, y);
    Send(WM_LBUTTONUP, x, y);
  }
  // Both conditions are needed: the game main task also runs for the story, and the play mode
  // tells the two apart.
  bool DemoPlaying() { return app->GameMain().IsGameMainRunning() && app->GameMain().PlayMode() == kPlayDemo; }
};

TEST_F(TitleFlow, TheDemoPlaysFirstReturnsToTheTitleAndNewGameStartsTheStory) {
  Write("デモの一ページ<TW 300><TitleReturn>\r\n");
  std::vector<std::string> seen;
  // Adds a name only when it differs from the last one, so many demo frames leave one "demo". A
  // demo that came back after the menu would add a further entry and fail the comparison.
  auto note = [&](const std::string& what) {
    if (seen.empty() || seen.back() != what) seen.push_back(what);
  };
  bool clicked = false;
  std::string script;
  app->SetFrameHook([&](uint64_t frame) {
    // Ends a run that got stuck; the missing "story" then fails the test instead of leaving it
    // hanging.
    if (frame > 600) return false;
    if (DemoPlaying()) note("demo");
    if (app->Title().State() == 10) {
      note("menu");
      if (!clicked) {
        // Point at the first entry, then click it.
        Send(WM_MOUSEMOVE, 500, 420);
        // Pointing and clicking are spread over frames: the click waits until the title reports
        // part 1 as selected.
        clicked = true;
      } else if (app->Title().SelectedPart() == 1) {
        ClickAt(500, 420);
      }
    }
    if (app->GameMain().IsGameMainRunning() && app->GameMain().PlayMode() == kPlayNormal) {
      note("story");
      script = app->GameMain().Interpreter().Script().Name();
      return false;
    }
    return true;
  });
  app->Run(CZEKApp::RunOptions{});
  EXPECT_EQ(seen, (std::vector<std::string>{"demo", "menu", "story"}));
  EXPECT_EQ(script, "main.txt");
}

TEST_F(TitleFlow, AnyClickDuringTheDemoEndsItAndTheMenuFadesIn) {
  // The long wait keeps the demo from reaching its own TitleReturn, so the click has to be what
  // ends it.
  Write("長いデモ<TW 100000><TitleReturn>\r\n");
  uint64_t demo_frames = 0, menu_at = 0;
  app->SetFrameHook([&](uint64_t frame) {
    if (frame > 400) return false;
    if (DemoPlaying()) {
      // Counts demo frames, not frames of the run. The click falls in the 60th, and the limit of
      // 70 below leaves the demo at most nine more; an ignored click would let the count run past
      // it.
      if (++demo_frames == 60) ClickAt(10, 10);
    }
    if (app->Title().State() == 10 && !menu_at) menu_at = frame;
    return menu_at == 0;
  });
  app->Run(CZEKApp::RunOptions{});
  EXPECT_GE(demo_frames, 60u);
  EXPECT_LT(demo_frames, 70u) << "the click ended the demo";
  EXPECT_NE(menu_at, 0u);
  EXPECT_FALSE(app->GameMain().IsGameMainRunning());
}

TEST_F(TitleFlow, ADemoEndedDuringATransitionStaysEnded) {
  Write("<Update Cross,5000>長いデモ<TW 100000><TitleReturn>\r\n");
  uint64_t menu_at = 0;
  bool game_came_back = false;
  app->SetFrameHook([&](uint64_t frame) {
    if (frame == 20) ClickAt(10, 10);  // during the five-second fade
    if (app->Title().State() == 10 && !menu_at) menu_at = frame;
    if (menu_at && app->GameMain().IsGameMainRunning()) game_came_back = true;
    // The run goes on after the menu has appeared, so a transition that finishes late still has
    // time to bring the game back and be caught.
    return frame < 300;
  });
  app->Run(CZEKApp::RunOptions{});
  EXPECT_NE(menu_at, 0u);
  EXPECT_LT(menu_at, 150u);
  EXPECT_FALSE(game_came_back);
}

TEST_F(TitleFlow, ANewGameStartsOnBlackNotOnTheLastPictureOfTheDemo) {
  Write("デモ<TW 300><TitleReturn>\r\n");
  // Starts at -1 so that a story never reached can't pass for black, which is 0.
  int red = -1;
  app->SetFrameHook([&](uint64_t frame) {
    if (frame > 600) return false;
    CDirectDrawSurface& cache = app->GameMain().Scene().SceneCache();
    // Repeated in each demo frame, so whatever the demo draws itself, red is what the cache holds
    // when it ends.
    if (DemoPlaying()) cache.Fill(0, 0, 1024, 768, 255, 0, 0);  // what the demo showed last
    if (app->Title().State() == 10) {
      Send(WM_MOUSEMOVE, 500, 420);
      if (app->Title().SelectedPart() == 1) ClickAt(500, 420);
    }
    if (app->GameMain().IsGameMainRunning() && app->GameMain().PlayMode() == kPlayNormal) {
      // Reads the pixel at (100, 100). Byte 2 of a pixel is its red part, the one Fill() set to
      // 255, so a picture left over from the demo would give 255 here.
      red = cache.PixelRow(100)[100 * cache.BytesPerPixel() + 2];
      return false;
    }
    return true;
  });
  app->Run(CZEKApp::RunOptions{});
  EXPECT_EQ(red, 0);
}

// The bar on the message window in the running game: a click on a button performs its command and does
// not advance the story; the window's hiding takes the bar along.
TEST_F(TitleFlow, TheButtonBarOnTheWindowTakesClicksForItsCommands) {
  std::string set = "t\r\nt\r\n0,×\r\n□画像定義終了\r\n1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n";
  // Appends one button: its header line, then five lines for its looks, all with the same place
  // and a size of 64 x 24.
  auto button = [&](const char* header, int x, int y) {
    set += std::string(header) + "\r\n";
    for (int look = 0; look < 5; ++look) set += "l,0," + std::to_string(x) + "," + std::to_string(y) + ",0,0,64,24\r\n";
  };
  // The bar stands at the absolute place (336, 590) and the buttons after it are placed relative
  // to it. The third, at offset 66, therefore begins at x = 402, and the click at 336 + 66 + 10 =
  // 412 falls inside it.
  button("0,×,バー,×,絶対,表示", 336, 590);
  button("1,○,オート,×,0,表示", 0, 0);
  button("2,○,ウィンドウ消去,×,0,表示", 66, 0);
  set += "□定義終了\r\n";
  WriteArchive(dir.File("msg.arc"), "brask", {{"main.txt", "<WinOn>一<KW>二<KW>三<KW>四<KW>\r\n"}});
  for (const char* name : {"gra.arc", "snd.arc", "dat.arc"})
    WriteArchive(dir.File(name), "brask", {{"readme.txt", "hi"}});
  std::string keys = "slot,command\r\n0,\r\n1,\r\n2,決定\r\n";
  WriteArchive(dir.File("system.arc"), "gromp", {{"system2.lib", Scrambled(keys)}, {"system1.lib", Scrambled(set)}});
  app = std::make_unique<CGameApp>();
  app->SetDataFolder(dir.path());
  ASSERT_EQ(app->Files().SetupPaths(CGameFiles::kFolderLayout), 1);
  // Goes straight to the story, since this folder has neither a demo nor a title menu.
  app->SetStartAtStory(true);
  uint32_t position_before = 0;
  bool auto_on = false, hidden = false, bar_hidden = false;
  app->SetFrameHook([&](uint64_t frame) {
    CGameMain& game = app->GameMain();
    if (frame == 60) {
      EXPECT_TRUE(app->SystemButtons().IsGroupVisible(0)) << "WinOn shows the bar";
      // Taken just before the click, so any advance seen two frames later would be the click's
      // doing.
      position_before = game.Interpreter().ReadPosition();
      ClickAt(336 + 10, 590 + 10);  // オート
    }
    if (frame == 62) {
      auto_on = game.AutoMode();
      // Auto mode is noted first and then switched off, so that it can't turn pages while the
      // second button is tried.
      game.TrySetAuto(0);
      EXPECT_EQ(game.Interpreter().ReadPosition(), position_before) << "the click did not advance the story";
      ClickAt(336 + 66 + 10, 590 + 10);  // ウィンドウ消去
    }
    if (frame == 64) {
      hidden = game.WindowsHidden();
      bar_hidden = !app->SystemButtons().IsGroupVisible(0);
      return false;
    }
    return true;
  });
  app->Run(CZEKApp::RunOptions{});
  EXPECT_TRUE(auto_on);
  EXPECT_TRUE(hidden);
  EXPECT_TRUE(bar_hidden);
}

}  // namespace
