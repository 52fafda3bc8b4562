// The affection, tarot and panic screens in the running application: opened from the story and the key
// map, drawn over the game, left the way a player leaves them, and the game main task back where it was.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/game_app.h"
#include "game_folder.h"
#include "platform/window.h"
#include "resources/archive_writer.h"
#include "support/bitmap_files.h"
#include "support/fresh_process.h"
#include "support/temp_dir.h"

namespace {

using namespace platform;
using testing_support::Bmp32;

// Key map: left button decides, right button cancels, End is the panic key, F12 the affection screen.
std::string KeyMap() {
  std::string keys = "slot,command\r\n";
  for (int slot = 0; slot < 36; ++slot) {
    keys += std::to_string(slot) + ",";
    if (slot == 2) keys += "決定";
    if (slot == 3) keys += "取消";
    if (slot == 12) keys += "パニックボタン";
    if (slot == 27) keys += "好感度";
    keys += "\r\n";
  }
  return keys;
}

// The gauge column of heroine h and row r in the chip: red 40 + 50h, green 60 + 60r, blue 200.
uint32_t ChipColour(int x, int y) {
  if (y >= 576) return 0xFF808080u;
  return 0xFF000000u | static_cast<uint32_t>(40 + 50 * (x / 128)) << 16 |
         static_cast<uint32_t>(60 + 60 * (y / 192)) << 8 | 200u;
}

class StoryScreens : public AppOverFolder {
 protected:
  void Write(const std::string& main, bool with_pictures) {
    WriteArchive(dir.File("msg.arc"), "brask", {{"main.txt", main}});
    std::vector<std::pair<std::string, std::string>> pictures = {{"readme.txt", "hi"}};
    if (with_pictures) {
      pictures.push_back({"好感度画面_bg.bmp", Bmp32(1024, 768, [](int, int) { return 0xFF000000u; })});
      pictures.push_back({"好感度チップセット.bmp", Bmp32(512, 608, ChipColour)});
    }
    WriteArchive(dir.File("gra.arc"), "brask", pictures);
    WriteArchive(dir.File("snd.arc"), "brask", {{"readme.txt", "hi"}});
    // The heroines: the first four integers named g_好感度_…, wider than 0..4 so that out-of-range values
    // can be stored; a string of the same prefix does not count.
    WriteArchive(dir.File("dat.arc"), "brask",
                 {{"variable.csv",
                   "STR,g_好感度_メモ,\r\nINT,g_好感度_あ,0,-5,9\r\nINT,r,0,0,100\r\n"
                   "INT,g_好感度_い,0,-5,9\r\nINT,g_好感度_う,0,-5,9\r\nINT,g_好感度_え,0,-5,9\r\n"
                   "INT,g_好感度_お,4,-5,9\r\n"}});
    WriteArchive(dir.File("system.arc"), "gromp", {{"system2.lib", Scrambled(KeyMap())}});
    OpenApp();
    if (HasFatalFailure()) return;
    app->SetStartAtStory(true);
  }
  void Run(std::function<bool(uint64_t)> hook, uint64_t limit = 600) {
    app->SetFrameHook([hook, limit](uint64_t f) { return f < limit && hook(f); });
    app->Run(CZEKApp::RunOptions{});
  }
  LRESULT Send(uint32_t message, WPARAM wp = 0, int x = 0, int y = 0) {
    return SendMessage(app->Window().Handle(), message, wp, MakeLParam(x, y));
  }
  void Key(uint32_t key) {
    Send(WM_KEYDOWN, key);
    Send(WM_KEYUP, key);
  }
  void Click(int x, int y, bool right = false) {
    Send(WM_MOUSEMOVE, 0, x, y);
    Send(right ? WM_RBUTTONDOWN : WM_LBUTTONDOWN, 0, x, y);
    Send(right ? WM_RBUTTONUP : WM_LBUTTONUP, 0, x, y);
  }
  // The colour of the display at (x, y) as 0xRRGGBB.
  uint32_t PixelAt(int x, int y) {
    const uint8_t* p = app->Display().Secondary().PixelRow(y) + 4 * x;
    return static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[0];
  }
  bool GameRunning() { return app->GameMain().IsGameMainRunning(); }
  int32_t Var(const char* name) { return app->Variables().GetInt(name); }
};

// ---- Tarot ----

const char* const kReading =
    "<TarotDel>\r\n"
    "<TarotAdd 0,e0.bmp,3,l0>\r\n"
    "<TarotAdd 1,e1.bmp,0,l1>\r\n"  // face down: can never be chosen
    "<TarotAdd 2,e2.bmp,5,l2>\r\n"
    "<TarotAdd 3,e3.bmp,7,l3>\r\n"
    "<TarotAdd 4,e4.bmp,-2,l4>\r\n"  // below 0: the same
    "<TarotAdd 6,e5.bmp,9,main.txt,l6>\r\n"
    "<TarotRun>\r\n"
    "<Mov r,99>止まらなかった<KW>\r\n"
    "[l0]\r\n<Mov r,10>零<KW>\r\n"
    "[l1]\r\n<Mov r,11>一<KW>\r\n"
    "[l2]\r\n<Mov r,12>二<KW>\r\n"
    "[l3]\r\n<Mov r,13>三<KW>\r\n"
    "[l4]\r\n<Mov r,14>四<KW>\r\n"
    "[l6]\r\n<Mov r,16>六<KW>\r\n";

class TarotReading : public StoryScreens {
 protected:
  // Chooses the card of `entry`; the story must reach the label that sets r to `r` and keep `result`.
  void Choose(int entry, int32_t r, int32_t result) {
    struct {
      int entry;
      int32_t r, result;
    } c{entry, r, result};
    Write(kReading, false);  // no pictures at all: every card is pointed at by its place alone
    int phase = 0;
    std::vector<int> table;
    int face_down_slot = -1;
    Run([&](uint64_t) {
      CTarot& tarot = app->Tarot();
      const auto& slots = tarot.SlotTable();
      auto slot_of = [&](int entry) {
        for (int k = 0; k < CTarot::kSlots; ++k)
          if (slots[static_cast<size_t>(k)] == entry) return k;
        return -1;
      };
      int x, y;
      switch (phase) {
        case 0:
          if (tarot.State() != COverlayScreen::kShown || tarot.Fading()) return true;
          EXPECT_FALSE(GameRunning()) << "the game main task waits behind the reading";
          table.assign(slots.begin(), slots.end());
          face_down_slot = slot_of(1);
          // A card of value 0 turns nothing over and a click on it chooses nothing; neither does a
          // right click anywhere.
          CTarot::SlotPosition(face_down_slot, &x, &y);
          Click(x + 20, y + 20);
          Click(500, 700, true);
          phase = 1;
          return true;
        case 1:
          EXPECT_EQ(tarot.CurrentSlot(), -1);
          EXPECT_EQ(tarot.State(), COverlayScreen::kShown);
          CTarot::SlotPosition(slot_of(c.entry), &x, &y);
          Send(WM_MOUSEMOVE, 0, x + 20, y + 20);
          phase = 2;
          return true;
        case 2:
          EXPECT_EQ(tarot.CurrentSlot(), slot_of(c.entry));
          CTarot::SlotPosition(slot_of(c.entry), &x, &y);
          Click(x + 20, y + 20);  // asks for confirmation (answered yes at once when confirmations are off)
          phase = 3;
          return true;
        case 3:
          // The question fades in; the pointer goes to its yes button, and a click answers once it is up.
          if (app->QuitDialog().IsOpen())
            Send(WM_MOUSEMOVE, 0, CYesNoManager::kPictureX + 60, CYesNoManager::kPictureY + 98);
          phase = 4;
          return true;
        default:
          if (app->QuitDialog().IsOpen()) {
            // The card stays selected while the question is open, even with the pointer on the dialog.
            EXPECT_EQ(tarot.CurrentSlot(), slot_of(c.entry));
            if (++phase == 30) Click(CYesNoManager::kPictureX + 60, CYesNoManager::kPictureY + 98);
            return phase < 200;
          }
          return !(GameRunning() && Var("r") != 0);
      }
    });
    EXPECT_EQ(Var("r"), c.r);
    EXPECT_EQ(app->GameMain().TarotResult(), c.result);
    std::vector<int> sorted = table;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<int>{0, 1, 2, 3, 4, 5})) << "every entry lies in exactly one place";
  }
};

