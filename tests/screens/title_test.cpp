#include "screens/title_screen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/mouse.h"
#include "platform/messages.h"
#include "story/story_link.h"
#include "support/fresh_process.h"

namespace {

using namespace platform;

// The screens the title opens: none exists here, as in a build without them.
class NoScreens : public CNoStoryScreens {
 public:
  bool OpenScreen(StoryScreen screen, CGameTask*) override {
    opened.push_back(screen);
    return available;
  }
  bool IsYesNoOpen() const override { return dialog; }
  bool IsButtonGroupVisible(int) const override { return false; }

  std::vector<StoryScreen> opened;
  bool available = false;
  bool dialog = false;
};

const char* const kMenu =
    "title,5\r\n"
    "heading\r\n"
    "new,1,392,404,240,48,0,0,240,0,480,0,0,0\r\n"
    "load,2,392,460,240,48,0,48,240,48,480,48,0,48\r\n"
    "extra,3,392,516,240,48,0,96,240,96,480,96,0,96\r\n"
    "config,4,392,572,240,48,0,144,240,144,480,144,0,144\r\n"
    "quit,5,392,628,240,48,0,192,240,192,480,192,0,192\r\n";

class Title : public testing_support::FreshProcess {
 protected:
  void SetUp() override {
    FreshProcess::SetUp();
    CTitle::Host host;
    // No picture on screen: the fades go on at once, so the states can be stepped frame by frame.
    host.screen = [] { return nullptr; };
    host.load_layout = [this](std::string_view name, std::string* text) {
      layouts.push_back(std::string(name));
      if (!layout) return false;
      *text = layout;
      return true;
    };
    host.start_story = [this](std::string_view script, bool demo) {
      stories.push_back(std::string(script) + (demo ? " (demo)" : ""));
      return story_plays;
    };
    host.screens = &screens;
    host.request_quit = [this] { ++quits; };
    host.chosen_save = [this] { return chosen; };
    host.start_from_save = [this](const std::string& file) {
      stories.push_back("save " + file);
      return true;
    };
    title = std::make_unique<CTitle>(std::move(host));
  }
  // Steps until the idle menu (state 10), at most `frames` frames.
  void ToMenu(int frames = 20) {
    for (int i = 0; i < frames && title->State() != 10; ++i) title->Frame();
  }
  void MoveTo(int x, int y) {
    Mouse().x_ = x;
    Mouse().y_ = y;
    title->OnMessage(nullptr, WM_MOUSEMOVE, 0, 0);
    title->Frame();
  }
  void Click() {
    title->OnMessage(nullptr, WM_LBUTTONDOWN, 0, 0);
    title->Frame();
    title->OnMessage(nullptr, WM_LBUTTONUP, 0, 0);
    title->Frame();
  }

