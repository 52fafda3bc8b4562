#include "screens/config_screen.h"

#include <gtest/gtest.h>

#include <string>

#include "core/mouse.h"
#include "core/receiver.h"
#include "core/task.h"
#include "platform/messages.h"
#include "story/story_link.h"
#include "support/fresh_process.h"

namespace {

using namespace platform;
using S = CSettingsBlock;

// Every question is answered (and written down); the button bar counts as hidden.
class Screens : public CNoStoryScreens {
 public:
  bool AskYesNo(int kind) override {
    asked = kind;
    return true;
  }
  bool IsButtonGroupVisible(int) const override { return false; }
  int asked = -1;
};

// Parts 1 .. 54: a 20 x 20 square each, in rows of ten from (0, 0), so that every part has a place of
// its own away from the sliders and bars.
std::string Layout() {
  std::string text = "config,54\r\nheading\r\n";
  for (int p = 1; p <= 54; ++p) {
    // Part 54 gives 53 % 10 = 3 and 53 / 10 = 5, so its corner is (60, 100). At 18 pixels wide in
    // a grid of 20, neighbouring parts never touch.
    int x = 20 * ((p - 1) % 10), y = 20 * ((p - 1) / 10);
    text += "p," + std::to_string(p) + "," + std::to_string(x) + "," + std::to_string(y) + ",18,18,0,0,0,0,0,0,0,0\r\n";
  }
  return text;
}

// Stands for the task that opened the screen; Open gets Back as the method to call when the screen
// has closed.
class Owner : public CGameTask {
 public:
  void Back() { ++resumed; }
  int resumed = 0;
};

class Config : public testing_support::FreshProcess {
 protected:
  void SetUp() override {
    FreshProcess::SetUp();
    CGameTask::Bind(&tasks, &receivers);
    screen.Create(1024, 768);
    CConfig::Services s;
    s.screen = [this] { return &screen; };
    s.load_layout = [](std::string_view, std::string* text) {
      *text = Layout();
      return true;
    };
    s.settings = &settings;
    s.apply = [this] { ++applied; };
    s.stop_auto = [this] { ++auto_stops; };
    s.write_option_file = [this] { ++writes; };
    s.screens = &screens;
    config = std::make_unique<CConfig>(std::move(s));
    // ASSERT leaves only SetUp on failure, but gtest then skips the test body, so no test runs on
    // a screen that did not open.
    ASSERT_TRUE(config->Open(&owner, &Owner::Back, false));
    Step();
  }
  void TearDown() override {
    // The screen goes first, while the task and receiver lists are still bound and its services
    // still point at live members.
    config.reset();
    CGameTask::Bind(nullptr, nullptr);
    FreshProcess::TearDown();
  }
  // One frame of 33 ms. Tests that depend on time count these steps, so changing the advance
  // changes what they check.
  void Step() {
    config->Frame();
    config->Draw();
    clock.Advance(33);
  }
  void MoveTo(int x, int y) {
    Mouse().x_ = x;
    Mouse().y_ = y;
  }
  // A step follows the press as well as the release, so the screen sees the button held for one
  // frame.
  void Click(int x, int y) {
    MoveTo(x, y);
    config->OnMessage(nullptr, WM_LBUTTONDOWN, 0, 0);
    Step();
    config->OnMessage(nullptr, WM_LBUTTONUP, 0, 0);
    Step();
  }
  // Aims at the middle of the part: part 36 gives 35 % 10 = 5 and 35 / 10 = 3, so the click lands
  // on (109, 69).
  void ClickPart(int p) { Click(20 * ((p - 1) % 10) + 9, 20 * ((p - 1) / 10) + 9); }