// The card added as slot 6 fills entry 5 and records 1; any other records its entry number + 1.
TEST_F(TarotReading, TheCardOfSlotSixJumpsToItsFileAndLabelAndRecordsOne) { Choose(5, 16, 1); }
TEST_F(TarotReading, TheFirstEntryRecordsOne) { Choose(0, 10, 1); }
TEST_F(TarotReading, TheFourthEntryRecordsFour) { Choose(3, 13, 4); }

TEST_F(StoryScreens, MovingFromCardToCardRestartsTheFadesAndTarotRunWithoutACardDoesNotOpen) {
  Write(
      "<TarotDel><TarotAdd 0,e0.bmp,0,l0><TarotRun><Mov r,1>\r\n"  // no card above 0: the story goes on
      "<TarotAdd 1,e1.bmp,4,l1><TarotAdd 2,e2.bmp,8,l1><TarotRun>\r\n[l1]\r\n<Mov r,2>終わり<KW>\r\n",
      false);
  int phase = 0;
  int first = -1, second = -1;
  Run([&](uint64_t) {
    CTarot& tarot = app->Tarot();
    if (phase == 0) {
      if (tarot.State() != COverlayScreen::kShown || tarot.Fading()) return true;
      EXPECT_EQ(Var("r"), 1);
      for (int k = 0; k < CTarot::kSlots; ++k) {
        int entry = tarot.SlotTable()[static_cast<size_t>(k)];
        if (entry == 1) first = k;
        if (entry == 2) second = k;
      }
      int x, y;
      CTarot::SlotPosition(first, &x, &y);
      Send(WM_MOUSEMOVE, 0, x + 5, y + 5);
      phase = 1;
    } else if (phase < 6) {
      ++phase;  // let the fades run a few frames
    } else if (phase == 6) {
      EXPECT_EQ(tarot.CurrentSlot(), first);
      EXPECT_EQ(tarot.DescriptionFade(), 60);  // six frames of 10 and 15
      EXPECT_EQ(tarot.PictureFade(), 90);
      int x, y;
      CTarot::SlotPosition(second, &x, &y);
      Send(WM_MOUSEMOVE, 0, x + 5, y + 5);
      phase = 7;
    } else if (phase == 7) {
      EXPECT_EQ(tarot.CurrentSlot(), second);
      EXPECT_EQ(tarot.PreviousSlot(), first);
      EXPECT_EQ(tarot.DescriptionFade(), 10) << "the description starts again from 0";
      Send(WM_MOUSEMOVE, 0, 5, 5);  // off every card: nothing selected at once
      phase = 8;
    } else if (phase == 8) {
      EXPECT_EQ(tarot.CurrentSlot(), -1);
      EXPECT_EQ(tarot.PictureFade(), 0);
      return false;
    }
    return true;
  });
  EXPECT_EQ(phase, 8);
  app->Tarot().Close();
}

