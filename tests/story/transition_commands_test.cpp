// Update and the weather commands registered into an interpreter's table and run as a script runs them:
// every effect name and argument form, skip, the story's wait, bad input, and the stored weather settings.

#include "story/commands/transition_commands.h"
#include "story/commands/weather_commands.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/clock.h"
#include "presentation/scene_fixture.h"
#include "presentation/transitions.h"
#include "presentation/weather.h"
#include "script/interpreter.h"

namespace {

using scenetest::Rgb;

// Fixture that registers the Update and weather commands on a real interpreter and lets the tests
// run them as tags. The commands are handed lambdas over skip_ and display_ and a wait callback
// that stores its task in waited_, so a test steers and observes them through these members alone.
class TransitionCommands : public scenetest::SceneFixture {
 protected:
  // The base set-up runs first because the registrations below already use scene_ and pictures_.
  void SetUp() override {
    SceneFixture::SetUp();
    platform::SetClock(&clock_);
    display_.Create(1024, 768);
    // Declares span, range 0 to 100000, so that a duration can also be given as the name of a
    // variable.
    variables_.LoadDeclarations("kind,name,initial,minimum,maximum\nINT,span,0,0,100000\n\n");
    auto display = [this] { return &display_; };
    // The skip lambda reads skip_ when it is called, so a test may flip the flag after
    // registration. The last lambda takes the place of the story's wait and only notes which task
    // it was given.
    story::RegisterTransitionCommands(interpreter_.Commands(), interpreter_,
                                      {*scene_, transitions_, display, &pictures_, [this] { return skip_; },
                                       [this](presentation::CTransition& t) { waited_ = &t; }});
    story::RegisterWeatherCommands(interpreter_.Commands(), interpreter_,
                                   {weather_, weather_settings_, display, &pictures_});
    scene_->Create(4);
    // Each pixel carries its own position, x in red and y in green, so a colour read back from a
    // surface tells which pixel landed there.
    Write("bg.bmp", testsupport::Bmp24(64, 48, [](int x, int y) {
            return Rgb{static_cast<uint8_t>(x), static_cast<uint8_t>(y), 7};
          }));
    // A mask smaller than the screen and a pattern strip of four 32x32 frames.
    Write("mask.bmp", testsupport::Bmp24(16, 8, [](int x, int) { return Rgb{0, 0, static_cast<uint8_t>(x * 16)}; }));
    Write("pat.bmp", testsupport::Bmp24(
                         128, 32,
                         [](int, int) {
                           return Rgb{255, 255, 255};
                         },
                         [](int, int) { return uint8_t{128}; }));
  }
  // clock_ is a member and dies with the test, so the platform's pointer to it has to be dropped
  // here.
  void TearDown() override { platform::SetClock(nullptr); }
  // Adds the angle brackets that make the text a script tag and returns the step code of the
  // command.
  int Run(const std::string& tag) { return interpreter_.ExecuteCommand("<" + tag + ">"); }
  // Runs an Update and gives the task the story waits for (null when none started).
  presentation::CTransition* Update(const std::string& args) {
    // Cleared first, so a task recorded by an earlier call cannot pass for one started by this
    // call.
    waited_ = nullptr;
    // The step code is the same whether a transition starts, is skipped or is refused, so only
    // waited_ tells these apart.
    EXPECT_EQ(Run("Update " + args), script::kStepStop) << args;
    return waited_;
  }

