#include "core/launch.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/shell.h"
#include "platform/window.h"
#include "support/temp_dir.h"

namespace {

using testing_support::TempDir;

class LaunchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(platform::InitBackend(platform::Backend::Headless));
    platform::ClearMessageBoxHistory();
    const char* old = std::getenv("XDG_RUNTIME_DIR");
    saved_ = old ? old : "";
    had_ = old != nullptr;
    setenv("XDG_RUNTIME_DIR", dir.path().c_str(), 1);
  }
  void TearDown() override {
    if (had_) setenv("XDG_RUNTIME_DIR", saved_.c_str(), 1);
    else unsetenv("XDG_RUNTIME_DIR");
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