TEST_F(StoryScreens, TarotAddFillsTheEntryItNamesAndTarotDelClearsThemAll) {
  Write(
      "<TarotAdd 7,x.bmp,3,l><TarotAdd -1,x.bmp,3,l>\r\n"  // no such entry: nothing happens
      "<TarotAdd 2,a_picture_name_longer_than_the_field.bmp,4,file.txt,lab>\r\n"
      "<TarotAdd 5,a.bmp,1,l5><TarotAdd 6,b.bmp,9,l6>\r\n"  // slot 6 takes entry 5 and is remembered
      "一<KW><TarotDel>二<KW>\r\n",
      false);
  std::array<TarotEntry, kTarotEntries> first{}, second{};
  int phase = 0;
  Run([&](uint64_t frame) {
    if (!GameRunning() || !app->GameMain().Interpreter().KeyWaiting() || frame < 40) return true;
    if (phase == 0) {
      first = app->GameMain().TarotEntries();
      Click(500, 300);
      phase = 1;
      return true;
    }
    if (frame < 120) return true;
    second = app->GameMain().TarotEntries();
    phase = 2;
    return false;
  });
  ASSERT_EQ(phase, 2) << "the second page was reached";
  for (int e : {0, 1, 3, 4}) EXPECT_EQ(first[static_cast<size_t>(e)].value, 0) << e;
  EXPECT_EQ(first[2].slot, 2);
  EXPECT_EQ(first[2].value, 4);
  EXPECT_EQ(std::string(first[2].name), std::string("a_picture_name_longer_than_the_field.bmp").substr(0, 31));
  EXPECT_STREQ(first[2].jump_file, "file.txt");
  EXPECT_STREQ(first[2].jump_label, "lab");
  EXPECT_EQ(first[5].slot, 6);
  EXPECT_EQ(first[5].value, 9);
  EXPECT_STREQ(first[5].name, "b.bmp");
  EXPECT_STREQ(first[5].jump_file, "");
  EXPECT_STREQ(first[5].jump_label, "l6");
  for (const TarotEntry& e : second) EXPECT_EQ(e.value, 0);
  EXPECT_STREQ(second[5].jump_label, "");
}

// ---- Affection ----