  platform::ManualClock clock_{1000};
  script::VariableTable variables_;
  script::MemoryFiles script_files_;
  script::NeutralStoryHost host_;
  // Constructed from the three members above it. Members are built in declaration order, so they
  // have to stay in front of it.
  script::CInterpreter interpreter_{variables_, script_files_, host_};
  CDirectDrawSurface display_;
  presentation::CTransitions transitions_;
  presentation::CWeather weather_;
  presentation::WeatherSettings weather_settings_;
  // Points into transitions_ and owns nothing.
  presentation::CTransition* waited_ = nullptr;
  bool skip_ = false;
};

TEST_F(TransitionCommands, EveryCommandOfTheFamiliesIsRegistered) {
  for (const char* name : {"Update", "EasyRain", "EasyRainPow", "EasyRainSpeed", "EasyRainAngle", "EasyRainRand",
                           "EasySnow", "EasySnowPow", "EasySnowSpeed", "EasySnowAngle", "EasySnowRand", "EasyLeaf",
                           "EasyLeafPow", "EasyLeafSpeed", "EasyLeafAngle", "EasyLeafRand"})
    EXPECT_TRUE(interpreter_.Commands().IsRegistered(name)) << name;
}

// Covers names without regard to case (Cross and cross), two names for one task (Waip and Circle),
// and durations the effect changes: Water takes 500 but runs 3000, and NoiseC raises 0 to 1. An
// ImageCross direction picks the directional task, while the unknown word diagonal falls back to
// the plain one.
TEST_F(TransitionCommands, EachEffectNameStartsItsTask) {
  // Makes the first row last 700, which proves that its duration is read from the variable.
  variables_.SetInt("span", 700);
  struct Case {
    const char* args;
    presentation::CTransition* task;
    uint32_t duration;
  } cases[] = {
      {"Cross,span", &transitions_.cross, 700},
      {"cross,250", &transitions_.cross, 250},
      {"MaskCross,400,mask.bmp", &transitions_.mask_cross, 400},
      {"MaskCrossR,400,mask.bmp", &transitions_.mask_cross, 400},
      {"Waip,300", &transitions_.circle, 300},
      {"Circle,300", &transitions_.circle, 300},
      {"Blind,800", &transitions_.blind, 800},
      {"Water,500", &transitions_.water, 3000},
      {"NoiseC,0", &transitions_.noise, 1},
      {"ImageCross,600,mask.bmp", &transitions_.image_cross, 600},
      {"ImageCross,600,mask.bmp,diagonal", &transitions_.image_cross, 600},
      {"ImageCross,600,mask.bmp,left", &transitions_.image_cross_direction, 600},
      {"ImageCross,600,mask.bmp,BOTTOM", &transitions_.image_cross_direction, 600},
      {"ImageBlind,900,mask.bmp", &transitions_.image_blind, 900},
      {"Pattern,800,pat.bmp,3,32,32", &transitions_.pattern, 800},
  };
  // The rows share one set of tasks and nothing is stopped between them, so each Update also has
  // to cope with what the row before left running.
  for (const Case& c : cases) {
    presentation::CTransition* task = Update(c.args);
    EXPECT_EQ(task, c.task) << c.args;
    // An EXPECT does not end the test, so a task that failed to start must not be dereferenced.
    if (task) {
      EXPECT_TRUE(task->IsRunning()) << c.args;
      EXPECT_EQ(task->Duration(), c.duration) << c.args;
    }
  }
  // Circle is the last row that uses this task, so its mode must have replaced the one Waip set.
  EXPECT_EQ(transitions_.circle.Mode(), presentation::CUpdateCircle::kCircle);
}

// Follows one picture through two Updates: the first composes it into the scene cache, the second
// moves it on into the previous scene.
TEST_F(TransitionCommands, UpdateSnapshotsTheOldSceneAndComposesTheNew) {
  ASSERT_TRUE(scene_->Load(0, "bg.bmp"));  // not shown until the next Update
  Update("");
  // Pixels take four bytes in blue, green, red order, so x = 20 in row 10 starts at byte 80 and
  // its red is at index 2.
  const uint8_t* cached = scene_->SceneCache().PixelRow(10) + 20 * 4;
  EXPECT_EQ(cached[2], 20);  // red = x
  EXPECT_EQ(cached[1], 10);  // green = y
  // The snapshot was taken before the picture was composed, so the pixel that is now 20 in the
  // cache is still 0 here.
  const uint8_t* previous = scene_->PreviousScene().PixelRow(10) + 20 * 4;
  EXPECT_EQ(previous[2], 0);
  // Without a type only the scene is refreshed; in skip mode no transition starts either.
  EXPECT_EQ(waited_, nullptr);
  skip_ = true;
  EXPECT_EQ(Update("Cross,500"), nullptr);
  EXPECT_EQ(transitions_.Running(), nullptr);
  // Red is now 20, so the second Update took its snapshot although skip kept the transition from
  // starting.
  const uint8_t* now = scene_->PreviousScene().PixelRow(10) + 20 * 4;
  EXPECT_EQ(now[2], 20);
}

// Covers an unknown effect, a picture that does not exist, and one that is left out or empty. The
// Pattern rows each spoil one value of the working form pat.bmp,3,32,32: -1 for the 3, 0 for the
// first 32, -4 for the second, or the picture name.
TEST_F(TransitionCommands, BadInputStartsNothing) {
  for (const char* args : {"Fade,500", "MaskCross,500,nothing.bmp", "MaskCross,500", "ImageBlind,500,nothing.bmp",
                           "ImageCross,500,,left", "Pattern,500,pat.bmp,-1,32,32", "Pattern,500,pat.bmp,3,0,32",
                           "Pattern,500,pat.bmp,3,32,-4", "Pattern,500,nothing.bmp,3,32,32"}) {
    EXPECT_EQ(Update(args), nullptr) << args;
  }
  EXPECT_EQ(transitions_.Running(), nullptr);
}

TEST_F(TransitionCommands, WeatherCommandsStoreTheirSettingsAndDriveTheTasks) {
  EXPECT_EQ(Run("EasyRain ON"), 0);
  EXPECT_EQ(weather_settings_.rain.on, 1);
  EXPECT_TRUE(weather_.rain.IsActive());
  // Nothing was set beforehand, so 100 particles and a spread of 5 are the defaults.
  EXPECT_EQ(weather_.rain.Count(), 100);
  EXPECT_EQ(weather_.rain.Spread(), 5);
  EXPECT_EQ(weather_.rain.Flying(), 0);  // each particle waits first

  Run("EasyRainPow 5000");
  EXPECT_EQ(weather_settings_.rain.power, 5000);
  // The setting keeps the 5000 it was given, while the running task is held to 1999 particles.
  EXPECT_EQ(weather_.rain.Count(), 1999);
  Run("EasyRainRand 0");
  // A spread of 0 is raised to 1.
  EXPECT_EQ(weather_.rain.Spread(), 1);
  Run("EasyRainSpeed 7");
  EXPECT_EQ(weather_settings_.rain.speed, 7);
  EXPECT_EQ(weather_.rain.Speed(), 7);
  Run("EasyRainAngle 90");
  EXPECT_EQ(weather_settings_.rain.angle, 90);
  // The new angle has to reach the particles already created, not only the setting.
  EXPECT_EQ(weather_.rain.At(0).angle, 90);
  // OFF clears the on flag alone, so the power stored earlier is still 5000 afterwards.
  Run("EasyRain OFF");
  EXPECT_EQ(weather_settings_.rain.on, 0);
  EXPECT_FALSE(weather_.rain.IsActive());
  EXPECT_EQ(weather_settings_.rain.power, 5000);

  // Leaves from their defaults, fully developed with "Now"; their sheets are missing, so nothing is drawn.
  display_.Clear(5, 5, 5);
  // With Now all 300 leaves fly at once, whereas the plain ON above left the rain's flying count
  // at 0.
  Run("EasyLeaf on,Now");
  EXPECT_EQ(weather_settings_.leaves.on, 1);
  EXPECT_EQ(weather_.leaves.Count(), 300);
  EXPECT_EQ(weather_.leaves.Angle(), 10);
  EXPECT_EQ(weather_.leaves.Flying(), 300);
  weather_.leaves.Frame();
  // The display was cleared to 5, so any leaf drawn over pixel (400, 400) could show up as another
  // value.
  EXPECT_EQ(display_.PixelRow(400)[400 * 4], 5);
  // Without an argument the command stops the leaves, as OFF does for the rain.
  Run("EasyLeaf");
  EXPECT_FALSE(weather_.leaves.IsActive());

  // A loaded game restarts what its settings say is on, at once.
  weather_settings_.snow.on = 1;
  weather_settings_.snow.power = 40;
  // Rain stays off because its flag was cleared above, and the snow has its 40 flakes in the air
  // without a first wait.
  story::RestartWeather({weather_, weather_settings_, [this] { return &display_; }, &pictures_});
  EXPECT_TRUE(weather_.snow.IsActive());
  EXPECT_FALSE(weather_.rain.IsActive());
  EXPECT_EQ(weather_.snow.Flying(), 40);
  // Gets only the tasks and not the settings.
  story::StopWeather(weather_);
  EXPECT_FALSE(weather_.snow.IsActive());
}

}  // namespace
