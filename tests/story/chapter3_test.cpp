// The sample game's third chapter played page by page by the game main task over its real script and
// masks: every transition runs (each name and argument form of Update), each weather effect comes and
// goes, pages fit the window, and two runs give the same pictures.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "core/log.h"
#include "core/receiver.h"
#include "core/task.h"
#include "graphics/draw.h"
#include "graphics/effect_tables.h"
#include "graphics/support_surfaces.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/sjis.h"
#include "platform/window.h"
#include "resources/game_files.h"
#include "story/command_codes.h"
#include "story/game_main.h"
#include "support/temp_dir.h"

namespace {

using namespace platform;

// A text file of the sample game as the builder packs it: CP932 with CR LF.
std::string SampleText(const std::string& relative) {
  std::string sjis, crlf;
  EXPECT_TRUE(TryUtf8ToSjis(testing_support::ReadFileText(std::string(FERRO_GAME_SOURCE_DIR) + "/" + relative), &sjis));
  for (char c : sjis) {
    // Trail bytes of CP932 start at 0x40, so a byte equal to LF is a real line end and never half
    // of a character.
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  return crlf;
}

// What one play of the chapter showed.
struct Play {
  std::set<std::string> transitions;  // task names, with the circle's mode and the slide's direction
  std::set<std::string> weather;      // effects seen running
  std::vector<uint32_t> pictures;     // a checksum of the screen at every page
  int pages = 0;
  int longest_page = 0;  // lines
  bool weather_left_on = true;
  bool finished = false;
};

// The fixture owns the game files, the scripts and the clock that both plays share; PlayChapter
// builds a new task list, display, variable table and game each time.
class Chapter3 : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(InitBackend(Backend::Headless));
    SetClock(&clock_);
    CGameTask::Bind(&tasks_, &receivers_);
    EffectTables().Build(1024, 768);
    data_ = dir_.path() + "/";
    log_.Open(1, nullptr, data_ + "GameErrorLog.txt");
    ASSERT_TRUE(game_files_.SetDataFolder(dir_.path()));
    ASSERT_EQ(game_files_.SetupPaths(CGameFiles::kFolderLayout), 1);
    game_files_.SetReadFromArchives(0);
    // The chapter's masks and pattern strip in their shapes (the picture generator draws the real ones).
    using testsupport::TestRgb;
    auto grey = [](int v) {
      return TestRgb{static_cast<uint8_t>(v), static_cast<uint8_t>(v), static_cast<uint8_t>(v)};
    };
    // Each function stays within 0 to 255 over 1024 x 768, as grey cuts its result to a byte: in
    // the wipe x = 1023 gives 255 - 255 = 0, and in the fall y = 767 gives the same.
    const std::vector<std::pair<std::string, std::function<int(int, int)>>> masks = {
        {"mask_circle.bmp",
         [](int x, int y) { return std::max(0, 255 - (std::abs(x - 512) + std::abs(y - 384)) / 3); }},
        {"mask_cloud.bmp", [](int x, int y) { return (x * 7 + y * 13) % 256; }},
        {"mask_wipe.bmp", [](int x, int) { return 255 - x / 4; }},
        {"mask_wipe_r.bmp", [](int x, int) { return x / 4; }},
        {"mask_fall.bmp", [](int, int y) { return 255 - y / 3; }},
        {"mask_rise.bmp", [](int, int y) { return y / 3; }},
        {"mask_blind.bmp", [](int x, int) { return (x % 64) * 4; }},
    };
    for (const auto& [name, value] : masks)
      Write(name, testsupport::Bmp24(1024, 768, [&](int x, int y) { return grey(value(x, y)); }));
    // Sixteen cells of 64 x 64, each with a diamond whose limit shrinks by 3 from cell to cell: it
    // is 46 in the first and 46 - 45 = 1 in the last, which leaves just the centre pixel.
    Write("pattern_star.bmp",
          testsupport::Bmp24(
              1024, 64,
              [](int, int) {
                return TestRgb{35, 42, 77};
              },
              [](int x, int y) { return std::abs(x % 64 - 32) + std::abs(y - 32) < 46 - 3 * (x / 64) ? 255 : 0; }));
    for (const auto& entry : std::filesystem::directory_iterator(std::string(FERRO_GAME_SOURCE_DIR) + "/msg")) {
      const std::string name = entry.path().filename().string();
      scripts_.Add(script::kScriptSlot, name, SampleText("msg/" + name));
    }
    scripts_.Add(script::kDataSlot, "variable.csv", SampleText("dat/variable.csv"));
    // The chapter called the way main.txt calls it, so that its end returns here.
    scripts_.Add(script::kScriptSlot, "play3.txt", "<JumpR ch3.txt,ch3><KW>\r\n");
  }
  void TearDown() override {
    CGameTask::Bind(nullptr, nullptr);
    SetClock(nullptr);
    ShutdownBackend();
  }
  // A failed ASSERT here leaves this helper alone; SetUp goes on with its next step.
  void Write(const std::string& name, const std::vector<uint8_t>& data) {
    ASSERT_TRUE(WriteFileAtomically(data_ + name, data.data(), data.size()));
  }

