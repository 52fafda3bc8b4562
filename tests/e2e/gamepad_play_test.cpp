// A gamepad in a headless run: its buttons play the story exactly as the keys bound to the same commands
// in the sample's key map (A and Enter advance, Y and Space hide the window, the left shoulder and
// Backspace open the backlog), and a pad button the key map unbinds does nothing.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e/e2e_fixture.h"
#include "e2e/run_game.h"
#include "support/temp_dir.h"

namespace {

using testing_support::ReadFileText;
using testing_support::TempDir;
using testing_support::WriteFileText;

// A game of four pages over the sample game's pictures and system files (its key map among them).
void BuildPages(const TempDir& source, const TempDir& game) {
  namespace fs = std::filesystem;
  fs::create_directories(source.File("msg"));
  WriteFileText(source.File("msg/main.txt"),
                std::string(u8"<WinPos 12,580>\n<WinMsgHome 40,44>\n<WinOn>\n【あかね】\n一頁目。<KW>\n<WinClear>\n"
                            u8"【しずく】\n二頁目。<KW>\n<WinClear>\n三頁目。<KW>\n<WinClear>\n四頁目。<KW>\n"));
  ASSERT_TRUE(e2e::BuildOverSampleArchives(source.path(), game.path()));
}

// Plays the pages with the given keys for advancing, hiding the window and the backlog, on a copy of the
// game of its own (a run keeps the pages it read in the game's folder); the shots of the run in order.
std::vector<std::string> Play(const std::string& built, const std::string& advance, const std::string& hide,
                              const std::string& backlog, const std::string& extra = "") {
  TempDir runtime, copy;
  std::filesystem::copy(built, copy.path(), std::filesystem::copy_options::recursive);
  const std::string& game = copy.path();
  std::string input = "wait 60\n" + extra + "key " + advance + "\nwait 20\nkey " + advance +
                      "\nwait 20\nshot 1.png\n"
                      "key " +
                      hide + "\nwait 10\nshot 2.png\nkey " + hide + "\nwait 10\nshot 3.png\nkey " + backlog +
                      "\nwait 20\nshot 4.png\n";
  WriteFileText(runtime.File("input.txt"), input);
  e2e::RunResult r =
      e2e::RunGame({"--headless", "--story", "--input", runtime.File("input.txt"), "--capture", runtime.path(), game},
                   runtime.path());
  EXPECT_EQ(r.exit_code, 0) << r.err;
  std::vector<std::string> shots;
  for (const char* shot : {"1.png", "2.png", "3.png", "4.png"}) shots.push_back(ReadFileText(runtime.File(shot)));
  return shots;
}

TEST(GamepadPlay, PadButtonsPlayAsTheKeysOfTheSameCommands) {
  TempDir source, game;
  BuildPages(source, game);
  if (HasFatalFailure()) return;
  std::vector<std::string> keys = Play(game.path(), "Return", "space", "BackSpace");
  std::vector<std::string> pad = Play(game.path(), "PAD_A", "PAD_Y", "PAD_LEFTSHOULDER");
  ASSERT_EQ(keys.size(), 4u);
  for (size_t i = 0; i < keys.size(); ++i) {
    EXPECT_FALSE(keys[i].empty()) << i;
    EXPECT_TRUE(keys[i] == pad[i]) << "shot " << i + 1 << " differs between the keys and the pad";
  }
  // Each step changed the picture: the window hidden, shown again, the backlog over it.
  EXPECT_TRUE(keys[0] != keys[1]);
  EXPECT_TRUE(keys[1] != keys[2]);
  EXPECT_TRUE(keys[2] != keys[3]);

  // Buttons the sample binds to nothing (the back button, the right stick pressed in) leave the page as
  // it is: the first shot is then that of a single advance.
  std::vector<std::string> one = Play(game.path(), "PAD_BACK", "PAD_RIGHTSTICK", "PAD_LEFTTRIGGER", "key PAD_A\n");
  std::vector<std::string> one_by_keys = Play(game.path(), "Insert", "Home", "Insert", "key Return\n");
  EXPECT_TRUE(one[0] == one_by_keys[0]);
  EXPECT_TRUE(one[3] == one_by_keys[3]);
  EXPECT_TRUE(one[0] != keys[0]);
}

TEST(GamepadPlay, TheQuitQuestionIsAnsweredWithThePad) {
  TempDir source, game;
  BuildPages(source, game);
  if (HasFatalFailure()) return;
  // The close box asks. B answers no: the question is gone, so that the arrow and Enter after it do not
  // answer it. The arrow to yes and A end the game. A alone chooses nothing; B then answers no.
  struct Case {
    const char* answer;
    bool ends;
  };
  for (const Case& c : {Case{"key PAD_B\nwait 20\nkey Left\nwait 2\nkey Return\n", false},
                        Case{"key Left\nwait 2\nkey PAD_A\n", true}, Case{"key PAD_A\nwait 20\nkey PAD_B\n", false}}) {
    TempDir runtime;
    WriteFileText(runtime.File("input.txt"),
                  std::string("wait 60\nquit\nwait 20\n") + c.answer + "wait 30\nshot after.png\n");
    e2e::RunResult r = e2e::RunGame(
        {"--headless", "--story", "--input", runtime.File("input.txt"), "--capture", runtime.path(), game.path()},
        runtime.path());
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(std::filesystem::exists(runtime.File("after.png")), !c.ends) << c.answer;
  }
}

}  // namespace
