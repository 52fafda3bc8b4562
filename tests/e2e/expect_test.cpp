// The headless runner's expect steps on the sample game: what a player must see, said in the input script.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "e2e/run_game.h"
#include "support/temp_dir.h"

namespace {

using testing_support::TempDir;
using testing_support::WriteFileText;

// The sample game as it is, built with the tests.
std::string SampleGame() {
  return std::filesystem::exists(FERRO_SAMPLE_GAME "/msg.arc") ? FERRO_SAMPLE_GAME : std::string();
}

e2e::RunResult Play(const TempDir& runtime, const std::string& script) {
  WriteFileText(runtime.File("play.txt"), script);
  // Every run is a first play on a copy of its own: pages read in an earlier run would be drawn in the read
  // colour, and other tests play the same game at the same time (its "sys" folder is written as it runs).
  namespace fs = std::filesystem;
  const std::string game = runtime.File("game");
  fs::remove_all(game);
  fs::create_directories(game);
  for (const auto& entry : fs::directory_iterator(SampleGame()))
    if (entry.is_regular_file()) fs::copy_file(entry.path(), game + "/" + entry.path().filename().string());
  return e2e::RunGame(
      {"--headless", "--story", "--input", runtime.File("play.txt"), "--capture", runtime.File("out"), game},
      runtime.path());
}

// The first page: the message window's grey panel at the bottom of a dark screen.
constexpr const char* kFirstPage = "wait 40\nexpect 780 640 150 40 #CBCBCB 12\nexpect 0 0 1024 500 #000000 4\n";

TEST(Expect, TheSampleGamesFirstPageShowsItsWindowAndAShotCanBeExpectedAgain) {
  ASSERT_FALSE(SampleGame().empty());
  TempDir runtime;
  e2e::RunResult r = Play(runtime, std::string(kFirstPage) + "shot first.png\n");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // The same frame of a second run is the same picture; the next page is not.
  std::filesystem::copy_file(runtime.File("out/first.png"), runtime.File("first.png"));
  r = Play(runtime, "wait 40\nexpect-shot first.png\n");
  EXPECT_EQ(r.exit_code, 0) << r.err;
  r = Play(runtime, "wait 40\nkey Return\nwait 30\nexpect-shot first.png\nshot never.png\n");
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("line 4: expect-shot first.png: "), std::string::npos) << r.err;
  EXPECT_NE(r.err.find(" pixels differ, the first at ("), std::string::npos) << r.err;
  EXPECT_TRUE(std::filesystem::exists(runtime.File("out/expect-line4.png")));
  EXPECT_FALSE(std::filesystem::exists(runtime.File("out/never.png")));  // the run ended there
}

TEST(Expect, AFailedExpectSaysWhatItSawKeepsThePictureAndEndsTheRun) {
  ASSERT_FALSE(SampleGame().empty());
  struct Case {
    const char* script;
    int exit_code;
    const char* message;
  };
  const Case cases[] = {
      {"wait 5\nexpect 0 0 1024 500 #FFFFFF 10\nshot never.png\n", 1,
       "line 2: expect 0 0 1024 500 #FFFFFF 10: saw #000000"},
      {"wait 5\nexpect 1000 700 100 100 #000000 5\n", 1,
       "line 2: expect 1000 700 100 100 #000000 5: the rectangle "
       "is not inside the 1024x768 picture"},
      {"wait 5\nexpect-shot missing.png\n", 1, "line 2: expect-shot missing.png: cannot read"},
      {"expect 1 2 3 4 #FFFFFF\n", 2, "line 1: expected: expect X Y W H #RRGGBB TOLERANCE"},
      {"wait 1\nexpect 1 2 3 4 FFFFFF 1\n", 2, "line 2: expected: expect X Y W H"},
      {"expect 1 2 0 4 #FFFFFF 1\n", 2, "line 1: the rectangle of expect is empty"},
      {"expect 1 2 3 4 #FFFFFF 300\n", 2, "line 1: the tolerance of expect is 0..255"},
      {"expect-shot picture.bmp\n", 2, "line 1: expected: expect-shot FILE.png"},
  };
  for (const Case& c : cases) {
    TempDir runtime;
    e2e::RunResult r = Play(runtime, c.script);
    EXPECT_EQ(r.exit_code, c.exit_code) << c.script << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.script << r.err;
    EXPECT_FALSE(std::filesystem::exists(runtime.File("out/never.png"))) << c.script;
    if (c.exit_code == 1) {
      EXPECT_TRUE(std::filesystem::exists(runtime.File("out/expect-line2.png"))) << c.script;
    }
  }
}

}  // namespace
