// Chapter 2 of the sample game played on the headless backend: the sample game is built from its sources,
// the story is stepped page by page with the Return key, and the pictures the player would see are checked
// where the scene alone decides them.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e/e2e_fixture.h"
#include "e2e/run_game.h"
#include "picgen/picgen.h"
#include "resources/dib.h"
#include "support/temp_dir.h"

namespace {

using testing_support::TempDir;
using testing_support::WriteFileText;

constexpr int kPages = 34;

struct Shot {
  CDIB picture;
  // Red, green, blue at (x, y).
  void At(int x, int y, int* r, int* g, int* b) const {
    const uint8_t* p = picture.Row(y) + x * 3;
    *b = p[0], *g = p[1], *r = p[2];
  }
};

class ChapterTwo : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    game_ = new TempDir;
    runtime_ = new TempDir;
    // The sample game's sources with an entry script that opens the message window as the game does and
    // plays chapter 2 at once.
    const std::string built = e2e::BuildSampleWithEntry(
        game_->path(), "<WinPos 12,580>\n<WinMsgHome 40,44>\n<WinOn>\n<JumpR ch2.txt,ch2>\n<TitleReturn>\n");
    ASSERT_FALSE(built.empty());
    // One shot per page: the first after the chapter's first page has been typed, then one after each Return.
    std::string steps = "wait 90\n";
    for (int i = 0; i < kPages; ++i) steps += "shot s" + std::to_string(i) + ".png\nkey Return\nwait 50\n";
    WriteFileText(runtime_->File("steps.txt"), steps);
    const std::string out = runtime_->File("shots");
    e2e::RunResult r = e2e::RunGame(
        {"--headless", "--story", "--input", runtime_->File("steps.txt"), "--capture", out, built}, runtime_->path());
    ASSERT_EQ(r.exit_code, 0) << r.err;
    shots_ = new std::vector<Shot>(kPages);
    for (int i = 0; i < kPages; ++i)
      ASSERT_EQ((*shots_)[static_cast<size_t>(i)].picture.ReadFile(out + "/s" + std::to_string(i) + ".png"), 0) << i;
  }
  static void TearDownTestSuite() {
    delete shots_;
    delete runtime_;
    delete game_;
  }

  static TempDir* game_;
  static TempDir* runtime_;
  static std::vector<Shot>* shots_;
};

TempDir* ChapterTwo::game_ = nullptr;
TempDir* ChapterTwo::runtime_ = nullptr;
std::vector<Shot>* ChapterTwo::shots_ = nullptr;

TEST_F(ChapterTwo, TheFirstPageShowsTheRooftopExactlyAsDrawn) {
  ASSERT_NE(shots_, nullptr);
  std::vector<picgen::GeneratedPicture> pictures;
  std::string error;
  ASSERT_TRUE(picgen::GeneratePictureSet(FERRO_GAME_SOURCE_DIR "/pictures", &pictures, &error,
                                         [](const std::string& name) { return name == "bg_rooftop_day.bmp"; }))
      << error;
  ASSERT_EQ(pictures.size(), 1u);
  const picgen::GeneratedPicture& bg = pictures[0];
  // Left of the characters and below the first lines of text: the background copied as it is.
  const Shot& first = (*shots_)[0];
  for (int y = 300; y < 440; y += 7)
    for (int x = 0; x < 80; x += 5) {
      int r, g, b;
      first.At(x, y, &r, &g, &b);
      const uint8_t* want = bg.rgba.data() + (static_cast<size_t>(y) * bg.width + x) * 4;
      ASSERT_EQ(r, want[0]) << x << "," << y;
      ASSERT_EQ(g, want[1]) << x << "," << y;
      ASSERT_EQ(b, want[2]) << x << "," << y;
    }
}

TEST_F(ChapterTwo, TheFlashbackIsSepiaBetweenBlackBars) {
  ASSERT_NE(shots_, nullptr);
  int flashback = -1;
  for (int i = 0; i < kPages && flashback < 0; ++i) {
    const Shot& s = (*shots_)[static_cast<size_t>(i)];
    bool bars = true;
    // The upper bar (the lower one lies under the message window).
    for (int x = 0; x < 1024 && bars; x += 16)
      for (int y : {0, 30, 59}) {
        int r, g, b;
        s.At(x, y, &r, &g, &b);
        bars = bars && r == 0 && g == 0 && b == 0;
      }
    if (bars) flashback = i;
  }
  ASSERT_GE(flashback, 0) << "no page shows the letterbox";
  // The sky above the fence, through mono and the sepia tint: red over green over blue.
  const Shot& s = (*shots_)[static_cast<size_t>(flashback)];
  for (int x = 20; x < 300; x += 40) {
    int r, g, b;
    s.At(x, 200, &r, &g, &b);
    EXPECT_GT(r, g) << x;
    EXPECT_GT(g, b) << x;
  }
  // Before it the same sky is blue.
  int r, g, b;
  (*shots_)[0].At(20, 200, &r, &g, &b);
  EXPECT_GT(b, r);
}

TEST_F(ChapterTwo, TheZoomViewMagnifiesTheTownAtDusk) {
  ASSERT_NE(shots_, nullptr);
  // At dusk the sky at (10, 10 .. 150) is warm; a page whose box (600, 40, 384, 144) then shows the dark
  // roofs of the town instead of the sky holds the zoom view.
  bool dusk_seen = false, zoom_seen = false;
  for (const Shot& s : *shots_) {
    int r, g, b;
    s.At(1010, 120, &r, &g, &b);
    const bool dusk = r > b && r > 120;
    if (!dusk) continue;
    dusk_seen = true;
    int dark = 0;
    for (int x = 610; x < 980; x += 10) {
      s.At(x, 60, &r, &g, &b);
      if (r + g + b < 200) ++dark;
    }
    zoom_seen = zoom_seen || dark > 8;
  }
  EXPECT_TRUE(dusk_seen);
  EXPECT_TRUE(zoom_seen);
}

}  // namespace
