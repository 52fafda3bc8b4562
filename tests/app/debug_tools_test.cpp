// The debug window in the running game: the key bound to the script viewer opens it, the viewer shows the
// script the story loaded and follows its read position, an edit in the variable viewer changes where the
// story goes, and the viewer's run request moves the story.

#include <gtest/gtest.h>

#include <string>

#include "app/game_app.h"
#include "debug/debug_menu.h"
#include "game_folder.h"
#include "platform/shell.h"
#include "platform/window.h"
#include "resources/game_profile.h"
#include "support/fresh_process.h"
#include "support/temp_dir.h"

namespace {

using namespace platform;

// A key map with F5 (slot 20) on the script viewer.
std::string KeyMap() {
  std::string text = "slot,command\r\n";
  for (int slot = 0; slot < 36; ++slot)
    text += "s," + std::string(slot == 20 ? "スクリプトビュア" : slot == 4 ? "決定" : "") + "\r\n";
  return text;
}

class DebugTools : public AppOverFolder {
 protected:
  void SetUp() override {
    AppOverFolder::SetUp();
    WriteArchive(dir.File("msg.arc"), "brask",
                 {{"main.txt", "一頁目<KW><If done,(count>=50)>\r\n二頁目<KW>\r\n[done]三頁目<KW>\r\n"}});
    WriteArchive(dir.File("dat.arc"), "brask",
                 {{"variable.csv", "種類,名前,初期値,最小値,最大値\r\nINT,count,0,0,99\r\n"}});
    for (const char* name : {"gra.arc", "snd.arc"}) WriteArchive(dir.File(name), "brask", {{"readme.txt", "hi"}});
    WriteArchive(dir.File("system.arc"), "gromp", {{"system2.lib", Scrambled(KeyMap())}});
    OpenApp();
    if (HasFatalFailure()) return;
    app->SetStartHook([this] { app->GameMain().StartGame(""); });
  }
  void Key(uint32_t vk) {
    SendMessage(app->Window().Handle(), WM_KEYDOWN, vk, 1);
    SendMessage(app->Window().Handle(), WM_KEYUP, vk, static_cast<LPARAM>(0xC0000001u));
  }
};

TEST_F(DebugTools, TheViewerKeyOpensTheScriptViewerAndAVariableEditChangesTheStory) {
  debug::CViewerScript* viewer = nullptr;
  uint64_t opened_at = 0, advanced_at = 0;
  app->SetFrameHook([&](uint64_t frame) {
    viewer = &app->DebugTools().ScriptViewer();
    if (frame == 30) {
      EXPECT_TRUE(app->GameMain().Interpreter().KeyWaiting());
      EXPECT_FALSE(app->DebugTools().Window().IsOpen());
      EXPECT_FALSE(app->Tasks().Contains(&app->DebugTools().Window()));
      // Loaded while hidden.
      EXPECT_EQ(viewer->FileName(), "main.txt");
      EXPECT_EQ(viewer->LineCount(), 3u);
      Key(VK_F1 + 4);
      EXPECT_TRUE(viewer->Visible());
      EXPECT_TRUE(app->DebugTools().Window().IsOpen());
      opened_at = frame;
    }
    if (frame == opened_at + 3 && opened_at) {
      EXPECT_GE(app->DebugTools().Window().DrawnFrames(), 2u);
      EXPECT_EQ(viewer->CurrentLine(), 0u);
      debug::CViewerNumList& variables = app->DebugTools().VariableViewer();
      EXPECT_TRUE(variables.Choose("count"));
      EXPECT_TRUE(variables.Apply("500"));
      EXPECT_EQ(app->Variables().GetInt("count"), 99) << "clamped to the range";
      Key(VK_RETURN);
      advanced_at = frame;
    }
    // The first press may only finish the page's typing: press until the story leaves the first page.
    if (advanced_at && frame < advanced_at + 20 && frame % 5 == 0 && app->GameMain().Interpreter().ReadPosition() <= 10)
      Key(VK_RETURN);
    if (advanced_at && frame == advanced_at + 20) {
      // The If saw the new value: the story went on at [done], and the viewer followed it.
      EXPECT_EQ(viewer->CurrentLine(), 2u) << app->GameMain().Interpreter().ReadPosition();
      EXPECT_TRUE(app->GameMain().Interpreter().KeyWaiting());
      platform::DebugPicture picture;
      EXPECT_TRUE(app->DebugTools().Window().Capture(&picture));
      // The run request: back to the start of main.txt.
      EXPECT_TRUE(app->DebugTools().RunStoryAt("main.txt", 0));
    }
    if (advanced_at && frame == advanced_at + 25) {
      EXPECT_EQ(viewer->CurrentLine(), 0u);
      Key(VK_F1 + 4);
      EXPECT_FALSE(app->DebugTools().Window().IsOpen());
      EXPECT_FALSE(app->Tasks().Contains(&app->DebugTools().Window()));
      return false;
    }
    return frame < 200;
  });
  app->Run(CZEKApp::RunOptions{});
  EXPECT_TRUE(advanced_at > 0);
  EXPECT_LT(app->FrameCount(), 200u);
}

TEST_F(DebugTools, EveryMenuItemReachesTheCommandOfTheGamesWindow) {
  int step = 0;
  app->SetFrameHook([&](uint64_t frame) {
    if (frame < 5) return true;
    CDebugTools& tools = app->DebugTools();
    debug::DebugMenu menu(&tools.Window(), [this] { return app->Window().Handle(); });
    // Each item is posted to the game's window and performed when the loop takes it in: one a frame.
    switch (step++) {
      case 0:
        ClearMessageBoxHistory();
        for (const debug::MenuItem& item : debug::kMenuItems)
          if (item.command >= debug::kMenuViewerSurface && item.command <= debug::kMenuViewerSound)
            menu.Choose(item.command);
        return true;
      case 1:
      case 2:
      case 3: return true;
      case 4:
        EXPECT_TRUE(tools.SurfaceViewer().Visible());
        EXPECT_TRUE(tools.TaskViewer().Visible());
        EXPECT_TRUE(tools.ScriptViewer().Visible());
        EXPECT_TRUE(tools.SoundViewer().Visible());
        EXPECT_TRUE(tools.Window().IsOpen());
        menu.Choose(debug::kMenuShowDataPath);
        menu.Choose(debug::kMenuAbout);
        return true;
      case 5: return true;
      case 6: {
        EXPECT_EQ(MessageBoxHistory().size(), 2u);
        if (MessageBoxHistory().size() < 2) return false;
        EXPECT_EQ(MessageBoxHistory()[0].caption, "パス");
        EXPECT_EQ(MessageBoxHistory()[0].text, app->DataFolder());
        EXPECT_EQ(MessageBoxHistory()[1].caption, "Ferrowind体験版");
        // The viewer items again: all hidden, and the window goes with the last.
        for (int command :
             {debug::kMenuViewerSurface, debug::kMenuViewerTask, debug::kMenuViewerScript, debug::kMenuViewerSound})
          menu.Choose(command);
        return true;
      }
      case 7:
      case 8:
      case 9:
      case 10: return true;
      case 11:
        EXPECT_FALSE(tools.Window().IsOpen());
        EXPECT_FALSE(app->Tasks().Contains(&tools.Window()));
        menu.Choose(debug::kMenuQuit);  // the quit question (confirmations are on: the Yes/No dialog)
        return true;
      default:
        if (app->QuitRequested()) return false;
        return step < 40;
    }
  });
  app->Run(CZEKApp::RunOptions{});
  EXPECT_GE(step, 12);
  EXPECT_LT(step, 40) << "the quit item asked the quit question";
}

TEST_F(DebugTools, ClicksOnTheMenuBarOfTheWindowShowTheViewers) {
  // Where the headless window (IPA Gothic, 16 pixels) has its menu "ビュア" and two of its items.
  const float kViewerMenu[2] = {110, 11}, kTaskItem[2] = {150, 58}, kVariablesItem[2] = {130, 122};
  auto click = [this](const float(&at)[2]) {
    platform::DebugWindow* window = app->DebugTools().Window().Platform();
    ASSERT_NE(window, nullptr);
    window->PostPointer(at[0], at[1], false);
    window->PostPointer(at[0], at[1], true);
    window->PostPointer(at[0], at[1], false);
  };
  bool done = false;
  app->SetFrameHook([&](uint64_t frame) {
    CDebugTools& tools = app->DebugTools();
    switch (frame) {
      case 5: Key(VK_F1 + 4); break;
      case 7: click(kViewerMenu); break;
      case 12: click(kTaskItem); break;  // sent to the game's window, performed by the application
      case 18:
        EXPECT_TRUE(tools.TaskViewer().Visible());
        EXPECT_FALSE(tools.VariableViewer().Visible());
        click(kViewerMenu);
        break;
      case 23: click(kVariablesItem); break;  // a panel without a command: shown at once
      case 28:
        EXPECT_TRUE(tools.VariableViewer().Visible());
        EXPECT_TRUE(tools.ScriptViewer().Visible());
        done = true;
        return false;
      default: break;
    }
    return frame < 60;
  });
  app->Run(CZEKApp::RunOptions{});
  EXPECT_TRUE(done);
}

}  // namespace
