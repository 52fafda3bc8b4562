#include "screens/cg_gallery.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "screens/extras_fixture.h"

namespace {

using extras_test::Screens;

// Slots 1 .. 12 in a row of 50-pixel squares at y 0, the tabs and page buttons below, then the functions.
std::string GalleryLayout() {
  std::string text = "cg,24\nheading\n";
  for (int p = 1; p <= 24; ++p) {
    const int x = ((p - 1) % 12) * 60, y = ((p - 1) / 12) * 100;
    text += "p," + std::to_string(p) + "," + std::to_string(x) + "," + std::to_string(y) + ",50,50,0,0,0,0,0,0,0,0\n";
  }
  return text;
}

// A short line, an unknown source and a picture nobody knows among good entries.
constexpr const char* kDamagedList =
    "h\nh\nh\n"
    "1,omake.txt,フラグ,g_a\n"
    "2\n"
    "3,一枚,なにか,ev_a.bmp\n"
    "4,一枚,ＣＳＶ参照,nobody.bmp\n"
    "5,一枚,ＣＳＶ参照,ev_a.bmp\n";

class Gallery : public extras_test::Fixture {
 protected:
  void SetUp() override {
    Fixture::SetUp();
    host.screen = [] { return nullptr; };
    host.load_layout = [](std::string_view, std::string* text) {
      *text = GalleryLayout();
      return true;
    };
    host.load_list = [](std::string_view name, std::string* text) {
      if (name != "CGリストグループ1.csv") return false;
      *text = kDamagedList;
      return true;
    };
    host.variable = [](std::string_view name) { return name == "g_a" ? 1 : 0; };
    host.seen = [](std::string_view picture) { return picture == "ev_a.bmp"; };
    gallery = std::make_unique<CModeCg>(host);
  }
  void ClickAt(int x, int y) { Fixture::ClickAt(gallery.get(), x, y); }

  // Declared last so that it is destroyed first, while the screens and the replay list its host
  // points to still exist.
  std::unique_ptr<CModeCg> gallery;
};

TEST_F(Gallery, ADamagedListStillOpensWithItsGoodEntries) {
  ASSERT_TRUE(gallery->Open(true));
  EXPECT_FALSE(gallery->Open(true));  // already open
  RunFrame();
  EXPECT_EQ(gallery->State(), CModeCg::kList);
  const bool expected[] = {true, false, false, false, true, false};
  for (int s = 0; s < 6; ++s) EXPECT_EQ(gallery->SlotUnlocked(s), expected[s]) << s;
  // Clicks on the damaged slots do nothing; the script entry replays in the gallery's play mode.
  ClickAt(65, 10);
  ClickAt(185, 10);
  EXPECT_TRUE(replays.empty());
  EXPECT_EQ(gallery->State(), CModeCg::kList);
  ClickAt(5, 10);
  EXPECT_EQ(replays, std::vector<std::string>{"omake.txt 1"});
  EXPECT_FALSE(gallery->IsOpen());
}

TEST_F(Gallery, TheThirdPageButtonOnlyInTheLastGroupAndAGroupWithoutAListIsEmpty) {
  ASSERT_TRUE(gallery->Open(true));
  RunFrame();
  ClickAt(7 * 60 + 5, 110);  // part 20: the third page, not in group 0
  EXPECT_EQ(gallery->Page(), 0);
  ClickAt(4 * 60 + 5, 110);  // part 17: the last group
  EXPECT_EQ(gallery->Group(), 4);
  for (int s = 0; s < 12; ++s) EXPECT_FALSE(gallery->SlotUnlocked(s));
  ClickAt(7 * 60 + 5, 110);
  EXPECT_EQ(gallery->Page(), 2);
  ClickAt(9 * 60 + 5, 110);  // part 22 does nothing
  EXPECT_TRUE(gallery->IsOpen());
  ClickAt(8 * 60 + 5, 110);  // part 21 closes, and the title opens
  RunFrames(2);
  EXPECT_FALSE(gallery->IsOpen());
  EXPECT_EQ(screens.opened, std::vector<StoryScreen>{StoryScreen::kTitleWithoutIntro});
}

TEST_F(Gallery, TheTabKeyHandsOverToTheTreasureScreen) {
  ASSERT_TRUE(gallery->Open(true));
  RunFrame();
  gallery->OnMessage(nullptr, platform::WM_KEYDOWN, platform::VK_TAB, 0);
  gallery->OnMessage(nullptr, platform::WM_KEYUP, platform::VK_TAB, 0);
  RunFrame();
  EXPECT_EQ(screens.opened, std::vector<StoryScreen>{StoryScreen::kTreasure});
  EXPECT_FALSE(gallery->IsOpen());
}

}  // namespace
