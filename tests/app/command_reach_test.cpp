// Every command code, sent through the application's dispatcher while a game plays, reaches the part that
// performs it, or one that says in the log that it is not built yet: none does nothing in silence.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/game_app.h"
#include "game_folder.h"
#include "platform/clock.h"
#include "platform/shell.h"
#include "platform/window.h"
#include "resources/archive_writer.h"
#include "resources/game_profile.h"
#include "support/temp_dir.h"

namespace {

using namespace platform;

// Where a code ends up.
enum class Reach { kStory, kApp, kNoEffect };

struct Expected {
  int code;
  Reach reach;
  // What the story or the application says is not built yet: a screen, or an entry of the log.
  StoryScreen missing_screen = StoryScreen::kCount;
  const char* unavailable = "";
};

TEST(CommandReach, EveryCodeReachesARealTargetOrIsListedAsNotYetBuilt) {
  ASSERT_TRUE(InitBackend(Backend::Headless));
  ManualClock clock(0, true);
  SetClock(&clock);
  {
    testing_support::TempDir dir;
    std::string pages = "一<KW>二<KW>三<KW>四<KW>五<KW>六<KW>七<KW>八<KW>九<KW>十<KW>\r\n";
    WriteArchive(dir.File("msg.arc"), "brask", {{"main.txt", pages}});
    for (const char* name : {"gra.arc", "snd.arc", "dat.arc"})
      WriteArchive(dir.File(name), "brask", {{"readme.txt", "hi"}});
    WriteArchive(dir.File("system.arc"), "gromp", {{"readme.txt", "hi"}});
    CGameApp app;
    app.SetStartAtStory(true);
    app.SetDataFolder(dir.path());
    ASSERT_EQ(app.Files().SetupPaths(CGameFiles::kFolderLayout), 1);
    SetStartupParameters("Ferrowind体験版", "ZEK_ADV_SYSTEM_APP_QUILLMERE_CLASS");

    const std::vector<Expected> table = {
        {1, Reach::kStory},
        {2, Reach::kStory},
        {3, Reach::kStory},
        {4, Reach::kStory},
        {5, Reach::kStory},  // opens the flow chart, closed again below
        {6, Reach::kStory, StoryScreen::kCount, "マップ"},
        {7, Reach::kStory},
        {8, Reach::kStory},
        {9, Reach::kStory},
        {10, Reach::kStory},  // the save screen, closed again at once
        {11, Reach::kStory},  // the load screen
        {12, Reach::kStory},  // writes save99.sav
        {13, Reach::kStory},  // loads it and fades it in over a second
        {14, Reach::kNoEffect},
        {15, Reach::kNoEffect},
        {16, Reach::kStory},  // the configuration screen opens (and is closed again below)
        {17, Reach::kStory},  // no page has gone into the backlog yet: it stays closed
        {18, Reach::kStory},
        {19, Reach::kNoEffect},
        {22, Reach::kNoEffect},
        {23, Reach::kApp},  // the viewers log that they are not built yet
        {24, Reach::kApp},
        {25, Reach::kApp},
        {26, Reach::kApp},
        {27, Reach::kStory},  // no choice save: nothing
        {28, Reach::kApp},
        {29, Reach::kApp},
        {30, Reach::kStory},
        {31, Reach::kStory},  // opens the affection screen, closed again below
        // Last: the title question, then the quit.
        {20, Reach::kStory},  // leaves the game at the next frame for the title screen
        {21, Reach::kApp},
    };
    size_t next = 0;
    uint64_t resume_at = 40;
    bool close_screen = false;
    std::vector<int> seen;
    // The overlay screen that a code opened, closed again once it is shown.
    COverlayScreen* overlay_open = nullptr;
    app.SetFrameHook([&](uint64_t frame) {
      if (close_screen) {
        app.SaveLoad().Close();
        close_screen = false;
        resume_at = frame + 2;
      }
      if (frame < resume_at) return true;  // the first frame (and the quick load) fades in for a second
      if (overlay_open) {
        EXPECT_EQ(overlay_open->State(), COverlayScreen::kShown);
        overlay_open->RequestClose();
        overlay_open = nullptr;
        resume_at = frame + 30;  // the closing fade, then the game main task runs again
        return true;
      }
      if (next == table.size()) return frame < 500;
      if (app.Config().IsOpen()) {
        // Closed a frame after it opened, as the player's right click would (without writing the file).
        app.Config().Close();
        app.GameMain().Resume();
        return true;
      }
      const Expected& e = table[next++];
      if (e.code != 20 && e.code != 21) {
        EXPECT_TRUE(app.GameMain().IsGameMainRunning()) << "code " << e.code;
      }
      // With confirmations off the title and quit questions answer yes at once.
      if (e.code == 20) app.GameMain().Settings().SetInt(CSettingsBlock::kConfirmations, 0);
      app.Dispatcher().Dispatch(e.code, 0);
      DispatchResult r = app.Dispatcher().LastResult();
      switch (e.reach) {
        case Reach::kStory: EXPECT_EQ(r, DispatchResult::kStory) << "code " << e.code; break;
        case Reach::kApp: EXPECT_EQ(r, DispatchResult::kTarget) << "code " << e.code; break;
        case Reach::kNoEffect: EXPECT_EQ(r, DispatchResult::kNoEffect) << "code " << e.code; break;
      }
      if (e.missing_screen != StoryScreen::kCount) {
        EXPECT_TRUE(app.Screens().WasMissing(e.missing_screen)) << "code " << e.code;
      }
      if (*e.unavailable) {
        EXPECT_TRUE(app.GameMain().WasUnavailable(e.unavailable)) << "code " << e.code;
      }
      if (e.code == 4) app.Dispatcher().Dispatch(4, 0);  // the window back
      if (e.code == 16) {
        EXPECT_TRUE(app.Config().IsOpen());
      }
      if (e.code == 28) app.Dispatcher().Dispatch(28, 0);  // back to the window
      if (e.code == 10 || e.code == 11) {
        EXPECT_TRUE(app.SaveLoad().IsRunning()) << "code " << e.code;
        close_screen = true;  // at the next frame
      }
      if (e.code == 13) resume_at = frame + 40;
      if (e.code == 5 || e.code == 31) {
        overlay_open = e.code == 5 ? static_cast<COverlayScreen*>(&app.Flow()) : &app.Affection();
        resume_at = frame + 30;
      }
      seen.push_back(e.code);
      return true;
    });
    app.Run(CZEKApp::RunOptions{});
    EXPECT_EQ(next, table.size());
    EXPECT_FALSE(app.Screens().WasMissing(StoryScreen::kTitle));
    EXPECT_NE(app.Title().State(), 0) << "the title opened";
    EXPECT_FALSE(app.GameMain().IsGameMainRunning());
    EXPECT_LT(app.FrameCount(), 500u);  // the quit command ended the loop
    std::vector<int> codes = seen;
    std::sort(codes.begin(), codes.end());
    for (int c = 1; c <= 31; ++c) EXPECT_TRUE(std::binary_search(codes.begin(), codes.end(), c)) << c;
  }
  SetClock(nullptr);
  ShutdownBackend();
}

}  // namespace