  CTaskList tasks;
  CReceiverList receivers;
  CDirectDrawSurface screen;
  S settings;
  Screens screens;
  Owner owner;
  int applied = 0, auto_stops = 0, writes = 0;
  std::unique_ptr<CConfig> config;
};

TEST_F(Config, EveryClickIsAppliedAtOnceAndTheFileIsWrittenWhenTheRightButtonCloses) {
  struct Case {
    int part;
    size_t offset;
    int32_t value;
  };
  const Case cases[] = {
      {4, S::kSkipUnread, 0},          {7, S::kHoldToSkip, 1},  {8, S::kSpareSwitch, 1},
      {11, S::kConfirmations, 0},      {13, S::kEffectSkip, 1}, {15, S::kWindowed, 0},
      {16, S::kCharacterVoiceMute, 1}, {31, S::kVoiceMute, 1},  {34, S::kMasterMute, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.part);
    // Only a rise in the count is required, so a click may apply the settings more than once.
    int before = applied;
    ClickPart(c.part);
    EXPECT_EQ(config->Working().Int(c.offset), c.value);
    EXPECT_EQ(settings.Int(c.offset), c.value);  // applied at once
    EXPECT_GT(applied, before);
  }
  ClickPart(36);  // text red plus
  ClickPart(53);  // opacity minus
  EXPECT_EQ(settings.Byte(S::kTextColour), 1);
  EXPECT_EQ(settings.Byte(S::kWindowOpacity), 79);
  // Text speed cell 3 and auto speed cell 5 (both auto fields).
  Click(234 + 3 * 18 + 4, 180);
  // Cells are 18 pixels wide from x 234, and the extra 4 lands inside one: cell 5 is clicked at
  // 234 + 90 + 4 = 328.
  Click(234 + 5 * 18 + 4, 211);
  EXPECT_EQ(settings.Int(S::kTextSpeed), 3);
  EXPECT_EQ(settings.Int(S::kAutoSpeed), 5);
  EXPECT_EQ(settings.Int(S::kAutoSpeedCopy), 5);

  // Applying and saving are separate: all the clicks above reached the settings, yet nothing has
  // been written.
  EXPECT_EQ(writes, 0);
  config->OnMessage(nullptr, WM_RBUTTONUP, 0, 0);
  // Closing may take some frames; after three, the file must have been written exactly once and
  // the owner called back once.
  for (int i = 0; i < 3; ++i) Step();
  EXPECT_EQ(writes, 1);
  EXPECT_FALSE(config->IsOpen());
  EXPECT_EQ(owner.resumed, 1);
}

TEST_F(Config, SlidersTakeTheRowUnderTheMouseAndAMutedOneDoesNotReact) {
  Click(960, 470);  // master slider, row 0
  EXPECT_EQ(settings.Int(S::kMasterVolume), 9);
  Click(960, 740);  // its bottom row, 37 pixels tall
  EXPECT_EQ(settings.Int(S::kMasterVolume), 0);
  Click(960, 705);
  EXPECT_EQ(settings.Int(S::kMasterVolume), 0);
  // Together with the click at 705 this pins the edge of the bottom row: 705 still gives 0, five
  // pixels higher gives 1.
  Click(960, 700);
  EXPECT_EQ(settings.Int(S::kMasterVolume), 1);
  // A drag that starts on the voice slider moves it only, even when the mouse passes over the SE slider.
  MoveTo(750, 600);
  config->OnMessage(nullptr, WM_LBUTTONDOWN, 0, 0);
  Step();
  // The button is still down, so the voice slider keeps the drag although x has left it, and only
  // the height counts: 504 gives 8.
  MoveTo(810, 504);
  Step();
  EXPECT_EQ(config->Working().Int(S::kVoiceVolume), 8);
  EXPECT_EQ(config->Working().Int(S::kSeVolume), 8);  // the default, untouched
  config->OnMessage(nullptr, WM_LBUTTONUP, 0, 0);
  Step();
  // Character 3 muted: its slider ignores clicks.
  ClickPart(16 + 3);
  // Volumes are four-byte integers in character order, so character 3 is at offset 3 * 4 = 12 and
  // character 4 at 16.
  int32_t before = settings.Int(S::kCharacterVoiceVolume + 12);
  Click(17 + 48 * 3 + 5, 740);
  EXPECT_EQ(settings.Int(S::kCharacterVoiceVolume + 12), before);
  // The same height on the unmuted neighbour does set 0, so it was the mute that stopped the click
  // before.
  Click(17 + 48 * 4 + 5, 740);
  EXPECT_EQ(settings.Int(S::kCharacterVoiceVolume + 16), 0);
}

TEST_F(Config, HoldingOpacityPlusForThreeSecondsReachesOneHundredAndStops) {
  ClickPart(53);
  ASSERT_EQ(config->Working().Byte(S::kWindowOpacity), 79);
  MoveTo(20 * 3 + 9, 20 * 5 + 9);  // part 54
  config->OnMessage(nullptr, WM_LBUTTONDOWN, 0, 0);
  for (int i = 0; i < 20; ++i) Step();  // under a second: nothing yet
  EXPECT_EQ(config->Working().Byte(S::kWindowOpacity), 79);
  // With the 20 steps above this makes 92 * 33 = 3036 ms of holding, enough to climb from 79 to
  // the limit without going over it.
  for (int i = 0; i < 72; ++i) Step();
  EXPECT_EQ(config->Working().Byte(S::kWindowOpacity), 100);
  config->OnMessage(nullptr, WM_LBUTTONUP, 0, 0);
  Step();
  EXPECT_EQ(settings.Byte(S::kWindowOpacity), 100);
}

TEST_F(Config, TheDefaultButtonLeavesMusicLoweringWheelAndVoiceStopAlone) {
  ClickPart(34);
  Click(960, 740);
  // Set directly in the shared block because the screen has no control for them; the screen is
  // then closed and opened again so that it starts from these values.
  settings.SetInt(S::kLowerMusicForVoices, 0);
  settings.SetInt(S::kMouseWheel, 0);
  settings.SetInt(S::kStopVoiceOnAdvance, 0);
  // The three switches without a control are off when the screen opens again; the default button keeps them.
  config->Close();
  ASSERT_TRUE(config->Open(&owner, &Owner::Back, false));
  Step();
  ClickPart(1);
  EXPECT_EQ(auto_stops, 1);
  EXPECT_EQ(settings.Int(S::kMasterMute), 0);
  EXPECT_EQ(settings.Int(S::kMasterVolume), 9);
  EXPECT_EQ(settings.Int(S::kLowerMusicForVoices), 0);
  EXPECT_EQ(settings.Int(S::kMouseWheel), 0);
  EXPECT_EQ(settings.Int(S::kStopVoiceOnAdvance), 0);
  // The title button from the story asks the title question.
  ClickPart(3);
  // The fake keeps the kind of question asked, and -1 would mean that none was.
  EXPECT_EQ(screens.asked, 2);
}

}  // namespace