  // Runs frames until the script returns to play3.txt, recording what is active after each frame
  // and pressing decide at each page.
  Play PlayChapter() {
    Play play;
    CTaskList tasks;
    CGameTask::Bind(&tasks, &receivers_);
    CDraw display;
    EXPECT_EQ(display.Secondary().Create(1024, 768), 0);
    script::VariableTable variables;
    CGameMain game(CGameMain::Services{tasks, display, variables, scripts_, screens_, &game_files_, &log_});
    game.Settings().SetInt(CSettingsBlock::kTextSpeed, 12);  // pages show whole at once
    EXPECT_TRUE(game.StartGame("play3.txt"));
    const MessageRecord& page = game.Messages().At(0)->record;
    // The bound, 660 seconds of the manual clock, ends a play that gets stuck; finished then stays
    // false.
    for (int frame = 0; frame < 20000; ++frame) {
      tasks.BeginFrame();
      tasks.RunAll(0);
      tasks.RunAll(1);
      tasks.EndFrame();
      clock_.Advance(33);
      if (presentation::CTransition* t = game.Transitions().Running()) {
        std::string name = t->Name();
        // The mode joins the name, so mode 1 is recorded as CUpdateCircle1 and both modes can be
        // required.
        if (t == &game.Transitions().circle) name += std::to_string(game.Transitions().circle.Mode());
        play.transitions.insert(name);
      }
      presentation::CWeather& w = game.Weather();
      // An active effect counts only once something is in the air.
      if (w.rain.IsActive() && w.rain.Flying() > 0) play.weather.insert("rain");
      if (w.snow.IsActive() && w.snow.Flying() > 0) play.weather.insert("snow");
      if (w.leaves.IsActive() && w.leaves.Flying() > 0) play.weather.insert("leaves");
      const std::string_view script = game.Interpreter().Script().Name();
      // play3.txt is current at the start too; a page already counted tells the return from the
      // beginning.
      if (script == "play3.txt" && play.pages > 0) {
        play.finished = true;
        break;
      }
      if (script != "ch3.txt") continue;
      // A transition takes the game main out of the running tasks, so both conditions together
      // mean a page the player could turn.
      if (!game.Interpreter().KeyWaiting() || !game.IsGameMainRunning()) continue;
      ++play.pages;
      int lines = 1;
      for (int k = 0; k < page.count; ++k) lines += page.cells[k].kind == kCellLineBreak;
      play.longest_page = std::max(play.longest_page, lines);
      uint32_t sum = 0;
      // Samples every third row and every fifth byte; as a pixel has four bytes, a step of five
      // moves through all its channels in turn. Multiplying by 31 makes the sum depend on order,
      // and unsigned overflow just wraps.
      for (int y = 0; y < 768; y += 3) {
        const uint8_t* row = display.Secondary().PixelRow(y);
        for (int x = 0; x < 1024 * 4; x += 5) sum = sum * 31 + row[x];
      }
      play.pictures.push_back(sum);
      // The next frame releases the key wait, so the same page is not counted twice.
      game.PerformCommand(kCmdDecide);
    }
    play.weather_left_on =
        game.Weather().rain.IsActive() || game.Weather().snow.IsActive() || game.Weather().leaves.IsActive();
    // Bind the fixture's list again before the local one is destroyed, or the binding would point
    // at a dead object.
    CGameTask::Bind(&tasks_, &receivers_);
    return play;
  }

  // Not reset between the two plays, so the second starts at a later time and equal pictures also
  // show that the sampled screen does not depend on the absolute time.
  ManualClock clock_{0, false};
  CTaskList tasks_;
  CReceiverList receivers_;
  testing_support::TempDir dir_;
  std::string data_;
  CGameErrorLog log_;
  CGameFiles game_files_{&log_};
  script::MemoryFiles scripts_;
  CNoStoryScreens screens_;
};

TEST_F(Chapter3, PlaysEveryTransitionAndEachWeatherAndRepeatsExactly) {
  const Play play = PlayChapter();
  EXPECT_TRUE(play.finished);
  EXPECT_GT(play.pages, 25);
  EXPECT_LE(play.longest_page, 3);  // the window holds three lines
  const std::set<std::string> all = {"CUpdateCross",      "CUpdateMaskCross",  "CUpdateCircle0",
                                     "CUpdateCircle1",    "CUpdateBlind",      "CUpdateWater",
                                     "CUpdateNoise",      "CUpdateImageCross", "CUpdateImageCross_Direction",
                                     "CUpdateImageBlind", "CUpdatePattern"};
  for (const std::string& name : all) EXPECT_EQ(play.transitions.count(name), 1u) << name;
  EXPECT_EQ(play.weather, (std::set<std::string>{"rain", "snow", "leaves"}));
  EXPECT_FALSE(play.weather_left_on);

  const Play again = PlayChapter();
  EXPECT_EQ(again.pictures, play.pictures);
}

}  // namespace
