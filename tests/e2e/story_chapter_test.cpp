// The first chapter of the sample game played headless, as a player plays it: clicks, Enter and the wheel
// to advance, Space and the right button to hide the window and a click to bring it back. The pictures the
// player would see are checked at chosen pages: the background, the text in the window, the window hidden
// and shown.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "e2e/e2e_fixture.h"
#include "e2e/run_game.h"
#include "resources/dib.h"
#include "support/temp_dir.h"

namespace {

using testing_support::TempDir;
using testing_support::WriteFileText;

// The sample game with an entry script that goes straight into the first chapter.
std::string BuildChapterOneGame(const std::string& work) {
  // The sources are UTF-8, as the game builder reads them.
  return e2e::BuildSampleWithEntry(work, u8"// 第一章だけを遊ぶ\n<JumpR ch1.txt,ch1>\n<TitleReturn>\n");
}

struct Region {
  int x, y, w, h;
};

struct Measure {
  double r = 0, g = 0, b = 0;
  int dark = 0;  // pixels darker than 60 in every channel: the strokes of text
};

Measure Measured(const CDIB& shot, Region at) {
  Measure m;
  for (int y = at.y; y < at.y + at.h; ++y) {
    const uint8_t* row = shot.Row(y);
    for (int x = at.x; x < at.x + at.w; ++x) {
      const uint8_t* p = row + 3 * x;
      m.b += p[0];
      m.g += p[1];
      m.r += p[2];
      m.dark += p[0] < 60 && p[1] < 60 && p[2] < 60;
    }
  }
  double n = static_cast<double>(at.w) * at.h;
  m.r /= n;
  m.g /= n;
  m.b /= n;
  return m;
}

// Mean absolute difference of two shots over a region, per channel value.
double Difference(const CDIB& a, const CDIB& b, Region at) {
  double sum = 0;
  for (int y = at.y; y < at.y + at.h; ++y)
    for (int x = 3 * at.x; x < 3 * (at.x + at.w); ++x) sum += std::abs(a.Row(y)[x] - b.Row(y)[x]);
  return sum / (3.0 * at.w * at.h);
}

// The window lies at (12, 580), its text from 40 pixels in and 44 down; the sky is at the top.
constexpr Region kText{52, 620, 700, 90};
constexpr Region kWindowBand{12, 600, 1000, 150};
constexpr Region kSky{300, 20, 400, 60};
constexpr Region kCentre{440, 240, 140, 160};  // where a character placed in the middle shows

TEST(StoryChapter, TheFirstChapterPlaysWithItsPicturesTextAndHiddenWindow) {
  TempDir work, runtime;
  const std::string game = BuildChapterOneGame(work.path());
  ASSERT_FALSE(game.empty());
  // Each wait is long enough for the page to be typed out, so every advance turns exactly one page.
  WriteFileText(runtime.File("play.txt"),
                "wait 120\n"
                "shot page1.png\n"  // 十二月の朝: the morning background, narration
                "key Return\nwait 90\n"
                "shot page2.png\n"  // 家を出ると
                "wheel -1\nwait 4\n"
                "shot mid_transition.png\n"  // Akane fades in; the window stays
                "wait 96\n"
                "shot page3.png\n"  // あかね appears in the middle
                "key space\nwait 10\n"
                "shot hidden_space.png\n"  // the window hidden by Space
                "click 500 300\nwait 10\n"
                "shot shown_click.png\n"  // a click only shows it again
                "click 500 300 right\nwait 10\n"
                "shot hidden_right.png\n"  // the right button hides it too
                "click 500 300 right\nwait 10\n"
                "shot shown_right.png\n"
                "click 500 300\nwait 90\n"  // 4 ほら、見て見て
                "click 500 300\nwait 90\n"  // 5
                "click 500 300\nwait 90\n"  // 6
                "click 500 300\nwait 90\n"  // 7
                "click 500 300\nwait 90\n"  // 8
                "click 500 300\nwait 90\n"  // 9 僕らは並んで
                "click 500 300\nwait 20\n"
                "shot scenery.png\n"  // the script hides the window to show the view
                "wait 60\n"
                "shot page10.png\n");  // and brings it back for 坂の途中で
  e2e::RunResult r = e2e::RunGame(
      {"--headless", "--story", "--input", runtime.File("play.txt"), "--capture", runtime.File("shots"), game},
      runtime.path());
  ASSERT_EQ(r.exit_code, 0) << r.err;
  CDIB page1, page2, page3, hidden_space, shown_click, hidden_right, shown_right, scenery, page10, mid_transition;
  const std::pair<const char*, CDIB*> shots[] = {{"page1.png", &page1},
                                                 {"page2.png", &page2},
                                                 {"page3.png", &page3},
                                                 {"hidden_space.png", &hidden_space},
                                                 {"shown_click.png", &shown_click},
                                                 {"hidden_right.png", &hidden_right},
                                                 {"shown_right.png", &shown_right},
                                                 {"scenery.png", &scenery},
                                                 {"page10.png", &page10},
                                                 {"mid_transition.png", &mid_transition}};
  for (const auto& [name, dib] : shots) ASSERT_EQ(dib->ReadFile(runtime.File("shots/") + name), 0) << name;
  ASSERT_EQ(page1.Width(), 1024);
  ASSERT_EQ(page1.Height(), 768);

  // The morning: a light blue sky above, text in the window below.
  Measure sky = Measured(page1, kSky);
  EXPECT_GT(sky.b, 180) << "sky " << sky.r << "," << sky.g << "," << sky.b;
  EXPECT_GT(sky.b, sky.r + 20);
  EXPECT_GT(Measured(page1, kText).dark, 500);
  // Each advance shows another page.
  EXPECT_GT(Difference(page1, page2, kText), 2.0);
  EXPECT_GT(Measured(page2, kText).dark, 500);
  // Akane comes in at the centre with the third page.
  EXPECT_GT(Difference(page2, page3, kCentre), 20.0);
  EXPECT_GT(Measured(page3, kText).dark, 300);

  // During the cross-fade the (cleared) window stays on screen over the fading scene.
  Measure window = Measured(mid_transition, {40, 660, 300, 60});
  EXPECT_GT(std::min({window.r, window.g, window.b}), 170) << window.r << "," << window.g << "," << window.b;

  // Hidden: no text strokes and no window where the window was; the scene shows through.
  for (const CDIB* hidden : {&hidden_space, &hidden_right}) {
    EXPECT_LT(Measured(*hidden, kText).dark, 50);
    EXPECT_GT(Difference(*hidden, page3, kWindowBand), 10.0);
  }
  // Shown again: the same page as before (the click that showed it did not advance).
  for (const CDIB* shown : {&shown_click, &shown_right}) EXPECT_LT(Difference(*shown, page3, kText), 3.0);

  // The script's own hiding, and the window back for the next page.
  EXPECT_LT(Measured(scenery, kText).dark, 50);
  EXPECT_GT(Measured(page10, kText).dark, 300);
  EXPECT_GT(Difference(page10, page3, kText), 2.0);
}

// The window hidden by the player stays hidden, with its button bar, over the screens opened from the story
// (the configuration, the affection gauges, the backlog): closing one gives back the story as it was left,
// and only a click shows the window and its bar again.
TEST(StoryChapter, AHiddenWindowAndItsButtonBarStayHiddenWhenAScreenCloses) {
  TempDir work, runtime;
  const std::string game = BuildChapterOneGame(work.path());
  ASSERT_FALSE(game.empty());
  WriteFileText(runtime.File("play.txt"),
                "wait 120\nkey Return\nwait 90\nkey Return\nwait 100\n"
                "shot shown.png\n"
                "click 500 300 right\nwait 10\nshot hidden.png\n"
                "key F1\nwait 60\nclick 500 300 right\nwait 60\nshot after_config.png\n"
                "key F12\nwait 60\nclick 500 300 right\nwait 60\nshot after_affection.png\n"
                "wheel +1\nwait 60\nclick 500 300 right\nwait 60\nshot after_backlog.png\n"
                "click 500 300\nwait 10\nshot shown_again.png\n");
  e2e::RunResult r = e2e::RunGame(
      {"--headless", "--story", "--input", runtime.File("play.txt"), "--capture", runtime.File("shots"), game},
      runtime.path());
  ASSERT_EQ(r.exit_code, 0) << r.err;
  CDIB shown, hidden, shown_again;
  ASSERT_EQ(shown.ReadFile(runtime.File("shots/shown.png")), 0);
  ASSERT_EQ(hidden.ReadFile(runtime.File("shots/hidden.png")), 0);
  ASSERT_EQ(shown_again.ReadFile(runtime.File("shots/shown_again.png")), 0);
  // The bar of buttons above the window's text.
  constexpr Region kBar{330, 588, 670, 26};
  ASSERT_GT(Difference(shown, hidden, kBar), 10.0);
  for (const char* name : {"after_config.png", "after_affection.png", "after_backlog.png"}) {
    SCOPED_TRACE(name);
    CDIB back;
    ASSERT_EQ(back.ReadFile(runtime.File("shots/") + name), 0);
    EXPECT_LT(Difference(back, hidden, kBar), 3.0);
    EXPECT_LT(Difference(back, hidden, kWindowBand), 3.0);
  }
  EXPECT_LT(Difference(shown_again, shown, kBar), 3.0);
  EXPECT_LT(Difference(shown_again, shown, kText), 3.0);
}

}  // namespace
