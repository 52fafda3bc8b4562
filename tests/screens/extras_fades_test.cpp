// Every extras screen opens with a cross-fade from the picture on screen, and the gallery fades between its
// list and a picture it shows.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "screens/cg_gallery.h"
#include "screens/extras_fixture.h"
#include "screens/music_room.h"
#include "screens/scene_list.h"
#include "screens/treasure_screen.h"

namespace {

using extras_test::Rgb;

const std::vector<int> kBefore = {20, 20, 200};
const std::vector<int> kPicture = {200, 40, 90};

class ExtrasFades : public extras_test::Fixture {
 protected:
  void SetUp() override {
    Fixture::SetUp();
    screen.Create(1024, 768);
    host.screen = [this] { return &screen; };
    host.load_picture = [](std::string_view name, CDirectDrawSurface* s) {
      s->Create(1024, 768);
      if (name == "ev_a.bmp") {
        s->Fill(0, 0, 1024, 768, 250, 250, 250);
      } else {
        s->Fill(0, 0, 1024, 768, 200, 40, 90);
      }
      return true;
    };
  }
  // The colour of one pixel in each frame until the screen takes input again (at most `limit` frames).
  std::vector<std::vector<int>> Frames(const COverlayScreen& shown, int limit = 40) {
    std::vector<std::vector<int>> seen;
    for (int i = 0; i < limit; ++i) {
      RunFrame();
      seen.push_back(Rgb(screen, 900, 700));
      if (!shown.Fading() && tasks.Contains(&shown)) break;
    }
    return seen;
  }
  // From `from` to `to`: several frames in between, each one nearer to `to`, the last one `to` itself.
  static void ExpectFade(const std::vector<std::vector<int>>& seen, const std::vector<int>& from,
                         const std::vector<int>& to, const std::string& what) {
    ASSERT_GE(seen.size(), 6u) << what;
    EXPECT_EQ(seen.back(), to) << what;
    int between = 0;
    for (size_t i = 0; i < seen.size(); ++i) {
      if (seen[i] != from && seen[i] != to) ++between;
      if (i == 0) continue;
      for (int c = 0; c < 3; ++c)
        EXPECT_LE(std::abs(seen[i][c] - to[c]), std::abs(seen[i - 1][c] - to[c])) << what << " frame " << i;
    }
    EXPECT_GE(between, 5) << what;
  }

  CDirectDrawSurface screen;
};

TEST_F(ExtrasFades, EachScreenFadesInFromThePictureOnScreen) {
  std::unique_ptr<CModeCg> gallery = std::make_unique<CModeCg>(host);
  std::unique_ptr<CModeScene> scenes = std::make_unique<CModeScene>(host);
  std::unique_ptr<CModeSound> music = std::make_unique<CModeSound>(host);
  std::unique_ptr<CModeRemix> treasure = std::make_unique<CModeRemix>(host);
  struct Case {
    const char* name;
    COverlayScreen* screen;
    std::function<bool()> open;
  } cases[] = {{"gallery", gallery.get(), [&] { return gallery->Open(true); }},
               {"scene list", scenes.get(), [&] { return scenes->Open(true); }},
               {"music room", music.get(), [&] { return music->Open(); }},
               {"treasure", treasure.get(), [&] { return treasure->Open(true); }}};
  for (const Case& c : cases) {
    screen.Fill(0, 0, 1024, 768, kBefore[0], kBefore[1], kBefore[2]);
    ASSERT_TRUE(c.open()) << c.name;
    ExpectFade(Frames(*c.screen), kBefore, kPicture, c.name);
    EXPECT_EQ(c.screen->State(), COverlayScreen::kShown) << c.name;
    c.screen->Close();
    RunFrame();
  }
}

TEST_F(ExtrasFades, TheGalleryFadesToAPictureAndBackToTheList) {
  host.load_layout = [](std::string_view, std::string* text) {
    *text = Layout({{100, 100, 50, 50}});
    return true;
  };
  host.load_list = [](std::string_view name, std::string* text) {
    if (name != "CGリストグループ1.csv") return false;
    *text = "h\nh\nh\n1,一枚,ＣＳＶ参照,ev_a.bmp\n";
    return true;
  };
  host.seen = [](std::string_view picture) { return picture == "ev_a.bmp"; };
  CModeCg gallery(host);
  ASSERT_TRUE(gallery.Open(true));
  Frames(gallery);
  ClickAt(&gallery, 120, 120);
  EXPECT_EQ(gallery.ViewedPicture(), "ev_a.bmp");
  ExpectFade(Frames(gallery), kPicture, {250, 250, 250}, "to the picture");
  ClickAt(&gallery, 120, 120);  // no further picture: back to the list
  EXPECT_EQ(gallery.State(), CModeCg::kList);
  ExpectFade(Frames(gallery), {250, 250, 250}, kPicture, "back to the list");
  gallery.Close();  // out of the task list before it goes out of scope
  RunFrame();
}

}  // namespace