  const char* layout = kMenu;
  bool story_plays = true;
  NoScreens screens;
  std::vector<std::string> layouts, stories;
  int quits = 0;
  std::string chosen;
  std::unique_ptr<CTitle> title;
};

TEST_F(Title, AtBootTheDemoPlaysFirstAndItsReturnFadesTheMenuIn) {
  title->Open(false);
  EXPECT_EQ(layouts, std::vector<std::string>{"system4.lib"});
  EXPECT_EQ(title->State(), 1);
  title->Frame();
  EXPECT_EQ(stories, std::vector<std::string>{"demo.txt (demo)"});
  // The demo returned: the parts fade in one after another, then the idle menu.
  title->Open(true);
  std::vector<int> states;
  for (int i = 0; i < 12 && title->State() != 10; ++i) {
    states.push_back(title->State());
    title->Frame();
  }
  EXPECT_EQ(states, (std::vector<int>{2, 3, 4, 5, 6, 7, 9}));
  EXPECT_EQ(title->State(), 10);
  // Without a demo to play, the menu comes at once.
  story_plays = false;
  title->Open(false);
  title->Frame();
  EXPECT_EQ(title->State(), 2);
}

TEST_F(Title, HoverAndPressGiveThePartsLooksAndEnterActsOnTheLastPartPointedAt) {
  title->Open(true);
  ToMenu();
  // Enter without having pointed at a part does nothing.
  title->OnMessage(nullptr, WM_KEYDOWN, VK_RETURN, 0);
  title->Frame();
  title->OnMessage(nullptr, WM_KEYUP, VK_RETURN, 0);
  title->Frame();
  EXPECT_EQ(title->State(), 10);
  EXPECT_TRUE(stories.empty());
  for (int part = 1; part <= 5; ++part) {
    MoveTo(392 + 120, 404 + 56 * (part - 1) + 24);
    EXPECT_EQ(title->SelectedPart(), part);
    for (int p = 1; p <= 5; ++p) EXPECT_EQ(title->LookOf(p), p == part ? 1 : 0) << part;
  }
  // Held down: look 2 on the selected part only; the right button does nothing here.
  MoveTo(500, 530);
  title->OnMessage(nullptr, WM_LBUTTONDOWN, 0, 0);
  title->OnMessage(nullptr, WM_RBUTTONUP, 0, 0);
  title->Frame();
  for (int p = 1; p <= 5; ++p) EXPECT_EQ(title->LookOf(p), p == 3 ? 2 : 0) << p;
  EXPECT_EQ(title->State(), 10);
  title->OnMessage(nullptr, WM_LBUTTONUP, 0, 0);
  title->Frame();
  EXPECT_EQ(title->LookOf(3), 1);
  EXPECT_EQ(screens.opened, std::vector<StoryScreen>{StoryScreen::kGallery});
  MoveTo(10, 10);
  EXPECT_EQ(title->SelectedPart(), 0);
  // The inclusive rectangle: the far corner of part 5 still counts.
  MoveTo(632, 676);
  EXPECT_EQ(title->SelectedPart(), 5);
  // While the Yes/No dialog is open nothing is selected.
  screens.dialog = true;
  MoveTo(500, 420);
  EXPECT_EQ(title->SelectedPart(), 0);
}

TEST_F(Title, EachEntryDoesItsActionAndScreensThatDoNotExistKeepTheMenu) {
  title->Open(true);
  ToMenu();
  struct Case {
    int part;
    StoryScreen screen;  // kCount: none
  } cases[] = {{2, StoryScreen::kLoad}, {3, StoryScreen::kGallery}, {4, StoryScreen::kConfig}};
  for (const Case& c : cases) {
    screens.opened.clear();
    MoveTo(500, 404 + 56 * (c.part - 1) + 10);
    Click();
    title->Frame();
    ASSERT_EQ(screens.opened.size(), 1u) << c.part;
    EXPECT_EQ(screens.opened[0], c.screen);
    EXPECT_EQ(title->State(), 10) << "not built: the menu stays";
  }
  MoveTo(500, 640);
  Click();
  EXPECT_EQ(quits, 1);
  // A screen that exists takes over; when it calls back the menu shows at once.
  screens.available = true;
  MoveTo(500, 580);
  Click();
  EXPECT_EQ(title->State(), 8);
  title->Frame();
  title->Frame();
  EXPECT_EQ(title->State(), 10);
  // New game starts the story at its entry script.
  MoveTo(500, 420);
  Click();
  title->Frame();
  EXPECT_EQ(stories, std::vector<std::string>{"main.txt"});
  EXPECT_EQ(title->State(), 0);
}

TEST_F(Title, AMinuteWithoutInputPlaysTheDemoAgainAndAnyMoveResetsTheMinute) {
  title->Open(true);
  ToMenu();
  clock.Advance(59000);
  MoveTo(10, 10);  // input: the minute starts again
  clock.Advance(59000);
  title->Frame();
  EXPECT_EQ(title->State(), 10);
  clock.Advance(1000);
  title->Frame();
  EXPECT_EQ(title->State(), 1);
  title->Frame();
  EXPECT_EQ(stories, std::vector<std::string>{"demo.txt (demo)"});
}

TEST_F(Title, ADamagedOrMissingMenuLayoutStillOpensWithWhatIsValid) {
  // Part 2 lacks fields, part 4 is missing (the file ends early).
  layout =
      "title,5\r\nheading\r\n"
      "new,1,392,404,240,48,0,0,240,0,480,0,0,0\r\n"
      "load,2,392,460\r\n"
      "extra,3,392,516,240,48,0,96,240,96,480,96,0,96\r\n";
  title->Open(true);
  ToMenu();
  EXPECT_EQ(title->State(), 10);
  MoveTo(500, 420);
  EXPECT_EQ(title->SelectedPart(), 1);
  MoveTo(500, 470);
  EXPECT_EQ(title->SelectedPart(), 0);
  MoveTo(500, 530);
  EXPECT_EQ(title->SelectedPart(), 3);
  MoveTo(500, 590);
  EXPECT_EQ(title->SelectedPart(), 0);
  // No file at all: the title opens, nothing can be selected.
  layout = nullptr;
  title->Open(true);
  ToMenu();
  EXPECT_EQ(title->State(), 10);
  MoveTo(0, 0);
  EXPECT_EQ(title->SelectedPart(), 0);
}

TEST_F(Title, BackFromTheLoadScreenTheChosenSaveStartsOrTheMenuComesBackAtOnce) {
  screens.available = true;
  title->Open(true);
  ToMenu();
  for (const char* save : {"", "save003.sav"}) {
    chosen = save;
    MoveTo(500, 470);
    Click();
    title->Frame();
    EXPECT_EQ(title->State(), 13) << "the load screen has the screen";
    title->Resume();  // the load screen closed
    title->Frame();
    if (*save) {
      EXPECT_EQ(stories, std::vector<std::string>{"save save003.sav"});
      EXPECT_EQ(title->State(), 0);
    } else {
      EXPECT_EQ(title->State(), 8) << "no save: the menu at once";
      ToMenu();
      EXPECT_EQ(title->State(), 10);
    }
  }
}

}  // namespace
