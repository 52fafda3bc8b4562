// The flow chart of the sample game played headless: a story that has reached Akane's ending opens the
// chart with F11; the nodes and lines reached are drawn, the ending is marked as where the story stands,
// the ways not taken stay hidden, and a right click gives the game back.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "e2e/e2e_fixture.h"
#include "e2e/run_game.h"
#include "support/temp_dir.h"

namespace {

using testing_support::TempDir;
using testing_support::WriteFileText;

std::string Build(const TempDir& work, const std::string& main) {
  std::string out = e2e::BuildSampleWithEntry(work.path(), main);
  EXPECT_FALSE(out.empty());
  return out;
}

// Places on page 1 of the sample's chart: a flat piece of a node card, the top edge of its frame (ink when
// reached, gold where the story stands), and a piece of the line leading into it.
constexpr const char* kPrologueCard = "576 140 16 8";
constexpr const char* kChapter4Card = "576 428 16 8";
constexpr const char* kAkaneWayCard = "364 532 16 8";
constexpr const char* kShizukuWayCard = "800 532 16 8";
constexpr const char* kBadEndCard = "836 428 16 8";
constexpr const char* kAkaneEndingFrame = "250 624 100 2";
constexpr const char* kPrologueFrame = "460 132 100 2";
constexpr const char* kAkaneEndingLine = "298 570 4 40";
constexpr const char* kShizukuEndingLine = "722 570 4 40";

std::string Expect(const char* place, const char* colour, int tolerance) {
  return std::string("expect ") + place + " " + colour + " " + std::to_string(tolerance) + "\n";
}

TEST(FlowChartPlay, TheReachedNodesAreLitAndTheCurrentOneIsMarked) {
  TempDir work, runtime;
  const std::string game = Build(work,
                                 "<Mov g_flow_menu_1,1><Mov g_root001,1><Mov g_root002,1><Mov g_root003,1>"
                                 "<Mov g_root004,1><Mov g_root005,1><Mov g_root006,1><Mov g_zap001,1>"
                                 "<Mov flow_page,1><Mov flow_no,11>Akane END<KW>\n<TitleReturn>\n");
  const std::string background = "#525881";
  std::string steps = "wait 40\nkey F11\nwait 40\nshot flow.png\n";
  steps += Expect(kPrologueCard, "#EEEAE3", 12) + Expect(kChapter4Card, "#EEEAE3", 12) +
           Expect(kAkaneWayCard, "#EEEAE3", 12) + Expect(kPrologueFrame, "#1B1D33", 16) +
           Expect(kAkaneEndingFrame, "#EFC46B", 16) + Expect(kAkaneEndingLine, "#A94552", 20);
  // Not reached: Shizuku's way and ending, the bad end.
  steps += Expect(kShizukuWayCard, background.c_str(), 16) + Expect(kBadEndCard, "#4F5683", 24) +
           Expect(kShizukuEndingLine, "#546484", 16);
  // A right click closes the chart (cross-fading back) and the story's page is on screen again.
  steps += "click 500 300 right\nwait 40\n" + Expect(kPrologueCard, "#000000", 8);
  WriteFileText(runtime.File("play.txt"), steps + "quit\n");
  e2e::RunResult r = e2e::RunGame(
      {"--headless", "--story", "--input", runtime.File("play.txt"), "--capture", runtime.File("shots"), game},
      runtime.path());
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(std::filesystem::exists(runtime.File("shots/flow.png")));
}

}  // namespace
