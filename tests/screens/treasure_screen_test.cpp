/*
 * Checks the treasure screen by its pixels, its scroll state and the calls it makes. The host
 * callbacks paint plain colours in place of pictures, so one pixel read from the target surface
 * tells which sheet row, locked cell or background was drawn there. The values map holds the
 * collected flags that the screen reads through host.variable, and they decide the background, the
 * cells and the bonus buttons. Tests set the flags first, then open the screen and let the fade
 * finish before they click or compare colours.
 */
#include "screens/treasure_screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "screens/extras_fixture.h"

namespace {

using extras_test::Rgb;

// Parts 1 .. 6 (up, down, close, back, the two bonuses) in a column at x 600.
constexpr int kPartX = 610;
// Part 2 gives 260. The layout puts each rectangle's top 10 pixels higher and its left edge at
// 600, so a click at kPartX and this y lands just inside the part.
int PartY(int part) { return 210 + 50 * (part - 1); }

// The treasure sheet's row r (treasures 5r + 1 .. 5r + 5) is coloured (10 r, 100, 200); the locked cell and
// everything else of "item_main01.bmp" is (30, 60, 90), fully opaque so that the parts show where drawn.
std::vector<int> SheetRow(int r) { return {10 * r, 100, 200}; }
// The button looks come from the same sheet, so this colour at a button's place also means that
// the button was drawn.
const std::vector<int> kLocked = {30, 60, 90};
const std::vector<int> kBackground = {250, 240, 230};

class Treasure : public extras_test::Fixture {
 protected:
  void SetUp() override {
    Fixture::SetUp();
    screen.Create(1024, 768);
    host.screen = [this] { return &screen; };
    host.load_layout = [](std::string_view name, std::string* text) {
      if (name != "system6-4.lib") return false;
      std::vector<std::vector<int>> rects;
      for (int p = 1; p <= 6; ++p) rects.push_back({600, PartY(p) - 10, 80, 36});
      *text = Layout(rects);
      return true;
    };
    host.load_picture = [this](std::string_view name, CDirectDrawSurface* s) {
      loaded.push_back(std::string(name));
      if (name == "treasure_sum.bmp") {
        s->Create(430, 2280);
        // Twenty rows of 114 pixels fill the height of 2280 exactly. The red value, ten times the
        // row, tells the rows apart.
        for (int r = 0; r < 20; ++r) s->Fill(0, r * 114, 430, 114, 10 * r, 100, 200);
      } else if (name == "item_main01.bmp") {
        s->Create(400, 240);
        s->Fill(0, 0, 400, 240, 30, 60, 90);
        for (int y = 0; y < 240; ++y) std::memset(s->AlphaRow(y), 255, 400);
      } else {
        s->Create(1024, 768);
        s->Fill(0, 0, 1024, 768, 250, 240, 230);
      }
      return true;
    };
    host.variable = [this](std::string_view name) {
      auto it = values.find(std::string(name));
      // A variable that was not set reads as 0, which means not collected.
      return it == values.end() ? 0 : it->second;
    };
    host.draw_text = [this](CDirectDrawSurface*, std::string_view text, int x, int y, int size, const uint8_t*) {
      // A digit becomes text@x,y/size, for example 0@33,59/14.
      texts.push_back(std::string(text) + "@" + std::to_string(x) + "," + std::to_string(y) + "/" +
                      std::to_string(size));
    };
    treasure = std::make_unique<CModeRemix>(host);
  }
  void Collect(std::initializer_list<int> numbers) {
    for (int n : numbers) values[CModeRemix::VariableName(n)] = 1;
  }
  void CollectFirst(int count) {
    for (int n = 1; n <= count; ++n) values[CModeRemix::VariableName(n)] = 1;
  }
  // Opens the screen and lets the opening fade end.
  void OpenShown(bool fresh = true) {
    // A failed ASSERT leaves only this helper, not the test that called it.
    ASSERT_TRUE(treasure->Open(fresh));
    RunFrames(20);
    ASSERT_EQ(treasure->State(), COverlayScreen::kShown);
  }
  void ClickPart(int part) { ClickAt(treasure.get(), kPartX, PartY(part)); }
  // The middle of cell i (0 .. 19) and of its label.
  std::vector<int> Cell(int i) { return Rgb(screen, 11 + 94 * (i % 5) + 43, 73 + 134 * (i / 5) + 43); }
  // Cells repeat every 94 pixels across and 134 down, and the label begins 87 below the cell's
  // top. Cell 13 is column 3, row 2: its middle is (336, 384) and its label is read at (336, 442).
  std::vector<int> Label(int i) { return Rgb(screen, 11 + 94 * (i % 5) + 43, 73 + 134 * (i / 5) + 87 + 14); }

