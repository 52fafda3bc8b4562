/*
 * Starts the real game binary in child processes through e2e::RunGame and judges it from outside:
 * by exit code, by its text on stdout and stderr, and by the PNG files it leaves. Temporary
 * folders carry the step script, the captures and the output between test and game. The last test
 * also forks a process of its own, which must hold the lock before the game is started.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "e2e/run_game.h"
#include "platform/instance_lock.h"
#include "support/temp_dir.h"

namespace {

using testing_support::ReadFileText;
using testing_support::TempDir;
using testing_support::WriteFileText;

TEST(HeadlessRun, SameInputGivesByteIdenticalCaptures) {
  TempDir runtime, game;
  WriteFileText(runtime.File("steps.txt"),
                "# a short session\nwait 5\nmove 100 100\nclick 512 384\nkey Return\nwheel -1\nshot one.png\n"
                "wait 20\nkey space down\nkey space up\nshot two.png\n");
  std::string captures[2];
  for (int run = 0; run < 2; ++run) {
    std::string out = runtime.File("out" + std::to_string(run));
    e2e::RunResult r = e2e::RunGame(
        {"--headless", "--frames", "60", "--input", runtime.File("steps.txt"), "--capture", out, game.path()},
        runtime.path());
    ASSERT_EQ(r.exit_code, 0) << r.err;
    captures[run] = ReadFileText(out + "/one.png") + ReadFileText(out + "/two.png");
    // Two empty captures would compare equal, so the size is checked first.
    ASSERT_GT(captures[run].size(), 100u);
    EXPECT_EQ(captures[run].substr(1, 3), "PNG");
  }
  EXPECT_EQ(captures[0], captures[1]);
}

TEST(HeadlessRun, BadInputAndArgumentsAreClearErrors) {
  TempDir runtime;
  WriteFileText(runtime.File("bad.txt"), "wait 2\n\nclick 1 2 sideways\n");
  e2e::RunResult r = e2e::RunGame({"--headless", "--input", runtime.File("bad.txt")}, runtime.path());
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_NE(r.err.find("line 3: unknown button"), std::string::npos) << r.err;

  r = e2e::RunGame({"--headless", "--frames", "x"}, runtime.path());
  EXPECT_EQ(r.exit_code, 2);
  r = e2e::RunGame({"--headless", runtime.File("no-such-game")}, runtime.path());
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("cannot enter the game folder"), std::string::npos);
  r = e2e::RunGame({"--help"}, runtime.path());
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_NE(r.out.find("--capture DIR"), std::string::npos);
}

TEST(HeadlessRun, SecondStartIsRefusedWhileAnotherProcessRuns) {
  TempDir runtime, game;
  // Another process holds the game's lock, as a running game does.
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t holder = fork();
  if (holder == 0) {
    setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
    platform::InstanceLock lock;
    char ok = lock.Acquire("quillmere_app") ? 'y' : 'n';
    (void)!write(ready[1], &ok, 1);
    // Keeps `lock` alive until the signal below; leaving this block would run the parent's test
    // code in the child.
    pause();
    _exit(0);
  }
  char ok = 0;
  // Blocks until the holder has tried the lock, so the game is not started too early.
  ASSERT_EQ(read(ready[0], &ok, 1), 1);
  ASSERT_EQ(ok, 'y');
  e2e::RunResult r = e2e::RunGame({"--headless", "--frames", "5", game.path()}, runtime.path());
  // A refused start also ends with 0, so the message is what tells the two apart.
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_NE(r.err.find(u8"[messagebox] Ferrowind体験版: 既にゲームが起動されています。"), std::string::npos) << r.err;

  kill(holder, SIGKILL);  // the lock goes with the process, however it ends
  // kill only sends the signal; the wait makes sure the holder is gone before the next start.
  waitpid(holder, nullptr, 0);
  r = e2e::RunGame({"--headless", "--frames", "5", game.path()}, runtime.path());
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.err.find(u8"既にゲームが起動されています。"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find(u8"system2.lib がありません。"), std::string::npos) << r.err;  // it did start
}

}  // namespace