TEST_F(StoryScreens, TheAffectionScreenShowsTheFourVariablesAsGaugesAndClosesBackToTheGame) {
  // Heroines あ い う え (お is the fifth and never shown): 1 is the level-0 picture 59 pixels higher than
  // 0, 5 and -1 show nothing, 3 the top picture.
  Write("<Mov g_好感度_あ,1><Mov g_好感度_い,5><Mov g_好感度_う,-1><Mov g_好感度_え,3>待つ<KW>\r\n", true);
  int phase = 0;
  uint64_t at = 0;
  std::vector<uint32_t> seen;
  Run([&](uint64_t frame) {
    CLoveStatus& love = app->Affection();
    switch (phase) {
      case 0:
        if (frame < 60) return true;
        Key(VK_F12);
        phase = 1;
        return true;
      case 1:
        if (love.State() != COverlayScreen::kShown || love.Fading()) return true;
        EXPECT_FALSE(GameRunning());
        // Centres of the gauge places: heroine 0 at value 1, 1 at value 0's place, 2, 3 at value 3.
        seen = {PixelAt(50 + 64, 254 + 96), PixelAt(240 + 64, 313 + 96), PixelAt(430 + 64, 313 + 96),
                PixelAt(620 + 64, 133 + 96), PixelAt(50 + 64, 313 + 180)};
        Click(500, 300, true);  // a right click anywhere closes it
        phase = 2;
        at = frame;
        return true;
      default: return !(GameRunning() && frame > at + 2);
    }
  });
  ASSERT_EQ(phase, 2);
  EXPECT_EQ(seen, (std::vector<uint32_t>{0x283CC8u, 0x000000u, 0x000000u, 0xBEB4C8u, 0x000000u}));
  EXPECT_EQ(app->Affection().State(), COverlayScreen::kClosed);
  EXPECT_EQ(app->Affection().VariableNames()[3], "g_好感度_え");
}

TEST_F(StoryScreens, TheAffectionScreenClosesOnlyOnAClickReleasedInsideItsButton) {
  Write("待つ<KW>\r\n", true);
  int phase = 0;
  bool resumed = false;
  Run([&](uint64_t frame) {
    CLoveStatus& love = app->Affection();
    if (phase == 0 && frame >= 60) {
      Key(VK_F12);
      phase = 1;
    } else if (phase == 1 && love.State() == COverlayScreen::kShown && !love.Fading()) {
      Click(600, 100);  // outside the button
      phase = 2;
    } else if (phase == 2) {
      EXPECT_EQ(love.State(), COverlayScreen::kShown);
      Click(CLoveStatus::kCloseX + CLoveStatus::kCloseWidth, CLoveStatus::kCloseY + CLoveStatus::kCloseHeight);
      phase = 3;
    } else if (phase == 3) {
      resumed = GameRunning();
      return !resumed;
    }
    return frame < 400;
  });
  EXPECT_EQ(phase, 3);
  EXPECT_TRUE(resumed) << "the game main task resumes when the screen has closed";
}

// ---- Panic ----

TEST_F(StoryScreens, ThePanicKeyHidesTheGameMutesItAndBringsItBackUntouched) {
  Write("一ページ目<KW>二ページ目<KW>\r\n", false);
  int phase = 0;
  uint32_t position = 0;
  Run([&](uint64_t frame) {
    CPanicManager& panic = app->Panic();
    switch (phase) {
      case 0:
        if (frame < 60) return true;
        Key(VK_END);
        phase = 1;
        return true;
      case 1:
        EXPECT_EQ(panic.IsActive(), 1);
        EXPECT_TRUE(app->Screens().IsPanicShowing());
        position = app->GameMain().Interpreter().ReadPosition();
        Click(500, 300);  // the hidden game sees no click
        Key(VK_F12);      // nor any key of the key map
        phase = 2;
        return true;
      case 2:
        if (frame < 120) return true;
        // A missing panic picture still hides everything: a blank page.
        EXPECT_EQ(PixelAt(10, 10), 0xFFFFFFu);
        EXPECT_EQ(PixelAt(900, 700), 0xFFFFFFu);
        EXPECT_EQ(app->GameMain().Interpreter().ReadPosition(), position);
        EXPECT_NE(app->Affection().State(), COverlayScreen::kShown);
        // The close box asks the editor's question; its default button keeps the game.
        app->RequestQuit(1);
        Key(VK_END);
        phase = 3;
        return true;
      default:
        EXPECT_EQ(panic.IsActive(), 0);
        EXPECT_FALSE(app->Screens().IsPanicShowing());
        EXPECT_TRUE(GameRunning());
        return frame < 150;
    }
  });
  EXPECT_EQ(phase, 3);
  EXPECT_NE(PixelAt(10, 10), 0xFFFFFFu);
}

}  // namespace