  CDirectDrawSurface screen;
  std::map<std::string, int> values;
  std::vector<std::string> loaded, texts;
  std::unique_ptr<CModeRemix> treasure;
};

TEST_F(Treasure, TheBackgroundFollowsTheNumberCollectedAndOnlyTheValueOneCounts) {
  const std::pair<int, const char*> cases[] = {
      {0, "system01akane0-12.bmp"},     {12, "system01akane0-12.bmp"},    {13, "system01shizuku13-24.bmp"},
      {24, "system01shizuku13-24.bmp"}, {25, "system01hinata25-36.bmp"},  {36, "system01hinata25-36.bmp"},
      {37, "system01tsubame37-49.bmp"}, {49, "system01tsubame37-49.bmp"}, {50, "system01tsubame50.bmp"},
      {51, "system01hinata51-62.bmp"},  {62, "system01hinata51-62.bmp"},  {63, "system01shizuku63-74.bmp"},
      {74, "system01shizuku63-74.bmp"}, {75, "system01akane75-86.bmp"},   {86, "system01akane75-86.bmp"},
      {87, "system01tsubame87-99.bmp"}, {99, "system01tsubame87-99.bmp"}, {100, "system01fullcomp.bmp"}};
  // Both ends of each range are tried, since an error of one would show there first; 50 and 100
  // have pictures of their own.
  for (const auto& [count, name] : cases) EXPECT_EQ(CModeRemix::BackgroundName(count), name) << count;

  // 13 collected, and values other than 1 (a damaged or hand-edited option file) are not collected.
  CollectFirst(13);
  // Overrides nothing set before, as CollectFirst stopped at 13; the total must stay 13 with these
  // two present.
  values["g_ts014"] = 2;
  values["g_ts015"] = -1;
  OpenShown();
  EXPECT_EQ(treasure->Collected(), 13);
  EXPECT_NE(std::find(loaded.begin(), loaded.end(), "system01shizuku13-24.bmp"), loaded.end());
  // Index 12 divided by 5 gives sheet row 2.
  EXPECT_EQ(Cell(12), SheetRow(2));  // treasure 13
  EXPECT_EQ(Cell(13), kLocked);      // treasure 14, value 2
  EXPECT_EQ(Label(13), kLocked);
  EXPECT_FALSE(treasure->Open(true)) << "already open";
}

TEST_F(Treasure, CellsNumbersAndScrollingToTheLastRowShowTreasures81To100) {
  Collect({1, 81, 100});
  OpenShown();
  EXPECT_EQ(Cell(0), SheetRow(0));
  EXPECT_EQ(Label(0), SheetRow(0));
  EXPECT_EQ(Cell(1), kLocked);
  EXPECT_EQ(Label(1), kLocked);
  EXPECT_EQ(Rgb(screen, 900, 700), kBackground);
  ClickPart(CModeRemix::kUp);  // not above the first row
  EXPECT_EQ(treasure->Row(), 0);
  // Twenty clicks are more than the 16 rows there are to scroll, so the row must stop at the last
  // one.
  for (int i = 0; i < 20; ++i) ClickPart(CModeRemix::kDown);
  EXPECT_EQ(treasure->Row(), CModeRemix::kLastRow);
  EXPECT_EQ(treasure->KnobPosition(), CModeRemix::kKnobRange);
  // Drops the numbers written by earlier frames, so that the first three entries belong to
  // treasure 81.
  texts.clear();
  RunFrame();
  EXPECT_EQ(Cell(0), SheetRow(16));   // treasure 81
  EXPECT_EQ(Cell(1), kLocked);        // 82
  EXPECT_EQ(Cell(19), SheetRow(19));  // 100, the sheet's last row
  // Each number is written digit by digit above its cell.
  ASSERT_GE(texts.size(), 60u);
  EXPECT_EQ(std::vector<std::string>(texts.begin(), texts.begin() + 3),
            (std::vector<std::string>{"0@33,59/14", "8@40,59/14", "1@47,59/14"}));
  // Cell 19 lies 4 columns and 3 rows from the first: 33 + 4 * 94 = 409 and 59 + 3 * 134 = 461.
  // Digits are 7 pixels apart, and 20 numbers of three digits make the 60 entries.
  EXPECT_EQ(std::vector<std::string>(texts.end() - 3, texts.end()),
            (std::vector<std::string>{"1@409,461/14", "0@416,461/14", "0@423,461/14"}));
  ClickPart(CModeRemix::kUp);
  EXPECT_EQ(treasure->Row(), 15);
  // One row is worth 29 pixels of knob travel, so row 15 puts the knob at 435.
  EXPECT_EQ(treasure->KnobPosition(), 15 * 29);
}

TEST_F(Treasure, TheKnobDragsTheRowsAndLettingItGoIsNoClick) {
  OpenShown();
  MoveTo(560, 80);  // beside the knob: no drag
  treasure->OnMessage(nullptr, platform::WM_LBUTTONDOWN, 0, 0);
  EXPECT_FALSE(treasure->Dragging());
  treasure->OnMessage(nullptr, platform::WM_LBUTTONUP, 0, 0);
  RunFrame();
  MoveTo(490, 86);  // 10 pixels into the knob
  treasure->OnMessage(nullptr, platform::WM_LBUTTONDOWN, 0, 0);
  EXPECT_TRUE(treasure->Dragging());
  // The knob's track begins at y 76 and the grip is 10 pixels into the knob: 234 - 10 - 76 = 148,
  // and 148 / 29 gives row 5. The x of 700 shows that the drag goes on when the mouse leaves the
  // knob sideways.
  MoveTo(700, 86 + 29 * 5 + 3);
  RunFrame();
  EXPECT_EQ(treasure->KnobPosition(), 29 * 5 + 3);
  EXPECT_EQ(treasure->Row(), 5);
  // Far beyond either end of the track the position is held between 0 and kKnobRange.
  MoveTo(490, 2000);
  RunFrame();
  EXPECT_EQ(treasure->KnobPosition(), CModeRemix::kKnobRange);
  EXPECT_EQ(treasure->Row(), CModeRemix::kLastRow);
  MoveTo(490, -50);
  RunFrame();
  EXPECT_EQ(treasure->KnobPosition(), 0);
  // Let go over the down button (the knob followed to row 6): no scroll by the button.
  MoveTo(kPartX, PartY(CModeRemix::kDown));
  RunFrame();
  // 260 - 10 - 76 = 174, which is exactly 6 rows of 29. Had the release counted as a click on the
  // down button, the row would end at 7.
  EXPECT_EQ(treasure->Row(), (PartY(CModeRemix::kDown) - 10 - 76) / 29);
  treasure->OnMessage(nullptr, platform::WM_LBUTTONUP, 0, 0);
  RunFrame();
  EXPECT_FALSE(treasure->Dragging());
  EXPECT_EQ(treasure->Row(), 6);
}

TEST_F(Treasure, TheBonusButtonsOpenAt50And100) {
  struct Case {
    int collected;
    bool first, second;
  } cases[] = {{49, false, false}, {50, true, false}, {99, true, false}, {100, true, true}};
  for (const Case& c : cases) {
    values.clear();
    CollectFirst(c.collected);
    replays.clear();
    // Each pass opens afresh and needs the screen closed, because Open returns false on a screen
    // that is already open.
    OpenShown();
    // A bonus button is drawn only when it is open (the part's look is the opaque sheet).
    EXPECT_EQ(Rgb(screen, kPartX, PartY(CModeRemix::kBonus1)) == kLocked, c.first) << c.collected;
    EXPECT_EQ(Rgb(screen, kPartX, PartY(CModeRemix::kBonus2)) == kLocked, c.second) << c.collected;
    EXPECT_EQ(Rgb(screen, kPartX, PartY(CModeRemix::kUp)), kLocked);
    // The second bonus is clicked first: at 100 it closes the screen, so the click on the first
    // bonus that follows must add no replay. At 50 and 99 it is shut and the first one replays.
    ClickPart(CModeRemix::kBonus2);
    ClickPart(CModeRemix::kBonus1);
    std::vector<std::string> expected;
    if (c.second) {
      expected = {"sp2.txt 4"};
    } else if (c.first) {
      expected = {"sp1.txt 4"};
    }
    EXPECT_EQ(replays, expected) << c.collected;
    EXPECT_EQ(treasure->IsOpen(), !c.first) << "a replay leaves the screen";
    if (treasure->IsOpen()) treasure->Close();
    RunFrame();
  }
  EXPECT_TRUE(screens.opened.empty()) << "a replay opens no title";
}

TEST_F(Treasure, EveryWayOutOpensTheTitleAndAReturnKeepsTheRow) {
  // 0 stands for the right button; the int casts give the list a single element type.
  for (int way : {int{CModeRemix::kClose}, int{CModeRemix::kBack}, 0}) {
    screens.opened.clear();
    // Only the first pass opens fresh. The later ones keep the row, so two clicks down in each of
    // three passes go 2, 4, 6, the row expected after the loop.
    OpenShown(way == CModeRemix::kClose);
    ClickPart(CModeRemix::kDown);
    ClickPart(CModeRemix::kDown);
    if (way == 0) {
      ClickAt(treasure.get(), 100, 700, true);
    } else {
      ClickPart(way);
    }
    RunFrame();
    EXPECT_FALSE(treasure->IsOpen()) << way;
    EXPECT_EQ(screens.opened, std::vector<StoryScreen>{StoryScreen::kTitleWithoutIntro}) << way;
  }
  // Back from a bonus script (not fresh) on the row it was left at; a fresh visit starts at the top.
  OpenShown(false);
  EXPECT_EQ(treasure->Row(), 6);
  treasure->Close();
  RunFrame();
  OpenShown(true);
  EXPECT_EQ(treasure->Row(), 0);
}

TEST_F(Treasure, WithoutItsLayoutOrPicturesTheScreenStillOpensAndCloses) {
  host.load_layout = [](std::string_view, std::string*) { return false; };
  host.load_picture = [](std::string_view, CDirectDrawSurface*) { return false; };
  // The screen is built again so that it gets the failing callbacks.
  treasure = std::make_unique<CModeRemix>(host);
  Collect({1, 2, 3});
  OpenShown();
  // The count comes from the variables and does not depend on the pictures.
  EXPECT_EQ(treasure->Collected(), 3);
  ClickPart(CModeRemix::kDown);  // no parts: nothing is hit
  EXPECT_EQ(treasure->Row(), 0);
  // The right button needs no part under the mouse, so it remains a way out without a layout.
  ClickAt(treasure.get(), 100, 700, true);
  RunFrame();
  EXPECT_FALSE(treasure->IsOpen());
}

}  // namespace
