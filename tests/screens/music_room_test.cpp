/*
 * Drives the music room with simulated clicks and checks what each kind of list entry does. The
 * host callbacks supply a three-item list and record the movies started; the shared fixture
 * collects replays and opened screens. The playing flag links the two sides: play_movie sets it,
 * the room reads it through movie_playing, and a test clears it to end the movie.
 */
#include "screens/music_room.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screens/extras_fixture.h"

namespace {

// Items 1 .. 3 in a column at x 0; the close button (part 18) at the bottom.
class MusicRoom : public extras_test::Fixture {
 protected:
  void SetUp() override {
    Fixture::SetUp();
    host.load_layout = [](std::string_view, std::string* text) {
      std::vector<std::vector<int>> rects;
      for (int p = 1; p <= 21; ++p)
        rects.push_back(p <= 17 ? std::vector<int>{0, 40 * p, 100, 30} : std::vector<int>{0, 0, 0, 0});
      // The vector counts from 0, so index 17 is part 18.
      rects[17] = {800, 700, 100, 30};
      *text = Layout(rects);
      return true;
    };
    host.load_list = [](std::string_view, std::string* text) {
      *text = "list,3\nheading\n1,op.mpg,movie\n2,omake.txt,script\n3,notes.doc,other\n";
      return true;
    };
    host.play_movie = [this](std::string_view path) {
      movies.push_back(std::string(path));
      playing = true;
      return true;
    };
    host.movie_playing = [this] { return playing; };
    room = std::make_unique<CModeSound>(host);
    ASSERT_TRUE(room->Open());
    RunFrame();
  }
  // Item 2 is clicked at y 90, inside its rectangle from 80 to 110.
  void ClickItem(int item, bool right = false) { ClickAt(room.get(), 50, 40 * item + 10, right); }

  std::vector<std::string> movies;
  bool playing = false;
  std::unique_ptr<CModeSound> room;
};

TEST_F(MusicRoom, AMovieItemPlaysFullScreenAndTheRoomIgnoresTheMouseUntilItEnds) {
  ClickItem(1);
  EXPECT_EQ(movies, std::vector<std::string>{"movie\\op.mpg"});
  // A movie does not become the current item.
  EXPECT_EQ(room->CurrentItem(), 0);
  ClickItem(2);        // no other item while the movie plays
  ClickItem(1, true);  // nor the right button
  EXPECT_TRUE(replays.empty());
  EXPECT_TRUE(room->IsOpen());
  playing = false;
  ClickItem(3);  // another extension does nothing
  EXPECT_TRUE(room->IsOpen());
  ClickItem(2);  // a script item replays in the music room's play mode and the room leaves
  // The 3 after the script name is the play mode.
  EXPECT_EQ(replays, std::vector<std::string>{"omake.txt 3"});
  EXPECT_FALSE(room->IsOpen());
  // Leaving for a replay must not open the title as well.
  EXPECT_TRUE(screens.opened.empty());
}

TEST_F(MusicRoom, TheRightButtonAndTheCloseButtonGoBackToTheTitle) {
  ClickAt(room.get(), 500, 500, true);
  RunFrame();
  EXPECT_FALSE(room->IsOpen());
  RunFrame();
  ASSERT_TRUE(room->Open());
  RunFrame();
  ClickAt(room.get(), 850, 710);
  RunFrame();
  EXPECT_FALSE(room->IsOpen());
  EXPECT_EQ(screens.opened,
            (std::vector<StoryScreen>{StoryScreen::kTitleWithoutIntro, StoryScreen::kTitleWithoutIntro}));
}

}  // namespace
