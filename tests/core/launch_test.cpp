#include "core/launch.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/shell.h"
#include "platform/window.h"
#include "support/temp_dir.h"

namespace {

using testing_support::TempDir;

class LaunchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(platform::InitBackend(platform::HeadlessBackend()));
    platform::ClearMessageBoxHistory();
    const char* old = std::getenv("XDG_RUNTIME_DIR");
    saved_ = old ? old : "";
    had_ = old != nullptr;
    setenv("XDG_RUNTIME_DIR", dir.path().c_str(), 1);
  }
  void TearDown() override {
    if (had_)
      setenv("XDG_RUNTIME_DIR", saved_.c_str(), 1);
    else
      unsetenv("XDG_RUNTIME_DIR");
  }
  std::string LastBoxText() {
    const auto& boxes = platform::MessageBoxHistory();
    return boxes.empty() ? std::string() : boxes.back().text;
  }
  TempDir dir;
  std::string saved_;
  bool had_ = false;
};

TEST_F(LaunchTest, SecondStartIsRefusedUntilTheFirstEnds) {
  platform::InstanceLock first, second;
  ASSERT_EQ(CheckSingleInstance(&first), 1);
  EXPECT_TRUE(platform::MessageBoxHistory().empty());
  EXPECT_EQ(CheckSingleInstance(&second), 0);
  EXPECT_EQ(LastBoxText(), "既にゲームが起動されています。");
  EXPECT_EQ(platform::MessageBoxHistory().back().caption, "Ferrowind体験版");
  EXPECT_EQ(platform::MessageBoxHistory().back().owner, nullptr);
  ReleaseInstance(&first);
  EXPECT_EQ(CheckSingleInstance(&second), 1);
}

TEST_F(LaunchTest, TheStartMenuBlocksEvenWithoutAnotherGame) {
  platform::InstanceLock menu, game;
  ASSERT_TRUE(menu.Acquire(kMenuLockName));
  EXPECT_EQ(CheckSingleInstance(&game), 0);
  EXPECT_EQ(LastBoxText(), "起動メニューが起動されています、起動メニューを終了して再度起動して下さい。");
  EXPECT_FALSE(game.IsHeld());
}

TEST_F(LaunchTest, ProbingTheMenuLockIsInvisibleToAnotherStart) {
  // Two starts that look for the start menu at the same moment never see each other's look as a menu
  // (the race took 2-5 % of simultaneous starts): one probe holds the lock as a check does while the
  // other probes.
  int fd = ::open(platform::InstanceLock::PathOf(kMenuLockName).c_str(), O_RDWR | O_CREAT, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::flock(fd, LOCK_SH | LOCK_NB), 0);  // what a probe holds for its moment
  EXPECT_FALSE(platform::InstanceLock::IsHeldElsewhere(kMenuLockName));
  platform::InstanceLock game;
  EXPECT_EQ(CheckSingleInstance(&game), 1);
  EXPECT_TRUE(platform::MessageBoxHistory().empty());
  // A probe in progress never keeps the menu itself from starting once the probe is over, and a running
  // menu (an exclusive holder) is still seen.
  ::close(fd);
  platform::InstanceLock menu;
  ASSERT_TRUE(menu.Acquire(kMenuLockName));
  EXPECT_TRUE(platform::InstanceLock::IsHeldElsewhere(kMenuLockName));
}

TEST_F(LaunchTest, SimultaneousStartsLetExactlyOneGameRun) {
  // Many processes start at once: exactly one runs, no one is told about a start menu.
  constexpr int kStarts = 12;
  int results[2];
  ASSERT_EQ(::pipe(results), 0);
  std::vector<pid_t> children;
  for (int i = 0; i < kStarts; ++i) {
    pid_t pid = ::fork();
    if (pid == 0) {
      ::close(results[0]);
      platform::InstanceLock lock;
      int ok = CheckSingleInstance(&lock);
      const auto& boxes = platform::MessageBoxHistory();
      char answer =
          ok ? 'r' : (!boxes.empty() && boxes.back().text.find("起動メニュー") != std::string::npos ? 'm' : 'n');
      ssize_t n = ::write(results[1], &answer, 1);
      ::usleep(200000);  // hold the game's lock while the others try
      _exit(n == 1 ? 0 : 1);
    }
    children.push_back(pid);
  }
  ::close(results[1]);
  std::string answers;
  char c;
  while (::read(results[0], &c, 1) == 1) answers += c;
  ::close(results[0]);
  for (pid_t pid : children) ::waitpid(pid, nullptr, 0);
  ASSERT_EQ(answers.size(), static_cast<size_t>(kStarts));
  EXPECT_EQ(std::count(answers.begin(), answers.end(), 'r'), 1) << answers;
  EXPECT_EQ(std::count(answers.begin(), answers.end(), 'm'), 0) << answers;
}

TEST(StartupSettings, ShowSettingsNextTimeClearsOnlyItsWord) {
  TempDir dir;
  std::string path = dir.File("startup.dat");
  std::string record(CStartupSettings::kRecordSize, '\x01');
  testing_support::WriteFileText(path, record);
  CStartupSettings settings(path);
  settings.ShowSettingsNextTime();
  std::string after = testing_support::ReadFileText(path);
  ASSERT_EQ(after.size(), CStartupSettings::kRecordSize);
  EXPECT_EQ(after.substr(36, 4), std::string(4, '\0'));
  EXPECT_EQ(after.substr(0, 36), record.substr(0, 36));
  EXPECT_EQ(after.substr(40), record.substr(40));

  // A missing or short record is left alone.
  CStartupSettings(dir.File("none.dat")).ShowSettingsNextTime();
  EXPECT_EQ(testing_support::ReadFileText(dir.File("none.dat")), "");
  testing_support::WriteFileText(dir.File("short.dat"), "abc");
  CStartupSettings(dir.File("short.dat")).ShowSettingsNextTime();
  EXPECT_EQ(testing_support::ReadFileText(dir.File("short.dat")), "abc");
  // A FIFO or a device under the record's name is passed over at once.
  ASSERT_EQ(::mkfifo(dir.File("fifo.dat").c_str(), 0600), 0);
  CStartupSettings(dir.File("fifo.dat")).ShowSettingsNextTime();
  CStartupSettings("/dev/zero").ShowSettingsNextTime();
}

TEST(StartupSettings, CustomDataPath) {
  CStartupSettings settings("unused");
  std::string path;
  EXPECT_EQ(settings.GetCustomDataPath(&path), 0);
  settings.SetCustomDataPath(1, "/games/data/");
  EXPECT_EQ(settings.GetCustomDataPath(&path), 1);
  EXPECT_EQ(path, "/games/data/");
}

}  // namespace
