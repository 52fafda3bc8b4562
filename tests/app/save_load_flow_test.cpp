// The save and load screen in the running application: a page saved into slot 3 through the screen, the
// story played on, slot 3 loaded through the screen and its question: the picture and the variables are
// those of the moment of the save.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/game_app.h"
#include "game_folder.h"
#include "platform/clock.h"
#include "platform/window.h"
#include "resources/archive_writer.h"
#include "resources/game_profile.h"
#include "support/fresh_process.h"
#include "support/temp_dir.h"

namespace {

using namespace platform;

// Ten slots of 180 x 135 in two rows, then back, title, previous and next page.
std::string SlotLayout() {
  std::string text = "saveload,14\r\nheading\r\n";
  for (int s = 0; s < 10; ++s) {
    int x = 40 + 190 * (s % 5), y = 150 + 220 * (s / 5);
    std::string rect = std::to_string(x) + "," + std::to_string(y) + ",180,135";
    text += "slot," + std::to_string(s + 1) + "," + rect + ",0,0,0,0,0,0,0,0\r\n";
  }
  text += "back,11,900,700,100,40,0,0,100,0,200,0,0,0\r\n";
  text += "title,12,780,700,100,40,0,40,100,40,200,40,0,40\r\n";
  text += "prev,13,20,40,40,40,0,0,40,0,80,0,0,0\r\n";
  text += "next,14,964,40,40,40,0,40,40,40,80,40,0,40\r\n";
  return text;
}

class SaveLoadFlow : public AppOverFolder {
 protected:
  void SetUp() override {
    AppOverFolder::SetUp();
    WriteArchive(
        dir.File("msg.arc"), "brask",
        {{"main.txt", "<Mov flag,1>一頁目<KW><Mov flag,2>【ミナ】二頁目の言葉<KW><Mov flag,3>三頁目<KW>\r\n"}});
    WriteArchive(dir.File("dat.arc"), "brask",
                 {{"variable.csv", "種類,名前,初期値,最小値,最大値\r\nINT,flag,0,0,9\r\n"}});
    for (const char* name : {"gra.arc", "snd.arc"}) WriteArchive(dir.File(name), "brask", {{"readme.txt", "hi"}});
    std::string keys = "slot,command\r\n0,\r\n1,\r\n2,決定\r\n";
    WriteArchive(dir.File("system.arc"), "gromp",
                 {{"system2.lib", Scrambled(keys)}, {"system5-1.lib", Scrambled(SlotLayout())}});
    OpenApp();
    if (HasFatalFailure()) return;
    app->SetStartHook([this] { app->GameMain().StartGame(""); });
  }
  void Send(uint32_t message, int x, int y, WPARAM wparam = 0) {
    SendMessage(app->Window().Handle(), message, wparam, MakeLParam(x, y));
  }
  void ClickAt(int x, int y) {
    Send(WM_MOUSEMOVE, x, y);
    Send(WM_LBUTTONDOWN, x, y);
    Send(WM_LBUTTONUP, x, y);
  }
  std::vector<uint8_t> Shot() {
    CDirectDrawSurface& s = app->Display().Secondary();
    return std::vector<uint8_t>(s.PixelRow(0), s.PixelRow(0) + static_cast<size_t>(s.Pitch()) * s.Height());
  }
};

TEST_F(SaveLoadFlow, SaveToSlot3ThroughTheScreenPlayOnLoadItBack) {
  // Slot 3 is part 4: the fourth rectangle of the first row.
  const int slot_x = 40 + 190 * 3 + 90, slot_y = 150 + 60;
  std::vector<uint8_t> shot_at_save;
  int step = 0;
  uint64_t at = 0;
  std::vector<std::string> seen;
  app->SetFrameHook([&](uint64_t frame) {
    if (frame > 1500) return false;
    CGameMain& game = app->GameMain();
    const bool playing = game.IsGameMainRunning() && game.Interpreter().KeyWaiting();
    if (frame < at) return true;
    switch (step) {
      case 0:  // the first page; on to the second
        if (frame > 40 && playing) app->Dispatcher().Dispatch(1, 0), ++step, at = frame + 5;
        break;
      case 1:  // the second page, typed out, saved through the screen
        if (playing && app->Variables().GetInt("flag") == 2 && game.Messages().AllShown()) {
          shot_at_save = Shot();
          app->Dispatcher().Dispatch(10, 0);
          ++step, at = frame + 3;
        }
        break;
      case 2:
        if (app->SaveLoad().IsRunning() && !app->SaveLoad().Fading()) {
          Send(WM_MOUSEMOVE, slot_x, slot_y);
          ++step, at = frame + 2;
        }
        break;
      case 3:
        ClickAt(slot_x, slot_y);  // selects slot 3
        ++step, at = frame + 2;
        break;
      case 4:
        ClickAt(slot_x, slot_y);  // saves into it: empty, so without a question
        ++step, at = frame + 2;
        break;
      case 5:
        seen.push_back(game.SaveExists("save3.sav") ? "saved" : "not saved");
        Send(WM_RBUTTONUP, 0, 0);  // leaves the screen
        ++step, at = frame + 3;
        break;
      case 6:  // back in the story: on to the third page
        if (playing) app->Dispatcher().Dispatch(1, 0), ++step, at = frame + 5;
        break;
      case 7:
        if (playing && app->Variables().GetInt("flag") == 3) {
          seen.push_back("played on");
          app->Dispatcher().Dispatch(11, 0);
          ++step, at = frame + 3;
        }
        break;
      case 8:
        if (app->SaveLoad().IsRunning() && !app->SaveLoad().Fading()) {
          Send(WM_MOUSEMOVE, slot_x, slot_y);
          ++step, at = frame + 2;
        }
        break;
      case 9:
        ClickAt(slot_x, slot_y);  // slot 3 is still selected: this click asks the load question
        ++step, at = frame + 2;
        break;
      case 10:
        seen.push_back(app->YesNo().IsOpen() ? "asked" : "not asked");
        ++step, at = frame + 10;
        break;
      case 11:  // yes, with the keyboard
        Send(WM_KEYDOWN, 0, 0, VK_LEFT);
        Send(WM_KEYUP, 0, 0, VK_RETURN);
        ++step, at = frame + 30;
        break;
      case 12:
        if (playing) {
          seen.push_back("loaded");
          seen.push_back("flag " + std::to_string(app->Variables().GetInt("flag")));
          seen.push_back(Shot() == shot_at_save ? "same picture" : "other picture");
          return false;
        }
        break;
    }
    return true;
  });
  app->Run(CZEKApp::RunOptions{});
  EXPECT_EQ(seen, (std::vector<std::string>{"saved", "played on", "asked", "loaded", "flag 2", "same picture"}));
}

}  // namespace
